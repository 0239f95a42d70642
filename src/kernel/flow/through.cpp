// Named message relays.
//
// Invariants:
// - The relay bound to a name has no scheduler; each peer has one, a parent
//   (the bound relay) and a reference per connected receiver.
// - The peers list is read under the read side of the peers lock and changed
//   under the write side. Sends copy the list under the read lock, holding a
//   reference on each peer, and deliver after releasing it, so a receiver may
//   add or remove receivers while a message passes.
// - A peer is taken out of the list and freed only by the release that finds
//   its count at zero while holding the write lock.
// - A message for receivers on another scheduler is copied once per send,
//   queued on the peer's pending list under the peer's lock and delivered by
//   the peer's clock in the peer's thread.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_through.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "kernel/scheduler/sched_private.h"
#include "kernel/flow/through_private.h"

namespace {

// Relays messages by name to receivers that may run on different schedulers. through_get binds one
// relay to a symbol, and through_add puts a receiver on that relay's outlet or, given a scheduler,
// on the outlet of a peer for it. through_sendit delivers to the bound relay first and then to
// each peer, directly or through a queued copy that the peer's clock drains. The relay also stores
// a list of atoms, changed under its lock, which sending neither reads nor writes.
struct through_copy;

} // namespace

// Used for both bound relays and peers. A bound relay leaves sched and parent null; a peer sets
// both and has the same name as its parent.
struct kiv_through {
    kiv_object ob;
    kiv_symbol *name;
    // On a bound relay this counts through_get calls not yet released. On a peer it counts
    // receivers plus the lookups and sends now using it.
    kiv_int32 refcount; // atomic access only
    kiv_atom *value;
    kiv_int32 valuecount;
    kiv_scheduler *sched;
    // Guards pending, and the value list while it is resized, set or copied.
    kiv_critical lock;
    std::vector<through_copy *> *pending;
    kiv_clock *clock;
    // Stays null until the first receiver with a scheduler is added. A non-null lock means that
    // peers exists too.
    kiv_rwlock peerslock;
    std::vector<kiv_through *> *peers;
    kiv_through *parent;
    void *outlet;
};

