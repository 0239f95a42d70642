// The class-side style calls (styled attributes, style maps, aliases, the
// "style" and "parentstyle" attributes with the style methods), the
// object-side queries of the inherited state, and the "style" attribute's
// accessors: a newly assigned style takes over every styled attribute.
#include "graphics/styles/style_private.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_strutil.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_translation.h>

#include "graphics/fills/fill_internal.h"
#include "graphics/hooks.h"
#include "kernel/builtin.h"

#include <vector>

using namespace kiv::styles;

namespace {

// Gives objects a style by name and turns plain class attributes into styled ones. During class
// setup, class_attr_setstyle swaps an attribute's accessors and then calls class_addstyleattr,
// which adds the "style" and "parentstyle" attributes and the style methods once per class. At run
// time the style's name sits in the object's store under the "style" symbol: style_attr_set writes
// it and clears the own-value flags, and the getters and style_set_unchanged read it back through
// stored_style. Readers of the stored name treat null and the empty symbol alike as no style.
kiv_symbol *stored_style(void *x)
{
    void *name = nullptr;
    obex_lookup_stored(x, sy().style, &name);
    return static_cast<kiv_symbol *>(name);
}

kiv_err one_symbol(kiv_symbol *s, kiv_atom_long *ac, kiv_atom **av)
{
    char alloc = 0;
    if (kiv_err e = atom_alloc(ac, av, &alloc)) {
        // A caller that ignores the error still sees a count of zero and reads no atoms.
        if (ac)
            *ac = 0;
        return e;
    }
    // A null name is answered as the empty symbol, so a successful get yields exactly one symbol
    // atom.
    atom_setsym(*av, s ? s : sy().empty);
    *ac = 1;
    return 0;
}

kiv_err style_attr_get(void *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return one_symbol(stored_style(x), ac, av);
}

} // namespace


// The names of the class's styled attributes, sorted.
std::vector<kiv_symbol *> kiv::styles::stylenames_of(kiv_class *c)
{
    std::vector<kiv_symbol *> names;
    auto *t = static_cast<kiv_hashtab *>(c ? class_extra_lookup(c, sy().stylenames) : nullptr);
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    if (t && hashtab_getkeys(t, &n, &keys) == 0 && n > 0) {
        // The names are copied out because the key array is freed below; sorting them gives
        // style_attr_set a fixed order for its notices, whatever order the table hands out.
        names.assign(keys, keys + n);
        symbolarray_sort(n, names.data());
    }
    sysmem_freeptr(keys);
    return names;
}

namespace {

// Takes a symbol or a string object; anything else, including no atoms at all, counts as the empty
// name and clears the style. With "warm" stored, a set without atoms therefore goes on to store
// the empty symbol. Setting the same nonempty name again is not skipped: it runs the whole change
// once more, so values the object has made its own since then are dropped again.
kiv_err style_attr_set(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    kiv_symbol *name = sy().empty;
    if (ac > 0 && av) {
        if (atom_gettype(av) == KIV_A_SYM && atom_getsym(av)) {
            name = atom_getsym(av);
        } else if (atom_gettype(av) == KIV_A_OBJ && atom_getobj(av) &&
                   object_classname(atom_getobj(av)) == gensym("string")) {
            const char *t = string_getptr(static_cast<kiv_string *>(atom_getobj(av)));
            name = gensym(t ? t : "");
        }
    }
    kiv_symbol *stored = stored_style(x);
    // Clearing where there is no style ends here, before the store, the flags or the text hooks
    // are touched. style_set_unchanged foretells this same outcome, so the two tests must be
    // changed together.
    if (name == sy().empty && (!stored || stored == sy().empty))
        return kiv_attr_set_unchanged;
    kiv_jbox *box = class_is_ui(object_class(x)) ? static_cast<kiv_jbox *>(x) : nullptr;
    // The begin hook runs before the style changes, and its result is handed to the end hook at
    // the bottom, so no return may be put between the two.
    void *fit = box && kiv::graphics::hooks.box_textfit_begin ? kiv::graphics::hooks.box_textfit_begin(box) : nullptr;
    object_obex_storesym(x, sy().style, name);
    // The name is stored even when no such style is found, but then the object's own values stay
    // as they are.
    if (style_lookup(x, name)) {
        for (kiv_symbol *n : stylenames_of(object_class(x))) {
            // Clearing the own-value flag comes before the notice, so whoever reacts by reading
            // the attribute already finds it inherited.
            style_attr_setinherited_internal(x, n, nullptr, 0, 1);
            object_notify(x, sy().attr_modified, object_attr_get(x, n));
        }
    }
    // the set of "style" itself is told by the kernel's set
    style_attr_setinherited_internal(x, sy().style, nullptr, 1, 0);
    // Boxes and lines in a patcher can draw with values that come from it (m_getparent_box names
    // the patcher as a box's parent), so they are told as well.
    if (object_classname(x) == sy().jpatcher) {
        for (void *b = jpatcher_get_firstobject(x); b; b = jbox_get_nextobject(b))
            style_redrawbox(b);
        for (void *l = jpatcher_get_firstline(x); l; l = jpatchline_get_nextline(l))
            jpatcher_sendlinenotify(x, l, sy().linechanged);
    }
    if (box && kiv::graphics::hooks.box_textfit_end)
        kiv::graphics::hooks.box_textfit_end(box, fit);
    return 0;
}

} // namespace

