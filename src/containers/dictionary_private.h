// The dictionary's internals, shared by the dictionary sources, the JSON
// reader and writer, and the calls into parts not built yet; the records and
// their lookups are in dictionary_shared.h.
#pragma once

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_systhread.h>

#include "containers/dictionary_shared.h"
#include "kernel/builtin.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// A run in a block of its own keeps the count of its entries not removed
// before it (the run in a dictionary's block needs none: it never goes).
struct kiv_dict_ownrun {
    kiv_uint32 live;
    kiv_uint32 spare;
    kiv_dict_run run;
    static kiv_dict_ownrun *of(kiv_dict_run *r)
    {
        return reinterpret_cast<kiv_dict_ownrun *>(reinterpret_cast<char *>(r) - offsetof(kiv_dict_ownrun, run));
    }
};


namespace kiv::dict {

// The deepest nesting the reader accepts and the writer writes.
constexpr int kMaxDepth = 1024;

// ---- the entry store (dictionary_store.cpp) ----

// Moves watched_changes on for a change of watched entries.
inline void note_change(kiv_dict_entries &s)
{
    if (std::atomic_ref<uint8_t>(s.watched).load(std::memory_order_relaxed))
        watched_changes.fetch_add(1, std::memory_order_acq_rel);
}
inline void watch_entries(kiv_dict_entries &s)
{
    std::atomic_ref<uint8_t>(s.watched).store(1, std::memory_order_relaxed);
}

// The shape record of a slot count (the hash table's rule: below 1 gives 59,
// an even count is raised by one); null when memory fails.
kiv_hashtab *table_shape(kiv_atom_long slots);
// The shape of 59 slots (nearly every dictionary's), once made.
extern std::atomic<kiv_hashtab *> g_usual_shape;
inline kiv_hashtab *table_shape_inline(kiv_atom_long slots)
{
    kiv_hashtab *t = slots < 1 || slots == 59 ? g_usual_shape.load(std::memory_order_acquire) : nullptr;
    return t ? t : table_shape(slots);
}
// Under the guard: changes the flags of a live entry.
void store_setflags(kiv_dictionary *d, kiv_dictionary_entry *e, kiv_uint32 flags);
// Under the guard: appends an entry for a key that has none; null when memory fails.
kiv_dictionary_entry *store_add(kiv_dictionary *d, kiv_symbol *key, const kiv_atom &value, kiv_uint32 flags);
// The most entries store_fill takes (those found by a scan, with no index).
constexpr kiv_uint32 kFillMax = 8;
// For a dictionary just made by make with room for n inline entries (and no
// entry yet): takes the n entries from e on (distinct keys, no flags) as
// appends would. False (nothing done) when n is 0 or more than kFillMax.
bool store_fill(kiv_dictionary *d, const kiv_dictionary_entry *e, kiv_uint32 n);
// Under the guard: removes a live entry (its value is the caller's).
void store_remove(kiv_dictionary *d, kiv_dictionary_entry *e);
// Takes every live entry out, handing each value and flags to take (called
// after the guard is left); the runs stay while walks are in progress.
void store_clear(kiv_dictionary *d, void (*take)(const kiv_atom &, kiv_uint32));
// store_clear for a dictionary being freed: its entries are taken out under
// the lock (it then holds none) and their values given to take from where
// they lie, in order, before their runs go; false (nothing done) while a
// walk is in it.
bool store_release(kiv_dictionary *d, void (*take)(const kiv_atom &, kiv_uint32));
// Frees the runs and the index (values are not touched).
void store_free(kiv_dictionary *d);
// Switches read-only mode (under the lock, whichever mode it leaves).
void set_readonly(kiv_dictionary *d, bool ro);
// Exchanges the entries of two dictionaries (neither being walked).
void store_swap(kiv_dictionary *a, kiv_dictionary *b);
// Walk bookkeeping for for_each.
void walk_begin(kiv_dictionary *d);
void walk_end(kiv_dictionary *d);

// Calls fn(entry) for each live entry in insertion order, without the lock
// held: fn may remove any entry or add new ones (an added one is reached).
template <class F>
void for_each(kiv_dictionary *d, F &&fn)
{
    walk_begin(d);
    kiv_dict_run *run = nullptr;
    kiv_uint32 i = 0;
    for (;;) {
        kiv_dictionary_entry *e;
        {
            Guard g(d);
            e = walk_next(d, run, i);
        }
        if (!e || !fn(e))
            break;
    }
    walk_end(d);
}

kiv_class *entry_class();
kiv_class *jsonreader_class();
kiv_class *jsonwriter_class();

// For an entry holding an object value: entry_string_tosym, answering the
// class of the value it leaves (null for a symbol, a null or no live object).
kiv_class *value_class_tosym(kiv_dictionary_entry *e);
// 1 when the object is live and of the named class.
bool is_class(void *obj, kiv_symbol *name);
// Registers c in "nobox" until the registry has taken it (or has it already);
// done remembers that across calls.
void register_nobox_once(kiv_class *c, std::atomic<bool> &done);
// The clone of an object ("object_clone"), or null.
void *clone_object(void *obj);
// The text of a live string object ("" when it has none), or null when obj is no string object.
const char *string_text(void *obj);

struct Syms {
    kiv_symbol *dictionary, *atomarray, *string, *nobox, *object_clone, *dictionary_entry;
};
Syms make_syms();
inline const Syms &syms()
{
    static const Syms s = make_syms();
    return s;
}

} // namespace kiv::dict

KIV_BEGIN_DECLS
// The text newobject_fromboxtext parses (escapes and cuts as it does), in a
// buffer of at least 4200 bytes. Its length.
KIV_EXPORT kiv_atom_long kiv_dict_boxtext_build(const char *text, char *out, kiv_atom_long size);
// Writes one value as the JSON writer does, into a new handle (for tests and
// benchmarks); null when the writer refuses it.
KIV_EXPORT kiv_handle kiv_json_write_atom(const kiv_atom *a);
// Parses len bytes with a new reader: 0 and the result atom, or -1 with the
// errorstring text in err (at least 1024 bytes, may be null).
KIV_EXPORT kiv_err kiv_json_parse(const char *text, kiv_atom_long len, kiv_atom *result, char *err);
KIV_END_DECLS
