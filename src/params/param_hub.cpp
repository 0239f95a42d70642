// The parameter hub ("param_hub"): the registry of every parameter below a
// hub holder patcher, its two parameter sets (gathered, then swapped in),
// the nested-hub purge, the automation buffers and what is let go after the
// next tick, the hub's notifications and its method table.
#include "params/param_hub.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_parameter.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systhread.h>

#include "containers/container_seams.h"
#include "containers/hooks.h"
#include "kernel/builtin.h"
#include "params/param_symbols.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using kiv::params::psym;
namespace P = kiv::params;

namespace {

using H = kiv_param_hub;
using R = kiv_param_object;
using Set = kiv_param_hub_set;

kiv_class *g_class = nullptr;

void *obex_entry(void *x, kiv_symbol *key)
{
    void *v = nullptr;
    return x && object_obex_lookup(x, key, &v) == 0 ? v : nullptr;
}

// "__parameter_%p" of p, kept for the last holder asked on this thread (the
// text of an address always gives the same symbol).
kiv_symbol *holder_symbol(void *p)
{
    if (!p)
        return gensym("");
    thread_local void *last = nullptr;
    thread_local kiv_symbol *sym = nullptr;
    if (p == last && sym)
        return sym;
    char name[256];
    std::snprintf(name, sizeof name, "__parameter_%p", p);
    sym = gensym(name);
    last = p;
    return sym;
}

kiv_symbol *ns_parameter()
{
    return KIV_PSYM("\"parameter\"");
}

// (a live object of the class named "param_object": its class read once)
bool is_record(void *x)
{
    const kiv_class *c = x ? objlive_class(x) : nullptr;
    return c && c->c_sym == psym(P::k_param_object);
}

// A record is automatable when it has an owner, a numeric type, is live and
// "Automated and Stored".
bool automatable(const R *r)
{
    return r->owner && r->type < 3 && r->bogus == 0 && r->invisible == 0;
}

using List = kiv::params::RecordList;

// Asks for the lines of r that a gathering and a swap read.
void ask_lines(const R *r)
{
    __builtin_prefetch(&r->owner);
    __builtin_prefetch(&r->order);
    __builtin_prefetch(&r->bogus);
    __builtin_prefetch(&r->invisible);
    __builtin_prefetch(&r->listposition);
}

// The order of a set: by parameter_order, then by long name as strcmp
// orders it, stable. A record's place in it is read from the record once,
// as two words compared in turn: its order (sign bit turned), its long
// name's first 8 bytes (the first one highest, 0 after its end) and its
// place before the sort. A sort compares these and reads a name's text only
// past 8 equal bytes.
struct SortKey {
    uint64_t hi, lo;
};

const char *name_of(const R *r)
{
    return r->longname ? r->longname->name : "";
}

SortKey sort_key(const R *r, kiv_int32 at)
{
    const char *s = name_of(r);
    uint64_t head = 0;
    for (int i = 0; i < 8 && s[i]; i++)
        head |= uint64_t(static_cast<unsigned char>(s[i])) << (56 - 8 * i);
    const uint64_t order = uint32_t(r->order) ^ 0x80000000u;
    return {order << 32 | head >> 32, head << 32 | uint32_t(at)};
}

bool key_less(const SortKey &x, const SortKey &y)
{
    return x.hi != y.hi ? x.hi < y.hi : x.lo < y.lo;
}

uint64_t key_head(const SortKey &k)
{
    return k.hi << 32 | k.lo >> 32;
}

size_t key_at(const SortKey &k)
{
    return size_t(uint32_t(k.lo));
}

// Byte d of the 12 that order a key, the lowest first.
unsigned key_byte(const SortKey &k, int d)
{
    return unsigned(d < 4 ? k.lo >> (32 + 8 * d) : k.hi >> (8 * (d - 4))) & 0xff;
}

// The keys made in the order of their places, sorted by a pass for each
// byte that differs among them, the lowest first (each pass keeps the
// order of equal bytes, so equal keys stay in the order of their places).
void radix_sort(std::vector<SortKey> &keys)
{
    const size_t n = keys.size();
    if (n < 64) {
        std::sort(keys.begin(), keys.end(), key_less);
        return;
    }
    std::vector<uint32_t> counts(12 * 256, 0);
    for (const SortKey &k : keys)
        for (int d = 0; d < 12; d++)
            counts[size_t(d) * 256 + key_byte(k, d)]++;
    std::vector<SortKey> other(n);
    SortKey *from = keys.data(), *to = other.data();
    for (int d = 0; d < 12; d++) {
        uint32_t *c = &counts[size_t(d) * 256];
        if (c[key_byte(from[0], d)] == n)
            continue; // every key has this byte
        for (uint32_t b = 0, sum = 0; b < 256; b++) {
            const uint32_t x = c[b];
            c[b] = sum;
            sum += x;
        }
        for (size_t i = 0; i < n; i++)
            to[c[key_byte(from[i], d)]++] = from[i];
        std::swap(from, to);
    }
    if (from != keys.data())
        std::copy(from, from + n, keys.data());
}

// Sorts the keys of the records from[], made in the order of their
// places; the keys that agree on the order and on 8 bytes of names that
// go on are then sorted by the rest.
void sort_keys(std::vector<SortKey> &keys, const R *const *from)
{
    radix_sort(keys);
    for (size_t i = 0, n = keys.size(); i + 1 < n;) {
        size_t j = i + 1;
        if (const uint64_t head = key_head(keys[i]); head & 0xff)
            while (j < n && keys[j].hi == keys[i].hi && key_head(keys[j]) == head)
                j++;
        if (j - i > 1)
            std::sort(keys.begin() + std::ptrdiff_t(i), keys.begin() + std::ptrdiff_t(j),
                      [from](const SortKey &x, const SortKey &y) { // (names of 8 bytes and more)
                          const char *a = from[key_at(x)]->longname->name, *b = from[key_at(y)]->longname->name;
                          const int c = std::strcmp(a + 8, b + 8);
                          return c ? c < 0 : key_at(x) < key_at(y);
                      });
        i = j;
    }
}

void sort_list(List *l)
{
    if (!l || l->size() < 2)
        return;
    const List was = *l;
    std::vector<SortKey> keys;
    keys.reserve(was.size());
    for (R *r : was)
        keys.push_back(sort_key(r, kiv_int32(keys.size())));
    sort_keys(keys, was.data());
    R **out = l->data();
    for (const SortKey &k : keys)
        *out++ = was[key_at(k)];
}

// Every record of the name table, in the table's order.
List table_records(kiv_hashtab *names)
{
    List v;
    if (names)
        hashtab_funall(
            names,
            [](void *obj, void *arg) -> kiv_atom_long {
                auto *en = static_cast<kiv_hashtab_entry *>(obj);
                if (is_record(en->value))
                    static_cast<List *>(arg)->push_back(static_cast<R *>(en->value));
                return 0;
            },
            &v);
    return v;
}

kiv_int32 index_in(const List *l, const R *r)
{
    if (!l)
        return -1;
    auto it = std::find(l->begin(), l->end(), r);
    return it == l->end() ? -1 : kiv_int32(it - l->begin());
}

kiv_int32 size_of(const List *l)
{
    return l ? kiv_int32(l->size()) : 0;
}

Set *other_set(H *h)
{
    Set *c = h->current.load(std::memory_order_acquire);
    return c == &h->sets[0] ? &h->sets[1] : &h->sets[0];
}

// Counts the changes of any record list's members (the name indexes check it).
std::atomic<uint64_t> g_list_changes{1};

void list_changed()
{
    g_list_changes.fetch_add(1, std::memory_order_relaxed);
}

// A list of records holding one reference to each.
List *records_list()
{
    return new List;
}

void list_add(List *l, R *r, kiv_int32 at = -1)
{
    object_retain(r);
    list_changed();
    if (at < 0 || at >= kiv_int32(l->size()))
        l->push_back(r);
    else
        l->insert(l->begin() + at, r);
}

// Lets go of the list and its references.
void list_free(List *&l)
{
    if (!l)
        return;
    list_changed();
    List was;
    was.swap(*l);
    delete l;
    l = nullptr;
    for (R *r : was)
        if (r) // (null: a set that followed took its reference)
            object_release(r);
}

// ---- buffers and what waits for the next tick ----

kiv_param_autopair *pair_new(kiv_int32 n)
{
    auto *p = new (std::nothrow) kiv_param_autopair;
    if (!p)
        return nullptr;
    for (kiv_param_autobuffer &b : p->buffer) {
        b.capacity = std::max<kiv_int32>(n, 0);
        b.slots = b.capacity ? new (std::nothrow) kiv_param_autoslot[size_t(b.capacity)] : nullptr;
        if (!b.slots)
            b.capacity = 0;
    }
    return p;
}

void pair_free(kiv_param_autopair *p)
{
    if (!p)
        return;
    for (kiv_param_autobuffer &b : p->buffer)
        delete[] b.slots;
    delete p;
}

void retire(H *h, kiv_param_object *r, kiv_param_autopair *p, std::atomic<R *> *indexed = nullptr)
{
    if (!r && !p && !indexed)
        return;
    std::lock_guard<std::mutex> g(*h->retirelock);
    h->retired->push_back({r, p, indexed, h->ticks.load(), h->swaps});
}

void release_record(void *r, kiv_symbol *, short, kiv_atom *)
{
    object_release(r);
}

void drop(const kiv_param_retired &e)
{
    pair_free(e.pair);
    delete[] e.indexed;
    if (!e.record)
        return;
    // a record is freed on the main thread, also when a host's tick lets it go
    if (systhread_ismainthread())
        object_release(e.record);
    else
        defer_low(e.record, release_record, nullptr, 0, nullptr);
}

// Frees what was let go before this tick (by_tick) or before the last swap
// when no host device ticks.
void reclaim(H *h, bool by_tick, uint64_t tick)
{
    std::vector<kiv_param_retired> due;
    {
        std::lock_guard<std::mutex> g(*h->retirelock);
        auto &v = *h->retired;
        auto keep = std::stable_partition(v.begin(), v.end(), [&](const kiv_param_retired &e) {
            return by_tick ? e.tick >= tick : e.swap + 1 >= h->swaps;
        });
        due.assign(keep, v.end());
        v.erase(keep, v.end());
    }
    for (const kiv_param_retired &e : due)
        drop(e);
}

void reclaim_all(H *h)
{
    std::vector<kiv_param_retired> due;
    {
        std::lock_guard<std::mutex> g(*h->retirelock);
        due.swap(*h->retired);
    }
    for (const kiv_param_retired &e : due)
        drop(e);
}

// Empties every slot of the pair's buffers that holds r.
void unqueue(kiv_param_autopair *p, R *r)
{
    if (!p)
        return;
    for (kiv_param_autobuffer &b : p->buffer)
        for (kiv_int32 i = 0; i < b.capacity; i++) {
            R *want = r;
            if (b.slots[i].record.compare_exchange_strong(want, nullptr))
                b.pending.fetch_sub(1);
        }
}

// ---- sets ----

kiv_atom_long collect(void *x, void *arg)
{
    static_cast<std::vector<void *> *>(arg)->push_back(x);
    return 0;
}

void detach_set(H *h, Set *s)
{
    if (s->params) {
        // in the order the hub's attached-to list holds them, so that each
        // is found at its head; then the rest (the set's reference keeps
        // every record live)
        std::unordered_set<void *> left(s->params->begin(), s->params->end());
        std::vector<void *> order;
        if (kiv_obex_info *info = obex_info_get(h); info && info->attachedcount > 1 && info->attached)
            linklist_funall(static_cast<kiv_linklist *>(info->attached), collect, &order);
        for (void *x : order)
            if (left.erase(x))
                object_detach_byptr(h, x);
        for (R *r : *s->params)
            if (left.erase(r))
                object_detach_byptr(h, r);
    }
    for (kiv_int32 i = 0; s->remotes && i < s->remotecount; i++)
        if (void *x = s->remotes[i]; x && !object_isnogood(x))
            object_detach_byptr(h, x);
    s->attached = 0;
}

kiv_atom_long detach_from(void *x, void *h)
{
    object_detach_byptr(h, x);
    return 0;
}

// The hub goes: it detaches from everything it is still attached to (its
// sets' records and remotes among them) in the order of its attached-to
// list, before the sets let go.
void detach_going(H *h)
{
    kiv_obex_info *info = obex_info_get(h);
    if (!info || info->attachedcount == 0 || !info->attached)
        return;
    // (a list is taken whole, under the registry's lock that guards it: each
    // detach then finds the hub attached to nothing and leaves the list
    // alone, and it goes in one piece)
    critical_enter(nullptr);
    const kiv_int32 n = info->attachedcount;
    void *held = info->attached;
    if (n > 1) {
        info->attached = nullptr;
        info->attachedcount = 0;
    }
    critical_exit(nullptr);
    if (n == 1) {
        object_detach_byptr(h, held);
    } else if (n > 1 && held) {
        auto *l = static_cast<kiv_linklist *>(held);
        linklist_funall(l, detach_from, h); // (no one else reaches the list now)
        freeobject(l);
    }
}

void attach_remotes(H *h, Set *s)
{
    for (kiv_int32 i = 0; s->remotes && i < s->remotecount; i++)
        if (void *x = s->remotes[i]; x && !object_isnogood(x)) {
            object_attach_byptr_register(h, x, KIV_PSYM("nobox"));
            object_method(x, KIV_PSYM("index"), reinterpret_cast<void *>(kiv_atom_long(i)));
        }
    s->attached = 1;
}

void attach_set(H *h, Set *s)
{
    if (s->attached)
        return;
    if (s->params)
        for (R *r : *s->params)
            object_attach_byptr(h, r);
    attach_remotes(h, s);
}

// A reference of the old set that the new one takes: its place there.
struct Adopted {
    size_t at;
    R *r;
};

// The new set takes the references of o's places in adopted (one that no
// longer holds its record gives a new one).
void take_references(Set *o, const std::vector<Adopted> &adopted)
{
    for (const Adopted &a : adopted)
        if (o->params && a.at < o->params->size() && (*o->params)[a.at] == a.r)
            (*o->params)[a.at] = nullptr;
        else
            object_retain(a.r);
}

// The swap from o to t attaches to the records only t lists and detaches
// from those only o lists. By slot: each record of t was just given its
// place in t (listposition) and t lists none twice, so a record of o is in
// t when that place holds it.
// adopted: t took no references; each record of both takes one o holds
// (its place in o, listed here), the others get one.
void move_by_slot(H *h, Set *o, Set *t, std::vector<Adopted> *adopted)
{
    const List &now = *t->params;
    std::vector<char> kept(now.size(), 0);
    std::vector<R *> gone;
    if (o->params)
        for (size_t i = 0; i < o->params->size(); i++) {
            R *r = (*o->params)[i];
            if (const kiv_int32 at = r->listposition; at >= 0 && size_t(at) < now.size() && now[size_t(at)] == r) {
                if (adopted && !kept[size_t(at)])
                    adopted->push_back({i, r});
                kept[size_t(at)] = 1;
            } else {
                gone.push_back(r);
            }
        }
    for (size_t i = 0; i < now.size(); i++)
        if (!kept[i]) {
            if (adopted)
                object_retain(now[i]);
            object_attach_byptr(h, now[i]);
        }
    std::sort(gone.begin(), gone.end(), std::less<R *>());
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
    for (R *r : gone)
        object_detach_byptr(h, r);
}

// By address: o's records once each; each is marked when t lists it (a
// record t lists again is attached again).
void move_by_address(H *h, Set *o, Set *t)
{
    List was = o->params ? *o->params : List();
    std::sort(was.begin(), was.end(), std::less<R *>());
    was.erase(std::unique(was.begin(), was.end()), was.end());
    std::vector<char> listed(was.size(), 0);
    if (t->params)
        for (R *r : *t->params) {
            auto it = std::lower_bound(was.begin(), was.end(), r, std::less<R *>());
            if (it != was.end() && *it == r && !listed[size_t(it - was.begin())])
                listed[size_t(it - was.begin())] = 1;
            else
                object_attach_byptr(h, r);
        }
    for (size_t i = 0; i < was.size(); i++)
        if (!listed[i])
            object_detach_byptr(h, was[i]);
}

// The index array is read by host threads: it is let go only after the
// next tick, with the pair it was swapped out with.
void clear_set(Set *s, std::vector<std::atomic<R *> *> *arrays)
{
    list_free(s->params); // one release per record
    if (s->indexed) {
        if (arrays)
            arrays->push_back(s->indexed);
        else
            delete[] s->indexed;
        s->indexed = nullptr;
    }
    sysmem_freeptr(s->remotes);
    s->remotes = nullptr;
    if (s->filetable) {
        hashtab_chuck(s->filetable);
        s->filetable = nullptr;
    }
    if (s->filelist) {
        linklist_chuck(s->filelist);
        s->filelist = nullptr;
    }
    s->indexedcount.store(-1);
    s->remotecount = s->filecount = -1;
}

// ---- registry ----

// Unregisters the name table of hub holder p: the table lets its records go.
void unregister_names(H *h, void *p)
{
    kiv_symbol *key = holder_symbol(p);
    auto *names = static_cast<kiv_hashtab *>(object_findregistered(ns_parameter(), key));
    if (!names)
        return;
    object_obex_chuck(p, psym(P::k_u_parameter_hash));
    if (h->heard == names)
        h->heard = nullptr;
    object_detach_byptr(h, names);
    object_unregister(names);
    if (auto *rev = reinterpret_cast<kiv_hashtab *>(key->thing); rev && !object_isnogood(rev))
        freeobject(rev);
    key->thing = nullptr;
    // one release for each record the table held: its free gives them, and a
    // table held elsewhere too is emptied first
    if (object_obex_getretaincount(names) > 1)
        hashtab_clear(names);
    freeobject(names);
}

// The nested-hub purge: hubs of patchers below that are not hub holders go.
kiv_atom_long purge_one(void *p, void *arg)
{
    auto *h = static_cast<H *>(arg);
    if (p == h->owner || jpatcher_get_hubholder(p) == p)
        return 0;
    auto *nested = static_cast<H *>(obex_entry(p, psym(P::k_u_parameter_hub)));
    if (!nested || !P::is_hub(nested))
        return 0;
    unregister_names(nested, p);
    object_obex_chuck(p, psym(P::k_u_parameter_hub));
    freeobject(nested);
    return 0;
}

void purge_nested(H *h)
{
    if (!h->owner || jpatcher_get_hubholder(h->owner) != h->owner)
        return;
    kiv_atom_long result = 0;
    object_method(h->owner, KIV_PSYM("traverse"), reinterpret_cast<void *>(&purge_one), h, &result);
}

void purge_deferred(H *h, kiv_symbol *, short, kiv_atom *)
{
    if (!h->purgedeferred)
        return; // a "loadbang_start" ran it first
    h->purgedeferred = 0;
    purge_nested(h);
}

void send_pupdate(H *h)
{
    if (h->owner && !h->inload)
        object_method(h->owner, KIV_PSYM("pupdate"));
}

// ---- the hub's entries ----

// The place in l of its first record with the long name, or -1 (four at a
// time: the walk is over every record of a set that lacks the name).
kiv_int32 place_of_name(const List *l, kiv_symbol *longname)
{
    if (!l)
        return -1;
    R *const *v = l->data();
    const size_t n = l->size();
    size_t i = 0;
    for (; i + 4 <= n; i += 4)
        if ((v[i]->longname == longname) | (v[i + 1]->longname == longname) | (v[i + 2]->longname == longname) |
            (v[i + 3]->longname == longname))
            break;
    for (; i < n; i++)
        if (v[i]->longname == longname)
            return kiv_int32(i);
    return -1;
}

R *record_in(const List *l, kiv_symbol *longname)
{
    const kiv_int32 at = place_of_name(l, longname);
    return at < 0 ? nullptr : (*l)[size_t(at)];
}

using kiv::PtrMap;

} // namespace

