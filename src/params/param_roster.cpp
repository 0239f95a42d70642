// The roster of a patcher ("param_roster"): the one client of the patcher
// through which the records that hear it are told its notices, in the order
// they joined, rather than each record being a client of its own. Records
// are made and freed on the main thread, as their patchers are: the roster
// takes no lock.
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "kernel/hooks.h"
#include "params/param_hub.h"
#include "params/param_record.h"

#include <optional>
#include <vector>

namespace {

using R = kiv_param_object;

struct Roster {
    kiv_object ob;
    void *obex;
    void *patcher;
    std::vector<R *> *members; // a record that left leaves a hole
    size_t holes;
    int walking;   // notices being told
    bool dying;    // the patcher went: freed once no notice is told
};

kiv_class *g_class = nullptr;

// The notices a record acts on when a patcher sends them: the rest go to
// no record.
struct Told {
    kiv_symbol *free, *loadbang_parameter, *setvalueof, *modified, *attr_modified;
} g_told;

kiv_symbol *key()
{
    return KIV_PSYM("_parameter_roster");
}

void compact(Roster *x)
{
    std::vector<R *> &m = *x->members;
    if (x->walking)
        return;
    if (x->holes == m.size()) {
        m.clear();
        x->holes = 0;
        return;
    }
    if (x->holes < 32 || x->holes * 2 < m.size())
        return;
    size_t k = 0;
    for (R *r : m)
        if (r) {
            r->rosterslot = kiv_int32(k);
            m[k++] = r;
        }
    m.resize(k);
    x->holes = 0;
}

void *roster_new(void *p)
{
    auto *x = static_cast<Roster *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->patcher = p;
    x->members = new std::vector<R *>;
    x->holes = 0;
    x->walking = 0;
    x->dying = false;
    return x;
}

void roster_free(Roster *x)
{
    for (R *r : *x->members)
        if (r) {
            r->roster = nullptr;
            r->rosterslot = 0;
        }
    delete x->members;
    x->members = nullptr;
}

// Asks for the lines of record r that its registration reads: the records
// of a document lie far apart, each read from memory.
inline void ahead(const R *r)
{
    const char *b = reinterpret_cast<const char *>(r);
    for (size_t at : {offsetof(R, owner), offsetof(R, longname), offsetof(R, liveval), offsetof(R, initial),
                      offsetof(R, bogus), offsetof(R, initialized), offsetof(R, inabstraction), offsetof(R, hub),
                      offsetof(R, revkey), offsetof(R, clockowed)})
        __builtin_prefetch(b + at, 1);
}

inline void lines(const void *p, int count)
{
    for (int k = 0; k < count; k++)
        __builtin_prefetch(static_cast<const char *>(p) + 64 * k);
}

// The lines of record r that its leave of a patcher that goes writes.
inline void leaving(const R *r)
{
    const char *b = reinterpret_cast<const char *>(r);
    for (size_t at : {offsetof(R, owner), offsetof(R, hubholder), offsetof(R, hub)})
        __builtin_prefetch(b + at, 1);
}

// The info record of an extension store, when the store keeps it at hand.
inline void *info_at(void *obex)
{
    return obex ? std::atomic_ref<void *>(static_cast<kiv_hashtab *>(obex)->remembered).load(std::memory_order_relaxed)
                : nullptr;
}

// The extension store of the live object x, or null.
inline void *store_of(void *x)
{
    const kiv_class *c = x ? kobj_class(x) : nullptr;
    void **slot = c ? obex_slot_of(x, c) : nullptr;
    return slot ? *slot : nullptr;
}

// While member i registers, what the members after it will read, one step
// further each: the lines of the fourth; the owner and extension store of
// the third; the owner's store and the store's info record of the second;
// the owner's info record and the registration record of the next. (A
// member still in the list is live, and so is its owner.)
void ahead_of(const std::vector<R *> &m, size_t i, size_t n)
{
    if (i + 4 < n)
        if (const R *q = m[i + 4])
            ahead(q);
    if (i + 3 < n)
        if (const R *q = m[i + 3]) {
            if (q->owner)
                lines(q->owner, 1);
            if (q->obex)
                lines(q->obex, 3);
        }
    if (i + 2 < n)
        if (const R *q = m[i + 2]) {
            if (void *o = store_of(q->owner))
                lines(o, 3);
            if (void *info = info_at(q->obex))
                lines(info, 3);
        }
    if (i + 1 < n)
        if (const R *q = m[i + 1]) {
            if (void *info = info_at(store_of(q->owner)))
                lines(info, 3);
            if (auto *info = static_cast<kiv_obex_info *>(info_at(q->obex)))
                if (void *reg = std::atomic_ref<void *>(info->reg).load(std::memory_order_relaxed))
                    lines(reg, 2);
        }
}

void roster_notify(Roster *x, kiv_symbol *name, kiv_symbol *msg, void *sender, void *data)
{
    if (msg == g_told.free && sender == x->patcher)
        x->dying = true;
    if (msg == g_told.free || msg == g_told.loadbang_parameter || msg == g_told.setvalueof ||
        msg == g_told.modified || msg == g_told.attr_modified) {
        static kiv_method tell = nullptr;
        // (the records registering at a stage look up their patcher's once)
        std::optional<kiv::params::StageLookups> stage;
        if (msg == g_told.loadbang_parameter)
            stage.emplace();
        x->walking++;
        // (a record joining meanwhile hears the next notice)
        for (size_t i = 0, n = x->members->size(); i < n; i++)
            if (R *r = (*x->members)[i]) {
                if (stage)
                    ahead_of(*x->members, i, n);
                else if (x->dying && i + 4 < n)
                    if (const R *q = (*x->members)[i + 4])
                        leaving(q);
                if (!tell)
                    tell = object_getnotifyfn(r);
                // (a record told the parameter stage by its patcher registers)
                if (stage && tell && sender != r)
                    kiv::params::param_register(r);
                else if (tell)
                    reinterpret_cast<void *(*)(void *, kiv_symbol *, kiv_symbol *, void *, void *)>(tell)(
                        r, name, msg, sender, data);
            }
        x->walking--;
    }
    if (x->walking)
        return;
    if (x->dying) {
        if (void *p = x->patcher) {
            x->patcher = nullptr;
            object_obex_chuck(p, key());
            object_detach_byptr(x, p);
        }
        freeobject(x);
        return;
    }
    compact(x);
}

kiv_class *roster_class()
{
    return g_class;
}

// p's roster, made and attached to p when missing; null when p cannot be
// heard.
Roster *roster_of(void *p)
{
    void *v = nullptr;
    if (object_obex_lookup(p, key(), &v) == 0 && v)
        return static_cast<Roster *>(v);
    if (!roster_class())
        return nullptr;
    auto *x = static_cast<Roster *>(object_new(KIV_PSYM("nobox"), KIV_PSYM("param_roster"), p));
    if (!x)
        return nullptr;
    if (object_attach_byptr_register(x, p, KIV_PSYM("nobox")) != 0 ||
        object_obex_storeflags(p, key(), x, 2) != 0) {
        object_detach_byptr(x, p);
        freeobject(x);
        return nullptr;
    }
    return x;
}

} // namespace

