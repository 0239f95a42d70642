// The view record of boxes that can show a view of other contents ("jboxview"):
// made when the box's object first says it can display one, it holds the
// eight view attributes, which the box carries as attributes of its own, and
// their saved values wait in the box until it is ready. It keeps one
// contained view per patcher view that shows the box, made and freed when
// the patcher view asks, and follows those views' zoom and presentation.
#include "boxes/box_private.h"
#include "boxes/boxview.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jmouse.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_patchertraversal.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_translation.h>

#include "containers/dictionary_shared.h"
#include "graphics/hooks.h"
#include "patcher/attr_table.h"
#include "patcher/patcher_geometry.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

using namespace kiv::boxes;

namespace {

// A contained view and the patcher view it is shown for, each with its
// serial: either may go first (a patcher frees its views).
struct HeldView {
    void *pv;
    uint64_t pv_serial;
    void *cv;
    uint64_t cv_serial;
};

// One record per box, kept in the box's obex and found through record_of. The one-byte attributes
// must stay unsigned char, because byte_of hands out pointers to them by offset.
struct ViewRecord {
    kiv_object ob;
    std::vector<HeldView> *views;
    kiv_jbox *box;
    // The box's own flags as they were when the record was made; jboxview_updatesize puts them
    // back when the view is hidden.
    unsigned char saved_growboth, saved_drawinlast;
    unsigned char viewvisibility, dragging, lockeddragscroll, clickthrough, enablehscroll, enablevscroll, bgmode,
        border;
    double offset[2];
    // The last point a drag handled, not the place where it began: m_mousedrag moves it on at each
    // step.
    kiv_pt drag_start;
    // Width and height in patching, then in presentation; -1 stands for a size not known yet.
    double shown_size[4], hidden_size[4];
};

kiv_class *g_class = nullptr;

// jboxview_ready applies saved values in this order, so visibility comes first. The count and the
// symbol table below are built from this array.
const char *const kViewAttrs[] = {"viewvisibility", "offset",        "lockeddragscroll", "clickthrough",
                                  "enablehscroll",  "enablevscroll", "bgmode",           "border"};

// Null until jboxview_candisplayview has made the record. The class is checked before the cast,
// and the box's object is not asked anything, unlike in displaying.
ViewRecord *record_of(void *box)
{
    void *r = nullptr;
    if (!box || object_obex_lookup(box, bsym().jboxview, &r) != 0 || !r || object_isnogood(r) ||
        object_class(r) != g_class)
        return nullptr;
    return static_cast<ViewRecord *>(r);
}

// The record's byte of a one-byte view attribute, or null.
unsigned char *byte_of(ViewRecord *r, kiv_symbol *name)
{
    // "offset" is missing on purpose: it is a pair of doubles and its callers deal with it before
    // they come here.
    static const struct {
        const char *name;
        size_t offset;
    } bytes[] = {
        {"viewvisibility", offsetof(ViewRecord, viewvisibility)}, {"lockeddragscroll", offsetof(ViewRecord, lockeddragscroll)},
        {"clickthrough", offsetof(ViewRecord, clickthrough)},     {"enablehscroll", offsetof(ViewRecord, enablehscroll)},
        {"enablevscroll", offsetof(ViewRecord, enablevscroll)},   {"bgmode", offsetof(ViewRecord, bgmode)},
        {"border", offsetof(ViewRecord, border)},
    };
    for (const auto &b : bytes)
        if (!std::strcmp(b.name, name->name))
            return reinterpret_cast<unsigned char *>(r) + b.offset;
    return nullptr;
}

void send_offset_all(ViewRecord *r);

// One getter serves all eight attributes; the attribute's name decides which field is read.
kiv_err view_get(void *box, void *attr, kiv_atom_long *ac, kiv_atom **av)
{
    ViewRecord *r = record_of(box);
    kiv_symbol *name = kiv::attrs::attr_name(attr);
    if (!r || !name)
        return KIV_ERR_GENERIC;
    if (!std::strcmp(name->name, "offset"))
        return kiv::attrs::out_doubles(r->offset, 2, ac, av);
    unsigned char *b = byte_of(r, name);
    return b ? kiv::attrs::out_long(*b, ac, av) : KIV_ERR_GENERIC;
}

// One setter for all eight: it stores the value in the record, then passes on the effects some of
// them have. The box must already have its record, as the value has no other place to go.
kiv_err view_set(void *box, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    ViewRecord *r = record_of(box);
    kiv_symbol *name = kiv::attrs::attr_name(attr);
    if (!r || !name || ac < 1 || !av)
        return KIV_ERR_GENERIC;
    if (!std::strcmp(name->name, "offset")) {
        if (ac != 2)
            return KIV_ERR_GENERIC;
        r->offset[0] = atom_getfloat(av);
        r->offset[1] = atom_getfloat(av + 1);
        send_offset_all(r);
        return 0;
    }
    unsigned char *b = byte_of(r, name);
    if (!b)
        return KIV_ERR_GENERIC;
    const kiv_atom_long v = atom_getlong(av);
    // The background mode keeps its number, since jboxview_bgchanged tests for 2; the other bytes
    // are reduced to 0 or 1, so a border of 5 is stored as 1. The store comes first because the
    // call after it reads the record.
    if (b == &r->bgmode) {
        *b = static_cast<unsigned char>(v);
        jboxview_bgchanged(r->box);
    } else if (b == &r->viewvisibility) {
        // Setting the same visibility again stops here, without touching which attributes are
        // enabled.
        if ((v ? 1 : 0) == *b)
            return 0;
        *b = v ? 1 : 0;
        jboxview_enableattributes(r->box, *b);
    } else {
        *b = v ? 1 : 0;
        // Scroll bar settings are passed on to the contained views at once. Click-through, locked
        // drag-scrolling and border are only stored here.
        if (b == &r->enablehscroll || b == &r->enablevscroll)
            jboxview_applyscrollbars(r->box);
    }
    return 0;
}

// Null while the class is not registered. Only the list is made here; jboxview_candisplayview
// fills in the box, the sizes and the defaults.
void *view_new()
{
    auto *r = g_class ? static_cast<ViewRecord *>(object_alloc(g_class)) : nullptr;
    if (r)
        r->views = new std::vector<HeldView>();
    return r;
}

// One row for an attribute: deflt is text, parsed by the type named, and a null style leaves the
// style out.
struct ViewAttr {
    const char *name, *type, *deflt, *label, *category, *style;
};

// The box's attributes of its view record, in their fixed order.
void add_view_attributes(kiv_jbox *b, ViewRecord *r)
{
    kiv_symbol *cls = object_classname(box_object(b));
    // A "vst~" box gets another label for visibility and no scrolling attributes. Code that walks
    // kViewAttrs must therefore ask whether the box has an attribute before using it.
    const bool vst = !std::strcmp(cls->name, "vst~");
    const bool device = !std::strcmp(cls->name, "kiv~") || !std::strcmp(cls->name, "akvd~");
    const ViewAttr rows[] = {
        {"viewvisibility", "char", r->viewvisibility ? "1" : "0",
         vst ? "Show Controls in Patcher" : "Show View in Patcher", "Appearance", "onoff"},
        {"offset", "float64", "0. 0.", "Offset", "Appearance", nullptr},
        {"clickthrough", "char", "0", "Click-through", "Behavior", "onoff"},
        {"lockeddragscroll", "char", "0", "Enable Drag-Scrolling when Locked", "Behavior", "onoff"},
        {"enablehscroll", "char", "0", "Enable Horizontal Scrollbar", "Behavior", "onoff"},
        {"enablevscroll", "char", "0", "Enable Vertical Scrollbar", "Behavior", "onoff"},
        {"bgmode", "char", device ? "1" : "0", "Background Mode", "Appearance", "enumindex"},
        {"border", "char", "0", "Border", "Appearance", "onoff"},
    };
    for (const ViewAttr &a : rows) {
        if (vst && (!std::strcmp(a.name, "lockeddragscroll") || !std::strcmp(a.name, "enablehscroll") ||
                    !std::strcmp(a.name, "enablevscroll")))
            continue;
        void *attr = attribute_new(a.name, gensym(a.type), 0, kmeth(view_get), kmeth(view_set));
        // An attribute that cannot be made or added is passed over, and the rest are still added.
        if (!attr || object_addattr(b, attr) != 0)
            continue;
        kiv_atom v;
        atom_setsym(&v, gensym(a.label));
        object_attr_addattr_atoms(b, a.name, "label", gensym("symbol"), 0, 1, &v);
        atom_setsym(&v, gensym(a.category));
        object_attr_addattr_atoms(b, a.name, "category", gensym("symbol"), 0, 1, &v);
        if (a.style) {
            atom_setsym(&v, gensym(a.style));
            object_attr_addattr_atoms(b, a.name, "style", gensym("symbol"), 0, 1, &v);
        }
        object_attr_addattr_parse(b, a.name, "default", gensym(a.type), 0, a.deflt);
        object_attr_addattr_parse(b, a.name, "save", gensym("long"), 0, "1");
    }
}

// Who answers a view question of the box: its object when that has the
// method, else the box itself (an embedded patcher box answers for its
// patcher); null when neither does.
void *answerer(kiv_jbox *b, kiv_symbol *s)
{
    void *obj = box_object(b);
    if (class_method_unlessfalse(object_class(obj), s))
        return obj;
    // When the box is its own object the question has been put already, so it is not asked twice.
    return obj != b && class_method_unlessfalse(object_class(b), s) ? b : nullptr;
}

} // namespace

