// Object attribute access: finding attributes and their target, reading and
// writing by name, typed shortcuts, per-object attribute tables, attribute
// states, the attribute lock and messages named after attributes.
#include "kernel/attributes/attr_private.h"

#include "kernel/attributes/attr_generation.h"
#include "kernel/hooks.h"

#include <kiv/kiv_jbox.h>
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systhread.h>

#include "kernel/symbols/atomtext_private.h"
#include "kernel/objects/class_private.h"
#include "kernel/symbols/kernel_syms.h"
#include "kernel/objects/obex_private.h"
#include "kernel/objects/objlive.h"
#include "kernel/objects/pending.h"
#include "kernel/objects/registration_private.h"
#include "containers/hashtab_walk.h"
#include "system/thread_block.h"

#include <cstdarg>
#include <cstring>
#include <vector>

// Finds an object's attributes by name, then reads, writes, adds, removes and marks them. A lookup
// tries the object's own table, then its class's table, then the class's name hook. A write runs
// from that lookup through the target hook and the setter to a generation bump, a dirty mark and
// the change notices. The typed shortcuts pack and unpack atoms around object_attr_setvalueof and
// object_attr_getvalueof. Own attributes, disabled states and the attribute lock are kept in the
// object's extension store under the symbols of osy(). What is remembered about a table holds only
// while the table's stamp stays the same.
std::atomic<uint64_t> g_attr_generation{1};

namespace {

// The symbols used as store keys, hook message names and names of state attributes, made once so
// that lookups compare symbols without calling gensym each time.
struct ObjSyms {
    kiv_symbol *attributes, *attr_get, *attr_gettarget, *attr_getnames, *disabledattrs, *attr_setdisabled,
        *attr_setinvisible, *attr_freeze, *invisible, *frozen, *freezevalue, *disabled, *attr_lock, *dumpout,
        *mutex_object;
};

// The static is built on the first call, so gensym runs when an attribute is first used and not
// while the program is loading. C++ makes that first construction happen once even when several
// threads arrive together.
const ObjSyms &osy()
{
    static const ObjSyms s = {gensym("attributes"),      gensym("attr_get"),        gensym("attr_gettarget"),
                              gensym("attr_getnames"),   gensym("disabledattrs"),   gensym("attr_setdisabled"),
                              gensym("attr_setinvisible"), gensym("attr_freeze"),   gensym("invisible"),
                              gensym("frozen"),          gensym("freezevalue"),     gensym("disabled"),
                              gensym("attr_lock"),       gensym("dumpout"),         gensym("mutex_object")};
    return s;
}

// A class's hook field has three states: null is not looked up yet, all bits set is looked up and
// absent, and anything else is the method. This value must be filtered out before a call, as
// attr_class_hook does.
const kiv_method kHookAbsent = reinterpret_cast<kiv_method>(~uintptr_t(0));

inline kiv_attr *A(void *a)
{
    return static_cast<kiv_attr *>(a);
}

// Null when x keeps no attributes of its own, which is the usual sign for callers to go on to the
// class or to make a table.
kiv_hashtab *own_table(void *x)
{
    void *t = nullptr;
    if (object_obex_lookup(x, osy().attributes, &t) != 0)
        return nullptr;
    return static_cast<kiv_hashtab *>(t);
}

// own_table of an object already known to be live.
kiv_hashtab *own_table_live(void *x)
{
    return obex_attributes_live(x);
}

// A list of n atoms: on the stack up to 256, allocated beyond.
struct AtomList {
    // A negative count becomes an empty list. The body tests this->n because the parameter of the
    // same name still holds the unclamped count.
    explicit AtomList(kiv_atom_long n) : n(n < 0 ? 0 : n)
    {
        // A list of 256 atoms still uses the stack; 257 is the first count to allocate. When the
        // allocation fails heap stays null, which ok() reports.
        if (this->n > 256)
            heap = static_cast<kiv_atom *>(sysmem_newptr(this->n * kiv_atom_long(sizeof(kiv_atom))));
    }
    ~AtomList() { sysmem_freeptr(heap); }
    // Not copyable, because two copies would free the same heap block.
    AtomList(const AtomList &) = delete;
    AtomList &operator=(const AtomList &) = delete;
    kiv_atom *data() { return n > 256 ? heap : local; }
    // Ask this before data(): a long list whose allocation failed has a null data pointer.
    bool ok() const { return n <= 256 || heap; }
    // The clamped count. Loops over the list must run to this and not to the count first passed
    // in.
    kiv_atom_long n;
    kiv_atom local[256];
    kiv_atom *heap = nullptr;
};

kiv_err notify_modified(void *x, void *attr)
{
    return object_notify(x, asyms().attr_modified, attr);
}

void *mutex_new();
void mutex_free(void *m);

// The class is made and registered on the first call. Its instance size is the object header plus
// one kiv_critical, the layout mutex_region relies on, so the two must change together.
kiv_class *mutex_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("mutex_object", kmeth(mutex_new), kmeth(mutex_free),
                                 sizeof(kiv_object) + sizeof(kiv_critical), nullptr, 0);
        if (k) {
            k->c_obexoffset = -1;
            class_register(ksyms().nobox, k);
        }
        return k;
    }();
    return c;
}

// The region handle lies directly behind the object header. The result is a reference, so
// mutex_new can fill the handle in and mutex_free can clear it.
kiv_critical &mutex_region(void *m)
{
    return *reinterpret_cast<kiv_critical *>(static_cast<char *>(m) + sizeof(kiv_object));
}

void *mutex_new()
{
    void *m = object_alloc(mutex_class());
    if (m)
        critical_new(&mutex_region(m));
    return m;
}

void mutex_free(void *m)
{
    critical_free(mutex_region(m));
    mutex_region(m) = nullptr;
}

} // namespace

// Answers which hook a class has: 0 is attr_get, 1 is attr_gettarget and any other number is
// attr_getnames. The message list is searched on the first question, and the result, found or
// absent, is kept in the class.
kiv_method attr_class_hook(kiv_class *c, int which)
{
    if (!c)
        return nullptr;
    kiv_method *slot = which == 0 ? &c->c_attr_get : which == 1 ? &c->c_attr_gettarget : &c->c_attr_getnames;
    kiv_method v = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
    // Threads that get here together each do the search and store what they found, so no lock is
    // needed. Once the field is filled, a method added to the class later is not noticed here.
    if (!v) {
        kiv_symbol *s = which == 0 ? osy().attr_get : which == 1 ? osy().attr_gettarget : osy().attr_getnames;
        kiv_messlist *m = c->c_messlist ? class_lookup_entry(c, s) : nullptr;
        v = (m && m->m_fun) ? m->m_fun : kHookAbsent;
        __atomic_store_n(slot, v, __ATOMIC_RELEASE);
    }
    return v == kHookAbsent ? nullptr : v;
}

// ---- finding ----