void kiv::params::holder_join(kiv_param_object *r, void *p)
{
    if (!r || !p)
        return;
    holder_leave(r);
    Roster *x = roster_of(p);
    if (!x || x->dying)
        return;
    r->roster = x;
    r->rosterslot = kiv_int32(x->members->size());
    x->members->push_back(r);
}

void kiv::params::holder_leave(kiv_param_object *r)
{
    auto *x = r ? static_cast<Roster *>(r->roster) : nullptr;
    if (!x)
        return;
    r->roster = nullptr;
    std::vector<R *> &m = *x->members;
    if (size_t(r->rosterslot) < m.size() && m[size_t(r->rosterslot)] == r) {
        m[size_t(r->rosterslot)] = nullptr;
        x->holes++;
        compact(x);
    }
    r->rosterslot = 0;
}

kiv_err kiv::params::roster_classinit()
{
    if (g_class)
        return 0;
    kiv_class *k =
        class_new("param_roster", kmeth(roster_new), kmeth(roster_free), sizeof(Roster), nullptr, KIV_A_CANT, 0);
    if (!k)
        return KIV_ERR_GENERIC;
    class_obexoffset_set(k, kiv_int32(offsetof(Roster, obex)));
    class_addmethod(k, kmeth(roster_notify), "notify", KIV_A_CANT, 0);
    if (class_register(KIV_PSYM("nobox"), k) != 0) {
        class_free(k);
        return KIV_ERR_GENERIC;
    }
    g_told = {KIV_PSYM("free"), KIV_PSYM("loadbang_parameter"), KIV_PSYM("setvalueof"), KIV_PSYM("modified"),
              KIV_PSYM("attr_modified")};
    g_class = k;
    // the stages a hub or a roster acts on: the rest reach them unheard
    kiv::kernel_hooks.param_stage_unheard = [](void *p, kiv_symbol *stage) -> bool {
        if (!p || stage == KIV_PSYM("free") || stage == KIV_PSYM("pupdate") || stage == KIV_PSYM("attr_modified") ||
            stage == KIV_PSYM("setvalueof") || stage == KIV_PSYM("modified") ||
            stage == KIV_PSYM("hashtab_entry_new") || stage == KIV_PSYM("hashtab_entry_free"))
            return false;
        // (a hub acts on the start and pattr stages, a roster on the
        // parameter stage while it has members)
        const bool hubs = stage == KIV_PSYM("loadbang_start") || stage == KIV_PSYM("loadbang_pattr");
        const bool rosters = stage == KIV_PSYM("loadbang_parameter");
        void *hub = nullptr, *roster = nullptr;
        object_obex_lookup(p, KIV_PSYM("_parameter_hub"), &hub);
        object_obex_lookup(p, key(), &roster);
        if (hub && (hubs || !kiv::params::is_hub(hub)))
            return false;
        if (roster && objlive_class(roster) != g_class)
            return false;
        if (roster && rosters && static_cast<Roster *>(roster)->members &&
            static_cast<Roster *>(roster)->members->size() != static_cast<Roster *>(roster)->holes)
            return false;
        void *const known[] = {hub, roster};
        return object_notify_reaches_only(p, known, 2);
    };
    return 0;
}