// Asks the box's object, or the box itself, whether it can show a view, and makes the view record
// at the first yes. Asking therefore has a lasting effect: the record is stored in the box and the
// view attributes are added to it.
extern "C" KIV_EXPORT kiv_atom_long jboxview_candisplayview(kiv_jbox *b)
{
    if (!b)
        return 0;
    void *obj = box_object(b);
    static kiv_symbol *s_can = gensym("candisplayview"), *s_default = gensym("defaultvisibility");
    void *asked = answerer(b, s_can);
    // Asked on each call, also when a record exists, so a box can stop being displayable later and
    // still keep its record.
    if (!asked || !object_method(asked, s_can))
        return 0;
    if (!record_of(b) && g_class) {
        auto *r = static_cast<ViewRecord *>(view_new());
        if (!r)
            return 0;
        r->box = b;
        r->saved_growboth = b->b_growboth;
        r->saved_drawinlast = b->b_drawinlast;
        // Here the box goes before its object, the reverse of answerer. If neither has the method
        // the view starts hidden.
        asked = class_method_unlessfalse(object_class(b), s_default) ? static_cast<void *>(b) : obj;
        r->viewvisibility = zgetfn(asked, s_default) && object_method(asked, s_default) ? 1 : 0;
        for (double &v : r->shown_size)
            v = -1.0;
        for (double &v : r->hidden_size)
            v = -1.0;
        const char *cls = object_classname(obj)->name;
        if (zgetfn(obj, gensym("isakvdtilde")) && object_method(obj, gensym("isakvdtilde")))
            r->bgmode = 1;
        else if (!std::strcmp(cls, "kiv~") || !std::strcmp(cls, "akvd~"))
            r->bgmode = 1;
        // Stored before the attributes are added, because their getter and setter find the record
        // through the box's obex.
        object_obex_store(b, bsym().jboxview, r);
        add_view_attributes(b, r);
    }
    return 1;
}

