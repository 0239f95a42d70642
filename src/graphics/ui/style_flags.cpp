// Styled attributes: the per-object table of attributes that hold their own
// value ("inheritab"), the styled setter that keeps it, and the "style" and
// "parentstyle" attributes of styled classes.
//
// A styled attribute's own setter is kept per class and attribute name; the
// styled setter replaces it in the attribute object, so local copies of the
// attribute (which copy the setter) find the same own setter.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_style.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systhread.h>

#include "kernel/class_private.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

struct Inheritab {
    kiv_object ob;
    kiv_hashtab *flags; // attribute name -> flags word (bit 0: own value)
};

struct Syms {
    kiv_symbol *inheritab, *style, *parentstyle, *attr_modified, *defaultattr, *setdefaultattr, *nobox, *empty;
};

const Syms &sy()
{
    static const Syms s{gensym("inheritab"), gensym("style"),          gensym("parentstyle"), gensym("attr_modified"),
                        gensym("defaultattr"), gensym("setdefaultattr"), gensym("nobox"),       gensym("")};
    return s;
}

kiv_class *g_class = nullptr;
std::mutex g_lock;
std::map<std::pair<kiv_class *, kiv_symbol *>, kiv_method> g_ownsetters;

void *inheritab_new()
{
    auto *t = static_cast<Inheritab *>(object_alloc(g_class));
    if (t)
        t->flags = nullptr;
    return t;
}

void inheritab_free(Inheritab *t)
{
    if (t->flags)
        freeobject(t->flags);
    t->flags = nullptr;
}

Inheritab *table_of(void *x)
{
    void *t = nullptr;
    if (!x || object_obex_lookup(x, sy().inheritab, &t) != 0 || !t || object_isnogood(t))
        return nullptr;
    return object_class(t) == g_class ? static_cast<Inheritab *>(t) : nullptr;
}

kiv_method own_setter(kiv_class *c, kiv_symbol *name)
{
    std::lock_guard<std::mutex> g(g_lock);
    for (; c; c = c->c_superclass) {
        auto it = g_ownsetters.find({c, name});
        if (it != g_ownsetters.end())
            return it->second;
    }
    return nullptr;
}

bool same_atoms(kiv_atom_long ac, const kiv_atom *av, kiv_atom_long bc, const kiv_atom *bv)
{
    if (ac != bc)
        return false;
    for (kiv_atom_long i = 0; i < ac; i++)
        if (!atom_equals(av + i, bv + i))
            return false;
    return true;
}

kiv_err styled_set(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);

// The deferred form: the object named by pointer and serial, the attribute by name.
void styled_set_later(void *x, kiv_symbol *name, short ac, kiv_atom *av)
{
    if (ac < 1 || !object_islive(x, uint64_t(atom_getlong(av + ac - 1))))
        return;
    object_attr_setvalueof(x, name, ac - 1, av);
}

kiv_err styled_set(void *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    auto *a = static_cast<kiv_attr *>(attr);
    if (!systhread_ismainthread()) {
        kiv_atom buf[64];
        const kiv_atom_long n = ac < 63 ? ac : 63;
        for (kiv_atom_long i = 0; i < n; i++)
            buf[i] = av[i];
        atom_setlong(buf + n, kiv_atom_long(object_serial(x)));
        defer_low(x, styled_set_later, a->name, short(n + 1), buf);
        return 0;
    }
    bool changed = false;
    if (!(style_attr_lookup(x, a->name) & 1)) {
        kiv_atom_long cc = 0;
        kiv_atom *cv = nullptr;
        kiv_err e = a->get ? fn_as<kiv_attr_getter>(a->get)(x, attr, &cc, &cv) : KIV_ERR_GENERIC;
        changed = e != 0 || !same_atoms(ac, av, cc, cv);
        sysmem_freeptr(cv);
    }
    kiv_method own = own_setter(object_class(x), a->name);
    kiv_err r = own ? fn_as<kiv_attr_setter>(own)(x, attr, ac, av) : KIV_ERR_GENERIC;
    if (changed)
        style_attr_setinherited_internal(x, a->name, nullptr, 1, 0);
    return r;
}

