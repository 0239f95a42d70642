// Class-inits of the kernel containers. Kernel start-up makes the list and
// table classes before the class registry exists and registers them once it
// does; the classes are also made, unregistered, on the first use of their
// constructors, so code that runs earlier still works. A second call of any
// of these does nothing.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS
KIV_EXPORT kiv_err linklist_classinit(void);            // makes "linklist"
KIV_EXPORT kiv_err hashtab_classinit(void);             // makes "hashtab" and "hashtab_entry"
KIV_EXPORT kiv_err container_classes_register(void);    // registers those three in "nobox"
KIV_EXPORT kiv_err quickmap_classinit(void);            // "quickmap" in "nobox"
KIV_EXPORT kiv_err indexmap_classinit(void);            // "indexmap" in "nobox"
KIV_END_DECLS
