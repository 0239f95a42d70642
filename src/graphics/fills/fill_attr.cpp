// Fill attributes: what class_attr_setfill adds around a fill attribute (the
// whole-dictionary attribute, one attribute per entry, the legacy solid
// "bgcolor", the flat save), reading an object's fill under its attribute
// lock and changing one entry of it.
//
// An object's fill dictionary is the style machinery's: the object inherits
// it or holds its own copy. Every change is made on the object's own copy,
// made from the inherited one first when needed, and always under the
// object's attribute lock. A whole dictionary set from another thread is
// applied later on the main thread from a clone taken at once.
#include "graphics/fills/fill_internal.h"
#include "graphics/styles/style_private.h"
#include "kernel/builtin.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_style.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systhread.h>

#include <cstring>
#include <string>


namespace {

struct FillSyms {
    kiv_symbol *fill, *save, *selfsave, *invisible, *paint, *dictattrname, *dictentryname, *bgfillcolor, *bgcolor,
        *jsave, *jsave_internal, *getname, *attr_modified, *type, *color, *set, *dictionary, *long_, *symbol,
        *object, *float32, *float64, *atom;
};

const FillSyms &as()
{
    static const FillSyms s{gensym("fill"),          gensym("save"),           gensym("selfsave"),
                            gensym("invisible"),     gensym("paint"),          gensym("fill_dictattrname"),
                            gensym("fill_dictentryname"), gensym("bgfillcolor"), gensym("bgcolor"),
                            gensym("jsave"),         gensym("jsave_internal"), gensym("getname"),
                            gensym("attr_modified"), gensym("type"),           gensym("color"),
                            gensym("set"),           gensym("dictionary"),     gensym("long"),
                            gensym("symbol"),        gensym("object"),         gensym("float32"),
                            gensym("float64"),       gensym("atom")};
    return s;
}

// "N_key" as a symbol, for names of any length.
kiv_symbol *joined(const char *name, const char *key)
{
    return gensym((std::string(name) + "_" + key).c_str());
}

// The object's fill dictionary for the attribute (call under its attribute
// lock), or null when the value is no dictionary. err receives the read's result.
kiv_dictionary *fill_dictionary(void *x, kiv_symbol *attrname, kiv_err *err = nullptr)
{
    kiv_atom a;
    atom_setlong(&a, 0);
    kiv_atom_long ac = 1;
    kiv_atom *av = &a;
    kiv_err e = object_attr_getvalueof(x, attrname, &ac, &av);
    if (err)
        *err = e;
    if (e != 0 || ac < 1 || !av)
        return nullptr;
    kiv_dictionary *d = atom_gettype(av) == KIV_A_OBJ ? static_cast<kiv_dictionary *>(atom_getobj(av)) : nullptr;
    if (av != &a)
        sysmem_freeptr(av);
    return d;
}

// Holds the object's attribute lock for the scope.
struct AttrLock {
    void *x;
    kiv_symbol *name;
    AttrLock(void *o, kiv_symbol *n) : x(o), name(n) { object_attr_lock(x, name); }
    ~AttrLock() { object_attr_unlock(x, name); }
    AttrLock(const AttrLock &) = delete;
    AttrLock &operator=(const AttrLock &) = delete;
};

kiv_symbol *attr_name(void *attr)
{
    return static_cast<kiv_symbol *>(object_method(attr, as().getname));
}

// The fill attribute a "N_dictionary" attribute stands for: its name cut at
// the first "_dictionary".
kiv_symbol *base_name(void *attr)
{
    kiv_symbol *n = attr ? attr_name(attr) : nullptr;
    if (!n || !n->name)
        return nullptr;
    const char *cut = std::strstr(n->name, "_dictionary");
    return cut ? gensym(std::string(n->name, size_t(cut - n->name)).c_str()) : n;
}

// ---- the whole dictionary ----

kiv_err fill_dictattr_get(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_symbol *base = base_name(attr);
    kiv_err e = KIV_ERR_GENERIC;
    kiv_dictionary *d = nullptr;
    if (base) {
        AttrLock held(x, base);
        d = fill_dictionary(x, base, &e);
    }
    if (e != 0) {
        cpost("couldn't get a fill dictionary\n");
        return e;
    }
    char alloc = 0;
    if (kiv_err a = atom_alloc(ac, av, &alloc))
        return a;
    atom_setobj(*av, d);
    *ac = 1;
    return 0;
}

// Keeps the clone (taken over) as the object's own fill for the attribute
// the "N_dictionary" attribute stands for, and tells the object's clients.
void apply_dictionary(void *x, kiv_symbol *dictattr, kiv_dictionary *clone)
{
    kiv_symbol *base = base_name(object_attr_get(x, dictattr));
    if (!base) {
        freeobject(clone);
        return;
    }
    {
        AttrLock held(x, base);
        kiv::styles::keep_fill(x, base, clone);
        style_attr_setinherited_internal(x, base, nullptr, 1, 0);
    }
    object_notify(x, as().attr_modified, object_attr_get(x, base));
}

kiv_err fill_dictattr_set(void *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    kiv_dictionary *given = ac >= 1 ? kiv::graphics::dictionary_in_atom(av) : nullptr;
    kiv_symbol *name = attr ? attr_name(attr) : nullptr;
    if (!given || !name)
        return KIV_ERR_GENERIC;
    if (!systhread_ismainthread())
        return kiv::styles::defer_set(x, name, ac, av); // applied there from a clone taken now
    kiv_dictionary *clone = dictionary_clone(given);
    if (!clone)
        return KIV_ERR_OUT_OF_MEM;
    apply_dictionary(x, name, clone);
    return 0;
}

// ---- one entry ----

kiv_err fill_entryattr_get(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av)
{
    if (!ac || !av)
        return KIV_ERR_INVALID_PTR;
    kiv_symbol *fillattr = object_attr_getsym(attr, as().dictattrname);
    kiv_symbol *key = object_attr_getsym(attr, as().dictentryname);
    AttrLock held(x, fillattr);
    kiv_dictionary *d = fill_dictionary(x, fillattr);
    if (!d || dictionary_copyatoms(d, key, ac, av) != 0)
        *ac = 0;
    return 0;
}

kiv_err fill_entryattr_set(void *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    object_style_setfillattribute(x, object_attr_getsym(attr, as().dictattrname),
                                  object_attr_getsym(attr, as().dictentryname), ac, av);
    return 0;
}

// ---- the legacy solid colour ----

// A caller's buffer of fewer than four atoms gets -1 and is left as it was.
kiv_err fill_bgcolor_get(void *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_jfill f{};
    object_attr_getfillspec(x, as().bgfillcolor, &f);
    kiv_jrgba c = f.color;
    if (f.gradient)
        fill_colorat(&f, 0.5, &c);
    char alloc = 0;
    if (kiv_err e = atom_alloc_array(4, ac, av, &alloc))
        return e;
    jrgba_to_atoms(&c, *av);
    return 0;
}

// The atoms given, the missing ones from 0 0 0 1; none change nothing.
kiv_err fill_bgcolor_set(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return 0;
    kiv_atom c[4];
    const double missing[4] = {0, 0, 0, 1};
    for (int i = 0; i < 4; i++)
        if (i < ac)
            c[i] = av[i];
        else
            atom_setfloat(c + i, missing[i]);
    kiv_atom zero;
    atom_setlong(&zero, 0);
    object_style_setfillattribute(x, as().bgfillcolor, as().type, 1, &zero);
    object_style_setfillattribute(x, as().bgfillcolor, as().color, 4, c);
    return 0;
}

// ---- saving ----

void fill_jsave(void *x, kiv_dictionary *d)
{
    kiv_method earlier = zgetfn(x, as().jsave_internal);
    if (earlier && earlier != kmeth(method_false))
        fn_as<void (*)(void *, kiv_dictionary *)>(earlier)(x, d);
    kiv_atom_long n = 0;
    kiv_symbol **names = nullptr;
    object_attr_getnames(x, &n, &names);
    for (kiv_atom_long i = 0; i < n; i++) {
        void *attr = object_attr_get(x, names[i]);
        if (!attr || !object_attr_get(attr, as().fill) || !object_attr_getlong(attr, as().fill))
            continue;
        if (jbox_isdefaultattribute(x, names[i]))
            continue;
        fill_appendattrentries(x, names[i], d);
    }
    sysmem_freeptr(names);
}

// ---- the attributes ----

kiv_err add_long(kiv_class *c, const char *attrname, kiv_symbol *key, kiv_atom_long v)
{
    kiv_atom a;
    atom_setlong(&a, v);
    return class_attr_addattr_atoms(c, attrname, key->name, as().long_, 0, 1, &a);
}

kiv_err add_sym(kiv_class *c, const char *attrname, kiv_symbol *key, kiv_symbol *v)
{
    kiv_atom a;
    atom_setsym(&a, v);
    return class_attr_addattr_atoms(c, attrname, key->name, as().symbol, 0, 1, &a);
}

// The entry attributes, in the order they are added.
struct Entry {
    const char *key;
    kiv_symbol *FillSyms::*type;
};
constexpr Entry kEntries[] = {
    {"type", &FillSyms::symbol},       {"color", &FillSyms::float64},      {"color1", &FillSyms::float64},
    {"color2", &FillSyms::float64},    {"angle", &FillSyms::float32},      {"proportion", &FillSyms::float32},
    {"autogradient", &FillSyms::float32}, {"pt1", &FillSyms::float64},     {"pt2", &FillSyms::float64},
};

} // namespace

