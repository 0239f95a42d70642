// Giving an object's attribute its value from a dictionary entry once the
// attribute has been found; a dictionary's keys into the caller's room.
#pragma once

#include <kiv/kiv_dictionary.h>

// dictionary_getattribute(d, key, name, obj) for the attribute attr that
// object_attr_get(obj, name) has just answered, where name is attr's own
// name and obj is live: the same value, write, dirty mark and notification.
kiv_err dictionary_getattribute_found(kiv_dictionary *d, kiv_symbol *key, void *obj, void *attr);

// The keys of d in order into out when it has room for them all (the
// count, as dictionary_getkeys_ordered gives); else only the count (more
// than room), nothing written.
kiv_atom_long dictionary_keys_into(kiv_dictionary *d, kiv_symbol **out, kiv_atom_long room);
// dictionary_keys_into, for a record left pending by its merge: the keys as
// the merge read them, while it is unchanged since.
KIV_EXPORT kiv_atom_long dictionary_record_keys_into(kiv_dictionary *d, kiv_symbol **out, kiv_atom_long room);
// As dictionary_keys_into, with each key's entry into entries.
kiv_atom_long dictionary_entries_into(kiv_dictionary *d, kiv_symbol **keys, kiv_dictionary_entry **entries,
                                      kiv_atom_long room);
// dictionary_getatoms_ext(d, key, 1, ...) for the entry e that
// dictionary_entries_into gave for key, while d has had no entry added or
// taken out since.
kiv_err dictionary_entry_getatoms(kiv_dictionary_entry *e, kiv_atom_long *argc, kiv_atom **argv);

// The keys of a dictionary in order, taken when made: in room of its own for
// a few, else as dictionary_getkeys_ordered gives them.
class DictionaryKeys {
public:
    explicit DictionaryKeys(kiv_dictionary *d) : d_(d)
    {
        n_ = dictionary_record_keys_into(d, room_, kRoom);
        if (n_ > kRoom) {
            keys_ = nullptr;
            n_ = 0;
            dictionary_getkeys_ordered(d, &n_, &keys_);
        }
    }
    ~DictionaryKeys()
    {
        if (keys_ != room_)
            dictionary_freekeys(d_, n_, keys_);
    }
    DictionaryKeys(const DictionaryKeys &) = delete;
    DictionaryKeys &operator=(const DictionaryKeys &) = delete;
    kiv_atom_long size() const { return n_; }
    kiv_symbol *operator[](kiv_atom_long i) const { return keys_[i]; }

private:
    static constexpr kiv_atom_long kRoom = 32;
    kiv_dictionary *d_;
    kiv_symbol *room_[kRoom];
    kiv_symbol **keys_ = room_;
    kiv_atom_long n_ = 0;
};

// ---- box records that leave their class prototype's entries in the prototype ----
//
// A box record made for one box and freed once the box is made is seen by
// no one but the box's constructor. While it is marked (UnkeptRecord), the
// merge of the class prototype into it (dictionary_applyclassprototype_record)
// leaves the entries it lacks in the class's prototype, when the class has
// said that its constructor reads exactly those keys through the calls
// below; anything else that reads or extends the record first completes the
// merge (dictionary_record_complete), so it sees the record the plain merge
// makes. Each value is the prototype's own, read where the record's would be.

// The class whose constructor reads its record through dictionary_record_*;
// keys: the prototype keys it reads no other way.
void dictionary_prototype_readers(kiv_class *c, kiv_symbol *const *keys, int n);

// Marks d, for the scope, as a record no one keeps.
class KIV_EXPORT UnkeptRecord {
public:
    explicit UnkeptRecord(kiv_dictionary *d);
    ~UnkeptRecord();
    UnkeptRecord(const UnkeptRecord &) = delete;
    UnkeptRecord &operator=(const UnkeptRecord &) = delete;

private:
    kiv_dictionary *previous_;
};

// dictionary_applyclassprototype(d, c) for a record of new arguments.
KIV_EXPORT void dictionary_applyclassprototype_record(kiv_dictionary *d, kiv_class *c);
// dictionary_getatoms(d, key, ...) of the merged record.
kiv_err dictionary_record_getatoms(kiv_dictionary *d, kiv_symbol *key, kiv_atom_long *ac, kiv_atom **av);
// The keys of a record left in the prototype, in the order the merge would
// append them, and that prototype (n 0 for any other dictionary).
struct KIV_EXPORT RecordPending {
    static constexpr int kRoom = 12;
    kiv_symbol *keys[kRoom];
    int n = 0;
    kiv_dictionary *proto = nullptr;
    explicit RecordPending(kiv_dictionary *d);
    bool has(kiv_symbol *key) const
    {
        for (int i = 0; i < n; i++)
            if (keys[i] == key)
                return true;
        return false;
    }
};
// dictionary_getattribute_found of a key a record left in proto.
kiv_err dictionary_getattribute_found_in(kiv_dictionary *proto, kiv_symbol *key, void *obj, void *attr);
// Appends what the merge left in the prototype, now.
void dictionary_record_complete(kiv_dictionary *d);
// True when d is the record of a box of class c being made that its merge
// left pending, having found that none of its keys (keys, n of them, as they
// were then) nor of those it left pending has a legacy default, and nothing
// such an answer reads has changed since.
bool dictionary_record_lacks_legacydefaults(kiv_dictionary *d, kiv_class *c, kiv_symbol *const *keys,
                                            kiv_atom_long n);
// dictionary_record_lacks_legacydefaults for the record's keys as they are,
// known without reading them while the record is unchanged since its merge
// (false when unsure: ask with its keys).
KIV_EXPORT bool dictionary_record_still_lacks_legacydefaults(kiv_dictionary *d, kiv_class *c);
// Forgets what was left in the prototype: the record is no longer read.
KIV_EXPORT void dictionary_record_done(kiv_dictionary *d);

namespace kiv::dict {

// The values dictionary_appendattribute stores for obj's attribute (with
// freeze, as dictionary_appendattr_value: a frozen attribute's freeze value)
// in *av (the caller's to free), and in *attr the attribute that tells
// whether one value goes as an array (values_as_array).
kiv_err attribute_values(void *obj, kiv_symbol *attrname, bool freeze, kiv_atom_long *ac, kiv_atom **av, void **attr);
bool values_as_array(void *attr);

} // namespace kiv::dict