// How many records of one list bear each long name, and the name each was
// counted under. Fresh while the list is the one counted and no list changed
// since but through the add step; the long-name writer moves a record's count.
struct kiv_param_nameindex {
    const List *list = nullptr;
    const R *const *data = nullptr;
    size_t size = 0;
    uint64_t changes = 0;
    PtrMap<kiv_symbol *, uint32_t> count;
    PtrMap<const R *, kiv_symbol *> as;
};

namespace {

using NameIndex = kiv_param_nameindex;

// Every hub's index, for the long-name writer.
std::mutex g_indexes_lock;
std::vector<NameIndex *> g_indexes;

bool index_fresh(const NameIndex *ix, const List *l)
{
    return ix->list == l && ix->data == l->data() && ix->size == l->size() &&
           ix->changes == g_list_changes.load(std::memory_order_relaxed);
}

void index_stamp(NameIndex *ix, const List *l)
{
    ix->list = l;
    ix->data = l->data();
    ix->size = l->size();
    ix->changes = g_list_changes.load(std::memory_order_relaxed);
}

void index_put(NameIndex *ix, const R *r)
{
    bool added = false;
    kiv_symbol *&as = ix->as.get(r, &added);
    if (added) {
        as = r->longname;
        ix->count[r->longname]++;
    }
}

void index_take(NameIndex *ix, const R *r)
{
    kiv_symbol **as = ix->as.find(r);
    if (!as)
        return;
    kiv_symbol *name = *as;
    if (uint32_t *c = ix->count.find(name); c && --*c == 0)
        ix->count.erase(name);
    ix->as.erase(r);
}

// The index of l, counted again when l changed.
NameIndex *index_of(H *h, const List *l)
{
    NameIndex *ix = h->byname;
    if (!ix || !l)
        return nullptr;
    std::lock_guard<std::mutex> g(g_indexes_lock);
    if (!index_fresh(ix, l)) {
        ix->count.clear();
        ix->as.clear();
        for (const R *r : *l)
            index_put(ix, r);
        index_stamp(ix, l);
    }
    return ix;
}

// The place in l of its first record with the long name, or -1: a name the
// index counts none of is missing, any other is walked for (the walk checks
// each record's name as it now is).
kiv_int32 place_of_name(H *h, const List *l, kiv_symbol *longname)
{
    if (NameIndex *ix = index_of(h, l)) {
        if (!ix->count.find(longname))
            return -1;
    }
    return place_of_name(l, longname);
}

void gather_remotes(H *h, Set *t, char g)
{
    t->remotecount = 0;
    sysmem_freeptr(t->remotes);
    t->remotes = nullptr;
    auto *table = static_cast<kiv_hashtab *>(h->owner ? obex_entry(h->owner, psym(P::k_u_remote_hash)) : nullptr);
    Set *c = h->current.load();
    std::vector<void *> all, list;
    if (table)
        hashtab_funall(
            table,
            [](void *obj, void *arg) -> kiv_atom_long {
                if (void *x = static_cast<kiv_hashtab_entry *>(obj)->value)
                    static_cast<std::vector<void *> *>(arg)->push_back(x);
                return 0;
            },
            &all);
    if (g && c && c->remotes) {
        for (kiv_int32 i = 0; i < c->remotecount; i++)
            if (void *x = c->remotes[i]; x && !object_isnogood(x) && obex_entry(x, KIV_PSYM("#P")) == h->owner)
                list.push_back(x);
        for (void *x : all)
            if (obex_entry(x, KIV_PSYM("#P")) != h->owner)
                list.push_back(x);
    } else if (table) {
        list = all;
    } else {
        return;
    }
    auto last = [](void *x) { return kiv_uint32(object_attr_getlong(x, KIV_PSYM("lastindex"))); };
    std::stable_sort(list.begin(), list.end(), [&](void *a, void *b) { return last(a) < last(b); });
    if (list.empty())
        return;
    t->remotes = static_cast<void **>(sysmem_newptr(sizeof(void *) * list.size()));
    if (!t->remotes)
        return;
    std::copy(list.begin(), list.end(), t->remotes);
    t->remotecount = kiv_int32(list.size());
}

bool is_file(const R *r)
{
    return r->type == 4 && r->bogus == 0;
}

// (any: the set lists a file parameter)
void gather_files(Set *t, bool any)
{
    t->filecount = 0;
    if (!any || !t->params)
        return;
    for (R *r : *t->params) {
        if (!is_file(r))
            continue;
        if (!t->filetable) {
            t->filetable = hashtab_new(0);
            hashtab_flags(t->filetable, KIV_HT_NOFREE | KIV_HT_NONOTIFY);
            t->filelist = linklist_new();
            linklist_flags(t->filelist, KIV_LL_NOFREE);
        }
        hashtab_store(t->filetable, r->longname, r);
        linklist_append(t->filelist, r);
        t->filecount++;
    }
}

void notify_modify(H *h, R *r, kiv_symbol *a, void *attr)
{
    void *words[3] = {r, a, attr};
    if (!object_notify_reaches_nobody(h))
        object_notify(h, psym(P::k_param_modify), words);
}

// From here on the hub hears every store and removal of its name table:
// the keys it holds already enter `entries` as keys without a record (no
// "param_remove" follows their removal), so that `entries` holds every key.
void heard_from(H *h, kiv_hashtab *names)
{
    hashtab_funall(
        names,
        [](void *obj, void *arg) -> kiv_atom_long {
            bool added = false;
            auto &e = static_cast<H *>(arg)->entries->get(static_cast<kiv_hashtab_entry *>(obj)->key, &added);
            if (added)
                e = {nullptr, 0};
            return 0;
        },
        h);
    h->heard = names;
}

// ---- the class's methods ----

void *hub_new(void *holder)
{
    auto *h = static_cast<H *>(object_alloc(g_class));
    if (!h)
        return nullptr;
    for (Set &s : h->sets)
        new (&s) Set();
    h->current.store(nullptr);
    h->automation.store(nullptr);
    h->automationwrite.store(nullptr);
    h->ticks.store(0);
    h->retirelock = new std::mutex;
    h->retired = new std::vector<kiv_param_retired>;
    h->entries = new P::HeardNames;
    h->byname = new NameIndex;
    {
        std::lock_guard<std::mutex> g(g_indexes_lock);
        g_indexes.push_back(h->byname);
    }
    h->owner = holder;
    if (holder)
        object_attach_byptr_register(h, holder, KIV_PSYM("nobox"));
    h->pupdateqelem = qelem_new(h, reinterpret_cast<kiv_qelemfn>(send_pupdate));
    if (void *pi = holder ? obex_entry(holder, KIV_PSYM("##pluginterface##")) : nullptr;
        pi && !object_isnogood(pi) && object_attr_getlong(pi, KIV_PSYM("plugcontext")) == 1) {
        h->pluginterface = pi;
        h->plugdevice = obex_entry(holder, KIV_PSYM("##plugdevice##"));
    }
    if (void *names = holder ? object_findregistered(ns_parameter(), holder_symbol(holder)) : nullptr) {
        object_attach_byptr(h, names);
        heard_from(h, static_cast<kiv_hashtab *>(names));
    }
    P::automation_init(h);
    // a load context lasts only the loadbang pass: the purge is queued
    // always, and a later "loadbang_start" runs it first
    bool loading = false;
    for (kiv_eventcontext *c = eventcontext_get(); c; c = c->previous)
        if (c->kind == KIV_EVENTCONTEXT_LOADING)
            loading = true;
    h->inload = loading || kiv::container_hooks.loading_document() != nullptr;
    h->purgedeferred = 1;
    defer_low(h, reinterpret_cast<kiv_deferfn>(purge_deferred), nullptr, 0, nullptr);
    // the mapping model of the top patcher comes with mappings
    return h;
}

void hub_free(H *h)
{
    if (h->paramswindow && !object_isnogood(h->paramswindow))
        freeobject(h->paramswindow);
    if (h->owner) {
        object_detach_byptr(h, h->owner);
        h->owner = nullptr;
    }
    // records that outlive the hub forget it
    for (Set &s : h->sets)
        if (s.params)
            for (R *r : *s.params)
                if (r->hub == h) {
                    r->hub = nullptr;
                    r->hubknown = 0;
                }
    detach_going(h);
    if (Set *c = h->current.exchange(nullptr)) {
        c->attached = 0;
        clear_set(c, nullptr);
    }
    for (Set &s : h->sets)
        clear_set(&s, nullptr);
    if (h->restoretable)
        freeobject(h->restoretable);
    if (h->savedparams)
        freeobject(h->savedparams);
    if (h->lastblob)
        sysmem_freeptr(h->lastblob);
    if (h->pendingblob)
        sysmem_freehandle(static_cast<kiv_handle>(h->pendingblob));
    if (h->pupdateqelem)
        qelem_free(h->pupdateqelem);
    if (h->blobqelem)
        qelem_free(h->blobqelem);
    if (h->changeqelem)
        qelem_free(h->changeqelem);
    if (h->banks)
        freeobject(h->banks);
    pair_free(h->automation.exchange(nullptr));
    pair_free(h->gathered);
    h->gathered = nullptr;
    reclaim_all(h);
    delete h->retirelock;
    delete h->retired;
    delete h->entries;
    {
        std::lock_guard<std::mutex> g(g_indexes_lock);
        std::erase(g_indexes, h->byname);
    }
    delete h->byname;
    for (char **names : {h->enumnames, h->enumicons})
        if (names)
            sysmem_freeptr(names);
}

// The owner went while being its own hub holder, or another sender went.
void went(H *h, void *sender)
{
    if (sender == h->owner) {
        if (jpatcher_get_hubholder(h->owner) == h->owner)
            h->holderfreed = 1;
        object_detach_byptr(h, h->owner);
        unregister_names(h, h->owner);
        h->owner = nullptr;
        return;
    }
    if (sender == h->paramswindow || sender == h->bankswindow) {
        object_detach_byptr(h, sender);
        (sender == h->paramswindow ? h->paramswindow : h->bankswindow) = nullptr;
        return;
    }
    if (is_record(sender)) {
        object_detach_byptr(h, sender);
        object_notify(h, psym(P::k_param_remove), sender);
        if (h->focused == sender)
            h->focused = nullptr;
        return;
    }
    if (object_classname(sender) == psym(P::k_dodo_razeri_tilde))
        if (Set *c = h->current.load(); c && c->remotes) {
            object_detach_byptr(h, sender);
            for (kiv_int32 i = 0; i < c->remotecount; i++)
                if (c->remotes[i] == sender)
                    c->remotes[i] = nullptr;
        }
}

// The pupdate after a change of the name table, unless a load gathers.
void entry_settle(H *h)
{
    if (!h->inload && h->pupdateqelem)
        qelem_set(h->pupdateqelem);
}

// A key entered the name table, holding record r (null: no record).
void entry_new(H *h, kiv_symbol *key, R *r)
{
    if (r) {
        (*h->entries)[key] = {r, objlive_serial(r)}; // (object_serial)
        P::param_hub_add_parameter(h, r);
        if (!object_notify_reaches_nobody(h))
            object_notify(h, psym(P::k_param_add), r);
    } else {
        (*h->entries)[key] = {nullptr, 0}; // counted, never told of
    }
    entry_settle(h);
}

void hub_notify(H *h, kiv_symbol *, kiv_symbol *msg, void *sender, void *data)
{
    if (msg == KIV_PSYM("attr_modified") && is_record(sender)) {
        auto *r = static_cast<R *>(sender);
        kiv_symbol *a = data ? static_cast<kiv_attr *>(data)->name : nullptr;
        if (data && object_attr_getsym(data, KIV_PSYM("name")))
            a = object_attr_getsym(data, KIV_PSYM("name"));
        bool quiet = false;
        if (a == psym(P::k_parameter_order)) {
            if (Set *c = h->current.load(); c && c->params)
                sort_list(c->params);
        } else if (a == psym(P::k_parameter_liveval)) {
            quiet = true;
            param_hub_valuechanged(h, r);
        } else if (a == psym(P::k_parameter_maxval)) {
            quiet = true;
        } else if (a == psym(P::k_parameter_bogus) && h->focused == r) {
            h->focused = nullptr;
        }
        if (a == psym(P::k_valueof))
            P::param_hub_blobcheck(h, r);
        if (!quiet)
            notify_modify(h, r, a, data);
    } else if (msg == KIV_PSYM("hashtab_entry_new")) {
        void *r = nullptr;
        auto *key = static_cast<kiv_symbol *>(data);
        if (hashtab_lookup(static_cast<kiv_hashtab *>(sender), key, &r) == 0)
            entry_new(h, key, is_record(r) ? static_cast<R *>(r) : nullptr);
        else
            entry_settle(h);
    } else if (msg == KIV_PSYM("hashtab_entry_free")) {
        auto *key = static_cast<kiv_symbol *>(data);
        R *r = nullptr;
        if (auto *e = h->entries->find(key)) {
            if (object_islive(e->first, e->second))
                r = e->first;
            h->entries->erase(key);
        }
        if (r) {
            object_detach_byptr(h, r);
            object_notify(h, psym(P::k_param_remove), r);
        }
        if (!h->inload && h->pupdateqelem)
            qelem_set(h->pupdateqelem);
    } else if (msg == KIV_PSYM("pupdate") && sender == h->owner) {
        if (h->plugdevice)
            P::param_hub_gather(h, 1);
        else
            P::param_hub_regather(h, 1);
    } else if (msg == KIV_PSYM("loadbang_start") && sender == h->owner) {
        h->inload = 1;
        h->purgedeferred = 0; // the queued purge has nothing left to do
        purge_nested(h);
    } else if (msg == KIV_PSYM("loadbang_pattr") && sender == h->owner) {
        // the parameter stage is over: gather once
        h->inload = 0;
        if (h->pupdateqelem)
            qelem_unset(h->pupdateqelem);
        send_pupdate(h);
    } else if (msg == KIV_PSYM("bankschanged")) {
        // the banks come with the banks window
    } else if (msg == KIV_PSYM("free")) {
        if (sender && sender == h->heard)
            h->heard = nullptr; // cleared or gone: its keys are no longer known
        went(h, sender);
    }
}

void *hub_gather(H *h, kiv_atom_long g)
{
    P::param_hub_gather(h, char(g != 0));
    return nullptr;
}

void *hub_swap(H *h)
{
    P::param_hub_swap(h);
    return nullptr;
}

void *hub_substitute(H *h, R *old, R *fresh)
{
    Set *c = h->current.load();
    auto *names = h->owner ? P::name_table(h->owner) : nullptr;
    if (!c || !names)
        return nullptr;
    List *fresh_list = records_list();
    for (R *r : table_records(names))
        list_add(fresh_list, r);
    List *was = c->params;
    c->params = fresh_list;
    if (was) {
        // the old list's references go after the next tick: a host may
        // still read a record that only it held
        for (R *r : *was)
            retire(h, r, nullptr);
        delete was;
    }
    for (kiv_int32 i = 0, n = c->indexedcount.load(); c->indexed && i < n; i++) {
        R *want = old;
        if (c->indexed[i].compare_exchange_strong(want, fresh))
            break;
    }
    return nullptr;
}

void *hub_has_gathered(H *h)
{
    Set *c = h->current.load();
    return reinterpret_cast<void *>(kiv_atom_long(c && c->indexedcount.load() != -1 ? 1 : 0));
}

void *hub_getscheduler(H *h)
{
    return h->owner ? h->scheduler : nullptr;
}

void *hub_getowner(H *h)
{
    return h->owner;
}

void *hub_getpatcher(H *h)
{
    return h->owner;
}

void *hub_isrestoring(H *h)
{
    return reinterpret_cast<void *>(kiv_atom_long(P::hub_isrestoring(h) ? 1 : 0));
}

// "tick": drains the write buffer, then frees what was let go before it. A
// writer that took the buffer just before the switch may still claim a slot
// in it; that record is drained when the buffer comes round again, so each
// slot is emptied by exactly one exchange and `pending` stays exact.
void *hub_tick(H *h)
{
    const uint64_t tick = h->ticks.fetch_add(1) + 1;
    kiv_param_autopair *pair = h->automation.load();
    kiv_param_autobuffer *b = h->automationwrite.load();
    Set *c = h->current.load();
    kiv_param_autobuffer *next = pair && b == &pair->buffer[0] ? &pair->buffer[1] : pair ? &pair->buffer[0] : nullptr;
    if (pair && b && c && c->indexedcount.load() > 0 && (b->pending.load() > 0 || next->pending.load() > 0)) {
        h->automationwrite.store(next);
        bool timed = false;
        double now = 0;
        for (kiv_int32 i = 0; i < b->capacity; i++) {
            kiv_param_autoslot &s = b->slots[i];
            R *r = s.record.exchange(nullptr);
            if (!r)
                continue;
            const bool notify = s.notify.load() != 0;
            b->pending.fetch_sub(1);
            if (!object_islive(r, s.serial.load()))
                continue;
            if (!timed) {
                now = P::hub_now(h);
                timed = true;
            }
            std::lock_guard<P::RecordLock> g(r->lock);
            P::ChangeContext cc(r, 0, notify);
            P::param_output_step(r, now, false);
            if (r->automationrate != 0 || r->modulationrate != 0)
                P::param_hub_queue(h, r);
        }
    }
    reclaim(h, true, tick);
    return nullptr;
}

void *hub_later(H *)
{
    return nullptr;
}

kiv_err banks_state_get(H *, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (!*av || *ac < 1) {
        *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom)));
        if (!*av)
            return KIV_ERR_OUT_OF_MEM;
    }
    *ac = 1;
    atom_setobj(*av, nullptr);
    return 0;
}

