// Smaller patcher services: notices (obtrusive errors) and their dismissal,
// toolbar settings and document styles, the parameter hub holder, cords with
// a legacy colour, the box colour and palette tables, the default box font,
// the class factory and two process-wide values.
#include "patcher/patcher_private.h"

#include <initializer_list>
#include <kiv/kiv_atom.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_font.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_style.h>
#include <kiv/kiv_sysmem.h>

#include "patcher/patcher_notices.h"
#include "patcher/patcher_seams.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Clashing styles by name, filled by jpatcher_readstyles and read by jpatcher_applyboxstyle. It
// stays null until the first clash, so readers must test it.
kiv_hashtab *g_docstyles = nullptr;
std::atomic<void *> g_nextobexprototype{nullptr};
std::atomic<kiv_int32> g_maxsendcontext{0};

kiv_symbol *S(const char *s) { return gensym(s); }

kiv_patcher *view_patcher(void *view)
{
    return patcher_cast(patcherview_get_patcher(view));
}

// The outermost patcher with a view: follow each first view's patcher until a
// patcher is its own first view's patcher.
kiv_patcher *notice_holder(kiv_patcher *p)
{
    // Holds the last patcher on the walk that had a view; it stays null when none had one, which
    // sends jpatcher_shownotice to object_error instead.
    kiv_patcher *holder = nullptr;
    // The bound ends the walk after 256 steps even if views and parents should lead round in a
    // circle.
    for (int depth = 0; p && depth < 256; depth++) {
        void *view = jpatcher_get_firstview(p);
        if (view) {
            holder = p;
            // The top view's patcher is preferred, since the first view may sit inside another
            // patcher's window. When it is p again, or no live patcher, the walk has reached its
            // end; otherwise it goes on from there.
            kiv_patcher *vp = view_patcher(patcherview_get_topview(view) ? patcherview_get_topview(view) : view);
            if (!vp || vp == p)
                break;
            p = vp;
        } else {
            // A patcher without a view passes the search to its parent and leaves the holder found
            // so far as it is.
            p = patcher_cast(jpatcher_findparentpatcher(p));
        }
    }
    return holder;
}

kiv_dictionary *make_notice(void *obj, const char *msg, void *owner, kiv_atom_long param, const char *linktext,
                            const char *hyperlink, kiv_symbol *dontshowid)
{
    kiv_dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    // the sender and owner may be freed while the notice shows: their serials
    // let a reader ask whether they still live
    dictionary_appendobject_flags(d, S("object"), obj, KIV_DICT_NOFREE);
    dictionary_appendlong(d, S("serial"), obj ? static_cast<kiv_atom_long>(object_serial(obj)) : 0);
    // Without an owner both entries are left out, so readers find a null owner and tell no one
    // when the notice is dismissed.
    if (owner) {
        dictionary_appendobject_flags(d, S("owner"), owner, KIV_DICT_NOFREE);
        dictionary_appendlong(d, S("ownerserial"), static_cast<kiv_atom_long>(object_serial(owner)));
    }
    dictionary_appendlong(d, S("param"), param);
    dictionary_appendstring(d, S("message"), msg ? msg : "");
    if (linktext)
        dictionary_appendstring(d, S("linktext"), linktext);
    if (hyperlink)
        dictionary_appendstring(d, S("hyperlink"), hyperlink);
    if (dontshowid)
        dictionary_appendsym(d, S("dontshowid"), dontshowid);
    return d;
}

// Compares only the text, not the sender or owner, and takes a null message as "", just as
// make_notice stores it.
bool has_message(kiv_patcher *p, const char *msg)
{
    for (kiv_atom_long i = 0, n = p->notices ? linklist_getsize(p->notices) : 0; i < n; i++) {
        const char *m = nullptr;
        auto *d = static_cast<kiv_dictionary *>(linklist_getindex(p->notices, i));
        if (d && dictionary_getstring(d, S("message"), &m) == 0 && m && !std::strcmp(m, msg ? msg : ""))
            return true;
    }
    return false;
}

