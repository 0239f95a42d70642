// The parameter map of a top-level patcher: its storage of mapping records
// under the reader-writer lock, lookups with their cache, the dictionary
// forms, following the mapped parameters, mapping mode and the refresh.
#include "params/param_map.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_parameter.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "kernel/hooks.h"
#include "params/param_record.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

using namespace kiv::params;
using M = kiv_parameter_map;

namespace {

// Null until parameter_map_classinit has registered the class; while it is null parameter_map_cast
// refuses whatever it is given.
kiv_class *g_mapclass = nullptr;
// "midi" records in all maps, changed under each map's write lock
std::atomic<kiv_atom_long> g_midientries{0};

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

kiv_symbol *key_maps()
{
    return KIV_PSYM("##parameter_maps##");
}

// A null symbol, a null text and an empty text all count as no name, so follow_free and
// follow_rename leave the tables alone for a record that bears none.
bool blank(kiv_symbol *s)
{
    return !s || !s->name || !*s->name;
}

struct ReadLock {
    M *m;
    explicit ReadLock(M *x) : m(x) { systhread_rwlock_rdlock(m->lock); }
    ~ReadLock() { systhread_rwlock_rdunlock(m->lock); }
};

// take is false when the caller already holds the map's write lock: the add step calls the remove
// step, and a rename or a load runs several of them under one lock. held keeps the destructor from
// releasing a lock this object did not take.
struct WriteLock {
    M *m;
    bool held;
    WriteLock(M *x, bool take) : m(x), held(take)
    {
        if (held)
            systhread_rwlock_wrlock(m->lock);
    }
    ~WriteLock()
    {
        if (held)
            systhread_rwlock_wrunlock(m->lock);
    }
};

// The answer points into the bytype vector, so it holds until a type is added or the map is
// cleared. Removing mappings leaves their table in place, even when empty, and addentry relies on
// that when it replaces a record.
TypeTable *type_table(M *m, kiv_symbol *type)
{
    for (TypeTable &t : *m->bytype)
        if (t.type == type)
            return &t;
    return nullptr;
}

// A linear search of a vector of pairs. The vectors keep the order in which mappings were added,
// which is also the order parameter_map_listentries and parameter_map_todictionary give within a
// type.
template <class V>
auto find_key(V &v, kiv_symbol *k)
{
    return std::find_if(v.begin(), v.end(), [k](const auto &p) { return p.first == k; });
}

// The cached set is a bare pointer into a type's sources. It has to be emptied when sets are
// freed, or a later parameter_map_findsource would answer with a dangling one; a null set counts
// as a miss there.
void clear_cache(M *m)
{
    std::lock_guard<std::mutex> g(*m->cachelock);
    m->lookupcache = {nullptr, nullptr, nullptr};
}

// The cache has a mutex of its own because parameter_map_findsource writes it without taking the
// map's write lock.
void set_cache(M *m, kiv_symbol *type, kiv_symbol *key, SourceSet *set)
{
    std::lock_guard<std::mutex> g(*m->cachelock);
    m->lookupcache = {type, key, set};
}

// n is negative for removals: clearing a "midi" table of 3 records adds -3. Other types leave the
// count as it is.
void count_midi(const TypeTable &t, kiv_atom_long n)
{
    if (t.type == KIV_PSYM("midi"))
        g_midientries.fetch_add(n, std::memory_order_relaxed);
}

// A record is listed twice, under its parameter and under its source, but is freed once, through
// params; the source sets hold plain pointers that go away with the tables. No map lock is taken
// here, so parameter_map_fromdictionary takes the write lock around the call.
void clear_all(M *m)
{
    for (TypeTable &t : *m->bytype) {
        count_midi(t, -kiv_atom_long(t.params.size()));
        for (auto &p : t.params)
            sysmem_freeptr(p.second);
    }
    m->bytype->clear();
    clear_cache(m);
}

// ---- following the records ----

void detach_all(M *m)
{
    // The serial stored at the attach shows whether the address still holds the same object. A
    // record freed since then, or a different object at its old address, is not touched; its entry
    // is just dropped.
    for (auto &[r, serial] : *m->attached)
        if (object_islive(r, serial))
            object_detach_byptr(m, r);
    m->attached->clear();
}

void detach_one(M *m, void *r)
{
    auto it = m->attached->find(r);
    if (it == m->attached->end())
        return;
    if (object_islive(r, it->second))
        object_detach_byptr(m, r);
    m->attached->erase(it);
}

// Null is accepted because a mapping may name a parameter that is not there yet;
// param_map_registered_in attaches its record once it registers.
void attach_one(M *m, void *r)
{
    if (!r)
        return;
    auto it = m->attached->find(r);
    if (it != m->attached->end()) {
        if (object_islive(r, it->second))
            return;
        // The address was reused: the entry belongs to an object that is gone, so it is dropped
        // and the new object attached in its place.
        m->attached->erase(it);
    }
    // The entry is made only after a successful attach, so a failed one is tried again by the next
    // parameter_map_follow.
    if (object_attach_byptr_register(m, r, KIV_PSYM("nobox")) == 0)
        (*m->attached)[r] = object_serial(r);
}

// ---- the class ----

void refresh_run(M *m)
{
    // Runs from updateqelem, which parameter_map_refresh sets. The -1 makes tell send the view
    // message without arguments.
    object_notify(m, KIV_PSYM("updatewindow"), nullptr);
    parameter_map_tellviews(m, KIV_PSYM("repaintlearningfocusbox"), -1, nullptr, nullptr);
}

void record_run(M *m)
{
    parameter_map_drain(m);
}

// parameter_map_get calls this directly with one atom holding the top patcher; without an object
// there is no map. The patcher is borrowed: map_free does not release it.
void *map_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    void *p = ac > 0 ? atom_getobj(av) : nullptr;
    if (!p)
        return nullptr;
    auto *m = static_cast<M *>(object_alloc(g_mapclass));
    if (!m)
        return nullptr;
    m->patcher = p;
    m->bytype = new std::vector<TypeTable>;
    systhread_rwlock_new(&m->lock, 0);
    m->updateqelem = qelem_new(m, reinterpret_cast<kiv_qelemfn>(refresh_run));
    m->recordqelem = qelem_new(m, reinterpret_cast<kiv_qelemfn>(record_run));
    m->mappingsource = S("");
    m->feedback = hashtab_new(0);
    m->cachelock = new std::mutex;
    m->recordlock = new std::mutex;
    m->pending = new std::deque<kiv_dictionary *>;
    m->attached = new std::unordered_map<void *, uint64_t>;
    // From here on the global object's notifications reach map_notify, which passes its "event"
    // messages to parameter_map_handleevent.
    if (void *g = parameter_map_global())
        object_attach_byptr_register(m, g, KIV_PSYM("nobox"));
    return m;
}

