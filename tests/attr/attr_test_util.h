// Helpers shared by the attribute and registration tests.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "kernel/objects/class_private.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"

#include <string>
#include <vector>

namespace attrtest {

inline kiv_symbol *S(const char *t)
{
    return gensym(t);
}

using kivtest::console_has;
using kivtest::console_texts;

inline void quiet()
{
    kivtest::ensure_kernel();
    post_setecho(0);
    console_lines_clear();
}

// A registered class with a default instance size; unique name per call site.
inline kiv_class *make_class(const char *name, kiv_atom_long size, kiv_int32 obexoffset = 0)
{
    kiv_class *c = class_new(name, nullptr, nullptr, size, nullptr, 0);
    c->c_obexoffset = obexoffset;
    return c;
}

} // namespace attrtest