kiv_err banks_state_set(H *, void *, kiv_atom_long, kiv_atom *)
{
    return 0; // the banks come with the banks window
}

} // namespace

// ---- entries ----

kiv_class *kiv::params::param_hub_class()
{
    return g_class;
}

bool kiv::params::is_hub(void *x)
{
    return x && g_class && objlive_class(x) == g_class;
}

kiv_hashtab *kiv::params::name_table(void *p)
{
    auto *t = static_cast<kiv_hashtab *>(object_findregistered(ns_parameter(), holder_symbol(p)));
    return t && !object_isnogood(t) ? t : nullptr;
}

kiv_symbol *kiv::params::registry_symbol(void *p)
{
    return holder_symbol(p);
}

kiv_atom_long kiv::params::name_count(kiv_param_hub *h, kiv_hashtab *names)
{
    if (!names)
        return 0;
    // every key of a table the hub has heard since it was made is in entries
    if (const HeardNames *heard = heard_names(h, names))
        return kiv_atom_long(heard->size());
    return hashtab_getsize(names);
}

const kiv::params::HeardNames *kiv::params::heard_names(kiv_param_hub *h, kiv_hashtab *names)
{
    return h && names && h->heard == names && is_hub(h) ? h->entries : nullptr;
}

bool kiv::params::name_lookup(const HeardNames *heard, kiv_hashtab *names, kiv_symbol *name, void **held)
{
    *held = nullptr;
    if (!names)
        return false;
    if (heard) {
        const auto *e = heard->find(name);
        if (!e)
            return false;
        *held = e->first;
        return true;
    }
    return hashtab_lookup(names, name, held) == 0;
}

