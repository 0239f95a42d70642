// A record's entries written either straight into a dictionary or gathered
// flat (plain values held in place, no dictionary made) and written later as
// the JSON text that dictionary would give.
//
// Gathered entries follow the dictionary's rules: in the order first stored,
// a key stored again keeps its place and takes the new value. A value holding
// objects, and any caller that needs the record as a dictionary (dict()),
// turn the record into the dictionary it would have been, made from what was
// gathered so far; its later entries go there.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_dictionary.h>

#include <cstdint>
#include <vector>

struct kiv_jsonwriter;

namespace kiv::dict {

class FlatRecords;

class RecordOut {
public:
    explicit RecordOut(kiv_dictionary *d) : d_(d) {}
    // The record begun last in f.
    explicit RecordOut(FlatRecords &f) : f_(&f) {}

    // The record as a dictionary (made now from the gathered entries when
    // flat); null when memory fails.
    kiv_dictionary *dict();
    // The dictionary calls of the same names.
    inline void atom(kiv_symbol *key, const kiv_atom *a, kiv_atom_long flags);            // appendatom_flags
    void lng(kiv_symbol *key, kiv_atom_long v)                                             // appendlong
    {
        kiv_atom a;
        a.type = KIV_A_LONG;
        a.w.l = v;
        atom(key, &a, 0);
    }
    void sym(kiv_symbol *key, kiv_symbol *v) // appendsym
    {
        kiv_atom a;
        a.type = KIV_A_SYM;
        a.w.s = v;
        atom(key, &a, 0);
    }
    inline void atoms(kiv_symbol *key, kiv_atom_long n, const kiv_atom *av, kiv_atom_long flags); // appendatoms_flags
    void string(kiv_symbol *key, const char *text);                                        // appendstring
    void dictionary(kiv_symbol *key, kiv_dictionary *sub);                                 // appenddictionary
    void binbuf(kiv_symbol *key, kiv_binbuf *b);                                           // appendbinbuf
    void attribute(kiv_symbol *key, kiv_symbol *name, void *obj);                          // appendattribute
    void attr_value(kiv_symbol *key, kiv_symbol *name, void *obj);                         // appendattr_value

private:
    // The dictionary the entries go to now, or null while gathered flat.
    kiv_dictionary *target() const;
    void atom_other(kiv_symbol *key, const kiv_atom *a, kiv_atom_long flags);
    void atoms_other(kiv_symbol *key, kiv_atom_long n, const kiv_atom *av, kiv_atom_long flags);
    void attr_entry(kiv_symbol *key, kiv_symbol *name, void *obj, bool freeze);

    kiv_dictionary *d_ = nullptr;
    FlatRecords *f_ = nullptr;
};

// The body of a class's record method: x's record written into d (when
// given) by write.
template <class T>
void *write_record_into(kiv_dictionary *d, T *x, void (*write)(T *, RecordOut &))
{
    if (d) {
        RecordOut out(d);
        write(x, out);
    }
    return nullptr;
}

// Records gathered flat, in order, each {wrapper: record}; written as the
// items of an atom array.
class FlatRecords {
public:
    FlatRecords() = default;
    FlatRecords(const FlatRecords &) = delete;
    FlatRecords &operator=(const FlatRecords &) = delete;
    ~FlatRecords();

    // Begins a record under the wrapper key.
    void begin(kiv_symbol *wrapper);
    // Forgets the record begun last (freeing what it holds).
    void drop();
    // A whole {wrapper: record} dictionary made elsewhere, taken.
    void whole(kiv_dictionary *entry);
    size_t size() const { return records_.size(); }
    // Room for that many records of about that many entries each.
    void reserve(size_t records, size_t entries_each);
    // Writes every record (each after the separator of its place), freeing
    // what each holds once written.
    void write(kiv_jsonwriter *w);

private:
    friend class RecordOut;
    enum Kind : uint32_t { Atom, Atoms, Text, Owned };
    struct Entry {
        kiv_symbol *key;
        Kind kind;
        kiv_uint32 flags;
        kiv_atom a;    // Atom, Owned
        size_t at, n;  // Atoms: in atoms_; Text: in text_
    };
    struct Record {
        kiv_symbol *wrapper;
        size_t first, end;   // its entries
        uint64_t keys;        // a bit for each key it has (by the key's address)
        kiv_dictionary *dict; // made from its entries (or whole: the wrapper too)
        bool whole;
    };
    // The current record's entry for key: the one it has (its owned value
    // released unless it is keep) or a new one.
    Entry &slot(kiv_symbol *key, const void *keep = nullptr)
    {
        Record &r = records_.back();
        const uint64_t bit = uint64_t(1) << ((reinterpret_cast<uintptr_t>(key) >> 4) & 63);
        if (r.keys & bit)
            return slot_had(key, keep);
        r.keys |= bit;
        entries_.push_back(Entry{key, Atom, 0, {}, 0, 0});
        r.end = entries_.size();
        return entries_.back();
    }
    Entry &slot_had(kiv_symbol *key, const void *keep);
    bool gathering() const { return !records_.back().dict; }
    kiv_dictionary *spill();
    void free_record(Record &r);

    std::vector<Entry> entries_;
    std::vector<kiv_atom> atoms_;
    std::vector<char> text_;
    std::vector<Record> records_;
};

inline void RecordOut::atom(kiv_symbol *key, const kiv_atom *a, kiv_atom_long flags)
{
    if (d_ || !key || !a || a->type == KIV_A_OBJ || !f_->gathering()) {
        atom_other(key, a, flags);
        return;
    }
    FlatRecords::Entry &e = f_->slot(key);
    e.kind = FlatRecords::Atom;
    e.flags = kiv_uint32(flags) & ~kiv_uint32(KIV_DICT_CLONE);
    e.a = *a;
}

inline void RecordOut::atoms(kiv_symbol *key, kiv_atom_long n, const kiv_atom *av, kiv_atom_long flags)
{
    bool plain = !d_ && key && n >= 0 && (n == 0 || av) && f_->gathering();
    for (kiv_atom_long i = 0; plain && i < n; i++)
        plain = av[i].type != KIV_A_OBJ;
    if (!plain) {
        atoms_other(key, n, av, flags);
        return;
    }
    FlatRecords &f = *f_;
    const size_t at = f.atoms_.size();
    f.atoms_.insert(f.atoms_.end(), av, av + n);
    FlatRecords::Entry &e = f.slot(key);
    e.kind = FlatRecords::Atoms;
    e.flags = kiv_uint32(flags) & ~kiv_uint32(KIV_DICT_CLONE);
    e.at = at;
    e.n = size_t(n);
}

} // namespace kiv::dict
