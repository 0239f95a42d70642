// Loading patcher files by name.
#pragma once

#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS
/* The patcher loaded from the patcher file of that name (as given, or with
   ".kivpat"), found along the search path; it gets ten arguments: a running
   load number, then up to nine of av, the rest 0. With unique, a patcher
   already loaded from that file is answered instead. Null when not found. */
KIV_EXPORT void *nameload_unique(const char *name, kiv_atom_long ac, kiv_atom *av, char visible, char unique);
/* The next number of the running instance count of loads by name (every
   patcher loaded into a box takes one). */
KIV_EXPORT kiv_atom_long nameload_nextinstance(void);
KIV_END_DECLS
