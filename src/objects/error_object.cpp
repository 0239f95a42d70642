// The error relay and the "error" box.
//
// Subscribers are kept with the serial of the live object they were, so the
// relay never calls a freed one: a dead entry is skipped and dropped. The
// list's own lock is held only to read or change the list, never while a
// subscriber runs, and a relay holds no kernel lock while it calls out: a
// subscriber may wait for other threads that post. A relay copies the
// entries, then before each call checks, under the list's lock, that the
// entry is still listed and its object live, and records the call as
// running; error_unsubscribe removes the entry and waits until no call of it
// runs on another thread (leaving the global critical section for that
// wait, since a running call may need it). So an unsubscribed object is
// never called after error_unsubscribe returns, and a subscriber's free,
// which unsubscribes first, never overlaps a call to it. A subscriber may
// post, subscribe or unsubscribe from inside its call. Entries added during
// a relay wait for the next message.
#include <kiv/kiv_error.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_systhread.h>

#include "kernel/builtin.h"
#include "objects/error_internal.h"
#include "system/critical_guard.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Subscriber {
    void *object;
    uint64_t serial;
    uint64_t seq;
};

// A call to a subscriber under way: the entry's seq and the calling thread.
struct Running {
    uint64_t seq;
    std::thread::id thread;
};

// Made on first use and never freed, so posts during exit still find it.
struct Subscribers {
    std::mutex lock; // the list and the running calls
    std::vector<Subscriber> list; // ascending seq
    std::vector<Running> running;
    std::condition_variable ended; // a running call ended
    uint64_t next_seq = 1;
    std::atomic<size_t> count{0};
};

Subscribers &subs()
{
    static Subscribers *s = new Subscribers;
    return *s;
}

// The sender's name: its answer to "postname", else its class name.
std::string sender_name(void *x)
{
    kiv_symbol *name = nullptr;
    if (object_serial(x)) {
        if (kiv_method f = zgetfn(x, gensym("postname")))
            fn_as<void *(*)(void *, kiv_symbol **)>(f)(x, &name);
    }
    if (!name || !name->name || !name->name[0])
        name = object_classname(x);
    return std::string(name && name->name ? name->name : "") + ":";
}

kiv_atom_long build_message(void *x, const char *text, kiv_atom *av)
{
    kiv_atom_long n = 0;
    if (x) {
        atom_setsym(av, gensym(sender_name(x).c_str()));
        n = 1;
    }
    kiv_atom_long got = 0;
    atoms_fromtext_sized(text ? text : "", kErrorRelayAtoms - n, &got, av + n);
    return n + got;
}

// The entry of a sequence number, when it is still listed.
std::vector<Subscriber>::iterator find_seq(std::vector<Subscriber> &l, uint64_t seq)
{
    auto it = std::lower_bound(l.begin(), l.end(), seq, [](const Subscriber &e, uint64_t s) { return e.seq < s; });
    return it != l.end() && it->seq == seq ? it : l.end();
}

// True when a call of entry seq runs on a thread other than this one.
bool running_elsewhere(const Subscribers &s, uint64_t seq)
{
    const std::thread::id me = std::this_thread::get_id();
    return std::any_of(s.running.begin(), s.running.end(),
                       [&](const Running &r) { return r.seq == seq && r.thread != me; });
}

// ---- the "error" box ----

struct t_error {
    kiv_object ob;
    void *outlet;
    kiv_int32 listening;
};

kiv_class *g_error_class = nullptr;

void *error_int(t_error *x, kiv_atom_long n)
{
    kiv_int32 on = n != 0;
    if (on == x->listening)
        return nullptr;
    x->listening = on;
    if (on)
        error_subscribe(x);
    else
        error_unsubscribe(x);
    return nullptr;
}

void *error_float(t_error *x, double f)
{
    // Truncated toward zero: any value in (-1, 1) switches off.
    return error_int(x, (f > -1.0 && f < 1.0) ? 0 : 1);
}

void *error_error(t_error *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    outlet_anything(x->outlet, s, short(std::min<kiv_atom_long>(ac, 32767)), av);
    return nullptr;
}

void *error_assist(t_error *, void *, kiv_atom_long m, kiv_atom_long, char *s)
{
    if (s)
        std::snprintf(s, 512, "%s",
                      m == 1 ? " 1 Turns Error Listening On, 0 Turns It Off" : " Error Message Output");
    return nullptr;
}

