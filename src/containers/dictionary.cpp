// Dictionaries: making and freeing, appending, removing, locking, and the
// classes "dictionary" and "dictionary_entry".
#include "containers/dictionary_private.h"
#include "containers/container_seams.h"
#include "containers/dictionary_seams.h"
#include "containers/hooks.h"
#include "containers/method_cast.h"
#include "kernel/builtin.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_common_symbols.h>
#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>

#include <atomic>
#include <cstring>
#include <mutex>

using kiv::cont::M;

namespace {

// A store or a removal, told to the attached objects of a watched dictionary.
void changed(kiv_dictionary *d, kiv_symbol *msg, kiv_symbol *key)
{
    // The flag is read relaxed, so it orders no other memory. A change that races with
    // dictionary_notifychanges may or may not be told to the attached objects.
    if (__atomic_load_n(&d->entries.notifying, __ATOMIC_RELAXED))
        kiv_container_notify(d, msg, key);
}

// Dictionaries alive now: make adds one, or count_made adds a whole batch, and dictionary_free
// takes one off.
std::atomic<kiv_atom_long> g_instances{0};

void count_instances(kiv_atom_long delta)
{
    // fetch_add answers the count from before the step, so delta is added again to get the new
    // one: from 4 with delta -1 it answers 4, and n is 3. The statistic is thus the count this
    // very step produced, even when other threads count at the same time.
    kiv_atom_long n = g_instances.fetch_add(delta) + delta;
    kiv::container_hooks.debug_statistic("dictionary_instances", n);
}

// Frees an object value that the flags say the entry owns.
void release_value(const kiv_atom &a, kiv_uint32 flags)
{
    // Numbers, symbols and null objects own nothing here. An object stored with KIV_DICT_NOFREE or
    // KIV_DICT_NOTOBJ is left alone too, since the entry merely refers to it.
    if (a.type != KIV_A_OBJ || !a.w.o || (flags & (KIV_DICT_NOFREE | KIV_DICT_NOTOBJ)))
        return;
    // With KIV_DICT_SYSMEM the pointer is a plain memory block with no object behind it, so it
    // must go back to the memory allocator and not through the object free.
    if (flags & KIV_DICT_SYSMEM)
        sysmem_freeptr(a.w.o);
    else
        object_free_owned(a.w.o);
}

// An entry made as an object of its own (the class "dictionary_entry"):
// the object header, then the entry record.
struct EntryObject {
    // The header has to stay the first member: as_record gets the object pointer itself and casts
    // it to EntryObject.
    kiv_object ob;
    kiv_dictionary_entry e;
};

// The entry record of an entry pointer: a standalone entry object is passed
// as the object itself.
kiv_dictionary_entry *as_record(kiv_dictionary_entry *e)
{
    // The class of the pointer decides which of the two forms it is. A record that lives inside a
    // dictionary is not a "dictionary_entry" object and comes back unchanged, as does null.
    if (e && kiv::dict::is_class(e, kiv::dict::syms().dictionary_entry))
        return &reinterpret_cast<EntryObject *>(e)->e;
    return e;
}

// The constructor of the class: (key, atom).
void *entry_ctor(kiv_symbol *key, kiv_atom *a)
{
    auto *x = static_cast<EntryObject *>(object_alloc(kiv::dict::entry_class()));
    if (!x)
        return nullptr;
    x->e.set(key, 0);
    // The atom is copied as it is, so an object value is shared and not cloned; entry_free later
    // hands that same pointer to release_value.
    if (a)
        x->e.value = *a;
    return x;
}

void entry_free(EntryObject *x)
{
    release_value(x->e.value, x->e.flags());
    // Wiped after the release so that the record keeps no pointer to an object that may be gone.
    x->e.value = kiv_atom{};
}

void dictionary_free(kiv_dictionary *d)
{
    // store_release is tried first, and store_clear does the work when it answers false. Both get
    // release_value, so owned objects are freed by the same rules either way.
    if (!kiv::dict::store_release(d, release_value))
        kiv::dict::store_clear(d, release_value);
    if (d->entries.first || d->entries.index)
        kiv::dict::store_free(d);
    // The transaction lock is made on first use, so a dictionary that was never locked has none to
    // free.
    if (d->lock)
        critical_free(d->lock);
    d->lock = nullptr;
    count_instances(-1);
}

} // namespace

