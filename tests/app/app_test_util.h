// Helpers of the application receiver's tests: messages sent to the object
// bound to "kiv" as start-up files send them, and a listener bound to a name
// that records the replies it gets.
#pragma once

#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "app/app_receiver.h"
#include "kernel/objects/class_private.h"
#include "kiv_test_atoms.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"

#include <string>
#include <vector>

namespace apptest {

inline kiv_symbol *S(const char *t)
{
    return gensym(t);
}

inline void *app()
{
    return gensym("kiv")->thing;
}

// Sends "selector words..." to the receiver; the words become atoms as in a
// text file (whole numbers, floats with a '.', symbols).
inline void *send(const char *selector, const std::string &words = "")
{
    kivtest::Atoms a(words);
    return typedmess(app(), gensym(selector), a.count(), a.data());
}

// The text of one message as the listener saw it: "int 5", "float 20",
// "list 1 2 3", "x64".
inline std::string text_of(kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    std::string t = s->name;
    for (kiv_atom_long i = 0; i < ac; i++) {
        char buf[64];
        if (av[i].type == KIV_A_LONG)
            std::snprintf(buf, sizeof buf, " %lld", static_cast<long long>(av[i].w.l));
        else if (av[i].type == KIV_A_FLOAT)
            std::snprintf(buf, sizeof buf, " %g", av[i].w.f);
        else if (av[i].type == KIV_A_SYM)
            std::snprintf(buf, sizeof buf, " %s", av[i].w.s->name);
        else
            std::snprintf(buf, sizeof buf, " ?");
        t += buf;
    }
    return t;
}

// An object bound to a name while it lives; it records every message.
struct Listener {
    kiv_object ob;
    std::vector<std::string> *log;
};

inline void *listener_anything(Listener *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    x->log->push_back(text_of(s, ac, av));
    return nullptr;
}

inline kiv_class *listener_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("apptest_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(k, kmeth(listener_anything), "anything", KIV_A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class Bound {
public:
    explicit Bound(const char *name) : m_name(gensym(name))
    {
        m_x = static_cast<Listener *>(object_alloc(listener_class()));
        m_x->log = &m_log;
        m_name->thing = &m_x->ob;
    }
    ~Bound()
    {
        if (m_name->thing == &m_x->ob)
            m_name->thing = nullptr;
        freeobject(m_x);
    }
    Bound(const Bound &) = delete;
    Bound &operator=(const Bound &) = delete;
    const std::vector<std::string> &log() const { return m_log; }
    // The newest reply, or "" when none came.
    std::string last() const { return m_log.empty() ? std::string() : m_log.back(); }
    void clear() { m_log.clear(); }
    void *object() const { return m_x; }

private:
    kiv_symbol *m_name;
    Listener *m_x = nullptr;
    std::vector<std::string> m_log;
};

// The fixture of every receiver test: the kernel started, posts kept quiet.
class Receiver : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        post_setecho(0);
        ASSERT_NE(app(), nullptr);
    }
};

} // namespace apptest
