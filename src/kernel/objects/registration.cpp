// Registration, attachment, subscription and notification.
//
// The name tables, the pointer map, the subscription tables, the clients
// tables and the attached-to sets change only under the registration lock
// (the global critical section). Lookups never make tables or entries; only
// registration and subscription do. Notification holds no registry lock.
#include "kernel/objects/obex_private.h"
#include "kernel/objects/registration_private.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systhread.h>

#include "containers/hashtab_walk.h"
#include "containers/ptr_map.h"
#include "kernel/symbols/kernel_syms.h"
#include "kernel/objects/objlive.h"
#include "kernel/scheduler/sched_private.h"
#include "system/critical_guard.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

bool unique_shape(kiv_symbol *s)
{
    const char *t = s && s->name ? s->name : "";
    if (t[0] != 'u')
        return false;
    for (int i = 1; i <= 9; i++)
        if (t[i] < '0' || t[i] > '9')
            return false;
    return t[10] == 0;
}

namespace {

// (112 bytes: its slot starts on a cache line. What unregistering reads
// first sits in the first line, the clients and the waiting order in the
// second.)
struct RegObject {
    kiv_object ob;
    kiv_symbol *name;
    kiv_symbol *name_space;
    void *object;
    kiv_int32 count;
    // whether a client was ever attached (a table would have been made;
    // atomic access)
    bool hadclients;
    // while it waits outside its name table (PendingNames)
    bool waiting;
    // waiting, but not yet entered by its name (PendingNames::unlisted)
    bool unlisted;
    // whether this registration took its name as symbol_unique gave it out
    // (the name's sole one; false: not known)
    bool madeunique;
    // Made with a second client: a sole client, until then, is only single
    // (atomic access).
    kiv_hashtab *clients;
    // The client while the table holds exactly one (null otherwise), and the
    // slot it sits in: set under the registration lock, read by delivery.
    void *single;
    // single again once a delivery found it has no notify method (kept by
    // its store for good), so that later notices pass it by; cleared with
    // single
    void *singlemute;
    // its neighbours in the order the waiting ones came
    RegObject *waitprev, *waitnext;
    kiv_int32 singleslot;
    // notices to several clients told from a small clients table's own
    // entries: past kSmallWalks the table moves into slot lists, whose walk
    // is the cheaper one for a table told often (atomic access)
    kiv_int32 smallwalks;
};
static_assert(sizeof(RegObject) + 8 <= 128, "a record's slot is 128 bytes, line-aligned");

constexpr kiv_int32 kSmallWalks = 4;

struct RegPmap {
    kiv_object ob;
    void *object;
    kiv_symbol *name;
    kiv_symbol *name_space;
};

struct RegSubscriptionEntry {
    kiv_object ob;
    kiv_symbol *name_space;
    kiv_symbol *name;
    kiv_hashtab *subscribers;
};

struct RegSubscriber {
    kiv_object ob;
    kiv_symbol *name_space;
    kiv_symbol *name;
    kiv_symbol *classname;
    void *client;
};

kiv_class *g_reg_class, *g_pmap_class, *g_subentry_class, *g_subscriber_class;
std::atomic<kiv_hashtab *> g_namespaces{nullptr};
// The pointer map holds a registration's pair only from the moment the
// object's info record may stop naming it (a change of the record's
// registration fields or of the whole store): until then the info record
// answers every question the map would. Set once the map holds anything.
std::atomic<kiv_hashtab *> g_pmap{nullptr};
std::atomic<bool> g_pmap_used{false};
std::atomic<kiv_hashtab *> g_subscriptions{nullptr};
std::atomic<int> g_debug{0};
std::atomic<kiv_atom_long> g_unique_counter{0};
// The last name of unique shape symbol_unique gave this thread.
constinit __attribute__((tls_model("initial-exec"))) thread_local kiv_symbol *t_last_unique = nullptr;

struct RegSyms {
    kiv_symbol *nobox, *box, *torrel, *dictionary, *empty, *free, *subscribe_attach, *newcopy, *willfree;
};

const RegSyms &rsyms()
{
    static const RegSyms s = {gensym("nobox"), gensym("box"),  gensym("torrel"),
                              gensym("dictionary"), gensym(""), gensym("free"),
                              gensym("subscribe_attach"), gensym("newcopy"), gensym("willfree")};
    return s;
}

using RegLock = kiv::CriticalGuard;

inline kiv_symbol *ptrkey(void *p)
{
    return static_cast<kiv_symbol *>(p);
}

const char *nm(kiv_symbol *s)
{
    return s && s->name ? s->name : "";
}

// Whether t starts "obj:", the reference symbols' prefix.
inline bool refsym_prefixed(const char *t)
{
    return t[0] == 'o' && t[1] == 'b' && t[2] == 'j' && t[3] == ':';
}

// A lock held for a few steps, none waiting on another lock of the kind (the
// pool's and the waiting registrations').
class ShortLock {
public:
    void lock()
    {
        while (m_held.exchange(true, std::memory_order_acquire))
            while (m_held.load(std::memory_order_relaxed))
                std::this_thread::yield();
    }
    void unlock() { m_held.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_held{false};
};

// ---- the unique-name pool: oldest first, each name once, its own lock ----

// The names in a ring (oldest at head), and the set of them once a name may
// come twice. A name symbol_unique gave out is not in the ring, and its one
// registration that took it (a sole one) slates it once: while every name
// slated came so, none can be there already. The first other one makes the
// set, for good.
struct UniquePool {
    ShortLock lock;
    std::vector<kiv_symbol *> ring; // a power of two long
    size_t head = 0, count = 0;
    kiv::PtrMap<kiv_symbol *, char> members;
    bool mapped = false;

    size_t size() const { return count; }
    // false when s is in the pool already (sole: s slated by the registration
    // that took it from symbol_unique)
    bool push(kiv_symbol *s, bool sole)
    {
        if (!sole && !mapped) {
            for (size_t i = 0; i < count; i++)
                members.emplace(ring[(head + i) & (ring.size() - 1)], 1);
            mapped = true;
        }
        if (mapped && !members.emplace(s, 1))
            return false;
        if (count == ring.size()) {
            std::vector<kiv_symbol *> more(ring.empty() ? 64 : ring.size() * 2, nullptr);
            for (size_t i = 0; i < count; i++)
                more[i] = ring[(head + i) & (ring.size() - 1)];
            ring.swap(more);
            head = 0;
        }
        ring[(head + count) & (ring.size() - 1)] = s;
        count++;
        return true;
    }
    kiv_symbol *pop()
    {
        kiv_symbol *s = ring[head];
        head = (head + 1) & (ring.size() - 1);
        count--;
        if (mapped)
            members.erase(s);
        return s;
    }
};

UniquePool *unique_pool(bool make)
{
    static std::atomic<UniquePool *> pool{nullptr};
    UniquePool *p = pool.load(std::memory_order_acquire);
    if (!p && make) {
        static std::once_flag once;
        std::call_once(once, [] { pool.store(new UniquePool(), std::memory_order_release); });
        p = pool.load(std::memory_order_acquire);
    }
    return p;
}

// ---- registrations waiting outside their name table ----

// A registration in "box" or "nobox" waits here instead of in its name table
// until something asks for the table itself (its names, or the table handed
// out, after which the name space waits no more): every lookup by name asks
// here first. The waiting ones enter the table in the order they came, so
// that it holds what it would have held all along. The lock is taken last
// (nothing is called while it is held but the table's store).
struct PendingNames {
    ShortLock lock;
    kiv::PtrMap<kiv_symbol *, RegObject *> byname;
    RegObject *first = nullptr, *last = nullptr;
    // The first of the waiting ones not yet in byname: they come last, and
    // enter it at the next lookup by name (a name nobody asked for is never
    // entered nor taken out). Only a registration no other can share its
    // name with waits so.
    RegObject *unlisted = nullptr;
    std::atomic<bool> eager{false};
    // whether the table may hold registrations: some moved in, or it was
    // handed out (until then it holds none)
    std::atomic<bool> tabled{false};

    bool table_used() const { return tabled.load(std::memory_order_acquire); }

