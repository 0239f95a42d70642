// Calls of the dictionaries into other parts (see dictionary_seams.h): the
// attributes, the class extras, the current patcher, and stand-ins answering
// "nothing there" for the parts that do not exist yet.
#include "containers/dictionary_seams.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "containers/hashtab_private.h"
#include "kernel/attr_private.h"
#include "kernel/class_private.h"
#include "kernel/method_gen.h"
#include "kernel/obex_private.h"
#include "system/thread_block.h"

kiv_err kiv_dict_attr_getvalueof(void *obj, kiv_symbol *attrname, kiv_atom_long *ac, kiv_atom **av)
{
    return object_attr_getvalueof(obj, attrname, ac, av);
}

kiv_err kiv_dict_attr_setvalueof(void *obj, kiv_symbol *attrname, kiv_atom_long ac, kiv_atom *av)
{
    return object_attr_setvalueof(obj, attrname, ac, av);
}

kiv_err kiv_dict_attr_setvalueof_found(void *obj, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    return attr_setvalueof_found(obj, attr, ac, av);
}

void *kiv_dict_attr_get(void *obj, kiv_symbol *attrname)
{
    return object_attr_get(obj, attrname);
}

kiv_atom_long kiv_dict_attr_getlong(void *attr, kiv_symbol *property)
{
    return object_attr_getlong(attr, property);
}

kiv_symbol *kiv_dict_attr_getsym(void *attr, kiv_symbol *property)
{
    return object_attr_getsym(attr, property);
}

void *kiv_dict_class_extra_lookup(kiv_class *c, kiv_symbol *name)
{
    return class_extra_lookup(c, name);
}

void kiv_dict_class_extra_store(kiv_class *c, kiv_symbol *name, void *value)
{
    class_extra_storeflags(c, name, value, 0);
}

namespace {

// A patcher that answered it overrides no prototype, while the methods and
// its obex table stand as they were (the stamp also names the table): the
// answer comes from its "defaults" entry, which it then lacked.
struct NoOverride {
    void *patcher;
    uint64_t obex_stamp;
    uint64_t methods;
};
struct NoOverrideTag;
using NoOverrideBlock = kiv::ThreadBlock<NoOverride, 1, NoOverrideTag>;

uint64_t obex_stamp(void *p)
{
    void **slot = obex_slot_of(p, kobj_class(p));
    return slot && *slot ? kiv::ht::stamp_of(static_cast<kiv_hashtab *>(*slot)) : 0;
}

} // namespace

kiv_dictionary *kiv_dict_patcher_prototype(kiv_class *c)
{
    static kiv_symbol *const building = gensym("#P"), *const overridden = gensym("getoverriddenprototype");
    void *p = building->thing;
    if (!c || !jpatcher_is_patcher(p))
        return nullptr;
    NoOverride *none = NoOverrideBlock::made();
    const uint64_t methods = method_gen(), stamp = obex_stamp(p);
    if (none && none->patcher == p && none->methods == methods && none->obex_stamp == stamp)
        return nullptr;
    auto *d = static_cast<kiv_dictionary *>(object_method(p, overridden, c));
    if (none) {
        // an answer given while something changed is not kept
        if (!d && method_gen() == methods && jpatcher_is_patcher(p) && obex_stamp(p) == stamp)
            *none = NoOverride{p, stamp, methods};
        else
            none->patcher = nullptr;
    }
    return d;
}

int kiv_dict_patcher_modernui()
{
    return int(jpatcher_dictionary_modernui(nullptr));
}

kiv_err kiv_dict_class_attr_legacydefault(kiv_class *c, kiv_symbol *attrname, kiv_atom_long *ac,
                                          kiv_atom **av)
{
    static kiv_symbol *const legacydefault = gensym("legacydefault");
    *ac = 0;
    *av = nullptr;
    if (!c || !attrname || !class_attr_attr_get_kept(c, attrname, legacydefault))
        return KIV_ERR_GENERIC;
    kiv_err e = class_attr_attr_getvalueof(c, attrname, legacydefault, ac, av);
    return e == 0 && *ac > 0 ? 0 : KIV_ERR_GENERIC;
}

kiv_dictionary *kiv_dict_from_attrtext(const char *text)
{
    // The text's atoms, read as @-attribute arguments into a new dictionary.
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (!text || atom_setparse(&ac, &av, text) != KIV_ERR_NONE)
        return nullptr;
    kiv_dictionary *d = dictionary_new();
    if (d)
        attr_args_dictionary(d, short(ac > 32767 ? 32767 : ac), av);
    sysmem_freeptr(av);
    return d;
}