namespace {

// A queued message ("through_sendit_data").
struct through_copy {
    kiv_object ob;
    kiv_symbol *selector;
    kiv_int32 ac;
    kiv_atom *av;
    kiv_through_completion completion;
    void *arg;
    // One for the sender while it goes through the peers, and one for each pending list holding
    // the copy.
    kiv_int32 refs; // atomic access only
};

// A send in progress.
struct send_record {
    kiv_scheduler *sched;
    kiv_int32 flags;
    kiv_symbol *selector;
    kiv_int32 ac;
    kiv_atom *av;
    kiv_through_completion completion;
    void *arg;
    // Null until a peer needs queueing; the record is passed by reference so that later peers
    // reuse the same copy.
    through_copy *copy;
};

kiv_class *g_through_class = nullptr;
kiv_class *g_copy_class = nullptr;
std::once_flag g_copy_once;
// Allocated and never deleted, so it remains usable while static objects are being destroyed.
std::mutex *g_peers_make = new std::mutex; // makes peers locks once
// The number of coming value allocations that resize_value will fail on purpose.
std::atomic<int> g_failvalue{0};

// Runs as the class's free method when the last reference goes. The completion is therefore called
// after the last queued delivery, in whichever thread dropped that reference.
void copy_free(through_copy *c)
{
    if (c->av)
        sysmem_freeptr(c->av);
    c->av = nullptr;
    if (c->completion)
        c->completion(c->arg);
}

void copy_class_make()
{
    g_copy_class = class_new("through_sendit_data", nullptr, reinterpret_cast<kiv_method>(copy_free),
                             sizeof(through_copy), nullptr, 0);
}

through_copy *copy_make(const send_record &r)
{
    std::call_once(g_copy_once, copy_class_make);
    auto *c = static_cast<through_copy *>(object_alloc(g_copy_class));
    if (!c)
        return nullptr;
    c->selector = r.selector;
    if (r.ac > 0 && r.av) {
        c->av = static_cast<kiv_atom *>(sysmem_newptr(long(r.ac) * long(sizeof(kiv_atom))));
        if (c->av) {
            // The atoms are copied as they are; whatever they point to is not duplicated.
            std::memcpy(c->av, r.av, size_t(r.ac) * sizeof(kiv_atom));
            c->ac = r.ac;
        }
    }
    c->completion = r.completion;
    c->arg = r.arg;
    c->refs = 1; // the sender's
    return c;
}

void copy_retain(through_copy *c)
{
    __atomic_add_fetch(&c->refs, 1, __ATOMIC_ACQ_REL);
}

void copy_release(through_copy *c)
{
    if (__atomic_sub_fetch(&c->refs, 1, __ATOMIC_ACQ_REL) == 0)
        freeobject(c);
}

void output(kiv_through *x, kiv_symbol *s, kiv_int32 ac, kiv_atom *av)
{
    void *out = x->outlet;
    if (!out || !s)
        return;
    // The outlet calls take a short count, so 40000 atoms are cut to 32767 instead of wrapping to
    // a negative number.
    short n = short(ac > 32767 ? 32767 : ac);
    if (s == gensym("bang"))
        outlet_bang(out);
    else if (s == gensym("int"))
        outlet_int(out, n > 0 ? atom_getlong(av) : 0);
    else if (s == gensym("float"))
        outlet_float(out, n > 0 ? atom_getfloat(av) : 0.0);
    else if (s == gensym("list"))
        outlet_list(out, nullptr, n, av);
    else
        outlet_anything(out, s, n, av);
}

void drain(void *owner)
{
    auto *x = static_cast<kiv_through *>(owner);
    std::vector<through_copy *> taken;
    critical_enter(x->lock);
    // Takes the whole list under the lock and delivers after leaving it, so a receiver that sends
    // back through the relay does not meet a held lock. Anything it queues lands in the emptied
    // list and waits for another tick.
    taken.swap(*x->pending);
    critical_exit(x->lock);
    for (through_copy *c : taken) {
        output(x, c->selector, c->ac, c->av);
        copy_release(c);
    }
}

// Outputs at once if the relay has no scheduler, if it has the sender's, or if both schedulers
// carry the global time flag. A null sender scheduler stands for the main thread and never counts
// as global, so peers then go through the queue.
void deliver(kiv_through *x, send_record &r)
{
    kiv_scheduler *s = r.sched;
    kiv_scheduler *rs = x->sched;
    // Receivers on another scheduler are reached only through this peer's
    // clock, also when the sender is the main thread.
    if (rs && rs != s) {
        bool both_global = s && (scheduler_getflags(s) & KIV_SCHEDULER_GLOBALTIME) &&
                           (scheduler_getflags(rs) & KIV_SCHEDULER_GLOBALTIME);
        if (!both_global) {
            // The sender asked for no queueing, so this peer gets nothing.
            if (r.flags & KIV_THROUGH_NOQUEUE)
                return;
            if (!r.copy && !(r.copy = copy_make(r)))
                return;
            // The pending list gets its own reference, which drain or through_free gives back.
            copy_retain(r.copy);
            critical_enter(x->lock);
            // Queued before the clock is set, so that the tick finds the message.
            x->pending->push_back(r.copy);
            critical_exit(x->lock);
            double ts = 0, tr = 0;
            scheduler_gettime_internal(s, &ts);
            scheduler_gettime_internal(rs, &tr);
            // The delay is the sender's time minus the receiver's: with the sender at 1500 and the
            // receiver at 1480 it is 20. One tick drains everything queued by then.
            clock_fdelay2(x->clock, ts - tr, 0.0);
            return;
        }
    }
    output(x, r.selector, r.ac, r.av);
}

kiv_through *relay_make(kiv_symbol *name, kiv_scheduler *s)
{
    auto *x = static_cast<kiv_through *>(object_alloc(g_through_class));
    if (!x)
        return nullptr;
    x->name = name;
    x->sched = s;
    critical_new(&x->lock);
    x->pending = new (std::nothrow) std::vector<through_copy *>;
    x->outlet = outlet_new(x, nullptr);
    if (s)
        object_obex_storeflags(x, gensym("#S"), s, 2);
    x->clock = clock_new_withscheduler(x, drain, s);
    if (!x->pending || !x->outlet || !x->clock) {
        // through_free checks the clock and pending for null, so it can take a relay that was only
        // partly built.
        freeobject(x);
        return nullptr;
    }
    return x;
}

// Drops one reference of a peer; the release that finds zero under the
// write lock takes it out of its parent's list and frees it.
void peer_release(kiv_through *p)
{
    if (__atomic_sub_fetch(&p->refcount, 1, __ATOMIC_ACQ_REL) != 0)
        return;
    kiv_through *parent = p->parent;
    bool drop = false;
    systhread_rwlock_wrlock(parent->peerslock);
    // The count is read again because a lookup or a send may have taken a reference between the
    // decrement and the write lock. In that case the peer stays, and that holder's release comes
    // back here.
    if (__atomic_load_n(&p->refcount, __ATOMIC_ACQUIRE) == 0) {
        auto &v = *parent->peers;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (*it == p) {
                v.erase(it);
                drop = true;
                break;
            }
        }
    }
    systhread_rwlock_wrunlock(parent->peerslock);
    // Freed after the unlock, and only by the call that erased the entry, so two releases that
    // both saw zero do not both free it.
    if (drop)
        freeobject(p);
}