// Tells, without calling the setter, whether a set of "style" would change nothing. It must say
// false whenever in doubt, since true means the set has no effect.
bool kiv::styles::style_set_unchanged(void *x, const void *attr, kiv_atom_long ac, const kiv_atom *av)
{
    const auto *a = static_cast<const kiv_attr *>(attr);
    // The answer rests on knowing what style_attr_set does, so an attribute with a filter or
    // another setter is not judged.
    if (!a || a->filterset || a->set != kmeth(style_attr_set))
        return false;
    // a string object names a style by its text: left to the setter
    if (ac > 0 && av && ((av->type == KIV_A_SYM && av->w.s && av->w.s != sy().empty) || av->type == KIV_A_OBJ))
        return false;
    // What is left here would clear the style: no atoms, a null or empty symbol, or a number. That
    // changes nothing only when no name is stored.
    kiv_symbol *stored = stored_style(x);
    return !stored || stored == sy().empty;
}

namespace {

// Answers the parent of the object's style when that style can be found, otherwise the stored name
// itself. With "warm" stored and "base" as its parent the answer is "base"; if "warm" cannot be
// found, it is "warm".
kiv_err parentstyle_get(void *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_symbol *stored = stored_style(x);
    kiv_style *s = stored && stored != sy().empty ? style_lookup(x, stored) : nullptr;
    return one_symbol(s ? s->parentstyle : stored, ac, av);
}

// Refuses every value: the parent belongs to the style and cannot be set through the object.
kiv_err parentstyle_set(void *, void *, kiv_atom_long, kiv_atom *)
{
    return KIV_ERR_GENERIC;
}

// "style_attrlookup": the object when it holds its own value, else its style.
void *m_attrlookup(void *x, kiv_symbol *attrname)
{
    // The flag alone is not enough, because it is kept by name and the object may have no
    // attribute of that name.
    if (is_local(x, attrname) && object_attr_get(x, attrname))
        return x;
    return style_of(x);
}

// "style_getparent" of boxes and other objects: their patcher.
void *m_getparent_box(void *x, void *, void **parent)
{
    void *p = nullptr;
    // An entry that is absent, null or no longer a good object falls back to the box's own
    // patcher, asked for only when the object has a "patcher" attribute.
    if (object_obex_lookup(x, sy().sharp_P, &p) != 0 || !p || object_isnogood(p))
        p = object_attr_get(x, sy().patcher) ? jbox_get_patcher(x) : nullptr;
    if (parent)
        *parent = p;
    // Methods return a pointer, so success is null and failure is -1 cast to one; the parent is
    // written in both cases, as null on failure.
    return p ? nullptr : reinterpret_cast<void *>(kiv_ptr_int(-1));
}

// "style_getparent" of patchers: their style-override object, else the
// default style.
void *m_getparent_patcher(void *x, void *, void **parent)
{
    void *over = obex_styleoverride(x);
    if (!over)
        over = style_default_get();
    if (parent)
        *parent = over;
    return nullptr;
}

// Works on the method object already in the class, so it has to run after class_addmethod; without
// such a method it does nothing.
void mark_undocumented(kiv_class *c, kiv_symbol *sel)
{
    if (void *mo = class_getmethod_object(c, sel))
        object_addattr(mo, attribute_new_parse("undocumented", sy().long_, 0, "1"));
}

kiv_err add_sym(kiv_class *c, const char *attrname, const char *key, kiv_symbol *v)
{
    kiv_atom a;
    atom_setsym(&a, v);
    return class_attr_addattr_atoms(c, attrname, key, sy().symbol, 0, 1, &a);
}

} // namespace

