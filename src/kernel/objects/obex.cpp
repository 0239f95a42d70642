// The object extension store: finding, making, storing, looking up, sticky
// values, the info record and freeing. The "obex_container" placeholder
// heads the inlet chain of an object that has an obex but no inlet.
#include "kernel/objects/obex_private.h"

#include "containers/hashtab_record.h"

#include <kiv/kiv_post.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/symbols/kernel_syms.h"
#include "kernel/objects/objlive.h"
#include "kernel/objects/registration_private.h"

#include <atomic>
#include <mutex>

extern "C" void *outlet_anything(void *o, kiv_symbol *s, short ac, kiv_atom *av) __attribute__((weak));

void inlet_chain_unlink(kiv_inlet *r)
{
    auto *owner = static_cast<kiv_object *>(r->i_owner);
    if (!owner)
        return;
    if (owner->o_inlet == r) {
        owner->o_inlet = r->i_next;
        return;
    }
    for (kiv_inlet *p = owner->o_inlet; p; p = p->i_next) {
        if (p->i_next == r) {
            p->i_next = r->i_next;
            return;
        }
    }
    post_bug("inlet: %s: didn't find it", object_classname(owner)->name);
}

std::atomic<bool> g_obex_scheduler_named{false};
std::atomic<kiv_atom_long> kiv_obex_stores{0};