// The peer of s, with a reference taken; null when none.
kiv_through *peer_find(kiv_through *x, kiv_scheduler *s)
{
    if (!x->peerslock)
        return nullptr;
    kiv_through *found = nullptr;
    systhread_rwlock_rdlock(x->peerslock);
    for (kiv_through *p : *x->peers) {
        if (p->sched == s) {
            // Taken while the read lock keeps the peer in the list; a release needs the write lock
            // to remove it.
            __atomic_add_fetch(&p->refcount, 1, __ATOMIC_ACQ_REL);
            found = p;
            break;
        }
    }
    systhread_rwlock_rdunlock(x->peerslock);
    return found;
}

// Creates the list before the lock, so code that sees a lock can use the list. If either fails,
// both fields return to null and a later call can try again.
bool peers_ensure(kiv_through *x)
{
    std::lock_guard<std::mutex> lk(*g_peers_make);
    if (x->peerslock)
        return true;
    x->peers = new (std::nothrow) std::vector<kiv_through *>;
    if (!x->peers || systhread_rwlock_new(&x->peerslock, 0) != 0) {
        delete x->peers;
        x->peers = nullptr;
        x->peerslock = nullptr;
        return false;
    }
    return true;
}

void through_free(kiv_through *x)
{
    // The clock goes first, so that no further tick is due for a relay whose pending list is about
    // to be deleted.
    if (x->clock)
        freeobject(x->clock);
    x->clock = nullptr;
    if (x->value)
        sysmem_freeptr(x->value);
    x->value = nullptr;
    // Peers share the name without being bound to it, so freeing one must leave the symbol's
    // binding alone.
    if (x->name && x->name->thing == &x->ob)
        x->name->thing = nullptr;
    if (x->peerslock) {
        std::vector<kiv_through *> peers;
        systhread_rwlock_wrlock(x->peerslock);
        peers.swap(*x->peers);
        systhread_rwlock_wrunlock(x->peerslock);
        // Peers go with their parent whatever their counts are. The swap has emptied the list, so
        // they are freed without holding the lock.
        for (kiv_through *p : peers)
            freeobject(p);
        systhread_rwlock_free(x->peerslock);
        delete x->peers;
        x->peerslock = nullptr;
    }
    if (x->pending) {
        for (through_copy *c : *x->pending)
            copy_release(c);
        delete x->pending;
        x->pending = nullptr;
    }
    critical_free(x->lock);
    x->lock = nullptr;
}

