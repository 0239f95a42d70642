// What the built-in classes and the program's rooms outside the kernel use of the kernel beyond include/kiv/.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_clock.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_export.h>
#include <kiv/kiv_inlet.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systhread.h>
#include <kiv/kiv_through.h>
#include <kiv/kiv_types.h>

#include "containers/hashtab_record.h"
#include "system/sysmem_slots.h"
#include "system/sysmem_slab.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

// ---- Symbols the class and dispatch code compares against, made once ----

struct KernelSyms {
    kiv_symbol *anything, *free, *list, *classname, *sendbox, *decorator;
    kiv_symbol *getvalueof, *setvalueof, *box, *nobox, *newobj_receiver, *empty;
    kiv_symbol *patcher, *p, *newobj, *torrel, *object_clone, *getname, *setname;
    kiv_symbol *getmesslist, *setmesslist, *parameter_enable, *newest;
};

inline const KernelSyms &ksyms()
{
    static const KernelSyms syms = {
        gensym("anything"), gensym("free"), gensym("list"), gensym("classname"),
        gensym("sendbox"), gensym("decorator"), gensym("getvalueof"), gensym("setvalueof"),
        gensym("box"), gensym("nobox"), gensym("#N"), gensym(""),
        gensym("patcher"), gensym("p"), gensym("newobj"), gensym("torrel"),
        gensym("object_clone"), gensym("getname"), gensym("setname"),
        gensym("getmesslist"), gensym("setmesslist"), gensym("parameter_enable"),
        gensym("g_kiv_newest"),
    };
    return syms;
}

// ---- Attribute states used inside the program only ----

extern "C" KIV_EXPORT kiv_err object_attr_setinvisible(void *x, kiv_symbol *name, kiv_atom_long state);
extern "C" KIV_EXPORT kiv_err object_attr_freeze(void *x, kiv_symbol *name, kiv_atom_long state);

// ---- Symbols of a run of bytes ----

namespace kiv::symtab {

inline constexpr size_t kMaxNameLength = 32767; // longer names are cut to this

// The symbol of the first len bytes of name (which need not end there), cut at a
// NUL and at the longest name, as gensym would make it of those bytes alone.
kiv_symbol *gensym_len(const char *name, size_t len);

// The symbol gensym gives for the text of s (s and its name not null): s itself,
// without a lookup, when s is a compiled-in record.
kiv_symbol *gensym_of(const kiv_symbol *s);

} // namespace kiv::symtab

// ---- Number text in the "C" locale, whatever locale the process or a toolkit has set ----

// vsnprintf under the "C" locale; same result and cut as vsnprintf.
int kiv_vsnprintf_c(char *buf, size_t size, const char *fmt, va_list ap);
int kiv_snprintf_c(char *buf, size_t size, const char *fmt, ...) KIV_PRINTF(3, 4);
// strtod / strtof under the "C" locale.
double kiv_strtod_c(const char *s, char **end);
float kiv_strtof_c(const char *s, char **end);

// ---- Float to whole number: toward zero, saturating at the 64-bit range, 0 for NaN ----