namespace {

constexpr size_t kViewAttrCount = std::size(kViewAttrs);
struct ViewAttrNames {
    kiv_symbol *at[kViewAttrCount];
};

// The names as symbols, in the order of kViewAttrs, looked up once at the first call and kept for
// the rest of the run.
const ViewAttrNames &view_attr_names()
{
    static const ViewAttrNames names = [] {
        ViewAttrNames v{};
        for (size_t i = 0; i < kViewAttrCount; i++)
            v.at[i] = gensym(kViewAttrs[i]);
        return v;
    }();
    return names;
}

} // namespace

namespace kiv::boxes {

// Gives out the static table itself: the caller must not free it, and it stays valid. The count
// goes to *n, which must not be null.
kiv_symbol *const *view_attribute_keys(int *n)
{
    *n = int(kViewAttrCount);
    return view_attr_names().at;
}

} // namespace kiv::boxes

// Copies the view attributes found in a box's saved dictionary into one of their own and leaves it
// in the box. At this point the box may not have the attributes yet, so jboxview_ready applies
// them later.
extern "C" KIV_EXPORT void jboxview_cacheattributes(kiv_jbox *b, kiv_dictionary *d)
{
    if (!b || !d)
        return;
    // most records hold none of them: the cache is made at the first
    constexpr size_t count = kViewAttrCount;
    const ViewAttrNames &names = view_attr_names();
    // which of them the record holds, found under one hold of its entries
    bool held[count] = {};
    bool any = false;
    {
        // The guard covers just the search. The values are read after it is released, through the
        // ordinary dictionary calls.
        kiv::dict::Guard g(d);
        // Each result is stored in held[i] and folded into any in the same step, so the loop runs
        // over all the names.
        for (size_t i = 0; i < count; i++)
            any |= held[i] = kiv::dict::store_find_inline(d, names.at[i]) != nullptr;
    }
    if (!any)
        return;
    kiv_dictionary *cache = nullptr;
    for (size_t i = 0; i < count; i++) {
        if (!held[i])
            continue;
        kiv_symbol *n = names.at[i];
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        if (dictionary_getatoms(d, n, &ac, &av) != 0 || ac <= 0)
            continue;
        if (!cache && !(cache = dictionary_new()))
            return;
        dictionary_appendatoms(cache, n, ac, av);
    }
    // Only a cache with entries is stored, so in jboxview_ready the presence of one means that
    // there is something to apply.
    if (cache && dictionary_getentrycount(cache) > 0)
        object_obex_store(b, bsym().cached_jboxview_attributes, cache);
    else if (cache)
        freeobject(cache);
}

