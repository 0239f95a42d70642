// Graphics objects made by class name and driven by typed messages in tests.
#pragma once

#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "objects/graphics/mgraphics_private.h"
#include "kiv_test_atoms.h"

#include <string>
#include <vector>

namespace graphicstest {

using kivtest::Atoms;

// An object made by class name from creation words; freed with the holder.
struct Made {
    void *o;
    Made(const char *cls, const std::string &args)
    {
        Atoms a(args);
        o = object_new_typed(gensym("nobox"), gensym(cls), kiv_atom_long(a.v.size()), a.v.data());
    }
    Made(const char *cls, std::vector<kiv_atom> av)
        : o(object_new_typed(gensym("nobox"), gensym(cls), kiv_atom_long(av.size()), av.data()))
    {
    }
    explicit Made(void *obj) : o(obj) {}
    ~Made()
    {
        if (o)
            object_free(o);
    }
    Made(const Made &) = delete;
    Made &operator=(const Made &) = delete;
    kiv_mgraphics *mg() const { return static_cast<kiv_mgraphics *>(o); }
};

// Sends "selector words..." as a typed message.
inline void send(void *x, const std::string &message, std::vector<kiv_atom> extra = {})
{
    Atoms a(message);
    std::vector<kiv_atom> av(a.v.begin() + 1, a.v.end());
    av.insert(av.begin(), extra.begin(), extra.end());
    typedmess(x, a.v[0].w.s, kiv_atom_long(av.size()), av.data());
}

// The reply of "selector words..." (its result in *err).
inline kiv_atom ask(void *x, const std::string &message, kiv_err *err = nullptr, std::vector<kiv_atom> extra = {})
{
    Atoms a(message);
    std::vector<kiv_atom> av(a.v.begin() + 1, a.v.end());
    av.insert(av.begin(), extra.begin(), extra.end());
    kiv_atom rv{};
    rv.type = KIV_A_END;
    kiv_err e = object_method_typed(x, a.v[0].w.s, kiv_atom_long(av.size()), av.data(), &rv);
    if (err)
        *err = e;
    return rv;
}

// The floats of a reply atomarray (freed).
inline std::vector<double> numbers(const kiv_atom &rv)
{
    std::vector<double> out;
    if (rv.type != KIV_A_OBJ)
        return out;
    auto *arr = reinterpret_cast<kiv_atomarray *>(rv.w.o);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    atomarray_getatoms(arr, &ac, &av);
    for (kiv_atom_long i = 0; i < ac; i++)
        out.push_back(atom_getfloat(av + i));
    object_free(arr);
    return out;
}

} // namespace graphicstest
