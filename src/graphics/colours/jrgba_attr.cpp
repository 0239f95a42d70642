// Colours as atoms and as attributes: the atom conversions, the object
// attribute calls and the setters classes give their colour attributes.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"

#include <algorithm>
#include <cstring>

namespace {

double component(kiv_atom_long ac, const kiv_atom *av, kiv_atom_long i, double missing)
{
    return av && i < ac ? atom_getfloat(av + i) : missing;
}

void to_atoms(const double v[4], kiv_atom *av)
{
    for (int i = 0; i < 4; i++)
        atom_setfloat(av + i, v[i]);
}

} // namespace

extern "C" KIV_EXPORT kiv_err jrgba_to_atoms(const kiv_jrgba *c, kiv_atom *av)
{
    if (!c || !av)
        return KIV_ERR_INVALID_PTR;
    const double v[4] = {c->red, c->green, c->blue, c->alpha};
    to_atoms(v, av);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err atoms_to_jrgba(kiv_atom_long ac, const kiv_atom *av, kiv_jrgba *c)
{
    if (ac < 3)
        return KIV_ERR_GENERIC;
    if (!av || !c)
        return KIV_ERR_INVALID_PTR;
    *c = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), component(ac, av, 3, 1.0)};
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err object_attr_setjrgba(void *x, kiv_symbol *name, const kiv_jrgba *c)
{
    if (!c)
        return KIV_ERR_INVALID_PTR;
    const double v[4] = {c->red, c->green, c->blue, c->alpha};
    return object_attr_setdouble_array(x, name, 4, v);
}

// At most four values are read, into a buffer of four; a shorter value is
// padded with 0, 0, 0, 1 (opaque black where nothing was said).
extern "C" KIV_EXPORT kiv_err object_attr_getjrgba(void *x, kiv_symbol *name, kiv_jrgba *c)
{
    if (!c)
        return KIV_ERR_INVALID_PTR;
    kiv_atom buf[4];
    kiv_atom_long ac = 4;
    kiv_atom *av = buf;
    kiv_err err = object_attr_getvalueof(x, name, &ac, &av);
    if (err != KIV_ERR_NONE)
        return err;
    ac = std::clamp<kiv_atom_long>(ac, 0, 4);
    *c = {component(ac, av, 0, 0.0), component(ac, av, 1, 0.0), component(ac, av, 2, 0.0),
          component(ac, av, 3, 1.0)};
    if (av && av != buf)
        sysmem_freeptr(av);
    return KIV_ERR_NONE;
}

// Step 1 redirects to an aliased attribute that has a style; step 2 stores
// four doubles at the attribute's offset, but only where the attribute is
// declared as at least four float64 values (any other offset attribute would
// be written past its end).
extern "C" KIV_EXPORT kiv_err jgraphics_attr_setrgba(void *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    static kiv_symbol *const s_alias = gensym("alias");
    static kiv_symbol *const s_style = gensym("style");
    static kiv_symbol *const s_getoffset = gensym("getoffset");
    static kiv_symbol *const s_float64 = gensym("float64");
    if (!attr)
        return KIV_ERR_INVALID_PTR;
    if (object_attr_get(attr, s_alias)) {
        kiv_symbol *alias = object_attr_getsym(attr, s_alias);
        void *target = alias ? object_attr_get(x, alias) : nullptr;
        if (target && object_attr_get(target, s_style))
            return object_attr_setvalueof(x, alias, ac, av);
    }
    auto offset = reinterpret_cast<kiv_ptr_int>(object_method(attr, s_getoffset));
    if (!x || offset <= 0)
        return KIV_ERR_NONE;
    if (static_cast<kiv_attr *>(attr)->type != s_float64 || attr_getsize(attr) < 4)
        return KIV_ERR_GENERIC;
    const double v[4] = {component(ac, av, 0, 0.0), component(ac, av, 1, 0.0), component(ac, av, 2, 0.0),
                         component(ac, av, 3, 1.0)};
    std::memcpy(static_cast<char *>(x) + offset, v, sizeof v);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err jgraphics_attr_setrgb_alias(void *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    static kiv_symbol *const s_stylealias = gensym("stylealias");
    static kiv_symbol *const s_attrname = gensym("attrname");
    static kiv_symbol *const s_empty = gensym("");
    double v[4] = {0.0, 0.0, 0.0, 1.0};
    for (kiv_atom_long i = 0; i < 3; i++)
        if (av && i < ac)
            v[i] = std::clamp(double(atom_getlong(av + i)) / 255.0, 0.0, 1.0);
    kiv_atom out[4];
    to_atoms(v, out);
    if (attr && object_attr_get(attr, s_stylealias)) {
        kiv_symbol *alias = object_attr_getsym(attr, s_stylealias);
        if (alias && alias != s_attrname && alias != s_empty)
            return object_attr_setvalueof(x, alias, 4, out);
    }
    return jgraphics_attr_setrgba(x, attr, 4, out);
}
