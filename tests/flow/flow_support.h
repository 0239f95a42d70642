// Shared helpers of the message-flow tests: recording receivers, console
// capture and atom lists from text.
#pragma once

#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_inlet.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "kernel/objects/class_private.h"
#include "kiv_test_atoms.h"
#include "kiv_test_env.h"

#include <cstdio>
#include <string>
#include <vector>

namespace flowtest {

// The static sits in an inline function, so all source files including this header share one list.
// It has no lock.
inline std::vector<std::string> &log()
{
    static std::vector<std::string> l;
    return l;
}

inline kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// Floats are shown with one decimal, so 2.54 becomes "2.5" and expected texts must be written that
// way. Symbols are cut at 255 characters, and a type without a case shows as "?" and its number.
inline std::string atom_text(const kiv_atom &a)
{
    char b[256];
    switch (a.type) {
    case KIV_A_LONG: std::snprintf(b, sizeof b, "%lld", static_cast<long long>(a.w.l)); break;
    case KIV_A_FLOAT: std::snprintf(b, sizeof b, "%.1f", a.w.f); break;
    case KIV_A_SYM: std::snprintf(b, sizeof b, "%s", a.w.s ? a.w.s->name : "(null)"); break;
    default: std::snprintf(b, sizeof b, "?%d", a.type); break;
    }
    return b;
}

// Puts a space before every atom, so the result can follow a selector directly: "list" with 1 and
// 2 gives "list 1 2", and an empty list adds nothing.
inline std::string list_text(kiv_atom_long ac, const kiv_atom *av)
{
    std::string t;
    for (kiv_atom_long i = 0; i < ac; i++)
        t += " " + atom_text(av[i]);
    return t;
}

using kivtest::Atoms;

// A recorder: logs "<id>:<selector> <atoms>" for every message it gets.
struct Rec {
    // The object header comes first, so a Rec pointer can be passed wherever an object is
    // expected.
    kiv_object ob;
    int id;
    void *out;
    kiv_atom_long stored;
};

inline void say(Rec *x, const std::string &t)
{
    log().push_back(std::to_string(x->id) + ":" + t);
}

inline void *rec_bang(Rec *x) { say(x, "bang"); return nullptr; }
inline void *rec_int(Rec *x, kiv_atom_long n) { say(x, "int " + std::to_string(n)); return nullptr; }
inline void *rec_float(Rec *x, double f)
{
    char b[64];
    std::snprintf(b, sizeof b, "float %.1f", f);
    say(x, b);
    return nullptr;
}
inline void *rec_list(Rec *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av) { say(x, "list" + list_text(ac, av)); return nullptr; }
// Logs the selector it was called with, so messages without a method of their own show up under
// their real names, such as the reporter's "event".
inline void *rec_anything(Rec *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    say(x, std::string(s->name) + list_text(ac, av));
    return nullptr;
}
// Shared by the in1 and in2 methods; k only goes into the text, so 7 sent to in2 by recorder 5
// logs "5:in2 7".
inline void *rec_in(Rec *x, kiv_atom_long n, int k) { say(x, "in" + std::to_string(k) + " " + std::to_string(n)); return nullptr; }
inline void *rec_in1(Rec *x, kiv_atom_long n) { return rec_in(x, n, 1); }
inline void *rec_in2(Rec *x, kiv_atom_long n) { return rec_in(x, n, 2); }
inline void *rec_ft1(Rec *x, double f)
{
    char b[64];
    std::snprintf(b, sizeof b, "ft1 %.1f", f);
    say(x, b);
    return nullptr;
}
inline void *rec_sm1(Rec *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    say(x, std::string("sm1 ") + s->name + list_text(ac, av));
    return nullptr;
}

// Classes: "all" answers everything; "nolist" has no list method (lists are
// spread); "bangonly" understands bang alone.
inline kiv_class *rec_class(const char *kind)
{
    std::string name = std::string("flowtest_") + kind;
    kivtest::ensure_kernel();
    // A kind that is already registered is returned as it is, so tests can ask for it repeatedly
    // without defining it twice.
    if (kiv_class *c = class_getifloaded(nullptr, gensym(name.c_str())))
        return c;
    kiv_class *c = class_new(name.c_str(), nullptr, nullptr, sizeof(Rec), nullptr, 0);
    std::string k = kind;
    class_addmethod(c, kmeth(rec_bang), "bang", 0);
    // The kind is tested by name: "bangonly" stops after bang, "nolist" gets these typed methods,
    // and "all" also gets list and anything below.
    if (k != "bangonly") {
        class_addmethod(c, kmeth(rec_int), "int", KIV_A_LONG, 0);
        class_addmethod(c, kmeth(rec_float), "float", KIV_A_FLOAT, 0);
        class_addmethod(c, kmeth(rec_in1), "in1", KIV_A_LONG, 0);
        class_addmethod(c, kmeth(rec_in2), "in2", KIV_A_LONG, 0);
        class_addmethod(c, kmeth(rec_ft1), "ft1", KIV_A_FLOAT, 0);
        class_addmethod(c, kmeth(rec_sm1), "sm1", KIV_A_GIMME, 0);
    }
    if (k == "all") {
        class_addmethod(c, kmeth(rec_list), "list", KIV_A_GIMME, 0);
        class_addmethod(c, kmeth(rec_anything), "anything", KIV_A_GIMME, 0);
    }
    class_register(nullptr, c);
    return c;
}

// The class has no constructor, so the id is set here; out and stored are left as object_alloc
// made them. The caller frees the recorder.
inline Rec *make_rec(int id, const char *kind = "all")
{
    auto *x = static_cast<Rec *>(object_alloc(rec_class(kind)));
    x->id = id;
    return x;
}

// Console lines posted since the last clear, "<kind>:<text>" (0 post, 1 error,
// 2 warning, 3 internal error).
inline std::vector<std::string> console()
{
    std::vector<std::string> out;
    kiv_atom_long n = console_lines_count();
    for (kiv_atom_long i = 0; i < n; i++) {
        kiv_console_line rec{};
        // Each line's text is fetched into this buffer, so 4096 bytes is the most a line can have
        // here.
        char text[4096];
        console_lines_get(i, &rec, text, sizeof text);
        out.push_back(std::to_string(rec.kind) + ":" + text);
    }
    return out;
}

// Compares whole lines, so the argument needs the kind prefix, as in "1:" followed by an error's
// full text.
inline int console_count(const std::string &line)
{
    int n = 0;
    for (auto &l : console())
        if (l == line)
            n++;
    return n;
}

// Base fixture that gives each test an empty log and console. A derived fixture with its own SetUp
// must call this one, or lines of earlier tests stay in both.
struct FlowTest : ::testing::Test {
    void SetUp() override
    {
        kivtest::ensure_kernel();
        log().clear();
        console_lines_clear();
    }
};

} // namespace flowtest
