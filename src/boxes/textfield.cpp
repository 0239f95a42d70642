// The text field of a box ("textfield"): its text buffer, its attributes and
// messages, its measurement, the sizing of its owner box to its text, and
// its layout and painting into a view.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_jfont.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "boxes/box_paint.h"
#include "boxes/box_shared.h"
#include "boxes/box_seams.h"
#include "kernel/builtin.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

using namespace kiv::boxes;

namespace {

struct MeasureCache {
    bool valid;
    FontSpec font;
    bool flag;
    double wrap;
    double width, height;
    kiv_int32 lines;
    double minwidth, minheight;
    // what else the answer was made from: the measurer and its character
    // size for the font, the margins and the word wrap
    const TextMeasurer *measurer;
    double charw;
    double margins[4];
    unsigned char wordwrap;
};

// A text field keeps no extension store of its own until something needs one
// (a client, a name, attributes of its own): its reactions to writes of its
// attributes run in their setters, not through a notification to itself.
struct TextField {
    kiv_object ob;
    void *owner;
    char *text;
    uint64_t capacity;
    double textcolor[4];
    double textmargins[4]; // left, top, right, bottom
    double charsize[2];
    kiv_symbol *emptytext;
    void *editview;
    MeasureCache cache;
    unsigned char editwhenunlocked, editonclick, selectallonedit, noactivate, readonly, wordwrap, useellipsis,
        autoscroll, wantsreturn, wantstab, autofixwidth, isediting, underline, dontsave, visible, ready;
    signed char justification;
    unsigned char ownertextcolor;
    char room[32]; // the text while it fits
};

kiv_class *g_class = nullptr;

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

void drop_cache(TextField *t)
{
    t->cache.valid = false;
}

// The owner as a box (box_cast of it); live: the owner is known to be live.
kiv_jbox *owner_box(const TextField *t, bool live)
{
    if (!live)
        return box_cast(t->owner);
    kiv_class *c = kobj_class(t->owner);
    return c && (c->c_flags & KIV_CLASS_UI) ? static_cast<kiv_jbox *>(t->owner) : nullptr;
}

// The owner's font (a box's record, else the default one).
FontSpec owner_font(TextField *t, bool live = false)
{
    static kiv_symbol *const arial = S("Arial");
    if (kiv_jbox *b = owner_box(t, live))
        return {b->b_fontname ? b->b_fontname : arial, b->b_fontsize > 0 ? b->b_fontsize : 12.0, b->b_fontface};
    return {arial, 12.0, 0};
}

// The owner's "frozen_text" string, when it has one.
const char *frozen_text(TextField *t)
{
    static kiv_symbol *const frozen = S("frozen_text"), *const getptr = S("getptr");
    if (!t->owner || object_isnogood(t->owner) || !object_attr_get(t->owner, frozen))
        return nullptr;
    void *o = object_attr_getobj(t->owner, frozen);
    if (!o || object_isnogood(o) || !zgetfn(o, getptr))
        return nullptr;
    return static_cast<const char *>(object_method(o, getptr));
}

void textchanged(TextField *t);

// jbox_get_patcher(o) of an owner, read from its field when its class keeps
// "patcher" there as a plain value; live: o is known to be live.
void *owner_patcher(void *o, bool live)
{
    static kiv_symbol *const patcher = S("patcher"), *const object = S("object");
    static thread_local AttrPlainKept kept = {};
    if (const void *at = attr_plain_field(o, patcher, object, &kept, live)) {
        void *p = nullptr;
        std::memcpy(&p, at, sizeof p);
        return p;
    }
    return jbox_get_patcher(o);
}

// Frees the text buffer unless it is the field's own room.
void release_text(TextField *t)
{
    if (t->text != t->room)
        sysmem_freeptr(t->text);
}

kiv_err set_text(TextField *t, const char *text)
{
    if (!text)
        return KIV_ERR_GENERIC;
    if (t->text && !std::strcmp(t->text, text))
        return 0;
    const size_t n = std::strlen(text);
    if (n > t->capacity || !t->text) {
        auto *buf = static_cast<char *>(sysmem_newptr(kiv_atom_long(n + 1)));
        if (!buf) {
            post("textfield_settext: out of memory\n");
            return KIV_ERR_OUT_OF_MEM;
        }
        release_text(t);
        t->text = buf;
        t->capacity = n;
    }
    std::memcpy(t->text, text, n + 1);
    textchanged(t);
    return 0;
}

kiv_err add_text(TextField *t, const char *text, bool front)
{
    if (!text)
        return KIV_ERR_GENERIC;
    const size_t have = t->text ? std::strlen(t->text) : 0, n = std::strlen(text);
    if (have + n > t->capacity || !t->text) {
        auto *buf = static_cast<char *>(sysmem_newptr(kiv_atom_long(have + n + 1)));
        if (!buf)
            return KIV_ERR_GENERIC; // the old text stays
        std::memcpy(buf, t->text ? t->text : "", have + 1);
        release_text(t);
        t->text = buf;
        t->capacity = have + n;
    }
    if (front) {
        std::memmove(t->text + n, t->text, have + 1);
        std::memcpy(t->text, text, n);
    } else {
        std::memcpy(t->text + have, text, n + 1);
    }
    textchanged(t);
    return 0;
}

// ---- measurement ----

// The owner surely has no "frozen_text" attribute (so frozen_text gives
// nothing): it has no attribute table of its own, its class no attribute hook,
// and its class's table lacks the name (kept for the class asked last while
// no attribute table changes and nothing is written). False when unsure.
bool lacks_frozen_text(TextField *t, bool live)
{
    static kiv_symbol *const frozen = S("frozen_text");
    struct Kept {
        const kiv_class *c;
        const kiv_hashtab *table;
        uint64_t generation;
    };
    static thread_local Kept kept [[gnu::tls_model("initial-exec")]] = {};
    void *o = t->owner;
    if (!o)
        return true;
    if (!live && !objlive_valid(o))
        return false;
    kiv_class *c = kobj_class(o);
    if (!c || obex_attributes_in(o, c) || attr_class_hook(c, 0))
        return false;
    const uint64_t generation = attr_generation();
    if (kept.c == c && kept.table == c->c_attributes && kept.generation == generation)
        return true;
    void *v = nullptr;
    if (c->c_attributes && hashtab_lookup(c->c_attributes, frozen, &v) == 0 && v)
        return false;
    kept = {c, c->c_attributes, generation};
    return true;
}

void answer(const MeasureCache &c, double *width, double *height, kiv_int32 *lines, double *minwidth,
            double *minheight)
{
    if (width)
        *width = c.width;
    if (height)
        *height = c.height;
    if (lines)
        *lines = c.lines;
    if (minwidth)
        *minwidth = c.minwidth;
    if (minheight)
        *minheight = c.minheight;
}

// The last answer holds when nothing it was made from has changed: no text
// change dropped it, the same font, flag, measurer, margins and word wrap,
// no frozen text to measure instead, and the same wrap width.
// The answer kept was made for this font, flag, measurer, margins and word wrap.
bool made_alike(const TextField *t, const FontSpec &font, long flag, const TextMeasurer &m)
{
    const MeasureCache &c = t->cache;
    return c.valid && c.font.name == font.name && c.font.size == font.size && c.font.face == font.face &&
           c.flag == (flag != 0) && c.measurer == &m && c.wordwrap == t->wordwrap &&
           std::equal(std::begin(c.margins), std::end(c.margins), std::begin(t->textmargins));
}

bool kept_answer(TextField *t, const FontSpec &font, long flag, const double *width, bool live)
{
    const MeasureCache &c = t->cache;
    if (!made_alike(t, font, flag, text_measurer()) || !lacks_frozen_text(t, live))
        return false;
    const double win = std::max(width ? *width : 0.0, c.charw);
    return (t->wordwrap ? win - t->textmargins[2] - t->textmargins[0] : 1e9) == c.wrap;
}

// live: the owner is known to be live.
void measure(TextField *t, long flag, double *width, double *height, kiv_int32 *lines, double *minwidth,
             double *minheight, bool live = false)
{
    const FontSpec font = owner_font(t, live);
    if (kept_answer(t, font, flag, width, live)) {
        answer(t->cache, width, height, lines, minwidth, minheight);
        return;
    }
    std::string_view text = t->text ? t->text : "";
    if (const char *ft = frozen_text(t); ft && std::strlen(ft) > text.size()) {
        text = ft;
        drop_cache(t);
    }
    auto is_break = [](char c) { return c == '\r' || c == '\n'; };
    size_t lead = 0, trail = 0;
    while (lead < text.size() && is_break(text[lead]))
        lead++;
    if (lead < text.size())
        while (trail < text.size() - lead && is_break(text[text.size() - 1 - trail]))
            trail++;
    TextMeasurer &m = text_measurer();
    double cw = 0, ch = 0;
    m.charsize(font, &cw, &ch);
    cw = std::ceil(cw - 0.0001);
    ch = std::ceil(ch - 0.0001);
    t->charsize[0] = cw;
    t->charsize[1] = ch;
    double win = std::max(width ? *width : 0.0, cw), hin = std::max(height ? *height : 0.0, ch);
    (void)hin;
    const double l = t->textmargins[0], top = t->textmargins[1], r = t->textmargins[2], b = t->textmargins[3];
    const double wrap = t->wordwrap ? win - r - l : 1e9;
    MeasureCache &c = t->cache;
    if (!made_alike(t, font, flag, m) || c.wrap != wrap) {
        std::string body(text.substr(lead, text.size() - lead - trail));
        std::replace(body.begin(), body.end(), '\r', '\n');
        double w = 0, h = 0;
        long n = 0;
        m.measure(font, body.c_str(), wrap, &w, &h, &n);
        w = std::max(w, cw);
        h = std::max(h, ch) + double(lead + trail) * ch;
        c = {true,
             font,
             flag != 0,
             wrap,
             std::ceil(w - 0.0001) + l + r,
             std::ceil(h - 0.0001) + top + b,
             kiv_int32(n),
             cw + l + r,
             ch + top + b,
             &m,
             cw,
             {l, top, r, b},
             t->wordwrap};
    }
    answer(c, width, height, lines, minwidth, minheight);
}

// Sizes one rectangle of the owner box to the text between the two widths.
void autosize(TextField *t, kiv_symbol *which, double minw, double maxw)
{
    kiv_rect r{};
    if (object_attr_get_rect(t->owner, which, &r) != 0)
        return;
    double w = maxw, h = r.height, mw = 0, mh = 0;
    measure(t, 1, &w, &h, nullptr, &mw, &mh);
    double W = t->text && t->text[0] ? w : r.width;
    const double L = std::max(minw, mw);
    if (L > W)
        W = L;
    else if (W > maxw)
        W = maxw;
    if (W != w) {
        w = W;
        measure(t, 1, &w, &h, nullptr, &mw, &mh);
    }
    kiv_atom av[4];
    atom_setfloat(&av[0], r.x);
    atom_setfloat(&av[1], r.y);
    atom_setfloat(&av[2], W);
    atom_setfloat(&av[3], std::max(mh, h));
    object_attr_setvalueof(t->owner, which, 4, av);
}

// Whether an edited box may grow with a view, and to what width: the view
// it is edited in (else the patcher's first) up to its visible edge less 5.
struct Growth {
    bool grows = false;
    bool presentation = false;
    double allowed = 1e9;
};

Growth growth(TextField *t, void *patcher)
{
    static kiv_symbol *const autofixwidth = S("autofixwidth"), *const visible = S("getvisiblecanvasrect");
    Growth g;
    g.grows = t->isediting && t->autofixwidth && preferences_getchar(autofixwidth);
    if (!g.grows)
        return g;
    void *view = t->editview ? t->editview : jpatcher_get_firstview(patcher);
    if (!view || object_isnogood(view))
        return g;
    g.presentation = patcherview_get_presentation(view) != 0;
    kiv_rect box{}, vis{};
    jbox_get_rect_for_view(t->owner, view, &box);
    if (zgetfn(view, visible)) {
        object_method(view, visible, &vis);
        g.allowed = vis.x + vis.width - box.x - 5;
    }
    return g;
}

void textchanged(TextField *t)
{
    drop_cache(t);
    if (!t->ready || !t->owner || object_isnogood(t->owner))
        return;
    static kiv_symbol *const boxtextinfo = S("boxtextinfo"), *const presentation = S("presentation"),
                             *const patching_rect = S("patching_rect"),
                             *const presentation_rect = S("presentation_rect"), *const changed = S("textchanged");
    void *info = nullptr;
    if (object_obex_lookup(t->owner, boxtextinfo, &info) == 0 && info)
        return;
    if (void *p = jbox_get_patcher(t->owner); p && !object_isnogood(p)) {
        if (t->editwhenunlocked) {
            kiv_rect pr{}, rr{};
            const bool inpres = jbox_get_presentation_rect(t->owner, &pr) == 0 &&
                                object_attr_getchar(t->owner, presentation);
            object_attr_get_rect(t->owner, patching_rect, &rr);
            const Growth g = growth(t, p);
            if (inpres)
                autosize(t, presentation_rect, pr.width, g.grows && g.presentation ? g.allowed : pr.width);
            autosize(t, patching_rect, rr.width, g.grows && !g.presentation ? g.allowed : rr.width);
        }
        jpatcher_sendboxnotify(p, t->owner, changed);
    }
    if (zgetfn(t->owner, changed))
        object_method(t->owner, changed);
}

// ---- methods ----

void *m_settext(TextField *t, const char *text)
{
    return reinterpret_cast<void *>(kiv_ptr_int(set_text(t, text)));
}

void *m_appendtext(TextField *t, const char *text)
{
    return reinterpret_cast<void *>(kiv_ptr_int(add_text(t, text, false)));
}

void *m_prependtext(TextField *t, const char *text)
{
    return reinterpret_cast<void *>(kiv_ptr_int(add_text(t, text, true)));
}

void *m_gettextptr(TextField *t, char **text, kiv_int32 *size)
{
    if (!t || !text)
        return reinterpret_cast<void *>(kiv_ptr_int(KIV_ERR_GENERIC));
    drop_cache(t);
    *text = t->text;
    if (size)
        *size = t->capacity > 0x7FFFFFFF ? kiv_int32(-1) : kiv_int32(t->capacity);
    return nullptr;
}

void *m_getptr(TextField *t)
{
    drop_cache(t);
    return t->text;
}

void *m_getptr_forview(TextField *t, void *view)
{
    drop_cache(t);
    if (view && !object_isnogood(view) && !patcherview_get_locked(view))
        if (const char *ft = frozen_text(t))
            return const_cast<char *>(ft);
    return t->text;
}

void *m_seteditview(TextField *t, void *view)
{
    t->editview = view;
    t->isediting = view ? 1 : 0;
    return reinterpret_cast<void *>(kiv_ptr_int(t->isediting));
}

void *m_textchanged(TextField *t)
{
    textchanged(t);
    return nullptr;
}

void *m_getlayoutinfo(TextField *t, long flag, double *width, double *height, kiv_atom_long *lines,
                      double *minwidth, double *minheight)
{
    kiv_int32 n = 0;
    measure(t, flag, width, height, &n, minwidth, minheight);
    if (lines)
        *lines = n;
    return nullptr;
}

void *m_createfont(TextField *t)
{
    kiv_jfont *f = t->owner && !object_isnogood(t->owner) ? jbox_createfont(t->owner) : nullptr;
    if (f && t->underline)
        jfont_set_underline(f, 1);
    return f;
}

// The text a view shows: the owner's own answer when its class gives one.
const char *text_forview(TextField *t, void *view)
{
    static kiv_symbol *const forview = S("getptr_forview");
    if (kiv_method m = t->owner && !object_isnogood(t->owner) ? zgetfn(t->owner, forview) : nullptr)
        return static_cast<const char *>(fn_as<void *(*)(void *, void *, void *)>(m)(t->owner, t, view));
    return static_cast<const char *>(m_getptr_forview(t, view));
}

// Lays the text (or the empty text) out in the owner's rectangle less the
// margins, with the field's justification, wrap and ellipsis.
void *m_newtextlayout(TextField *t, void *view, kiv_jtextlayout **out)
{
    static kiv_symbol *const presentation = S("presentation"), *const patching_rect = S("patching_rect"),
                             *const presentation_rect = S("presentation_rect");
    if (out)
        *out = nullptr;
    kiv_jgraphics *g = patcherview_get_jgraphics(view);
    const char *text = text_forview(t, view);
    if (!text || !text[0])
        text = t->emptytext ? t->emptytext->name : "";
    if (!out || !g || !text[0])
        return reinterpret_cast<void *>(kiv_ptr_int(KIV_ERR_GENERIC));
    kiv_jfont *font = static_cast<kiv_jfont *>(m_createfont(t));
    if (!font)
        return reinterpret_cast<void *>(kiv_ptr_int(KIV_ERR_GENERIC));
    const bool pres = object_attr_getchar(t->owner, presentation) && patcherview_get_presentation(view);
    kiv_rect r{};
    object_attr_get_rect(t->owner, pres ? presentation_rect : patching_rect, &r);
    const double l = t->textmargins[0], top = t->textmargins[1], rm = t->textmargins[2], b = t->textmargins[3];
    kiv_int32 flags = t->useellipsis ? KIV_JGRAPHICS_TEXTLAYOUT_USEELLIPSIS : 0;
    if (!t->wordwrap)
        flags |= KIV_JGRAPHICS_TEXTLAYOUT_NOWRAP;
    double width = r.width - rm - l;
    std::string lines = text;
    if (t->wordwrap) {
        // the lines the measurement found, in a layout wide enough to keep
        // them (a word wider than the line stands alone, as measured)
        const FontSpec font = owner_font(t);
        double widest = 0, h = 0;
        long n = 0;
        text_measurer().measure(font, text, width, &widest, &h, &n);
        lines = text_measurer().broken(font, text, width);
        width = std::max(width, widest) + 1;
    }
    kiv_jtextlayout *layout = jtextlayout_withbgcolor(g, nullptr);
    jtextlayout_set(layout, lines.c_str(), font, 0, 0, width, r.height - b - top, t->justification, flags);
    jfont_destroy(font);
    *out = layout;
    return nullptr;
}

void *m_paint(TextField *t, void *view)
{
    static kiv_symbol *const displaycolor = S("gettextdisplaycolor"), *const textcolor = S("textcolor");
    kiv_jgraphics *g = patcherview_get_jgraphics(view);
    if (!g || view == t->editview)
        return nullptr;
    kiv_jtextlayout *layout = nullptr;
    m_newtextlayout(t, view, &layout);
    if (!layout)
        return nullptr;
    const char *text = text_forview(t, view);
    kiv_jrgba c{0, 0, 0, 1};
    if (!text || !text[0])
        box_interface_colour("toolbar_searchbar_emptytext", &c, nullptr);
    else if (kiv_method m = zgetfn(t->owner, displaycolor))
        fn_as<void *(*)(void *, kiv_jrgba *)>(m)(t->owner, &c);
    else
        object_attr_getcolor(t->owner, textcolor, &c);
    jtextlayout_settextcolor(layout, &c);
    jtextlayout_draw(layout, g);
    jtextlayout_destroy(layout);
    return nullptr;
}

void *m_appendtodictionary(TextField *t, kiv_dictionary *d)
{
    if (d)
        dictionary_appendstring(d, S("text"), t->text ? t->text : "");
    return nullptr;
}

// What a write of attribute a changes in the field: before it is ready only
// its measure; then, for the attributes that change how it looks, its box's
// views hear of it.
void written(TextField *t, void *a)
{
    if (!t->ready) {
        drop_cache(t);
        return;
    }
    void *p = t->owner && !object_isnogood(t->owner) ? jbox_get_patcher(t->owner) : nullptr;
    if (!p || object_isnogood(p)) {
        error("textfield_notify: no patcher.");
        return;
    }
    kiv_symbol *name = a && !object_isnogood(a) ? static_cast<kiv_attr *>(a)->name : nullptr;
    if (!name)
        return;
    static kiv_symbol *const layouts[] = {S("textmargins"), S("wordwrap"), S("useellipsis"), S("justification")};
    static kiv_symbol *const others[] = {S("textcolor"), S("noactivate"), S("readonly"),  S("autoscroll"),
                                         S("wantsreturn"), S("wantstab"), S("underline"), S("editonclick")};
    const bool layout = std::find(std::begin(layouts), std::end(layouts), name) != std::end(layouts);
    if (layout)
        drop_cache(t);
    if (layout || std::find(std::begin(others), std::end(others), name) != std::end(others))
        jpatcher_sendboxnotify(p, t->owner, name);
}

// The class's setters: the kernel's store of the value, then the field's
// reaction. (Made by class-init: the kernel's setters of single values and
// of arrays.)
kiv_method g_store_one = nullptr, g_store_array = nullptr;

kiv_err set_one(TextField *t, void *a, kiv_atom_long ac, kiv_atom *av)
{
    const kiv_err r = fn_as<kiv_attr_setter>(g_store_one)(t, a, ac, av);
    written(t, a);
    return r;
}

kiv_err set_array(TextField *t, void *a, kiv_atom_long ac, kiv_atom *av)
{
    const kiv_err r = fn_as<kiv_attr_setter>(g_store_array)(t, a, ac, av);
    written(t, a);
    return r;
}

void *textfield_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av || av->type != KIV_A_OBJ || !av->w.o) {
        error("textfield_new: first parameter needs to be the owner.");
        return nullptr;
    }
    auto *t = static_cast<TextField *>(object_alloc(g_class));
    if (!t)
        return nullptr;
    t->text = t->room;
    t->text[0] = 0;
    t->capacity = sizeof t->room - 1;
    t->owner = av->w.o;
    t->textcolor[3] = 1.0;
    const double margins[4] = {4, 3, 4, 3};
    std::memcpy(t->textmargins, margins, sizeof margins);
    static kiv_symbol *const empty = S("");
    t->emptytext = empty;
    t->editonclick = t->selectallonedit = t->wordwrap = t->wantsreturn = t->visible = 1;
    t->justification = 1;
    if (ac > 1 && atomisdictionary(av + 1)) {
        const char *text = nullptr;
        auto *d = reinterpret_cast<kiv_dictionary *>(atom_getobj(av + 1));
        if (dictionary_entryisstring(d, S("text")) && dictionary_getstring(d, S("text"), &text) == 0 && text)
            set_text(t, text);
    }
    return t;
}

