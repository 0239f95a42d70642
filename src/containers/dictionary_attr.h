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

// The keys of a dictionary in order, taken when made: in room of its own for
// a few, else as dictionary_getkeys_ordered gives them.
class DictionaryKeys {
public:
    explicit DictionaryKeys(kiv_dictionary *d) : d_(d)
    {
        n_ = dictionary_keys_into(d, room_, kRoom);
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

namespace kiv::dict {

// The values dictionary_appendattribute stores for obj's attribute (with
// freeze, as dictionary_appendattr_value: a frozen attribute's freeze value)
// in *av (the caller's to free), and in *attr the attribute that tells
// whether one value goes as an array (values_as_array).
kiv_err attribute_values(void *obj, kiv_symbol *attrname, bool freeze, kiv_atom_long *ac, kiv_atom **av, void **attr);
bool values_as_array(void *attr);

} // namespace kiv::dict
