// Stand-ins for kernel parts that are not built yet; see pending.h.
#include "kernel/objects/pending.h"

#include <kiv/kiv_eventcontext.h>

#include "kernel/attributes/attr_private.h"
#include "kernel/hooks.h"
#include "kernel/objects/legacy_private.h"
#include "kernel/objects/registration_private.h"

// Forwards calls from classes, objects and dispatch to the kernel routines that do the work,
// adapting arguments and results where the two sides differ. It keeps no state. The one order that
// matters is in freeing: a release that returned true must be followed by the teardown.
kiv_methodtable *kiv_obex_methods_pending(void *x, bool create)
{
    return obex_methods(x, create);
}

kiv_messlist *kiv_obex_typedwrapper_pending(void *x, kiv_symbol *s)
{
    return obex_typedwrapper(x, s);
}

void *kiv_obex_box_pending(void *x)
{
    return obex_box(x);
}

void kiv_object_alloc_obex_pending(void *x, kiv_class *c)
{
    obex_alloc_steps(x, c);
}

kiv_method kiv_attr_method_pending(void *x, kiv_symbol *s, void **attr, bool *is_get)
{
    // Starts at zero, so is_get reads false unless the lookup writes a nonzero value.
    kiv_atom_long get = 0;
    kiv_method m = object_attr_method(x, s, attr, &get);
    if (is_get)
        *is_get = get != 0;
    return m;
}

kiv_messlist *kiv_attr_dispatch_entry_pending(void *x, kiv_symbol *s)
{
    return attr_dispatch_entry(x, s);
}

void *kiv_attr_getdump_pending(void *x, kiv_symbol *s, long ac, kiv_atom *av)
{
    object_attr_getdump(x, s, ac, av);
    return nullptr;
}

void *kiv_attr_setvalueof_pending(void *x, kiv_symbol *s, long ac, kiv_atom *av)
{
    // The pointer carries an error code, not an address, so callers must not dereference it.
    return reinterpret_cast<void *>(kiv_ptr_int(object_attr_setvalueof(x, s, ac, av)));
}

void kiv_object_notify_pending(void *x, kiv_symbol *msg, void *data)
{
    object_notify(x, msg, data);
}

void kiv_class_register_attributes_pending(kiv_class *c, bool box)
{
    attr_class_register_steps(c, box);
}

void kiv_method_object_attributes_pending(kiv_class *c, void *mo, void *previous)
{
    attr_method_object_steps(c, mo, previous);
}

void kiv_class_subclass_attributes_pending(kiv_class *superclass, kiv_class *derived)
{
    attr_class_subclass_steps(superclass, derived);
}

kiv_err kiv_class_dumpout_wrap_pending(kiv_class *c)
{
    return attr_class_dumpout_wrap(c);
}

// With name "obj:box:foo" and foo registered in box, name_space box yields foo's object; another
// name space posts an error and yields null.
void *kiv_registered_lookup_pending(kiv_symbol *name_space, kiv_symbol *name)
{
    return object_findregistered(name_space, name);
}

// On true, kiv_freeing_count stays raised and, for a box class, the global critical section stays
// held until the teardown.
bool kiv_freeobject_release_pending(void *x)
{
    return freeobject_release(x);
}

void kiv_freeobject_teardown_pending(void *x)
{
    eventcontext_forgetobject(x);
    freeobject_teardown(x); // withdraws its clocks and qelems first
}

bool kiv_external_loading_pending(kiv_symbol **filename, short *vol)
{
    // A class definition's current file wins; the hook is asked only without one.
    if (classdef_current_file(filename, vol))
        return true;
    return kiv::kernel_hooks.external_loading(filename, vol);
}

kiv_err kiv_class_loadbyname_search_pending(kiv_symbol *name)
{
    return kiv::kernel_hooks.external_loadbyname(name);
}

const char *kiv_external_extension_pending()
{
    const char *suffix = kiv::kernel_hooks.external_suffix();
    return suffix ? suffix : ".kve64";
}