namespace {

// The key of the info record's entry: not interned, so no name can reach it.
kiv_symbol g_info_key = {"#obex_info", nullptr};

struct ObexSyms {
    kiv_symbol *attributes, *patcher, *box, *time, *sched, *dumpout, *all, *notify, *obex_container;
};

// (inlined: a hot lookup pays only the test of the made flag)
[[gnu::always_inline]] inline const ObexSyms &osyms()
{
    static const ObexSyms s = {gensym("attributes"), gensym("#P"), gensym("#B"),
                               gensym("time"),       gensym("#S"), gensym("dumpout"),
                               gensym("all"),        gensym("notify"), gensym("obex_container")};
    return s;
}

std::atomic<bool> g_boxcreation{false};

// Marks that some object may now have a scheduler of its own (before it is
// written, so that a reader who sees it can find it).
void note_scheduler_named()
{
    if (!g_obex_scheduler_named.load(std::memory_order_relaxed))
        g_obex_scheduler_named.store(true, std::memory_order_seq_cst);
}

// The place of the obex pointer of a live object, or null.
void **obex_slot(void *x)
{
    kiv_class *c = kobj_class(x);
    return c ? obex_slot_of(x, c) : nullptr;
}

// The info record made in the block of obex itself.
kiv_obex_info *info_in_block(void *obex)
{
    return reinterpret_cast<kiv_obex_info *>(static_cast<kiv_hashtab *>(obex) + 1);
}

void free_info(kiv_obex_info *info, void *obex)
{
    if (!info)
        return;
    if (kiv_methodtable *t = info->methods) {
        for (size_t i = 0; t->slots && i <= t->mask; i++)
            if (t->slots[i].key && t->slots[i].value)
                freeobject(t->slots[i].value);
        t->clear();
        delete t;
    }
    delete info->typedwrappers;
    info->methods = nullptr;
    info->typedwrappers = nullptr;
    if (info != info_in_block(obex)) // (a record in the table's block goes with it)
        sysmem_freeptr(info);
}

// The value of key is kept when the table is freed, as a chuck of the key
// before the free keeps it.
void keep_value(kiv_hashtab *t, kiv_symbol *key)
{
    kiv::ht::let_go(t, key);
}

// True when key was surely never stored in the store t whose info record is
// info (its record of stored keys is complete and lacks the key's bit).
bool obex_surely_lacks(kiv_hashtab *t, kiv_obex_info *info, kiv_symbol *key)
{
    const uint64_t at = std::atomic_ref<uint64_t>(info->keys_stamp).load(std::memory_order_acquire);
    return at != 0 && at == kiv::ht::stamp_of(t) &&
           !(std::atomic_ref<uint64_t>(info->keys_stored).load(std::memory_order_acquire) & obex_key_bit(key));
}

// Frees a live table and its info record (no detaching).
void destroy_live_obex(void *obex)
{
    kiv_obex_info *info = obex_info_of(obex);
    auto *t = static_cast<kiv_hashtab *>(obex);
    if (hashtab_getflags(t) & KIV_HT_NONOTIFY) {
        // No entry's end is told: its value let go of here, the entry goes
        // with the table. (The info record's entry holds it as no object, so
        // the table's free leaves it alone; a key surely never stored needs
        // nothing.)
        if (!info || !obex_surely_lacks(t, info, osyms().dumpout))
            keep_value(t, osyms().dumpout);
    } else {
        hashtab_chuckkey(t, osyms().dumpout);
        hashtab_chuckkey(t, &g_info_key);
    }
    free_info(info, obex);
    freeobject(obex);
}

// destroy_live_obex for a table that may be gone.
void destroy_obex(void *obex)
{
    if (obex && !object_isnogood(obex))
        destroy_live_obex(obex);
}


// Free function of the placeholder (and of inlet records): frees an obex still
// held and unlinks the record from its owner's chain.
void container_free(kiv_inlet *r)
{
    if (r->i_obex) {
        void *o = r->i_obex;
        r->i_obex = nullptr;
        destroy_obex(o);
    }
    inlet_chain_unlink(r);
}

void *container_new(void *owner);

kiv_class *container_class()
{
    static kiv_class *cls = [] {
        kiv_class *c = class_new("obex_container", kmeth(container_new), kmeth(container_free),
                                 sizeof(kiv_inlet), nullptr, KIV_A_CANT, 0);
        if (!c)
            return c;
        c->c_tiny = 1;
        class_register(ksyms().nobox, c);
        return c;
    }();
    return cls;
}

void *container_new(void *owner)
{
    auto *r = static_cast<kiv_inlet *>(object_alloc(container_class()));
    if (!r)
        return nullptr;
    r->i_owner = owner;
    return r;
}

// Keeps the store's record of stored keys complete across one change made
// through the store's own calls: the key's bit is set before it is stored
// (none for a removal), and a record complete before the change is complete
// after it.
class KeysKept {
public:
    KeysKept(kiv_hashtab *t, kiv_symbol *key) : t_(t), info_(static_cast<kiv_obex_info *>(hashtab_remembered(t)))
    {
        if (!info_)
            return;
        if (key)
            std::atomic_ref<uint64_t>(info_->keys_stored).fetch_or(obex_key_bit(key), std::memory_order_acq_rel);
        before_ = kiv::ht::stamp_of(t);
    }
    ~KeysKept()
    {
        if (!info_ || hashtab_remembered(t_) != info_)
            return;
        uint64_t was = before_;
        std::atomic_ref<uint64_t>(info_->keys_stamp)
            .compare_exchange_strong(was, kiv::ht::stamp_of(t_), std::memory_order_acq_rel);
    }
    KeysKept(const KeysKept &) = delete;
    KeysKept &operator=(const KeysKept &) = delete;

private:
    kiv_hashtab *t_;
    kiv_obex_info *info_;
    uint64_t before_ = 0;
};

[[gnu::always_inline]] inline bool is_quick(kiv_symbol *k)
{
    const ObexSyms &s = osyms();
    return k == s.attributes || k == s.patcher || k == s.box || k == s.time || k == s.sched;
}

inline bool record_only(kiv_symbol *k)
{
    const ObexSyms &s = osyms();
    return k == s.patcher || k == s.box || k == s.sched;
}

[[gnu::always_inline]] inline void **quick_field(kiv_obex_info *info, kiv_symbol *k)
{
    const ObexSyms &s = osyms();
    if (k == s.attributes)
        return &info->attributes;
    if (k == s.patcher)
        return &info->patcher;
    if (k == s.box)
        return &info->box;
    if (k == s.time)
        return &info->time;
    if (k == s.sched)
        return &info->scheduler;
    return nullptr;
}

} // namespace

// ---- internal ----