// The order matters: first the map stops listening, then the qelems whose functions take the map
// go, and after them the data and the lock.
void map_free(M *m)
{
    if (void *g = parameter_map_global())
        object_detach_byptr(m, g);
    detach_all(m);
    if (m->updateqelem)
        qelem_free(m->updateqelem);
    if (m->recordqelem)
        qelem_free(m->recordqelem);
    // Dictionaries still waiting in the queue belong to the map and are freed with it.
    for (kiv_dictionary *d : *m->pending)
        freeobject(d);
    // Must come before cachelock is deleted, since clear_all ends by locking it. It also takes
    // this map's "midi" records off the global count.
    clear_all(m);
    delete m->bytype;
    delete m->pending;
    delete m->recordlock;
    delete m->cachelock;
    delete m->attached;
    if (m->feedback)
        freeobject(m->feedback);
    systhread_rwlock_free(m->lock);
}

// Prefers the name the attribute object reports and falls back on the struct's own field. Null
// data gives null, which matches none of the names map_notify compares.
kiv_symbol *attr_name(void *data)
{
    if (!data)
        return nullptr;
    if (kiv_symbol *n = object_attr_getsym(data, KIV_PSYM("name")))
        return n;
    return static_cast<kiv_attr *>(data)->name;
}

// Removes every mapping of a parameter, for every registered type.
void forget(M *m, kiv_symbol *name)
{
    // A parameter can have one mapping per type, so each registered type is tried. The removal
    // goes by type and parameter name, which is why the source name can stay at its empty default.
    for (kiv_atom_long i = 0, n = parameter_map_sourcecount(); i < n; i++) {
        MapEntry e{};
        parameter_map_entry_init(&e, m->patcher);
        e.srctype = parameter_map_sourceat(i);
        e.dstname = name;
        if (parameter_map_removeentry(m, &e, true) == 0)
            parameter_map_refresh(m);
    }
}

// Handles a record that is going away or no longer stands for a parameter. With placeholder set, a
// record whose parameter_bogus is 3 may already have a successor of the same name: then the
// mappings stay and the map follows the successor. Otherwise the mappings under its name are
// removed.
void follow_free(M *m, void *r, bool placeholder)
{
    kiv_symbol *name = object_attr_getsym(r, KIV_PSYM("parameter_longname"));
    if (placeholder && object_attr_getlong(r, KIV_PSYM("parameter_bogus")) == 3 && !blank(name)) {
        void *other = param_hub_findbyname(m->patcher, name);
        if (other && other != r) {
            detach_one(m, r);
            attach_one(m, other);
            return;
        }
    }
    detach_one(m, r);
    if (!blank(name))
        forget(m, name);
}

// Brings the mappings of r, of whatever type, back inside the parameter's new range; the refresh
// waits until the write lock is released.
void follow_range(M *m, void *r)
{
    kiv_symbol *name = object_attr_getsym(r, KIV_PSYM("parameter_longname"));
    const double lo = object_attr_getfloat(r, KIV_PSYM("parameter_mmin"));
    const double hi = object_attr_getfloat(r, KIV_PSYM("parameter_mmax"));
    bool changed = false;
    {
        WriteLock w(m, true);
        for (TypeTable &t : *m->bytype) {
            auto it = find_key(t.params, name);
            if (it == t.params.end())
                continue;
            MapEntry *e = it->second;
            // A mapping may run backwards, min above max, and keeps its direction. One end outside
            // resets both: 20 .. 80 in a new range of 0 .. 50 becomes 0 .. 50, and 100 .. 0
            // becomes 50 .. 0. A mapping wholly inside is left as it is.
            const bool minlow = e->min <= e->max;
            const double low = minlow ? e->min : e->max, high = minlow ? e->max : e->min;
            if (low < lo || high > hi) {
                (minlow ? e->min : e->max) = lo;
                (minlow ? e->max : e->min) = hi;
                changed = true;
            }
        }
    }
    if (changed)
        parameter_map_refresh(m);
}