// Takes over the notice: it ends up in the patcher's list, or is freed when no list can be made,
// so the caller must not use it afterwards. The notification and the redraw message follow the
// append, so whoever they reach can already read the new notice.
void append_notice(kiv_patcher *p, kiv_dictionary *notice)
{
    if (!p->notices)
        p->notices = linklist_new();
    if (!p->notices) {
        freeobject(notice);
        return;
    }
    linklist_append(p->notices, notice);
    jpatcher_patchernotify(p, psyms().obtrusiveerror);
    if (void *view = jpatcher_get_firstview(p))
        object_method(view, psyms().vis);
}

// Makes the list on first use. Its items are symbols, not objects, so the flag has to be set
// before anything is put in. Answers null if the list could not be made.
kiv_linklist *symbol_list(kiv_linklist **l)
{
    if (!*l) {
        *l = linklist_new();
        if (*l)
            linklist_flags(*l, KIV_LL_NOTOBJ);
    }
    return *l;
}

void read_symbols(kiv_dictionary *d, const char *key, kiv_linklist **into)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (dictionary_getatoms(d, S(key), &ac, &av) != 0 || !symbol_list(into))
        return;
    for (kiv_atom_long i = 0; i < ac; i++) {
        // An atom that is neither a symbol nor a string still adds an entry, the empty symbol, so
        // the list grows by exactly ac items.
        kiv_symbol *s = psyms().empty;
        if (av[i].type == KIV_A_SYM)
            s = av[i].w.s;
        else if (atomisstring(av + i))
            s = gensym(atom_string(av + i));
        linklist_append(*into, s);
    }
}

// Scales 0..1 to 0..65535 and rounds to the nearest step: 0.8 becomes 52428.5 and is cut to 52428.
// Values above 1 are not cut to 65535, so they match no table entry.
kiv_uint32 channel16(double v)
{
    double s = v * 65535.0 + 0.5;
    // Written as a negated test so that NaN, which fails every comparison, also gives 0 and never
    // reaches the conversion to an integer.
    if (!(s >= 0))
        return 0;
    // Converting a double too large for the integer type is undefined in C++, so such values stop
    // at the largest one.
    return s > 4294967295.0 ? 0xFFFFFFFFu : kiv_uint32(s);
}

struct Rgb16 {
    kiv_uint32 r, g, b;
};

// The position of an entry is the index that get_boxcolor_index_from_jrgba answers, so reordering
// the rows changes the meaning of every index.
constexpr Rgb16 kBoxColorTable[16] = {
    {43690, 43690, 43690}, {52428, 39976, 24903}, {65535, 48495, 39976}, {52428, 36044, 36044},
    {65535, 39976, 39976}, {65535, 58326, 5898},  {10485, 52428, 36044}, {19005, 39976, 24903},
    {24903, 39976, 39976}, {39976, 45874, 65535}, {49806, 46529, 53083}, {39321, 39321, 65535},
    {26214, 26214, 52428}, {39321, 26214, 39321}, {65535, 23592, 44563}, {65535, 35388, 55049},
};

// Indexed directly by set_jrgba_from_palette_index, whose range check of 0 to 15 relies on there
// being 16 rows. The order differs from that of kBoxColorTable, so an index of one table does not
// fit the other.
constexpr Rgb16 kPalette[16] = {
    {65535, 65535, 65535}, {0, 0, 0},         {52736, 39936, 25344}, {65535, 26214, 13107},
    {10496, 52224, 36096}, {0, 48059, 0},     {12544, 39936, 25344}, {13107, 26214, 26214},
    {39321, 65535, 65535}, {0, 39321, 65535}, {0, 0, 56797},         {13107, 0, 39321},
    {49920, 46592, 53504}, {39321, 39321, 65535}, {26214, 26214, 52428}, {13107, 13107, 26214},
};

} // namespace

// ---- notices ----

void patcher_notices_free(kiv_patcher *p)
{
    if (p->notices) {
        linklist_clear(p->notices);
        linklist_chuck(p->notices);
        p->notices = nullptr;
    }
}