kiv_obex_info *obex_info_of(void *obex)
{
    if (!obex)
        return nullptr;
    auto *t = static_cast<kiv_hashtab *>(obex);
    if (void *known = hashtab_remembered(t))
        return static_cast<kiv_obex_info *>(known);
    void *v = nullptr;
    if (hashtab_lookup(t, &g_info_key, &v) != 0)
        return nullptr;
    hashtab_remember_for(t, &g_info_key, v);
    return static_cast<kiv_obex_info *>(v);
}

kiv_hashtab *obex_attributes_live(void *x)
{
    void **slot = obex_slot(x);
    void *obex = slot ? *slot : nullptr;
    if (!obex)
        return nullptr;
    if (kiv_obex_info *info = obex_info_of(obex))
        return static_cast<kiv_hashtab *>(info->attributes);
    void *v = nullptr;
    return hashtab_lookup(static_cast<kiv_hashtab *>(obex), osyms().attributes, &v) == 0
               ? static_cast<kiv_hashtab *>(v)
               : nullptr;
}

kiv_obex_info *obex_info_get(void *x)
{
    if (!objlive_valid(x))
        return nullptr;
    kiv_class *c = kobj_class(x);
    return c ? obex_info_live(x, c) : nullptr;
}

void obex_store_box_and_patcher(void *x, void *box, void *patcher)
{
    // (both live in the info record only, as their stores set them)
    if (kiv_obex_info *info = obex_info_enforced(x)) {
        info->box = box;
        if (patcher && !info->patcher)
            info->patcher = patcher;
    }
}

bool obex_holds_any(void *x, kiv_symbol *const *keys, int n)
{
    if (!objlive_valid(x))
        return false;
    kiv_class *c = kobj_class(x);
    void **slot = c ? obex_slot_of(x, c) : nullptr;
    void *obex = slot ? *slot : nullptr;
    if (!obex)
        return false;
    // (the store's record of stored keys answers first, when it is complete:
    // obex_never_stored of each key)
    auto *t = static_cast<kiv_hashtab *>(obex);
    if (void *known = std::atomic_ref<void *>(t->remembered).load(std::memory_order_acquire)) {
        auto *info = static_cast<kiv_obex_info *>(known);
        const uint64_t at = std::atomic_ref<uint64_t>(info->keys_stamp).load(std::memory_order_acquire);
        uint64_t bits = 0;
        for (int i = 0; i < n; i++)
            bits |= obex_key_bit(keys[i]);
        if (at != 0 && at == kiv::ht::stamp_of(t) &&
            !(std::atomic_ref<uint64_t>(info->keys_stored).load(std::memory_order_acquire) & bits))
            return false;
    }
    return kiv_hashtab_holds_any(t, keys, n);
}

kiv_hashtab *obex_attributes(void *x)
{
    kiv_obex_info *info = obex_info_get(x);
    return info ? static_cast<kiv_hashtab *>(info->attributes) : nullptr;
}

namespace {
kiv_symbol *styleoverride_sym()
{
    static kiv_symbol *const s = gensym("styleoverride");
    return s;
}
} // namespace

void *obex_styleoverride(void *x)
{
    void *over = nullptr;
    if (object_obex_lookup(x, styleoverride_sym(), &over) != 0 || !over)
        return nullptr;
    kiv_obex_info *info = obex_info_get(x);
    if (info && std::atomic_ref<void *>(info->override_object).load(std::memory_order_acquire) == over) {
        const uint64_t serial = std::atomic_ref<uint64_t>(info->override_serial).load(std::memory_order_acquire);
        return serial != 0 && objlive_serial(over) == serial ? over : nullptr;
    }
    return objlive_valid(over) ? over : nullptr;
}

kiv_err obex_lookup_stored(void *x, kiv_symbol *key, void **value)
{
    if (value && key && objlive_valid(x)) {
        kiv_class *c = kobj_class(x);
        if (c && obex_never_stored(x, c, key)) {
            *value = nullptr;
            return KIV_ERR_GENERIC;
        }
    }
    return object_obex_lookup(x, key, value);
}