kiv_err kiv::params::name_store(kiv_param_hub *h, kiv_hashtab *names, kiv_symbol *name, kiv_param_object *r)
{
    return name_store_heard(h, names, name, r, heard_names(h, names));
}

kiv_err kiv::params::name_store_heard(kiv_param_hub *h, kiv_hashtab *names, kiv_symbol *name, kiv_param_object *r,
                                      const HeardNames *heard, bool absent)
{
    // h hears the table alone when it heard the table since it was made and
    // is its one client, and no test hook watches the containers
    void *const ears[] = {h};
    // (h attached to the table when it began to hear it)
    if (!heard || (!absent && heard->count(name)) || kiv_container_notify_hooked() || !object_notify_reaches_only(names, ears, 1))
        return hashtab_storeflags(names, name, r, 0);
    const kiv_uint32 flags = hashtab_getflags(names);
    hashtab_flags(names, flags | KIV_HT_NONOTIFY);
    const kiv_err err = hashtab_storeflags(names, name, r, 0);
    hashtab_flags(names, flags);
    if (err == 0)
        entry_new(h, name, r);
    return err;
}

kiv_hashtab *kiv::params::reverse_table(kiv_symbol *hubname)
{
    if (!hubname || hubname == KIV_PSYM(""))
        return nullptr;
    auto *t = reinterpret_cast<kiv_hashtab *>(hubname->thing);
    return t && !object_isnogood(t) ? t : nullptr;
}