kiv_err style_get(void *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_symbol *name = nullptr;
    object_obex_lookupsym(x, sy().style, &name);
    char alloc = 0;
    kiv_err e = atom_alloc(ac, av, &alloc);
    if (!e)
        atom_setsym(*av, name ? name : sy().empty);
    return e;
}

kiv_err style_set(void *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    kiv_symbol *name = sy().empty;
    if (ac > 0 && av)
        if (kiv_symbol *s = atom_getsym(av))
            name = s;
    kiv_symbol *stored = nullptr;
    object_obex_lookupsym(x, sy().style, &stored);
    if (name == sy().empty && (!stored || stored == sy().empty))
        return 0;
    object_obex_storesym(x, sy().style, name);
    style_attr_setinherited_internal(x, sy().style, nullptr, 1, 0);
    object_notify(x, sy().attr_modified, attr);
    return 0;
}

kiv_err parentstyle_get(void *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    // without a style library a stored name is not found: it is its own answer
    return style_get(x, nullptr, ac, av);
}

kiv_err parentstyle_set(void *, void *, kiv_atom_long, kiv_atom *)
{
    return KIV_ERR_GENERIC;
}

} // namespace

extern "C" KIV_EXPORT kiv_atom_long style_attr_lookup(void *x, kiv_symbol *attrname)
{
    if (Inheritab *t = table_of(x)) {
        kiv_atom_long v = 0;
        if (t->flags)
            hashtab_lookuplong(t->flags, attrname, &v);
        return v;
    }
    void *a = object_attr_get(x, attrname);
    if (a && object_attr_get(a, sy().defaultattr) && zgetfn(x, sy().defaultattr))
        return object_method(x, sy().defaultattr, attrname) ? 0 : 1;
    return 0;
}

extern "C" KIV_EXPORT void style_attr_setinherited_internal(void *x, kiv_symbol *attrname, void *,
                                                            kiv_atom_long local, kiv_atom_long notify)
{
    Inheritab *t = table_of(x);
    if (!t) {
        void *a = object_attr_get(x, attrname);
        if (a && object_attr_get(a, sy().defaultattr) && zgetfn(x, sy().setdefaultattr))
            object_method(x, sy().setdefaultattr, attrname, reinterpret_cast<void *>(kiv_ptr_int(local ? 0 : 1)),
                          reinterpret_cast<void *>(kiv_ptr_int(notify)));
        return;
    }
    if (!t->flags) {
        t->flags = hashtab_new(3);
        if (!t->flags)
            return;
        hashtab_flags(t->flags, KIV_HT_NOTOBJ);
    }
    kiv_atom_long v = 0;
    hashtab_lookuplong(t->flags, attrname, &v);
    v = local ? (v | 1) : (v & ~kiv_atom_long(1));
    if (v)
        hashtab_storelong(t->flags, attrname, v);
    else
        hashtab_chuckkey(t->flags, attrname);
}

extern "C" KIV_EXPORT kiv_err object_attr_setinherited(void *x, kiv_symbol *attrname, kiv_atom_long inherited,
                                                       kiv_atom_long notify)
{
    void *a = x ? object_attr_get(x, attrname) : nullptr;
    if (!a)
        return KIV_ERR_GENERIC;
    style_attr_setinherited_internal(x, attrname, nullptr, inherited ? 0 : 1, notify);
    if (notify)
        object_notify(x, sy().attr_modified, a);
    return 0;
}

extern "C" KIV_EXPORT kiv_atom_long object_attr_getinherited(void *x, kiv_symbol *attrname)
{
    return (style_attr_lookup(x, attrname) & 1) ? 0 : 1;
}

extern "C" KIV_EXPORT kiv_atom_long class_attr_isstyled(void *attr)
{
    return attr && static_cast<kiv_attr *>(attr)->set == kmeth(styled_set) ? 1 : 0;
}

