// Kernel-internal entry points of the block allocator.
#pragma once

#include <kiv/kiv_sysmem.h>

#include "system/sysmem_slots.h"

// A tracked block like sysmem_newptr's, but size 0 gives an empty block rather
// than null (for whole-file reads of empty files). Null after the failure post.
void *kiv_sysmem_alloc(kiv_atom_long size, bool clear);

KIV_BEGIN_DECLS
// Bytes of the slab slots in use (for the benchmarks' memory figures).
KIV_EXPORT kiv_atom_long kiv_sysmem_slabbytes(void);
KIV_END_DECLS