void patcher_notices_forgetowner(kiv_patcher *p, void *owner)
{
    // Runs from the last notice to the first, because deleting one moves the later ones down;
    // going forwards would skip the notice after each deleted one. Without a list it starts at -1
    // and does nothing.
    for (kiv_atom_long i = p->notices ? linklist_getsize(p->notices) - 1 : -1; i >= 0; i--) {
        void *o = nullptr;
        auto *d = static_cast<kiv_dictionary *>(linklist_getindex(p->notices, i));
        if (d && dictionary_getobject(d, S("owner"), &o) == 0 && o == owner)
            linklist_deleteindex(p->notices, i);
    }
}

extern "C" KIV_EXPORT void jpatcher_shownotice(void *x, void *obj, const char *msg, void *owner, kiv_atom_long param,
                                               const char *linktext, const char *hyperlink, kiv_symbol *dontshowid)
{
    kiv_patcher *p = notice_holder(patcher_cast(x));
    if (!p) {
        // With no view to show it in, the message goes out as an ordinary error. It is passed as
        // an argument to "%s", so percent signs in it are printed as they stand.
        object_error(obj, "%s", msg ? msg : "");
        return;
    }
    // A message already waiting in the holder is not added again, so a repeated error gives one
    // notice until that one is dismissed.
    if (has_message(p, msg))
        return;
    if (kiv_dictionary *n = make_notice(obj, msg, owner, param, linktext, hyperlink, dontshowid))
        append_notice(p, n);
}

extern "C" KIV_EXPORT void jpatcher_error_obtrusive(void *p, void *obj, const char *msg, const char *linktext,
                                                    const char *hyperlink, kiv_symbol *dontshowid)
{
    // There is no owner and param is 0, so dismissing such a notice sends errordismissed to
    // nobody.
    jpatcher_shownotice(p, obj, msg, nullptr, 0, linktext, hyperlink, dontshowid);
}

extern "C" KIV_EXPORT void jpatcher_addobtrusiveerror(void *x, void *obj, const char *text, void *owner,
                                                      kiv_atom_long param)
{
    // Goes straight to the top patcher, with or without a view, and unlike jpatcher_shownotice
    // adds the notice even when one with the same text is waiting. The text is also reported
    // through object_error.
    kiv_patcher *p = patcher_cast(jpatcher_get_toppatcher(x));
    if (!p)
        return;
    if (kiv_dictionary *n = make_notice(obj, text, owner, param, nullptr, nullptr, nullptr))
        append_notice(p, n);
    object_error(obj, "%s", text ? text : "");
}

extern "C" KIV_EXPORT void jpatcher_dismisserror(void *x)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p || !p->notices || linklist_getsize(p->notices) == 0)
        return;
    // The oldest notice goes first, as new ones are appended at the end. Owner, serial and param
    // must be read out before the dictionary is freed below.
    auto *d = static_cast<kiv_dictionary *>(linklist_getindex(p->notices, 0));
    void *owner = nullptr;
    kiv_atom_long param = 0, ownerserial = 0;
    dictionary_getobject(d, S("owner"), &owner);
    dictionary_getlong(d, S("ownerserial"), &ownerserial);
    dictionary_getlong(d, S("param"), &param);
    linklist_chuckindex(p->notices, 0);
    freeobject(d);
    jpatcher_patchernotify(p, psyms().obtrusiveerror);
    // The owner may have been freed while the notice was showing, so the serial is checked before
    // it is called. It is told last, when the notice has left the list and the patcher has been
    // notified, so its handler may add or dismiss notices itself.
    if (owner && object_islive(owner, static_cast<uint64_t>(ownerserial)))
        object_method(owner, psyms().errordismissed, reinterpret_cast<void *>(kiv_ptr_int(param)));
}

extern "C" KIV_EXPORT kiv_atom_long jpatcher_noticecount(void *x)
{
    kiv_patcher *p = patcher_cast(x);
    return p && p->notices ? linklist_getsize(p->notices) : 0;
}

