// Dictionaries and object attributes: storing an attribute's value under a
// key, and giving attributes values from entries.
#include "containers/dictionary_attr.h"
#include "containers/dictionary_private.h"
#include "containers/dictionary_seams.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include <cstring>

using namespace kiv::dict;

kiv_err kiv::dict::attribute_values(void *obj, kiv_symbol *attrname, bool freeze, kiv_atom_long *ac, kiv_atom **av,
                                   void **attr)
{
    // A frozen attribute, one whose "frozen" is not zero, gives its "freezevalue", read from the
    // attribute object and not from obj. In other cases the current value is read by name below.
    if (freeze) {
        void *a = kiv_dict_attr_get(obj, attrname);
        static kiv_symbol *const frozen = gensym("frozen");
        if (a && kiv_dict_attr_getlong(a, frozen)) {
            *attr = a;
            return kiv_dict_attr_getvalueof(a, gensym("freezevalue"), ac, av);
        }
    }
    kiv_err err = kiv_dict_attr_getvalueof(obj, attrname, ac, av);
    *attr = err == 0 ? kiv_dict_attr_get(obj, attrname) : nullptr;
    return err;
}

bool kiv::dict::values_as_array(void *attr)
{
    static kiv_symbol *const array_class = gensym("attr_offset_array");
    return attr && is_class(attr, array_class);
}

namespace {

kiv_err append_values(kiv_dictionary *d, kiv_symbol *key, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    // No values means nothing to store: an entry already under the key stays as it was, and this
    // is no error.
    if (ac <= 0)
        return KIV_ERR_NONE;
    // One value is stored as a plain atom, unless the attribute is an array, whose single value
    // must still come back as an array. Three values go into an atom array in both cases. Objects
    // are cloned, so the entry does not share them with the attribute.
    if (ac == 1 && !values_as_array(attr))
        return dictionary_appendatom_flags(d, key, av, KIV_DICT_CLONE);
    return dictionary_appendatoms_flags(d, key, ac, av, KIV_DICT_CLONE);
}

kiv_err append_attribute(kiv_dictionary *d, kiv_symbol *key, kiv_symbol *attrname, void *obj, bool freeze)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    void *attr = nullptr;
    kiv_err err = attribute_values(obj, attrname, freeze, &ac, &av, &attr);
    if (err == 0)
        append_values(d, key, attr, ac, av);
    // The append has made its own copy of the atoms, so the block can go. av starts as null
    // because a failed read may not set it.
    sysmem_freeptr(av);
    return err;
}

} // namespace

extern "C" KIV_EXPORT kiv_err dictionary_appendattribute(kiv_dictionary *d, kiv_symbol *key, kiv_symbol *attrname,
                                                         void *obj)
{
    return append_attribute(d, key, attrname, obj, false);
}

extern "C" KIV_EXPORT kiv_err dictionary_appendattr_value(kiv_dictionary *d, kiv_symbol *key, kiv_symbol *attrname,
                                                          void *obj)
{
    return append_attribute(d, key, attrname, obj, true);
}

namespace {

// The write of the entry's values (else the class prototype's) into the
// attribute: found (attr) or by name.
kiv_err take_value(kiv_dictionary *d, kiv_symbol *key, void *obj, kiv_symbol *attrname, void *attr)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // The dictionary's own entry comes first. Without a dictionary, or without the key in it, the
    // values are taken from the "prototype" dictionary of the object's class; if that lacks the
    // key too, the attribute is not written.
    if (!d || dictionary_getatoms_ext(d, key, 1, &ac, &av) != 0) {
        static kiv_symbol *const prototype = gensym("prototype");
        auto *proto = static_cast<kiv_dictionary *>(kiv_dict_class_extra_lookup(object_class(obj), prototype));
        if (!proto || dictionary_getatoms_ext(proto, key, 1, &ac, &av) != 0)
            return KIV_ERR_GENERIC;
    }
    return attr ? kiv_dict_attr_setvalueof_found(obj, attr, ac, av) : kiv_dict_attr_setvalueof(obj, attrname, ac, av);
}

} // namespace

extern "C" KIV_EXPORT kiv_err dictionary_getattribute(kiv_dictionary *d, kiv_symbol *key, kiv_symbol *attrname,
                                                      void *obj)
{
    if (!obj || object_isnogood(obj))
        return KIV_ERR_GENERIC;
    return take_value(d, key, obj, attrname, nullptr);
}

kiv_err dictionary_getattribute_found(kiv_dictionary *d, kiv_symbol *key, void *obj, void *attr)
{
    // No name is passed: a non-null attr makes take_value write through the attribute already
    // found.
    return obj && attr ? take_value(d, key, obj, nullptr, attr) : KIV_ERR_GENERIC;
}