namespace {

// Writes the key bits of t as it is at stamp at into info (nothing when t
// changed meanwhile).
[[gnu::noinline]] void own_attr_keys_write(kiv_obex_info *info, kiv_hashtab *t, uint64_t at)
{
    // (a small table's own entries are read as they are, leaving it small;
    // the keys of a usual table fit on the stack, and one that grew past them
    // meanwhile has a new stamp, so a short list is never written)
    kiv_symbol *local[64];
    // Points at the stack array until hashtab_getkeys hands back an allocated one; the comparison
    // with local further down decides whether there is something to free.
    kiv_symbol **keys = local;
    kiv_atom_long n = kiv::ht::small_keys(t, local, 64);
    // Too many keys for the array: nothing is written, and misses in this table go on to the full
    // lookup.
    if (n > 64)
        return;
    // A negative count means the table is not a small one, so its keys are asked for in the usual
    // way. With 40 keys the stack array is offered with room for 64; with 100 keys a null pointer
    // and 0 are passed, and the call allocates.
    if (n < 0) {
        n = hashtab_getsize(t);
        keys = n <= 64 ? local : nullptr;
        n = keys ? 64 : 0;
        if (hashtab_getkeys(t, &n, &keys) != 0)
            return;
    }
    // Several keys may share a bit. A clear bit therefore proves that a name is absent, while a
    // set bit proves nothing and still needs the lookup.
    uint64_t bits = 0;
    for (kiv_atom_long i = 0; i < n; i++)
        bits |= obex_key_bit(keys[i]);
    if (keys != local)
        sysmem_freeptr(keys);
    // The keys were read without a lock, so they count only if the table still has the stamp the
    // caller read before its lookup. The key list is freed before this test so that the early
    // return leaks nothing.
    if (kiv::ht::stamp_of(t) != at)
        return;
    // Bits are added and never cleared here, so bits of removed keys may linger; they cost a
    // lookup but cannot hide a key. The bits go in before the stamp: a reader that sees the new
    // stamp must also see the bits that belong to it.
    std::atomic_ref<uint64_t>(info->attr_keys).fetch_or(bits, std::memory_order_acq_rel);
    std::atomic_ref<uint64_t>(info->attr_keys_stamp).store(at, std::memory_order_release);
}

// The lookup of name in x's own attribute table t, whose info record is info
// when the store keeps it at hand (true with *v set when found). A key the
// table lacks is mostly answered from the key bits kept in the info record,
// written at the first miss after a change of the table.
inline bool own_attr_find(kiv_obex_info *info, kiv_hashtab *t, kiv_symbol *name, void **v)
{
    // Zero, for want of an info record, switches the key bits off: they are neither consulted nor
    // written, and the table is asked directly.
    const uint64_t at = info ? kiv::ht::stamp_of(t) : 0;
    const bool written =
        at != 0 && std::atomic_ref<uint64_t>(info->attr_keys_stamp).load(std::memory_order_acquire) == at;
    // If the kept bits are 0101 and the name's bit is 0010, the name cannot be in the table and
    // the lookup is skipped. *v is left as it was on this path, so the caller has to start it at
    // null.
    if (written && !(std::atomic_ref<uint64_t>(info->attr_keys).load(std::memory_order_acquire) & obex_key_bit(name)))
        return false;
    // An entry whose value is null counts as missing.
    if (kiv::ht::lookup(t, name, v, nullptr) == 0 && *v)
        return true;
    // Written after a miss only, so a table whose lookups all succeed never pays for collecting
    // its keys.
    if (at != 0 && !written)
        own_attr_keys_write(info, t, at);
    *v = nullptr;
    return false;
}

// This thread's recent answers of class attribute tables, by table stamp and
// name: a few hot pairs, kept apart from the tables' own answers so that the
// lookups of many short-lived tables do not push them out.
struct ClassAttrKept {
    kiv_symbol *name;
    uint64_t stamp; // 0: empty
    void *attr;     // null: the class has none of that name
};
// A power of two, tied to the shift in class_attr_place: the top 7 bits of the hash give places 0
// to 127. Changing one means changing the other, which the assertion below enforces.
constexpr size_t kClassAttrKept = 128;
struct ClassAttrTag;
using ClassAttrBlock = kiv::ThreadBlock<ClassAttrKept, kClassAttrKept, ClassAttrTag>;

inline ClassAttrKept &class_attr_place(ClassAttrKept *kept, kiv_symbol *name, uint64_t stamp)
{
    // The stamp is part of the hash, so when a table changes, its names move to other places and
    // the old answers are simply overwritten in time. Each pair has one place, and a newcomer
    // replaces whatever is there.
    const uint64_t h = (uint64_t(uintptr_t(name)) ^ stamp) * 0x9e3779b97f4a7c15ull;
    return kept[h >> (64 - 7)];
}
static_assert(kClassAttrKept == 128);

// The attribute name of class table t (class_attr_get's answer, null when
// absent), kept for the thread while t stays as it is.
inline void *class_attr_in(kiv_hashtab *t, kiv_symbol *name)
{
    // Read before the lookup and compared again after it. An answer is kept only if both agree,
    // since otherwise it might belong to a different state of the table than the stamp says.
    const uint64_t stamp = kiv::ht::stamp_of(t);
    // A thread may have no block yet. It then does the plain lookup and gets its block further
    // down, once there is an answer to keep.
    ClassAttrKept *kept = ClassAttrBlock::peek();
    if (kept && stamp) {
        const ClassAttrKept &k = class_attr_place(kept, name, stamp);
        // A match may carry a null attribute, which is a full answer too: this state of the class
        // table lacks the name.
        if (k.stamp == stamp && k.name == name)
            return k.attr;
    }
    void *v = nullptr;
    if (kiv::ht::lookup(t, name, &v, nullptr) != 0)
        v = nullptr;
    if (stamp && kiv::ht::stamp_of(t) == stamp)
        if ((kept = kept ? kept : ClassAttrBlock::made()))
            class_attr_place(kept, name, stamp) = ClassAttrKept{name, stamp, v};
    return v;
}

// object_attr_get of x, already known to be live, of class c.
[[gnu::always_inline]] inline void *attr_get_live(void *x, kiv_class *c, kiv_symbol *name)
{
    void *v = nullptr;
    // (obex_attributes_in, its info record kept at hand)
    void **slot = obex_slot_of(x, c);
    // The object's own table comes first, so an attribute added to one object hides the class
    // attribute of the same name.
    if (void *obex = slot ? *slot : nullptr) {
        auto *info = static_cast<kiv_obex_info *>(
            std::atomic_ref<void *>(static_cast<kiv_hashtab *>(obex)->remembered).load(std::memory_order_acquire));
        // Without a remembered info record the table is found through obex_attributes_live.
        // own_attr_find then receives a null record and works without key bits.
        if (auto *t = static_cast<kiv_hashtab *>(info ? info->attributes : obex_attributes_live(x)))
            if (own_attr_find(info, t, name, &v))
                return v;
    }
    if (c->c_attributes && (v = class_attr_in(c->c_attributes, name))) { // class_attr_get
        // A class attribute marked on demand is passed to the hook, whose answer is final: even a
        // null from it does not lead on to the class's name hook.
        if ((A(v)->flags & kAttrOnDemand) && kiv::kernel_hooks.attr_ondemand)
            return kiv::kernel_hooks.attr_ondemand(x, v);
        return v;
    }
    // The class's own name lookup comes last and sees only names that both tables lack.
    if (kiv_method h = attr_class_hook(c, 0))
        return fn_as<void *(*)(void *, kiv_symbol *)>(h)(x, name);
    return nullptr;
}

} // namespace

