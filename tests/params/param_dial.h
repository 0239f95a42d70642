// A box class "phub_dial" whose value is one float and whose parameter
// settings come from the box's saved attributes.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_parameter.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "kiv_test_valueof.h"

#include <cstddef>

namespace paramtest {

// Defines a box class holding one float, for tests whose parameter settings arrive as saved
// attributes. dial_new allocates an instance and applies the attribute arguments to it, the two
// value methods go through shared helpers, and dial_free hands the object to the parameter layer.
// dial_class registers the class at its first call, so call it before loading a document that
// names "phub_dial".
struct Dial {
    kiv_object ob;
    void *obex;
    double v;
};

inline kiv_class *dial_class();

inline void *dial_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    auto *x = static_cast<Dial *>(object_alloc(dial_class()));
    if (x)
        attr_args_process(x, short(ac), av);
    return x;
}

inline void dial_free(Dial *x)
{
    object_parameter_free(x);
}

inline void *dial_getvalueof(Dial *x, kiv_atom_long *ac, kiv_atom **av)
{
    return kivtest::answer_float(x->v, ac, av);
}

inline void *dial_setvalueof(Dial *x, kiv_atom_long ac, kiv_atom *av)
{
    return kivtest::take_float(x->v, ac, av);
}

inline kiv_class *dial_class()
{
    // The static in this inline function is one object for the whole program, so the class is
    // built once however many sources include the header.
    static kiv_class *c = [] {
        kiv_class *k = class_new("phub_dial", kmeth(dial_new), kmeth(dial_free), sizeof(Dial), nullptr, KIV_A_GIMME, 0);
        class_obexoffset_set(k, kiv_int32(offsetof(Dial, obex)));
        class_addmethod(k, kmeth(dial_getvalueof), "getvalueof", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(dial_setvalueof), "setvalueof", KIV_A_CANT, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

} // namespace paramtest