void textfield_free(TextField *t)
{
    drop_cache(t);
    release_text(t);
    t->text = nullptr;
}

// The attributes box code reads and writes without a lookup by name:
// TextFieldFlag's flags in its order, then "textmargins".
constexpr const char *kKnown[9] = {"editwhenunlocked", "autofixwidth",  "editonclick", "wantsreturn", "ready",
                                   "justification",    "isediting",     "dontsave",    "textmargins"};
constexpr size_t kKnownCount = sizeof kKnown / sizeof kKnown[0];
constexpr size_t kMargins = kKnownCount - 1;

// Per known attribute: the class's attribute object, its accessors as the
// class made them, and the offset of its value.
struct Known {
    void *attr;
    kiv_method get, set;
    size_t offset;
    kiv_int32 size; // values of an array, 0 for one value
    kiv_symbol *type; // the value type the class gave it
    unsigned char direct; // 1: a char, 2: float64 values, stored here while of that type; 0: by the setter
};
Known g_known[kKnownCount] = {};

// The kernel's store of known attribute i: the class's setter without the
// field's reaction.
[[gnu::always_inline]] inline kiv_err store_known(TextField *t, size_t i, kiv_atom_long ac, kiv_atom *av)
{
    // the bytes that store writes for a char, or for a full array of float64,
    // while the attribute keeps the type it was made with
    const Known &k = g_known[i];
    if (k.direct && av && ac >= (k.size ? k.size : 1) && static_cast<kiv_attr *>(k.attr)->type == k.type) {
        char *at = reinterpret_cast<char *>(t) + k.offset;
        if (k.direct == 1) {
            const kiv_atom_long v = av->type == KIV_A_LONG ? av->w.l : atom_getlong(av);
            *reinterpret_cast<unsigned char *>(at) = static_cast<unsigned char>(v);
            return 0;
        }
        {
            for (kiv_int32 j = 0; j < k.size; j++) {
                const double v = av[j].type == KIV_A_FLOAT ? av[j].w.f : atom_getfloat(av + j);
                std::memcpy(at + size_t(j) * sizeof v, &v, sizeof v);
            }
            return 0;
        }
    }
    return fn_as<kiv_attr_setter>(k.size ? g_store_array : g_store_one)(t, k.attr, ac, av);
}