extern "C" KIV_EXPORT void *object_attr_get(void *x, kiv_symbol *name)
{
    // Liveness is settled before the class is read, because attr_get_live trusts both x and c
    // without checking them again.
    if (!objlive_valid(x))
        return nullptr;
    kiv_class *c = kobj_class(x);
    if (!c || !name)
        return nullptr;
    return attr_get_live(x, c, name);
}

void attr_ondemand_mark(void *attr, bool on)
{
    if (!attr)
        return;
    // One atomic operation changes this bit alone, so an atomic change made to another flag at the
    // same moment is not lost.
    std::atomic_ref<kiv_uint32> f(A(attr)->flags);
    if (on)
        f.fetch_or(kAttrOnDemand);
    else
        f.fetch_and(~kAttrOnDemand);
}

bool attr_ondemand_marked(void *attr)
{
    return attr && (std::atomic_ref<kiv_uint32>(A(attr)->flags).load(std::memory_order_relaxed) & kAttrOnDemand);
}

// Gives the object that accessors for name should work on: whatever the class's attr_gettarget
// hook returns, or x itself when there is no such hook.
extern "C" KIV_EXPORT void *object_method_cached(void *x, kiv_symbol *name)
{
    if (kiv_method h = attr_class_hook(object_class(x), 1))
        return fn_as<void *(*)(void *, kiv_symbol *)>(h)(x, name);
    return x;
}

// Lists every name once. A returned array belongs to the caller, who frees it with sysmem_freeptr.
// On the early returns for a missing class or a class without attributes, *count and *names are
// not written, so callers must set them first.
extern "C" KIV_EXPORT kiv_err object_attr_getnames(void *x, kiv_atom_long *count, kiv_symbol ***names)
{
    kiv_class *c = object_class(x);
    if (!c || !count || !names)
        return 0;
    if (c->c_flags & KIV_CLASS_NOATTR)
        return 0;
    // A class with this hook answers for the whole list, and neither table is read here.
    if (kiv_method h = attr_class_hook(c, 2))
        return kiv_err(reinterpret_cast<kiv_ptr_int>(
            fn_as<void *(*)(void *, kiv_atom_long *, kiv_symbol ***)>(h)(x, count, names)));
    std::vector<kiv_symbol *> all;
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    if (c->c_attributes) {
        hashtab_getkeys(c->c_attributes, &n, &keys);
        all.assign(keys, keys + n);
        sysmem_freeptr(keys);
    }
    if (kiv_hashtab *t = own_table(x)) {
        keys = nullptr;
        n = 0;
        hashtab_getkeys(t, &n, &keys);
        // Own names that the class also has are dropped. With class names a and b and own names b
        // and c, the result is a, b, c.
        for (kiv_atom_long i = 0; i < n; i++)
            if (!class_attr_get(c, keys[i]))
                all.push_back(keys[i]);
        sysmem_freeptr(keys);
    }
    *count = kiv_atom_long(all.size());
    *names = nullptr;
    // No names is a success, with a count of 0 and a null array.
    if (all.empty())
        return 0;
    *names = static_cast<kiv_symbol **>(sysmem_newptr(kiv_atom_long(all.size() * sizeof(kiv_symbol *))));
    if (!*names) {
        *count = 0;
        return KIV_ERR_OUT_OF_MEM;
    }
    std::memcpy(*names, all.data(), all.size() * sizeof(kiv_symbol *));
    return 0;
}

// 1 when x has the attribute and it is not closed to reading by the user, else 0. Only x is asked;
// the object inside a box is not, although object_attr_getvalueof would go on to it.
extern "C" KIV_EXPORT kiv_atom_long object_attr_usercanget(void *x, kiv_symbol *name)
{
    kiv_attr *a = A(object_attr_get(x, name));
    return a && !(a->flags & KIV_ATTR_GET_OPAQUE_USER) ? 1 : 0;
}

extern "C" KIV_EXPORT kiv_atom_long object_attr_usercanset(void *x, kiv_symbol *name)
{
    kiv_attr *a = A(object_attr_get(x, name));
    return a && !(a->flags & KIV_ATTR_SET_OPAQUE_USER) ? 1 : 0;
}

// ---- reading and writing ----

namespace {
// object_method_cached for an object whose attribute was just found (so it is live).
void *attr_target(void *x, kiv_symbol *name)
{
    if (kiv_method h = attr_class_hook(kobj_class(x), 1))
        return fn_as<void *(*)(void *, kiv_symbol *)>(h)(x, name);
    return x;
}

// The attribute name of x, else of the object x contains; x then becomes that
// object and *box (when given) the outer one. Null when neither has it.
void *attr_or_contained(void *&x, kiv_symbol *name, void **box = nullptr)
{
    // x is a reference, and the caller's variable moves to the contained object as soon as there
    // is one, even if the attribute is then missing there too. After a null result x may therefore
    // no longer be the object first asked about.
    if (void *a = object_attr_get(x, name))
        return a;
    void *inner = jbox_contained(x);
    if (!inner)
        return nullptr;
    if (box)
        *box = x;
    x = inner;
    return object_attr_get(x, name);
}
} // namespace

namespace {
// A write of attribute a found on x under name (box: the box x was found
// inside, or null).
[[gnu::always_inline]] inline kiv_err set_found(void *x, kiv_symbol *name, void *box, void *a, kiv_atom_long ac, kiv_atom *av,
                  const ObjliveMark *live = nullptr)
{
    // The setter runs on the target, while liveness, dirty mark and notices concern x and its
    // attribute. The attribute must come from a lookup made just before, since attr_target reads
    // x's class unchecked.
    void *target = attr_target(x, name);
    kiv_method set = attr_accessor(a, true);
    if (!set)
        return KIV_ERR_GENERIC;
    // Taken before the setter runs, because the setter may free x. A mark made afterwards could
    // not tell a freed object from the one that was written.
    const ObjliveMark here = live ? *live : ObjliveMark::of(x);
    kiv_err r = fn_as<kiv_attr_setter>(set)(target, a, ac, av);
    // Done before the result is looked at, so every setter call moves the generation on, including
    // one that reports no change.
    attr_generation_bump();
    // The setter's way of saying that the value was already the same: the caller sees success, and
    // nothing is marked dirty or notified.
    if (r == kiv_attr_set_unchanged)
        return 0;
    // (a slot object whose setter freed it took its own attributes with it:
    // none is marked, and there is nobody to tell)
    if (here.state && !here.stands())
        return r;
    // Any other result gets here, error codes included: the attribute is marked and the notices go
    // out, and r is still what the caller receives.
    attr_mark_dirty(a);
    // When the attribute belongs to the object inside a box, the box sends the notice in place of
    // both the inner object and its target.
    if (box) {
        notify_modified(box, a);
    } else {
        if (live) // (a slot object, so still the one found live before the write)
            object_notify_live(x, asyms().attr_modified, a);
        else
            notify_modified(x, a);
        // With a redirected target two objects took part, so both tell their listeners. Without
        // the test an ordinary object would send its notice twice.
        if (target != x)
            notify_modified(target, a);
    }
    return r;
}

kiv_err get_found(void *x, kiv_symbol *name, void *a, kiv_atom_long *ac, kiv_atom **av)
{
    void *target = attr_target(x, name);
    kiv_method get = attr_accessor(a, false);
    if (!get)
        return KIV_ERR_GENERIC;
    return fn_as<kiv_attr_getter>(get)(target, a, ac, av);
}
} // namespace

