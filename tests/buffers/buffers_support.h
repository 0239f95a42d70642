// Helpers of the buffer and text tests: atom builders, the last console
// lines, and a recorder class whose instances log every message they get.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <string>
#include <vector>

#include "kiv_test_console.h"
#include "kiv_test_env.h"

namespace buftest {

inline kiv_atom L(kiv_atom_long v)
{
    kiv_atom a;
    atom_setlong(&a, v);
    return a;
}
inline kiv_atom F(double v)
{
    kiv_atom a;
    atom_setfloat(&a, v);
    return a;
}
inline kiv_atom S(const char *t)
{
    kiv_atom a;
    atom_setsym(&a, gensym(t));
    return a;
}
inline kiv_atom T(int type, kiv_atom_long v = 0)
{
    kiv_atom a;
    a.type = int16_t(type);
    a.w.l = v;
    return a;
}
inline kiv_atom DS(const char *t)
{
    kiv_atom a = S(t);
    a.type = KIV_A_DOLLSYM;
    return a;
}

// The atoms as text, symbols as they are (atom_gettext flag 2).
inline std::string text_of(const std::vector<kiv_atom> &v, kiv_atom_long flags = 2)
{
    kiv_atom_long size = 0;
    char *t = nullptr;
    if (atom_gettext(kiv_atom_long(v.size()), v.data(), &size, &t, flags) != 0 || !t)
        return "<error>";
    std::string r = t;
    sysmem_freeptr(t);
    return r;
}

inline std::vector<kiv_atom> atoms_of(kiv_binbuf *b)
{
    std::vector<kiv_atom> v;
    kiv_atom_long ti = 0, vo = 0;
    kiv_atom a;
    while (!binbuf_getatom(b, &ti, &vo, &a))
        v.push_back(a);
    return v;
}

inline bool same_atoms(const std::vector<kiv_atom> &a, const std::vector<kiv_atom> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].type != b[i].type || a[i].w.l != b[i].w.l)
            return false;
    return true;
}

inline std::string bb_text(kiv_binbuf *b)
{
    kiv_handle h = sysmem_newhandle(0);
    kiv_atom_long n = 0;
    std::string r = binbuf_totext(b, h, &n) == 0 ? std::string(h->data, size_t(n)) : "<error>";
    sysmem_freehandle(h);
    return r;
}

// Console lines posted since the mark.
using Console = kivtest::ConsoleMark;

// The log of the recorder objects: one line per message, "<name>: <selector> <atoms>".
std::vector<std::string> &log();
// A new recorder named name (bound to the symbol of its name); free with freeobject.
void *make_recorder(const char *name);

} // namespace buftest
