// Helpers shared by the attribute and registration tests.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "kernel/class_private.h"
#include "kiv_test_env.h"

#include <string>
#include <vector>

namespace attrtest {

inline kiv_symbol *S(const char *t)
{
    return gensym(t);
}

inline std::vector<std::string> console_texts()
{
    std::vector<std::string> out;
    for (kiv_atom_long i = 0; i < console_lines_count(); i++) {
        char text[4096];
        console_lines_get(i, nullptr, text, sizeof text);
        out.push_back(text);
    }
    return out;
}

inline bool console_has(const std::string &needle)
{
    for (const std::string &t : console_texts())
        if (t.find(needle) != std::string::npos)
            return true;
    return false;
}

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