// For a caller that already holds the attribute: the lookup is skipped, and the attribute's own
// name serves for the target hook. x must be live and must be the object the attribute was found
// on, as no contained object is tried.
kiv_err attr_setvalueof_found(void *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    return x && attr ? set_found(x, A(attr)->name, nullptr, attr, ac, av) : KIV_ERR_GENERIC;
}

kiv_err attr_getvalueof_found(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av)
{
    return x && attr ? get_found(x, A(attr)->name, attr, ac, av) : KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT kiv_err object_attr_setvalueof(void *x, kiv_symbol *name, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return KIV_ERR_GENERIC;
    // A slot object found live once, its notice then sent without a second
    // check while its slot's word stays the same.
    const ObjliveMark mark = ObjliveMark::of(x);
    // The mark is tested again after the state is read, so the slot cannot have changed hands
    // between taking the mark and finding the object live. Anything short of that takes the
    // general path below.
    if (mark.state && name && objlive_slot_state(x, mark.state) == 2 && mark.stands()) {
        kiv_class *c = kobj_class(x);
        if (void *a = c ? attr_get_live(x, c, name) : nullptr)
            return set_found(x, name, nullptr, a, ac, av, &mark);
    }
    // Also reached by a live slot object that lacks the name, so that the object it contains gets
    // its turn.
    void *box = nullptr;
    void *a = attr_or_contained(x, name, &box);
    if (!a)
        return KIV_ERR_GENERIC;
    return set_found(x, name, box, a, ac, av);
}

extern "C" KIV_EXPORT kiv_err object_attr_getvalueof(void *x, kiv_symbol *name, kiv_atom_long *ac, kiv_atom **av)
{
    if (!x)
        return KIV_ERR_GENERIC;
    void *a = attr_or_contained(x, name);
    if (!a)
        return KIV_ERR_GENERIC;
    return get_found(x, name, a, ac, av);
}

namespace {
kiv_err set_one(void *x, kiv_symbol *name, const kiv_atom &a)
{
    if (!x || !name)
        return KIV_ERR_GENERIC;
    // A copy, because setters take a pointer to non-const atoms.
    kiv_atom v = a;
    return object_attr_setvalueof(x, name, 1, &v);
}

} // namespace

// Reads the first value of an attribute for the single-value getters. On failure *out holds the
// integer 0, or whatever a failing getter wrote into it.
bool attr_first_value(void *x, kiv_symbol *name, kiv_atom *out)
{
    atom_setlong(out, 0);
    if (!x || !name)
        return false;
    // The caller's atom is offered as a one-place list, so a getter that uses the space it is
    // given needs no allocation.
    kiv_atom_long ac = 1;
    kiv_atom *av = out;
    const bool ok = object_attr_getvalueof(x, name, &ac, &av) == 0 && ac > 0 && av;
    // The getter put another pointer in place of the offered one. The first atom is copied out
    // before that list is freed, as the reverse order would read freed memory.
    if (av != out) { // a getter that allocated anyway
        if (ok)
            *out = av[0];
        sysmem_freeptr(av);
    }
    return ok;
}

extern "C" KIV_EXPORT kiv_err object_attr_setlong(void *x, kiv_symbol *name, kiv_atom_long v)
{
    kiv_atom a;
    atom_setlong(&a, v);
    return set_one(x, name, a);
}

extern "C" KIV_EXPORT kiv_err object_attr_setfloat(void *x, kiv_symbol *name, double v)
{
    kiv_atom a;
    atom_setfloat(&a, v);
    return set_one(x, name, a);
}

extern "C" KIV_EXPORT kiv_err object_attr_setsym(void *x, kiv_symbol *name, kiv_symbol *v)
{
    kiv_atom a;
    atom_setsym(&a, v);
    return set_one(x, name, a);
}

extern "C" KIV_EXPORT kiv_err object_attr_setobj(void *x, kiv_symbol *name, void *v)
{
    kiv_atom a;
    atom_setobj(&a, v);
    return set_one(x, name, a);
}

extern "C" KIV_EXPORT kiv_err object_attr_setchar(void *x, kiv_symbol *name, unsigned char v)
{
    kiv_atom a;
    // The byte is stored as signed: 200 becomes -56. object_attr_getchar casts back to unsigned
    // and gives 200 again. The array setter below stores 200 unchanged, so the two differ for
    // bytes above 127.
    atom_setlong(&a, static_cast<signed char>(v));
    return set_one(x, name, a);
}

extern "C" KIV_EXPORT kiv_atom_long object_attr_getlong(void *x, kiv_symbol *name)
{
    kiv_atom a;
    return attr_first_value(x, name, &a) ? atom_getlong(&a) : 0;
}

extern "C" KIV_EXPORT double object_attr_getfloat(void *x, kiv_symbol *name)
{
    kiv_atom a;
    return attr_first_value(x, name, &a) ? atom_getfloat(&a) : 0.0;
}

extern "C" KIV_EXPORT kiv_symbol *object_attr_getsym(void *x, kiv_symbol *name)
{
    kiv_atom a;
    return attr_first_value(x, name, &a) ? atom_getsym(&a) : nullptr;
}

extern "C" KIV_EXPORT void *object_attr_getobj(void *x, kiv_symbol *name)
{
    kiv_atom a;
    // The type is tested because the union member is read directly; for an integer or float atom
    // those bits would not be a pointer.
    return attr_first_value(x, name, &a) && a.type == KIV_A_OBJ ? static_cast<void *>(a.w.o) : nullptr;
}

extern "C" KIV_EXPORT unsigned char object_attr_getchar(void *x, kiv_symbol *name)
{
    kiv_atom a;
    return attr_first_value(x, name, &a) ? static_cast<unsigned char>(atom_getlong(&a)) : 0;
}

namespace {
template <class T, class Make>
kiv_err set_array(void *x, kiv_symbol *name, kiv_atom_long n, const T *v, Make make)
{
    // A null v is refused even for a count of 0. To write an empty list, pass a valid pointer with
    // a count of 0 or less.
    if (!x || !name || !v)
        return KIV_ERR_GENERIC;
    AtomList l(n);
    if (!l.ok())
        return KIV_ERR_OUT_OF_MEM;
    kiv_atom *av = l.data();
    for (kiv_atom_long i = 0; i < l.n; i++)
        make(av + i, v[i]);
    return object_attr_setvalueof(x, name, l.n, av);
}

template <class T, class Take>
kiv_atom_long get_array(void *x, kiv_symbol *name, kiv_atom_long limit, T *v, Take take)
{
    if (!x || !name || !v)
        return 0;
    // A null list with a count of 0 leaves the allocation to the getter, so the result is not
    // limited by the caller's array and has to be freed on each way out.
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (object_attr_getvalueof(x, name, &ac, &av) != 0) {
        sysmem_freeptr(av);
        return 0;
    }
    for (kiv_atom_long i = 0; av && i < ac && i < limit; i++)
        v[i] = take(av + i);
    sysmem_freeptr(av);
    // The full number of values and not the number copied: an attribute of 10 values read with a
    // limit of 4 fills v[0] to v[3] and returns 10. Callers must bound their loops by the smaller
    // of the two.
    return ac;
}
} // namespace

extern "C" KIV_EXPORT kiv_err object_attr_setlong_array(void *x, kiv_symbol *name, kiv_atom_long n,
                                                        const kiv_atom_long *v)
{
    return set_array(x, name, n, v, [](kiv_atom *a, kiv_atom_long e) { atom_setlong(a, e); });
}

extern "C" KIV_EXPORT kiv_err object_attr_setchar_array(void *x, kiv_symbol *name, kiv_atom_long n,
                                                        const unsigned char *v)
{
    return set_array(x, name, n, v, [](kiv_atom *a, unsigned char e) { atom_setlong(a, e); });
}

extern "C" KIV_EXPORT kiv_err object_attr_setfloat_array(void *x, kiv_symbol *name, kiv_atom_long n, const float *v)
{
    return set_array(x, name, n, v, [](kiv_atom *a, float e) { atom_setfloat(a, e); });
}

extern "C" KIV_EXPORT kiv_err object_attr_setdouble_array(void *x, kiv_symbol *name, kiv_atom_long n, const double *v)
{
    return set_array(x, name, n, v, [](kiv_atom *a, double e) { atom_setfloat(a, e); });
}

extern "C" KIV_EXPORT kiv_err object_attr_setsym_array(void *x, kiv_symbol *name, kiv_atom_long n, kiv_symbol **v)
{
    return set_array(x, name, n, v, [](kiv_atom *a, kiv_symbol *e) { atom_setsym(a, e); });
}

extern "C" KIV_EXPORT kiv_atom_long object_attr_getlong_array(void *x, kiv_symbol *name, kiv_atom_long limit,
                                                              kiv_atom_long *v)
{
    return get_array(x, name, limit, v, [](kiv_atom *a) { return atom_getlong(a); });
}

extern "C" KIV_EXPORT kiv_atom_long object_attr_getchar_array(void *x, kiv_symbol *name, kiv_atom_long limit,
                                                              unsigned char *v)
{
    return get_array(x, name, limit, v, [](kiv_atom *a) { return static_cast<unsigned char>(atom_getlong(a)); });
}

extern "C" KIV_EXPORT kiv_atom_long object_attr_getfloat_array(void *x, kiv_symbol *name, kiv_atom_long limit,
                                                               float *v)
{
    return get_array(x, name, limit, v, [](kiv_atom *a) { return static_cast<float>(atom_getfloat(a)); });
}

extern "C" KIV_EXPORT kiv_atom_long object_attr_getdouble_array(void *x, kiv_symbol *name, kiv_atom_long limit,
                                                                double *v)
{
    return get_array(x, name, limit, v, [](kiv_atom *a) { return atom_getfloat(a); });
}

extern "C" KIV_EXPORT kiv_atom_long object_attr_getsym_array(void *x, kiv_symbol *name, kiv_atom_long limit,
                                                             kiv_symbol **v)
{
    return get_array(x, name, limit, v, [](kiv_atom *a) { return atom_getsym(a); });
}

namespace {
// Ends each setter that first builds a temporary list. It takes over av and frees it on success
// and failure alike, and a nonzero r from the building step skips the write and is passed on.
kiv_err set_temp(void *x, kiv_symbol *name, kiv_err r, kiv_atom_long ac, kiv_atom *av)
{
    if (r == 0)
        r = object_attr_setvalueof(x, name, ac, av);
    sysmem_freeptr(av);
    return r;
}
} // namespace

extern "C" KIV_EXPORT kiv_err object_attr_setparse(void *x, kiv_symbol *name, const char *text)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    kiv_err r = atom_setparse(&ac, &av, text ? text : "");
    return set_temp(x, name, r, ac, av);
}

