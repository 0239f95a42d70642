// Atom builders for test tables.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_symbol.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace kivtest {

// An atom as short text: the number or the symbol's name, "?" for other types.
inline std::string atom_text(const kiv_atom &a)
{
    char b[128];
    if (a.type == KIV_A_LONG)
        std::snprintf(b, sizeof b, "%lld", static_cast<long long>(a.w.l));
    else if (a.type == KIV_A_FLOAT)
        std::snprintf(b, sizeof b, "%g", a.w.f);
    else if (a.type == KIV_A_SYM)
        std::snprintf(b, sizeof b, "%s", a.w.s->name);
    else
        std::snprintf(b, sizeof b, "?");
    return b;
}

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

// What an attribute getter answering the one atom a gives back, through the
// caller's room or a list it makes.
inline kiv_err answer_atom(kiv_atom_long *ac, kiv_atom **av, const kiv_atom &a)
{
    char alloc = 0;
    if (kiv_err e = atom_alloc(ac, av, &alloc))
        return e;
    **av = a;
    *ac = 1;
    return 0;
}

// Atoms from words separated by blanks: whole numbers; floats for numbers
// with a '.', an exponent, "inf" or "nan"; symbols for anything else.
struct Atoms {
    std::vector<kiv_atom> v;
    explicit Atoms(const std::string &text)
    {
        size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && text[i] == ' ')
                i++;
            size_t j = text.find(' ', i);
            if (j == std::string::npos)
                j = text.size();
            if (j > i)
                v.push_back(parse(text.substr(i, j - i)));
            i = j;
        }
    }
    static kiv_atom parse(const std::string &w)
    {
        char *end = nullptr;
        long long n = std::strtoll(w.c_str(), &end, 10);
        if (*end == 0 && !w.empty())
            return atom_long(n);
        double f = std::strtod(w.c_str(), &end);
        const bool numeric = *end == 0 && (w.find_first_of(".eE") != std::string::npos ||
                                           w.find("inf") != std::string::npos || w.find("nan") != std::string::npos);
        return numeric ? atom_float(f) : atom_sym(w.c_str());
    }
    short count() const { return short(v.size()); }
    kiv_atom *data() { return v.empty() ? nullptr : v.data(); }
};

// The same reading as a plain vector.
inline std::vector<kiv_atom> atoms_from_words(const std::string &text)
{
    return Atoms(text).v;
}

} // namespace kivtest