kiv_scheduler *sender_scheduler()
{
    return scheduler_get();
}

void m_bang(kiv_through *x)
{
    through_sendit(x, sender_scheduler(), nullptr, 0, gensym("bang"), 0, nullptr, nullptr, nullptr);
}

void m_int(kiv_through *x, kiv_atom_long n)
{
    kiv_atom a;
    atom_setlong(&a, n);
    through_sendit(x, sender_scheduler(), nullptr, 0, gensym("int"), 1, &a, nullptr, nullptr);
}

void m_float(kiv_through *x, double f)
{
    kiv_atom a;
    atom_setfloat(&a, f);
    through_sendit(x, sender_scheduler(), nullptr, 0, gensym("float"), 1, &a, nullptr, nullptr);
}

// Serves both list and anything; the selector passed in tells the receivers which it was.
void m_anything(kiv_through *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    through_sendit(x, sender_scheduler(), nullptr, 0, s, kiv_int32(ac), av, nullptr, nullptr);
}

} // namespace

extern "C" KIV_EXPORT kiv_through *through_get(kiv_symbol *name)
{
    if (!name || !g_through_class)
        return nullptr;
    // Lookup, creation and counting happen in one critical region, so two threads asking for a new
    // name get the same relay. The caller owes one through_release for each relay returned.
    critical_enter(nullptr);
    kiv_through *x = nullptr;
    if (kiv_object *bound = name->thing) {
        if (object_class(bound) != g_through_class) {
            critical_exit(nullptr);
            error("%s: already exists", name->name);
            return nullptr;
        }
        x = reinterpret_cast<kiv_through *>(bound);
    } else if ((x = relay_make(name, nullptr))) {
        name->thing = &x->ob;
    }
    if (x)
        __atomic_add_fetch(&x->refcount, 1, __ATOMIC_ACQ_REL);
    critical_exit(nullptr);
    return x;
}

// For relays from through_get only. Peers go through peer_release, since freeing one here would
// leave its pointer in the parent's list.
extern "C" KIV_EXPORT void through_release(kiv_through *x)
{
    if (x && __atomic_sub_fetch(&x->refcount, 1, __ATOMIC_ACQ_REL) == 0)
        freeobject(x);
}

extern "C" KIV_EXPORT kiv_int32 through_getrefcount(kiv_through *x)
{
    return x ? __atomic_load_n(&x->refcount, __ATOMIC_ACQUIRE) : 0;
}

extern "C" KIV_EXPORT void through_add(kiv_through *x, kiv_scheduler *s, void *target)
{
    if (!x)
        return;
    if (!s) {
        outlet_add(x->outlet, target);
        return;
    }
    kiv_through *p = peer_find(x, s); // holds the receiver's reference when found
    if (!p && peers_ensure(x)) {
        systhread_rwlock_wrlock(x->peerslock);
        // Searches again under the write lock, because another thread may have added a peer for s
        // after peer_find gave up.
        for (kiv_through *q : *x->peers) {
            if (q->sched == s) {
                __atomic_add_fetch(&q->refcount, 1, __ATOMIC_ACQ_REL);
                p = q;
                break;
            }
        }
        if (!p && (p = relay_make(x->name, s))) {
            p->parent = x;
            // This first reference belongs to the receiver being added, like the one peer_find
            // takes for an existing peer.
            p->refcount = 1;
            x->peers->push_back(p);
        }
        systhread_rwlock_wrunlock(x->peerslock);
    }
    if (!p) {
        post_bug("through_add: peer is NULL!");
        return;
    }
    outlet_add(p->outlet, target);
}