kiv_symbol *kiv::params::reverse_key(const kiv_param_object *r)
{
    if (kiv_symbol *k = r->revkey.load(std::memory_order_acquire))
        return k;
    // the text "%p" gives: "0x" and the address in lower-case hex
    char key[32] = "0x";
    auto [end, ec] = std::to_chars(key + 2, key + sizeof key - 1, reinterpret_cast<uintptr_t>(r), 16);
    *(ec == std::errc() ? end : key + 2) = 0;
    kiv_symbol *k = gensym(key);
    r->revkey.store(k, std::memory_order_release);
    return k;
}

void kiv::params::set_record_longname(kiv_param_object *r, kiv_symbol *name)
{
    if (!r || r->longname == name)
        return;
    std::lock_guard<std::mutex> g(g_indexes_lock);
    r->longname = name;
    for (NameIndex *ix : g_indexes)
        if (ix->as.count(r)) {
            index_take(ix, r); // under the name it was counted by
            index_put(ix, r);
        }
}

kiv_int32 kiv::params::place_in_current_set(kiv_param_hub *h, kiv_symbol *longname)
{
    Set *c = h ? h->current.load() : nullptr;
    return c && c->params ? place_of_name(h, c->params, longname) : -1;
}

void kiv::params::param_hub_add_parameter(kiv_param_hub *h, kiv_param_object *r)
{
    if (!h || !r)
        return;
    Set *c = h->current.load();
    if (!c) {
        c = &h->sets[0];
        h->current.store(c);
    }
    if (!c->params)
        c->params = records_list();
    kiv_int32 at = place_of_name(h, c->params, r->longname);
    R *x = at < 0 ? nullptr : (*c->params)[size_t(at)];
    if (x) {
        if (x->bogus < 2) {
            if (x == r) {
                object_attach_byptr(h, r);
                return;
            }
            error("attempting to replace a non-bogus object in param_hub_add_parameter!");
            if (at >= size_of(c->params) || (*c->params)[size_t(at)] != x)
                at = index_in(c->params, x); // the post ran code
        }
        (*c->params)[size_t(at)] = r;
        object_retain(r);
        list_changed(); // a take-over is rare: the index is counted again
        retire(h, x, nullptr);
    } else {
        kiv_int32 at = -1;
        for (kiv_int32 i = 0, n = size_of(c->params); i < n; i++)
            if ((*c->params)[size_t(i)]->order >= r->order) {
                at = i;
                break;
            }
        const bool fresh = h->byname && index_fresh(h->byname, c->params);
        list_add(c->params, r, at);
        if (fresh) {
            std::lock_guard<std::mutex> g(g_indexes_lock);
            index_put(h->byname, r);
            index_stamp(h->byname, c->params);
        }
    }
    object_attach_byptr(h, r);
    c->attached = 1; // the hub hears every record of the set
    if (x)
        for (kiv_int32 i = 0, n = c->indexedcount.load(); c->indexed && i < n; i++) {
            R *want = x;
            if (c->indexed[i].compare_exchange_strong(want, r))
                r->index = i;
        }
}

