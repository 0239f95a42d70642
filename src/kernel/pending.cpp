// Stand-ins for kernel parts that are not built yet; see pending.h.
#include "kernel/pending.h"

// Each function here answers as if its feature were absent, and none keeps any state. Lookups and
// handlers return null, and the void calls do nothing. The status results differ: wrapping dumpout
// succeeds, while a class search by name fails.
kiv_methodtable *kiv_obex_methods_pending(void *, bool)
{
    return nullptr;
}

kiv_messlist *kiv_obex_typedwrapper_pending(void *, kiv_symbol *)
{
    return nullptr;
}

void *kiv_obex_box_pending(void *)
{
    return nullptr;
}

void kiv_object_alloc_obex_pending(void *, kiv_class *)
{
}

kiv_method kiv_attr_method_pending(void *, kiv_symbol *, void **attr, bool *is_get)
{
    // Either output may be null. Those given are cleared, so no stale value is left beside the
    // null method.
    if (attr)
        *attr = nullptr;
    if (is_get)
        *is_get = false;
    return nullptr;
}

kiv_messlist *kiv_attr_dispatch_entry_pending(void *, kiv_symbol *)
{
    return nullptr;
}

void *kiv_attr_getdump_pending(void *, kiv_symbol *, long, kiv_atom *)
{
    return nullptr;
}

void *kiv_attr_setvalueof_pending(void *, kiv_symbol *, long, kiv_atom *)
{
    return nullptr;
}

void kiv_object_notify_pending(void *, kiv_symbol *, void *)
{
}

void kiv_class_register_attributes_pending(kiv_class *, bool)
{
}

void kiv_method_object_attributes_pending(kiv_class *, void *, void *)
{
}

void kiv_class_subclass_attributes_pending(kiv_class *, kiv_class *)
{
}

kiv_err kiv_class_dumpout_wrap_pending(kiv_class *)
{
    // Having nothing to wrap counts as success, not as an error.
    return 0;
}

void *kiv_registered_lookup_pending(kiv_symbol *, kiv_symbol *)
{
    return nullptr;
}

bool kiv_freeobject_release_pending(void *)
{
    return true;
}

void kiv_freeobject_teardown_pending(void *)
{
}

void *kiv_newobj_contained_pending(void *)
{
    return nullptr;
}

bool kiv_external_loading_pending(kiv_symbol **filename, short *vol)
{
    // Both outputs are optional and are reset along with the false result.
    if (filename)
        *filename = nullptr;
    if (vol)
        *vol = 0;
    return false;
}

kiv_err kiv_class_loadbyname_search_pending(kiv_symbol *)
{
    // An error, because a search that loaded nothing must not look like success.
    return -1;
}

const char *kiv_external_extension_pending()
{
    // A string literal, so the caller must not free it.
    return ".kve64";
}