// Must match an earlier through_add with the same scheduler. For a single receiver the count goes
// from 1 to 2 in the lookup, then to 1 and 0 in the two releases, and the last one removes the
// peer.
extern "C" KIV_EXPORT void through_remove(kiv_through *x, kiv_scheduler *s, void *target)
{
    if (!x)
        return;
    if (!s) {
        outlet_rm(x->outlet, target);
        return;
    }
    kiv_through *p = peer_find(x, s);
    if (!p)
        return;
    outlet_rm(p->outlet, target);
    peer_release(p); // the lookup's reference
    peer_release(p); // the receiver's
}

extern "C" KIV_EXPORT void through_sendit(kiv_through *x, kiv_scheduler *s, void *sender, kiv_int32 flags,
                                          kiv_symbol *selector, kiv_int32 ac, kiv_atom *av,
                                          kiv_through_completion completion, void *arg)
{
    if (!x)
        return;
    // On the main thread the scheduler is dropped, so peers are reached by queue rather than
    // called directly.
    if (systhread_ismainthread())
        s = nullptr;
    send_record r{s, flags, selector, ac, av, completion, arg, nullptr};
    deliver(x, r);
    std::vector<kiv_through *> peers;
    if (x->peerslock) {
        systhread_rwlock_rdlock(x->peerslock);
        peers = *x->peers;
        // These references keep the peers alive after the unlock, even if a receiver removes
        // itself during delivery; each is dropped right after its peer is served.
        for (kiv_through *p : peers)
            __atomic_add_fetch(&p->refcount, 1, __ATOMIC_ACQ_REL);
        systhread_rwlock_rdunlock(x->peerslock);
    }
    for (kiv_through *p : peers) {
        deliver(p, r);
        peer_release(p);
    }
    if (sender) {
        // The sender is told what was sent: the name, the selector, then the arguments, so two
        // arguments make four atoms.
        std::vector<kiv_atom> msg(size_t(ac > 0 ? ac : 0) + 2);
        atom_setsym(&msg[0], x->name);
        atom_setsym(&msg[1], selector);
        if (ac > 0 && av)
            std::memcpy(msg.data() + 2, av, size_t(ac) * sizeof(kiv_atom));
        typedmess(sender, gensym("handlesend"), kiv_atom_long(msg.size()), msg.data());
    }
    // The completion runs once per send. With a copy it is left to the last release, which may
    // come later from a peer's drain; without one it runs here.
    if (r.copy)
        copy_release(r.copy);
    else if (completion)
        completion(arg);
}

void *through_grab(kiv_through *x, kiv_scheduler *s, void *first, kiv_symbol *selector, short ac, kiv_atom *av)
{
    if (!x || object_isnogood(x))
        return nullptr;
    // Without a peer for s the bound relay's outlet is used. The lookup's reference is held across
    // outlet_grab, since the outlet belongs to the peer.
    kiv_through *peer = s ? peer_find(x, s) : nullptr;
    void *out = peer ? peer->outlet : x->outlet;
    void *result = out ? outlet_grab(out, first, selector, ac, av) : nullptr;
    if (peer)
        peer_release(peer);
    return result;
}

namespace {

// Replaces the value list by a zero-filled one of n atoms; the caller holds
// the relay's lock.
kiv_int32 resize_value(kiv_through *x, kiv_int32 n)
{
    // The old atoms are gone before the new list is allocated, so a failure leaves an empty value,
    // not the previous one.
    if (x->value)
        sysmem_freeptr(x->value);
    x->value = nullptr;
    x->valuecount = 0;
    if (n <= 0)
        return 0;
    if (g_failvalue.load() > 0) {
        // Uses up one of the failures set by through_failvaluealloc; requests for an empty list
        // return earlier and use none.
        g_failvalue.fetch_sub(1);
        return 0;
    }
    x->value = static_cast<kiv_atom *>(sysmem_newptrclear(long(n) * long(sizeof(kiv_atom))));
    if (!x->value)
        return 0;
    x->valuecount = n;
    return n;
}

} // namespace

