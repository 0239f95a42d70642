// Records written straight into a dictionary or gathered flat and written as
// the JSON text of the dictionary they would have been.
#include "containers/record_out.h"
#include "containers/dictionary_attr.h"
#include "containers/dictionary_private.h"
#include "containers/json_stream.h"
#include "kernel/builtin.h"

#include <kiv/kiv_object.h>
#include <kiv/kiv_sysmem.h>

#include <cstring>

namespace kiv::dict {

namespace {

// Takes the entries of a record one at a time and sends them either to a real dictionary or to
// shared arrays that hold many records end to end. target() makes that choice: a given dictionary,
// else the one of the last record begun, else null, which means gather. While gathering, slot()
// finds or adds the entry for a key, and spill() replays the entries into a dictionary when one is
// needed. write() then walks the records in order, passes them to the JSON writer and frees them.
// Entries go to the last record begun, because a record's entries must stay contiguous in the
// shared array.
bool holds_object(kiv_atom_long n, const kiv_atom *av)
{
    for (kiv_atom_long i = 0; i < n; i++)
        if (av[i].type == KIV_A_OBJ)
            return true;
    return false;
}

bool owns(kiv_uint32 flags)
{
    return !(flags & (KIV_DICT_NOFREE | KIV_DICT_NOTOBJ));
}

// As a dictionary entry lets go of its value.
void release(const kiv_atom &a, kiv_uint32 flags)
{
    if (a.type != KIV_A_OBJ || !a.w.o || !owns(flags))
        return;
    if (flags & KIV_DICT_SYSMEM)
        sysmem_freeptr(a.w.o);
    else
        object_free_owned(a.w.o);
}

} // namespace

// ---- the record ----

kiv_dictionary *RecordOut::target() const
{
    if (d_)
        return d_;
    // Needs a record already begun: back() on an empty vector is undefined.
    return f_->records_.back().dict;
}

kiv_dictionary *RecordOut::dict()
{
    if (kiv_dictionary *t = target())
        return t;
    return f_->spill();
}

// (what the inline calls leave: a dictionary's, values holding objects, bad arguments)
void RecordOut::atom_other(kiv_symbol *key, const kiv_atom *a, kiv_atom_long flags)
{
    kiv_dictionary *t = target();
    // Only a usable object value forces the dictionary to be made; a null key or atom leaves a
    // flat record flat and stores nothing.
    if (!t && key && a && a->type == KIV_A_OBJ)
        t = dict();
    if (t)
        dictionary_appendatom_flags(t, key, a, flags);
}

void RecordOut::atoms_other(kiv_symbol *key, kiv_atom_long n, const kiv_atom *av, kiv_atom_long flags)
{
    kiv_dictionary *t = target();
    // The cheap tests come first, so holds_object() is not given a null av. One object among the
    // atoms is enough to turn the whole record into a dictionary.
    if (!t && key && n > 0 && av && holds_object(n, av))
        t = dict();
    if (t)
        dictionary_appendatoms_flags(t, key, n, av, flags);
}

void RecordOut::string(kiv_symbol *key, const char *text)
{
    if (kiv_dictionary *t = target()) {
        dictionary_appendstring(t, key, text);
        return;
    }
    if (!key)
        return;
    FlatRecords &f = *f_;
    const char *s = text ? text : "";
    const size_t n = std::strlen(s);
    const size_t at = f.text_.size();
    // The ending zero is copied too, so write() and spill() can pass a plain pointer into text_.
    // Storing "ab" when text_ holds 10 bytes fills bytes 10 to 12 and gives at = 10, n = 2. An
    // offset is kept, not a pointer, because text_ moves as it grows.
    f.text_.insert(f.text_.end(), s, s + n + 1);
    FlatRecords::Entry &e = f.slot(key);
    e.kind = FlatRecords::Text;
    e.flags = 0;
    e.at = at;
    e.n = n;
}

void RecordOut::dictionary(kiv_symbol *key, kiv_dictionary *sub)
{
    if (kiv_dictionary *t = target()) {
        dictionary_appenddictionary(t, key, sub);
        return;
    }
    if (!key || !is_class(sub, syms().dictionary))
        return;
    // From here the record owns sub: with flags of 0, release() will free it.
    FlatRecords::Entry &e = f_->slot(key, sub);
    e.kind = FlatRecords::Owned;
    e.flags = 0;
    atom_setobj(&e.a, sub);
}

void RecordOut::binbuf(kiv_symbol *key, kiv_binbuf *b)
{
    if (kiv_dictionary *t = target()) {
        dictionary_appendbinbuf(t, key, b);
        return;
    }
    const kiv_atom_long n = b ? binbuf_getnatom(b) : 0;
    if (n <= 0)
        return;
    std::vector<kiv_atom> av(static_cast<size_t>(n));
    kiv_atom_long to = 0, vo = 0, i = 0;
    // The count stored is i, the atoms really read, which may be below n.
    while (i < n && binbuf_getatom(b, &to, &vo, &av[size_t(i)]) == 0)
        i++;
    atoms(key, i, av.data(), 0);
}

void RecordOut::attr_entry(kiv_symbol *key, kiv_symbol *name, void *obj, bool freeze)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    void *attr = nullptr;
    if (attribute_values(obj, name, freeze, &ac, &av, &attr) == 0 && ac > 0) {
        // A single value is stored as a plain atom unless the attribute asks for an array; two or
        // more become an array.
        if (ac == 1 && !values_as_array(attr))
            atom(key, av, KIV_DICT_CLONE);
        else
            atoms(key, ac, av, KIV_DICT_CLONE);
    }
    // The stored entries outlive av: a flat record copies the atoms into its own arrays.
    sysmem_freeptr(av);
}