extern "C" KIV_EXPORT kiv_err object_attr_setformat(void *x, kiv_symbol *name, const char *fmt, ...)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    va_list ap;
    va_start(ap, fmt);
    kiv_err r = atom_vsetformat(&ac, &av, fmt, ap);
    va_end(ap);
    return set_temp(x, name, r, ac, av);
}

extern "C" KIV_EXPORT kiv_err object_attr_setobjval(void *x, kiv_symbol *name, void *source)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    kiv_err r = atom_setobjval(&ac, &av, source);
    return set_temp(x, name, r, ac, av);
}

extern "C" KIV_EXPORT kiv_err object_attr_setattrval(void *x, kiv_symbol *name, kiv_symbol *attrname, void *source)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // The source is read completely before x is written, so copying between two attributes of one
    // object works, and a failed read leaves x alone.
    kiv_err r = object_attr_getvalueof(source, attrname, &ac, &av);
    return set_temp(x, name, r, ac, av);
}

extern "C" KIV_EXPORT kiv_err object_attr_setbinbuf(void *x, kiv_symbol *name, struct kiv_binbuf *b)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    kiv_err r = atom_setbinbuf(&ac, &av, b);
    return set_temp(x, name, r, ac, av);
}

// Reports an attribute as changed without calling its setter. Only attributes found on x itself
// count, and the generation does not move.
extern "C" KIV_EXPORT kiv_err object_attr_touch(void *x, kiv_symbol *name)
{
    void *a = object_attr_get(x, name);
    if (!a)
        return KIV_ERR_GENERIC;
    attr_mark_dirty(a);
    return notify_modified(x, a);
}

extern "C" KIV_EXPORT kiv_err object_attr_touch_parse(void *x, const char *text)
{
    // Up to 256 atoms parse into a list on the stack; a longer text is parsed
    // again into an allocated list so that nothing is cut.
    kiv_atom local[256];
    kiv_atom_long ac = 256;
    kiv_atom *av = local;
    kiv_err r = atom_setparse(&ac, &av, text ? text : "");
    // A result of exactly 256 may be a complete text or a cut one, and the count cannot tell
    // which, so it is parsed again as well. A text of 255 atoms stays on the stack.
    if (r == 0 && ac >= 256) {
        ac = 0;
        av = nullptr;
        r = atom_setparse(&ac, &av, text ? text : "");
    }
    if (r == 0) {
        for (kiv_atom_long i = 0; i < ac; i++) {
            kiv_symbol *s = asyms().empty;
            if (av[i].type == KIV_A_SYM)
                s = av[i].w.s;
            else if (atomisstring(av + i))
                s = gensym(string_getptr(reinterpret_cast<kiv_string *>(av[i].w.o)));
            object_attr_touch(x, s);
        }
    }
    if (av != local)
        sysmem_freeptr(av);
    return KIV_ERR_GENERIC;
}