namespace kiv::dict {

Syms make_syms()
{
    // The symbols are matched by position, so their order here must follow the order in Syms.
    return Syms{gensym("dictionary"), gensym("atomarray"),    gensym("string"),
                gensym("nobox"),      gensym("object_clone"), gensym("dictionary_entry")};
}

// Makes a dictionary with room for inline_entries records in its own memory block. With a maker
// the memory comes from the maker's batch and the instance count is put off until count_made;
// without one the dictionary is allocated and counted alone. Answers null when too many entries
// are asked for, or when the table shape or the memory cannot be had.
kiv_dictionary *make(kiv_atom_long slots, kiv_uint32 inline_entries, bool readonly, kiv_object_maker *maker)
{
    // The bound leaves room for the extra entry added below: the largest count let through is kOwn
    // - 2, which becomes kOwn - 1 and so stays under kOwn.
    if (inline_entries >= kiv_dict_run::kOwn - 1)
        return nullptr;
    kiv_hashtab *shape = table_shape_inline(slots);
    if (!shape)
        return nullptr;
    // One entry more than asked: a record just read is often given one more
    // (a box record its patcher), which then needs no run of its own.
    if (inline_entries)
        inline_entries++;
    // Bytes wanted behind the dictionary: one run header and its records. Asking for 3 entries
    // gives a header and 4 records; asking for 0 gives no extra bytes and no inline run.
    const kiv_atom_long extra = inline_entries ? kiv_atom_long(sizeof(kiv_dict_run)) +
                                                     kiv_atom_long(inline_entries) * kiv_atom_long(sizeof(kiv_dictionary_entry))
                                               : 0;
    auto *d = static_cast<kiv_dictionary *>(maker ? object_make_inline(*maker, dictionary_class(), extra)
                                                  : object_alloc_extra(dictionary_class(), extra));
    if (!d)
        return nullptr;
    d->table = shape;
    // This pointer leads back into the dictionary itself, so a dictionary cannot be moved or
    // copied byte by byte.
    d->list = &d->entries;
    d->entries.readonly = readonly ? 1 : 0;
    if (inline_entries) {
        // The inline run starts right behind the dictionary struct, in the bytes reserved as
        // extra. It is the sole run at this point, hence both first and last point to it.
        auto *run = reinterpret_cast<kiv_dict_run *>(d + 1);
        *run = kiv_dict_run{nullptr, inline_entries, 0};
        d->entries.first = d->entries.last = run;
    }
    if (maker)
        maker->uncounted++; // (counted by count_made, one step for a whole read)
    else
        count_instances(1);
    return d;
}

void count_made(kiv_object_maker &m)
{
    // To be called once a batch is done: dictionary_free takes one off for each dictionary,
    // whether or not it was counted yet. Setting the number back to zero makes a second call
    // harmless.
    if (m.uncounted) {
        count_instances(m.uncounted);
        m.uncounted = 0;
    }
}

bool has_any_entry(kiv_dictionary *d, kiv_symbol *const *keys, int n)
{
    if (!d)
        return false;
    Guard g(d);
    kiv_dict_entries &s = d->entries;
    // Picks the cheaper way. With n = 3 keys, 7 or more entries mean up to three lookups, while 6
    // or fewer are scanned in a single pass.
    if (s.count > kiv_uint32(2 * n)) {
        for (int i = 0; i < n; i++)
            if (keys[i] && store_find_inline(d, keys[i]))
                return true;
        return false;
    }
    // few entries: one pass over them, a key's bit tested before the keys
    auto bit = [](const kiv_symbol *k) {
        // The multiplication spreads the pointer's bits, and the shift by 58 leaves the top 6 of
        // 64, a number from 0 to 63 that names one bit of the mask.
        return uint64_t(1) << ((uint64_t(reinterpret_cast<uintptr_t>(k)) * 0x9E3779B97F4A7C15ull) >> 58);
    };
    // The mask gathers the bits of the wanted keys. Two symbols can share a bit, so a hit still
    // needs the comparison below, but a clear bit proves that the key is not wanted.
    uint64_t bits = 0;
    for (int i = 0; i < n; i++)
        if (keys[i])
            bits |= bit(keys[i]);
    for (kiv_dict_run *r = s.first; r; r = r->next) {
        const kiv_dictionary_entry *e = r->entries();
        // The scan covers the used part of a run, which can hold removed records; their null key
        // is skipped before the mask is tested.
        for (const kiv_dictionary_entry *end = e + r->used; e < end; e++) {
            kiv_symbol *k = e->key(); // (null once removed)
            if (k && (bits & bit(k)))
                for (int i = 0; i < n; i++)
                    if (keys[i] == k)
                        return true;
        }
    }
    return false;
}

bool is_class(void *obj, kiv_symbol *name)
{
    // Null, or a pointer for which no live class is found, is of no class and answers false. Names
    // are symbols, so comparing pointers is enough.
    kiv_class *c = obj ? objlive_class(obj) : nullptr;
    return c && c->c_sym == name;
}

void register_nobox_once(kiv_class *c, std::atomic<bool> &done)
{
    if (!c || done.load(std::memory_order_acquire))
        return;
    kiv_err err = class_register(syms().nobox, c);
    // A duplicate means the class is already registered, which is as good as done. After another
    // error the flag stays false, and the next call tries again.
    if (err == KIV_ERR_NONE || err == KIV_ERR_DUPLICATE)
        done.store(true, std::memory_order_release);
}

const char *string_text(void *obj)
{
    if (!is_class(obj, syms().string))
        return nullptr;
    const char *t = string_getptr(static_cast<kiv_string *>(obj));
    // Null is kept to mean "not a string object", so a string without text answers an empty text
    // instead.
    return t ? t : "";
}

// Turns the entry's value, the live string object str, into a symbol of its text.
static void string_tosym(kiv_dictionary_entry *e, kiv_string *str)
{
    const char *t = string_getptr(str);
    // The symbol must be made before the release: t points at the string's text, which may go away
    // with the object.
    kiv_symbol *s = gensym(t ? t : "");
    release_value(e->value, e->flags());
    // Once the value is a symbol, release_value ignores the entry whatever ownership flags are
    // still set, so the string cannot be freed twice.
    atom_setsym(&e->value, s);
}

void entry_string_tosym(kiv_dictionary_entry *e)
{
    // value_class_tosym reads the value as an object pointer without looking at its type, so the
    // type is tested here.
    if (e && e->value.type == KIV_A_OBJ)
        value_class_tosym(e);
}

// The value must be of object type. The answer is the class of the object the entry still holds;
// it is null when the object is null, has no live class, or was a string and has just become a
// symbol.
kiv_class *value_class_tosym(kiv_dictionary_entry *e)
{
    void *o = e->value.w.o;
    if (o)
        objlive_prefetch_body(o);
    kiv_class *c = o ? objlive_class(o) : nullptr;
    if (c && c->c_sym == syms().string) {
        string_tosym(e, static_cast<kiv_string *>(o));
        return nullptr;
    }
    return c;
}

// Turns the string objects among an array's atoms into symbols of their
// texts (freeing them when the array owns them).
static void array_strings_tosym(kiv_atomarray *arr, kiv_atom_long n, kiv_atom *av)
{
    kiv_symbol *const string = syms().string;
    int owns = -1; // asked at the first string
    for (kiv_atom_long i = 0; i < n; i++) {
        if (av[i].type != KIV_A_OBJ || !av[i].w.o)
            continue;
        kiv_class *c = objlive_class(av[i].w.o);
        if (!c || c->c_sym != string)
            continue;
        const char *t = string_getptr(reinterpret_cast<kiv_string *>(av[i].w.o));
        kiv_symbol *s = gensym(t ? t : "");
        // The array's flags are the same for all its atoms, so they are read once: owns goes from
        // -1 to 0 or 1 and is reused for later strings.
        if (owns < 0)
            owns = (atomarray_getflags(arr) & KIV_ATOMARRAY_FLAG_FREECHILDREN) ? 1 : 0;
        // Comes after gensym, which reads the text of this string. A string the array does not own
        // is left to its owner, and just the atom changes.
        if (owns)
            object_free_owned(av[i].w.o);
        atom_setsym(&av[i], s);
    }
}

// Gives the entry's object value as a list of atoms: the contents of an atom array, or one atom
// for another object. With convert, strings become symbols in place, so the entry itself is
// changed and later reads find the symbols. A null object is an error and leaves argc and argv
// unwritten.
kiv_err object_values(kiv_dictionary_entry *e, bool convert, kiv_atom_long *argc, kiv_atom **argv)
{
    void *o = e->value.w.o;
    if (!o)
        return KIV_ERR_GENERIC;
    objlive_prefetch_body(o);
    // one class look for both questions: a string to turn, an atom array to open
    kiv_class *c = objlive_class(o);
    if (c && c->c_sym == syms().atomarray) {
        auto *arr = static_cast<kiv_atomarray *>(o);
        kiv_atom_long n = 0;
        kiv_atom *av = nullptr;
        atomarray_getatoms(arr, &n, &av);
        if (convert)
            array_strings_tosym(arr, n, av);
        *argc = n;
        *argv = av;
        return KIV_ERR_NONE;
    }
    // Must run before argv is set to the entry's value, so that the caller finds the new symbol
    // there and not a string that may have been freed.
    if (convert && c && c->c_sym == syms().string)
        string_tosym(e, static_cast<kiv_string *>(o));
    *argc = 1;
    *argv = &e->value;
    return KIV_ERR_NONE;
}

void *clone_object(void *obj)
{
    // Null answers "cannot be cloned": for a null or bad object, and for one without an
    // object_clone method. Callers have to handle it.
    if (!obj || object_isnogood(obj) || !zgetfn(obj, syms().object_clone))
        return nullptr;
    return object_method(obj, syms().object_clone);
}

} // namespace kiv::dict