// The class attribute of known attribute i, when tf is a text field that has
// no attribute of its own by that name (what object_attr_get would find);
// else null.
void *known_attr(void *tf, size_t i)
{
    if (i >= kKnownCount || !g_known[i].attr || !tf || !g_class || object_isnogood(tf) || kobj_class(tf) != g_class)
        return nullptr;
    void *own = nullptr;
    if (kiv_hashtab *t = obex_attributes_in(tf, g_class);
        t && hashtab_lookup(t, static_cast<kiv_attr *>(g_known[i].attr)->name, &own) == 0 && own)
        return nullptr;
    return g_known[i].attr;
}

// Whether reads and writes of known attribute attr (i) on a text field go
// through the accessor the class gave it, on the field itself, so that they
// can be made here as the kernel's calls make them.
bool plain_access(void *attr, size_t i, bool set)
{
    return !(g_class->c_flags & KIV_CLASS_BOX) && !attr_class_hook(g_class, 1) &&
           attr_accessor(attr, set) == (set ? g_known[i].set : g_known[i].get);
}

// object_notify(t, "attr_modified", attr), which reaches nobody while the
// field has no extension store or nobody is attached.
void notify_modified(TextField *t, void *attr)
{
    static kiv_symbol *const modified = S("attr_modified");
    if (kiv_obex_info *info = obex_info_live(t, g_class);
        info && (info->flags & (KIV_OBEX_HASCLIENTS | KIV_OBEX_SELFATTACHED)))
        object_notify(t, modified, attr);
}

