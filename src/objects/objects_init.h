// The start-up list of the built-in object classes, and the legacy object
// creator bound to "#N".
#pragma once

#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS
// Registers every built-in object class (each class-init once, in order).
KIV_EXPORT void objects_init(void);
// Defines the creator's class and binds its static record to "#N" (once; it
// is entered as a live object). Start-up runs it before the built-in classes
// register, since a box class copies its constructor's codes from it.
KIV_EXPORT kiv_err legacynew_setup(void);
// Adds the creator's messages to the class being defined.
KIV_EXPORT void legacynew_defineclass(void);
KIV_END_DECLS

// Fills the kernel's hooks that the built-in objects answer: the proxies of
// the outlets and the error subscribers of posting (start-up).
void objects_fill_hooks();