// Moves the mappings of a renamed parameter, type by type, from the old name to the one r bears
// now. The lock is taken anew for each type, and the refresh is set after it is released.
void follow_rename(M *m, void *r, kiv_symbol *old)
{
    kiv_symbol *now = object_attr_getsym(r, KIV_PSYM("parameter_longname"));
    if (blank(old) || blank(now) || old == now)
        return;
    for (kiv_atom_long i = 0, n = parameter_map_sourcecount(); i < n; i++) {
        kiv_symbol *type = parameter_map_sourceat(i);
        MapEntry *copy = nullptr;
        {
            WriteLock w(m, true);
            MapEntry *e = parameter_map_findentry(m, type, old);
            if (!e)
                continue;
            // The copy comes first because the remove step frees e.
            copy = parameter_map_copyentry(e);
            parameter_map_removeentry(m, e, false);
            if (copy) {
                copy->dstname = now;
                // A mapping of the same type already held by the new name is replaced. The copy
                // belongs to the map from here on.
                parameter_map_addentry(m, copy, false);
            }
        }
        parameter_map_refresh(m);
    }
    parameter_map_follow(m);
}

bool is_record(void *x)
{
    return x && !object_isnogood(x) && object_classname(x) == KIV_PSYM("param_object");
}

// The global object is told apart first, since it is no parameter record; other senders that are
// not records are ignored. A record's "free", range, rename and parameter_bogus messages then go
// to the matching follow step.
void *map_notify(M *m, kiv_symbol *, kiv_symbol *msg, void *sender, void *data)
{
    if (sender == parameter_map_global()) {
        if (msg == KIV_PSYM("event"))
            parameter_map_handleevent(m, static_cast<kiv_parameter_map_event *>(data));
        return nullptr;
    }
    if (!is_record(sender))
        return nullptr;
    // While the patcher itself is being freed its records go one after another. Treating those as
    // deleted parameters would remove the mappings one by one, so the map only stops following
    // them.
    char freed = 0;
    if (m->patcher && zgetfn(m->patcher, KIV_PSYM("getfreed")))
        object_method(m->patcher, KIV_PSYM("getfreed"), &freed);
    if (freed) {
        detach_one(m, sender);
        return nullptr;
    }
    if (msg == KIV_PSYM("free")) {
        follow_free(m, sender, true);
    } else if (msg == KIV_PSYM("attr_modified")) {
        kiv_symbol *a = attr_name(data);
        if (a == KIV_PSYM("parameter_bogus")) {
            const kiv_atom_long b = object_attr_getlong(sender, KIV_PSYM("parameter_bogus"));
            // 0 and 3 leave the mappings in place. With another value the record counts as gone,
            // and no successor is looked for.
            if (b != 0 && b != 3)
                follow_free(m, sender, false);
        } else if (a == KIV_PSYM("parameter_range")) {
            follow_range(m, sender);
        }
    } else if (msg == KIV_PSYM("rename")) {
        follow_rename(m, sender, static_cast<kiv_symbol *>(data));
    }
    return nullptr;
}

// The window is emptied before it gets the current rows; l is null when the map has no mappings.
// Only the list is built for this call, its items being the map's stored records.
void *map_updatewindow(M *m, void *window)
{
    if (!window || object_isnogood(window))
        return nullptr;
    object_method(window, KIV_PSYM("clear"));
    kiv_linklist *l = parameter_map_listentries(m->patcher, KIV_PSYM("all"));
    object_method(window, KIV_PSYM("addsomerows"), l);
    if (l)
        freeobject(l);
    return nullptr;
}

kiv_atom_long saturate32(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return kiv_atom_long(v);
}

// The bound of 9.2e18 lies a little below 2^63, about 9.223e18, so the cast is reached only by
// values that fit; anything from 9.2e18 up gives INT64_MAX.
kiv_atom_long saturate64(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 9.2e18)
        return INT64_MAX;
    if (v <= -9.2e18)
        return INT64_MIN;
    return kiv_atom_long(v);
}

// A number entry as a double; false when absent or not a number.
bool number_of(kiv_dictionary *d, kiv_symbol *key, double *out)
{
    kiv_atom a;
    if (dictionary_getatom(d, key, &a) != 0)
        return false;
    if (a.type == KIV_A_LONG)
        *out = double(a.w.l);
    else if (a.type == KIV_A_FLOAT)
        *out = a.w.f;
    else
        return false;
    return true;
}

kiv_symbol *symbol_of(kiv_dictionary *d, kiv_symbol *key)
{
    kiv_atom a;
    if (dictionary_getatom(d, key, &a) != 0 || a.type != KIV_A_SYM || !a.w.s)
        return nullptr;
    return a.w.s;
}

kiv_dictionary *dictionary_of(kiv_dictionary *d, kiv_symbol *key)
{
    void *sub = nullptr;
    if (!dictionary_entryisdictionary(d, key) || dictionary_getdictionary(d, key, &sub) != 0)
        return nullptr;
    return static_cast<kiv_dictionary *>(sub);
}

// The keys are copied out so the dictionary's array can be given back at once and callers need not
// free anything. A failed read gives an empty vector.
std::vector<kiv_symbol *> keys_of(kiv_dictionary *d)
{
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    std::vector<kiv_symbol *> v;
    if (dictionary_getkeys_ordered(d, &n, &keys) == 0 && keys)
        v.assign(keys, keys + n);
    if (keys)
        dictionary_freekeys(d, n, keys);
    return v;
}

