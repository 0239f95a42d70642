// Atom builders for test tables.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_symbol.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace kivtest {

inline kiv_atom atom_long(kiv_atom_long v)
{
    kiv_atom a{};
    atom_setlong(&a, v);
    return a;
}

inline kiv_atom atom_float(double v)
{
    kiv_atom a{};
    atom_setfloat(&a, v);
    return a;
}

inline kiv_atom atom_sym(const char *t)
{
    kiv_atom a{};
    atom_setsym(&a, gensym(t));
    return a;
}

inline kiv_atom atom_obj(void *o)
{
    kiv_atom a{};
    atom_setobj(&a, o);
    return a;
}

// Atoms from words: whole numbers, numbers with a '.', or symbols.
inline std::vector<kiv_atom> atoms_from_words(const std::string &text)
{
    std::vector<kiv_atom> v;
    std::istringstream in(text);
    std::string w;
    while (in >> w) {
        kiv_atom a{};
        char *end = nullptr;
        long long n = std::strtoll(w.c_str(), &end, 10);
        if (*end == 0)
            atom_setlong(&a, n);
        else if (w.find('.') != std::string::npos && (std::strtod(w.c_str(), &end), *end == 0))
            atom_setfloat(&a, std::strtod(w.c_str(), nullptr));
        else
            atom_setsym(&a, gensym(w.c_str()));
        v.push_back(a);
    }
    return v;
}

} // namespace kivtest