extern "C" KIV_EXPORT void jboxview_ready(kiv_jbox *b)
{
    void *cache = nullptr;
    if (!b || object_obex_lookup(b, bsym().cached_jboxview_attributes, &cache) != 0 || !cache)
        return;
    // Taken out of the box before use: from here on this function owns the dictionary and frees it
    // at the end, and a second call finds nothing to apply. If the box cannot display a view, the
    // values are dropped.
    object_obex_chuck(b, bsym().cached_jboxview_attributes);
    if (jboxview_candisplayview(b)) {
        for (const char *n : kViewAttrs)
            if (object_attr_get(b, gensym(n)))
                dictionary_getattribute(static_cast<kiv_dictionary *>(cache), gensym(n), gensym(n), b);
        // Called even though setting the visibility can do the same, because view_set returns
        // early when the saved value equals the default.
        if (ViewRecord *r = record_of(b))
            jboxview_enableattributes(b, r->viewvisibility);
    }
    freeobject(cache);
}

extern "C" KIV_EXPORT void jboxview_saveattributes(kiv_jbox *b, kiv_dictionary *d)
{
    if (!b || !d)
        return;
    for (const char *n : kViewAttrs)
        if (object_attr_get(b, gensym(n)))
            dictionary_appendattr_value(d, gensym(n), gensym(n), b);
}

// Disables the view attributes of a box whose view is hidden and enables them when it is shown,
// skipping those the box does not have.
extern "C" KIV_EXPORT void jboxview_enableattributes(kiv_jbox *b, kiv_atom_long visible)
{
    if (!b)
        return;
    for (const char *n : kViewAttrs)
        if (object_attr_get(b, gensym(n)))
            object_attr_setdisabled(b, gensym(n), visible ? 0 : 1);
    // Visibility is enabled again whatever the loop did; if it were disabled with the rest, a
    // hidden view could not be switched back on.
    if (object_attr_get(b, bsym().viewvisibility))
        object_attr_setdisabled(b, bsym().viewvisibility, 0);
}

// ---- contained views ----

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

bool live(void *x, uint64_t serial)
{
    return x && object_islive(x, serial);
}

// Matches the patcher view by address alone and says nothing about the contained view being alive;
// live_view_for adds that test. The pointer is good only until the list changes.
HeldView *held_for(ViewRecord *r, void *pv)
{
    for (HeldView &h : *r->views)
        if (h.pv == pv)
            return &h;
    return nullptr;
}

void *live_view_for(ViewRecord *r, void *pv)
{
    HeldView *h = r ? held_for(r, pv) : nullptr;
    return h && live(h->cv, h->cv_serial) ? h->cv : nullptr;
}

// The record of a box that can display a view now, or null.
ViewRecord *displaying(kiv_jbox *b)
{
    // The order counts: the question may create the record that is then looked up. The lookup is
    // still needed, as the answer can be yes without a record when the class is not registered.
    return b && jboxview_candisplayview(b) ? record_of(b) : nullptr;
}

// The contained views still live (a copy: telling them may change the list).
std::vector<HeldView> live_views(ViewRecord *r)
{
    std::vector<HeldView> out;
    for (const HeldView &h : *r->views)
        if (live(h.cv, h.cv_serial))
            out.push_back(h);
    return out;
}

void send_offset(ViewRecord *r, void *cv)
{
    static kiv_symbol *const updateoffset = S("updateoffset");
    kiv_atom a[2];
    atom_setfloat(a, r->offset[0]);
    atom_setfloat(a + 1, r->offset[1]);
    if (zgetfn(cv, updateoffset))
        object_method_typed(cv, updateoffset, 2, a, nullptr);
}