// ---- per-object tables ----

extern "C" KIV_EXPORT kiv_err object_addattr(void *x, void *attr)
{
    if (!x || !attr || !A(attr)->name)
        return KIV_ERR_INVALID_PTR;
    kiv_hashtab *t = own_table(x);
    if (!t) {
        t = kiv::ht::new_small_with(7, 0); // (most objects add one or two)
        if (!t)
            return KIV_ERR_GENERIC;
        hashtab_flags(t, KIV_HT_NONOTIFY);
        // Until the store accepts it, the new table has no owner and is freed here. attr is not
        // freed on failure and stays the caller's, which add_made depends on.
        if (object_obex_store(x, osy().attributes, t) != 0) {
            freeobject(t);
            return KIV_ERR_GENERIC;
        }
    }
    hashtab_store(t, A(attr)->name, attr);
    // The bump follows the table change and comes before the notice, so a listener that compares
    // generations already sees that something changed.
    attr_generation_bump();
    object_notify(x, asyms().attr_added, attr);
    return 0;
}

namespace {
// The object's own attribute table, for a removal by name.
kiv_err removal_table(void *x, kiv_symbol *name, kiv_hashtab **t)
{
    // A null argument gives KIV_ERR_INVALID_PTR; an object without a store or without an attribute
    // table gives KIV_ERR_GENERIC. *t is usable only after a result of 0.
    if (!x || !name)
        return KIV_ERR_INVALID_PTR;
    if (!object_obex_get(x))
        return KIV_ERR_GENERIC;
    *t = own_table(x);
    return *t ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}
} // namespace

extern "C" KIV_EXPORT kiv_err object_chuckattr(void *x, kiv_symbol *name)
{
    kiv_hashtab *t = nullptr;
    if (kiv_err err = removal_table(x, name, &t))
        return err;
    // Sends no notice, unlike object_deleteattr, and succeeds even if the table has no such name.
    hashtab_chuckkey(t, name);
    attr_generation_bump();
    return 0;
}

extern "C" KIV_EXPORT kiv_err object_deleteattr(void *x, kiv_symbol *name)
{
    kiv_hashtab *t = nullptr;
    if (kiv_err err = removal_table(x, name, &t))
        return err;
    void *a = nullptr;
    if (hashtab_lookup(t, name, &a) == 0 && a) {
        // Sent while the attribute is still in the table, so listeners can look at it one last
        // time.
        object_notify(x, asyms().attr_deleted, a);
        hashtab_delete(t, name);
        attr_generation_bump();
    }
    return 0;
}

namespace {
// Takes over a freshly made attribute: the object has it after a success, and it is freed when it
// cannot be added. A null a means that making it already failed.
kiv_err add_made(void *x, void *a)
{
    if (!a)
        return KIV_ERR_GENERIC;
    kiv_err r = object_addattr(x, a);
    if (r != 0)
        freeobject(a);
    return r;
}
} // namespace

extern "C" KIV_EXPORT kiv_err object_addattr_atoms(void *x, const char *name, kiv_symbol *type, kiv_atom_long flags,
                                                   kiv_atom_long ac, kiv_atom *av)
{
    return add_made(x, attribute_new_atoms(name, type, flags, ac, av));
}

extern "C" KIV_EXPORT kiv_err object_addattr_parse(void *x, const char *name, kiv_symbol *type, kiv_atom_long flags,
                                                   const char *text)
{
    return add_made(x, attribute_new_parse(name, type, flags, text));
}

extern "C" KIV_EXPORT kiv_err object_addattr_format(void *x, const char *name, kiv_symbol *type, kiv_atom_long flags,
                                                    const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    void *a = attribute_new_vformat(name, type, flags, fmt, ap);
    va_end(ap);
    return add_made(x, a);
}

// Makes sure x has an attribute of this name to itself, so that later changes to it do not reach
// the other objects of the class.
extern "C" KIV_EXPORT kiv_err object_attr_enforcelocal(void *x, kiv_symbol *name)
{
    if (kiv_hashtab *t = own_table(x)) {
        void *v = nullptr;
        if (name && hashtab_lookup(t, name, &v) == 0 && v)
            return 0;
    }
    void *a = object_attr_get(x, name);
    // (an attribute made on first use is x's own by now)
    if (kiv_hashtab *t = a ? own_table(x) : nullptr) {
        // The table is fetched again, because the lookup just above may have created it. If the
        // attribute found is the one in there, cloning it would only replace it with a copy.
        void *v = nullptr;
        if (hashtab_lookup(t, name, &v) == 0 && v == a)
            return 0;
    }
    void *c = a ? object_clone(a) : nullptr;
    // Either x has no such attribute at all or the clone failed; both end in the same error.
    if (!c) {
        error("object_attr_enforcelocal: could not enforce %s in %s", name ? name->name : "",
              object_classname(x)->name);
        return KIV_ERR_GENERIC;
    }
    return object_addattr(x, c);
}

extern "C" KIV_EXPORT kiv_err object_attr_addattr(void *x, kiv_symbol *attrname, void *attr)
{
    if (object_attr_enforcelocal(x, attrname) != 0)
        return KIV_ERR_GENERIC;
    // Looked up again after the call above, since the attribute may now be a new clone. The
    // addition has to go to the clone and not to the class's shared attribute.
    void *local = object_attr_get(x, attrname);
    if (!local)
        return KIV_ERR_GENERIC;
    return object_addattr(local, attr);
}

namespace {
kiv_err attr_add_made(void *x, const char *attrname, void *a)
{
    if (!a)
        return KIV_ERR_GENERIC;
    kiv_err r = object_attr_addattr(x, gensym(attrname ? attrname : ""), a);
    if (r != 0)
        freeobject(a);
    return r;
}
} // namespace

extern "C" KIV_EXPORT kiv_err object_attr_addattr_atoms(void *x, const char *attrname, const char *name,
                                                        kiv_symbol *type, kiv_atom_long flags, kiv_atom_long ac,
                                                        kiv_atom *av)
{
    return attr_add_made(x, attrname, attribute_new_atoms(name, type, flags, ac, av));
}

extern "C" KIV_EXPORT kiv_err object_attr_addattr_parse(void *x, const char *attrname, const char *name,
                                                        kiv_symbol *type, kiv_atom_long flags, const char *text)
{
    return attr_add_made(x, attrname, attribute_new_parse(name, type, flags, text));
}

extern "C" KIV_EXPORT kiv_err object_attr_addattr_format(void *x, const char *attrname, const char *name,
                                                         kiv_symbol *type, kiv_atom_long flags, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    void *a = attribute_new_vformat(name, type, flags, fmt, ap);
    va_end(ap);
    return attr_add_made(x, attrname, a);
}

