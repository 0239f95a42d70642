// Shared helpers of the built-in object tests: making a box's object from
// argument text by its constructor's codes, recording receivers on every
// outlet, sending messages into any inlet, console capture.
#pragma once

#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_inlet.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_symbol.h>

#include "kernel/objects/class_private.h"
#include "kernel/objects/typedcall.h"
#include "kiv_test_atoms.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace objtest {

inline kiv_symbol *S(const char *s)
{
    return gensym(s);
}

inline std::vector<std::string> &log()
{
    static std::vector<std::string> l;
    return l;
}

// Whole numbers as "%lld", floats as "%g" with a trailing "f" ("2.5f", "3f"),
// symbols as their text.
inline std::string word(const kiv_atom &a)
{
    char b[128];
    switch (a.type) {
    case KIV_A_LONG: std::snprintf(b, sizeof b, "%lld", static_cast<long long>(a.w.l)); break;
    case KIV_A_FLOAT:
        if (a.w.f != a.w.f)
            std::snprintf(b, sizeof b, "nanf"); // whatever its sign
        else
            std::snprintf(b, sizeof b, "%.10gf", a.w.f);
        break;
    case KIV_A_SYM: std::snprintf(b, sizeof b, "%s", a.w.s ? a.w.s->name : "(null)"); break;
    default: std::snprintf(b, sizeof b, "?%d", a.type); break;
    }
    return b;
}

inline std::string words(kiv_atom_long ac, const kiv_atom *av)
{
    std::string t;
    for (kiv_atom_long i = 0; i < ac; i++)
        t += " " + word(av[i]);
    return t;
}

using kivtest::Atoms;

// A receiver that logs "<id>:<selector> <atoms>".
struct Sink {
    kiv_object ob;
    int id;
};

inline void say(Sink *x, const std::string &t)
{
    log().push_back(std::to_string(x->id) + ":" + t);
}

inline void *sink_bang(Sink *x)
{
    say(x, "bang");
    return nullptr;
}
inline void *sink_int(Sink *x, kiv_atom_long n)
{
    say(x, "int " + std::to_string(n));
    return nullptr;
}
// The last float any sink received, exactly.
inline double &last_float()
{
    static double f = 0.0;
    return f;
}

inline void *sink_float(Sink *x, double f)
{
    last_float() = f;
    kiv_atom a;
    atom_setfloat(&a, f);
    say(x, "float " + word(a));
    return nullptr;
}
inline void *sink_list(Sink *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    say(x, "list" + words(ac, av));
    return nullptr;
}
inline void *sink_anything(Sink *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    say(x, std::string(s->name) + words(ac, av));
    return nullptr;
}

inline kiv_class *sink_class()
{
    kivtest::ensure_kernel();
    static kiv_class *c = [] {
        kiv_class *k = class_new("objtest_sink", nullptr, nullptr, sizeof(Sink), nullptr, 0);
        class_addmethod(k, kmeth(sink_bang), "bang", 0);
        class_addmethod(k, kmeth(sink_int), "int", KIV_A_LONG, 0);
        class_addmethod(k, kmeth(sink_float), "float", KIV_A_FLOAT, 0);
        class_addmethod(k, kmeth(sink_list), "list", KIV_A_GIMME, 0);
        class_addmethod(k, kmeth(sink_anything), "anything", KIV_A_GIMME, 0);
        class_register(nullptr, k);
        return k;
    }();
    return c;
}

inline Sink *make_sink(int id)
{
    auto *x = static_cast<Sink *>(object_alloc(sink_class()));
    x->id = id;
    return x;
}

// A box class's object made from argument text as its constructor's codes
// take it; null when the constructor refuses.
inline void *make_object(const char *cls, const char *args)
{
    kivtest::ensure_kernel();
    kiv_class *c = class_findbyname(S("box"), S(cls));
    if (!c || !c->c_newmess.m_fun)
        return nullptr;
    Atoms a(args);
    const char *codes = c->c_newmess.m_type;
    if (codes[0] == KIV_A_GIMME) {
        using Gimme = void *(*)(kiv_symbol *, kiv_atom_long, kiv_atom *);
        return fn_as<Gimme>(c->c_newmess.m_fun)(S(cls), a.count(), a.data());
    }
    std::vector<kiv_atom> typed;
    for (int i = 0; i < KIV_MSG_MAXARGS && codes[i]; i++) {
        kiv_atom t{};
        const kiv_atom *given = size_t(i) < a.v.size() ? &a.v[size_t(i)] : nullptr;
        switch (codes[i]) {
        case KIV_A_LONG:
        case KIV_A_OPTLONG: atom_setlong(&t, given ? atom_getlong(given) : 0); break;
        case KIV_A_FLOAT:
        case KIV_A_OPTFLOAT: atom_setfloat(&t, given ? atom_getfloat(given) : 0.0); break;
        default: atom_setsym(&t, given && given->type == KIV_A_SYM ? given->w.s : S("")); break;
        }
        typed.push_back(t);
    }
    if (typed.empty()) {
        using Plain = void *(*)();
        return fn_as<Plain>(c->c_newmess.m_fun)();
    }
    return typedcall_new(c->c_newmess.m_fun, S(cls), kiv_atom_long(typed.size()), typed.data());
}