// Contained views can be of different kinds, so an attribute the view lacks is left alone.
void set_char_attr(void *x, const char *name, long v)
{
    if (object_attr_get(x, S(name)))
        object_attr_setchar(x, S(name), static_cast<char>(v));
}

// The contained view's patcher, when it shows one.
void *shown_patcher(void *cv)
{
    static kiv_symbol *const patcher = S("patcher");
    if (!cv || !object_attr_get(cv, patcher))
        return nullptr;
    void *p = object_attr_getobj(cv, patcher);
    return p && !object_isnogood(p) ? p : nullptr;
}

// Passes the patcher view's presentation state, and the contained view it applies to, to the box's
// object if that has the method.
void tell_presentation(ViewRecord *r, void *pv, void *cv)
{
    static kiv_symbol *const np = S("notify_presentation");
    void *to = box_object(r->box);
    if (!zgetfn(to, np))
        return;
    object_method(to, np, reinterpret_cast<void *>(kiv_ptr_int(patcherview_get_presentation(pv))), cv);
}

// Frees one contained view: its holder is released, the record leaves the
// patcher view.
void free_held(ViewRecord *r, HeldView h)
{
    // h is a copy because callers pass an element of this very list, which the erase destroys. The
    // entry goes first, so anything set off by the steps below no longer finds it.
    std::erase_if(*r->views, [&h](const HeldView &o) { return o.pv == h.pv; });
    if (live(h.pv, h.pv_serial))
        object_detach_byptr(r, h.pv);
    if (!live(h.cv, h.cv_serial))
        return;
    static kiv_symbol *const getholder = S("getholder"), *const release = S("release");
    void *holder = nullptr;
    if (zgetfn(h.cv, getholder))
        object_method(h.cv, getholder, &holder);
    // The holder is asked for while the view is still alive and is released before the view is
    // freed.
    if (holder && !object_isnogood(holder) && zgetfn(holder, release))
        object_method(holder, release);
    freeobject(h.cv);
}

void send_offset_all(ViewRecord *r)
{
    for (const HeldView &h : live_views(r))
        send_offset(r, h.cv);
}

// Gives the box a contained view for one patcher view, or refreshes the one it has. The view is
// not returned: it is kept in the record, where jboxview_getcontainedview finds it.
void *m_internalnewpatcherview(kiv_jbox *b, void *pv)
{
    ViewRecord *r = displaying(b);
    if (!r || !r->viewvisibility || !pv || object_isnogood(pv))
        return nullptr;
    void *cv = live_view_for(r, pv);
    if (!cv) {
        // An entry left here has a contained view that died by itself. It is removed, or the test
        // before push_back would find it and the new view would not be recorded.
        std::erase_if(*r->views, [pv](const HeldView &o) { return o.pv == pv; });
        static kiv_symbol *const getboxview = S("getboxview");
        void *obj = answerer(b, getboxview);
        cv = obj ? object_method(obj, getboxview) : nullptr;
        if (!cv || object_isnogood(cv)) {
            // With no view to show, the box is given the chance to fix its width, and nothing is
            // recorded or attached.
            if (kiv_method f = class_method_unlessfalse(object_class(b), bsym().bfixwidth))
                reinterpret_cast<void *(*)(void *, kiv_symbol *, kiv_atom_long, kiv_atom *)>(f)(b, bsym().bfixwidth,
                                                                                               0, nullptr);
            return nullptr;
        }
        object_attach_byptr(r, pv);
    }
    // These settings are applied on each call, also to a view that is reused, so it follows the
    // record and the patcher view's zoom.
    patcherview_set_locked(cv, 1);
    set_char_attr(cv, "enablehscroll", r->enablehscroll);
    set_char_attr(cv, "enablevscroll", r->enablevscroll);
    patcherview_set_zoomfactor(cv, patcherview_get_zoomfactor(pv));
    if (!held_for(r, pv))
        r->views->push_back({pv, object_serial(pv), cv, object_serial(cv)});
    static kiv_symbol *const pc = S("patchercomponent"), *const setcc = S("setcontainedcomponent");
    void *component = nullptr;
    if (zgetfn(cv, pc))
        object_method(cv, pc, &component);
    // The patcher view is handed the contained view's component together with the box it belongs
    // to, if both sides have the methods for it.
    if (component && zgetfn(pv, setcc))
        object_method(pv, setcc, b, component);
    send_offset(r, cv);
    if (b->b_object)
        tell_presentation(r, pv, cv);
    static kiv_symbol *const vis = S("vis");
    if (zgetfn(cv, vis))
        object_method(cv, vis);
    if (shown_patcher(cv))
        jboxview_applyscrollbars(b);
    return nullptr;
}