// A write of known attribute i as object_attr_setvalueof makes it (the same
// setter, generation count, dirty mark and notification); false when tf is
// not a text field or has an attribute of its own by that name.
bool set_known(void *tf, size_t i, kiv_atom_long ac, kiv_atom *av)
{
    void *attr = known_attr(tf, i);
    if (!attr)
        return false;
    if (!plain_access(attr, i, true)) {
        attr_setvalueof_found(tf, attr, ac, av);
        return true;
    }
    auto *t = static_cast<TextField *>(tf);
    // the class's own setter: the store, then the field's own reaction, before
    // any client hears of the write (as the kernel's write has it)
    const kiv_err r = fn_as<kiv_attr_setter>(g_known[i].set)(t, attr, ac, av);
    attr_generation_bump();
    if (r == kiv_attr_set_unchanged)
        return true;
    attr_mark_dirty(attr);
    notify_modified(t, attr);
    return true;
}

// tf as a text field whose writes of the known attributes which can be made
// in one step: the class's own accessors (and getters when reads), no
// attribute of its own, not ready (so a write only drops its measure) and
// nobody attached to hear it; else null.
// The class-wide half of quiet_field: no class hook, and the known
// attributes in which keep the class's own accessors.
bool quiet_class(const size_t *which, size_t n, bool reads)
{
    if (!g_class || (g_class->c_flags & KIV_CLASS_BOX) || attr_class_has_hook(g_class, 1))
        return false;
    // (attr_accessor's answer read inline: a filter, else the accessor)
    for (size_t k = 0; k < n; k++) {
        if (which[k] >= kKnownCount)
            return false;
        const Known &kn = g_known[which[k]];
        const auto *a = static_cast<const kiv_attr *>(kn.attr);
        if (!a || a->filterset || a->set != kn.set || (reads && (a->filterget || a->get != kn.get)))
            return false;
    }
    return true;
}