// An object with a sink on every outlet (sink i on outlet i, 0 leftmost).
struct Box {
    void *x = nullptr;
    std::vector<Sink *> sinks;
    Box(const char *cls, const char *args) : x(make_object(cls, args))
    {
        if (!x)
            return;
        for (kiv_atom_long i = 0; i < outlet_count(x); i++) {
            sinks.push_back(make_sink(int(i)));
            EXPECT_EQ(outlet_add(outlet_nth(x, i), sinks.back()), 0);
        }
    }
    Box(const Box &) = delete;
    Box &operator=(const Box &) = delete;
    ~Box()
    {
        if (x)
            freeobject(x);
        for (Sink *r : sinks)
            freeobject(r);
    }
    // "int 7", "bang", "list 1 2" into inlet k; what the sinks got.
    std::vector<std::string> send(const char *msg, kiv_atom_long k = 0)
    {
        log().clear();
        deliver(msg, k);
        return log();
    }
    // Messages separated by "|", each "[k:]message" into inlet k (0 by
    // default); what the sinks got from all of them.
    std::vector<std::string> run(const std::string &steps)
    {
        log().clear();
        size_t i = 0;
        while (i <= steps.size()) {
            size_t j = steps.find('|', i);
            if (j == std::string::npos)
                j = steps.size();
            std::string step = steps.substr(i, j - i);
            kiv_atom_long k = 0;
            size_t colon = step.find(':');
            if (colon != std::string::npos && colon < 4) {
                k = std::atoi(step.c_str());
                step = step.substr(colon + 1);
            }
            deliver(step.c_str(), k);
            i = j + 1;
        }
        return log();
    }
    void deliver(const char *msg, kiv_atom_long k)
    {
        Atoms a(msg);
        void *to = inlet_nth(x, k);
        EXPECT_NE(to, nullptr) << "inlet " << k;
        if (to && !a.v.empty() && a.v[0].type == KIV_A_SYM)
            typedmess(to, a.v[0].w.s, a.count() - 1, a.data() + 1);
    }
    // A list as a patch cord delivers it (spread by stdlist where the class
    // has no "list" method).
    std::vector<std::string> send_list(const char *items)
    {
        log().clear();
        Atoms a(items);
        stdlist(x, S("list"), short(a.count()), a.data());
        return log();
    }
    std::string assist(kiv_atom_long kind, kiv_atom_long index)
    {
        char text[512] = "(untouched)";
        object_method(x, S("assist"), nullptr, reinterpret_cast<void *>(intptr_t(kind)),
                      reinterpret_cast<void *>(intptr_t(index)), text);
        return text;
    }
    int inletinfo(kiv_atom_long index)
    {
        char t = 0;
        object_method(x, S("inletinfo"), nullptr, reinterpret_cast<void *>(intptr_t(index)), &t);
        return t;
    }
};

// The "tabledata" object the table functions find by name: 32-bit values.
struct TableData {
    kiv_object ob;
    kiv_int32 *values;
    kiv_atom_long count;
};

inline void *td_gettabhandle(TableData *x, kiv_int32 ***h)
{
    *h = &x->values;
    return nullptr;
}

inline void *td_getsize(TableData *x, kiv_atom_long *n)
{
    *n = x->count;
    return nullptr;
}

// Counts the "modified" notifications of the table it is attached to.
struct Watcher {
    kiv_object ob;
    int modified;
};

inline void *watcher_notify(Watcher *x, kiv_symbol *, kiv_symbol *msg, void *, void *)
{
    if (msg == gensym("modified"))
        x->modified++;
    return nullptr;
}

inline kiv_class *tabledata_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("tabledata", nullptr, nullptr, sizeof(TableData), nullptr, 0);
        class_addmethod(k, kmeth(td_gettabhandle), "gettabhandle", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(td_getsize), "getsize", KIV_A_CANT, 0);
        class_register(nullptr, k);
        return k;
    }();
    return c;
}

inline kiv_class *watcher_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("objtest_watcher", nullptr, nullptr, sizeof(Watcher), nullptr, 0);
        class_addmethod(k, kmeth(watcher_notify), "notify", KIV_A_CANT, 0);
        class_register(nullptr, k);
        return k;
    }();
    return c;
}

// A table bound to a name for the test's life.
struct Table {
    kiv_symbol *name;
    std::vector<kiv_int32> values;
    TableData *x;
    Table(const char *n, std::vector<kiv_int32> v) : name(S(n)), values(std::move(v))
    {
        x = static_cast<TableData *>(object_alloc(tabledata_class()));
        x->values = values.empty() ? nullptr : values.data();
        x->count = kiv_atom_long(values.size());
        name->thing = &x->ob;
    }
    ~Table()
    {
        if (name->thing == &x->ob)
            name->thing = nullptr;
        freeobject(x);
    }
};

using Lines = std::vector<std::string>;

struct ObjectsTest : ::testing::Test {
    void SetUp() override
    {
        kivtest::ensure_kernel();
        log().clear();
    }
};

} // namespace objtest