    RegObject *find(kiv_symbol *name)
    {
        std::lock_guard<ShortLock> g(lock);
        return lookup_held(name);
    }
    // find under the registration lock
    RegObject *find_held(kiv_symbol *name) { return find(name); }
    // false when the name space waits no more: r goes into the table
    // (listed: r enters byname now)
    bool add(RegObject *r, bool listed)
    {
        std::lock_guard<ShortLock> g(lock);
        if (eager.load(std::memory_order_relaxed))
            return false;
        if (listed) {
            list_held();
            byname.emplace(r->name, r);
        } else if (!unlisted) {
            unlisted = r;
        }
        r->unlisted = !listed;
        r->waiting = true;
        r->waitnext = nullptr;
        r->waitprev = last;
        (last ? last->waitnext : first) = r;
        last = r;
        return true;
    }
    // false when r is not waiting (it is in the table, or in none)
    bool remove(RegObject *r)
    {
        std::lock_guard<ShortLock> g(lock);
        if (!r->waiting || lookup_held(r->name) != r)
            return false;
        unlink_held(r);
        return true;
    }
    // remove of r, found waiting under the registration lock
    void take(RegObject *r)
    {
        std::lock_guard<ShortLock> g(lock);
        unlink_held(r);
    }
    // Moves the waiting ones into table, oldest first; for good, the name
    // space waits no more.
    void flush(kiv_hashtab *table, bool for_good)
    {
        std::lock_guard<ShortLock> g(lock);
        if (for_good)
            eager.store(true, std::memory_order_relaxed);
        if (for_good || first)
            tabled.store(true, std::memory_order_release);
        if (!first)
            return;
        for (RegObject *r = first, *next = nullptr; r; r = next) {
            next = r->waitnext;
            r->waiting = false;
            r->unlisted = false;
            r->waitprev = r->waitnext = nullptr;
            hashtab_store(table, r->name, r);
        }
        first = last = unlisted = nullptr;
        byname.clear();
    }

private:
    // (the rest with the lock held)
    void list_held()
    {
        for (RegObject *r = unlisted; r; r = r->waitnext) {
            byname.emplace(r->name, r);
            r->unlisted = false;
        }
        unlisted = nullptr;
    }
    RegObject *lookup_held(kiv_symbol *name)
    {
        if (unlisted)
            list_held();
        RegObject *const *r = byname.find(name);
        return r ? *r : nullptr;
    }
    void unlink_held(RegObject *r)
    {
        if (r->unlisted) {
            if (unlisted == r)
                unlisted = r->waitnext;
            r->unlisted = false;
        } else {
            byname.erase(r->name);
        }
        (r->waitprev ? r->waitprev->waitnext : first) = r->waitnext;
        (r->waitnext ? r->waitnext->waitprev : last) = r->waitprev;
        r->waiting = false;
        r->waitprev = r->waitnext = nullptr;
    }
};

// (made when the library loads, before anything registers; never freed)
PendingNames *const g_pending_both = new PendingNames[2];

inline PendingNames *pending_names(int which)
{
    return g_pending_both + which;
}

// The waiting registrations of ns, for "box" and "nobox"; null for others.
PendingNames *pending_of(kiv_symbol *ns)
{
    const RegSyms &s = rsyms();
    return ns == s.nobox ? pending_names(0) : ns == s.box ? pending_names(1) : nullptr;
}

// Whether a registration under a unique-shaped name symbol_unique did not
// give out, or under one it gave out again, was ever made (for good; under
// the registration lock). Until then a name symbol_unique gave out has no
// registration until the one that takes it.
std::atomic<bool> g_unique_shared{false};

// Whether the name symbol_unique last gave this thread is sure to have no
// registration in the name space whose waiting ones are pending: one never
// shared, and a table that holds none.
inline bool name_alone(PendingNames *pending)
{
    return pending && !g_unique_shared.load(std::memory_order_relaxed) && !pending->table_used();
}

// ---- records ----

void reg_free(RegObject *r)
{
    std::atomic_ref<void *>(r->single).store(nullptr, std::memory_order_release);
    if (r->clients) {
        std::atomic_ref<void *>(r->single).store(nullptr, std::memory_order_release);
        hashtab_chuck(r->clients);
        r->clients = nullptr;
    }
}

void subentry_free(RegSubscriptionEntry *e)
{
    if (e->subscribers) {
        freeobject(e->subscribers);
        e->subscribers = nullptr;
    }
}

kiv_hashtab *plain_table(kiv_atom_long slots, kiv_atom_long flags)
{
    kiv_hashtab *t = hashtab_new(slots);
    if (t)
        hashtab_flags(t, flags | KIV_HT_NONOTIFY);
    return t;
}

// Records of registrations that went while they waited, kept for the next
// ones (under the registration lock): a record has no store and is never
// attached to, so its fields are all it holds, and setting them again costs
// less than freeing it and making another.
constexpr size_t kSpareRecords = 8192;
RegObject *g_spare_records[kSpareRecords];
size_t g_spare_count = 0;

// Frees rec, a record out of every table, or keeps it for a later
// registration (under the registration lock).
void reg_object_drop(RegObject *rec)
{
    if (g_spare_count == kSpareRecords) {
        freeobject(rec);
        return;
    }
    reg_free(rec);
    rec->object = nullptr;
    g_spare_records[g_spare_count++] = rec;
}

// Asks for the lines of record r, to be written.
inline void prefetch_record(RegObject *r)
{
    const char *p = reinterpret_cast<const char *>(r);
    for (size_t at = 0; at < sizeof(RegObject); at += 64)
        __builtin_prefetch(p + at, 1);
    __builtin_prefetch(p + sizeof(RegObject) - 1, 1);
}

RegObject *reg_object_new(void *obj, kiv_obex_info *info, kiv_symbol *ns, kiv_symbol *name)
{
    if (!info) {
        error("reg_object_new: no mobex for %s", nm(name));
        return nullptr;
    }
    RegObject *r;
    if (g_spare_count) {
        r = g_spare_records[--g_spare_count];
        // (the next one is written by the next registration)
        if (g_spare_count)
            prefetch_record(g_spare_records[g_spare_count - 1]);
        r->clients = nullptr;
        r->hadclients = false;
        r->singlemute = nullptr;
        r->smallwalks = 0;
        r->waitprev = r->waitnext = nullptr;
        r->waiting = false;
        r->unlisted = false;
    } else if (!(r = static_cast<RegObject *>(object_alloc(g_reg_class)))) {
        return nullptr;
    }
    r->name = name;
    r->name_space = ns;
    r->object = obj;
    r->count = 1;
    r->single = nullptr;
    r->singleslot = -1;
    info->reg = r;
    return r;
}

constexpr kiv_int32 kClientSlots = 13;

// A clients table: 13 slots, its first few clients kept in the table itself
// until a walk of its lists (a notice to several) or a fifth client.
kiv_hashtab *clients_table()
{
    kiv_hashtab *t = kiv::ht::new_small_with(kClientSlots, 0);
    if (t)
        hashtab_flags(t, KIV_HT_NOTOBJ | KIV_HT_NONOTIFY | kiv::ht::kStaysSmall);
    return t;
}

// The slot of a clients table a client's pointer falls in.
kiv_int32 client_slot(void *client)
{
    return kiv_int32(kiv_uint32(reinterpret_cast<uintptr_t>(client)) % kiv_uint32(kClientSlots));
}

kiv_hashtab *clients_of(RegObject *rec)
{
    return std::atomic_ref<kiv_hashtab *>(rec->clients).load(std::memory_order_acquire);
}

// Sets rec's single client: one in slot at (-1: none).
void single_set(RegObject *rec, void *one, kiv_int32 at)
{
    std::atomic_ref<void *>(rec->singlemute).store(nullptr, std::memory_order_relaxed);
    std::atomic_ref<kiv_int32>(rec->singleslot).store(at, std::memory_order_relaxed);
    std::atomic_ref<void *>(rec->single).store(at < 0 ? nullptr : one, std::memory_order_release);
}

// Sets rec's single client after a change of its clients table (under the
// registration lock).
void single_refresh(RegObject *rec)
{
    void *one = nullptr;
    kiv_int32 at = -1;
    kiv_hashtab *t = rec->clients;
    if (t && hashtab_getsize(t) == 1)
        at = kiv::ht::first_value(t, &one);
    single_set(rec, one, at);
}

RegPmap *reg_object_pmap_new(void *obj, kiv_symbol *ns, kiv_symbol *name)
{
    auto *p = static_cast<RegPmap *>(object_alloc(g_pmap_class));
    if (p) {
        p->object = obj;
        p->name = name;
        p->name_space = ns;
    }
    return p;
}

RegSubscriber *reg_object_subscriber_new(void *client, kiv_symbol *ns, kiv_symbol *name, kiv_symbol *classname)
{
    auto *s = static_cast<RegSubscriber *>(object_alloc(g_subscriber_class));
    if (s) {
        s->client = client;
        s->name_space = ns;
        s->name = name;
        s->classname = classname;
    }
    return s;
}

// The subscription entry of a pair, or null; never makes one.
RegSubscriptionEntry *reg_object_subscription_find(kiv_symbol *ns, kiv_symbol *name)
{
    kiv_hashtab *subs = g_subscriptions.load(std::memory_order_acquire);
    void *names = nullptr;
    void *e = nullptr;
    if (!subs || hashtab_lookup(subs, ns, &names) != 0 || !names)
        return nullptr;
    if (hashtab_lookup(static_cast<kiv_hashtab *>(names), name, &e) != 0)
        return nullptr;
    return static_cast<RegSubscriptionEntry *>(e);
}

// Finds or makes the entry; under the registration lock.
RegSubscriptionEntry *reg_object_subscription_get(kiv_symbol *ns, kiv_symbol *name)
{
    if (RegSubscriptionEntry *e = reg_object_subscription_find(ns, name))
        return e;
    kiv_hashtab *subs = g_subscriptions.load(std::memory_order_acquire);
    if (!subs) {
        subs = plain_table(0, 0);
        if (!subs)
            return nullptr;
        g_subscriptions.store(subs, std::memory_order_release);
    }
    void *names = nullptr;
    if (hashtab_lookup(subs, ns, &names) != 0 || !names) {
        names = plain_table(0, 0);
        if (!names)
            return nullptr;
        hashtab_store(subs, ns, names);
    }
    auto *e = static_cast<RegSubscriptionEntry *>(object_alloc(g_subentry_class));
    if (!e)
        return nullptr;
    e->name_space = ns;
    e->name = name;
    e->subscribers = plain_table(13, 0);
    hashtab_store(static_cast<kiv_hashtab *>(names), name, e);
    return e;
}

void reg_object_subscription_remove(kiv_symbol *ns, kiv_symbol *name)
{
    kiv_hashtab *subs = g_subscriptions.load(std::memory_order_acquire);
    void *names = nullptr;
    if (subs && hashtab_lookup(subs, ns, &names) == 0 && names)
        hashtab_delete(static_cast<kiv_hashtab *>(names), name);
}

kiv_hashtab *name_table_find(kiv_symbol *ns)
{
    kiv_hashtab *t = g_namespaces.load(std::memory_order_acquire);
    void *v = nullptr;
    if (!t || !ns || hashtab_lookup(t, ns, &v) != 0)
        return nullptr;
    return static_cast<kiv_hashtab *>(v);
}

// Name tables once found, by their name space's pointer: each slot is
// written once (a name table, once made, stays), the others asked of the
// table of name spaces.
struct KeptTable {
    std::atomic<kiv_symbol *> ns{nullptr};
    kiv_hashtab *table = nullptr;
    std::atomic<bool> claimed{false};
};
constexpr size_t kKeptTables = 64;
KeptTable g_kept_tables[kKeptTables];

kiv_hashtab *name_table_lookup(kiv_symbol *ns)
{
    if (!ns)
        return nullptr;
    KeptTable &k = g_kept_tables[(reinterpret_cast<uintptr_t>(ns) >> 4) % kKeptTables];
    if (k.ns.load(std::memory_order_acquire) == ns)
        return k.table;
    kiv_hashtab *t = name_table_find(ns);
    if (t && !k.claimed.exchange(true, std::memory_order_acq_rel)) {
        k.table = t;
        k.ns.store(ns, std::memory_order_release);
    }
    return t;
}

// ---- attached-to sets ----

void obex_info_addattached(void *client, void *obj)
{
    kiv_obex_info *info = obex_info_enforced(client);
    if (!info)
        return;
    if (info->attachedcount == 0) {
        info->attached = obj;
    } else if (info->attachedcount == 1) {
        kiv_linklist *l = linklist_new();
        if (!l)
            return;
        linklist_flags(l, KIV_LL_NOFREE);
        linklist_append(l, info->attached);
        linklist_append(l, obj);
        info->attached = l;
    } else {
        linklist_append(static_cast<kiv_linklist *>(info->attached), obj);
    }
    info->attachedcount++;
}

void obex_info_removeattached(void *client, void *obj)
{
    kiv_obex_info *info = obex_info_get(client);
    if (!info || info->attachedcount == 0)
        return;
    if (info->attachedcount == 1) {
        if (info->attached == obj) {
            info->attached = nullptr;
            info->attachedcount = 0;
        }
        return;
    }
    auto *l = static_cast<kiv_linklist *>(info->attached);
    if (info->attachedcount == 2) {
        // (the one left is the other of the two: the list goes without the removal)
        void *a = linklist_getindex(l, 0), *b = linklist_getindex(l, 1);
        if (a != obj && b != obj)
            return;
        info->attached = a == obj ? b : a;
        info->attachedcount = 1;
        freeobject(l);
        return;
    }
    if (linklist_chuckobject(l, obj) != 0)
        return;
    if (--info->attachedcount == 1) {
        info->attached = linklist_getindex(l, 0);
        freeobject(l);
    }
}

void reg_object_subscriber_attach(RegSubscriber *sub, RegObject *rec)
{
    if (!rec || !rec->name || !rec->object || !sub)
        return;
    if (!sub->classname || sub->classname == rsyms().empty)
        object_attach(sub->name_space, sub->name, sub->client);
    else if (object_classname(rec->object) == sub->classname)
        object_attach(sub->name_space, sub->name, sub->client);
}

using NotifyFn = void *(*)(void *, kiv_symbol *, kiv_symbol *, void *, void *);

struct Delivery {
    kiv_symbol *name;
    kiv_symbol *message;
    void *sender;
    void *data;
};

// Tells client; false when it is live with a store that keeps no notify
// method (it would never be told anything).
[[gnu::always_inline]] inline bool deliver_to(void *client, const Delivery *d)
{
    const kiv_class *c = objlive_class(client);
    if (!c)
        return true;
    // the client is live: its kept notify method is read without a second check
    kiv_obex_info *info = obex_info_live(client, c);
    kiv_method f = info && info->notifyfn != kObexNotifyUnset ? info->notifyfn : obex_notifyfn_live(client, info);
    if (f)
        fn_as<NotifyFn>(f)(client, d->name, d->message, d->sender, d->data);
    return f || !info || info->notifyfn != nullptr;
}

kiv_atom_long deliver_one(void *entry, void *arg)
{
    deliver_to(static_cast<kiv_hashtab_entry *>(entry)->value, static_cast<Delivery *>(arg));
    return 0;
}

} // namespace

// ---- internal ----

void registry_debug_set(int on)
{
    g_debug.store(on ? 1 : 0);
}

int registry_debug()
{
    return g_debug.load(std::memory_order_relaxed);
}

namespace {

// The info record of x, an object already known to be live (obex_info_get
// without the liveness check).
kiv_obex_info *info_of_live(void *x)
{
    kiv_class *c = kobj_class(x);
    return c ? obex_info_live(x, c) : nullptr;
}

void register_decrement_with(kiv_obex_info *info)
{
    if (!info || !(info->flags & KIV_OBEX_REGISTERED) || !info->reg)
        return;
    auto *r = static_cast<RegObject *>(info->reg);
    if (r->count > 1)
        r->count--;
    if (registry_debug())
        post("decrementing: %s in %p. ref count now %d", nm(r->name), static_cast<void *>(info->regnamespace),
             int(r->count));
}

// object_release_count of a live object with info record info.
bool release_count_with(kiv_obex_info *info)
{
    // (the count is atomic and retaining takes no lock: only the record's
    // count needs it)
    kiv_int32 n = __atomic_sub_fetch(&info->retaincount, 1, __ATOMIC_ACQ_REL);
    if (n >= 1) {
        RegLock lock;
        register_decrement_with(info);
        return false;
    }
    return true;
}

kiv_err unregister_live(void *x);
kiv_err notify_heard(void *x, kiv_obex_info *info, kiv_symbol *message, void *data);

// True when x's notices go on to its box (x being the box's object).
inline bool notice_goes_to_box(void *x, const kiv_obex_info *info)
{
    kiv_class *c = kobj_class(x);
    return c && (c->c_flags & KIV_CLASS_BOX) && !(c->c_flags & KIV_CLASS_UI) && info->box && info->box != x;
}

// The notice of live object x, whose info record is info: an object neither
// attached to itself nor with clients only passes it on to its box.
inline kiv_err notify_live(void *x, kiv_obex_info *info, kiv_symbol *message, void *data)
{
    if (!info)
        return 0;
    if (__builtin_expect(!(info->flags & (KIV_OBEX_SELFATTACHED | KIV_OBEX_HASCLIENTS)), 1)) {
        if (notice_goes_to_box(x, info))
            object_notify(info->box, message, data);
        return 0;
    }
    return notify_heard(x, info, message, data);
}

RegObject *record_named_live(void *obj);
kiv_err detach_record(RegObject *rec, void *client, kiv_obex_info *objinfo = nullptr);

} // namespace

void object_register_decrement(void *x)
{
    register_decrement_with(obex_info_get(x));
}

bool object_release_count(void *x)
{
    kiv_obex_info *info = obex_info_get(x);
    return info ? release_count_with(info) : true;
}

void reg_detach_all(void *x)
{
    kiv_obex_info *info = obex_info_get(x);
    if (!info || info->attachedcount == 0)
        return;
    if (registry_debug())
        post("warning: object %p was freed but was still attached to %d registered object(s)", x,
             int(info->attachedcount));
    while (info->attachedcount >= 2) {
        kiv_int32 before = info->attachedcount;
        void *first = linklist_getindex(static_cast<kiv_linklist *>(info->attached), 0);
        kiv_symbol *ns = nullptr, *name = nullptr;
        if (RegObject *rec = first ? record_named_live(first) : nullptr)
            detach_record(rec, x);
        else if (first && object_findregisteredbyptr(&ns, &name, first) == 0)
            object_detach(ns, name, x);
        if (info->attachedcount == before)
            obex_info_removeattached(x, first);
        if (info->attachedcount == before)
            break;
    }
    if (info->attachedcount == 1) {
        void *last = info->attached;
        if (object_detach_byptr(x, last) != 0 || info->attachedcount == 1) {
            info->attached = nullptr;
            info->attachedcount = 0;
        }
    } else if (info->attachedcount > 1) {
        freeobject(info->attached);
        info->attached = nullptr;
        info->attachedcount = 0;
    }
}

// ---- freeobject steps ----

bool freeobject_release(void *x)
{
    // without an info record nothing retains, names or listens to x: the
    // count, the notice and the unregistering have nothing to do
    // (x is live: freeobject checked it, and it stays so until its slot is left)
    kiv_class *c = kobj_class(x);
    void **slot = c ? obex_slot_of(x, c) : nullptr;
    void *obex = slot ? *slot : nullptr;
    // (the record kept in the table's block is fetched beside the table: the
    // count's locked step would wait for its line alone)
    if (obex)
        __builtin_prefetch(static_cast<kiv_hashtab *>(obex) + 1, 1);
    kiv_obex_info *info = obex_info_at(obex);
    const bool plain = info == nullptr;
    // (the info record's lines read next come while its count is changed;
    // the registration record while the object hears its going)
    if (!plain) {
        __builtin_prefetch(info, 1);
        __builtin_prefetch(&info->reg, 1);
    }
    if (!plain && !release_count_with(info))
        return false;
    if (!plain && info->reg)
        prefetch_record(static_cast<RegObject *>(info->reg));
    if (!plain)
        notify_live(x, info, rsyms().willfree, nullptr);
    bool box = c && (c->c_flags & KIV_CLASS_BOX);
    if (box)
        critical_enter(nullptr);
    kiv_freeing_count.fetch_add(1);
    if (!plain && unregister_live(x) != 0) {
        kiv_freeing_count.fetch_sub(1);
        if (box)
            critical_exit(nullptr);
        return false;
    }
    return true;
}

void freeobject_teardown(void *x)
{
    kiv_class *c = kobj_class(x);
    bool box = c && (c->c_flags & KIV_CLASS_BOX);
    void *ownsched = nullptr;
    // without an extension store there are no clocks, qelems or scheduler to let go
    void **slot = c ? obex_slot_of(x, c) : nullptr;
    if (slot && *slot) {
        sched_withdraw_owner_with(x, info_of_live(x)); // its clocks and queued qelems
        if (kiv_obex_info *info = info_of_live(x))
            if (info->flags & kObexOwnsScheduler)
                ownsched = info->scheduler;
        obex_release(x);
    }
    kiv_freeing_count.fetch_sub(1);
    if (box)
        critical_exit(nullptr);
    if (ownsched && ownsched != x && ownsched != scheduler_getglobal() && !object_isnogood(ownsched))
        freeobject(ownsched);
    auto *o = static_cast<kiv_object *>(x);
    while (void *out = o->o_outlet) {
        freeobject(out);
        if (o->o_outlet == out) {
            o->o_outlet = nullptr;
            break;
        }
    }
    while (kiv_inlet *in = o->o_inlet) {
        freeobject(in);
        if (o->o_inlet == in) {
            o->o_inlet = in->i_next;
            if (o->o_inlet == in)
                o->o_inlet = nullptr;
        }
    }
    eventcontext_forgetobject(x);
}

std::atomic<kiv_atom_long> kiv_freeing_count{0};

extern "C" KIV_EXPORT kiv_atom_long object_within_freeobject_count(void)
{
    return kiv_freeing_count.load();
}

// ---- name tables ----

namespace {

// Brings ns's waiting registrations into its table t (for good when the table
// is handed out).
void pending_into(kiv_symbol *ns, kiv_hashtab *t, bool for_good)
{
    if (PendingNames *p = t ? pending_of(ns) : nullptr) {
        RegLock lock;
        p->flush(t, for_good);
    }
}

kiv_hashtab *name_table_get(kiv_symbol *ns);

} // namespace

extern "C" KIV_EXPORT void *reg_object_namespace_lookup(kiv_symbol *ns)
{
    kiv_hashtab *t = name_table_lookup(ns);
    pending_into(ns, t, true);
    return t;
}

extern "C" KIV_EXPORT void *reg_object_namespace_get(kiv_symbol *ns)
{
    kiv_hashtab *t = name_table_get(ns);
    pending_into(ns, t, true);
    return t;
}

namespace {

// The name table of ns, made when there is none.
kiv_hashtab *name_table_get(kiv_symbol *ns)
{
    if (!ns || ns == rsyms().empty)
        return nullptr;
    if (kiv_hashtab *t = name_table_lookup(ns))
        return t;
    kiv_hashtab *all = g_namespaces.load(std::memory_order_acquire);
    if (!all)
        return nullptr;
    RegLock lock;
    if (kiv_hashtab *t = name_table_lookup(ns))
        return t;
    const RegSyms &s = rsyms();
    kiv_atom_long slots = 257;
    if (ns == s.box || ns == s.nobox)
        slots = 10007;
    else if (ns == s.torrel || ns == s.dictionary)
        slots = 1999;
    kiv_hashtab *t = plain_table(slots, 0);
    if (!t)
        return nullptr;
    hashtab_store(all, ns, t);
    return t;
}

} // namespace

extern "C" KIV_EXPORT kiv_symbol *symbol_unique(void)
{
    if (UniquePool *p = unique_pool(false)) {
        std::lock_guard<ShortLock> g(p->lock);
        if (p->size() > 10000) {
            kiv_symbol *s = p->pop();
            if (registry_debug())
                post("symbol_unique: reusing %s", nm(s));
            t_last_unique = s;
            return s;
        }
    }
    kiv_atom_long n = g_unique_counter.fetch_add(1) + 1;
    kiv_int32 r = random_shuffled_next();
    char text[64];
    if (r < 0 || n < 0) {
        std::snprintf(text, sizeof text, "u%03d%06lld", int(r % 1000), static_cast<long long>(n));
        return gensym(text);
    }
    // "u%03d%06lld" of r % 1000 and n, written digit by digit
    char digits[24];
    int nd = 0;
    for (unsigned long long v = static_cast<unsigned long long>(n); v || nd < 6; v /= 10)
        digits[nd++] = char('0' + v % 10);
    const int three = int(r % 1000);
    char *out = text;
    *out++ = 'u';
    *out++ = char('0' + three / 100);
    *out++ = char('0' + three / 10 % 10);
    *out++ = char('0' + three % 10);
    const bool shaped = nd == 6;
    while (nd)
        *out++ = digits[--nd];
    *out = 0;
    kiv_symbol *made = gensym(text);
    if (shaped)
        t_last_unique = made;
    return made;
}

// ---- lookups ----

namespace {

bool parse_refsym(kiv_symbol *s, kiv_symbol **ns, kiv_symbol **name)
{
    const char *t = nm(s);
    if (!refsym_prefixed(t))
        return false;
    const char *a = t + 4;
    const char *colon = std::strchr(a, ':');
    if (!colon)
        return false;
    size_t n1 = size_t(colon - a), n2 = std::strlen(colon + 1);
    if (n1 > 2047 || n2 > 2047)
        return false;
    char buf[2048];
    std::memcpy(buf, a, n1);
    buf[n1] = 0;
    *ns = gensym(buf);
    *name = gensym(colon + 1);
    return true;
}

RegObject *find_record(kiv_symbol *ns, kiv_symbol *name)
{
    if (PendingNames *p = name ? pending_of(ns) : nullptr) {
        if (RegObject *r = p->find(name))
            return r;
        if (!p->table_used())
            return nullptr;
    }
    kiv_hashtab *t = name_table_lookup(ns);
    void *v = nullptr;
    if (!t || !name || !hashtab_getsize(t) || hashtab_lookup(t, name, &v) != 0)
        return nullptr;
    return static_cast<RegObject *>(v);
}

} // namespace

extern "C" KIV_EXPORT void *object_findregistered_imp(kiv_symbol *ns, kiv_symbol *name)
{
    if (!name || name == rsyms().empty)
        return nullptr;
    kiv_symbol *ns2 = nullptr, *inner = nullptr;
    if (refsym_prefixed(nm(name)) && parse_refsym(name, &ns2, &inner)) {
        if (find_record(ns2, inner)) {
            if (ns2 != ns) {
                error("object_findregistered: looking for single sym registered object %s in namespace:%s, but found in %s",
                      nm(name), nm(ns), nm(ns2));
                return nullptr;
            }
            name = inner;
        }
    }
    return find_record(ns, name);
}

extern "C" KIV_EXPORT void *object_findregistered(kiv_symbol *ns, kiv_symbol *name)
{
    auto *r = static_cast<RegObject *>(object_findregistered_imp(ns, name));
    return r ? r->object : nullptr;
}

namespace {
RegObject *record_of_live(void *obj, kiv_obex_info **objinfo = nullptr);
} // namespace

extern "C" KIV_EXPORT kiv_err object_findregisteredbyptr(kiv_symbol **ns, kiv_symbol **name, void *x)
{
    // a live registered object's info record names its pair; the pointer map
    // holds the pairs of registrations the info records may no longer name
    if (record_of_live(x)) {
        kiv_obex_info *info = info_of_live(x);
        if (ns)
            *ns = info->regnamespace;
        if (name)
            *name = info->regname;
        return 0;
    }
    kiv_hashtab *map = g_pmap.load(std::memory_order_acquire);
    void *v = nullptr;
    if (!x || !map || !g_pmap_used.load(std::memory_order_acquire) || hashtab_lookup(map, ptrkey(x), &v) != 0 || !v)
        return KIV_ERR_GENERIC;
    auto *p = static_cast<RegPmap *>(v);
    if (ns)
        *ns = p->name_space;
    if (name)
        *name = p->name;
    return 0;
}

extern "C" KIV_EXPORT kiv_symbol *object_registered_refsym(kiv_symbol *ns, kiv_symbol *name)
{
    if (!object_findregistered(ns, name))
        return nullptr;
    char text[2048];
    std::snprintf(text, sizeof text, "obj:%s:%s", nm(ns), nm(name));
    return gensym(text);
}

extern "C" KIV_EXPORT kiv_err object_register_getnames(kiv_symbol *ns, kiv_atom_long *count, kiv_symbol ***names)
{
    if (!ns || ns == rsyms().empty)
        return KIV_ERR_GENERIC;
    kiv_hashtab *t = name_table_lookup(ns);
    if (!t) {
        if (count)
            *count = 0;
        if (names)
            *names = nullptr;
        return 0;
    }
    if (names)
        *names = nullptr;
    pending_into(ns, t, false);
    return hashtab_getkeys(t, count, names);
}

// ---- registering ----

extern "C" KIV_EXPORT kiv_err object_retain(void *x)
{
    // (a live object's store read at hand, made only when it has none)
    kiv_obex_info *info = nullptr;
    if (x && objlive_valid(x)) {
        kiv_class *c = kobj_class(x);
        void **slot = c ? obex_slot_of(x, c) : nullptr;
        if (slot && *slot)
            info = obex_info_at(*slot);
    }
    if (!info)
        info = obex_info_of(object_obex_enforce(x));
    if (!info)
        return KIV_ERR_GENERIC;
    __atomic_add_fetch(&info->retaincount, 1, __ATOMIC_ACQ_REL);
    return 0;
}

extern "C" KIV_EXPORT kiv_err object_release(void *x)
{
    freeobject(x);
    return 0;
}

extern "C" KIV_EXPORT void *object_register(kiv_symbol *ns, kiv_symbol *name, void *x)
{
    if (!x || !objlive_valid(x))
        return nullptr;
    const RegSyms &s = rsyms();
    // (x is live: its store read at hand, made only when it has none)
    kiv_class *xc = kobj_class(x);
    void **slot = xc ? obex_slot_of(x, xc) : nullptr;
    void *obex = slot && *slot ? *slot : object_obex_enforce(x);
    if (!obex)
        cpost("trying to register object, but no obex pointer\n");
    if (name == s.empty) {
        object_unregister(x);
        return x;
    }
    if (!name)
        name = symbol_unique();
    if (!ns)
        ns = s.nobox;
    if (registry_debug())
        post("registering: %s in %p", nm(name), static_cast<void *>(ns));
    // (a name as symbol_unique gave it out has its shape, no prefix)
    const bool given = name == t_last_unique;
    if (!given && refsym_prefixed(nm(name))) {
        error("object_register: trying to register object using single symbol registered object syntax %s", nm(name));
        return x;
    }
    kiv_hashtab *table = name_table_get(ns);
    if (!table)
        return nullptr;
    PendingNames *pending = pending_of(ns);
    RegObject *rec = nullptr;
    {
        RegLock lock;
        bool held = false;
        const bool alone = given && name_alone(pending);
        kiv_obex_info *info = obex_info_at(obex);
        if (info && (info->flags & KIV_OBEX_REGISTERED)) {
            if (info->regnamespace != ns) {
                error("object_register: object already registered in %s, cannot reregister in %s",
                      nm(info->regnamespace), nm(ns));
                return nullptr;
            }
            if (info->regname == name) {
                object_retain(x);
                if (info->reg)
                    static_cast<RegObject *>(info->reg)->count++;
                return x;
            }
            held = object_unregister(x) != 0;
        }
        // (find_record, in the table at hand; a name alone finds none)
        RegObject *existing = pending && !alone ? pending->find_held(name) : nullptr;
        void *found = nullptr;
        if (!existing && !alone && (!pending || pending->table_used()) && hashtab_getsize(table) &&
            hashtab_lookup(table, name, &found) == 0)
            existing = static_cast<RegObject *>(found);
        if (existing && existing->object != x) {
            void *other = existing->object;
            if (object_classname(other) != object_classname(x)) {
                freeobject(x);
                return nullptr;
            }
            if (!held)
                freeobject(x);
            object_retain(other);
            existing->count++;
            return other;
        }
        if (held) {
            void *copy = object_method(x, s.newcopy);
            if (!copy || !objlive_valid(copy))
                return nullptr;
            x = copy;
            object_obex_enforce(x);
        }
        // (the info record found above, unless x is a copy made since)
        kiv_obex_info *made = held || !info ? obex_info_get(x) : info;
        rec = reg_object_new(x, made, ns, name);
        if (!rec)
            return nullptr;
        // (the registration that takes a name symbol_unique gave out is its
        // sole one: the next under it is not)
        rec->madeunique = name == t_last_unique;
        if (rec->madeunique)
            t_last_unique = nullptr;
        else if (!g_unique_shared.load(std::memory_order_relaxed) && unique_shape(name))
            g_unique_shared.store(true, std::memory_order_relaxed);
        // (a name alone is entered by name only once a lookup asks)
        if (!pending || !pending->add(rec, !(alone && !held && rec->madeunique)))
            hashtab_store(table, name, rec);
        rec->object = x;
        if (made) {
            made->flags |= KIV_OBEX_REGISTERED;
            made->reg = rec;
            made->regnamespace = ns;
            made->regname = name;
        }
        // (the pointer map gets the pair only once the info record may stop
        // naming it, reg_pointer_entry_keep; an entry left from an earlier
        // registration of x goes, as the new pair would have replaced it)
        if (g_pmap_used.load(std::memory_order_acquire))
            hashtab_delete(g_pmap.load(), ptrkey(x));
    }
    std::vector<RegSubscriber *> waiting;
    // (a pair nobody subscribed to needs no look under the lock)
    if (reg_object_subscription_find(ns, name)) {
        RegLock lock;
        if (RegSubscriptionEntry *e = reg_object_subscription_find(ns, name); e && e->subscribers) {
            kiv_linklist *l = hashtab_tolinklist(e->subscribers, nullptr);
            if (l) {
                for (kiv_atom_long i = 0, n = linklist_getsize(l); i < n; i++)
                    waiting.push_back(static_cast<RegSubscriber *>(linklist_getindex(l, i)));
                linklist_chuck(l);
            }
        }
    }
    for (RegSubscriber *sub : waiting)
        reg_object_subscriber_attach(sub, rec);
    // (x is live still: attaching its subscribers frees nothing)
    notify_live(x, info_of_live(x), s.subscribe_attach, x);
    return x;
}

void reg_pointer_entry_keep(void *x)
{
    kiv_obex_info *info = obex_info_get(x);
    if (!info || !(info->flags & KIV_OBEX_REGISTERED) || !info->reg)
        return;
    RegLock lock;
    kiv_hashtab *map = g_pmap.load(std::memory_order_acquire);
    void *held = nullptr;
    if (!map || (g_pmap_used.load(std::memory_order_acquire) && hashtab_lookup(map, ptrkey(x), &held) == 0))
        return; // (kept already for this registration)
    // the pair registered, from the record while it is x's (a record taken
    // out of its name table by hand is gone: the info record names the pair)
    auto *rec = static_cast<RegObject *>(info->reg);
    const bool own = objlive_valid(rec) && kobj_class(rec) == g_reg_class && rec->object == x;
    kiv_symbol *ns = own ? rec->name_space : info->regnamespace;
    kiv_symbol *name = own ? rec->name : info->regname;
    RegPmap *pm = reg_object_pmap_new(x, ns, name);
    if (!pm) {
        error("object_register: could not create pointer map object for %s", nm(name));
        return;
    }
    g_pmap_used.store(true, std::memory_order_release);
    hashtab_store(map, ptrkey(x), pm);
}

extern "C" KIV_EXPORT kiv_err object_unregister(void *x)
{
    return objlive_valid(x) ? unregister_live(x) : 0;
}

namespace {

kiv_err unregister_live(void *x)
{
    kiv_obex_info *info = info_of_live(x);
    bool released = !info || __atomic_load_n(&info->retaincount, __ATOMIC_ACQUIRE) < 1;
    if (info && (info->flags & KIV_OBEX_REGISTERED) && info->reg) {
        kiv_symbol *ns = info->regnamespace, *name = info->regname;
        // (a name space with waiting registrations has its table: it was made
        // before the first of them waited)
        PendingNames *pending = name ? pending_of(ns) : nullptr;
        kiv_hashtab *table = pending ? nullptr : name_table_lookup(ns);
        if (pending || table) {
            RegLock lock;
            // (find_record, in the table at hand; a record waiting under the
            // pair the info record names is the one its name finds. Until the
            // table was used no record went by hand, so the info record's is
            // at hand)
            RegObject *rec = static_cast<RegObject *>(info->reg);
            if (!pending ||
                !((!pending->table_used() || (objlive_valid(rec) && kobj_class(rec) == g_reg_class)) &&
                  rec->waiting && rec->object == x && rec->name == name && rec->name_space == ns))
                rec = pending ? pending->find_held(name) : nullptr;
            const bool waiting = rec != nullptr;
            if (!rec && !table)
                table = name_table_lookup(ns);
            void *found = nullptr;
            if (!rec && table && name && (!pending || pending->table_used()) && hashtab_getsize(table) &&
                hashtab_lookup(table, name, &found) == 0)
                rec = static_cast<RegObject *>(found);
            if (rec) {
                if (rec->count < 2) {
                    rec->count--;
                    released = true;
                } else {
                    released = release_count_with(info);
                }
                if (registry_debug())
                    post("unregistering: %s in %p. ref count now %d", nm(name), static_cast<void *>(ns),
                         int(rec->count));
                if (rec->count >= 1)
                    return KIV_ERR_GENERIC;
                // (its neighbours in the waiting order are written as it goes)
                if (waiting) {
                    if (rec->waitprev)
                        __builtin_prefetch(&rec->waitprev->waitnext, 1);
                    if (rec->waitnext)
                        __builtin_prefetch(&rec->waitnext->waitprev, 1);
                }
                notify_live(x, info, rsyms().free, nullptr);
                if ((info->flags & KIV_OBEX_HASCLIENTS) && rec->clients) {
                    kiv_linklist *l = hashtab_tolinklist(rec->clients, nullptr);
                    if (l) {
                        for (kiv_atom_long i = 0, n = linklist_getsize(l); i < n; i++)
                            obex_info_removeattached(linklist_getindex(l, i), x);
                        linklist_chuck(l);
                    }
                } else if ((info->flags & KIV_OBEX_HASCLIENTS) && rec->single) {
                    obex_info_removeattached(rec->single, x);
                }
                info->flags &= ~kiv_uint32(KIV_OBEX_REGISTERED);
                info->reg = nullptr;
                info->regnamespace = nullptr;
                info->regname = nullptr;
                if (g_pmap_used.load(std::memory_order_acquire))
                    hashtab_delete(g_pmap.load(), ptrkey(x));
                const bool sole = rec->madeunique, unique = sole || unique_shape(name);
                // (one still waiting goes as its table entry would go)
                // (and only once: a client told of the free may have
                // unregistered x meanwhile)
                if (waiting && rec->waiting && rec->object == x && rec->name == name) {
                    pending->take(rec);
                    reg_object_drop(rec);
                } else if (table || (table = name_table_lookup(ns))) {
                    hashtab_delete(table, name);
                }
                if (unique) {
                    UniquePool *p = unique_pool(true);
                    std::lock_guard<ShortLock> g(p->lock);
                    if (!p->push(name, sole) && registry_debug())
                        post("object_unregister: unique sym %s is already in the unique pool", nm(name));
                    if (registry_debug())
                        post("object_unregister: slating unique sym %s for reuse", nm(name));
                }
                return 0;
            }
        }
        // (the registration stays as it was: the pointer map answers for it)
        reg_pointer_entry_keep(x);
    }
    if (released && info && (info->flags & KIV_OBEX_SELFATTACHED))
        notify_live(x, info_of_live(x), rsyms().free, nullptr);
    return 0;
}

} // namespace

extern "C" KIV_EXPORT kiv_symbol *object_register_unique(kiv_symbol *ns, kiv_symbol *name, void *x)
{
    if (!ns || !name || !x)
        return nullptr;
    // (a name symbol_unique gave out and nothing took is free)
    if ((name == t_last_unique && name_alone(pending_of(ns))) || !object_findregistered(ns, name)) {
        object_register(ns, name, x);
        return name;
    }
    char base[256];
    std::snprintf(base, sizeof base, "%s", nm(name));
    if (char *b = std::strchr(base, '['))
        *b = 0;
    char text[512];
    for (long i = 1;; i++) {
        std::snprintf(text, sizeof text, "%s[%ld]", base, i);
        kiv_symbol *cand = gensym(text);
        if (!object_findregistered(ns, cand)) {
            object_register(ns, cand, x);
            return cand;
        }
    }
}

// ---- attaching ----

namespace {

// object_attach once the registration record is found (objinfo: the
// registered object's info record when known).
void *attach_record(RegObject *rec, void *client, kiv_obex_info *objinfo = nullptr)
{
    void *obj = rec->object;
    kiv_obex_info *oi = objinfo ? objinfo : obex_info_get(obj);
    if (client == obj) {
        if (oi)
            oi->flags |= KIV_OBEX_SELFATTACHED;
        return obj;
    }
    if (oi) // (obex_info_setclientsflag)
        oi->flags |= KIV_OBEX_HASCLIENTS;
    RegLock lock;
    if (!rec->clients) {
        void *one = rec->single;
        if (one == client) {
            if (registry_debug())
                post("object_attach: object %p is already attached to object %p", client, obj);
            return obj;
        }
        if (!one) {
            // the sole client: its table is made with a second
            std::atomic_ref<bool>(rec->hadclients).store(true, std::memory_order_release);
            single_set(rec, client, client_slot(client));
            obex_info_addattached(client, obj);
            return obj;
        }
        kiv_hashtab *t = clients_table();
        if (!t)
            return obj;
        hashtab_storeflags(t, ptrkey(one), one, KIV_HT_NOTOBJ);
        std::atomic_ref<kiv_hashtab *>(rec->clients).store(t, std::memory_order_release);
    }
    // (a client there already is stored over itself, where it is: the count
    // answers whether it was there)
    const kiv_atom_long before = hashtab_getsize(rec->clients);
    hashtab_storeflags(rec->clients, ptrkey(client), client, KIV_HT_NOTOBJ);
    if (hashtab_getsize(rec->clients) == before) {
        if (registry_debug())
            post("object_attach: object %p is already attached to object %p", client, obj);
    } else {
        single_refresh(rec);
        obex_info_addattached(client, obj);
    }
    return obj;
}

// object_detach once the registration record is found.
kiv_err detach_record(RegObject *rec, void *client, kiv_obex_info *objinfo)
{
    void *obj = rec->object;
    kiv_obex_info *oi = objinfo ? objinfo : obex_info_get(obj);
    const auto clients_off = [oi] { // (obex_info_setclientsflag)
        if (oi)
            oi->flags &= ~kiv_uint32(KIV_OBEX_HASCLIENTS);
    };
    const auto detached = [client, obj](bool was) {
        if (was)
            obex_info_removeattached(client, obj);
        else if (registry_debug())
            post("object_detach: object %p wasn't attached to object %p", client, obj);
        return kiv_err(0);
    };
    if (client == obj) {
        if (oi)
            oi->flags &= ~kiv_uint32(KIV_OBEX_SELFATTACHED);
        return 0;
    }
    if (!clients_of(rec) && !std::atomic_ref<bool>(rec->hadclients).load(std::memory_order_acquire)) {
        clients_off();
        return KIV_ERR_GENERIC;
    }
    RegLock lock;
    if (!rec->clients) {
        // none or a sole client, kept without a table
        const bool was = client && rec->single == client;
        if (was)
            single_set(rec, nullptr, -1);
        if (!rec->single)
            clients_off();
        return detached(was);
    }
    // (the removal answers whether client was there)
    const bool was = hashtab_chuckkey(rec->clients, ptrkey(client)) == 0;
    if (was)
        single_refresh(rec);
    if (hashtab_getsize(rec->clients) == 0)
        clients_off();
    return detached(was);
}

// The registration record of a live registered object, as its name would find
// it (the info record names the same registration); null when obj is not live
// or not registered.
RegObject *record_of_live(void *obj, kiv_obex_info **objinfo)
{
    if (!obj || !objlive_valid(obj))
        return nullptr;
    kiv_obex_info *info = info_of_live(obj);
    if (!info || !(info->flags & KIV_OBEX_REGISTERED) || !info->reg || !info->regname)
        return nullptr;
    auto *rec = static_cast<RegObject *>(info->reg);
    if (rec->object != obj)
        return nullptr;
    if (objinfo)
        *objinfo = info;
    return rec;
}

// record_of_live when the info record still names the pair registered, so
// that the lookup by that name finds the same record.
RegObject *record_named_live(void *obj)
{
    RegObject *rec = record_of_live(obj);
    if (!rec)
        return nullptr;
    kiv_obex_info *info = info_of_live(obj);
    return info->regname == rec->name && info->regnamespace == rec->name_space ? rec : nullptr;
}

} // namespace

extern "C" KIV_EXPORT void *object_attach(kiv_symbol *ns, kiv_symbol *name, void *client)
{
    auto *rec = static_cast<RegObject *>(object_findregistered_imp(ns, name));
    if (!rec || !client)
        return nullptr;
    return attach_record(rec, client);
}

extern "C" KIV_EXPORT kiv_err object_detach(kiv_symbol *ns, kiv_symbol *name, void *client)
{
    auto *rec = static_cast<RegObject *>(object_findregistered_imp(ns, name));
    if (!rec || !client)
        return KIV_ERR_GENERIC;
    return detach_record(rec, client);
}

extern "C" KIV_EXPORT kiv_err object_attach_byptr(void *client, void *registered)
{
    kiv_obex_info *info = nullptr;
    if (RegObject *rec = record_of_live(registered, &info)) {
        if (client)
            attach_record(rec, client, info);
        return 0;
    }
    kiv_symbol *ns = nullptr, *name = nullptr;
    if (object_findregisteredbyptr(&ns, &name, registered) != 0) {
        error("object_attach_byptr: %s is not registered. trying to attach %s", nm(object_classname(registered)),
              nm(object_classname(client)));
        return KIV_ERR_GENERIC;
    }
    object_attach(ns, name, client);
    return 0;
}

extern "C" KIV_EXPORT kiv_err object_attach_byptr_register(void *client, void *registered, kiv_symbol *ns)
{
    kiv_obex_info *info = nullptr;
    RegObject *rec = record_of_live(registered, &info);
    if (!rec) {
        kiv_symbol *rns = nullptr, *name = nullptr;
        if (object_findregisteredbyptr(&rns, &name, registered) != 0) {
            object_register(ns, symbol_unique(), registered);
            if (!(rec = record_of_live(registered, &info))) {
                if (object_findregisteredbyptr(&rns, &name, registered) != 0)
                    return 0;
                object_attach(rns, name, client);
                return 0;
            }
        } else {
            object_attach(rns, name, client);
            return 0;
        }
    }
    if (client)
        attach_record(rec, client, info);
    return 0;
}

extern "C" KIV_EXPORT kiv_err object_detach_byptr(void *client, void *registered)
{
    kiv_obex_info *info = nullptr;
    if (RegObject *rec = record_of_live(registered, &info)) {
        if (client)
            detach_record(rec, client, info);
        return 0;
    }
    kiv_symbol *ns = nullptr, *name = nullptr;
    if (object_findregisteredbyptr(&ns, &name, registered) != 0)
        return KIV_ERR_GENERIC;
    object_detach(ns, name, client);
    return 0;
}

// ---- subscribing ----

extern "C" KIV_EXPORT void *object_subscribe(kiv_symbol *ns, kiv_symbol *name, kiv_symbol *classname, void *client)
{
    if (!client)
        return nullptr;
    {
        RegLock lock;
        RegSubscriptionEntry *e = reg_object_subscription_get(ns, name);
        if (!e || !e->subscribers)
            return nullptr;
        void *v = nullptr;
        if (hashtab_lookup(e->subscribers, ptrkey(client), &v) == 0)
            return nullptr;
        RegSubscriber *sub = reg_object_subscriber_new(client, ns, name, classname);
        if (!sub)
            return nullptr;
        hashtab_store(e->subscribers, ptrkey(client), sub);
    }
    void *obj = object_attach(ns, name, client);
    if (obj) {
        kiv_symbol *regname = nullptr;
        object_obex_getregname(obj, nullptr, &regname);
        if (kiv_method f = object_getnotifyfn(client))
            fn_as<NotifyFn>(f)(client, regname, rsyms().subscribe_attach, obj, obj);
    }
    return obj;
}

extern "C" KIV_EXPORT kiv_err object_unsubscribe(kiv_symbol *ns, kiv_symbol *name, kiv_symbol *, void *client)
{
    if (!client)
        return KIV_ERR_GENERIC;
    bool empty = false;
    {
        RegLock lock;
        RegSubscriptionEntry *e = reg_object_subscription_find(ns, name);
        void *v = nullptr;
        if (!e || !e->subscribers || hashtab_lookup(e->subscribers, ptrkey(client), &v) != 0)
            return KIV_ERR_GENERIC;
        hashtab_delete(e->subscribers, ptrkey(client));
    }
    object_detach(ns, name, client);
    {
        RegLock lock;
        RegSubscriptionEntry *e = reg_object_subscription_find(ns, name);
        empty = e && (!e->subscribers || hashtab_getsize(e->subscribers) == 0);
        if (empty)
            reg_object_subscription_remove(ns, name);
    }
    return 0;
}

// ---- notifying ----

extern "C" KIV_EXPORT kiv_err object_notify(void *x, kiv_symbol *message, void *data)
{
    if (!x || !objlive_valid(x))
        return KIV_ERR_GENERIC;
    return notify_live(x, info_of_live(x), message, data);
}

kiv_err object_notify_live(void *x, kiv_symbol *message, void *data)
{
    return notify_live(x, info_of_live(x), message, data);
}

bool registration_letting_go(void *x)
{
    kiv_obex_info *info = x && objlive_valid(x) ? info_of_live(x) : nullptr;
    auto *rec = info && (info->flags & KIV_OBEX_REGISTERED) ? static_cast<RegObject *>(info->reg) : nullptr;
    return rec && __atomic_load_n(&rec->count, __ATOMIC_ACQUIRE) < 1;
}

bool object_notify_reaches_nobody(void *x)
{
    // object_notify's steps, followed without calling anything
    for (int depth = 0; depth < 16; depth++) {
        if (!x || !objlive_valid(x))
            return true;
        kiv_obex_info *info = info_of_live(x);
        if (!info)
            return true;
        if (info->flags & (KIV_OBEX_SELFATTACHED | KIV_OBEX_HASCLIENTS))
            return false;
        kiv_class *c = kobj_class(x);
        if (!(c && (c->c_flags & KIV_CLASS_BOX) && !(c->c_flags & KIV_CLASS_UI) && info->box && info->box != x))
            return true;
        x = info->box;
    }
    return false;
}

bool object_notify_reaches_only(void *x, void *const *known, int n)
{
    if (!x || !objlive_valid(x))
        return true;
    kiv_obex_info *info = info_of_live(x);
    if (!info)
        return true;
    const int count = std::max(n, 0);
    // (x among known: its own notify method, which its self-attachment calls, is known)
    if ((info->flags & KIV_OBEX_SELFATTACHED) && std::find(known, known + count, x) == known + count)
        return false;
    kiv_class *c = kobj_class(x);
    if (c && (c->c_flags & KIV_CLASS_BOX) && !(c->c_flags & KIV_CLASS_UI) && info->box && info->box != x &&
        !object_notify_reaches_nobody(info->box))
        return false;
    if (!(info->flags & KIV_OBEX_HASCLIENTS) || !info->reg)
        return true;
    auto *rec = static_cast<RegObject *>(info->reg);
    // a table of one client keeps it beside the table
    if (void *one = std::atomic_ref<void *>(rec->single).load(std::memory_order_acquire))
        return std::find(known, known + count, one) != known + count;
    RegLock lock;
    kiv_hashtab *clients = rec->clients;
    if (!clients)
        return true;
    const kiv_atom_long held = hashtab_getsize(clients);
    if (held > n)
        return false;
    kiv_atom_long among = 0;
    for (int i = 0; i < n; i++) {
        void *v = nullptr;
        if (known[i] && hashtab_lookup(clients, ptrkey(known[i]), &v) == 0)
            among++;
    }
    return among == held;
}

namespace {

// Tells the clients in the slots from `from` on as a walk of the table's slot
// lists does. A small table's clients are told from its own entries (for its
// first few such notices) while each slot reached holds one: the list walk's
// successor would be none, so a client attached meanwhile to a slot already
// passed is not told, and the walk goes on with the table as it is then. A
// slot holding several, or a table that moved into slot lists meanwhile, is
// walked in its lists.
void deliver_from(RegObject *rec, kiv_hashtab *clients, kiv_int32 from, Delivery *d)
{
    const bool small = std::atomic_ref<kiv_int32>(rec->smallwalks).load(std::memory_order_relaxed) < kSmallWalks;
    if (small)
        std::atomic_ref<kiv_int32>(rec->smallwalks).fetch_add(1, std::memory_order_relaxed);
    for (; small;) {
        kiv_int32 count = 0;
        void *one = nullptr;
        const kiv_int32 at = kiv::ht::small_slot_after(clients, from - 1, &count, &one);
        if (at == -1)
            return;
        if (at == -2)
            break;
        if (count != 1) {
            from = at;
            break;
        }
        deliver_to(one, d);
        from = at + 1;
    }
    if (kiv_linklist **slot = kiv::ht::slot_lists(clients))
        for (kiv_int32 i = from; i < clients->slots; i++)
            if (kiv_linklist *l = std::atomic_ref<kiv_linklist *>(slot[i]).load(std::memory_order_acquire))
                linklist_funall(l, deliver_one, d);
}

[[gnu::noinline]] kiv_err notify_heard(void *x, kiv_obex_info *info, kiv_symbol *message, void *data)
{
    Delivery d{info->regname, message, x, data};
    if (info->flags & KIV_OBEX_SELFATTACHED) {
        // (the record keeps the notify method once it was looked up)
        kiv_method f = info->notifyfn != kObexNotifyUnset ? info->notifyfn : obex_notifyfn_live(x, info);
        if (f)
            fn_as<NotifyFn>(f)(x, d.name, message, x, data);
    }
    if ((info->flags & KIV_OBEX_HASCLIENTS) && info->reg) {
        auto *rec = static_cast<RegObject *>(info->reg);
        kiv_hashtab *clients = clients_of(rec);
        if (clients || std::atomic_ref<void *>(rec->single).load(std::memory_order_acquire)) {
            kiv_int32 from = 0;
            // A sole client is told without walking the table. The walk would
            // then go on with the slots after its own: a client attached
            // meanwhile hears the notice exactly when the walk reaches it.
            if (void *one = std::atomic_ref<void *>(rec->single).load(std::memory_order_acquire)) {
                const kiv_int32 at = std::atomic_ref<kiv_int32>(rec->singleslot).load(std::memory_order_relaxed);
                if (at >= 0 && std::atomic_ref<void *>(rec->singlemute).load(std::memory_order_acquire) != one &&
                    !deliver_to(one, &d)) {
                    // muted while the sole client's store says so (a client
                    // freed or attached anew clears the mark); only when the
                    // registration lock is free at once, as a caller may hold
                    // locks of its own
                    if (critical_tryenter(nullptr) == 0) {
                        kiv_obex_info *ci = obex_info_get(one);
                        if (std::atomic_ref<void *>(rec->single).load(std::memory_order_relaxed) == one && ci &&
                            ci->notifyfn == nullptr)
                            std::atomic_ref<void *>(rec->singlemute).store(one, std::memory_order_release);
                        critical_exit(nullptr);
                    }
                }
                if (at >= 0) {
                    if (std::atomic_ref<void *>(rec->single).load(std::memory_order_acquire) == one)
                        from = kClientSlots;
                    else
                        from = at + 1;
                }
                // (a sole client's table may be made meanwhile, with a second)
                clients = clients_of(rec);
            }
            if (clients && from < clients->slots)
                deliver_from(rec, clients, from, &d);
        }
    }
    if (notice_goes_to_box(x, info))
        object_notify(info->box, message, data);
    return 0;
}

} // namespace

// ---- start-up ----

bool registered_object_tables_make()
{
    kiv_hashtab *ns = plain_table(0, 0);
    if (!ns)
        return false;
    g_namespaces.store(ns, std::memory_order_release);
    kiv_hashtab *map = plain_table(3499, 0);
    if (!map)
        return false;
    g_pmap.store(map, std::memory_order_release);
    return true;
}

kiv_err reg_object_classinit()
{
    g_reg_class = class_new("reg_object", nullptr, kmeth(reg_free), sizeof(RegObject), nullptr, 0);
    g_pmap_class = class_new("reg_object_pmap", nullptr, nullptr, sizeof(RegPmap), nullptr, 0);
    g_subentry_class = class_new("reg_object_subscription_entry", nullptr, kmeth(subentry_free),
                                 sizeof(RegSubscriptionEntry), nullptr, 0);
    g_subscriber_class = class_new("reg_object_subscriber", nullptr, nullptr, sizeof(RegSubscriber), nullptr, 0);
    if (!g_reg_class || !g_pmap_class || !g_subentry_class || !g_subscriber_class)
        return KIV_ERR_OUT_OF_MEM;
    if (void *a = attr_offset_new("refcount", gensym("long"), 0, nullptr, nullptr, offsetof(RegObject, count)))
        class_addattr(g_reg_class, a);
    for (kiv_class *c : {g_reg_class, g_pmap_class, g_subentry_class, g_subscriber_class}) {
        c->c_obexoffset = -1; // records carry no obex of their own
        class_register(rsyms().nobox, c);
    }
    return 0;
}
