// Helpers of the MIDI tests: a MIDI system started per test in its own
// settings folder with the driver modules, an own-time scheduler, MIDI
// objects with recording sinks on their outlets, and senders into inlets.
#pragma once

#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_inlet.h>
#include <kiv/kiv_midi.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/objects/class_private.h"
#include "objects/midi/sched_midi.h"
#include "objects/midi/sched_midiobject.h"
#include "kiv_test_atoms.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"
#include "objects/midi/midi_private.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace miditest {

namespace fs = std::filesystem;

// The number of operator new calls made so far on the calling thread (the
// test program replaces the plain forms of operator new and delete).
long allocations();

inline kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// What the sinks received: "<tag>:<value>" with the logical time and the
// number of memory blocks alive at that moment.
struct Event {
    std::string text;
    double time;
    kiv_atom_long blocks = 0;
};

inline std::vector<Event> &events()
{
    static std::vector<Event> e;
    return e;
}

inline std::vector<std::string> texts()
{
    std::vector<std::string> t;
    for (const Event &e : events())
        t.push_back(e.text);
    return t;
}

struct Sink {
    kiv_object ob;
    int tag;
    void *out;
};

using kivtest::atom_text;

inline void record(Sink *x, const std::string &t)
{
    events().push_back({std::to_string(x->tag) + ":" + t, sched_gettime_current(), sysmem_blockcount()});
}

inline void *sink_int(Sink *x, kiv_atom_long n)
{
    record(x, std::to_string(n));
    return nullptr;
}

inline void *sink_float(Sink *x, double f)
{
    char b[64];
    std::snprintf(b, sizeof b, "%g", f);
    record(x, b);
    return nullptr;
}

inline void *sink_anything(Sink *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    std::string t = s == S("list") ? "" : s->name;
    for (kiv_atom_long i = 0; i < ac; i++)
        t += (t.empty() ? "" : " ") + atom_text(av[i]);
    record(x, t);
    return nullptr;
}

inline kiv_class *sink_class()
{
    static kiv_class *c = [] {
        kivtest::ensure_kernel();
        kiv_class *k = class_new("miditest_sink", nullptr, nullptr, sizeof(Sink), nullptr, 0);
        class_addmethod(k, kmeth(sink_int), "int", KIV_A_LONG, 0);
        class_addmethod(k, kmeth(sink_float), "float", KIV_A_FLOAT, 0);
        class_addmethod(k, kmeth(sink_anything), "list", KIV_A_GIMME, 0);
        class_addmethod(k, kmeth(sink_anything), "anything", KIV_A_GIMME, 0);
        class_register(nullptr, k);
        return k;
    }();
    return c;
}

inline Sink *make_sink(int tag)
{
    auto *s = static_cast<Sink *>(object_alloc(sink_class()));
    s->tag = tag;
    s->out = outlet_new(s, nullptr);
    return s;
}

inline std::vector<kiv_atom> atoms(const std::string &text)
{
    return kivtest::atoms_from_words(text);
}

// A class of the test itself (registered in "nobox" once) with plain methods.
struct TestMethod {
    const char *name;
    kiv_method fn;
    int code; // KIV_A_CANT, KIV_A_LONG, KIV_A_GIMME ... or 0 for none
};

inline kiv_class *test_class(const char *name, kiv_atom_long size, std::initializer_list<TestMethod> methods)
{
    kiv_class *k = class_new(name, nullptr, nullptr, size, nullptr, 0);
    for (const TestMethod &m : methods)
        class_addmethod(k, m.fn, m.name, m.code, 0);
    class_register(nullptr, k);
    return k;
}

// A driver object of a test class, named after it, added to the running
// port system as a loaded module would be (its "setup" runs).
template <class T>
T *add_test_driver(kiv_class *c)
{
    auto *x = static_cast<T *>(object_alloc(c));
    auto *d = reinterpret_cast<kiv_mididriver *>(x);
    d->name = c->c_sym;
    d->available = 1;
    object_method(sysmidi_getinstance(), gensym("adddriver"), c->c_sym, x);
    return x;
}

