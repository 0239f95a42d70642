// Kernel start-up internals.
#pragma once

#include <kiv/kiv_types.h>

// The names of the start-up steps in the order kernel_init ran them; null
// past the last. Exported for the start-up order test.
KIV_BEGIN_DECLS
KIV_EXPORT const char *kernel_init_step(int index);
KIV_END_DECLS

// Class-inits of this area, called by kernel_init.
kiv_err method_object_classinit();
kiv_err object_reference_classinit();