// What one parameter_map_tellviews call sends. A negative on means the message goes without
// arguments; type and rgba are borrowed for the length of the call.
struct SubpatcherViews {
    kiv_symbol *msg;
    kiv_atom_long on;
    kiv_symbol *type;
    const double *rgba;
};

void tell(void *p, const SubpatcherViews &a)
{
    for (void *v = jpatcher_get_firstview(p); v; v = object_attr_getobj(v, KIV_PSYM("nextview"))) {
        // The walk ends here, as the next view would have to be read from this one.
        if (object_isnogood(v))
            break;
        if (!zgetfn(v, a.msg))
            continue;
        if (a.on < 0)
            object_method(v, a.msg);
        else
            object_method(v, a.msg, reinterpret_cast<void *>(a.on), a.type, const_cast<double *>(a.rgba));
    }
}

kiv_atom_long tell_sub(void *p, void *arg)
{
    tell(p, *static_cast<SubpatcherViews *>(arg));
    return 0;
}

} // namespace

// ---- records ----

extern "C" KIV_EXPORT void parameter_map_entry_init(kiv_parameter_map_entry *e, void *p)
{
    if (!e)
        return;
    *e = kiv_parameter_map_entry{};
    e->patcher = p;
    e->srctype = e->srcname = e->dstname = S("");
    // These defaults also stand for keys missing from a dictionary:
    // parameter_map_entrytodictionary leaves out a scale of 1, zero steps and a set active flag,
    // and reading relies on this function to put them back.
    e->min = 0;
    e->max = 1;
    e->scale = 1;
    e->active = 1;
}

// Compares what a mapping does, with a tolerance for the three doubles. flags and active are not
// compared, so a mapping switched off equals its active twin. Two nulls are not equal.
extern "C" KIV_EXPORT char parameter_map_entry_isequal(const kiv_parameter_map_entry *a,
                                                       const kiv_parameter_map_entry *b)
{
    if (!a || !b)
        return 0;
    auto close = [](double x, double y) { return std::fabs(x - y) <= kMapEpsilon; };
    return a->patcher == b->patcher && a->srctype == b->srctype && a->srcname == b->srcname &&
           a->dstname == b->dstname && close(a->min, b->min) && close(a->max, b->max) &&
           close(a->scale, b->scale) && a->steps == b->steps && a->relative == b->relative &&
           a->trigger == b->trigger && a->pickup == b->pickup;
}

// The copy comes from sysmem_newptr because the tables release their records with sysmem_freeptr.
// The caller owns it until parameter_map_addentry takes it.
MapEntry *kiv::params::parameter_map_copyentry(const MapEntry *e)
{
    auto *c = static_cast<MapEntry *>(sysmem_newptr(sizeof(MapEntry)));
    if (c && e)
        *c = *e;
    return c;
}

// Gives null for null, for a dead object and for one of another class, so entry points can pass on
// what parameter_map_get returned without a check of their own.
kiv_parameter_map *kiv::params::parameter_map_cast(void *x)
{
    if (!x || !g_mapclass || object_isnogood(x) || object_class(x) != g_mapclass)
        return nullptr;
    return static_cast<M *>(x);
}

// ---- storage ----

kiv_err kiv::params::parameter_map_addentry(M *m, MapEntry *e, bool lock)
{
    // e must come from sysmem_newptr, and the map takes it over even on failure: an unregistered
    // source type frees it, so callers must not use it after a -1. With lock false the caller
    // holds the write lock.
    if (!m || !e)
        return -1;
    if (!parameter_map_findsourcetype(e->srctype)) {
        sysmem_freeptr(e);
        return -1;
    }
    {
        WriteLock w(m, lock);
        TypeTable *t = type_table(m, e->srctype);
        // A parameter has at most one mapping per type, so the earlier one goes first. e serves
        // here only as the key, and t stays valid because the table itself is not removed.
        if (t && find_key(t->params, e->dstname) != t->params.end())
            parameter_map_removeentry(m, e, false);
        if (!t) {
            m->bytype->push_back(TypeTable{});
            t = &m->bytype->back();
            t->type = e->srctype;
        }
        auto s = find_key(t->sources, e->srcname);
        if (s == t->sources.end()) {
            // The set lives behind a unique_ptr so that its address, which the cache keeps, does
            // not change when the vector grows.
            t->sources.push_back({e->srcname, std::make_unique<SourceSet>()});
            s = t->sources.end() - 1;
        }
        s->second->params.push_back({e->dstname, e});
        t->params.push_back({e->dstname, e});
        count_midi(*t, 1);
        set_cache(m, e->srctype, e->srcname, s->second.get());
    }
    parameter_map_refresh(m);
    // Attaching is left to the main thread. A mapping added elsewhere is followed at the next
    // parameter_map_follow or when its record registers.
    if (systhread_ismainthread())
        attach_one(m, param_hub_findbyname(m->patcher, e->dstname));
    return 0;
}