// A box object made by its class's constructor, a sink on every outlet
// (tag = outlet index) and a sender into every inlet.
struct Obj {
    void *x = nullptr;
    std::vector<Sink *> sinks;
    std::vector<Sink *> senders;
    Obj(const char *cls, const std::string &args)
    {
        kiv_class *c = class_findbyname(S("box"), S(cls));
        EXPECT_NE(c, nullptr) << cls;
        if (!c)
            return;
        std::vector<kiv_atom> a = atoms(args);
        using ctor = void *(*)(kiv_symbol *, kiv_atom_long, kiv_atom *);
        x = fn_as<ctor>(c->c_newmess.m_fun)(S(cls), kiv_atom_long(a.size()), a.empty() ? nullptr : a.data());
        if (!x)
            return;
        for (kiv_atom_long i = 0; i < outlet_count(x); i++) {
            sinks.push_back(make_sink(int(i)));
            outlet_add(outlet_nth(x, i), sinks.back());
        }
        // a class without an inlet of its own has its first inlet record at 1
        kiv_atom_long first = object_class(x)->c_noinlet ? 1 : 0;
        for (kiv_atom_long i = 0; i < inlet_count(x); i++) {
            senders.push_back(make_sink(-1));
            outlet_add(senders.back()->out, inlet_nth(x, i + first));
        }
    }
    ~Obj()
    {
        if (x)
            freeobject(x);
        for (Sink *s : sinks)
            freeobject(s);
        for (Sink *s : senders)
            freeobject(s);
    }
    Obj(const Obj &) = delete;
    Obj &operator=(const Obj &) = delete;
    kiv_midiobject *m() const { return static_cast<kiv_midiobject *>(x); }
    // A message to the object ("int 5", "port b" ...).
    void send(const std::string &msg) const
    {
        std::vector<kiv_atom> a = atoms(msg);
        typedmess(x, a[0].w.s, kiv_atom_long(a.size() - 1), a.data() + 1);
    }
    // A message into inlet n through a cord.
    void in(size_t n, const std::string &msg) const
    {
        std::vector<kiv_atom> a = atoms(msg);
        if (a.size() == 1 && a[0].type == KIV_A_LONG)
            outlet_int(senders[n]->out, a[0].w.l);
        else if (a.size() == 1 && a[0].type == KIV_A_FLOAT)
            outlet_float(senders[n]->out, a[0].w.f);
        else if (a[0].type != KIV_A_SYM)
            outlet_list(senders[n]->out, nullptr, short(a.size()), a.data());
        else
            outlet_anything(senders[n]->out, a[0].w.s, short(a.size() - 1), a.data() + 1);
    }
};

// A message to the port system, with a symbol argument that may hold blanks
// given by its own atom.
inline void sm(const std::string &msg)
{
    std::vector<kiv_atom> a = atoms(msg);
    kiv_object *x = S("#SM")->thing;
    ASSERT_NE(x, nullptr);
    typedmess(x, a[0].w.s, kiv_atom_long(a.size() - 1), a.data() + 1);
}

inline void sm_atoms(const char *sel, std::vector<kiv_atom> a)
{
    typedmess(S("#SM")->thing, S(sel), kiv_atom_long(a.size()), a.data());
}

inline kiv_atom sym(const char *s)
{
    kiv_atom a{};
    atom_setsym(&a, S(s));
    return a;
}

inline kiv_atom num(kiv_atom_long n)
{
    kiv_atom a{};
    atom_setlong(&a, n);
    return a;
}

inline std::string read_file(const fs::path &p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline short folder_id(const fs::path &p)
{
    kiv_pathrecord rec{};
    char file[KIV_FILENAME_MAX];
    if (path_idfromfoldername(p.c_str(), &rec, file) != 0)
        return 0;
    return rec.id;
}

// A test with its own settings folder, a driver folder on the search path,
// the MIDI system started and an own-time scheduler.
class MidiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        root_ = fs::temp_directory_path() /
                ("kiv_midi_" + std::to_string(getpid()) + "_" + std::to_string(counter()++));
        fs::remove_all(root_);
        fs::create_directories(root_ / "config");
        const char *old = std::getenv("XDG_CONFIG_HOME");
        oldconfig_ = old ? old : "";
        hadconfig_ = old != nullptr;
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        sched_ = scheduler_new();
        events().clear();
        settle();
        if (start_)
            start(KIV_MIDIDRIVERS_DIR);
    }
    void TearDown() override
    {
        stop();
        settle();
        freeobject(sched_);
        if (hadconfig_)
            setenv("XDG_CONFIG_HOME", oldconfig_.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(root_);
    }
    // Runs what a start left for the main thread (a driver's deferred
    // lines), so that no test sees the posts of another.
    static void settle()
    {
        for (int i = 0; i < 100 && defer_pendingcount() > 0; i++)
            mainthread_pump_pass();
    }
    // Starts the MIDI system with the driver folder on the search path.
    void start(const fs::path &drivers)
    {
        folder_ = folder_id(drivers);
        ASSERT_NE(folder_, 0) << drivers;
        path_addpath(folder_, 0, 0);
        sysmidi_init();
    }
    void stop()
    {
        sysmidi_shutdown();
        if (folder_)
            path_removefromsearchpath(nullptr, folder_, 0);
        folder_ = 0;
    }
    // Runs the test's scheduler up to time t (clocks and queued MIDI input).
    kiv_atom_long run(double t) { return scheduler_run(sched_, t); }
    static kiv_midiport *inport(const char *name) { return sysmidi_nametoport(S(name), 1); }
    static kiv_midiport *outport(const char *name) { return sysmidi_nametoport(S(name), 0); }
    static void inject(kiv_midiport *p, std::vector<unsigned char> bytes, double time = 0, int stampnow = 1)
    {
        sysmidi_enqbigpacket(p, bytes.data(), time, kiv_int32(bytes.size()), stampnow);
    }
    fs::path settings() const { return root_ / "config" / "Kiv"; }
    static int &counter()
    {
        static int n = 0;
        return n;
    }

    fs::path root_;
    kiv_scheduler *sched_ = nullptr;
    short folder_ = 0;
    bool start_ = true;
    std::string oldconfig_;
    bool hadconfig_ = false;
};

} // namespace miditest