void RecordOut::attribute(kiv_symbol *key, kiv_symbol *name, void *obj)
{
    if (kiv_dictionary *t = target())
        dictionary_appendattribute(t, key, name, obj);
    else
        attr_entry(key, name, obj, false);
}

void RecordOut::attr_value(kiv_symbol *key, kiv_symbol *name, void *obj)
{
    if (kiv_dictionary *t = target())
        dictionary_appendattr_value(t, key, name, obj);
    else
        attr_entry(key, name, obj, true);
}

// ---- the gathered records ----

FlatRecords::~FlatRecords()
{
    for (Record &r : records_)
        free_record(r);
}

void FlatRecords::reserve(size_t records, size_t entries_each)
{
    // Estimates, not limits: 5 records of 8 entries reserve 40 entries and 40 atoms, and the
    // vectors still grow past that. text_ gets no room here.
    records_.reserve(records);
    entries_.reserve(records * entries_each);
    atoms_.reserve(records * entries_each);
}

void FlatRecords::begin(kiv_symbol *wrapper)
{
    // The record starts as an empty range at the end of entries_: with 12 entries stored, first
    // and end are both 12.
    records_.push_back(Record{wrapper, entries_.size(), entries_.size(), 0, nullptr, false});
}

void FlatRecords::drop()
{
    if (records_.empty())
        return;
    // The objects must be released before the resize, which discards the entries that point to
    // them.
    free_record(records_.back());
    entries_.resize(records_.back().first);
    records_.pop_back();
}

void FlatRecords::whole(kiv_dictionary *entry)
{
    if (entry)
        records_.push_back(Record{nullptr, entries_.size(), entries_.size(), 0, entry, true});
}