void *m_freepatcherview(kiv_jbox *b, void *pv)
{
    ViewRecord *r = displaying(b);
    if (!r)
        return nullptr;
    if (HeldView *h = held_for(r, pv))
        free_held(r, *h);
    return nullptr;
}

// Returns 1 or 0 in a pointer, as kernel methods do; jboxview_updatesize compares it with null.
void *m_displaycontainingview(kiv_jbox *b)
{
    ViewRecord *r = displaying(b);
    return reinterpret_cast<void *>(kiv_ptr_int(r && r->viewvisibility ? 1 : 0));
}

// Drag-scrolling: Ctrl and Shift held (locked views only with
// "lockeddragscroll").
void *m_mousedown(kiv_jbox *b, void *pv, kiv_pt *pt, kiv_atom_long modifiers)
{
    ViewRecord *r = displaying(b);
    // Both low modifier bits must be set: 1 or 2 alone is refused, 3 or 7 is accepted. A box with
    // no live contained view here has nothing to scroll.
    if (!r || !pt || !live_view_for(r, pv) || (modifiers & 3) != 3)
        return nullptr;
    if (patcherview_get_locked(pv) && !r->lockeddragscroll)
        return nullptr;
    r->drag_start = *pt;
    r->dragging = 1;
    jmouse_setcursor(pv, b, 7);
    return nullptr;
}

// An offset as a whole number, saturated (NaN gives 0).
long long trunc_long(double d)
{
    if (!(d == d))
        return 0;
    // The limits lie just inside the range of a 64-bit integer, so the cast is defined for
    // whatever reaches it. It cuts toward zero: -3.7 gives -3.
    return d >= 9.2e18 ? 9200000000000000000LL : d <= -9.2e18 ? -9200000000000000000LL : static_cast<long long>(d);
}

void *m_mousedrag(kiv_jbox *b, void *, kiv_pt *pt, kiv_atom_long)
{
    ViewRecord *r = record_of(b);
    if (!r || !r->dragging || !pt)
        return nullptr;
    kiv_atom a[2];
    // Each step adds the movement since the last one. With an offset of 10, a start at x 100 and
    // the mouse at 108, the offset becomes 18 and the next step counts from 108.
    atom_setfloat(a, r->offset[0] + (pt->x - r->drag_start.x));
    atom_setfloat(a + 1, r->offset[1] + (pt->y - r->drag_start.y));
    // Set through the box's attribute rather than in the record, so view_set stores it and sends
    // it to the contained views. The text below then reads the stored values.
    object_attr_setvalueof(b, S("offset"), 2, a);
    if (kiv::graphics::hooks.clue_settext) {
        char text[128];
        std::snprintf(text, sizeof text, str_tr("X Offset %ld, Y Offset %ld"), long(trunc_long(r->offset[0])),
                      long(trunc_long(r->offset[1])));
        kiv::graphics::hooks.clue_settext(0, str_tr("Move bpatcher Contents"), text);
    }
    // The offset already includes this movement, so without moving the start it would be added
    // again at the next step.
    r->drag_start = *pt;
    return nullptr;
}

void *m_mouseup(kiv_jbox *b, void *pv, kiv_pt *, kiv_atom_long)
{
    ViewRecord *r = record_of(b);
    if (!r || !r->dragging)
        return nullptr;
    jmouse_setcursor(pv, b, 1);
    r->dragging = 0;
    return nullptr;
}

// Back to "not known": the next jboxview_updatesize with the view shown asks the object for its
// default size again.
void *m_clearsizecache(kiv_jbox *b)
{
    if (ViewRecord *r = record_of(b)) {
        for (double &v : r->shown_size)
            v = -1.0;
        for (double &v : r->hidden_size)
            v = -1.0;
    }
    return nullptr;
}

