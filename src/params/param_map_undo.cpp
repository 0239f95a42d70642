// The undoable edits of a parameter map, each run through the patcher
// controller: creating (also from another thread, recorded later on the
// main thread), deleting, updating and remapping.
#include "params/param_map.h"

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_parameter.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "params/param_record.h"
#include "patcher/controller/jpatchercontroller.h"

#include <vector>

using namespace kiv::params;
using M = kiv_parameter_map;

namespace {

// Carries out mapping edits through the patcher's controller, handing each edit over as a
// dictionary made from an entry. A replacement or a move is a deletion followed by a creation,
// both inside one transaction if the controller is recording. A creation off the main thread
// changes the map's table at once and queues a dictionary, which parameter_map_drain later passes
// to the controller. m->lock guards the stored entries and m->recordlock the queue.
void *controller_of(M *m)
{
    return m ? jpatcher_get_controller(m->patcher) : nullptr;
}

bool recording(void *c)
{
    kiv_jpatchercontroller *k = controller_cast(c);
    return k && controller_recording(k);
}

void begin(void *c, const char *key)
{
    // Does nothing when the controller is not recording. Callers therefore work out their opened
    // flag with the same test first, so that finish closes only a transaction that was begun.
    if (recording(c))
        jpatchercontroller_begintransaction(c, gensym(key));
}

// Ends the transaction begun by begin (cancelled when failed).
void finish(void *c, bool opened, bool failed)
{
    if (!opened)
        return;
    if (failed)
        jpatchercontroller_canceltransaction(c, 1);
    else
        jpatchercontroller_endtransaction(c);
}

bool stored_copy(M *m, kiv_symbol *type, kiv_symbol *name, MapEntry *out)
{
    // The entry is copied while the read lock is held, so the caller can go on using it after the
    // stored record has been deleted. When nothing is found, *out is left as it was.
    systhread_rwlock_rdlock(m->lock);
    MapEntry *e = parameter_map_findentry(m, type, name);
    if (e)
        *out = *e;
    systhread_rwlock_rdunlock(m->lock);
    return e != nullptr;
}

M *map_of(void *patcher)
{
    return parameter_map_cast(parameter_map_get(patcher, 0));
}

kiv_err create_elsewhere(M *m, const MapEntry *e)
{
    MapEntry *copy = parameter_map_copyentry(e);
    kiv_dictionary *rec = dictionary_new();
    if (!copy || !rec) {
        sysmem_freeptr(copy);
        if (rec)
            freeobject(rec);
        return -1;
    }
    dictionary_appenddictionary(rec, gensym("create"), parameter_map_entrytodictionary(e, 1));
    systhread_rwlock_wrlock(m->lock);
    // A map keeps one entry for each pair of source type and destination, so an older one gives
    // way. Its dictionary is made before removal, while the record can still be read, and goes
    // into the same queued item as the creation.
    if (MapEntry *old = parameter_map_findentry(m, e->srctype, e->dstname)) {
        dictionary_appenddictionary(rec, gensym("delete"), parameter_map_entrytodictionary(old, 1));
        parameter_map_removeentry(m, old, false);
    }
    const kiv_err r = parameter_map_addentry(m, copy, false);
    systhread_rwlock_wrunlock(m->lock);
    parameter_map_refresh(m);
    if (r != 0) {
        freeobject(rec);
        return r;
    }
    {
        // The queue has its own lock, taken after m->lock is released, so queueing does not hold
        // up readers of the table.
        std::lock_guard<std::mutex> g(*m->recordlock);
        m->pending->push_back(rec);
    }
    qelem_set(m->recordqelem);
    return 0;
}

} // namespace