// Finds the mapping by type and parameter name; e's source name plays no part. e may be the stored
// record itself, which is freed here, or a mere key filled in by the caller.
kiv_err kiv::params::parameter_map_removeentry(M *m, const MapEntry *e, bool lock)
{
    if (!m || !e)
        return -1;
    // Read before anything is freed, since e can be the stored record and the names are needed
    // again after the lock is released.
    kiv_symbol *given_src = e->srcname, *given_dst = e->dstname, *type = e->srctype;
    kiv_err r = -1;
    {
        WriteLock w(m, lock);
        TypeTable *t = type_table(m, type);
        if (!t)
            return -1;
        auto it = find_key(t->params, given_dst);
        if (it == t->params.end())
            return -1;
        MapEntry *stored = it->second;
        kiv_symbol *src = stored->srcname, *dst = stored->dstname;
        t->params.erase(it);
        count_midi(*t, -1);
        auto s = find_key(t->sources, src);
        bool ref = false;
        if (s != t->sources.end()) {
            // Matched by pointer, not by name, so exactly the record about to be freed leaves its
            // source's set. The set stays even when it is now empty.
            auto p = std::find_if(s->second->params.begin(), s->second->params.end(),
                                  [stored](const auto &q) { return q.second == stored; });
            if (p != s->second->params.end()) {
                s->second->params.erase(p);
                ref = true;
            }
        }
        sysmem_freeptr(stored);
        if (ref) {
            r = 0;
        } else {
            cpost("parameter_map: error deleting REF %s -> %s (%s)\n", src->name, dst->name, type->name);
        }
        // emptied whatever key it held: a set only the removed record filled
        // must not be answered from the cache as if it still drove it
        (void)given_src;
        clear_cache(m);
    }
    // With lock true the write lock was released at the end of the block above, so the read lock
    // can be taken. The record is let go only when no other type still maps the parameter.
    if (r == 0 && lock && systhread_ismainthread()) {
        bool still = false;
        ReadLock rl(m);
        for (TypeTable &t : *m->bytype)
            still = still || find_key(t.params, given_dst) != t.params.end();
        if (!still)
            if (void *rec = param_hub_findbyname(m->patcher, given_dst))
                detach_one(m, rec);
    }
    return r;
}

// Takes no lock: the caller holds one for as long as it uses the record, because a removal frees
// it.
MapEntry *kiv::params::parameter_map_findentry(M *m, kiv_symbol *type, kiv_symbol *param)
{
    TypeTable *t = m ? type_table(m, type) : nullptr;
    if (!t)
        return nullptr;
    auto it = find_key(t->params, param);
    return it == t->params.end() ? nullptr : it->second;
}

// Reads one atomic shared by the maps, so it needs no map lock; the relaxed order makes it a plain
// count that orders no other memory.
kiv_atom_long kiv::params::parameter_map_midicount()
{
    return g_midientries.load(std::memory_order_relaxed);
}

// The cache saves both searches when the same source is asked again. Only found sets are cached; a
// source without a mapping is searched for each time. The map's lock is left to the caller.
SourceSet *kiv::params::parameter_map_findsource(M *m, kiv_symbol *type, kiv_symbol *key)
{
    if (!m)
        return nullptr;
    {
        std::lock_guard<std::mutex> g(*m->cachelock);
        if (m->lookupcache.set && m->lookupcache.type == type && m->lookupcache.key == key)
            return m->lookupcache.set;
    }
    TypeTable *t = type_table(m, type);
    if (!t)
        return nullptr;
    auto s = find_key(t->sources, key);
    if (s == t->sources.end())
        return nullptr;
    set_cache(m, type, key, s->second.get());
    return s->second.get();
}

// Only sets the qelem; windows and views are told later, in refresh_run. That is why it can be
// called while a caller still holds the write lock, as the add step does with lock false.
void kiv::params::parameter_map_refresh(M *m)
{
    if (m && m->updateqelem)
        qelem_set(m->updateqelem);
}

void kiv::params::parameter_map_follow(M *m)
{
    if (!m || !systhread_ismainthread())
        return;
    // The names are copied under the read lock and the records looked up after it is released, so
    // the hub is not asked with the lock held.
    std::vector<kiv_symbol *> names;
    {
        ReadLock rl(m);
        for (TypeTable &t : *m->bytype)
            for (auto &p : t.params)
                names.push_back(p.first);
    }
    for (kiv_symbol *n : names)
        attach_one(m, param_hub_findbyname(m->patcher, n));
}

void kiv::params::param_map_registered(void *patcher, void *record)
{
    param_map_registered_in(param_map_of(patcher), record);
}

kiv_parameter_map *kiv::params::param_map_of(void *patcher)
{
    return parameter_map_cast(parameter_map_get(patcher, 1)); // made when missing
}

// Called with a record that may bear a mapped name, for instance one whose mappings were loaded
// before it existed. The name is read between the two read locks, and not at all for an empty map.
void kiv::params::param_map_registered_in(M *m, void *record)
{
    if (!m || !record)
        return;
    bool any = false; // (a model without mappings maps no name)
    {
        ReadLock rl(m);
        for (TypeTable &t : *m->bytype)
            any = any || !t.params.empty();
    }
    kiv_symbol *name = any ? object_attr_getsym(record, KIV_PSYM("parameter_longname")) : nullptr;
    if (blank(name))
        return;
    bool mapped = false;
    {
        ReadLock rl(m);
        for (TypeTable &t : *m->bytype)
            mapped = mapped || find_key(t.params, name) != t.params.end();
    }
    if (mapped)
        attach_one(m, record);
}

void kiv::params::parameter_map_tellviews(M *m, kiv_symbol *msg, kiv_atom_long on, kiv_symbol *type,
                                          const double *rgba)
{
    if (!m || !m->patcher)
        return;
    // Lives on the stack: the views get it, and the colour it points to, only during the
    // traversal.
    SubpatcherViews a{msg, on, type, rgba};
    kiv_atom_long result = 0;
    jpatcher_traverse(m->patcher, tell_sub, &a, &result);
}