bool jpatcher_firstnotice(void *x, PatcherNotice *out)
{
    kiv_patcher *p = patcher_cast(x);
    if (!out)
        return false;
    *out = PatcherNotice{};
    // The record has been reset by now, so a false answer leaves it blank and not with values from
    // an earlier call.
    if (!p || !p->notices || linklist_getsize(p->notices) == 0)
        return false;
    auto *d = static_cast<kiv_dictionary *>(linklist_getindex(p->notices, 0));
    if (!d)
        return false;
    void *obj = nullptr, *owner = nullptr;
    kiv_atom_long serial = 0, ownerserial = 0;
    const char *text = nullptr;
    dictionary_getobject(d, S("object"), &obj);
    dictionary_getlong(d, S("serial"), &serial);
    // A sender that no longer lives is left out together with its serial, while the message and
    // links are still handed over. The owner below is treated the same way.
    if (obj && object_islive(obj, static_cast<uint64_t>(serial))) {
        out->object = obj;
        out->serial = static_cast<uint64_t>(serial);
    }
    dictionary_getobject(d, S("owner"), &owner);
    dictionary_getlong(d, S("ownerserial"), &ownerserial);
    if (owner && object_islive(owner, static_cast<uint64_t>(ownerserial)))
        out->owner = owner;
    dictionary_getlong(d, S("param"), &out->param);
    if (dictionary_getstring(d, S("message"), &text) == 0 && text)
        out->message = text;
    if (dictionary_getstring(d, S("linktext"), &text) == 0 && text)
        out->linktext = text;
    if (dictionary_getstring(d, S("hyperlink"), &text) == 0 && text)
        out->hyperlink = text;
    dictionary_getsym(d, S("dontshowid"), &out->dontshowid);
    return true;
}

// ---- toolbars and styles ----

extern "C" KIV_EXPORT void jpatcher_readtoolbarsettings(void *x, kiv_dictionary *d)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p || !d)
        return;
    // Both reads append to the patcher's lists and do not empty them first, so reading settings
    // twice gives the entries twice.
    read_symbols(d, "toolbaradditions", &p->toolbaradditions);
    read_symbols(d, "toolbarexclusions", &p->toolbarexclusions);
}

extern "C" KIV_EXPORT kiv_linklist *jpatcher_get_toolbaradditions(void *x)
{
    kiv_patcher *p = patcher_cast(x);
    return p ? p->toolbaradditions : nullptr;
}

extern "C" KIV_EXPORT kiv_linklist *jpatcher_get_toolbarexclusions(void *x)
{
    kiv_patcher *p = patcher_cast(x);
    return p ? p->toolbarexclusions : nullptr;
}

// Each pasted or loaded style new to the patcher joins its table; one that
// clashes with the patcher's style of its name is kept here, by name, for the
// pass over the boxes (jpatcher_applyboxstyle), and the caller's flag is set.
extern "C" KIV_EXPORT void jpatcher_readstyles(void *x, kiv_dictionary *d, char *added)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (!d || dictionary_getatoms(d, S("styles"), &ac, &av) != 0)
        return;
    for (kiv_atom_long i = 0; i < ac; i++) {
        if (!atomisdictionary(av + i))
            continue;
        auto *style = reinterpret_cast<kiv_dictionary *>(atom_getobj(av + i));
        char conflict = 0;
        style_importpasted(x, style, &conflict);
        if (!conflict)
            continue;
        kiv_symbol *name = nullptr;
        if (!g_docstyles) {
            g_docstyles = hashtab_new(5);
            if (g_docstyles)
                hashtab_flags(g_docstyles, KIV_HT_NOFREE);
        }
        if (g_docstyles && dictionary_getsym(style, S("name"), &name) == 0 && name)
            hashtab_storeflags(g_docstyles, name, style, KIV_HT_NOFREE);
        // The flag is only ever raised, never cleared, so the caller has to set it to 0
        // beforehand. It can be passed along several calls to learn whether any style clashed.
        if (added)
            *added = 1;
    }
}

