// Helpers of the sequence and time-base tests: an own-time scheduler the
// test drives, a receiver that logs what reaches it with the scheduler time,
// objects made by class name, and scratch files.
#pragma once

#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_midifile.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>

#include "audio/audio_classes.h"
#include "kiv_test_atoms.h"
#include "kiv_test_env.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace seqtest {

inline kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// What reached a receiver, with the scheduler time it arrived at.
struct Got {
    std::string what; // "int 60", "float 2.5", "bang"
    double time;
};

struct Receiver {
    kiv_object ob;
    std::vector<Got> *log;
};

inline void note(Receiver *r, const std::string &what)
{
    r->log->push_back({what, sched_gettime_current()});
}

inline void *rcv_int(Receiver *r, kiv_atom_long n)
{
    note(r, "int " + std::to_string(n));
    return nullptr;
}

inline void *rcv_float(Receiver *r, double f)
{
    char t[64];
    std::snprintf(t, sizeof t, "float %g", f);
    note(r, t);
    return nullptr;
}

inline void *rcv_bang(Receiver *r)
{
    note(r, "bang");
    return nullptr;
}

inline kiv_class *receiver_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("seqtest_receiver", nullptr, nullptr, sizeof(Receiver), nullptr, 0);
        class_addmethod(k, reinterpret_cast<kiv_method>(rcv_int), "int", KIV_A_LONG, 0);
        class_addmethod(k, reinterpret_cast<kiv_method>(rcv_float), "float", KIV_A_FLOAT, 0);
        class_addmethod(k, reinterpret_cast<kiv_method>(rcv_bang), "bang", 0);
        class_register(nullptr, k);
        return k;
    }();
    return c;
}

// A receiver connected to the outlet (0 from the left) of x.
inline Receiver *listen(void *x, kiv_atom_long outlet, std::vector<Got> *log)
{
    auto *r = static_cast<Receiver *>(object_alloc(receiver_class()));
    r->log = log;
    EXPECT_EQ(outlet_add(outlet_nth(x, outlet), r), 0);
    return r;
}

// A box of the class made with the atoms.
inline void *make(const char *cls, std::vector<kiv_atom> args = {})
{
    return object_new_typed_byname(S("box"), S(cls), kiv_atom_long(args.size()), args.data(), 0);
}

using kivtest::atom_float;
using kivtest::atom_long;
using kivtest::atom_sym;

inline void send(void *x, const char *sel, std::vector<kiv_atom> args = {})
{
    typedmess(x, S(sel), kiv_atom_long(args.size()), args.data());
}

// The texts of a log.
inline std::vector<std::string> whats(const std::vector<Got> &log)
{
    std::vector<std::string> out;
    for (const Got &g : log)
        out.push_back(g.what);
    return out;
}

// An own-time scheduler made current on the test thread, advanced by the
// test one millisecond at a time, as the timer does; and the MIDI event list
// class registered.
class OwnTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        jmidifile_initclass();
        s = scheduler_new();
        ASSERT_NE(s, nullptr);
        previous = scheduler_set(s);
        char tmpl[] = "/tmp/kiv_seq_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            freeobject(*it);
        scheduler_set(previous);
        freeobject(s);
        std::string cmd = "rm -rf '" + dir + "'";
        if (std::system(cmd.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << dir;
    }
    // Keeps x to be freed after the test (in reverse order).
    template <class T>
    T *keep(T *x)
    {
        made.push_back(x);
        return x;
    }
    void *box(const char *cls, std::vector<kiv_atom> args = {})
    {
        void *x = make(cls, std::move(args));
        EXPECT_NE(x, nullptr) << cls;
        return x ? keep(x) : nullptr;
    }
    Receiver *on(void *x, kiv_atom_long outlet, std::vector<Got> *log)
    {
        return keep(listen(x, outlet, log));
    }
    double now() const
    {
        double t = 0;
        scheduler_gettime(s, &t);
        return t;
    }
    // Runs the scheduler up to t, one millisecond at a time.
    void run_to(double t)
    {
        for (double at = now() + 1; at <= t; at += 1) {
            scheduler_settime(s, at);
            scheduler_run(s, at);
        }
        scheduler_settime(s, t);
        scheduler_run(s, t);
    }
    void run_for(double ms) { run_to(now() + ms); }
    std::string file(const char *name) const { return dir + "/" + name; }
    static std::string slurp(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void spit(const std::string &path, const std::string &bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    kiv_scheduler *s = nullptr;
    kiv_scheduler *previous = nullptr;
    std::vector<void *> made;
    std::string dir;
};

} // namespace seqtest