kiv_err obex_delete(void *x, kiv_symbol *key)
{
    auto *t = static_cast<kiv_hashtab *>(object_obex_get(x));
    if (!t)
        return KIV_ERR_GENERIC;
    KeysKept kept(t, nullptr);
    return hashtab_delete(t, key);
}

void obex_boxcreation_set(bool on)
{
    g_boxcreation.store(on);
}

void obex_release(void *x)
{
    void **slot = obex_slot(x);
    void *obex = slot ? *slot : nullptr;
    if (!obex)
        return;
    if (object_isnogood(obex)) {
        post("object_obex_free: %lx: bad obex object", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(obex)));
        return;
    }
    // (nothing to detach from unless the record counts something x is attached to)
    if (kiv_obex_info *info = obex_info_of(obex); info && info->attachedcount != 0)
        reg_detach_all(x);
    *slot = nullptr;
    destroy_live_obex(obex);
}

// ---- exported ----

extern "C" KIV_EXPORT void class_obexoffset_set(kiv_class *c, kiv_int32 offset)
{
    c->c_obexoffset = offset;
}

extern "C" KIV_EXPORT kiv_int32 class_obexoffset_get(kiv_class *c)
{
    return c ? c->c_obexoffset : 0;
}

extern "C" KIV_EXPORT void *object_obex_get(void *x)
{
    if (!objlive_valid(x))
        return nullptr;
    void **slot = obex_slot(x);
    return slot ? *slot : nullptr;
}

namespace {

// object_obex_set_sneaky's steps for a live object.
kiv_err set_sneaky_live(void *x, void *obex)
{
    auto *o = static_cast<kiv_object *>(x);
    kiv_class *c = kobj_class(x);
    if (!c || c->c_tiny)
        return KIV_ERR_GENERIC;
    if (!o->o_inlet) {
        if (!obex)
            return 0;
        auto *r = static_cast<kiv_inlet *>(container_new(x));
        if (!r)
            return KIV_ERR_GENERIC;
        o->o_inlet = r;
    }
    kiv_inlet *head = o->o_inlet;
    if (head->i_obex && obex) {
        error("object_obex_set_sneaky: already existing outlet object %s for %s",
              object_classname(head->i_obex)->name, object_classname(x)->name);
        return KIV_ERR_GENERIC;
    }
    head->i_obex = obex;
    return 0;
}

} // namespace

extern "C" KIV_EXPORT kiv_err object_obex_set_sneaky(void *x, void *obex)
{
    if (!objlive_valid(x))
        return KIV_ERR_GENERIC;
    reg_pointer_entry_keep(x); // (the store's info record may no longer answer)
    if (obex) // (a store made elsewhere may hold a "#S" of its own)
        note_scheduler_named();
    return set_sneaky_live(x, obex);
}

extern "C" KIV_EXPORT kiv_err object_obex_set(void *x, void *obex)
{
    if (!objlive_valid(x))
        return KIV_ERR_GENERIC;
    kiv_class *c = kobj_class(x);
    if (!c)
        return KIV_ERR_GENERIC;
    reg_pointer_entry_keep(x); // (the store's info record may no longer answer)
    if (c->c_obexoffset > 0) {
        if (obex)
            note_scheduler_named();
        *reinterpret_cast<void **>(static_cast<char *>(x) + c->c_obexoffset) = obex;
        return 0;
    }
    if (c->c_tiny)
        return KIV_ERR_GENERIC;
    return object_obex_set_sneaky(x, obex);
}

