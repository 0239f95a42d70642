// Helpers shared by the container tests: a probe object class that counts its
// frees and the messages it gets, and a recorder of container notifications.
#pragma once

#include "containers/container_seams.h"
#include "kiv_test_env.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace ctest {

struct Probe {
    kiv_object ob;
    int id;
};

inline std::mutex &mu()
{
    static std::mutex m;
    return m;
}
inline std::map<int, int> &free_counts()
{
    static std::map<int, int> m;
    return m;
}
inline std::map<int, int> &poke_counts()
{
    static std::map<int, int> m;
    return m;
}

inline void reset()
{
    std::lock_guard<std::mutex> l(mu());
    free_counts().clear();
    poke_counts().clear();
}

inline int frees(int id)
{
    std::lock_guard<std::mutex> l(mu());
    auto it = free_counts().find(id);
    return it == free_counts().end() ? 0 : it->second;
}

inline int pokes(int id)
{
    std::lock_guard<std::mutex> l(mu());
    auto it = poke_counts().find(id);
    return it == poke_counts().end() ? 0 : it->second;
}

inline void probe_free(Probe *p)
{
    std::lock_guard<std::mutex> l(mu());
    free_counts()[p->id]++;
}

inline void *probe_poke(Probe *p, void *arg)
{
    std::lock_guard<std::mutex> l(mu());
    poke_counts()[p->id] += arg ? static_cast<int>(reinterpret_cast<intptr_t>(arg)) : 1;
    return nullptr;
}

template <class F> kiv_method M(F f)
{
    return reinterpret_cast<kiv_method>(reinterpret_cast<void (*)(void)>(f));
}

inline kiv_class *probe_class()
{
    static kiv_class *c = [] {
        kivtest::ensure_kernel();
        kiv_class *k = class_new("ctest_probe", nullptr, M(probe_free), sizeof(Probe), nullptr, 0);
        class_addmethod(k, M(probe_poke), "poke", KIV_A_CANT, 0);
        return k;
    }();
    return c;
}

inline Probe *probe(int id)
{
    auto *p = static_cast<Probe *>(object_alloc(probe_class()));
    p->id = id;
    return p;
}

// Records every notification the containers send.
struct Note {
    void *sender;
    std::string msg;
    void *data;
};

inline std::vector<Note> &notes()
{
    static std::vector<Note> v;
    return v;
}

inline void note_hook(void *sender, kiv_symbol *msg, void *data)
{
    std::lock_guard<std::mutex> l(mu());
    notes().push_back({sender, msg ? msg->name : "", data});
}

class NoteRecorder {
public:
    NoteRecorder()
    {
        {
            std::lock_guard<std::mutex> l(mu());
            notes().clear();
        }
        kiv_container_notify_sethook(note_hook);
    }
    ~NoteRecorder() { kiv_container_notify_sethook(nullptr); }
    std::vector<Note> take()
    {
        std::lock_guard<std::mutex> l(mu());
        std::vector<Note> v;
        v.swap(notes());
        return v;
    }
    // The messages sent by sender, in order.
    std::vector<std::string> msgs(void *sender)
    {
        std::vector<std::string> out;
        for (const Note &n : take())
            if (n.sender == sender)
                out.push_back(n.msg);
        return out;
    }
};

} // namespace ctest