extern "C" KIV_EXPORT void *object_attr_attr_get(void *x, kiv_symbol *attrname, kiv_symbol *name)
{
    // Attributes are objects with attributes of their own, so the same lookup is used twice, with
    // the inner result as the object of the outer one.
    return object_attr_get(object_attr_get(x, attrname), name);
}

extern "C" KIV_EXPORT kiv_err object_attr_attr_getvalueof(void *x, kiv_symbol *attrname, kiv_symbol *name,
                                                          kiv_atom_long *ac, kiv_atom **av)
{
    return object_attr_getvalueof(object_attr_get(x, attrname), name, ac, av);
}

extern "C" KIV_EXPORT kiv_err object_attr_attr_setvalueof(void *x, kiv_symbol *attrname, kiv_symbol *name,
                                                          kiv_atom_long ac, kiv_atom *av)
{
    return object_attr_setvalueof(object_attr_get(x, attrname), name, ac, av);
}

// ---- states ----

// A disabled-state table holds this many states before it takes slot lists.
constexpr kiv_uint32 kDisabledRoom = 16;

extern "C" KIV_EXPORT kiv_err object_attr_setdisabled(void *x, kiv_symbol *name, kiv_atom_long state)
{
    void *a = object_attr_get(x, name);
    if (!a)
        return KIV_ERR_GENERIC;
    void *t = nullptr;
    if (object_obex_lookup(x, osy().disabledattrs, &t) != 0 || !t) {
        // (3 slots; the states of a parameter's settings fit in the table's own block)
        t = kiv_hashtab_new_small_room(3, kDisabledRoom);
        if (!t)
            return KIV_ERR_GENERIC;
        // The values are plain integers, so the table must not treat them as objects.
        hashtab_flags(static_cast<kiv_hashtab *>(t), KIV_HT_NOTOBJ | KIV_HT_NONOTIFY);
        object_obex_store(x, osy().disabledattrs, t);
    }
    // Stored as 0 or 1: a state of 5 is kept as 1. An explicit 0 is kept too, and it overrides
    // what the parameter record would say.
    hashtab_storelong(static_cast<kiv_hashtab *>(t), name, state != 0);
    object_notify(x, osy().attr_setdisabled, a);
    return 0;
}

extern "C" KIV_EXPORT kiv_atom_long object_attr_getdisabled(void *x, kiv_symbol *name)
{
    // an entry of o's table first, then the state o's parameter record decides
    auto table_answer = [name](void *o, bool *found) -> kiv_atom_long {
        void *t = nullptr;
        *found = object_obex_lookup(o, osy().disabledattrs, &t) == 0 && t;
        kiv_atom_long v = 0;
        // An entry in the table wins over the parameter hook, whether it says 0 or 1.
        if (*found && hashtab_lookuplong(static_cast<kiv_hashtab *>(t), name, &v) == 0)
            return v != 0;
        if (kiv::kernel_hooks.param_disabled && kiv::kernel_hooks.param_disabled(o, name, &v)) {
            *found = true;
            return v != 0;
        }
        return 0;
    };
    bool found = false;
    kiv_atom_long r = table_answer(x, &found);
    // found is also true when x has a table without an entry for this name. The answer is then 0,
    // and neither the contained object nor the attribute's own disabled state is asked.
    if (found)
        return r;
    kiv_class *c = object_class(x);
    if (c && (c->c_flags & KIV_CLASS_UI)) {
        void *inner = jbox_contained(x);
        // A UI object takes the state from the object it contains. This answer is final, so the
        // attribute's disabled attribute is not consulted for UI classes.
        return table_answer(inner ? inner : x, &found);
    }
    void *a = object_attr_get(x, name);
    return a && object_attr_getlong(a, osy().disabled) != 0 ? 1 : 0;
}

extern "C" KIV_EXPORT kiv_err object_attr_setinvisible(void *x, kiv_symbol *name, kiv_atom_long state)
{
    void *a = object_attr_get(x, name);
    if (!a)
        return KIV_ERR_GENERIC;
    if (object_attr_get(a, osy().invisible)) {
        object_attr_setlong(a, osy().invisible, state);
    } else {
        kiv_atom v;
        atom_setlong(&v, state);
        // Going through object_attr_addattr gives x its own copy of the attribute first, so the
        // new state belongs to x alone.
        object_attr_addattr(x, name, attribute_new_atoms("invisible", asyms().c8, 0, 1, &v));
    }
    // The attribute is looked up once more for the notice, because adding the state may have put a
    // clone in place of a.
    object_notify(x, osy().attr_setinvisible, object_attr_get(x, name));
    return 0;
}

extern "C" KIV_EXPORT kiv_err object_attr_freeze(void *x, kiv_symbol *name, kiv_atom_long state)
{
    void *a = object_attr_get(x, name);
    if (!a)
        return KIV_ERR_GENERIC;
    bool has = object_attr_get(a, osy().frozen) != nullptr;
    // Releasing an attribute that was never frozen is an error, and no state attributes are made
    // for it.
    if (!state && !has)
        return KIV_ERR_GENERIC;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    object_attr_getvalueof(x, name, &ac, &av);
    if (has) {
        object_attr_setlong(a, osy().frozen, state);
        // The saved value is renewed on each freeze; a release leaves the old one in place.
        if (state)
            object_attr_setvalueof(a, osy().freezevalue, ac, av);
    } else {
        // The value is added before the frozen flag, so whoever finds the flag also finds a value
        // to go with it. The first addition makes x's own copy of the attribute, and the second
        // goes to that same copy.
        object_attr_addattr(x, name, attribute_new_atoms("freezevalue", asyms().atom, 0, ac, av));
        kiv_atom v;
        atom_setlong(&v, state);
        object_attr_addattr(x, name, attribute_new_atoms("frozen", asyms().c8, 0, 1, &v));
    }
    sysmem_freeptr(av);
    object_notify(x, osy().attr_freeze, object_attr_get(x, name));
    return 0;
}

namespace {
struct DirtyWalk {
    kiv_hashtab *own;
};

// A class attribute the object has no own attribute of that name for.
kiv_atom_long clear_class_entry(void *entry, void *arg)
{
    auto *en = static_cast<kiv_hashtab_entry *>(entry);
    auto *w = static_cast<DirtyWalk *>(arg);
    void *v = nullptr;
    // A class attribute hidden by an own one of the same name is passed over, since by name the
    // object would reach its own. With no own table every class entry is cleared.
    if (en && !(w->own && hashtab_lookup(w->own, en->key, &v) == 0 && v))
        attr_clear_dirty(en->value);
    return 0;
}

kiv_atom_long clear_own_entry(void *entry, void *)
{
    if (auto *en = static_cast<kiv_hashtab_entry *>(entry))
        attr_clear_dirty(en->value);
    return 0;
}
} // namespace