extern "C" KIV_EXPORT kiv_int32 through_resizevalue(kiv_through *x, kiv_int32 n)
{
    if (!x)
        return 0;
    critical_enter(x->lock);
    const kiv_int32 r = resize_value(x, n);
    critical_exit(x->lock);
    return r;
}

// Hands out the live array, which the next change of size frees. through_copyvalue gives a copy
// that the caller must free with sysmem_freeptr.
extern "C" KIV_EXPORT kiv_atom *through_getvalue(kiv_through *x, kiv_int32 *count)
{
    if (count)
        *count = x ? x->valuecount : 0;
    return x ? x->value : nullptr;
}

extern "C" KIV_EXPORT kiv_err through_setvalue(kiv_through *x, kiv_int32 ac, const kiv_atom *av)
{
    if (!x || ac < 0 || (ac > 0 && !av))
        return KIV_ERR_GENERIC;
    critical_enter(x->lock);
    kiv_err e = 0;
    // An equal count overwrites the atoms in place. Going from 3 to 5 resizes, gets 5 back and
    // falls through to the copy; clearing with 0 gets 0 back and is no error.
    if (ac != x->valuecount && resize_value(x, ac) != ac)
        e = ac ? KIV_ERR_OUT_OF_MEM : 0;
    else if (ac > 0)
        std::memcpy(x->value, av, size_t(ac) * sizeof(kiv_atom));
    critical_exit(x->lock);
    return e;
}

extern "C" KIV_EXPORT kiv_atom *through_copyvalue(kiv_through *x, kiv_int32 *count)
{
    // Set first, so a null relay, an empty value and a failed allocation all report zero with a
    // null result.
    if (count)
        *count = 0;
    if (!x)
        return nullptr;
    critical_enter(x->lock);
    kiv_atom *copy = nullptr;
    const kiv_int32 n = x->valuecount;
    if (n > 0 && (copy = static_cast<kiv_atom *>(sysmem_newptr(long(n) * long(sizeof(kiv_atom)))))) {
        std::memcpy(copy, x->value, size_t(n) * sizeof(kiv_atom));
        if (count)
            *count = n;
    }
    critical_exit(x->lock);
    return copy;
}

extern "C" KIV_EXPORT kiv_int32 through_peercount(kiv_through *x)
{
    if (!x || !x->peerslock)
        return 0;
    systhread_rwlock_rdlock(x->peerslock);
    auto n = kiv_int32(x->peers->size());
    systhread_rwlock_rdunlock(x->peerslock);
    return n;
}

extern "C" KIV_EXPORT void through_failvaluealloc(int n)
{
    g_failvalue.store(n);
}

// Has to run before through_get, which returns null while the class is unset. Later calls return
// at once.
kiv_err through_classinit()
{
    if (g_through_class)
        return 0;
    kiv_class *c = class_new("through", reinterpret_cast<kiv_method>(through_get),
                             reinterpret_cast<kiv_method>(through_free), sizeof(kiv_through), nullptr, KIV_A_CANT,
                             0);
    if (!c)
        return KIV_ERR_GENERIC;
    class_addmethod(c, reinterpret_cast<kiv_method>(m_bang), "bang", 0);
    class_addmethod(c, reinterpret_cast<kiv_method>(m_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, reinterpret_cast<kiv_method>(m_float), "float", KIV_A_FLOAT, 0);
    class_addmethod(c, reinterpret_cast<kiv_method>(m_anything), "list", KIV_A_GIMME, 0);
    class_addmethod(c, reinterpret_cast<kiv_method>(m_anything), "anything", KIV_A_GIMME, 0);
    g_through_class = c;
    return class_register(nullptr, c);
}