// The patcher views the record is attached to: their zoom and presentation.
void *record_notify(ViewRecord *r, kiv_symbol *, kiv_symbol *msg, void *sender, void *data)
{
    if (msg == bsym().free) {
        // The patcher view is going, so the view contained for it is freed with it. free_held
        // takes its own copy of the entry before erasing it.
        if (HeldView *h = held_for(r, sender))
            free_held(r, *h);
        return nullptr;
    }
    if (msg != bsym().attr_modified || !data)
        return nullptr;
    kiv_symbol *name = kiv::attrs::attr_name(data);
    void *cv = live_view_for(r, sender);
    if (!name || !cv)
        return nullptr;
    if (name == S("zoomfactor")) {
        // The contained view takes over the zoom, and the offset is then sent again to all the
        // live contained views, not only to this one.
        patcherview_set_zoomfactor(cv, patcherview_get_zoomfactor(sender));
        send_offset_all(r);
    } else if (name == bsym().presentation) {
        tell_presentation(r, sender, cv);
    }
    return nullptr;
}

void record_free(ViewRecord *r)
{
    if (!r->views)
        return;
    // free_held erases the entry before doing anything else, so each turn shortens the list and
    // the loop ends, even when the views themselves are gone already.
    while (!r->views->empty())
        free_held(r, r->views->back());
    delete r->views;
    r->views = nullptr;
}

// Sets one layout's rectangle to its position with a size (h < 0: the
// current height becomes 0).
void set_size(kiv_jbox *b, bool presentation, double w, double h)
{
    const kiv_rect &cur = presentation ? b->b_presentation_rect : b->b_patching_rect;
    jbox_setrect(b, presentation ? bsym().presentation_rect : bsym().patching_rect, cur.x, cur.y, w, h);
}

} // namespace

extern "C" KIV_EXPORT void *jboxview_getcontainedview(kiv_jbox *b, void *view)
{
    return live_view_for(record_of(b), view);
}

// Finds what lies under a point inside the box's contained patcher, going down through boxes that
// show patchers of their own. Without a record or a shown patcher the result is 0 and the box
// null; each output may be null.
extern "C" KIV_EXPORT kiv_atom_long jboxview_hittestcontained(kiv_jbox *b, void *view, kiv_pt *pt, void **box,
                                                              kiv_int32 *result, kiv_int32 *part)
{
    kiv_pt at = pt ? *pt : kiv_pt{0, 0};
    kiv_int32 res = 0, prt = 0;
    void *hit = nullptr;
    // (boxes inside boxes: a bounded walk, each step one level down)
    for (int depth = 0; b && depth < 64; depth++) {
        ViewRecord *r = record_of(b);
        if (!r)
            break;
        // From the box's coordinates to those of its contents: with an offset of 10, 0 the point
        // 50, 40 becomes 40, 40.
        at.x -= r->offset[0];
        at.y -= r->offset[1];
        // Cleared at each level, so the answer belongs to the deepest level entered; one that
        // shows no patcher gives 0 and no box.
        res = prt = 0;
        hit = nullptr;
        void *cv = live_view_for(r, view);
        void *p = shown_patcher(cv);
        if (!p)
            break;
        jpatcher_hittest(p, cv, &at, &res, &hit, &prt);
        kiv_jbox *inner = hit ? box_cast(hit) : nullptr;
        if (!inner || !record_of(inner))
            break;
        // The inner box's corner is taken from the layout its view is showing, and the point is
        // made relative to it for the next step. That box holds its contained view under cv, so
        // view changes along with b.
        const kiv_rect &o = patcherview_get_presentation(cv) ? inner->b_presentation_rect : inner->b_patching_rect;
        at.x -= o.x;
        at.y -= o.y;
        b = inner;
        view = cv;
    }
    if (box)
        *box = hit;
    if (result)
        *result = res;
    if (part)
        *part = prt;
    return res;
}