TextField *quiet_field(void *tf, const size_t *which, size_t n, bool reads)
{
    if (!tf || !g_class || !objlive_valid(tf) || kobj_class(tf) != g_class || !quiet_class(which, n, reads))
        return nullptr;
    auto *t = static_cast<TextField *>(tf);
    if (t->ready || obex_attributes_in(tf, g_class))
        return nullptr;
    if (kiv_obex_info *info = obex_info_live(tf, g_class);
        info && (info->flags & (KIV_OBEX_HASCLIENTS | KIV_OBEX_SELFATTACHED)))
        return nullptr;
    return t;
}

// One write of known attribute i on a quiet field: the kernel's store, then
// what object_attr_setvalueof adds (the generation count, the dirty mark).
[[gnu::always_inline]] inline void store_quiet(TextField *t, size_t i, kiv_atom_long ac, kiv_atom *av)
{
    void *attr = g_known[i].attr;
    const kiv_err r = store_known(t, i, ac, av);
    attr_generation_bump();
    if (r != kiv_attr_set_unchanged)
        attr_mark_dirty(attr);
}

} // namespace

bool kiv::boxes::textfield_getflag(void *tf, TextFieldFlag flag, unsigned char *value)
{
    const auto i = static_cast<size_t>(flag);
    void *attr = known_attr(tf, i);
    if (!attr)
        return false;
    if (plain_access(attr, i, false)) {
        // the class's getter of a char reads its byte
        *value = static_cast<unsigned char *>(tf)[g_known[i].offset];
        return true;
    }
    kiv_atom a;
    kiv_atom_long ac = 1;
    kiv_atom *av = &a;
    const kiv_err e = attr_getvalueof_found(tf, attr, &ac, &av);
    *value = e == 0 && av && ac >= 1 ? static_cast<unsigned char>(atom_getlong(av)) : 0;
    if (av != &a)
        sysmem_freeptr(av);
    return true;
}