void kiv::params::parameter_map_drain(M *m)
{
    for (;;) {
        kiv_dictionary *rec = nullptr;
        {
            // The lock covers just the removal of one item. The controller calls run without it,
            // so other threads can queue more meanwhile, and the loop takes those too. Items come
            // out in the order in which they were added.
            std::lock_guard<std::mutex> g(*m->recordlock);
            if (m->pending->empty())
                break;
            rec = m->pending->front();
            m->pending->pop_front();
        }
        void *c = controller_of(m);
        void *del = nullptr, *made = nullptr;
        dictionary_getdictionary(rec, gensym("delete"), &del);
        dictionary_getdictionary(rec, gensym("create"), &made);
        // A transaction is needed only when an old mapping is replaced, to join the deletion and
        // the creation; a lone creation is a single step.
        const bool opened = del && recording(c);
        if (opened)
            begin(c, "mapping_create_wrapper");
        if (del)
            jpatchercontroller_mapping_delete(c, static_cast<kiv_dictionary *>(del), 0);
        // The last argument is 0 here and 1 on the main-thread path: create_elsewhere has already
        // changed the table for this item.
        const kiv_atom_long r = made ? jpatchercontroller_mapping_create(c, static_cast<kiv_dictionary *>(made), 0) : -1;
        finish(c, opened, r != 0);
        // Freed last, because del and made were looked up inside it.
        freeobject(rec);
    }
    parameter_map_follow(m);
}

// The entry is read only to build the dictionary, before the controller is called, so e may be the
// stored record that the call removes. Refreshing the map is left to the caller, which lets
// several deletions share one refresh.
kiv_err kiv::params::parameter_map_deleteentry(M *m, const MapEntry *e)
{
    kiv_dictionary *d = parameter_map_entrytodictionary(e, 1);
    if (!d)
        return -1;
    const kiv_atom_long r = jpatchercontroller_mapping_delete(controller_of(m), d, 1);
    freeobject(d);
    return kiv_err(r);
}

extern "C" KIV_EXPORT kiv_err parameter_map_createmapping(void *patcher, const kiv_parameter_map_entry *e)
{
    M *m = parameter_map_cast(parameter_map_get(patcher, 1));
    if (!m || !e || !parameter_map_findsourcetype(e->srctype))
        return -1;
    if (!systhread_ismainthread())
        return create_elsewhere(m, e);
    void *c = controller_of(m);
    MapEntry old;
    // Looks for a mapping of the same source type to the same parameter. Moving a parameter from
    // one MIDI key to another thus replaces the first, while a mapping of it from the "key" source
    // stays.
    const bool replacing = stored_copy(m, e->srctype, e->dstname, &old);
    const bool opened = replacing && recording(c);
    if (opened)
        begin(c, "mapping_create_wrapper");
    if (replacing)
        parameter_map_deleteentry(m, &old);
    kiv_dictionary *d = parameter_map_entrytodictionary(e, 1);
    const kiv_atom_long r = d ? jpatchercontroller_mapping_create(c, d, 1) : -1;
    if (d)
        freeobject(d);
    // If the creation failed, cancelling the transaction covers the deletion of the old mapping as
    // well.
    finish(c, opened, r != 0);
    parameter_map_refresh(m);
    return kiv_err(r);
}

extern "C" KIV_EXPORT kiv_err parameter_map_deletemappings(void *patcher, kiv_linklist *entries)
{
    M *m = map_of(patcher);
    if (!m)
        return -1;
    void *c = controller_of(m);
    const bool opened = recording(c);
    if (opened)
        begin(c, "mapping_delete_wrapper");
    // A list deletes just its entries, skipping null items and entries of unregistered source
    // types; a null list clears the whole map.
    if (entries) {
        // copies first: each deletion releases its stored record
        std::vector<MapEntry> list;
        for (kiv_atom_long i = 0, n = linklist_getsize(entries); i < n; i++)
            if (auto *e = static_cast<MapEntry *>(linklist_getindex(entries, kiv_int32(i))))
                list.push_back(*e);
        for (const MapEntry &e : list)
            if (parameter_map_findsourcetype(e.srctype))
                parameter_map_deleteentry(m, &e);
    } else {
        kiv_dictionary *state = dictionary_new();
        dictionary_appenddictionary(state, gensym("parameter_map"), dictionary_new());
        // The controller is given the empty state before the table is cleared below, so it gets
        // the change while the old entries are still in place.
        jpatchercontroller_sendmappingstate(c, state);
        freeobject(state);
        systhread_rwlock_wrlock(m->lock);
        for (TypeTable &t : *m->bytype)
            for (auto &p : t.params)
                sysmem_freeptr(p.second);
        m->bytype->clear();
        {
            // Reset while the write lock is still held, so the cache is empty before readers can
            // see the emptied table. The order is m->lock first, then cachelock.
            std::lock_guard<std::mutex> g(*m->cachelock);
            m->lookupcache = {nullptr, nullptr, nullptr};
        }
        systhread_rwlock_wrunlock(m->lock);
    }
    finish(c, opened, false);
    parameter_map_refresh(m);
    return 0;
}