namespace {

// The gathering into the set that is not current. borrow: the swap follows
// at once and takes the references (the set takes none meanwhile).
void gather(H *h, char g, bool borrow)
{
    Set *c = h->current.load();
    kiv_hashtab *names = h->owner ? P::name_table(h->owner) : nullptr;
    // the placeholders whose owners went leave the table and the current set
    // one walk finds the placeholders and, when there are none, the records
    struct Walk {
        std::vector<kiv_symbol *> gone;
        List records;
    } walk;
    if (names) {
        std::vector<kiv_symbol *> &gone = walk.gone;
        hashtab_funall(
            names,
            [](void *obj, void *arg) -> kiv_atom_long {
                auto *en = static_cast<kiv_hashtab_entry *>(obj);
                auto *w = static_cast<Walk *>(arg);
                if (!is_record(en->value))
                    return 0;
                auto *r = static_cast<R *>(en->value);
                if (r->bogus >= 2)
                    w->gone.push_back(en->key);
                w->records.push_back(r);
                return 0;
            },
            &walk);
        for (kiv_symbol *key : gone) {
            void *v = nullptr;
            if (hashtab_lookup(names, key, &v) != 0 || !is_record(v))
                continue;
            auto *r = static_cast<R *>(v);
            for (Set &s : h->sets) {
                if (const kiv_int32 at = index_in(s.params, r); at >= 0) {
                    s.params->erase(s.params->begin() + at);
                    list_changed();
                    retire(h, r, nullptr);
                }
                if (s.indexed && r->index >= 0 && r->index < s.indexedcount.load()) {
                    R *want = r;
                    s.indexed[r->index].compare_exchange_strong(want, nullptr);
                }
            }
            unqueue(h->automation.load(), r);
            unqueue(h->gathered, r);
            if (auto *rev = P::reverse_table(r->hubname))
                hashtab_chuckkey(rev, P::reverse_key(r));
            hashtab_delete(names, key); // the table's reference
        }
    }
    Set *t = other_set(h);
    clear_set(t, nullptr); // also a set gathered before and never swapped in
    t->params = records_list();
    if (!walk.gone.empty())
        walk.records = table_records(names);
    // one pass over the records takes each one's reference, sort key and
    // counts; the sort then reads none of them
    std::vector<SortKey> keys;
    keys.reserve(walk.records.size());
    kiv_int32 count = 0;
    bool files = false;
    const List &all = walk.records;
    for (size_t i = 0, n = all.size(); i < n; i++) {
        // (the records are cold: each one's lines are asked for well ahead,
        // its long name's symbol and text nearer)
        if (i + 12 < n)
            ask_lines(all[i + 12]);
        if (i + 6 < n)
            if (kiv_symbol *s = all[i + 6]->longname)
                __builtin_prefetch(s);
        if (i + 3 < n)
            if (kiv_symbol *s = all[i + 3]->longname; s && s->name)
                __builtin_prefetch(s->name);
        R *r = all[i];
        if (!borrow)
            object_retain(r);
        keys.push_back(sort_key(r, kiv_int32(keys.size())));
        if (automatable(r) && (!g || r->index != -1 || obex_entry(r->owner, KIV_PSYM("#P")) != h->owner))
            count++;
        files = files || is_file(r);
    }
    sort_keys(keys, all.data());
    t->params->reserve(keys.size());
    for (const SortKey &k : keys)
        t->params->push_back(all[key_at(k)]);
    list_changed();
    t->indexedcount.store(count);
    // the buffers of the new set, published by the swap
    pair_free(h->gathered);
    h->gathered = pair_new(size_of(t->params));
    gather_remotes(h, t, g);
    gather_files(t, files);
    (void)c;
}

void swap(H *h, bool borrowed);

} // namespace