// Handles a key whose bit is already set in the record. The bit comes from the key's address, so
// different keys can share it: 0x1000 and 0x1400 both give bit 0. The scan compares the keys
// themselves, and a mere clash of bits ends in a new entry.
FlatRecords::Entry &FlatRecords::slot_had(kiv_symbol *key, const void *keep)
{
    Record &r = records_.back();
    for (size_t i = r.first; i < r.end; i++) {
        Entry &e = entries_[i];
        if (e.key != key)
            continue;
        // the very object stored again stays alive
        if (e.kind == Owned && e.a.w.o != keep)
            release(e.a, e.flags);
        // The caller overwrites the kind, flags and value in place, and must do so before entries_
        // grows again, which could move the entry.
        return e;
    }
    entries_.push_back(Entry{key, Atom, 0, {}, 0, 0});
    r.end = entries_.size();
    return entries_.back();
}

kiv_dictionary *FlatRecords::spill()
{
    Record &r = records_.back();
    kiv_dictionary *d = make(0, 8, false);
    for (size_t i = r.first; i < r.end; i++) {
        const Entry &e = entries_[i];
        // Without a dictionary the loop still runs, to release the owned objects; what was
        // gathered is lost.
        if (!d) {
            if (e.kind == Owned)
                release(e.a, e.flags);
            continue;
        }
        switch (e.kind) {
        case Atom:
        case Owned:
            dictionary_appendatom_flags(d, e.key, &e.a, e.flags);
            break;
        case Atoms:
            // An empty array may have an offset equal to the size of atoms_, so it is not indexed.
            dictionary_appendatoms_flags(d, e.key, kiv_atom_long(e.n), e.n ? &atoms_[e.at] : nullptr, e.flags);
            break;
        case Text:
            dictionary_appendstring(d, e.key, &text_[e.at]);
            break;
        }
    }
    // The range is emptied without releasing anything, since the objects were handed to d. If d is
    // null, the record goes back to gathering, from nothing.
    entries_.resize(r.first);
    r.end = r.first;
    r.keys = 0;
    r.dict = d;
    return d;
}

void FlatRecords::free_record(Record &r)
{
    for (size_t i = r.first; i < r.end; i++)
        if (entries_[i].kind == Owned)
            release(entries_[i].a, entries_[i].flags);
    // Emptying the range and clearing dict let this run twice on a record, as happens when the
    // destructor follows write().
    r.end = r.first;
    if (r.dict)
        freeobject(r.dict);
    r.dict = nullptr;
}

void FlatRecords::write(kiv_jsonwriter *w)
{
    using namespace kiv::json;
    for (size_t i = 0; i < records_.size(); i++) {
        Record &r = records_[i];
        separator(w, kiv_atom_long(i));
        kiv_atom obj;
        // A whole record already contains its wrapper key, so it is written as one value.
        if (r.whole) {
            atom_setobj(&obj, r.dict);
            value(w, obj, true);
            free_record(r);
            continue;
        }
        // (the containers named by addresses inside the record's own place)
        const char *id = reinterpret_cast<const char *>(&r);
        kiv_uint32 outer = 0;
        // When a container does not open, its content and its close are skipped, but the record is
        // still freed.
        if (open_dictionary(w, id, outer)) {
            key(w, r.wrapper);
            if (r.dict) {
                atom_setobj(&obj, r.dict);
                value(w, obj, true);
            } else {
                kiv_uint32 inner = 0;
                // The inner container needs an address different from the outer one's, hence id +
                // 1.
                if (open_dictionary(w, id + 1, inner)) {
                    for (size_t k = r.first; k < r.end; k++) {
                        const Entry &e = entries_[k];
                        key(w, e.key);
                        switch (e.kind) {
                        case Atom:
                        case Owned:
                            value(w, e.a, owns(e.flags));
                            break;
                        case Atoms:
                            items(w, &e, kiv_atom_long(e.n), e.n ? &atoms_[e.at] : nullptr, false);
                            break;
                        case Text:
                            text(w, &text_[e.at]);
                            break;
                        }
                    }
                    close_dictionary(w, inner);
                }
            }
            close_dictionary(w, outer);
        }
        free_record(r);
    }
}

} // namespace kiv::dict
