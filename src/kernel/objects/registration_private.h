// Kernel-internal steps of registration and freeing.
#pragma once

#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_notify.h>

#include "kernel/builtin.h"

#include <atomic>

// Whether s has the shape of a made-up unique name: "u" and nine digits.
bool unique_shape(kiv_symbol *s);
// Takes one retain under the registration lock: true when the object is released.
KIV_EXPORT bool object_release_count(void *x);
void object_register_decrement(void *x);
// Detaches x from every registered object it is attached to (obex free step).
void reg_detach_all(void *x);
// Puts x's registration into the pointer map (which then answers for x) before
// a change that may leave x's info record no longer naming it; nothing for an
// object its info record does not mark registered.
void reg_pointer_entry_keep(void *x);
// Start-up steps.
bool registered_object_tables_make();
kiv_err reg_object_classinit();
// object_notify of an object already known to be live.
kiv_err object_notify_live(void *x, kiv_symbol *message, void *data);
// Steps of freeobject.
bool freeobject_release(void *x);
void freeobject_teardown(void *x);
// Extension-store steps of classes and objects.
struct kiv_methodtable;
kiv_methodtable *obex_methods(void *x, bool create);
kiv_messlist *obex_typedwrapper(void *x, kiv_symbol *s);
void *obex_box(void *x);
void obex_alloc_steps(void *x, kiv_class *c);
kiv_err obex_container_classinit();