using namespace kiv::dict;

// ---- making and freeing ----

extern "C" KIV_EXPORT kiv_dictionary *dictionary_new_flags(kiv_atom_long slots)
{
    return make(slots, 0, false);
}

extern "C" KIV_EXPORT kiv_dictionary *dictionary_new(void)
{
    return dictionary_new_flags(0);
}

extern "C" KIV_EXPORT kiv_err dictionary_clear(kiv_dictionary *d)
{
    if (!d)
        return KIV_ERR_GENERIC;
    store_clear(d, release_value);
    // The key is null because the message stands for the whole content and not for one entry. It
    // goes out after the entries are gone.
    changed(d, common_symbols_gettable()->s_hashtab_entry_free, nullptr);
    // The entries are already removed at this point, so an out-of-memory answer still leaves an
    // empty dictionary, with its former table shape.
    kiv_hashtab *shape = table_shape(0);
    if (!shape)
        return KIV_ERR_OUT_OF_MEM;
    d->table = shape;
    d->list = &d->entries;
    return KIV_ERR_NONE;
}

// ---- adding ----

extern "C" KIV_EXPORT void dictionary_notifychanges(kiv_dictionary *d, int on)
{
    if (d)
        __atomic_store_n(&d->entries.notifying, uint8_t(on ? 1 : 0), __ATOMIC_RELAXED);
}