extern "C" KIV_EXPORT void jpatcher_applyboxstyle(void *x, void *box)
{
    kiv_symbol *style = box ? object_attr_getsym(box, S("style")) : nullptr;
    void *d = nullptr;
    // A style missing from the table had no clash when it was read, so the box keeps using the
    // patcher's style of that name.
    if (style && style->name[0] && g_docstyles && hashtab_lookup(g_docstyles, style, &d) == 0 && d)
        style_applypasted(x, box, style, static_cast<kiv_dictionary *>(d));
}

// ---- the parameter hub holder ----

extern "C" KIV_EXPORT void *jpatcher_get_hubholder(void *x)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p)
        return nullptr;
    static kiv_symbol *const key = S("##plugdevice##");
    void *mark = nullptr;
    int depth = 0;
    kiv_patcher *last = p;
    // Climbs from x to the nearest patcher that carries a mark. With no mark on the way, last ends
    // as the outermost patcher reached, and that is the answer.
    while (p && depth++ < 256) {
        last = p;
        if (object_obex_lookup(p, key, &mark) == 0 && mark)
            break;
        p = patcher_cast(jpatcher_findparentpatcher(p));
    }
    if (!mark)
        return last;
    // Climbs on while the parents carry the very same mark, to reach the outermost patcher of that
    // group. If D lies in C, C in B and B in A, and only B and C share a mark, asking from D stops
    // first at C and then answers B.
    for (kiv_patcher *up = patcher_cast(jpatcher_findparentpatcher(last)); up && depth++ < 512;
         up = patcher_cast(jpatcher_findparentpatcher(up))) {
        void *other = nullptr;
        if (object_obex_lookup(up, key, &other) != 0 || other != mark)
            break;
        last = up;
    }
    return last;
}

// ---- cords with a legacy colour ----

extern "C" KIV_EXPORT kiv_err jpatcher_connect_legacycolor(void *p, void *b1, kiv_atom_long outlet, void *b2,
                                                           kiv_atom_long inlet, void *, short colorindex, short hidden)
{
    void *line = jpatcher_connect(p, b1, outlet, b2, inlet);
    if (!line)
        return KIV_ERR_GENERIC;
    // Index 0 leaves the cord with its default colour. 2 to 17 are passed on as 1 to 16, so 5 asks
    // for box colour 4; anything else, 1 included, stays white.
    if (colorindex != 0) {
        kiv_jrgba c{1, 1, 1, 1};
        if (colorindex >= 2 && colorindex <= 17)
            set_jrgba_from_boxcolor_index(short(colorindex - 1), &c);
        object_attr_setcolor(line, S("color"), &c);
    }
    if (hidden != 0)
        object_attr_setlong(line, S("hidden"), 1);
    return 0;
}

// ---- colour tables ----

extern "C" KIV_EXPORT short get_boxcolor_index_from_jrgba(const kiv_jrgba *c)
{
    if (!c)
        return -1;
    // The match is exact after rounding: red 0.8, green 0.61, blue 0.38 become 52428, 39976, 24903
    // and answer 1, but green 0.62 would give -1. Alpha plays no part.
    const kiv_uint32 r = channel16(c->red), g = channel16(c->green), b = channel16(c->blue);
    for (short i = 0; i < 16; i++)
        if (kBoxColorTable[i].r == r && kBoxColorTable[i].g == g && kBoxColorTable[i].b == b)
            return i;
    return -1;
}

extern "C" KIV_EXPORT void set_jrgba_from_palette_index(short index, kiv_jrgba *c)
{
    if (!c)
        return;
    // An index outside the table gives opaque white and not an error. Inside it, index 3 gives red
    // 1.0, green 0.4 and blue 0.2.
    if (index < 0 || index > 15) {
        *c = kiv_jrgba{1, 1, 1, 1};
        return;
    }
    const Rgb16 &e = kPalette[index];
    *c = kiv_jrgba{e.r / 65535.0, e.g / 65535.0, e.b / 65535.0, 1.0};
}

