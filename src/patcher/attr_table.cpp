// Attribute tables: attribute objects and their inspector marks from rows.
#include "patcher/attr_table.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_translation.h>

#include <cstring>

namespace kiv::attrs {

// Turns attribute descriptions into kernel attributes. make_attr picks the constructor that fits
// the storage, add_marks attaches the inspector marks to a class attribute found by its name, and
// the out_ functions shape getter results. Those all go through out_atoms, and write values only
// once it has reported success.
void *make_attr(const char *name, const char *type, int size, size_t offset, kiv_uint32 flags, kiv_method get,
                kiv_method set)
{
    kiv_symbol *t = gensym(type);
    // This test must precede the others: kComputed is the largest size_t, and the casts below
    // would turn it into a bogus 32-bit offset. Offset 0 stays usable for real storage.
    if (offset == kComputed)
        return attribute_new(name, t, flags, get, set);
    // Size 0 means a single value, while size 1 still makes an array attribute.
    if (size)
        return attr_offset_array_new(name, t, size, flags, get, set, 0, kiv_uint32(offset));
    return attr_offset_new(name, t, flags, get, set, kiv_uint32(offset));
}

void add_symbol_attr(kiv_class *c, const char *attr, const char *key, kiv_symbol *value)
{
    kiv_atom a;
    atom_setsym(&a, value);
    class_attr_addattr_atoms(c, attr, key, gensym("symbol"), 0, 1, &a);
}

void add_flag_attr(kiv_class *c, const char *attr, const char *key)
{
    class_attr_addattr_parse(c, attr, key, gensym("long"), 0, "1");
}

// Null strings and false flags add nothing, so a default Marks leaves the attribute unmarked.
void add_marks(kiv_class *c, const char *name, const char *type, const Marks &m)
{
    if (m.label)
        add_symbol_attr(c, name, "label", symbol_tr(gensym(m.label)));
    if (m.category)
        add_symbol_attr(c, name, "category", symbol_tr(gensym(m.category)));
    if (m.style)
        add_symbol_attr(c, name, "style", gensym(m.style));
    if (m.enumvals) {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        if (atom_setparse(&ac, &av, m.enumvals) == 0) {
            // Only "enumindex" words are translated, and only symbol atoms; numbers in the list
            // stay as parsed. For other styles the words are registered untranslated.
            if (m.style && !std::strcmp(m.style, "enumindex"))
                for (kiv_atom_long i = 0; i < ac; i++)
                    if (av[i].type == KIV_A_SYM)
                        av[i].w.s = symbol_tr(av[i].w.s);
            class_attr_addattr_atoms(c, name, "enumvals", gensym("atom"), 0, ac, av);
        }
        sysmem_freeptr(av);
    }
    if (m.deflt)
        class_attr_addattr_parse(c, name, "default", gensym(type), 0, m.deflt);
    if (m.defaultname)
        class_attr_addattr_parse(c, name, "defaultname", gensym(type), 0, m.defaultname);
    if (m.basic)
        add_flag_attr(c, name, "basic");
    if (m.paint)
        add_flag_attr(c, name, "paint");
    if (m.invisible)
        add_flag_attr(c, name, "invisible");
    // kBothSave passes this test and the next, so it sets both flags.
    if (m.saved == kSave || m.saved == kBothSave)
        add_flag_attr(c, name, "save");
    if (m.saved == kSelfSave || m.saved == kBothSave)
        add_flag_attr(c, name, "selfsave");
    if (m.preview)
        add_symbol_attr(c, name, "preview", gensym(m.preview));
}

kiv_err out_atoms(kiv_atom_long n, kiv_atom_long *ac, kiv_atom **av)
{
    char alloc = 0;
    return atom_alloc_array(n, ac, av, &alloc);
}

kiv_err out_long(kiv_atom_long v, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_err e = out_atoms(1, ac, av);
    if (!e)
        atom_setlong(*av, v);
    return e;
}

kiv_err out_sym(kiv_symbol *s, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_err e = out_atoms(1, ac, av);
    // A null s is replaced, so the atom never carries a null symbol pointer.
    if (!e)
        atom_setsym(*av, s ? s : gensym(""));
    return e;
}

kiv_err out_obj(void *o, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_err e = out_atoms(1, ac, av);
    if (!e)
        atom_setobj(*av, o);
    return e;
}

kiv_err out_doubles(const double *v, int n, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_err e = out_atoms(n, ac, av);
    // Testing e first keeps *ac and *av unread after a failure. The loop stops at the smaller
    // count: with n 4 and *ac 2, two values are written.
    for (kiv_atom_long i = 0; !e && i < *ac && i < n; i++)
        atom_setfloat(*av + i, v[i]);
    return e;
}

} // namespace kiv::attrs
