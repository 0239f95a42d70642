// Giving an object's attribute its value from a dictionary entry once the
// attribute has been found.
#pragma once

#include <kiv/kiv_dictionary.h>

// dictionary_getattribute(d, key, name, obj) for the attribute attr that
// object_attr_get(obj, name) has just answered, where name is attr's own
// name and obj is live: the same value, write, dirty mark and notification.
kiv_err dictionary_getattribute_found(kiv_dictionary *d, kiv_symbol *key, void *obj, void *attr);