extern "C" KIV_EXPORT kiv_atom_long object_attr_isstyled(void *x, kiv_symbol *attrname)
{
    if (attrname == sy().style || attrname == sy().parentstyle)
        return 0;
    return class_attr_isstyled(object_attr_get(x, attrname));
}

extern "C" KIV_EXPORT kiv_atom_long style_object_noneinherited(void *x)
{
    Inheritab *t = table_of(x);
    if (!t)
        return 0;
    if (!t->flags)
        return 1;
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    hashtab_getkeys(t->flags, &n, &keys);
    kiv_atom_long own = 0;
    for (kiv_atom_long i = 0; i < n; i++) {
        kiv_atom_long v = 0;
        if (keys[i] != sy().style && keys[i] != sy().parentstyle && hashtab_lookuplong(t->flags, keys[i], &v) == 0 &&
            (v & 1))
            own++;
    }
    sysmem_freeptr(keys);
    return own ? 0 : 1;
}

extern "C" KIV_EXPORT kiv_err class_addstyleattr(kiv_class *c)
{
    if (!c)
        return KIV_ERR_INVALID_PTR;
    if (class_attr_get(c, sy().style))
        return 0;
    kiv_symbol *sym = gensym("symbol");
    class_addattr(c, attribute_new("style", sym, 0, kmeth(style_get), kmeth(style_set)));
    kiv_atom a;
    atom_setsym(&a, gensym("style"));
    class_attr_addattr_atoms(c, "style", "style", sym, 0, 1, &a);
    class_attr_addattr_parse(c, "style", "paint", gensym("long"), 0, "1");
    atom_setsym(&a, gensym("Style"));
    class_attr_addattr_atoms(c, "style", "label", sym, 0, 1, &a);
    atom_setsym(&a, gensym("Appearance"));
    class_attr_addattr_atoms(c, "style", "category", sym, 0, 1, &a);
    class_attr_addattr_parse(c, "style", "save", gensym("long"), 0, "1");
    atom_setsym(&a, sy().empty);
    class_attr_addattr_atoms(c, "style", "default", sym, 0, 1, &a);
    class_addattr(c, attribute_new("parentstyle", sym, 0x302, kmeth(parentstyle_get), kmeth(parentstyle_set)));
    atom_setsym(&a, gensym("Appearance"));
    class_attr_addattr_atoms(c, "parentstyle", "category", sym, 0, 1, &a);
    class_attr_addattr_parse(c, "parentstyle", "paint", gensym("long"), 0, "1");
    atom_setsym(&a, gensym("Parent Style"));
    class_attr_addattr_atoms(c, "parentstyle", "label", sym, 0, 1, &a);
    return 0;
}

extern "C" KIV_EXPORT kiv_err class_attr_setstyle(kiv_class *c, const char *attrname)
{
    kiv_symbol *name = gensym(attrname ? attrname : "");
    auto *a = static_cast<kiv_attr *>(class_attr_get(c, name));
    if (!a)
        return KIV_ERR_GENERIC;
    if (a->set != kmeth(styled_set)) {
        {
            std::lock_guard<std::mutex> g(g_lock);
            g_ownsetters[{c, name}] = a->set;
        }
        a->set = kmeth(styled_set);
    }
    class_attr_addattr_parse(c, attrname, "paint", gensym("long"), 0, "1");
    if (!class_attr_attr_get(c, name, gensym("save")))
        class_attr_addattr_parse(c, attrname, "save", gensym("long"), 0, "1");
    return class_addstyleattr(c);
}

kiv_err inheritab_classinit()
{
    if (g_class)
        return 0;
    kiv_class *c = class_new("inheritab", kmeth(inheritab_new), kmeth(inheritab_free), sizeof(Inheritab), nullptr, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    if (kiv_err e = class_register(sy().nobox, c); e != 0) {
        class_free(c);
        return e;
    }
    g_class = c;
    return 0;
}