extern "C" KIV_EXPORT kiv_atom_long parameter_map_deletemappingfor(void *patcher, kiv_symbol *type, kiv_symbol *name)
{
    M *m = map_of(patcher);
    MapEntry e;
    // 255 means that there was no such mapping, which callers can tell apart from the -1 of a
    // failed deletion.
    if (!m || !stored_copy(m, type, name, &e))
        return 255;
    const kiv_err r = parameter_map_deleteentry(m, &e);
    if (r == 0)
        parameter_map_refresh(m);
    return r;
}

extern "C" KIV_EXPORT kiv_err parameter_map_updatemapping(void *patcher, const kiv_parameter_map_entry *old,
                                                          const kiv_parameter_map_entry *updated)
{
    M *m = map_of(patcher);
    // Only an entry's settings may change here. Patcher, source type, source key and destination
    // must match; a new key or destination is the work of parameter_map_remapmapping.
    if (!m || !old || !updated || old->patcher != updated->patcher || old->srctype != updated->srctype ||
        old->srcname != updated->srcname || old->dstname != updated->dstname)
        return -1;
    systhread_rwlock_rdlock(m->lock);
    const bool same = parameter_map_entry_isequal(old, updated);
    systhread_rwlock_rdunlock(m->lock);
    // Equal entries are turned down, so an edit that changes nothing does not reach the
    // controller.
    if (same)
        return -1;
    kiv_dictionary *a = parameter_map_entrytodictionary(old, 1), *b = parameter_map_entrytodictionary(updated, 1);
    const kiv_atom_long r = a && b ? jpatchercontroller_sendmappingupdate(controller_of(m), a, b) : -1;
    for (kiv_dictionary *d : {a, b})
        if (d)
            freeobject(d);
    return kiv_err(r);
}

extern "C" KIV_EXPORT kiv_err parameter_map_remapmapping(void *patcher, const kiv_parameter_map_entry *e,
                                                         kiv_symbol *newname, char parameter,
                                                         kiv_parameter_map_entry *out)
{
    M *m = map_of(patcher);
    if (!m || !e || !newname)
        return -1;
    MapEntry next = *e;
    // A nonzero parameter flag makes newname the new destination, which must belong to a box in
    // this patcher. Otherwise newname is a readable source name, which the source turns into a
    // key. Both are checked before the transaction, so a bad name leaves the old mapping
    // untouched.
    if (parameter) {
        if (!param_api_box_fromparamname(m->patcher, newname))
            return -1;
        next.dstname = newname;
    } else {
        kiv_parameter_map_source *s = parameter_map_findsourcetype(e->srctype);
        if (!s || !s->setreadablename)
            return -1;
        auto *key = static_cast<kiv_symbol *>(s->setreadablename(s->object, newname));
        if (!key)
            return -1;
        next.srcname = key;
    }
    void *c = controller_of(m);
    const bool opened = recording(c);
    if (opened)
        begin(c, "mapping_update_wrapper");
    bool ok = parameter_map_deleteentry(m, e) == 0;
    if (ok) {
        kiv_dictionary *d = parameter_map_entrytodictionary(&next, 1);
        ok = d && jpatchercontroller_mapping_create(c, d, 1) == 0;
        if (d)
            freeobject(d);
    }
    // The caller gets the entry as it was stored, not next itself. If it cannot be found, the
    // whole move counts as failed and the transaction is cancelled.
    if (ok && out)
        ok = stored_copy(m, next.srctype, next.dstname, out);
    finish(c, opened, !ok);
    parameter_map_refresh(m);
    return ok ? 0 : -1;
}