// ---- entry points ----

extern "C" KIV_EXPORT void *parameter_map_get(void *patcher, char make)
{
    // A subpatcher shares the map of its top patcher, which is kept in that patcher's obex. With
    // make 0 the answer is null when there is none, so mere queries do not create one.
    void *top = patcher ? jpatcher_get_toppatcher(patcher) : nullptr;
    if (!top)
        return nullptr;
    void *m = nullptr;
    if (object_obex_lookup(top, key_maps(), &m) == 0 && m)
        return m;
    if (!make)
        return nullptr;
    parameter_map_classinit();
    kiv_atom a;
    atom_setobj(&a, top);
    m = map_new(nullptr, 1, &a);
    if (m)
        object_obex_store(top, key_maps(), static_cast<kiv_object *>(m));
    return m;
}

extern "C" KIV_EXPORT void parameter_map_ensure(void *patcher)
{
    parameter_map_get(patcher, 1);
}

extern "C" KIV_EXPORT void *parameter_map_openwindow(void *patcher)
{
    // the mappings window comes with its own class
    parameter_map_get(patcher, 1);
    return nullptr;
}

// Switching on needs a registered type; otherwise learning ends, the views are told 0 and the
// answer is -1. Switching off works with a null type too. The mode is stored before the views hear
// of it.
extern "C" KIV_EXPORT kiv_err parameter_map_setmappingmode(void *patcher, kiv_symbol *type, char on)
{
    M *m = parameter_map_cast(parameter_map_get(patcher, 1));
    if (!m)
        return -1;
    kiv_parameter_map_source *src = type ? parameter_map_findsourcetype(type) : nullptr;
    const double red[4] = {1, 0, 0, 1};
    if (on && !src) {
        // a type that is not registered switches learning off
        m->mappingmode = 0;
        m->mappingsource = S("");
        parameter_map_tellviews(m, KIV_PSYM("mappingenabled"), 0, nullptr, red);
        return -1;
    }
    m->mappingmode = on ? 1 : 0;
    m->mappingsource = on ? type : S("");
    if (on && type == KIV_PSYM("midi") && kiv::kernel_hooks.midi_openports)
        kiv::kernel_hooks.midi_openports();
    double rgba[4] = {1, 0, 0, 1};
    // Three components are taken from the source type; the fourth stays 1.
    if (src)
        std::copy(src->color, src->color + 3, rgba);
    parameter_map_tellviews(m, KIV_PSYM("mappingenabled"), on ? 1 : 0, src ? type : nullptr, rgba);
    if (on)
        object_notify(m, KIV_PSYM("updatefilter"), type);
    return 0;
}

// When type is given it is always written: the learned type while the mode is on, the empty symbol
// otherwise, also when the patcher has no map.
extern "C" KIV_EXPORT char parameter_map_getmappingmode(void *patcher, kiv_symbol **type)
{
    M *m = parameter_map_cast(parameter_map_get(patcher, 0));
    const bool on = m && m->mappingmode;
    if (type)
        *type = on ? m->mappingsource : S("");
    return on ? 1 : 0;
}

extern "C" KIV_EXPORT char parameter_map_hasmapping(void *patcher, kiv_symbol *type, kiv_symbol *name)
{
    M *m = parameter_map_cast(parameter_map_get(patcher, 0));
    if (!m)
        return 0;
    ReadLock rl(m);
    return parameter_map_findentry(m, type, name) ? 1 : 0;
}

extern "C" KIV_EXPORT kiv_atom_long parameter_map_getmappingcount(void *patcher, kiv_symbol *type)
{
    M *m = parameter_map_cast(parameter_map_get(patcher, 0));
    if (!m)
        return 0;
    ReadLock rl(m);
    TypeTable *t = type_table(m, type);
    return t ? kiv_atom_long(t->params.size()) : 0;
}

// "all" lists every type. The items are the stored records, not copies, and hold until their
// mapping is removed. An empty result is null rather than an empty list; the caller frees a list
// it gets.
extern "C" KIV_EXPORT kiv_linklist *parameter_map_listentries(void *patcher, kiv_symbol *type)
{
    M *m = parameter_map_cast(parameter_map_get(patcher, 0));
    if (!m)
        return nullptr;
    kiv_linklist *l = linklist_new();
    linklist_flags(l, KIV_LL_NOTOBJ);
    {
        ReadLock rl(m);
        for (TypeTable &t : *m->bytype)
            if (type == KIV_PSYM("all") || t.type == type)
                for (auto &p : t.params)
                    linklist_append(l, p.second);
    }
    if (linklist_getsize(l) == 0) {
        freeobject(l);
        return nullptr;
    }
    return l;
}

// Looks the mapping up by e's type and parameter name and changes nothing but its active flag. A
// parameter the hub does not find gives -1 before the lock is taken.
extern "C" KIV_EXPORT kiv_err parameter_map_setmappingactive(void *patcher, const kiv_parameter_map_entry *e, char on)
{
    M *m = parameter_map_cast(parameter_map_get(patcher, 0));
    if (!m || !e || !param_hub_findbyname(m->patcher, e->dstname))
        return -1;
    {
        WriteLock w(m, true);
        MapEntry *s = parameter_map_findentry(m, e->srctype, e->dstname);
        if (!s)
            return -1;
        s->active = on ? 1 : 0;
    }
    parameter_map_refresh(m);
    return 0;
}

// ---- dictionary forms ----