void kiv::params::param_hub_gather(kiv_param_hub *h, char g)
{
    if (h)
        gather(h, g, false);
}

void kiv::params::param_hub_swap(kiv_param_hub *h)
{
    if (h)
        swap(h, false);
}

// The gathering and the swap at once: each record both sets list keeps the
// reference the old set held.
void kiv::params::param_hub_regather(kiv_param_hub *h, char g)
{
    if (!h)
        return;
    gather(h, g, true);
    swap(h, true);
}

namespace {

// borrowed: t holds no references yet (a gathering that lent them)
void swap(H *h, bool borrowed)
{
    Set *o = h->current.load();
    Set *t = other_set(h);
    const kiv_int32 n = t->indexedcount.load(), m = size_of(t->params);
    if (n > 0)
        t->indexed = new (std::nothrow) std::atomic<R *>[size_t(n)];
    // one pass gives the first n automatable records their index (-1 to
    // the others among them) and each record its slot in the buffers
    // published with this set; it finds whether t lists a record twice (its
    // slot then names an earlier place that holds it)
    kiv_int32 filled = 0;
    bool twice = false;
    for (kiv_int32 i = 0; i < m; i++) {
        if (i + 8 < m)
            ask_lines((*t->params)[size_t(i + 8)]);
        R *r = (*t->params)[size_t(i)];
        if (filled < n) {
            if (automatable(r) && t->indexed) {
                r->index = filled;
                t->indexed[filled++].store(r);
            } else {
                r->index = -1;
            }
        }
        if (const kiv_int32 was = r->listposition; was >= 0 && was < i && (*t->params)[size_t(was)] == r)
            twice = true;
        r->listposition = i;
    }
    for (; t->indexed && filled < n; filled++)
        t->indexed[filled].store(nullptr);
    if (t->indexedcount.load() == -1)
        t->indexedcount.store(0); // swapped in without a gathering
    const bool by_slot = o && o != t && o->attached && t->params && !twice;
    if (borrowed && !by_slot && t->params)
        for (R *r : *t->params)
            object_retain(r);
    std::vector<Adopted> adopted;
    if (o && o != t && o->attached) {
        // the records of both sets stay attached: only the difference moves
        if (by_slot)
            move_by_slot(h, o, t, borrowed ? &adopted : nullptr);
        else
            move_by_address(h, o, t);
        for (kiv_int32 i = 0; o->remotes && i < o->remotecount; i++)
            if (void *x = o->remotes[i]; x && !object_isnogood(x))
                object_detach_byptr(h, x);
        o->attached = 0;
        h->current.store(t);
        take_references(o, adopted);
        if (t->params)
            t->attached = 1; // its records; its remotes below
        attach_remotes(h, t);
    } else {
        if (o)
            detach_set(h, o);
        h->current.store(t);
        attach_set(h, t);
    }
    // publish the new buffers; the old ones and the old index go after
    // the next tick
    kiv_param_autopair *fresh = h->gathered ? h->gathered : pair_new(size_of(t->params));
    h->gathered = nullptr;
    h->automationwrite.store(fresh ? &fresh->buffer[0] : nullptr);
    kiv_param_autopair *old = h->automation.exchange(fresh);
    std::vector<std::atomic<R *> *> arrays;
    if (o && o != t)
        clear_set(o, &arrays);
    h->swaps++;
    retire(h, nullptr, old);
    for (auto *a : arrays)
        retire(h, nullptr, nullptr, a);
    if (!h->plugdevice)
        reclaim(h, false, 0);
    P::queue_state_refresh(h);
}

} // namespace

