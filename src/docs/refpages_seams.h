// What the reference-page rules ask of the application's name tables.
#pragma once

#include <kiv/kiv_types.h>

#include <cstddef>

// The file that defines a class (at most 255 characters) into file; false
// when the name table does not know it.
bool refpage_nametab_lookup(kiv_symbol *name, char *file, size_t size);
// True when the second name table records the file as made by "mc.wrapper~".
bool refpage_nametab_is_mcwrapped(const char *file);