extern "C" KIV_EXPORT kiv_dictionary *parameter_map_entrytodictionary(const kiv_parameter_map_entry *e, char full)
{
    if (!e)
        return nullptr;
    kiv_dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    // full is 0 for the nested form of parameter_map_todictionary, where the enclosing keys
    // already carry the type and the parameter name.
    if (full)
        dictionary_appendsym(d, KIV_PSYM("srctype"), e->srctype);
    dictionary_appendsym(d, KIV_PSYM("srcname"), e->srcname);
    if (full)
        dictionary_appendsym(d, KIV_PSYM("dstname"), e->dstname);
    dictionary_appendfloat(d, KIV_PSYM("min"), e->min);
    dictionary_appendfloat(d, KIV_PSYM("max"), e->max);
    if (std::fabs(e->scale - 1) > kMapEpsilon)
        dictionary_appendfloat(d, KIV_PSYM("scale"), e->scale);
    if (e->steps != 0)
        dictionary_appendfloat(d, KIV_PSYM("steps"), double(e->steps));
    if (e->flags != 0)
        dictionary_appendlong(d, KIV_PSYM("flags"), e->flags);
    if (!e->active)
        dictionary_appendlong(d, KIV_PSYM("active"), 0);
    if (e->relative != 0)
        dictionary_appendlong(d, KIV_PSYM("relative"), e->relative);
    if (e->trigger != 0)
        dictionary_appendlong(d, KIV_PSYM("trigger"), e->trigger);
    if (e->pickup != 0)
        dictionary_appendlong(d, KIV_PSYM("pickup"), e->pickup);
    return d;
}

extern "C" KIV_EXPORT kiv_err parameter_map_entryfromdictionary(void *patcher, kiv_dictionary *d, kiv_symbol *type,
                                                                kiv_symbol *dst, kiv_parameter_map_entry *out)
{
    if (!d || !out)
        return -1;
    // Both forms are read here: the nested one passes type and dst from its keys, the full one
    // passes null and has them read from d. Without a source, a type and a parameter name the
    // answer is -1 and out is untouched.
    kiv_symbol *src = symbol_of(d, KIV_PSYM("srcname"));
    if (!type)
        type = symbol_of(d, KIV_PSYM("srctype"));
    if (!dst)
        dst = symbol_of(d, KIV_PSYM("dstname"));
    if (!src || !type || !dst)
        return -1;
    parameter_map_entry_init(out, patcher);
    out->srctype = type;
    out->srcname = src;
    out->dstname = dst;
    double v = 0;
    // The test is written as !(v > 0) so that NaN gives 0 like a negative number does; 5e9 stops
    // at 4294967295.
    if (number_of(d, KIV_PSYM("flags"), &v))
        out->flags = !(v > 0) ? 0 : v >= 4294967295.0 ? 4294967295u : kiv_uint32(v);
    if (number_of(d, KIV_PSYM("min"), &v))
        out->min = v;
    if (number_of(d, KIV_PSYM("max"), &v))
        out->max = v;
    if (number_of(d, KIV_PSYM("scale"), &v))
        out->scale = v;
    if (number_of(d, KIV_PSYM("steps"), &v))
        out->steps = saturate64(v);
    if (number_of(d, KIV_PSYM("active"), &v))
        out->active = v != 0 ? 1 : 0;
    if (number_of(d, KIV_PSYM("relative"), &v))
        out->relative = kiv_int32(saturate32(v));
    // "toggle" is read only when "trigger" is missing or no number.
    if (number_of(d, KIV_PSYM("trigger"), &v) || number_of(d, KIV_PSYM("toggle"), &v))
        out->trigger = kiv_int32(saturate32(v));
    if (number_of(d, KIV_PSYM("pickup"), &v))
        out->pickup = kiv_int32(saturate32(v));
    return 0;
}

// Replaces the whole map of a top patcher; a subpatcher is refused. A dictionary without
// "parameter_map" is no error and leaves the present mappings standing, whereas an empty one
// clears them.
extern "C" KIV_EXPORT kiv_err parameter_map_fromdictionary(void *patcher, kiv_dictionary *d, char check)
{
    if (!patcher || !d || jpatcher_get_toppatcher(patcher) != patcher)
        return -1;
    kiv_dictionary *pm = dictionary_of(d, KIV_PSYM("parameter_map"));
    if (!pm)
        return 0;
    M *m = parameter_map_cast(parameter_map_get(patcher, 1));
    if (!m)
        return -1;
    // the candidates are read before the lock: the box look-up asks the hub
    std::vector<MapEntry *> made;
    for (kiv_symbol *type : keys_of(pm)) {
        kiv_dictionary *td = dictionary_of(pm, type);
        if (!td)
            continue;
        for (kiv_symbol *param : keys_of(td)) {
            kiv_dictionary *rd = dictionary_of(td, param);
            if (!rd)
                continue;
            // With check set, mappings whose parameter has no box in the patcher are dropped.
            if (check && !param_api_box_fromparamname(patcher, param))
                continue;
            MapEntry e;
            if (parameter_map_entryfromdictionary(patcher, rd, type, param, &e) != 0)
                continue;
            if (MapEntry *c = parameter_map_copyentry(&e))
                made.push_back(c);
        }
    }
    detach_all(m);
    {
        // Clearing and refilling share one write lock, so a reader under the read lock meets the
        // old mappings or the new ones, not a mixture. The add step takes over the candidates and
        // frees those of unregistered types.
        WriteLock w(m, true);
        clear_all(m);
        for (MapEntry *e : made)
            parameter_map_addentry(m, e, false);
    }
    parameter_map_refresh(m);
    parameter_map_follow(m);
    return 0;
}