kiv_method kiv::styles::style_name_getter()
{
    return kmeth(style_attr_get);
}

kiv_method kiv::styles::patcher_parent_getter()
{
    return kmeth(m_getparent_patcher);
}

extern "C" KIV_EXPORT kiv_err class_addstyleattr(kiv_class *c)
{
    if (!c)
        return KIV_ERR_INVALID_PTR;
    // class_attr_setstyle calls this for each styled attribute, so finding "style" already there
    // means the work has been done.
    if (class_attr_get(c, sy().style))
        return 0;
    // The attribute has to exist before the lines below, which attach their settings to it by
    // name.
    class_addattr(c, attribute_new("style", sy().symbol, 0, kmeth(style_attr_get), kmeth(style_attr_set)));
    add_sym(c, "style", "style", sy().style);
    class_attr_addattr_parse(c, "style", "paint", sy().long_, 0, "1");
    add_sym(c, "style", "label", symbol_tr(gensym("Style")));
    add_sym(c, "style", "category", symbol_tr(gensym("Appearance")));
    class_attr_addattr_parse(c, "style", "save", sy().long_, 0, "1");
    add_sym(c, "style", "default", sy().empty);
    class_addattr(c, attribute_new("parentstyle", sy().symbol,
                                   KIV_ATTR_SET_OPAQUE | KIV_ATTR_GET_OPAQUE_USER | KIV_ATTR_SET_OPAQUE_USER,
                                   kmeth(parentstyle_get), kmeth(parentstyle_set)));
    add_sym(c, "parentstyle", "category", gensym("Appearance"));
    class_attr_addattr_parse(c, "parentstyle", "paint", sy().long_, 0, "1");
    add_sym(c, "parentstyle", "label", gensym("Parent Style"));
    class_addmethod(c, kmeth(box_dumpcolors), "dumpcolors", KIV_A_OPTSYM, 0);
    class_addmethod(c, kmeth(box_dumpstyle), "dumpstyle", 0);
    mark_undocumented(c, sy().dumpcolors);
    mark_undocumented(c, sy().dumpstyle);
    class_addmethod(c, kmeth(m_attrlookup), "style_attrlookup", KIV_A_CANT, 0);
    // A patcher looks for its parent in its override or the default style, other classes in their
    // patcher, so the class's symbol picks the method.
    const bool patcher = c->c_sym == sy().jpatcher;
    class_addmethod(c, patcher ? kmeth(m_getparent_patcher) : kmeth(m_getparent_box), "style_getparent", KIV_A_CANT,
                    0);
    return 0;
}

extern "C" KIV_EXPORT kiv_err class_attr_setstyle(kiv_class *c, const char *attrname)
{
    kiv_symbol *name = gensym(attrname ? attrname : "");
    auto *a = static_cast<kiv_attr *>(c ? class_attr_get(c, name) : nullptr);
    if (!a)
        return KIV_ERR_GENERIC;
    // Raises the shared change count, so that answers kept under the old count are not taken as
    // current.
    changed();
    // The class's own getter is put aside before it is replaced. The test matters on a second
    // call: without it the styled getter would be put aside as the class's own.
    if (a->get != styled_getter()) {
        class_attr_keepaccessor(c, name, sy().get);
        a->get = styled_getter();
    }
    if (a->set != styled_setter()) {
        class_attr_keepaccessor(c, name, sy().set);
        a->set = styled_setter();
    }
    class_attr_addattr_parse(c, attrname, "paint", sy().long_, 0, "1");
    // A "save" setting the class has already made is left alone.
    if (!class_attr_attr_get(c, name, sy().save))
        class_attr_addattr_parse(c, attrname, "save", sy().long_, 0, "1");
    return class_addstyleattr(c);
}

// Records the link in both directions. After mapping "knobcolor" to "elementcolor",
// object_attr_stylemapname turns "knobcolor" into "elementcolor", and
// object_attr_attrname_forstylemap turns "elementcolor" back into "knobcolor".
extern "C" KIV_EXPORT kiv_err class_attr_stylemap(kiv_class *c, const char *attrname, const char *mapname)
{
    kiv_symbol *name = gensym(attrname ? attrname : "");
    if (!c || !mapname || !class_attr_get(c, name))
        return KIV_ERR_GENERIC;
    kiv_symbol *map = gensym(mapname);
    changed();
    add_sym(c, attrname, "stylemap", map);
    auto *t = static_cast<kiv_hashtab *>(class_extra_lookup(c, sy().stylemaptab));
    if (!t) {
        if (!(t = hashtab_new(0)))
            return KIV_ERR_OUT_OF_MEM;
        hashtab_flags(t, KIV_HT_NOTOBJ);
        class_extra_storeflags(c, sy().stylemaptab, t, 0);
    }
    // The table is read-only between calls, so it is opened for this one store and closed again.
    hashtab_readonly(t, 0);
    hashtab_storesym(t, map, name);
    hashtab_readonly(t, 1);
    return 0;
}

