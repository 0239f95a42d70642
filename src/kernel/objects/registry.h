// Kernel-internal parts of the class registry.
#pragma once

#include <kiv/kiv_class.h>

#include "kernel/builtin.h"

// Makes the table of name spaces (kernel start-up); false when it cannot.
bool class_registry_make();
// Turns the registration trace lines on or off (the kernel debug flag).
KIV_EXPORT void class_registry_settrace(bool on);
// Stores c under its name in the name space: 0, or -3 when the name is taken.
kiv_err class_namespace_add(kiv_symbol *name_space, kiv_class *c);
// Finds and loads the external that defines a class name: 0 when loaded, -1
// otherwise. Names that could leave the search folders ("/", "\\", ":", a
// ".." part, a leading ".", control characters, over 511 bytes) are refused
// before any search.
KIV_EXPORT kiv_err class_loadbyname(kiv_symbol *name);
// True when a class name may be searched for as a file.
KIV_EXPORT bool class_name_loadable(const char *name);