extern "C" KIV_EXPORT void object_attr_cleardirty_all(void *x)
{
    // Without name hooks the attributes by name are the object's own table
    // over the class's: both tables are walked instead of asked name by name.
    kiv_class *c = object_class(x);
    if (!c || (c->c_flags & KIV_CLASS_NOATTR))
        return;
    // Either hook can make names or attributes that are in no table, so a class with one of them
    // takes the slower way through object_attr_getnames.
    if (!attr_class_hook(c, 0) && !attr_class_hook(c, 2)) {
        DirtyWalk w{own_table_live(x)};
        if (c->c_attributes)
            hashtab_funall(c->c_attributes, clear_class_entry, &w);
        if (w.own)
            hashtab_funall(w.own, clear_own_entry, nullptr);
        return;
    }
    // Both start empty because object_attr_getnames can return without writing them; the loop then
    // does nothing.
    kiv_atom_long n = 0;
    kiv_symbol **names = nullptr;
    object_attr_getnames(x, &n, &names);
    for (kiv_atom_long i = 0; i < n; i++)
        if (void *a = object_attr_get(x, names[i]))
            attr_clear_dirty(a);
    sysmem_freeptr(names);
}

// ---- lock ----

extern "C" KIV_EXPORT kiv_err object_attr_lock(void *x, kiv_symbol *)
{
    // The name argument is ignored: an object has one lock for all its attributes, made the first
    // time it is locked and kept in its store.
    void *m = nullptr;
    if (object_obex_lookup(x, osy().attr_lock, &m) != 0 || !m) {
        m = mutex_new();
        // A mutex the store did not take has no owner, so it is freed, and the null region is
        // entered in its place.
        if (m && object_obex_store(x, osy().attr_lock, m) != 0) {
            freeobject(m);
            m = nullptr;
        }
    }
    critical_enter(m ? mutex_region(m) : nullptr);
    return 0;
}

extern "C" KIV_EXPORT kiv_err object_attr_unlock(void *x, kiv_symbol *)
{
    void *m = nullptr;
    if (object_obex_lookup(x, osy().attr_lock, &m) != 0 || !m)
        return KIV_ERR_GENERIC;
    critical_exit(mutex_region(m));
    return 0;
}

// ---- messages named after attributes ----

namespace {
kiv_method method_in(kiv_hashtab *t, kiv_symbol *s, void **attr, kiv_atom_long *isget)
{
    if (!t || !s || !s->name)
        return nullptr;
    // getsize is looked up as size and gives the getter, while size gives the setter. Any message
    // beginning with get is read this way, so it is never tried as a full attribute name here.
    bool get = std::strncmp(s->name, "get", 3) == 0;
    kiv_symbol *name = get ? gensym(s->name + 3) : s;
    void *a = nullptr;
    if (hashtab_lookup(t, name, &a) != 0 || !a)
        return nullptr;
    // attr and isget are written only once the attribute is found, so the public callers clear
    // them beforehand.
    if (attr)
        *attr = a;
    if (isget)
        *isget = get ? 1 : 0;
    return attr_accessor(a, !get);
}
} // namespace

extern "C" KIV_EXPORT kiv_method class_attr_method(kiv_class *c, kiv_symbol *s, void **attr, kiv_atom_long *isget)
{
    if (attr)
        *attr = nullptr;
    if (isget)
        *isget = 0;
    return c ? method_in(c->c_attributes, s, attr, isget) : nullptr;
}

extern "C" KIV_EXPORT kiv_method object_attr_method(void *x, kiv_symbol *s, void **attr, kiv_atom_long *isget)
{
    if (attr)
        *attr = nullptr;
    if (isget)
        *isget = 0;
    kiv_class *c = object_class(x);
    if (!c || (c->c_flags & KIV_CLASS_NOATTR))
        return nullptr;
    // The class's table is asked first here, the opposite order to attr_get_live. The own table
    // gets its turn when the class has no such attribute or no accessor for it.
    if (kiv_method m = method_in(c->c_attributes, s, attr, isget))
        return m;
    return method_in(own_table(x), s, attr, isget);
}

extern "C" KIV_EXPORT void object_attr_getdump(void *x, kiv_symbol *s, kiv_atom_long, kiv_atom *)
{
    if (!s || !s->name || std::strlen(s->name) < 3)
        return;
    kiv_method dump = zgetfn(x, osy().dumpout);
    if (!dump)
        return;
    // Drops the first three characters, turning getsize into size; the length test above keeps
    // this pointer inside the string.
    kiv_symbol *name = gensym(s->name + 3);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // An attribute that is not found leaves the count at 0 and the list null, and dumpout is still
    // called, with the name and no values.
    object_attr_getvalueof(x, name, &ac, &av);
    fn_as<void *(*)(void *, kiv_symbol *, short, kiv_atom *)>(dump)(x, name, static_cast<short>(ac), av);
    sysmem_freeptr(av);
}

extern "C" KIV_EXPORT kiv_err attr_typedfun_set(void *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    // The method to run is held by the attribute itself, in its own attribute typedfun. The setter
    // looks it up on each write.
    void *mo = object_attr_getobj(attr, gensym("typedfun"));
    if (!mo) {
        error("attr_typedfun_set: no method object");
        return 0;
    }
    kiv_messlist *m = method_object_getmesslist(mo);
    if (!m || !m->m_fun)
        return 0;
    int code = static_cast<unsigned char>(m->m_type[0]);
    if (code == KIV_A_CANT || code == KIV_A_GIMMEBACK)
        return 0;
    // These methods take the raw symbol, count and list, so they are called directly. Others, with
    // a fixed argument list, go through object_method_typedfun together with their message entry.
    if (code == KIV_A_GIMME || (code >= KIV_A_DEFER && code <= KIV_A_USURP_LOW)) {
        fn_as<void *(*)(void *, kiv_symbol *, kiv_atom_long, kiv_atom *)>(m->m_fun)(x, m->m_sym, ac, av);
        return 0;
    }
    object_method_typedfun(x, m, m->m_sym, ac, av, nullptr);
    return 0;
}

extern "C" KIV_EXPORT kiv_err object_attr_obsolete_getter(void *, void *, kiv_atom_long *ac, kiv_atom **av)
{
    // Reports success with an empty list, clearing what the caller passed in, so no old value is
    // taken for the attribute's. attr_first_value sees a count of 0 and answers false.
    if (ac)
        *ac = 0;
    if (av)
        *av = nullptr;
    return 0;
}

extern "C" KIV_EXPORT kiv_err object_attr_obsolete_setter(void *, void *, kiv_atom_long, kiv_atom *)
{
    return 0;
}

// ---- dispatcher support ----

kiv_messlist *attr_dispatch_entry(void *x, kiv_symbol *s)
{
    void *a = nullptr;
    kiv_atom_long isget = 0;
    // A message with no matching attribute, or whose attribute lacks the needed accessor, is left
    // without an entry.
    if (!object_attr_method(x, s, &a, &isget) || !a)
        return nullptr;
    kiv_uint32 f = A(a)->flags;
    // The message form decides which flag counts: getsize is refused if size is closed to reading
    // by the user, and size itself if it is closed to writing. The entries are shared by all
    // attributes, and the handler finds the attribute again from the message name.
    if (isget)
        return (f & KIV_ATTR_GET_OPAQUE_USER) ? nullptr : &kiv_mess_attr_getdump;
    return (f & KIV_ATTR_SET_OPAQUE_USER) ? nullptr : &kiv_mess_attr_setvalueof;
}