namespace {

// object_obex_enforce's steps for a live object of class c.
void *enforce_live(void *x, kiv_class *c)
{
    if (void **slot = obex_slot_of(x, c); slot && *slot)
        return *slot;
    if (c->c_obexoffset < 0 || (c->c_obexoffset == 0 && c->c_tiny))
        return nullptr;
    // (most stores hold a few entries: they start in the table's own block,
    // with the info record after them)
    kiv_hashtab *t = kiv::ht::new_small_with(7, sizeof(kiv_obex_info));
    if (!t)
        return nullptr;
    hashtab_flags(t, KIV_HT_NONOTIFY);
    kiv_obex_info *info = info_in_block(t);
    if (kiv_hashtab_store_unshared(t, &g_info_key, info, KIV_HT_NOTOBJ) != 0) {
        freeobject(t);
        return nullptr;
    }
    info->notifyfn = kObexNotifyUnset;
    info->retaincount = 1;
    hashtab_remember_for(t, &g_info_key, info); // (found without a lookup from the start)
    info->keys_stored = obex_key_bit(&g_info_key);
    info->keys_stamp = kiv::ht::stamp_of(t);
    if (c->c_obexoffset > 0) {
        *reinterpret_cast<void **>(static_cast<char *>(x) + c->c_obexoffset) = t;
        return t;
    }
    if (set_sneaky_live(x, t) != 0) {
        destroy_obex(t);
        return nullptr;
    }
    return t;
}

} // namespace

extern "C" KIV_EXPORT void *object_obex_enforce(void *x)
{
    if (!objlive_valid(x))
        return nullptr;
    kiv_class *c = kobj_class(x);
    return c ? enforce_live(x, c) : nullptr;
}

extern "C" KIV_EXPORT kiv_err object_obex_storeflags(void *x, kiv_symbol *key, void *value, kiv_atom_long flags)
{
    if (!key)
        return KIV_ERR_GENERIC;
    void *obex = object_obex_enforce(x);
    if (!obex)
        return KIV_ERR_GENERIC;
    const bool quick = is_quick(key);
    kiv_err r = 0;
    // counted once the entry is in: a reader who sees the new count finds it
    struct Count {
        ~Count() { kiv_obex_stores.fetch_add(1, std::memory_order_acq_rel); }
    } counted;
    if (!quick || !record_only(key)) {
        auto *t = static_cast<kiv_hashtab *>(obex);
        KeysKept kept(t, key);
        r = hashtab_storeflags(t, key, value, flags);
    }
    if (!quick && key != styleoverride_sym())
        return r; // (the info record keeps nothing of it)
    if (kiv_obex_info *info = obex_info_of(obex)) {
        if (key == styleoverride_sym() && r == 0) {
            std::atomic_ref<uint64_t>(info->override_serial)
                .store(value ? objlive_serial(value) : 0, std::memory_order_release);
            std::atomic_ref<void *>(info->override_object).store(value, std::memory_order_release);
        }
        if (void **f = quick_field(info, key)) {
            if (value && key == osyms().sched)
                note_scheduler_named();
            *f = value;
            if (key == osyms().sched) {
                if (value && flags == 0)
                    info->flags |= kObexOwnsScheduler;
                else
                    info->flags &= ~kObexOwnsScheduler;
            }
        }
    }
    return r;
}

extern "C" KIV_EXPORT kiv_err object_obex_store(void *x, kiv_symbol *key, void *value)
{
    return object_obex_storeflags(x, key, value, 0);
}

extern "C" KIV_EXPORT kiv_err object_obex_storesym(void *x, kiv_symbol *key, kiv_symbol *value)
{
    return object_obex_storeflags(x, key, value, KIV_HT_NOTOBJ);
}

extern "C" KIV_EXPORT kiv_err object_obex_storelong(void *x, kiv_symbol *key, kiv_atom_long value)
{
    return object_obex_storeflags(x, key, reinterpret_cast<void *>(value), KIV_HT_NOTOBJ);
}

