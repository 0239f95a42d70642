// Blocks in the slabs' slots, for the kernel's instances and the containers'
// records: freed, sized and resized by sysmem's calls like any other block.
#pragma once

#include <kiv/kiv_sysmem.h>

#include "system/sysmem_slab.h"

#include <atomic>
#include <cstdint>

// A block for an object instance: a slot of the kernel's slabs when one fits
// (not zeroed), else an ordinary block. Null after the failure post. state
// receives the slot's state word (null for an ordinary block).
void *kiv_sysmem_alloc_instance(kiv_atom_long size, std::atomic<uint64_t> **state);
// A block like sysmem_newptr's (sysmem_newptrclear's when clear): a slot of
// the kernel's slabs when one fits, else an ordinary block; either kind is
// freed, sized and resized by sysmem's calls. Null for size 0, and after the
// failure post.
inline void *kiv_sysmem_alloc_slot(kiv_atom_long size, bool clear)
{
    if (size > 0 && size_t(size) <= kiv::slab::kMaxSize)
        if (void *p = kiv::slab::alloc(size_t(size), clear))
            return p;
    return clear ? sysmem_newptrclear(size) : sysmem_newptr(size);
}