extern "C" KIV_EXPORT kiv_err class_attr_style_alias(kiv_class *c, const char *aliasof, const char *attrname,
                                                     kiv_atom_long legacy)
{
    if (!c || !aliasof || !attrname)
        return KIV_ERR_GENERIC;
    kiv_err r = class_addattr(c, attribute_new(attrname, sy().atom, 0, kmeth(style_alias_get),
                                               kmeth(style_alias_set)));
    add_sym(c, attrname, "stylealias", gensym(aliasof));
    if (legacy)
        class_attr_addattr_parse(c, attrname, "aliaslegacy", sy().long_, 0, "1");
    // Only the result of adding the attribute is returned; the two settings after it do not affect
    // it.
    return r;
}

extern "C" KIV_EXPORT kiv_symbol *object_attr_stylemapname(void *x, kiv_symbol *attrname)
{
    void *attr = x ? object_attr_get(x, attrname) : nullptr;
    if (!attr || !object_attr_get(attr, sy().stylemap))
        return nullptr;
    kiv_symbol *map = object_attr_getsym(attr, sy().stylemap);
    // An empty map name counts as no map, so callers need to test only for null.
    return map && map != sy().empty ? map : nullptr;
}

extern "C" KIV_EXPORT kiv_symbol *object_attr_attrname_forstylemap(void *x, kiv_symbol *mapname)
{
    kiv_class *c = x ? object_class(x) : nullptr;
    auto *t = static_cast<kiv_hashtab *>(c ? class_extra_lookup(c, sy().stylemaptab) : nullptr);
    kiv_symbol *name = nullptr;
    if (t && hashtab_lookupsym(t, mapname, &name) == 0 && name)
        return name;
    // A name without a map stands for itself: "color" gives "color".
    return mapname;
}

extern "C" KIV_EXPORT kiv_err object_attr_setinherited(void *x, kiv_symbol *attrname, kiv_atom_long inherited,
                                                       kiv_atom_long notify)
{
    void *a = x ? object_attr_get(x, attrname) : nullptr;
    if (!a)
        return KIV_ERR_GENERIC;
    // The sense is turned round here: inherited 1 becomes local 0. For an object with its own
    // table the internal call sends no notice, so it is sent below.
    style_attr_setinherited_internal(x, attrname, nullptr, inherited ? 0 : 1, notify);
    if (notify)
        object_notify(x, sy().attr_modified, a);
    return 0;
}

extern "C" KIV_EXPORT kiv_atom_long object_attr_getfill(void *x, kiv_symbol *attrname)
{
    void *a = x ? object_attr_get(x, attrname) : nullptr;
    return a && object_attr_get(a, sy().fill) ? object_attr_getlong(a, sy().fill) : 0;
}

extern "C" KIV_EXPORT kiv_atom_long class_attr_isstyled(void *attr)
{
    if (!attr)
        return 0;
    const kiv_method get = static_cast<kiv_attr *>(attr)->get;
    // An attribute is recognised by its getter, so it counts as styled only once
    // class_attr_setstyle has put the styled getter in place, or when it uses the fill dictionary
    // getter.
    return get == styled_getter() || get == kiv::graphics::fill_dictattr_getter() ? 1 : 0;
}

extern "C" KIV_EXPORT kiv_atom_long object_attr_isstyled(void *x, kiv_symbol *attrname)
{
    if (attrname == sy().style || attrname == sy().parentstyle)
        return 0;
    return class_attr_isstyled(x ? object_attr_get(x, attrname) : nullptr);
}

extern "C" KIV_EXPORT void object_attr_fromdictionary_entry(void *x, kiv_dictionary *d)
{
    // Without the entry test, a dictionary that says nothing about the style could be applied as
    // if it did.
    if (x && d && object_attr_get(x, sy().style) && dictionary_hasentry(d, sy().style))
        dictionary_getattribute(d, sy().style, sy().style, x);
}