// ---- fonts, factories and process-wide values ----

extern "C" KIV_EXPORT short jpatcher_getboxfont(void *x, short fontnum, double *size, kiv_symbol **name)
{
    kiv_patcher *p = patcher_cast(x);
    // boxfont_num is a short, so the marker 65535 must be cast the same way to compare equal. In
    // this case the caller's size is left untouched, so it should already hold a usable value.
    if (!p || p->boxfont_num == short(65535)) {
        if (name)
            *name = fontinfo_getname(fontnum);
        return fontnum;
    }
    if (name)
        *name = p->boxfont_name;
    if (size) {
        // The size is cut to a whole number, 12.9 to 12, and kept within the range of a short,
        // although it is handed back as a double.
        double s = std::trunc(p->boxfont_size);
        *size = s > 32767 ? 32767 : s < -32768 ? -32768 : s;
    }
    return 0;
}

extern "C" KIV_EXPORT void *jpatcher_getclassfactory(void *x)
{
    kiv_patcher *p = patcher_cast(x);
    // (an empty name space is "box", as everywhere else)
    if (!p || !p->classnamespace || p->classnamespace == psyms().box || !p->classnamespace->name[0])
        return psyms().sharp_N->thing;
    // One factory is kept per name space: the first call makes and registers it, and later calls
    // find it here.
    kiv_symbol *ns = S("jpatcher_classfactory");
    if (void *f = object_findregistered(ns, p->classnamespace))
        return f;
    kiv_atom a;
    atom_setsym(&a, p->classnamespace);
    void *f = object_new_typed_byname(psyms().nobox, ns, 1, &a, 0);
    // Only a factory that was really made is registered, so after a failure the next call tries
    // again.
    if (f)
        object_register(ns, p->classnamespace, f);
    return f;
}

extern "C" KIV_EXPORT void jpatcher_setnextobexprototype(void *prototype)
{
    g_nextobexprototype.store(prototype);
}

extern "C" KIV_EXPORT void jpatcher_inc_maxsendcontext(void)
{
    g_maxsendcontext.fetch_add(1);
}

extern "C" KIV_EXPORT kiv_atom_long object_boxattr_isclass(void *obj, kiv_symbol *classname)
{
    if (!obj || object_isnogood(obj) || !classname)
        return 0;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    kiv_err e = object_attr_getvalueof(obj, psyms().box, &ac, &av);
    // A box that does not answer the attribute passes the question to the object it holds. The
    // test against obj avoids asking the same object twice.
    if (e != 0) {
        void *inner = jbox_get_object(obj);
        if (inner && inner != obj)
            e = object_attr_getvalueof(inner, psyms().box, &ac, &av);
    }
    kiv_atom_long r = 0;
    if (e == 0 && ac > 0 && av[0].type == KIV_A_OBJ && av[0].w.o && !object_isnogood(av[0].w.o))
        r = object_classname(av[0].w.o) == classname ? 1 : 0;
    sysmem_freeptr(av);
    return r;
}

extern "C" KIV_EXPORT kiv_atom_long jpatcher_strsortsbefore(const char *a, const char *b)
{
    // Null sorts before everything: a null a answers 1, even against a null b, and a null b after
    // a real a answers 0.
    if (!a || !b)
        return a ? 0 : 1;
    size_t la = std::strlen(a), lb = std::strlen(b), n = la < lb ? la : lb;
    for (size_t i = 0; i < n; i++) {
        // Bytes are compared as signed whatever the platform's char is, so those from 128 up are
        // negative and sort before ASCII: byte 200 counts as -56 and comes before "A", which is
        // 65.
        const auto ca = static_cast<signed char>(a[i]), cb = static_cast<signed char>(b[i]);
        if (ca < cb)
            return 1;
        if (ca > cb)
            return 0;
    }
    // With one string the start of the other, the shorter comes first. Equal strings answer 1 in
    // both directions, so this is a "before or same" test and not the strict order std::sort
    // needs.
    return la <= lb ? 1 : 0;
}
