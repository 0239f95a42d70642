// A test entry point of the block allocator: a hook told the size of every
// ordinary block asked for (slab slots are not told), before it is made.
#pragma once

#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS
typedef void (*kiv_sysmem_request_hook)(kiv_atom_long size, void *arg);
// Sets the hook and its argument (a null hook removes it). The hook runs on
// the thread that asks, so it must be thread-safe.
KIV_EXPORT void kiv_sysmem_test_set_request_hook(kiv_sysmem_request_hook hook, void *arg);
KIV_END_DECLS