// The single-value append calls end up here, and so do arrays, strings and subdictionaries once
// wrapped as objects. An existing key has its value and flags replaced; a new one is added. With
// flags 0 a stored object belongs to the entry.
extern "C" KIV_EXPORT kiv_err dictionary_appendatom_flags(kiv_dictionary *d, kiv_symbol *key, const kiv_atom *a,
                                                          kiv_atom_long flags)
{
    if (!d || !key || !a)
        return KIV_ERR_GENERIC;
    kiv_atom v = *a;
    kiv_uint32 f = kiv_uint32(flags);
    if ((f & KIV_DICT_CLONE) && v.type == KIV_A_OBJ && v.w.o) {
        // The flag asks for one action and says nothing about the stored value, so it is taken out
        // once acted upon.
        f &= ~kiv_uint32(KIV_DICT_CLONE);
        if (void *c = clone_object(v.w.o)) {
            v.w.o = static_cast<kiv_object *>(c);
        } else {
            kiv_symbol *cn = object_isnogood(v.w.o) ? kiv_sym_empty() : object_classname(v.w.o);
            cpost("dictionary_appendatom_flags: non-clonable object; class is %s\n", cn->name);
            // The caller's own object is stored in place of a clone. Replacing the flags with
            // KIV_DICT_NOFREE keeps the entry from freeing an object that still belongs to the
            // caller.
            f = KIV_DICT_NOFREE;
        }
    }
    // The replaced value is noted here and released after the guard's scope ends, because freeing
    // an object can run its class's own code, which should not happen while the dictionary is
    // held.
    kiv_atom old{};
    kiv_uint32 oldflags = 0;
    bool release = false, stored = true;
    {
        Guard g(d);
        if (kiv_dictionary_entry *e = store_find(d, key)) {
            // The very object stored again stays alive.
            const bool same = e->value.type == KIV_A_OBJ && v.type == KIV_A_OBJ && e->value.w.o == v.w.o;
            // Releasing the old value when it is the same object would leave the entry pointing at
            // freed memory. The flags are still replaced below, so storing an object again can
            // change who owns it.
            if (!same) {
                old = e->value;
                oldflags = e->flags();
                release = true;
            }
            e->value = v;
            store_setflags(d, e, f);
        } else {
            stored = store_add(d, key, v, f) != nullptr;
        }
    }
    if (release)
        release_value(old, oldflags);
    // Sent for a replaced value as well as for a new key, and outside the guard, so that a
    // receiver can use the dictionary.
    if (stored)
        changed(d, common_symbols_gettable()->s_hashtab_entry_new, key);
    return stored ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT kiv_err dictionary_appendatom(kiv_dictionary *d, kiv_symbol *key, const kiv_atom *a)
{
    return dictionary_appendatom_flags(d, key, a, 0);
}

extern "C" KIV_EXPORT kiv_err dictionary_appendlong(kiv_dictionary *d, kiv_symbol *key, kiv_atom_long value)
{
    kiv_atom a;
    atom_setlong(&a, value);
    return dictionary_appendatom_flags(d, key, &a, 0);
}

extern "C" KIV_EXPORT kiv_err dictionary_appendfloat(kiv_dictionary *d, kiv_symbol *key, double value)
{
    kiv_atom a;
    atom_setfloat(&a, value);
    return dictionary_appendatom_flags(d, key, &a, 0);
}

extern "C" KIV_EXPORT kiv_err dictionary_appendsym(kiv_dictionary *d, kiv_symbol *key, kiv_symbol *value)
{
    kiv_atom a;
    atom_setsym(&a, value);
    return dictionary_appendatom_flags(d, key, &a, 0);
}

extern "C" KIV_EXPORT kiv_err dictionary_appendobject_flags(kiv_dictionary *d, kiv_symbol *key, void *obj,
                                                            kiv_atom_long flags)
{
    kiv_atom a;
    atom_setobj(&a, obj);
    return dictionary_appendatom_flags(d, key, &a, flags);
}

extern "C" KIV_EXPORT kiv_err dictionary_appendobject(kiv_dictionary *d, kiv_symbol *key, void *obj)
{
    return dictionary_appendobject_flags(d, key, obj, 0);
}

extern "C" KIV_EXPORT kiv_err dictionary_appenddictionary(kiv_dictionary *d, kiv_symbol *key, void *sub)
{
    // Refuses null as well as objects of other classes. The caller keeps sub when the call is
    // refused; once stored, it belongs to the entry.
    if (!is_class(sub, syms().dictionary))
        return KIV_ERR_GENERIC;
    return dictionary_appendobject_flags(d, key, sub, 0);
}

extern "C" KIV_EXPORT kiv_err dictionary_appendatomarray(kiv_dictionary *d, kiv_symbol *key, void *array)
{
    if (!is_class(array, syms().atomarray))
        return KIV_ERR_GENERIC;
    return dictionary_appendobject_flags(d, key, array, 0);
}

extern "C" KIV_EXPORT kiv_err dictionary_appendstring(kiv_dictionary *d, kiv_symbol *key, const char *text)
{
    // Tested before the string object is made, so a refused call creates nothing.
    if (!d || !key)
        return KIV_ERR_GENERIC;
    // A string object of the class "string", its text in its own block.
    void *s = kiv_string_make_len(text ? text : "", text ? std::strlen(text) : 0);
    if (!s)
        return KIV_ERR_GENERIC;
    kiv_err err = dictionary_appendobject_flags(d, key, s, 0);
    // A failed append has not taken the string over, so it is freed here.
    if (err)
        object_free(s);
    return err;
}

extern "C" KIV_EXPORT kiv_err dictionary_appendatoms_flags(kiv_dictionary *d, kiv_symbol *key, kiv_atom_long argc,
                                                           const kiv_atom *argv, kiv_atom_long flags)
{
    // Zero atoms are allowed, even with a null argv, and store an empty array; a negative count is
    // not.
    if (!d || !key || argc < 0 || (argc > 0 && !argv))
        return KIV_ERR_GENERIC;
    // The atoms (cloned with 0x2000) go into an array that holds them in its own block.
    kiv_atom_long n = argc;
    kiv_atom *copy = nullptr;
    if (argc > 0 && (flags & KIV_DICT_CLONE)) {
        if (cloneatoms(argc, argv, &n, &copy))
            return KIV_ERR_GENERIC;
    }
    kiv_atomarray *arr = kiv_atomarray_make_owned(n, copy ? copy : argv);
    sysmem_freeptr(copy);
    if (!arr)
        return KIV_ERR_GENERIC;
    // The entry's flags rule over the array object, not over its children. The array is stored
    // with flags 0 and is freed with the entry, while clearing its own flags keeps it from freeing
    // the objects inside.
    if (flags & (KIV_DICT_NOFREE | KIV_DICT_NOTOBJ))
        atomarray_flags(arr, 0);
    kiv_err err = dictionary_appendatomarray(d, key, arr);
    if (err) {
        // Without cloning, the array holds the caller's objects, and freeing it with its flags set
        // would free them too. Clones belong to the array and go with it.
        if (!(flags & KIV_DICT_CLONE))
            atomarray_flags(arr, 0); // the caller's objects stay the caller's
        object_free(arr);
    }
    return err;
}

extern "C" KIV_EXPORT kiv_err dictionary_appendatoms(kiv_dictionary *d, kiv_symbol *key, kiv_atom_long argc,
                                                     const kiv_atom *argv)
{
    return dictionary_appendatoms_flags(d, key, argc, argv, 0);
}

extern "C" KIV_EXPORT kiv_err dictionary_appendbinbuf(kiv_dictionary *d, kiv_symbol *key, kiv_binbuf *b)
{
    kiv_atom_long n = b ? binbuf_getnatom(b) : 0;
    if (n <= 0)
        return KIV_ERR_GENERIC;
    auto *av = static_cast<kiv_atom *>(sysmem_newptr(n * kiv_atom_long(sizeof(kiv_atom))));
    if (!av)
        return KIV_ERR_GENERIC;
    kiv_atom_long to = 0, vo = 0, i = 0;
    // The two offsets carry the reading position from call to call. Reading stops at the first
    // failure, and i is the number of atoms got: if the third of 5 fails, 2 are stored.
    while (i < n && binbuf_getatom(b, &to, &vo, &av[i]) == 0)
        i++;
    kiv_err err = dictionary_appendatoms_flags(d, key, i, av, 0);
    sysmem_freeptr(av);
    return err;
}

// ---- removing ----

namespace {

// The shared part of dictionary_deleteentry and dictionary_chuckentry; keep_value is their one
// difference. A missing key is an error and sends no message.
kiv_err remove_entry(kiv_dictionary *d, kiv_symbol *key, bool keep_value)
{
    if (!d || !key)
        return KIV_ERR_GENERIC;
    kiv_atom old;
    kiv_uint32 oldflags;
    {
        Guard g(d);
        kiv_dictionary_entry *e = store_find(d, key);
        if (!e)
            return KIV_ERR_GENERIC;
        // Value and flags are copied out first, since the record is no longer valid after
        // store_remove. The release then waits until the guard is gone.
        old = e->value;
        oldflags = e->flags();
        store_remove(d, e);
    }
    if (!keep_value)
        release_value(old, oldflags);
    changed(d, common_symbols_gettable()->s_hashtab_entry_free, key);
    return KIV_ERR_NONE;
}

} // namespace

extern "C" KIV_EXPORT kiv_err dictionary_deleteentry(kiv_dictionary *d, kiv_symbol *key)
{
    return remove_entry(d, key, false);
}

extern "C" KIV_EXPORT kiv_err dictionary_chuckentry(kiv_dictionary *d, kiv_symbol *key)
{
    // The object value lives on after this, and freeing it is up to whoever holds it.
    return remove_entry(d, key, true);
}

// ---- modes and locks ----

extern "C" KIV_EXPORT kiv_err dictionary_readonly(kiv_dictionary *d, kiv_atom_long ro)
{
    if (!d)
        return KIV_ERR_GENERIC;
    set_readonly(d, ro != 0);
    return KIV_ERR_NONE;
}

namespace {

// The transaction lock, made on first use (null, the global section, when it
// cannot be made).
kiv_critical transaction_lock(kiv_dictionary *d)
{
    // The field is a plain handle in the dictionary, and atomic_ref lets several threads race to
    // fill it without a further lock.
    std::atomic_ref<kiv_critical> slot(d->lock);
    kiv_critical l = slot.load(std::memory_order_acquire);
    if (l)
        return l;
    kiv_critical fresh = nullptr;
    critical_new(&fresh);
    if (!fresh)
        return nullptr;
    // One thread wins when two make a lock at once. For the loser, the failed exchange loads the
    // winner's lock into l, so it frees its own and both use the same one.
    if (slot.compare_exchange_strong(l, fresh, std::memory_order_acq_rel))
        return fresh;
    critical_free(fresh);
    return l;
}

} // namespace

extern "C" KIV_EXPORT kiv_err dictionary_transaction_lock(kiv_dictionary *d)
{
    if (!d)
        return KIV_ERR_GENERIC;
    critical_enter(transaction_lock(d));
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err dictionary_transaction_unlock(kiv_dictionary *d)
{
    if (!d)
        return KIV_ERR_GENERIC;
    // Finds the lock through the same call as the entering side, so both get the same handle.
    // Calls must be paired with dictionary_transaction_lock.
    critical_exit(transaction_lock(d));
    return KIV_ERR_NONE;
}

// ---- entries ----

extern "C" KIV_EXPORT kiv_symbol *dictionary_entry_getkey(kiv_dictionary_entry *e)
{
    e = as_record(e);
    return e ? e->key() : nullptr;
}

extern "C" KIV_EXPORT void dictionary_entry_getvalue(kiv_dictionary_entry *e, kiv_atom *value)
{
    e = as_record(e);
    // The atom is copied but an object in it is shared, so the entry's ownership does not change.
    // With a null entry, value is left unwritten.
    if (e && value)
        *value = e->value;
}

extern "C" KIV_EXPORT void dictionary_entry_getvalues(kiv_dictionary_entry *e, kiv_atom_long *argc, kiv_atom **argv)
{
    e = as_record(e);
    if (!e || !argc || !argv)
        return;
    entry_values(e, true, argc, argv);
}

// ---- the classes ----

// Method-table entries of the dictionary class (argument code 9: called directly).
extern "C" {
kiv_err dictionary_getkeys_ordered(kiv_dictionary *d, kiv_atom_long *count, kiv_symbol ***keys);
}

namespace {

std::once_flag g_made;
kiv_class *g_dict_class = nullptr;
kiv_class *g_entry_class = nullptr;

void make_classes()
{
    kiv_class *c = class_new("dictionary", M(dictionary_new), M(dictionary_free), sizeof(kiv_dictionary),
                             nullptr, 0);
    kiv_class *ec = class_new("dictionary_entry", M(entry_ctor), M(entry_free), sizeof(EntryObject), nullptr,
                              KIV_A_CANT, 0);
    // Both class pointers stay null when either class could not be made. call_once does not run
    // this again, so dictionary_classinit goes on answering KIV_ERR_OUT_OF_MEM.
    if (!c || !ec)
        return;
    // The name is what a message is looked up by and can differ from the function's:
    // dictionary_tojson answers to "serializeblob", and dictionary_clone to two names.
    // clone_object depends on "object_clone" to copy a dictionary held in an entry.
    struct {
        kiv_method fn;
        const char *name;
    } const methods[] = {
        {M(dictionary_appendlong), "appendlong"},
        {M(dictionary_appendfloat), "appendfloat"},
        {M(dictionary_appendsym), "appendsym"},
        {M(dictionary_appendatom), "appendatom"},
        {M(dictionary_appendattribute), "appendattribute"},
        {M(dictionary_appendatoms), "appendatoms"},
        {M(dictionary_appendatomarray), "appendatomarray"},
        {M(dictionary_appenddictionary), "appenddictionary"},
        {M(dictionary_getlong), "getlong"},
        {M(dictionary_getfloat), "getfloat"},
        {M(dictionary_getsym), "getsym"},
        {M(dictionary_getatom), "getatom"},
        {M(dictionary_getattribute), "getattribute"},
        {M(dictionary_getatoms), "getatoms"},
        {M(dictionary_copyatoms), "copyatoms"},
        {M(dictionary_getatomarray), "getatomarray"},
        {M(dictionary_getdictionary), "getdictionary"},
        {M(dictionary_get_ex), "get_ex"},
        {M(dictionary_getentrycount), "getentrycount"},
        {M(dictionary_getkeys), "getkeys"},
        {M(dictionary_getkeys_ordered), "getorderedkeys"},
        {M(dictionary_freekeys), "freekeys"},
        {M(dictionary_deleteentry), "deleteentry"},
        {M(dictionary_clear), "clear"},
        {M(dictionary_funall), "funall"},
        {M(dictionary_clone), "object_clone"},
        {M(dictionary_clone), "newcopy"},
        {M(dictionary_copyunique), "copyunique"},
        {M(dictionary_readonly), "readonly"},
        {M(dictionary_tojson), "serializeblob"},
        {M(dictionary_parsejson), "deserializeblob"},
    };
    for (const auto &m : methods)
        class_addmethod(c, m.fn, m.name, KIV_A_CANT, 0);
    class_addmethod(ec, M(dictionary_entry_getkey), "getkey", KIV_A_CANT, 0);
    class_addmethod(ec, M(dictionary_entry_getvalue), "getvalue", KIV_A_CANT, 0);
    class_addmethod(ec, M(dictionary_entry_getvalues), "getvalues", KIV_A_CANT, 0);
    // Set last, after the methods are added, so the pointers lead to finished classes.
    g_entry_class = ec;
    g_dict_class = c;
}

std::atomic<bool> g_registered{false};

} // namespace

// (One load once made: every dictionary made asks.)
std::atomic<bool> g_classes_made{false};

kiv_class *kiv::dict::dictionary_class()
{
    // The acquire load pairs with the release store below: a thread that sees true also sees the
    // class pointers. Threads that arrive earlier wait in call_once until the classes are made.
    if (!g_classes_made.load(std::memory_order_acquire)) {
        std::call_once(g_made, make_classes);
        g_classes_made.store(true, std::memory_order_release);
    }
    return g_dict_class;
}

kiv_class *kiv::dict::entry_class()
{
    // Shares its flags with dictionary_class, since make_classes makes both classes in one go;
    // whichever is asked for first makes the two.
    if (!g_classes_made.load(std::memory_order_acquire)) {
        std::call_once(g_made, make_classes);
        g_classes_made.store(true, std::memory_order_release);
    }
    return g_entry_class;
}

// Registers "dictionary" and "dictionary_entry" in "nobox", and the JSON
// reader and writer classes with them, so all four can be found by name.
extern "C" KIV_EXPORT kiv_err dictionary_classinit(void)
{
    kiv_class *c = dictionary_class();
    kiv_class *ec = entry_class();
    if (!c || !ec)
        return KIV_ERR_OUT_OF_MEM;
    jsonreader_class();
    jsonwriter_class();
    // exchange gives false to exactly one caller, which does the registering; later calls return
    // here without an error.
    if (g_registered.exchange(true))
        return KIV_ERR_NONE;
    kiv_symbol *ns = syms().nobox;
    class_register(ns, c);
    class_register(ns, ec);
    return KIV_ERR_NONE;
}