// Swaps the box between its size with the view and its size without it, for both layouts. With 200
// by 150 shown and 80 by 22 hidden, showing stores 80 by 22 and sets 200 by 150; hiding does the
// reverse.
extern "C" KIV_EXPORT void jboxview_updatesize(kiv_jbox *b)
{
    ViewRecord *r = record_of(b);
    if (!r)
        return;
    double *ps = r->shown_size, *ph = r->hidden_size; // (patching w, h, presentation w, h)
    if (displaying(b) && r->viewvisibility) {
        static kiv_symbol *const defsize = S("boxview_getdefaultsize");
        void *obj = box_object(b);
        // The object is asked for a default only while no shown size is known at all; one known
        // number is enough to keep what is there.
        if (ps[0] == -1.0 && ps[1] == -1.0 && ps[2] == -1.0 && ps[3] == -1.0 && zgetfn(obj, defsize))
            object_method(obj, defsize, ps, ps + 2);
        // The size being left is stored before the rectangle changes. If the shown size is still
        // unknown, the box keeps the size it has.
        ph[0] = b->b_patching_rect.width;
        ph[1] = b->b_patching_rect.height;
        if (ps[0] != -1.0 && ps[1] != -1.0)
            set_size(b, false, ps[0], ps[1]);
        ph[2] = b->b_presentation_rect.width;
        ph[3] = b->b_presentation_rect.height;
        if (ps[2] != -1.0 && ps[3] != -1.0)
            set_size(b, true, ps[2], ps[3]);
    } else {
        b->b_growboth = r->saved_growboth;
        b->b_drawinlast = r->saved_drawinlast;
        ps[0] = b->b_patching_rect.width;
        ps[1] = b->b_patching_rect.height;
        if (ph[0] != -1.0 && ph[1] != -1.0)
            set_size(b, false, ph[0], ph[1]);
        else
            set_size(b, false, ps[0], 0);
        ps[2] = b->b_presentation_rect.width;
        ps[3] = b->b_presentation_rect.height;
        if (ph[2] != -1.0 && ph[3] != -1.0)
            set_size(b, true, ph[2], ph[3]);
        else
            set_size(b, true, ps[2], 0);
    }
    jboxview_enableattributes(b, m_displaycontainingview(b) != nullptr);
}

// Passes the record's two scroll bar settings to each live contained view. While the view is
// hidden nothing is sent; m_internalnewpatcherview applies them when one is made.
extern "C" KIV_EXPORT void jboxview_applyscrollbars(kiv_jbox *b)
{
    ViewRecord *r = record_of(b);
    if (!r || !r->viewvisibility)
        return;
    for (const HeldView &h : live_views(r)) {
        set_char_attr(h.cv, "enablehscroll", r->enablehscroll);
        set_char_attr(h.cv, "enablevscroll", r->enablevscroll);
    }
}

extern "C" KIV_EXPORT void jboxview_bgchanged(kiv_jbox *b)
{
    ViewRecord *r = record_of(b);
    if (!r)
        return;
    if (b->b_object && displaying(b) && r->viewvisibility) {
        void *obj = b->b_object;
        // The object may itself be the patcher; otherwise its first subpatcher is taken. An object
        // with neither gets no redraw.
        void *p = object_classname(obj) == bsym().jpatcher ? obj : nullptr;
        if (!p) {
            kiv_atom_long index = 0;
            p = object_subpatcher(obj, &index, nullptr);
        }
        if (p && !object_isnogood(p))
            jpatcher_notifyviews(p, S("redraw"));
    }
    // The background colour can be edited only in mode 2. This is set whether the view is shown or
    // not.
    if (object_attr_get(b, S("bgcolor")))
        object_attr_setdisabled(b, S("bgcolor"), r->bgmode == 2 ? 0 : 1);
}

namespace kiv::boxes {

kiv_int32 boxview_autolock_hit(kiv_jbox *b, void *view, kiv_pt pt)
{
    void *inner = nullptr;
    kiv_int32 result = 0, part = 0;
    jboxview_hittestcontained(b, view, &pt, &inner, &result, &part);
    // A miss and a hit on a box that ignores clicks give the same answer, 7; otherwise the hit
    // test's own result is passed on.
    if (!result || (inner && jbox_get_ignoreclick(inner)))
        return 7;
    return result;
}

// Adds the view methods to the class given, which is the boxes' class and not the record's. They
// look up the record themselves, so a box without one gets null or 0.
void boxview_addmethods(kiv_class *c)
{
    class_addmethod(c, kmeth(m_internalnewpatcherview), "internalnewpatcherview", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_freepatcherview), "freepatcherview", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_displaycontainingview), "displaycontainingview", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_mousedown), "mousedown", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_mousedrag), "mousedrag", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_mouseup), "mouseup", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_clearsizecache), "clearsizecache", KIV_A_CANT, 0);
}

} // namespace kiv::boxes

// A repeated call does nothing. The class pointer is set only after registration has succeeded;
// until then view_new returns null and jboxview_candisplayview makes no record.
kiv_err jboxview_classinit()
{
    if (g_class)
        return 0;
    kiv_class *c =
        class_new("jboxview", kmeth(view_new), kmeth(record_free), sizeof(ViewRecord), nullptr, KIV_A_CANT, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    class_addmethod(c, kmeth(record_notify), "notify", KIV_A_CANT, 0);
    if (kiv_err e = class_register(bsym().nobox, c); e != 0) {
        class_free(c);
        return e;
    }
    g_class = c;
    return 0;
}
