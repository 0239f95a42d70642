// The view record of boxes that can show a view of other contents ("jboxview"):
// made when the box's object first says it can display one, it holds the
// eight view attributes, which the box carries as attributes of its own, and
// their saved values wait in the box until it is ready. The contained views
// themselves come with the patcher view.
#include "boxes/box_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_symbol.h>

#include "containers/dictionary_shared.h"
#include "patcher/attr_table.h"

#include <cstddef>
#include <cstring>
#include <iterator>

using namespace kiv::boxes;

namespace {

struct ViewRecord {
    kiv_object ob;
    kiv_jbox *box;
    unsigned char saved_growboth, saved_drawinlast;
    unsigned char viewvisibility, dragging, lockeddragscroll, clickthrough, enablehscroll, enablevscroll, bgmode,
        border;
    double offset[2];
    kiv_pt drag_start;
    double shown_size[4], hidden_size[4];
};

kiv_class *g_class = nullptr;

const char *const kViewAttrs[] = {"viewvisibility", "offset",        "lockeddragscroll", "clickthrough",
                                  "enablehscroll",  "enablevscroll", "bgmode",           "border"};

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
        return 0;
    }
    unsigned char *b = byte_of(r, name);
    if (!b)
        return KIV_ERR_GENERIC;
    const kiv_atom_long v = atom_getlong(av);
    if (b == &r->bgmode) {
        *b = static_cast<unsigned char>(v);
    } else if (b == &r->viewvisibility) {
        if ((v ? 1 : 0) == *b)
            return 0;
        *b = v ? 1 : 0;
        jboxview_enableattributes(r->box, *b);
    } else {
        *b = v ? 1 : 0;
    }
    return 0;
}

void *view_new()
{
    return g_class ? object_alloc(g_class) : nullptr;
}

struct ViewAttr {
    const char *name, *type, *deflt, *label, *category, *style;
};

// The box's attributes of its view record, in their fixed order.
void add_view_attributes(kiv_jbox *b, ViewRecord *r)
{
    kiv_symbol *cls = object_classname(box_object(b));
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

} // namespace

extern "C" KIV_EXPORT kiv_atom_long jboxview_candisplayview(kiv_jbox *b)
{
    if (!b)
        return 0;
    void *obj = box_object(b);
    static kiv_symbol *s_can = gensym("candisplayview"), *s_default = gensym("defaultvisibility");
    if (!class_method_unlessfalse(object_class(obj), s_can) || !object_method(obj, s_can))
        return 0;
    if (!record_of(b) && g_class) {
        auto *r = static_cast<ViewRecord *>(view_new());
        if (!r)
            return 0;
        r->box = b;
        r->saved_growboth = b->b_growboth;
        r->saved_drawinlast = b->b_drawinlast;
        void *asked = class_method_unlessfalse(object_class(b), s_default) ? static_cast<void *>(b) : obj;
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

kiv_symbol *const *view_attribute_keys(int *n)
{
    *n = int(kViewAttrCount);
    return view_attr_names().at;
}

} // namespace kiv::boxes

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
        kiv::dict::Guard g(d);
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
    object_obex_chuck(b, bsym().cached_jboxview_attributes);
    if (jboxview_candisplayview(b)) {
        for (const char *n : kViewAttrs)
            if (object_attr_get(b, gensym(n)))
                dictionary_getattribute(static_cast<kiv_dictionary *>(cache), gensym(n), gensym(n), b);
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

extern "C" KIV_EXPORT void jboxview_enableattributes(kiv_jbox *b, kiv_atom_long visible)
{
    if (!b)
        return;
    for (const char *n : kViewAttrs)
        if (object_attr_get(b, gensym(n)))
            object_attr_setdisabled(b, gensym(n), visible ? 0 : 1);
    if (object_attr_get(b, bsym().viewvisibility))
        object_attr_setdisabled(b, bsym().viewvisibility, 0);
}

kiv_err jboxview_classinit()
{
    if (g_class)
        return 0;
    kiv_class *c = class_new("jboxview", kmeth(view_new), nullptr, sizeof(ViewRecord), nullptr, KIV_A_CANT, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    if (kiv_err e = class_register(bsym().nobox, c); e != 0) {
        class_free(c);
        return e;
    }
    g_class = c;
    return 0;
}