kiv_err dictionary_getattribute_found_in(kiv_dictionary *proto, kiv_symbol *key, void *obj, void *attr)
{
    // as take_value when the record lacks key: the class prototype's values
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (!obj || !attr || !proto || dictionary_getatoms_ext(proto, key, 1, &ac, &av) != 0)
        return KIV_ERR_GENERIC;
    return kiv_dict_attr_setvalueof_found(obj, attr, ac, av);
}

namespace {

// Whether the entry's atoms fit the attribute's current value by the style rules.
bool fits(kiv_symbol *style, kiv_atom_long ac, const kiv_atom *av, kiv_atom_long cc, const kiv_atom *cv)
{
    if (ac != cc)
        return false;
    // An "onoff" attribute takes an integer below 2: 1 fits, while 2 or the float 1. does not.
    if (style && std::strcmp(style->name, "onoff") == 0 && ac == 1)
        return av[0].type == KIV_A_LONG && av[0].w.l < 2;
    if (style && std::strcmp(style->name, "rgba") == 0 && ac == 4) {
        // For "rgba" the first atom must be a float, and none of the four may exceed 1.0: 0.2 0.4
        // 0.6 1. fits, 255. 0. 0. 1. does not.
        if (av[0].type != KIV_A_FLOAT)
            return false;
        for (int i = 0; i < 4; i++)
            if (atom_getfloat(&av[i]) > 1.0)
                return false;
        return true;
    }
    // Integers and floats count as the same kind, so 3 fits where 3.5 stands now. Other types must
    // match exactly, place by place.
    auto num = [](int t) { return t == KIV_A_LONG || t == KIV_A_FLOAT; };
    for (kiv_atom_long i = 0; i < ac; i++)
        if (av[i].type != cv[i].type && !(num(av[i].type) && num(cv[i].type)))
            return false;
    return true;
}

} // namespace

// Looks for a value in up to three ways: the key named like the attribute, then, for a "fill"
// attribute, keys that begin with its name, and last a value that fits the attribute's present
// one. Succeeds when a write did.
extern "C" KIV_EXPORT kiv_err dictionary_matchattribute(kiv_dictionary *d, void *obj, kiv_symbol *attrname)
{
    if (!d || !obj || !attrname)
        return KIV_ERR_GENERIC;
    kiv_atom_long nkeys = 0;
    kiv_symbol **keys = nullptr;
    if (dictionary_getkeys(d, &nkeys, &keys) != 0 || nkeys == 0)
        return KIV_ERR_GENERIC;
    kiv_err result = KIV_ERR_GENERIC;
    void *attr = kiv_dict_attr_get(obj, attrname);
    const bool fill = attr && kiv_dict_attr_getlong(attr, gensym("fill")) != 0;
    const size_t nlen = std::strlen(attrname->name);
    bool exact = false;
    for (kiv_atom_long i = 0; i < nkeys && !exact; i++) {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        if (keys[i] == attrname) {
            if (dictionary_getatoms_ext(d, keys[i], 1, &ac, &av) == 0)
                result = kiv_dict_attr_setvalueof(obj, attrname, ac, av);
            // Set even when the values could not be read: a key of the right name ends the search
            // and rules out the guess by value below.
            exact = true;
        } else if (fill && std::strncmp(keys[i]->name, attrname->name, nlen) == 0) {
            // Writes to the attribute named by the key, not to attrname: for "color", a key
            // "color2" sets the attribute "color2". The loop goes on, so several can be set, and
            // result is that of the last write.
            if (dictionary_getatoms_ext(d, keys[i], 1, &ac, &av) == 0 && ac > 0)
                result = kiv_dict_attr_setvalueof(obj, keys[i], ac, av);
        }
    }
    if (!exact && attr) {
        kiv_symbol *style = kiv_dict_attr_getsym(attr, gensym("style"));
        kiv_atom_long cc = 0;
        kiv_atom *cv = nullptr;
        // The present value is the pattern for the comparison; if it cannot be read, nothing is
        // guessed.
        if (kiv_dict_attr_getvalueof(obj, attrname, &cc, &cv) == 0) {
            for (kiv_atom_long i = 0; i < nkeys; i++) {
                kiv_atom_long ac = 0;
                kiv_atom *av = nullptr;
                // The first fitting entry in key order wins, so with two entries that fit, the
                // order of the keys decides.
                if (dictionary_getatoms_ext(d, keys[i], 1, &ac, &av) == 0 && fits(style, ac, av, cc, cv)) {
                    result = kiv_dict_attr_setvalueof(obj, attrname, ac, av);
                    break;
                }
            }
        }
        sysmem_freeptr(cv);
    }
    dictionary_freekeys(d, nkeys, keys);
    return result;
}
