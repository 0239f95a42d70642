// 3-D test classes: "torrel" classes whose instances keep a 3-D object
// record set up with a given option word, made with ob3d_new and freed with
// ob3d_free; and the reading of attributes as text.
#pragma once

#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <trqlib/trqlib.h>

#include <cstddef>
#include <cstdio>
#include <map>
#include <string>

#include "gl_context.h"
#include "kiv_test_attr_text.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"
#include "ob3d.h"
#include "scenegraph.h"

namespace ob3dtest {

struct Thing {
    kiv_object header;
    trq_ob3d *ob3d;
    kiv_int32 rebuilds;
};

inline void *thing_free(Thing *x)
{
    ob3d_free(x);
    return nullptr;
}

inline void *thing_rebuild(Thing *x)
{
    x->rebuilds++;
    return nullptr;
}

// The class of that name set up with the option word: registered in "torrel"
// when `registered`, else only made (its instances then come from make_unregistered).
inline kiv_class *thing_class(const char *name, kiv_int32 word, bool registered = true)
{
    static std::map<std::string, kiv_class *> made;
    auto it = made.find(name);
    if (it != made.end())
        return it->second;
    kiv_class *c = trq_class_new(name, reinterpret_cast<kiv_method>(+[](kiv_symbol *) -> void * { return nullptr; }),
                                 reinterpret_cast<kiv_method>(&thing_free), sizeof(Thing), KIV_A_CANT, 0);
    trq_class_addmethod(c, reinterpret_cast<kiv_method>(&thing_rebuild), "rebuild_geometry", KIV_A_CANT, 0);
    if (registered)
        trq_class_register(c);
    EXPECT_NE(ob3d_setup(c, offsetof(Thing, ob3d), word), nullptr) << name;
    made[name] = c;
    return c;
}

inline Thing *make(kiv_class *c, const char *drawto = "nothing")
{
    auto *x = static_cast<Thing *>(trq_object_alloc(c));
    if (x && !ob3d_new(x, gensym(drawto))) {
        trq_object_free(x);
        return nullptr;
    }
    return x;
}

inline void ensure()
{
    kivtest::ensure_kernel();
    ASSERT_EQ(trq_init(), 0);
    trq_gl_classes_init();
}

// The attribute's value as text: numbers with %g, symbols as they are, one
// space between values.
inline std::string value(void *x, const char *name)
{
    return kivtest::attr_text(x, name);
}

inline kiv_err set(void *x, const char *name, std::initializer_list<double> values)
{
    kiv_atom av[16];
    int n = 0;
    for (double v : values)
        atom_setfloat(av + n++, v);
    return object_attr_setvalueof(x, gensym(name), n, av);
}

inline kiv_err set_sym(void *x, const char *name, const char *v)
{
    kiv_atom a;
    atom_setsym(&a, gensym(v));
    return object_attr_setvalueof(x, gensym(name), 1, &a);
}

// A name no other test uses.
inline kiv_symbol *fresh(const char *base)
{
    static int n = 0;
    return gensym((std::string(base) + "_" + std::to_string(++n)).c_str());
}

} // namespace ob3dtest
