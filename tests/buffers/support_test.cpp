// The recorder class of the buffer tests (see buffers_support.h).
#include <gtest/gtest.h>

#include "buffers_support.h"

#include <cstring>

namespace buftest {

namespace {

// ob has to stay first, because the kernel handles a Recorder through a pointer to its object
// header.
struct Recorder {
    kiv_object ob;
    kiv_symbol *name;
};

kiv_class *g_class = nullptr;

void *m_any(Recorder *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    std::vector<kiv_atom> v(av, av + ac);
    std::string line = std::string(x->name->name) + ": " + s->name;
    // A message without arguments is logged without a trailing blank.
    if (ac)
        line += " " + text_of(v);
    log().push_back(line);
    return nullptr;
}

} // namespace

std::vector<std::string> &log()
{
    static std::vector<std::string> l;
    return l;
}

void *make_recorder(const char *name)
{
    kivtest::ensure_kernel();
    if (!g_class) {
        g_class = class_new("buftest_recorder", nullptr, nullptr, sizeof(Recorder), nullptr, 0);
        // One handler serves all four selectors, so a bare 5 is logged as "int 5".
        for (const char *sel : {"anything", "int", "float", "list"})
            class_addmethod(g_class, reinterpret_cast<kiv_method>(m_any), sel, KIV_A_GIMME, 0);
        class_register(gensym("nobox"), g_class);
    }
    auto *x = static_cast<Recorder *>(object_alloc(g_class));
    x->name = gensym(name);
    // Binding the name lets message text reach the recorder. Whoever frees the recorder clears
    // this pointer first.
    x->name->thing = &x->ob;
    return x;
}

} // namespace buftest