void *error_new(kiv_atom_long on)
{
    auto *x = static_cast<t_error *>(object_alloc(g_error_class));
    if (!x)
        return nullptr;
    x->outlet = outlet_new(x, nullptr);
    x->listening = 0;
    error_int(x, on);
    return x;
}

void error_free(t_error *x)
{
    if (x->listening) {
        x->listening = 0;
        error_unsubscribe(x);
    }
}

} // namespace

extern "C" KIV_EXPORT kiv_atom_long error_subscribe(void *x)
{
    uint64_t serial = object_serial(x);
    if (!serial)
        return -1;
    Subscribers &s = subs();
    std::lock_guard<std::mutex> lk(s.lock);
    s.list.push_back({x, serial, s.next_seq++});
    s.count.store(s.list.size());
    return kiv_atom_long(s.list.size());
}

extern "C" KIV_EXPORT void error_unsubscribe(void *x)
{
    if (!x)
        return;
    uint64_t serial = object_serial(x);
    Subscribers &s = subs();
    uint64_t seq = 0;
    {
        std::lock_guard<std::mutex> lk(s.lock);
        // The live object's own entry; for a freed pointer, any entry of it.
        auto it = std::find_if(s.list.begin(), s.list.end(), [&](const Subscriber &e) {
            return e.object == x && (!serial || e.serial == serial);
        });
        if (it == s.list.end())
            return;
        seq = it->seq;
        s.list.erase(it);
        s.count.store(s.list.size());
        if (!running_elsewhere(s, seq))
            return;
    }
    // A call of the entry runs on another thread: wait for it to end, out of
    // the global section (a free holds it, and the call may need it).
    const int depth = critical_global_leaveall();
    {
        std::unique_lock<std::mutex> lk(s.lock);
        s.ended.wait(lk, [&] { return !running_elsewhere(s, seq); });
    }
    critical_global_reenter(depth);
}

extern "C" KIV_EXPORT void error_relay(void *x, void *, kiv_symbol *selector, const char *text)
{
    Subscribers &s = subs();
    if (s.count.load() == 0)
        return;
    kiv_symbol *sel = selector ? selector : gensym("error");
    kiv_atom av[kErrorRelayAtoms];
    kiv_atom_long ac = build_message(x, text, av);
    std::vector<Subscriber> now;
    {
        std::lock_guard<std::mutex> lk(s.lock);
        now = s.list;
    }
    const std::thread::id me = std::this_thread::get_id();
    for (const Subscriber &e : now) {
        {
            std::lock_guard<std::mutex> lk(s.lock);
            auto it = find_seq(s.list, e.seq);
            if (it == s.list.end())
                continue; // unsubscribed by an earlier call
            if (!object_islive(e.object, e.serial)) {
                s.list.erase(it);
                s.count.store(s.list.size());
                continue;
            }
            s.running.push_back({e.seq, me});
        }
        kiv_atom rv;
        kiv_atom copy[kErrorRelayAtoms];
        std::copy(av, av + ac, copy); // a subscriber may change the atoms it gets
        object_method_typed(e.object, sel, ac, copy, &rv);
        {
            std::lock_guard<std::mutex> lk(s.lock);
            auto r = std::find_if(s.running.begin(), s.running.end(),
                                  [&](const Running &c) { return c.seq == e.seq && c.thread == me; });
            if (r != s.running.end())
                s.running.erase(r);
        }
        s.ended.notify_all();
    }
}

extern "C" KIV_EXPORT kiv_atom_long error_subscriber_entries(void)
{
    Subscribers &s = subs();
    std::lock_guard<std::mutex> lk(s.lock);
    return kiv_atom_long(s.list.size());
}

// Registers "error" among the "box" classes.
extern "C" KIV_EXPORT void error_initclass(void)
{
    if (g_error_class)
        return;
    kiv_class *c = class_new("error", kmeth(error_new), kmeth(error_free), sizeof(t_error), nullptr,
                             KIV_A_OPTLONG, 0);
    if (!c)
        return;
    class_addmethod(c, kmeth(error_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(error_float), "float", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(error_error), "error", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(error_assist), "assist", KIV_A_CANT, 0);
    g_error_class = c;
    class_register(ksyms().box, c);
}
