// Class-inits of the kernel containers, called once by kernel start-up (a
// second call does nothing). The classes are also made, unregistered, on the
// first use of their constructors, so code that runs earlier still works.
#pragma once

#include <kiv/kiv_export.h>

KIV_BEGIN_DECLS
KIV_EXPORT void linklist_classinit(void);  // "linklist" in "nobox"
KIV_EXPORT void hashtab_classinit(void);   // "hashtab" and "hashtab_entry" in "nobox"
KIV_EXPORT void quickmap_classinit(void);  // "quickmap" in "nobox"
KIV_EXPORT void indexmap_classinit(void);  // "indexmap" in "nobox"
KIV_END_DECLS
