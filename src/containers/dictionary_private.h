// The dictionary and entry records, shared by the dictionary sources, the
// JSON reader and writer, and the calls into parts not built yet.
//
// Invariants: every entry is in the list exactly once and indexed by the
// table under its key; the list owns (and frees) the entries, the table only
// indexes them, so every removal chucks from the table and deletes from the
// list. An entry owns its object value unless its flags have bit 1 or 2.
#pragma once

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_systhread.h>

#include <atomic>

struct kiv_dictionary {
    kiv_object ob;
    kiv_hashtab *table;
    kiv_linklist *list;
    kiv_critical lock;
};

struct kiv_dictionary_entry {
    kiv_object ob;
    kiv_symbol *key;
    kiv_atom value;
    kiv_uint32 flags;
};

namespace kiv::dict {

// The deepest nesting the reader accepts and the writer writes.
constexpr int kMaxDepth = 1024;

kiv_class *dictionary_class();
kiv_class *entry_class();
kiv_class *jsonreader_class();
kiv_class *jsonwriter_class();

// The entry of a key, or null.
kiv_dictionary_entry *find_entry(kiv_dictionary *d, kiv_symbol *key);
// Turns a string-object value into a symbol of its text, in the entry.
void entry_string_tosym(kiv_dictionary_entry *e);
// The atoms of an entry: an atom array's own storage, else its one atom;
// string objects turned into symbols when convert. -1 for a null object value.
kiv_err entry_values(kiv_dictionary_entry *e, bool convert, kiv_atom_long *argc, kiv_atom **argv);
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
    kiv_symbol *dictionary, *atomarray, *string, *nobox, *object_clone, *hashtab_entry_new;
};
const Syms &syms();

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
