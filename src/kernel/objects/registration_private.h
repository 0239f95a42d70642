// Kernel-internal steps of registration and freeing.
#pragma once

#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_notify.h>

#include <atomic>

// Whether s has the shape of a made-up unique name: "u" and nine digits.
bool unique_shape(kiv_symbol *s);
// The kernel debug flag (trace lines of the registry).
KIV_EXPORT void registry_debug_set(int on);
int registry_debug();
// Takes one retain under the registration lock: true when the object is released.
KIV_EXPORT bool object_release_count(void *x);
void object_register_decrement(void *x);
// Whether object_notify(x, ...) would call nobody: no notify method of x's
// own, no clients, nothing it passes the notification on to.
bool object_notify_reaches_nobody(void *x);
// Detaches x from every registered object it is attached to (obex free step).
void reg_detach_all(void *x);
// Start-up steps.
bool registered_object_tables_make();
kiv_err reg_object_classinit();
// Steps of freeobject.
bool freeobject_release(void *x);
void freeobject_teardown(void *x);
// The same steps for an object without extension store, inlets and outlets
// (nothing retains, names, observes or schedules it): the count of objects
// being freed, and the event contexts that name it.
extern std::atomic<kiv_atom_long> kiv_freeing_count; // objects being freed
inline void freeobject_plain_enter()
{
    kiv_freeing_count.fetch_add(1);
}
// This thread's innermost event context (null when none is current).
extern constinit __attribute__((tls_model("initial-exec"))) thread_local kiv_eventcontext *kiv_eventcontext_current;
inline void freeobject_plain_leave(void *x)
{
    kiv_freeing_count.fetch_sub(1);
    if (kiv_eventcontext_current) // (the current chain is all it searches)
        eventcontext_forgetobject(x);
}
// Extension-store steps of classes and objects.
struct kiv_methodtable;
kiv_methodtable *obex_methods(void *x, bool create);
kiv_messlist *obex_typedwrapper(void *x, kiv_symbol *s);
void *obex_box(void *x);
void obex_alloc_steps(void *x, kiv_class *c);
kiv_err obex_container_classinit();