kiv_method kiv::graphics::fill_dictattr_getter()
{
    return kmeth(fill_dictattr_get);
}

kiv_dictionary *kiv::graphics::dictionary_in_atom(const kiv_atom *a)
{
    if (!a || atom_gettype(a) != KIV_A_OBJ || !a->w.o)
        return nullptr;
    return object_classname(a->w.o) == as().dictionary ? static_cast<kiv_dictionary *>(atom_getobj(a)) : nullptr;
}

extern "C" KIV_EXPORT kiv_err object_attr_getfillspec(void *x, kiv_symbol *attrname, kiv_jfill *f)
{
    kiv_err e = KIV_ERR_GENERIC;
    kiv_dictionary *d = nullptr;
    AttrLock held(x, attrname);
    d = fill_dictionary(x, attrname, &e);
    fill_fromdictionary(d, f);
    return e == 0 ? 0 : KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT kiv_err object_style_setfillattribute(void *x, kiv_symbol *fillattr, kiv_symbol *entry,
                                                            kiv_atom_long argc, kiv_atom *argv)
{
    if (!x || !fillattr || !entry)
        return 0;
    AttrLock held(x, fillattr);
    kiv_dictionary *d = fill_dictionary(x, fillattr);
    if (!d)
        return 0;
    kiv_dictionary *copy = nullptr;
    if (!kiv::styles::is_local(x, fillattr)) {
        copy = dictionary_new();
        if (!copy || dictionary_clone_to_existing(d, copy) != 0) {
            if (copy)
                freeobject(copy);
            return 0;
        }
        d = copy;
    }
    if (argc > 1 && argv) {
        dictionary_appendatoms_flags(d, entry, argc, argv, 0);
    } else if (argc == 1 && argv) {
        const short t = atom_gettype(argv);
        if (t == KIV_A_SYM || t == KIV_A_LONG || t == KIV_A_FLOAT)
            dictionary_appendatom_flags(d, entry, argv, 0);
    }
    kiv_atom a;
    atom_setobj(&a, d);
    object_attr_setvalueof(x, fillattr, 1, &a);
    if (copy)
        freeobject(copy);
    return 0;
}

extern "C" KIV_EXPORT void fill_appendattrentries(void *x, kiv_symbol *attrname, kiv_dictionary *d)
{
    if (!x || !attrname || !d)
        return;
    AttrLock held(x, attrname);
    if (kiv_dictionary *fill = fill_dictionary(x, attrname))
        fill_appendentries(fill, attrname, d);
}

extern "C" KIV_EXPORT void fill_applyentries(void *x, kiv_dictionary *d)
{
    kiv_symbol *bg = as().bgfillcolor;
    if (!x || !d)
        return;
    AttrLock held(x, bg);
    kiv_dictionary *fill = fill_dictionary(x, bg);
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    if (!fill || dictionary_getkeys_ordered(fill, &n, &keys) != 0)
        return;
    // the keys are taken first: each set replaces the object's dictionary
    for (kiv_atom_long i = 0; i < n; i++) {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        if (dictionary_getatoms(d, joined(bg->name, keys[i]->name), &ac, &av) != 0 || ac < 1)
            continue;
        object_style_setfillattribute(x, bg, keys[i], ac, av);
        style_attr_setinherited_internal(x, bg, nullptr, 1, 0);
    }
    dictionary_freekeys(fill, n, keys);
}

extern "C" KIV_EXPORT kiv_err class_attr_setfill(kiv_class *c, const char *attrname, kiv_atom_long flags)
{
    const FillSyms &s = as();
    kiv_symbol *name = attrname ? gensym(attrname) : nullptr;
    if (!c || !name || !class_attr_get(c, name))
        return KIV_ERR_GENERIC;

    add_long(c, attrname, s.fill, 1);
    if (class_attr_attr_get(c, name, s.save)) {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        class_attr_attr_getvalueof(c, name, s.save, &ac, &av);
        const bool saved = ac > 0 && av && atom_getlong(av) != 0;
        sysmem_freeptr(av);
        if (saved) {
            kiv_atom zero;
            atom_setlong(&zero, 0);
            class_attr_attr_setvalueof(c, name, s.save, 1, &zero);
            add_long(c, attrname, s.selfsave, 1);
        }
    }

    const std::string dict = std::string(attrname) + "_dictionary";
    kiv_symbol *dictname = gensym(dict.c_str());
    kiv_err r = 0;
    if (auto *existing = static_cast<kiv_attr *>(class_attr_get(c, dictname))) {
        class_attr_keepaccessor(c, dictname, s.set);
        existing->get = kmeth(fill_dictattr_get);
        existing->set = kmeth(fill_dictattr_set);
    } else {
        r = class_addattr(c, attribute_new(dict.c_str(), s.object, 0, kmeth(fill_dictattr_get),
                                           kmeth(fill_dictattr_set)));
    }
    add_long(c, dict.c_str(), s.invisible, 1);
    r = add_long(c, dict.c_str(), s.paint, 1);

    for (const Entry &e : kEntries) {
        kiv_symbol *entry = joined(attrname, e.key);
        r = class_addattr(c, attribute_new(entry->name, s.*e.type, 0, kmeth(fill_entryattr_get),
                                           kmeth(fill_entryattr_set)));
        add_sym(c, entry->name, s.dictentryname, gensym(e.key));
        add_sym(c, entry->name, s.dictattrname, name);
        add_long(c, entry->name, s.invisible, 1);
        r = add_long(c, entry->name, s.paint, 1);
    }

    if (name == s.bgfillcolor && !class_attr_get(c, s.bgcolor)) {
        class_addattr(c, attribute_new("bgcolor", s.atom, 0, kmeth(fill_bgcolor_get), kmeth(fill_bgcolor_set)));
        r = add_long(c, "bgcolor", s.invisible, 1);
    }

    if (flags & 1) {
        // a second fill attribute saving flat keys keeps the first one's earlier "jsave"
        kiv_method current = class_method(c, s.jsave);
        if (current != kmeth(fill_jsave)) {
            class_addmethod(c, current ? current : kmeth(method_false), "jsave_internal", KIV_A_CANT, 0);
            r = class_addmethod(c, kmeth(fill_jsave), "jsave", KIV_A_CANT, 0);
        }
    }
    return r;
}