bool kiv::boxes::textfield_setflag(void *tf, TextFieldFlag flag, unsigned char value)
{
    const auto i = static_cast<size_t>(flag);
    if (i >= kMargins)
        return false;
    kiv_atom a;
    atom_setlong(&a, value);
    return set_known(tf, i, 1, &a);
}

bool kiv::boxes::textfield_setmargins(void *tf, kiv_atom_long ac, kiv_atom *av)
{
    return set_known(tf, kMargins, ac, av);
}

bool kiv::boxes::textfield_setflags_quiet(void *tf, size_t n, const TextFieldFlag *flags,
                                          const unsigned char *values, kiv_atom_long mc, kiv_atom *margins)
{
    size_t which[kKnownCount];
    if (n + 1 > kKnownCount)
        return false;
    for (size_t k = 0; k < n; k++) {
        which[k] = static_cast<size_t>(flags[k]);
        if (which[k] >= kMargins)
            return false;
    }
    size_t m = n;
    if (margins)
        which[m++] = kMargins;
    TextField *t = quiet_field(tf, which, m, false);
    if (!t)
        return false;
    for (size_t k = 0; k < n; k++) {
        kiv_atom a;
        a.type = KIV_A_LONG;
        a.w.l = values[k];
        store_quiet(t, which[k], 1, &a);
    }
    if (margins)
        store_quiet(t, kMargins, mc, margins);
    drop_cache(t);
    return true;
}