extern "C" KIV_EXPORT kiv_err parameter_map_todictionary(void *patcher, kiv_dictionary *d)
{
    if (!patcher || !d || jpatcher_get_toppatcher(patcher) != patcher)
        return -1;
    M *m = parameter_map_cast(parameter_map_get(patcher, 0));
    if (!m)
        return -1;
    ReadLock rl(m);
    // Without a table nothing is written, and the missing key makes a later load leave its map
    // alone. A type whose mappings were all removed still has its table and is written as an empty
    // dictionary.
    if (m->bytype->empty())
        return 0;
    kiv_dictionary *pm = dictionary_new();
    for (TypeTable &t : *m->bytype) {
        kiv_dictionary *td = dictionary_new();
        for (auto &p : t.params)
            dictionary_appenddictionary(td, p.first, parameter_map_entrytodictionary(p.second, 0));
        dictionary_appenddictionary(pm, t.type, td);
    }
    dictionary_appenddictionary(d, KIV_PSYM("parameter_map"), pm);
    return 0;
}

extern "C" KIV_EXPORT kiv_err parameter_map_createfromdictionary(void *patcher, kiv_dictionary *d)
{
    M *m = parameter_map_cast(parameter_map_get(patcher, 1));
    MapEntry e;
    if (!m || parameter_map_entryfromdictionary(m->patcher, d, nullptr, nullptr, &e) != 0)
        return -1;
    MapEntry *c = parameter_map_copyentry(&e);
    const kiv_err r = c ? parameter_map_addentry(m, c, true) : -1;
    parameter_map_refresh(m);
    return r;
}

// The dictionary must hold a source name as well to be accepted, although the removal goes by type
// and parameter name.
extern "C" KIV_EXPORT kiv_err parameter_map_deletefromdictionary(void *patcher, kiv_dictionary *d)
{
    M *m = parameter_map_cast(parameter_map_get(patcher, 0));
    MapEntry e;
    if (!m || parameter_map_entryfromdictionary(m->patcher, d, nullptr, nullptr, &e) != 0)
        return -1;
    const kiv_err r = parameter_map_removeentry(m, &e, true);
    parameter_map_refresh(m);
    return r;
}

// old names the mapping through its type and parameter name; updated gives its new values and must
// be a complete full form itself. Keys it lacks fall back to the defaults, so a missing "active"
// switches the mapping on.
extern "C" KIV_EXPORT kiv_err parameter_map_updatefromdictionaries(void *patcher, kiv_dictionary *old,
                                                                   kiv_dictionary *updated)
{
    M *m = parameter_map_cast(parameter_map_get(patcher, 0));
    if (!m || !old || !updated)
        return -1;
    kiv_symbol *type = symbol_of(old, KIV_PSYM("srctype")), *dst = symbol_of(old, KIV_PSYM("dstname"));
    if (!type || !dst)
        return -1;
    MapEntry e;
    if (parameter_map_entryfromdictionary(m->patcher, updated, nullptr, nullptr, &e) != 0)
        return -1;
    // Asked before the write lock is taken, so the parameter look-up does not run under it.
    kiv_param_api_info info{};
    const bool known = param_api_getinfo(m->patcher, dst, &info) == 0;
    {
        WriteLock w(m, true);
        MapEntry *s = parameter_map_findentry(m, type, dst);
        if (!s)
            return -1;
        // Names and patcher are put back so the record still fits the keys it is filed under; the
        // cache and the source's set stay right without a change.
        const bool ranged = std::fabs(e.min - s->min) > kMapEpsilon || std::fabs(e.max - s->max) > kMapEpsilon;
        // the stored record keeps its place in its tables
        e.srctype = s->srctype;
        e.srcname = s->srcname;
        e.dstname = s->dstname;
        e.patcher = s->patcher;
        *s = e;
        if (ranged && known) {
            // std::clamp needs lo <= hi, hence the sorting. A new range of -10 .. 200 on a
            // parameter of 0 .. 127 becomes 0 .. 127. A range that did not change is not clamped,
            // nor is one whose parameter is unknown.
            const double lo = std::min(info.minimum, info.maximum), hi = std::max(info.minimum, info.maximum);
            s->min = std::clamp(s->min, lo, hi);
            s->max = std::clamp(s->max, lo, hi);
        }
    }
    parameter_map_refresh(m);
    return 0;
}

// ---- the class ----

kiv_err kiv::params::parameter_map_classinit()
{
    // The registration runs once per process, also when several threads ask together. A failed one
    // is not repeated: g_mapclass stays null and later calls answer -1.
    static std::once_flag once;
    std::call_once(once, [] {
        kiv_class *c = class_new("_parameter_map", kmeth(map_new), kmeth(map_free), sizeof(M), nullptr, KIV_A_GIMME,
                                 0);
        class_addmethod(c, kmeth(map_notify), "notify", KIV_A_CANT, 0);
        class_addmethod(c, kmeth(map_updatewindow), "updatewindow", KIV_A_CANT, 0);
        if (class_register(KIV_PSYM("nobox"), c) != 0) {
            class_free(c);
            return;
        }
        g_mapclass = c;
        parameter_map_global();
    });
    return g_mapclass ? 0 : -1;
}