extern "C" KIV_EXPORT kiv_err object_obex_lookup(void *x, kiv_symbol *key, void **value)
{
    if (value)
        *value = nullptr;
    if (!value || !key || !objlive_valid(x))
        return KIV_ERR_GENERIC;
    kiv_class *c = kobj_class(x);
    void **slot = c ? obex_slot_of(x, c) : nullptr;
    void *obex = slot ? *slot : nullptr;
    if (!obex)
        return KIV_ERR_GENERIC;
    auto *t = static_cast<kiv_hashtab *>(obex);
    if (is_quick(key)) {
        if (kiv_obex_info *info = obex_info_at(obex)) {
            *value = *quick_field(info, key);
            return 0;
        }
    } else if (void *known = std::atomic_ref<void *>(t->remembered).load(std::memory_order_acquire)) {
        // (obex_never_stored, the store at hand)
        auto *info = static_cast<kiv_obex_info *>(known);
        const uint64_t at = std::atomic_ref<uint64_t>(info->keys_stamp).load(std::memory_order_acquire);
        if (at != 0 && at == kiv::ht::stamp_of(t) &&
            !(std::atomic_ref<uint64_t>(info->keys_stored).load(std::memory_order_acquire) & obex_key_bit(key)))
            return KIV_ERR_GENERIC;
    }
    return kiv::ht::lookup_kept(static_cast<kiv_hashtab *>(obex), key, value, nullptr) == 0 ? 0 : KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT kiv_err object_obex_lookupsym(void *x, kiv_symbol *key, kiv_symbol **value)
{
    void *v = nullptr;
    kiv_err r = object_obex_lookup(x, key, &v);
    if (value)
        *value = static_cast<kiv_symbol *>(v);
    return r;
}

extern "C" KIV_EXPORT kiv_err object_obex_lookuplong(void *x, kiv_symbol *key, kiv_atom_long *value)
{
    void *v = nullptr;
    kiv_err r = object_obex_lookup(x, key, &v);
    if (value)
        *value = reinterpret_cast<kiv_atom_long>(v);
    return r;
}

extern "C" KIV_EXPORT kiv_err object_obex_chuck(void *x, kiv_symbol *key)
{
    void *obex = object_obex_get(x);
    if (!obex || !key)
        return KIV_ERR_GENERIC;
    auto *t = static_cast<kiv_hashtab *>(obex);
    KeysKept kept(t, nullptr);
    return kiv::ht::chuckkey_in_place(t, key);
}

extern "C" KIV_EXPORT kiv_err object_obex_dumpout(void *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    void *out = nullptr;
    kiv_err r = object_obex_lookup(x, osyms().dumpout, &out);
    if (r != 0 || !out)
        return r != 0 ? r : KIV_ERR_GENERIC;
    if (!outlet_anything)
        return KIV_ERR_GENERIC;
    outlet_anything(out, s, static_cast<short>(ac), av);
    return 0;
}

extern "C" KIV_EXPORT void object_obex_quickref(void *, kiv_atom_long *, kiv_symbol **)
{
    object_warn(nullptr, "object_obex_quickref obsolete");
}

extern "C" KIV_EXPORT void object_obex_free(void *)
{
}

extern "C" KIV_EXPORT kiv_err object_sticky(void *x, kiv_symbol *stickyname, kiv_symbol *key, void *value)
{
    if (!x || !stickyname || !key || !value)
        return KIV_ERR_INVALID_PTR;
    void *t = nullptr;
    if (object_obex_lookup(x, stickyname, &t) != 0 || !t) {
        t = hashtab_new(7);
        if (!t)
            return KIV_ERR_GENERIC;
        if (object_obex_store(x, stickyname, t) != 0) {
            freeobject(t);
            return KIV_ERR_GENERIC;
        }
    }
    hashtab_storeflags(static_cast<kiv_hashtab *>(t), key, value, 0);
    return 0;
}

extern "C" KIV_EXPORT kiv_err object_sticky_clear(void *x, kiv_symbol *stickyname, kiv_symbol *key)
{
    void *obex = object_obex_get(x);
    if (!obex || !stickyname)
        return KIV_ERR_GENERIC;
    if (!key || key == osyms().all)
        return hashtab_delete(static_cast<kiv_hashtab *>(obex), stickyname);
    void *t = nullptr;
    if (object_obex_lookup(x, stickyname, &t) != 0 || !t)
        return KIV_ERR_GENERIC;
    return hashtab_delete(static_cast<kiv_hashtab *>(t), key);
}

extern "C" KIV_EXPORT kiv_uint32 object_obex_getregflags(void *x)
{
    kiv_obex_info *info = obex_info_get(x);
    return info ? info->flags : 0;
}

extern "C" KIV_EXPORT kiv_err object_obex_getregname(void *x, kiv_symbol **name_space, kiv_symbol **name)
{
    kiv_obex_info *info = obex_info_get(x);
    if (!info)
        return KIV_ERR_GENERIC;
    if (name_space)
        *name_space = info->regnamespace;
    if (name)
        *name = info->regname;
    return 0;
}

extern "C" KIV_EXPORT void obex_info_setregname(void *x, kiv_symbol *name_space, kiv_symbol *name)
{
    reg_pointer_entry_keep(x);
    if (kiv_obex_info *info = obex_info_get(x)) {
        info->regnamespace = name_space;
        info->regname = name;
    }
}

extern "C" KIV_EXPORT void obex_info_setregistered(void *x, int on)
{
    reg_pointer_entry_keep(x);
    if (kiv_obex_info *info = obex_info_get(x)) {
        if (on)
            info->flags |= KIV_OBEX_REGISTERED;
        else {
            info->flags &= ~kiv_uint32(KIV_OBEX_REGISTERED);
            info->reg = nullptr;
        }
    }
}

extern "C" KIV_EXPORT void obex_info_setclientsflag(void *x, int on)
{
    if (kiv_obex_info *info = obex_info_get(x)) {
        if (on)
            info->flags |= KIV_OBEX_HASCLIENTS;
        else
            info->flags &= ~kiv_uint32(KIV_OBEX_HASCLIENTS);
    }
}

kiv_method obex_notifyfn_live(void *x, kiv_obex_info *info)
{
    if (!info)
        return zgetfn(x, osyms().notify);
    if (info->notifyfn == kObexNotifyUnset)
        info->notifyfn = zgetfn(x, osyms().notify);
    return info->notifyfn;
}

extern "C" KIV_EXPORT kiv_method object_getnotifyfn(void *x)
{
    kiv_obex_info *info = obex_info_get(x);
    if (!info)
        return objlive_valid(x) ? zgetfn(x, osyms().notify) : nullptr;
    return obex_notifyfn_live(x, info);
}

extern "C" KIV_EXPORT kiv_int32 object_obex_getretaincount(void *x)
{
    kiv_obex_info *info = obex_info_get(x);
    return info ? __atomic_load_n(&info->retaincount, __ATOMIC_ACQUIRE) : 0;
}

// ---- steps called by classes and objects ----

kiv_methodtable *obex_methods(void *x, bool create)
{
    kiv_obex_info *info = create ? obex_info_of(object_obex_enforce(x)) : obex_info_get(x);
    if (!info)
        return nullptr;
    if (!info->methods && create)
        info->methods = new (std::nothrow) kiv_methodtable();
    return info->methods;
}

kiv_messlist *obex_typedwrapper(void *x, kiv_symbol *s)
{
    kiv_obex_info *info = obex_info_get(x);
    if (!info || !info->typedwrappers)
        return nullptr;
    auto it = info->typedwrappers->find(s);
    return it == info->typedwrappers->end() ? nullptr : it->second;
}

void *obex_box(void *x)
{
    kiv_obex_info *info = obex_info_get(x);
    return info ? info->box : nullptr;
}

// (x is the object just allocated, of class c: live)
void obex_alloc_steps(void *x, kiv_class *c)
{
    if (!(c->c_flags & KIV_CLASS_BOX)) {
        if (c->c_obexoffset > 0)
            enforce_live(x, c);
        return;
    }
    // "#P" and "#B" live in the info record only: set there, as their stores set them.
    const ObexSyms &s = osyms();
    kiv_obex_info *info = nullptr;
    if (c->c_obexoffset > 0 || s.patcher->thing)
        info = obex_info_of(enforce_live(x, c));
    if (info && s.patcher->thing)
        info->patcher = s.patcher->thing;
    if (g_boxcreation.exchange(false) && !(c->c_flags & KIV_CLASS_UI) && s.box->thing)
        if (info || (info = obex_info_of(enforce_live(x, c))))
            info->box = s.box->thing;
}

kiv_err obex_container_classinit()
{
    return container_class() ? 0 : KIV_ERR_GENERIC;
}