bool kiv::boxes::textfield_justify_quiet(void *tf, unsigned char bits, bool *editing)
{
    const auto j = static_cast<size_t>(TextFieldFlag::justification),
               e = static_cast<size_t>(TextFieldFlag::isediting);
    const size_t which[2] = {j, e};
    TextField *t = quiet_field(tf, which, 2, true);
    if (!t)
        return false;
    kiv_atom a;
    atom_setlong(&a, (static_cast<unsigned char>(t->justification) & ~7u) | bits);
    store_quiet(t, j, 1, &a);
    drop_cache(t);
    *editing = t->isediting != 0;
    return true;
}

bool kiv::boxes::textfield_ready_quiet(void *tf, void *live_owner)
{
    const auto r = static_cast<size_t>(TextFieldFlag::ready);
    TextField *t = quiet_field(tf, &r, 1, false);
    if (!t)
        return false;
    void *attr = g_known[r].attr;
    kiv_atom a;
    a.type = KIV_A_LONG;
    a.w.l = 1;
    const kiv_err e = store_known(t, r, 1, &a);
    // the field's reaction to "ready", which changes nothing its views show:
    // only a missing patcher is told
    void *o = t->owner;
    const bool live = o && o == live_owner;
    void *p = o && (live || objlive_valid(o)) ? owner_patcher(o, live) : nullptr;
    if (!p || !objlive_valid(p))
        error("textfield_notify: no patcher.");
    attr_generation_bump();
    if (e != kiv_attr_set_unchanged)
        attr_mark_dirty(attr);
    return true;
}

int kiv::boxes::textfield_new_quiet(void *owner, unsigned char bits, const char *text, void **made)
{
    static kiv_symbol *const nobox = S("nobox"), *const textfield = S("textfield"), *const settext = S("settext");
    const auto j = static_cast<size_t>(TextFieldFlag::justification),
               e = static_cast<size_t>(TextFieldFlag::isediting);
    const size_t which[2] = {j, e};
    // the class object_new_typed would find, made by its own constructor
    kiv_class *c = class_findbyname(nobox, textfield);
    if (!c || c != g_class || c->c_newmess.m_fun != kmeth(textfield_new) ||
        static_cast<unsigned char>(c->c_newmess.m_type[0]) != KIV_A_GIMME ||
        (c->c_flags & KIV_CLASS_DICTIONARY) || !quiet_class(which, 2, true))
        return 0;
    kiv_atom a;
    a.type = KIV_A_OBJ;
    a.w.o = static_cast<kiv_object *>(owner);
    auto *t = static_cast<TextField *>(textfield_new(c->c_sym, 1, &a));
    kernel_set_newest(t);
    *made = t;
    if (!t)
        return 1;
    // just made by its constructor: alive, not ready, no attribute of its
    // own and nobody attached
    a.type = KIV_A_LONG;
    a.w.l = (static_cast<unsigned char>(t->justification) & ~7u) | bits;
    store_quiet(t, j, 1, &a);
    drop_cache(t);
    // a new field is not being edited: the justification asks no "textchanged"
    if (!text)
        return 2;
    // the method a direct call of "settext" finds on a live object of c (the
    // class's entry checked again once any method changes)
    // (one answer for every thread: the entry is the class's, not a thread's)
    static std::atomic<uint64_t> own_at{0};
    bool own = false;
    if (kobj_listmagic(t) != KIV_MESSLIST_MAGIC_TRQ && !(c->c_flags & KIV_CLASS_OBJMETHODS) && c->c_messlist) {
        const uint64_t gen = method_gen();
        if (own_at.load(std::memory_order_relaxed) == gen) {
            own = true;
        } else {
            const kiv_messlist *m = class_lookup_entry(c, settext);
            own = m && m->m_fun == kmeth(m_settext);
            if (own)
                own_at.store(gen, std::memory_order_relaxed);
        }
    }
    if (own) {
        // the new field's text is empty, in its room: set_text's copy alone
        // while the text fits there (it is not ready, so nothing else runs)
        if (const size_t n = std::strlen(text); n <= t->capacity && t->text == t->room) {
            std::memcpy(t->text, text, n + 1);
            drop_cache(t);
        } else {
            set_text(t, text);
        }
    }
    else
        object_method(t, settext, const_cast<char *>(text));
    return 2;
}