void kiv::params::param_hub_substitute(kiv_param_hub *h, kiv_param_object *old, kiv_param_object *fresh)
{
    if (!h || !old)
        return;
    for (Set &s : h->sets) {
        if (const kiv_int32 at = index_in(s.params, old); at >= 0) {
            s.params->erase(s.params->begin() + at);
            list_changed();
            if (fresh && index_in(s.params, fresh) < 0)
                list_add(s.params, fresh, at);
            retire(h, old, nullptr);
        }
        for (kiv_int32 i = 0, n = s.indexedcount.load(); s.indexed && i < n; i++) {
            R *want = old;
            if (s.indexed[i].compare_exchange_strong(want, fresh) && fresh)
                fresh->index = i;
        }
    }
    unqueue(h->automation.load(), old);
    unqueue(h->gathered, old);
    if (h->focused == old)
        h->focused = nullptr;
}

void kiv::params::param_hub_retire(kiv_param_hub *h, kiv_param_object *r)
{
    if (h && r)
        retire(h, r, nullptr);
    else if (r)
        object_release(r);
}

void kiv::params::param_hub_queue(kiv_param_hub *h, kiv_param_object *r)
{
    kiv_param_autobuffer *b = h ? h->automationwrite.load() : nullptr;
    if (!b || !r || r->listposition < 0 || r->listposition >= b->capacity)
        return;
    kiv_param_autoslot &s = b->slots[r->listposition];
    // the serial and the notify bit go first: the tick reads them after
    // taking the record (a slot belongs to one record only)
    s.serial.store(object_serial(r));
    s.notify.store(change_state(r).notify ? 1 : 0);
    R *none = nullptr;
    if (s.record.compare_exchange_strong(none, r))
        b->pending.fetch_add(1);
}

std::vector<kiv_param_object *> kiv::params::param_hub_indexed(kiv_param_hub *h)
{
    std::vector<R *> v;
    Set *c = h ? h->current.load() : nullptr;
    for (kiv_int32 i = 0, n = c ? c->indexedcount.load() : 0; c && c->indexed && i < n; i++)
        v.push_back(c->indexed[i].load());
    return v;
}

std::vector<kiv_param_object *> kiv::params::param_hub_params(kiv_param_hub *h, bool current)
{
    std::vector<R *> v;
    Set *s = h ? (current ? h->current.load() : other_set(h)) : nullptr;
    if (s && s->params)
        v = *s->params;
    return v;
}

size_t kiv::params::param_hub_retired_count(kiv_param_hub *h)
{
    if (!h)
        return 0;
    std::lock_guard<std::mutex> g(*h->retirelock);
    return h->retired->size();
}

std::vector<void *> kiv::params::param_hub_attachedto(kiv_param_hub *h)
{
    std::vector<void *> v;
    kiv_obex_info *info = h ? obex_info_get(h) : nullptr;
    if (info && info->attachedcount == 1)
        v.push_back(info->attached);
    else if (info && info->attachedcount > 1 && info->attached)
        linklist_funall(static_cast<kiv_linklist *>(info->attached), collect, &v);
    return v;
}

kiv_param_autobuffer *kiv::params::param_hub_writebuffer(kiv_param_hub *h)
{
    return h ? h->automationwrite.load() : nullptr;
}

// ---- exported ----

extern "C" KIV_EXPORT void *param_hub_findforobject(void *x)
{
    if (!x || object_isnogood(x))
        return nullptr;
    if (P::is_hub(x))
        return x;
    return P::params_hub_lookup(x);
}

extern "C" KIV_EXPORT void *param_hub_findbyname(void *x, kiv_symbol *longname)
{
    auto *h = static_cast<H *>(param_hub_findforobject(x));
    if (!h || !longname)
        return nullptr;
    Set *c = h->current.load();
    R *r = c ? record_in(c->params, longname) : nullptr;
    return r && r->bogus == 0 ? r : nullptr;
}

void *kiv::params::param_hub_new(void *p)
{
    return g_class ? object_new(KIV_PSYM("nobox"), psym(P::k_param_hub), p) : nullptr;
}

// ---- class-init ----

void param_hub_register()
{
    if (g_class)
        return;
    kiv_class *c = class_new("param_hub", kmeth(hub_new), kmeth(hub_free), sizeof(H), nullptr, KIV_A_CANT, 0);
    if (!c)
        return;
    class_obexoffset_set(c, kiv_int32(offsetof(H, obex)));
    struct Method {
        const char *name;
        kiv_method fn;
    } own[] = {
        {"notify", kmeth(hub_notify)},
        {"gather", kmeth(hub_gather)},
        {"substitute_curdata", kmeth(hub_substitute)},
        {"swap", kmeth(hub_swap)},
        {"tick", kmeth(hub_tick)},
        {"has_gathered", kmeth(hub_has_gathered)},
        {"getscheduler", kmeth(hub_getscheduler)},
        {"getowner", kmeth(hub_getowner)},
        {"getpatcher", kmeth(hub_getpatcher)},
        {"isrestoring", kmeth(hub_isrestoring)},
    };
    for (const Method &m : own)
        class_addmethod(c, m.fn, m.name, KIV_A_CANT, 0);
    P::param_hub_restore_methods(c);
    P::param_hub_automation_methods(c);
    P::param_hub_query_methods(c);
    // the methods of banks and mapping, filled by the code they belong to;
    // until then they answer nothing
    for (const char *name : {"newbank", "editbank", "deletebank", "showbankswindow", "getbankcount", "getbankname",
                             "getbankparameters", "getbankparamnames", "enablemapping"})
        class_addmethod(c, kmeth(hub_later), name, KIV_A_CANT, 0);
    class_addattr(c, attribute_new("parameterbanks_state", KIV_PSYM("object"), 0, kmeth(banks_state_get),
                                   kmeth(banks_state_set)));
    class_attr_addattr_parse(c, "parameterbanks_state", "invisible", KIV_PSYM("long"), 0, "1");
    if (class_register(KIV_PSYM("nobox"), c) != 0) {
        class_free(c);
        return;
    }
    g_class = c;
    P::roster_classinit();
}