inline kiv_atom_long kiv_double_to_long_sat(double f)
{
    if (f != f)
        return 0;
    if (f >= 9223372036854775808.0)
        return INT64_MAX;
    if (f < -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<kiv_atom_long>(f);
}

// The conversion of the message-flow layer.
inline kiv_atom_long flow_trunc(double f)
{
    return kiv_double_to_long_sat(f);
}

// ---- Atom text and formats ----

// atom_setformat with a va_list.
kiv_err atom_vsetformat(kiv_atom_long *ac, kiv_atom **av, const char *fmt, va_list ap);
// One atom's text as atom_gettext writes it, added to out.
void atom_text_append(std::string &out, const kiv_atom &a, kiv_atom_long flags);
// The escaped text of a symbol in the text form (quoted when it would read
// back as a number or holds white space).
void kiv_symbol_totext(std::string &out, const char *name, bool dollarsym);
KIV_BEGIN_DECLS
// Cuts a text of len bytes so that it does not end inside a UTF-8 character;
// returns the new length.
KIV_EXPORT size_t kiv_utf8_cutlength(const char *text, size_t len);
KIV_END_DECLS

// ---- Method pointers ----

// Any function as a method pointer (through the generic function type, which
// the compiler accepts for every signature).
template <class F>
inline kiv_method kmeth(F f)
{
    return reinterpret_cast<kiv_method>(reinterpret_cast<void (*)(void)>(f));
}

// A method pointer as the function type it is called through.
template <class T>
inline T fn_as(kiv_method m)
{
    return reinterpret_cast<T>(reinterpret_cast<void (*)(void)>(m));
}

// ---- Object headers and method lookup (callers have checked that x is live) ----

inline kiv_class *kobj_class(const void *x)
{
    const kiv_messlist *ml = static_cast<const kiv_object *>(x)->o_messlist;
    if (!ml)
        return nullptr;
    kiv_class *c;
    std::memcpy(&c, reinterpret_cast<const char *>(ml - 1), sizeof c);
    return c;
}

inline kiv_ptr_int kobj_listmagic(const void *x)
{
    const kiv_messlist *ml = static_cast<const kiv_object *>(x)->o_messlist;
    if (!ml)
        return 0;
    kiv_ptr_int m;
    std::memcpy(&m, reinterpret_cast<const char *>(ml) - sizeof(kiv_ptr_int), sizeof m);
    return m;
}

// The class's entry for s (hashed from 21 entries on), or null.
kiv_messlist *class_lookup_entry(kiv_class *c, kiv_symbol *s);
// zgetfn of an object the caller has just found live (no second check).
kiv_method fn_of_live(void *x, kiv_symbol *s);
// typedmess_kept for an object the caller has just found live: typedmess with
// the entry of s kept per class while no method changes anywhere (the same
// calls, posts and results).
KIV_EXPORT void *typedmess_kept_live(void *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
// object_method_typed, kept the same way.
KIV_EXPORT kiv_err object_method_typed_kept(void *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv);
// The object's answer to "understands" with the selector, as a number: a
// whole number unchanged, a float truncated, a symbol read as a number ("%s:
// bad number" and 0 when it is none). An invalid object posts "method
// understands called on invalid object" and answers 0.
long long kiv_understands_reply(void *obj, kiv_symbol *selector);

// ---- The method generation: moves on whenever a method lookup could answer differently ----

// Caches of looked-up methods keep the generation they were filled at and
// are filled again when it has moved on (a method added or replaced, a
// class's list rebuilt, per-object methods changed, an object that receives
// a connection freed).
extern std::atomic<uint64_t> kiv_method_gen; // starts at 1; 0 marks an empty cache

inline uint64_t method_gen()
{
    return kiv_method_gen.load(std::memory_order_acquire);
}

inline void methods_changed()
{
    kiv_method_gen.fetch_add(1, std::memory_order_acq_rel);
}

// ---- The live-object registry: whether a pointer is a live object, its class and its serial ----

// Enters x (again, with a fresh serial, when already present); returns the serial.
uint64_t objlive_enter(void *x);

// Serials are taken from one process-wide count in runs, one run per thread
// at a time; objlive_serial_refill takes this thread's next run.
extern constinit __attribute__((tls_model("initial-exec"))) thread_local uint64_t objlive_t_serial_next;
extern constinit __attribute__((tls_model("initial-exec"))) thread_local uint64_t objlive_t_serial_end;
uint64_t objlive_serial_refill();
inline uint64_t objlive_next_serial()
{
    if (__builtin_expect(objlive_t_serial_next == objlive_t_serial_end, 0))
        return objlive_serial_refill();
    return objlive_t_serial_next++;
}

// Enters a slot block just made, whose state word is known: the registry
// reads that word alone, so this is one store.
inline uint64_t objlive_enter_slot(std::atomic<uint64_t> *state)
{
    const uint64_t serial = objlive_next_serial();
    state->store(serial << 1, std::memory_order_release);
    return serial;
}
// objlive_serial for what is no slot block.
uint64_t objlive_serial_outside(const void *x);
// A count moved on whenever an object that is no slot block leaves (or a
// new one is entered where one still stood): while it stands, every such
// object found live since is still the same live object.
extern std::atomic<uint64_t> g_objlive_outside_changes;
inline uint64_t objlive_outside_changes()
{
    return g_objlive_outside_changes.load(std::memory_order_acquire);
}
// What an object's liveness stands on, read before it is found live: its
// slot's state word and the word then, or (no slot block) the count above.
// While the mark stands, an object found live after it was read is still
// the same live object.
struct ObjliveMark {
    std::atomic<uint64_t> *state = nullptr;
    uint64_t word = 0;
    static ObjliveMark of(const void *x)
    {
        ObjliveMark m;
        m.word = kiv::slab::state_at(x, &m.state) ? m.state->load(std::memory_order_acquire)
                                                    : objlive_outside_changes();
        return m;
    }
    bool stands() const
    {
        return state ? state->load(std::memory_order_acquire) == word : word == objlive_outside_changes();
    }
};
// The serial of a live object, or 0.
inline uint64_t objlive_serial(const void *x)
{
    std::atomic<uint64_t> *st;
    if (kiv::slab::state_at(x, &st)) {
        const uint64_t m = st->load(std::memory_order_acquire);
        return m >= 2 ? m >> 1 : 0;
    }
    return objlive_serial_outside(x);
}
// objlive_state for what is no slot block (null, foreign and table-kept
// pointers): the table, under its lock.
int objlive_state_outside(const void *x);
// Both answers at once: 0 not entered, 1 entered but its magic differs,
// 2 live with the live-object magic. A slot block is answered inline from
// its address and state word; the one read of its memory (the magic word)
// is made between two loads of that word that agree, so an object freed
// meanwhile is not taken for live. objlive_slot_state answers for a slot
// block whose state word is st; serial, when given, is set to the object's
// serial when the answer is not 0 (and left alone when it is).
inline int objlive_slot_state(const void *x, std::atomic<uint64_t> *st, uint64_t *serial = nullptr)
{
    const uint64_t m = st->load(std::memory_order_acquire);
    if (m < 2)
        return 0;
    const kiv_ptr_int magic = kiv::slab::read_word(static_cast<const char *>(x) + offsetof(kiv_object, o_magic));
    if (st->load(std::memory_order_acquire) != m)
        return 0; // freed meanwhile
    if (serial)
        *serial = m >> 1;
    return magic == KIV_OBJECT_MAGIC ? 2 : 1;
}
inline int objlive_state(const void *x)
{
    std::atomic<uint64_t> *st;
    if (kiv::slab::state_at(x, &st))
        return objlive_slot_state(x, st);
    return objlive_state_outside(x);
}
// True when x is live and its magic word is the live-object magic (read while
// the registry still holds x, so a concurrent free cannot pull it away).
inline bool objlive_valid(const void *x)
{
    return objlive_state(x) == 2;
}
// Asks for the two lines after an object's header (a dictionary's first
// entries, an atom array's atoms) so that they arrive with the header when
// its class is read; never faults, whatever x is.
inline void objlive_prefetch_body(const void *x)
{
    __builtin_prefetch(static_cast<const char *>(x) + 64);
    __builtin_prefetch(static_cast<const char *>(x) + 128);
}
// The class of x when x is a live object, else null (object_class's answer).
inline kiv_class *objlive_class(const void *x)
{
    return objlive_valid(x) ? kobj_class(x) : nullptr;
}

// ---- Making objects: quiet and sized allocation, and many instances in a row ----

// Allocates an instance without the start-up steps (no "too early" line);
// used for the kernel's own small objects.
void *object_alloc_quiet(kiv_class *c);
// object_alloc with extra bytes after the class's instance size (zeroed like
// the rest), for records that keep a small part of their own inline.
void *object_alloc_extra(kiv_class *c, kiv_atom_long extra);
// object_new_typed_byname with the class already found by its name.
void *object_new_typed_of(kiv_class *c, kiv_atom_long ac, kiv_atom *av, kiv_atom_long flags);
// The steps object_alloc takes after the instance (the extension store, the
// box's and patcher's marks, the parameter set-up), on an instance of
// object_alloc_quiet: a constructor that makes its inlets and outlets first
// (and nothing else that could be a box's object) calls it after them, so
// the store goes straight into the first inlet record. Returns x.
void *object_alloc_finish(void *x);
// Records the newest object made through the new-object receiver.
void kernel_set_newest(void *x);

// Making many instances in a row (a document read): the questions about the
// class (whether the kernel runs, start-up steps, a subclass waiting to be
// made) asked once per class and read, each instance of a plain class then
// only allocated, filled and entered.
struct kiv_object_maker {
    bool started = false;       // the kernel was seen started
    kiv_class *asked = nullptr; // the class the answer below is for
    bool plain = false;         // its instances take no start-up step
    kiv_atom_long uncounted = 0; // instances made that their class is still to count
};

// object_alloc_extra(c, extra), without its out-of-line questions where the
// answer is known: no start-up step for plain classes. A maker serves one
// read (made afresh for the next). The caller writes the instance's last
// `written` bytes itself right after (never the header), so only the bytes
// before them are zeroed.
void *object_make(kiv_object_maker &m, kiv_class *c, kiv_atom_long extra, kiv_atom_long written = 0);

// The instance of c itself (substituted: made for a subclass, so zeroed; its
// last `written` bytes are left for the caller).
inline void *object_fill_instance(kiv_class *c, kiv_atom_long extra, bool substituted, kiv_atom_long written)
{
    // Never less than the header, whatever the class says.
    kiv_atom_long header = c->c_tiny ? KIV_OBJECT_SHORT_HEADER_SIZE : KIV_OBJECT_HEADER_SIZE;
    kiv_atom_long size = std::max(c->c_size, header) + extra;
    std::atomic<uint64_t> *state = nullptr;
    void *p = size_t(size) <= kiv::slab::kMaxSize ? kiv::slab::alloc(size_t(size), false, &state) : nullptr;
    auto *o = static_cast<kiv_object *>(p ? p : kiv_sysmem_alloc_instance(size, &state));
    if (!o)
        return nullptr;
    o->o_messlist = c->c_messlist ? c->c_messlist + 1 : nullptr;
    // (The magic is read by validity questions on any thread.)
    std::atomic_ref<kiv_ptr_int>(o->o_magic).store(KIV_OBJECT_MAGIC, std::memory_order_relaxed);
    if (!c->c_tiny) {
        o->o_inlet = nullptr;
        o->o_outlet = nullptr;
    }
    if ((!(c->c_flags & KIV_CLASS_NOZERO) || substituted) && size - header > written)
        std::memset(reinterpret_cast<char *>(o) + header, 0, size_t(size - header - written));
    if (state) {
        objlive_enter_slot(state);
    } else if (!objlive_enter(o)) { // the registry could not grow: unusable as an object
        sysmem_freeptr(o);
        return nullptr;
    }
    return o;
}

// object_make, with the answer for a class asked about last taken inline.
inline void *object_make_inline(kiv_object_maker &m, kiv_class *c, kiv_atom_long extra, kiv_atom_long written = 0)
{
    if (__builtin_expect(c == m.asked && m.plain, 1))
        return object_fill_instance(c, extra < 0 ? 0 : extra, false, written < 0 ? 0 : written);
    return object_make(m, c, extra, written);
}

// ---- Freeing the values a container owns: object_free's steps without the exported call ----

// The same steps for an object without extension store, inlets and outlets
// (nothing retains, names, observes or schedules it): the count of objects
// being freed, and the event contexts that name it.
extern std::atomic<kiv_atom_long> kiv_freeing_count; // objects being freed
// The object whose free functions run on this thread now (the innermost of
// nested frees), or null: by then nothing is attached to it any more.
extern constinit __attribute__((tls_model("initial-exec"))) thread_local void *kiv_freeing_current;
inline void freeobject_plain_enter()
{
    kiv_freeing_count.fetch_add(1);
}
// This thread's innermost event context (null when none is current).
extern constinit __attribute__((tls_model("initial-exec"))) thread_local kiv_eventcontext *kiv_eventcontext_current;
inline void freeobject_plain_leave(void *x)
{
    kiv_freeing_count.fetch_sub(1);
    if (kiv_eventcontext_current) // (the current chain is all it searches)
        eventcontext_forgetobject(x);
}
// freeobject: clocks, qelems, the obex, inlets, outlets and event contexts.
void kiv_freeobject_teardown_pending(void *x);

// object_free_owned for what free_plain_slot_if leaves (out of line).
kiv_err object_free_owned_other(void *x);
// The post of a slot block whose header was written over.
void object_free_bad_block(void *x);

namespace kiv::objfree {

// True when x has no extension store, inlets or outlets and is no box: then
// nothing retains, names, observes or schedules it, and its freeing has no
// count, notice, unregistering or teardown beyond its class's functions.
[[gnu::always_inline]] inline bool bare(const kiv_object *o, const kiv_class *c)
{
    if (o->o_inlet || o->o_outlet)
        return false;
    if (!c)
        return true;
    if (c->c_flags & KIV_CLASS_BOX)
        return false;
    if (c->c_obexoffset <= 0)
        return true;
    return !*reinterpret_cast<void *const *>(reinterpret_cast<const char *>(o) + c->c_obexoffset);
}

// freeobject's steps after its validity check, for a plain slot block (see
// bare) of a class without superclasses at (chunk, k, i) with state word st:
// the values a container owns, as a read document's records. The same steps
// as the general free, in one straight run.
[[gnu::always_inline]] inline void free_plain_slot(void *x, kiv_class *c, char *chunk, int k, uint32_t i,
                                                    std::atomic<uint64_t> *st)
{
    auto *o = static_cast<kiv_object *>(x);
    freeobject_plain_enter();
    if (c->c_freefun)
        c->c_freefun(x);
    if (__builtin_expect(bare(o, c), 1))
        freeobject_plain_leave(x);
    else // (its free function gave it what the full teardown lets go)
        kiv_freeobject_teardown_pending(x);
    // The registry's entry and the block's state go in one step (live to
    // free, as leaving the registry then freeing the block would).
    uint64_t m = st->load(std::memory_order_acquire);
    while (m >= 2 && !st->compare_exchange_weak(m, 0, std::memory_order_acq_rel)) {
    }
    if (m >= 2 && (m & 1))
        methods_changed(); // methods cached for it as a receiver are looked up again
    std::atomic_ref<kiv_ptr_int>(o->o_magic).store(0, std::memory_order_relaxed);
    if (!(m >= 2 ? kiv::slab::free_state_taken(x, k) : kiv::slab::free_at(x, chunk, k, i)))
        object_free_bad_block(x);
}

// Frees x and answers true when it is a live plain slot block of a class
// without superclasses (the values containers own); false, with nothing
// done, for anything else.
[[gnu::always_inline]] inline bool free_plain_slot_if(void *x)
{
    char *chunk;
    int k;
    uint32_t i;
    if (!kiv::slab::locate(x, &chunk, &k, &i))
        return false;
    std::atomic<uint64_t> *st = kiv::slab::state_of(chunk, i);
    if (objlive_slot_state(x, st) != 2)
        return false;
    kiv_class *c = kobj_class(x);
    if (!c || c->c_tiny || c->c_superclass || !bare(static_cast<kiv_object *>(x), c))
        return false;
    free_plain_slot(x, c, chunk, k, i, st);
    return true;
}

} // namespace kiv::objfree

// freeobject_if_valid for what free_plain_slot_if leaves (out of line).
void freeobject_if_valid_other(void *x);

// freeobject(x) when x is a valid object; nothing at all otherwise (the
// check `!object_isnogood(x)` before freeobject, in one step).
inline void freeobject_if_valid(void *x)
{
    if (!kiv::objfree::free_plain_slot_if(x))
        freeobject_if_valid_other(x);
}

// object_free(x): the same steps, lines and answer.
inline kiv_err object_free_owned(void *x)
{
    if (x && kiv::objfree::free_plain_slot_if(x))
        return 0;
    return object_free_owned_other(x);
}

// ---- The pointer-size words of the kernel's variadic calls ----

namespace kiv {

constexpr int kVarWords = 8;

// Reads n words (at most kVarWords) of the call's variable part into w.
void read_varwords(va_list ap, void **w, int n);

} // namespace kiv

// Inside a variadic function: the array w of the n words after the parameter `last`.
#define KIV_VARWORDS(w, last, n)                                                                                   \
    void *w[kiv::kVarWords] = {};                                                                                  \
    do {                                                                                                           \
        va_list varwords_ap;                                                                                       \
        va_start(varwords_ap, last);                                                                               \
        kiv::read_varwords(varwords_ap, w, n);                                                                     \
        va_end(varwords_ap);                                                                                       \
    } while (0)

// ---- The extension store: the inlet chain's head, the info record, reads without the lookup ----

// The record at the head of an object's inlet chain: an inlet record, or the
// "obex_container" placeholder that has the same layout.
struct kiv_inlet {
    kiv_object ob;
    void *i_dest;           // destination object
    void *i_owner;          // the object whose chain holds the record
    kiv_symbol *i_type;     // accepted message, null when untyped
    kiv_method i_fn;        // cached method
    struct kiv_inlet *i_next;
    void *i_feeding;        // connection records of the outlets feeding it
    char i_flags;
    void *i_obex;           // the owner's obex when the owner keeps none itself
};

// The info record, allocated zeroed with the obex.
struct kiv_obex_info {
    kiv_uint32 flags;
    // (beside the flags: a free reads both first, the count with a locked
    // step that waits for its line)
    kiv_int32 retaincount;  // atomic access only
    kiv_symbol *regnamespace;
    kiv_symbol *regname;
    kiv_method notifyfn;    // kObexNotifyUnset until looked up
    void *attributes;
    void *patcher;
    void *box;
    void *time;
    void *scheduler;
    kiv_int32 attachedcount;
    kiv_uint32 styletable;  // 1: a table of styled attributes is asked for, made at its first write
    void *attached;         // the object, or a linklist of them when more than one
    void *reg;              // the registration record
    kiv_methodtable *methods; // per-object method objects ("methods")
    std::unordered_map<kiv_symbol *, kiv_messlist *> *typedwrappers;
    // A bit for each key ever stored through the store's own calls (a key's
    // bit is obex_key_bit), complete while the table's stamp is keys_stamp:
    // a change made past those calls leaves it unknown (atomic access).
    uint64_t keys_stored;
    uint64_t keys_stamp; // 0: unknown
    // The object last stored under "styleoverride" through the store's own
    // calls and its serial then (0: it was no live object), so that a freed
    // one, or another made at its address since, is told apart (atomic access).
    void *override_object;
    uint64_t override_serial;
    // The bits (obex_key_bit) of every key the attribute table held while its
    // stamp was attr_keys_stamp, and perhaps others: bits are only ever added,
    // each before the stamp they stand for is written (atomic access).
    uint64_t attr_keys;
    uint64_t attr_keys_stamp; // 0: none written
};

// Bumped by every store into an extension store through object_obex_storeflags
// (and the calls made on it): an answer of "no such entry" read at one count
// still holds while the count is the same.
extern std::atomic<kiv_atom_long> kiv_obex_stores;

// The place of the obex pointer of a live object of class c, or null.
inline void **obex_slot_of(void *x, const kiv_class *c)
{
    if (c->c_obexoffset > 0)
        return reinterpret_cast<void **>(static_cast<char *>(x) + c->c_obexoffset);
    if (c->c_obexoffset < 0 || c->c_tiny)
        return nullptr;
    kiv_inlet *head = static_cast<kiv_object *>(x)->o_inlet;
    return head ? &head->i_obex : nullptr;
}
// The info record of an obex table, or null.
kiv_obex_info *obex_info_of(void *obex);
// obex_info_of when the table keeps the record at hand (as it does unless it
// changed since it was last asked), without a call.
inline kiv_obex_info *obex_info_at(void *obex)
{
    if (!obex)
        return nullptr;
    auto *t = static_cast<kiv_hashtab *>(obex);
    if (void *known = std::atomic_ref<void *>(t->remembered).load(std::memory_order_acquire))
        return static_cast<kiv_obex_info *>(known);
    return obex_info_of(obex);
}
// The info record of the obex of a live object of class c, or null.
inline kiv_obex_info *obex_info_live(void *x, const kiv_class *c)
{
    void **slot = obex_slot_of(x, c);
    return slot ? obex_info_at(*slot) : nullptr;
}
// The info record of x's obex, or null.
kiv_obex_info *obex_info_get(void *x);
// object_obex_store(x, "#B", box), then object_obex_store(x, "#P", patcher)
// when patcher is given and x's "#P" holds none, in one step (exported for the tests).
KIV_EXPORT void obex_store_box_and_patcher(void *x, void *box, void *patcher);
// A key's bit in kiv_obex_info::keys_stored.
inline uint64_t obex_key_bit(const kiv_symbol *key)
{
    return uint64_t(1) << ((uint64_t(uintptr_t(key)) * 0x9e3779b97f4a7c15ull) >> 58);
}
// Key was surely never stored in the extension store of live object x of
// class c, so that object_obex_lookup finds nothing: x has no store, or its
// store's record of stored keys is complete and lacks the key's bit. False
// when unsure (ask object_obex_lookup).
inline bool obex_never_stored(void *x, const kiv_class *c, const kiv_symbol *key)
{
    void **slot = obex_slot_of(x, c);
    void *obex = slot ? *slot : nullptr;
    if (!obex)
        return true;
    auto *t = static_cast<kiv_hashtab *>(obex);
    void *known = std::atomic_ref<void *>(t->remembered).load(std::memory_order_acquire);
    if (!known)
        return false;
    auto *info = static_cast<kiv_obex_info *>(known);
    const uint64_t at = std::atomic_ref<uint64_t>(info->keys_stamp).load(std::memory_order_acquire);
    return at != 0 && at == kiv::ht::stamp_of(t) &&
           !(std::atomic_ref<uint64_t>(info->keys_stored).load(std::memory_order_acquire) & obex_key_bit(key));
}
// True when one of keys (n of them, none of them a key the info record
// answers) has a non-null value in x's store, as object_obex_lookup of each
// would answer; false for an object that is not live or has no store
// (exported for the tests).
KIV_EXPORT bool obex_holds_any(void *x, kiv_symbol *const *keys, int n);
// The attribute table in the obex of an object already known to be live
// (object_obex_lookup's "attributes" value; null when absent).
kiv_hashtab *obex_attributes_live(void *x);
// obex_attributes_live of a live object of class c, the common case without a call.
inline kiv_hashtab *obex_attributes_in(void *x, const kiv_class *c)
{
    void **slot = obex_slot_of(x, c);
    void *obex = slot ? *slot : nullptr;
    if (!obex)
        return nullptr;
    if (void *known = std::atomic_ref<void *>(static_cast<kiv_hashtab *>(obex)->remembered)
                          .load(std::memory_order_acquire))
        return static_cast<kiv_hashtab *>(static_cast<kiv_obex_info *>(known)->attributes);
    return obex_attributes_live(x);
}
// object_obex_lookup, answered without the lookup when the key was never
// stored (obex_never_stored).
kiv_err obex_lookup_stored(void *x, kiv_symbol *key, void **value);
// x's style-override object ("styleoverride" in its extension store) while
// it is the very object stored there: null when there is none, or when it
// was freed, even if another object lives at its address since. An entry
// put there past the store's own calls is answered while something lives
// at its address.
void *obex_styleoverride(void *x);
// hashtab_delete of key in x's extension store, keeping its record of stored
// keys complete.
kiv_err obex_delete(void *x, kiv_symbol *key);
// Box-creation switch of object_alloc ("#B" is stored while it is on).
void obex_boxcreation_set(bool on);

// ---- Registration, notification and the class registry ----

// The kernel debug flag (trace lines of the registry).
KIV_EXPORT void registry_debug_set(int on);
int registry_debug();
// Whether object_notify(x, ...) would call nobody: no notify method of x's
// own, no clients, nothing it passes the notification on to.
bool object_notify_reaches_nobody(void *x);
// Whether x's registration is being let go now: its clients, told "free",
// are let go of right after the notice.
bool registration_letting_go(void *x);
// Whether object_notify(x, ...) would call no notify method but those of
// known (n distinct objects): x hears none of its own notices (or is itself
// among known), passes none on to anyone who hears them, and every client
// of x is one of them (exported for the tests).
KIV_EXPORT bool object_notify_reaches_only(void *x, void *const *known, int n);
// The names of the classes registered in a name space (null for "nobox"),
// in a new array the caller frees with sysmem_freeptr (null when there are
// none): 0, or -1 when the array cannot be made.
kiv_err class_namespace_getnames(kiv_symbol *name_space, kiv_atom_long *count, kiv_symbol ***names);

// ---- Attributes: accessors, plain fields, class hooks, dirty marks and kept answers ----

// Type symbols, made once.
struct AttrSyms {
    kiv_symbol *c8, *long_, *int32, *atom_long, *float32, *float64, *symbol, *object, *pointer, *atom, *filepath;
    kiv_symbol *get, *set, *filter, *attr_modified, *attr_added, *attr_deleted, *empty;
};
const AttrSyms &asyms();

// An attribute setter's answer when it changed nothing (or left the change
// to a later call): object_attr_setvalueof then answers 0 and tells no one.
constexpr kiv_err kiv_attr_set_unchanged = kiv_err(1);

// The accessor a read or write goes through: the filter wrapper when a
// filter of that direction is set. Null for a null attribute.
KIV_EXPORT kiv_method attr_accessor(void *attr, bool set);
// A mark on an attribute that keeps its values in the kernel's own buffer,
// written by the kernel's own setter without a filter: tag stands for the
// ac atoms av, and attr_buffer_mark marks attr with it when attr holds just
// what a write of them would store (true then). Any write, resize or change
// of type takes the mark off; attr_buffer_marked asks whether tag is on
// (exported for the tests).
KIV_EXPORT bool attr_buffer_mark(void *attr, const void *tag, kiv_atom_long ac, const kiv_atom *av);
KIV_EXPORT bool attr_buffer_marked(void *attr, const void *tag);
// A write and a read of attribute attr, found on x by object_attr_get of its
// name, as object_attr_setvalueof and object_attr_getvalueof do once they
// have found it.
kiv_err attr_setvalueof_found(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
kiv_err attr_getvalueof_found(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av);
// The first value of x's attribute name into out, read through room for one
// value (a getter allocates only for more); false, with out a long 0, when
// there is none.
bool attr_first_value(void *x, kiv_symbol *name, kiv_atom *out);
// Where x keeps the value of its attribute name, when that is its class's
// own plain field of type `type` (as attr_plain_symbol asks): the value's
// address, read as the kernel's getter reads it; null: ask the usual way.
// kept (may be null): the class's offset attribute found last, kept by the
// caller for one thread and good while that class's table keeps its stamp.
struct AttrPlainKept {
    const kiv_class *c;
    const kiv_symbol *name;
    uint64_t stamp;
    void *attr;
};
// live: x is known to be a live object (its check is not made again).
const void *attr_plain_field(void *x, kiv_symbol *name, kiv_symbol *type, AttrPlainKept *kept = nullptr,
                             bool live = false);
// Where attribute attr keeps its one value, when it keeps it at an offset of
// its object and reads it through the kernel's own getter for such values:
// the offset, the value's type and that getter; false otherwise.
bool attr_offset_place(void *attr, kiv_uint32 *offset, kiv_symbol **type, kiv_method *get);
// The number of values ("getsize").
KIV_EXPORT kiv_atom_long attr_getsize(void *attr);
// The cached class hooks ("attr_get", "attr_gettarget", "attr_getnames"), or null.
kiv_method attr_class_hook(kiv_class *c, int which);
// Whether class c has the hook which (attr_class_hook's answer is not null),
// its known "no hook" (kept as all bits set) read without the call.
inline bool attr_class_has_hook(kiv_class *c, int which)
{
    kiv_method *slot = which == 0 ? &c->c_attr_get : which == 1 ? &c->c_attr_gettarget : &c->c_attr_getnames;
    return __atomic_load_n(slot, __ATOMIC_ACQUIRE) != reinterpret_cast<kiv_method>(~uintptr_t(0)) &&
           attr_class_hook(c, which) != nullptr;
}
// Marks a class attribute as made per object on first use, or clears the
// mark: object_attr_get answers it through the hook attr_ondemand. The mark
// is no flag "getflags" shows, and "setflags" keeps it.
void attr_ondemand_mark(void *attr, bool on);
bool attr_ondemand_marked(void *attr);
// An attribute's dirty mark set, or cleared: a mark already as wanted costs
// no locked write (a null attribute is left alone).
inline void attr_mark_dirty(void *attr)
{
    if (!attr)
        return;
    kiv_uint32 *f = &static_cast<kiv_attr *>(attr)->flags;
    if (!(__atomic_load_n(f, __ATOMIC_RELAXED) & KIV_ATTR_DIRTY))
        __atomic_fetch_or(f, kiv_uint32(KIV_ATTR_DIRTY), __ATOMIC_RELAXED);
}
inline void attr_clear_dirty(void *attr)
{
    if (!attr)
        return;
    kiv_uint32 *f = &static_cast<kiv_attr *>(attr)->flags;
    if (__atomic_load_n(f, __ATOMIC_RELAXED) & KIV_ATTR_DIRTY)
        __atomic_fetch_and(f, ~kiv_uint32(KIV_ATTR_DIRTY), __ATOMIC_RELAXED);
}
// class_attr_attr_get(c, attrname, name), kept per thread while the class's
// attribute table, the attribute's own table and its class's table are all
// unchanged (their stamps) and the attribute stays live.
void *class_attr_attr_get_kept(kiv_class *c, kiv_symbol *attrname, kiv_symbol *name);
// class_attr_attr_get_kept when it can be answered without asking any
// class's own name lookup (true, *answer set); false, and nothing asked,
// otherwise.
KIV_EXPORT bool class_attr_attr_get_kept_quiet(kiv_class *c, kiv_symbol *attrname, kiv_symbol *name, void **answer);
// True when every key (n of them) would get (true, null) from
// class_attr_attr_get_kept_quiet(c, key, name): no key names an attribute of
// c that has the attribute name, and no class's own name lookup is asked.
// The answer for one key list is kept per thread while the class's table and
// each attribute's tables keep their stamps; false otherwise (nothing asked
// of a lookup hook).
// hint, when given, is where the answer for the same list was found kept
// last (set here): a caller asking one list again and again spares finding it.
struct AttrShapeHint {
    void *at = nullptr;
    uint64_t version = 0;
};
KIV_EXPORT bool class_attrs_lack_attr_attr(kiv_class *c, kiv_symbol *const *keys, int n, kiv_symbol *name,
                                AttrShapeHint *hint = nullptr);
// The answer for a list of n keys kept where hint names, when it still
// stands (false when unsure: ask with the keys).
bool class_attrs_lack_attr_attr_hinted(kiv_class *c, int n, kiv_symbol *name, const AttrShapeHint &hint);
// What such answers read that can change without a table of theirs changing,
// counted: changes of watched tables, leaves of objects that are no slot
// blocks, and frees of attributes. An answer a thread got stands for as long
// as the count stands while it does nothing but read records.
struct AttrAnswerEpoch {
    uint64_t tables, outside, frees;
    bool operator==(const AttrAnswerEpoch &) const = default;
};
AttrAnswerEpoch attr_answer_epoch();

// ---- The attribute generation: moved on by every attribute table change and attribute write ----

// What is worked out from attributes (and from the attributes of attributes)
// can be kept while it stands still.
extern std::atomic<uint64_t> g_attr_generation;

inline uint64_t attr_generation()
{
    return g_attr_generation.load(std::memory_order_acquire);
}

inline void attr_generation_bump()
{
    g_attr_generation.fetch_add(1, std::memory_order_acq_rel);
}

// ---- Outlets, inlets and connections: records for a live owner, the chains as boxes and cords use them ----

// Class record of connection records (made on first use).
kiv_class *dll_class();

// intin, floatin and outlet_insert_after for an owner the caller has just
// allocated (live, and no small-header object): not checked again.
void *intin_live(void *owner, short n);
void *floatin_live(void *owner, short n);
void *outlet_insert_after_live(void *owner, kiv_symbol *type, void *previous);

// True when x is a live inlet record / outlet record.
bool is_inlet_record(void *x);
bool is_outlet_record(void *x);

// The connection lock of an owner (the global section until schedulers exist).
kiv_critical connection_lock(void *owner);
// outlet_add of an outlet record, under lock, its owner's connection lock as
// found by the caller. ordered, when given, says whether the connection is
// the outlet's only one while no send runs: a sort would leave it as it is.
// untouched, when given, says whether nothing of the receiver's was called
// (no "checkin" ran): what the caller found live is live still.
int outlet_add_under(kiv_outlet *o, void *receiver, kiv_critical lock, bool *ordered = nullptr,
                     bool *untouched = nullptr);

// The event probe of an outlet: the object told "setdata" after each message
// the outlet records while it is set (null stops the recording; clearing
// leaves another watcher in place). An outlet being recorded takes the long
// send way.
void outlet_setwatcher(void *outlet, void *watcher, bool on);
// The outlet's last message, under the outlet-message lock, when its serial
// is greater than after: as outlet_getlastmessage, with the record's flags
// (32: the message had more atoms than were kept). -1 when there is no newer
// message: nothing is copied, allocated or written.
int outlet_probe_copy(void *outlet, kiv_uint32 after, kiv_symbol **s, kiv_atom_long *count, kiv_atom **atoms,
                      kiv_uint32 *serial, kiv_uint32 *flags);
// The serial of the outlet's last message (0: none yet).
kiv_uint32 outlet_probe_serial(void *outlet);

// The outlet record to the right of o, or null.
kiv_outlet *outlet_next(const kiv_outlet *o);
// The inlet record that relays into o (a subpatcher's port), or null; and setting it.
void *outlet_relay(const kiv_outlet *o);
void outlet_setrelay(kiv_outlet *o, void *relay);
// True when a connection of o that is not removed goes to receiver.
bool outlet_connects(const kiv_outlet *o, void *receiver);
// The place of receiver among o's connections that are not removed (-1 when
// it is none of them); their number in *count when count is given.
kiv_int32 outlet_connection_index(const kiv_outlet *o, void *receiver, kiv_int32 *count);
// Appends the outlet records that feed a live inlet record, in the order of
// its feeding list.
void inlet_feeding_outlets(void *inlet, std::vector<kiv_outlet *> &out);
// Puts at[k] = the index in receivers (o's connections' receivers, n of them
// in their present order) of the connection to come k-th.
using kiv_connection_order = void (*)(void *ctx, void *const *receivers, size_t n, size_t *at);
// Rebuilds the order of o's connections under its owner's connection lock as
// found by the caller, while no send walks any outlet: false, with nothing
// done, when one does; true when rebuilt or when one record or none stands.
bool outlet_reorder_under(kiv_outlet *o, kiv_critical lock, kiv_connection_order order, void *ctx);
// A record's place in its chain (smaller to the left).
using kiv_chain_key = double (*)(void *ctx, void *record);
// Takes r (o) out of obj's inlet (outlet) chain and puts it back before the
// first record whose key is not below its own; the owner's extension store
// stays with the head of the inlet chain.
void inlet_chain_place(kiv_object *obj, kiv_inlet *r, kiv_chain_key key, void *ctx);
void outlet_chain_place(kiv_object *obj, kiv_outlet *o, kiv_chain_key key, void *ctx);

// Sends a message into the receivers of the relay's group for scheduler s
// (the relay's own receivers when it has none), their outlets lent the
// connections of the grabbing outlets from first on, as outlet_grab does.
void *through_grab(kiv_through *x, kiv_scheduler *s, void *first, kiv_symbol *selector, short ac, kiv_atom *av);

// ---- Scheduler time and the clocks that wait in a time base's list ----

// The scheduler that holds s's list (the global one for global-time schedulers).
kiv_scheduler *scheduler_listholder(kiv_scheduler *s);
// Sets s's logical time as a pass does (the global scheduler's too, which
// scheduler_settime leaves alone).
void scheduler_storetime(kiv_scheduler *s, double time);

// A list of clocks waiting outside any scheduler, by due time (equal times
// in insertion order). One kernel lock guards every such list and the wait
// fields of the clocks in it; it is taken after a scheduler's lock, never
// before. Unsetting, re-arming, freeing and withdrawing a clock take it out.
struct kiv_clock_waitlist {
    kiv_clock *head;
};
void clock_waitlist_lock();
void clock_waitlist_unlock();
// Puts c into l at due (after every clock due at or before it), out of its
// scheduler's list and any other wait list; a withdrawn clock stays out.
void clock_waitlist_insert(kiv_clock_waitlist *l, kiv_clock *c, double due);
// Under the wait lock: the first clock of l when it is due by t, taken out of
// the list (its due time in *due), else null.
kiv_clock *clock_waitlist_popdue_locked(kiv_clock_waitlist *l, double t, double *due);
// Under the wait lock: every clock of l leaves it; none of them will run from it.
void clock_waitlist_detachall_locked(kiv_clock_waitlist *l);
// Under the wait lock: what c calls (its function, its owner and the owner's
// serial, 0 when the owner is not a kernel object).
void clock_target_locked(const kiv_clock *c, kiv_clockfn *fn, void **owner, uint64_t *owner_serial);
// Under the wait lock: every clock of l gets the due time due.
void clock_waitlist_setdue_locked(kiv_clock_waitlist *l, double due);
// Under the wait lock: visit gets each clock of l in order, with its due time,
// function and owner; it must not call out.
using kiv_waitlist_visit = void (*)(void *ctx, double due, kiv_clockfn fn, void *owner);
void clock_waitlist_each_locked(kiv_clock_waitlist *l, kiv_waitlist_visit visit, void *ctx);

// ---- Atom arrays, string objects and message buffers ----

struct kiv_atomarray {
    kiv_object ob;
    kiv_uint32 ac;
    kiv_atom *av;
    kiv_uint32 flags;
    kiv_uint32 capacity; // atoms the block holds; appends grow it geometrically
};

// A new atom array holding a copy of the atoms, kept in the array's own
// block, that frees the objects of its object atoms (made through maker when
// given); null when none can be made.
kiv_atomarray *kiv_atomarray_make_owned(kiv_atom_long ac, const kiv_atom *av, kiv_object_maker *maker = nullptr);

// The class "atomarray" (null when it cannot be made).
kiv_class *kiv_atomarray_class();

// A new string object holding the len bytes of text (plus a NUL), kept in the
// object's own block (made through maker when given); null when none can be made.
void *kiv_string_make_len(const char *text, size_t len, kiv_object_maker *maker = nullptr);

// Set when a binbuf block could not grow; binary-document readers stop on it.
extern bool g_binbuf_append_failed;
// The text form of binbuf_totext, appended to out.
void kiv_atoms_totext(std::string &out, kiv_atom_long ac, const kiv_atom *av);
// Evaluates a plain atom array as messages (atom buffers, binary documents).
void *message_eval_atoms(kiv_atom_long ac, const kiv_atom *av, kiv_atom_long argc, const kiv_atom *argv,
                         void *receiver);
// Appends atoms without conversion (types a binbuf cannot hold are skipped):
// 0, or -1 after "couldn't grow binbuf to %ld".
KIV_EXPORT int binbuf_grow(kiv_binbuf *b, kiv_atom_long n, const kiv_atom *av, bool growahead);

// Writes n bytes (as text with CR LF line ends when text is set) to a
// temporary file beside the final one and renames it over the final file
// only when all were written: 0, or 1 after the error (posted, or with quiet
// written to the debug channel); the old file is then untouched.
kiv_err kiv_file_save_replacing(const char *name, short path, kiv_uint32 type, const char *bytes, size_t n,
                                bool text, bool quiet);

// ---- Character sets ----

KIV_BEGIN_DECLS
/* "utf-8", "utf-16le", "utf-16be", "binary" or "macroman": a guess of the set
   of a text buffer. */
KIV_EXPORT kiv_symbol *charset_detect(const char *buf, kiv_atom_long len);
KIV_END_DECLS

// Appends the UTF-8 form of code points to out (surrogates become U+FFFD).
void kiv_charset_encode_utf8(const std::u32string &in, std::string &out);
// Appends the code points of n bytes of UTF-8, read strictly: overlong forms,
// surrogates and cut sequences become U+FFFD.
void kiv_charset_decode_utf8(const char *text, size_t n, std::u32string &out);

// ---- The kernel's services behind the application receiver's messages ----

KIV_BEGIN_DECLS
/* Makes the number tables and stores the compiled-in list (once). */
KIV_EXPORT void fontinfo_init(void);
/* Makes the two empty font-map lists (once). */
KIV_EXPORT void fontmap_init(void);
/* "fontinfo": a record of number and name, stored under both keys. */
KIV_EXPORT void fontinfo_add(void *receiver, kiv_atom_long number, kiv_symbol *name);
/* "fontmap" (generic 0) and "genericfontmap" (generic 1). */
KIV_EXPORT void fontmap_set(kiv_symbol *from, kiv_symbol *to, kiv_int32 generic);
/* "savefontmap" (generic 0) and "genericsavefontmap" (generic 1). */
KIV_EXPORT void fontmap_addsaved(kiv_symbol *from, kiv_symbol *to, kiv_int32 generic);

/* "oblist": files the class name under the category: 0. */
KIV_EXPORT kiv_err finder_oblist(void *receiver, kiv_symbol *category, kiv_symbol *classname, kiv_symbol *unused);
/* "findertest": posts "cat: <name>" and " <class>" lines for the catalogue. */
KIV_EXPORT void finder_test(void *receiver);

/* The "boxcolor" message: entries 1-15 become the 8-bit channels (clamped to
   0-255) times 256; save non-zero then writes the file. Other indices are
   ignored. */
KIV_EXPORT void boxcolor_message(kiv_atom_long index, kiv_atom_long r, kiv_atom_long g, kiv_atom_long b,
                                 kiv_atom_long save);

/* "membench": runs the benchmark now and once more from a clock. 0. */
KIV_EXPORT kiv_err membench_start(void *receiver);
/* "testing_dialogsuppress": while non-zero, modal file and text dialogs
   return at once as cancelled. */
KIV_EXPORT void testing_dialogsuppress(void *receiver, kiv_atom_long value);
/* "settranslation": selects the interface translation. 0. */
KIV_EXPORT kiv_err settranslation_set(void *receiver, kiv_symbol *language);
/* "mempagetest", "mempagealign", "showstylemap", "editmenustatus". */
KIV_EXPORT void mempagetest(void *receiver);
KIV_EXPORT void mempagealign(void *receiver, kiv_atom_long n);
KIV_EXPORT void showstylemap(void *receiver, kiv_atom_long n);
KIV_EXPORT void editmenustatus(void *receiver);
KIV_END_DECLS

// ---- Start-up lists: the names of the steps in the order they ran ----

namespace kiv {

// A start-up list's recorder, so the order can be read back (kernel_init_step
// and the application's lists).
class StepRecorder {
public:
    // Runs one step and records its name.
    template <class F>
    auto run(const char *name, F fn)
    {
        names_.push_back(name);
        return fn();
    }
    void record(const char *name) { names_.push_back(name); }
    // The name of the index-th step run, or null.
    const char *at(int index) const
    {
        return index >= 0 && size_t(index) < names_.size() ? names_[size_t(index)] : nullptr;
    }

private:
    std::vector<const char *> names_;
};

} // namespace kiv

// ---- Defined in the rooms above the kernel, declared here for their callers ----

KIV_BEGIN_DECLS
// "toolfile" in "box" (the built-in objects' start-up list).
KIV_EXPORT void toolfile_initclass(void);
KIV_END_DECLS
// outlet_sortconnections of an outlet record, under its owner's connection
// lock as found by the caller (with the connection order, in the boxes).
void outlet_sort_under(kiv_outlet *o, kiv_critical lock);

// The owner of a path search (its step costs ask it), or null for anything
// that is not a search.
struct kiv_astar;
void *astar_getowner(struct kiv_astar *x);

// ---- The memo of one selector's method per class, for callers that ask again and again ----

#include "kernel/flow/method_memo.h"

// Notifies the clients of "##eventnotifier##" of a key event ("key",
// "keyup"): the four whole numbers, as an array.
extern "C" KIV_EXPORT void eventnotifier_notify(kiv_symbol *msg, kiv_int32 a, kiv_int32 b, kiv_int32 c, kiv_int32 d);

// Whether the message debugger holds execution (1) or not (0); the setter
// is for tests until a debugger sets it.
extern "C" KIV_EXPORT kiv_int32 kernel_debuggerpaused(void);
extern "C" KIV_EXPORT void kernel_debuggerpaused_set(kiv_int32 paused);