bool kiv::boxes::textfield_layoutinfo(void *tf, void *owner, double *width, double *height, kiv_atom_long *lines,
                                      double *minwidth, double *minheight)
{
    static kiv_symbol *const getlayoutinfo = S("getlayoutinfo");
    // the class's entry for the message, checked again once any method changes
    static thread_local uint64_t own_at [[gnu::tls_model("initial-exec")]] = 0;
    if (!tf || !g_class || kobj_class(tf) != g_class ||
        kobj_listmagic(tf) != KIV_MESSLIST_MAGIC_OBEX || (g_class->c_flags & KIV_CLASS_OBJMETHODS))
        return false;
    const uint64_t gen = method_gen();
    if (own_at != gen) {
        kiv_messlist *m = g_class->c_messlist ? class_lookup_entry(g_class, getlayoutinfo) : nullptr;
        if (!m || m->m_fun != kmeth(m_getlayoutinfo))
            return false;
        own_at = gen;
    }
    auto *t = static_cast<TextField *>(tf);
    kiv_int32 n = 0;
    measure(t, 1, width, height, &n, minwidth, minheight, owner && owner == t->owner);
    if (lines)
        *lines = n;
    return true;
}

kiv_err textfield_classinit()
{
    if (g_class)
        return 0;
    kiv_class *c = class_new("textfield", kmeth(textfield_new), kmeth(textfield_free), sizeof(TextField), nullptr,
                             KIV_A_GIMME, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    struct Attr {
        const char *name, *type;
        int size;
        size_t offset;
        kiv_uint32 flags;
    } const attrs[] = {
        {"owner", "object", 0, offsetof(TextField, owner), 0x202},
        {"textcolor", "float64", 4, offsetof(TextField, textcolor), 0},
        {"textmargins", "float64", 4, offsetof(TextField, textmargins), 0},
        {"editwhenunlocked", "char", 0, offsetof(TextField, editwhenunlocked), 0},
        {"editonclick", "char", 0, offsetof(TextField, editonclick), 0},
        {"selectallonedit", "char", 0, offsetof(TextField, selectallonedit), 0},
        {"noactivate", "char", 0, offsetof(TextField, noactivate), 0},
        {"readonly", "char", 0, offsetof(TextField, readonly), 0},
        {"wordwrap", "char", 0, offsetof(TextField, wordwrap), 0},
        {"useellipsis", "char", 0, offsetof(TextField, useellipsis), 0},
        {"autoscroll", "char", 0, offsetof(TextField, autoscroll), 0},
        {"wantsreturn", "char", 0, offsetof(TextField, wantsreturn), 0},
        {"wantstab", "char", 0, offsetof(TextField, wantstab), 0},
        {"autofixwidth", "char", 0, offsetof(TextField, autofixwidth), 0},
        {"isediting", "char", 0, offsetof(TextField, isediting), 0},
        {"editview", "object", 0, offsetof(TextField, editview), 0x202},
        {"dontsave", "char", 0, offsetof(TextField, dontsave), 0},
        {"visible", "char", 0, offsetof(TextField, visible), 0},
        {"ready", "char", 0, offsetof(TextField, ready), 0x202},
        {"emptytext", "symbol", 0, offsetof(TextField, emptytext), 0},
        {"underline", "char", 0, offsetof(TextField, underline), 0},
        {"justification", "char", 0, offsetof(TextField, justification), 0},
        {"ownertextcolor", "char", 0, offsetof(TextField, ownertextcolor), 0},
    };
    for (const Attr &a : attrs) {
        kiv_symbol *type = S(a.type);
        void *attr = a.size ? attr_offset_array_new(a.name, type, a.size, a.flags, nullptr, nullptr, 0,
                                                    kiv_uint32(a.offset))
                            : attr_offset_new(a.name, type, a.flags, nullptr, nullptr, kiv_uint32(a.offset));
        auto *ao = static_cast<kiv_attr *>(attr);
        (a.size ? g_store_array : g_store_one) = ao->set;
        ao->set = a.size ? kmeth(set_array) : kmeth(set_one);
        class_addattr(c, attr);
        for (size_t i = 0; i < kKnownCount; i++)
            if (!std::strcmp(a.name, kKnown[i]))
                g_known[i] = {attr,   attr_accessor(attr, false), attr_accessor(attr, true), a.offset, a.size, type,
                              static_cast<unsigned char>(
                                  !a.size && !std::strcmp(a.type, "char")     ? 1
                                  : a.size && !std::strcmp(a.type, "float64") ? 2
                                                                              : 0)};
    }
    struct Method {
        const char *name;
        kiv_method fn;
    } const methods[] = {
        {"settext", kmeth(m_settext)},
        {"appendtext", kmeth(m_appendtext)},
        {"prependtext", kmeth(m_prependtext)},
        {"gettextptr", kmeth(m_gettextptr)},
        {"getptr", kmeth(m_getptr)},
        {"getptr_forview", kmeth(m_getptr_forview)},
        {"seteditview", kmeth(m_seteditview)},
        {"textchanged", kmeth(m_textchanged)},
        {"getlayoutinfo", kmeth(m_getlayoutinfo)},
        {"createfont", kmeth(m_createfont)},
        {"newtextlayout", kmeth(m_newtextlayout)},
        {"paint", kmeth(m_paint)},
        {"appendtodictionary", kmeth(m_appendtodictionary)},
    };
    for (const Method &m : methods)
        class_addmethod(c, m.fn, m.name, KIV_A_CANT, 0);
    if (kiv_err e = class_register(S("nobox"), c); e != 0) {
        class_free(c);
        return e;
    }
    g_class = c;
    return 0;
}
