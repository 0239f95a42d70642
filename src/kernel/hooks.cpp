// The kernel's hooks as they stand until the rooms above fill them: the
// answers of a kernel without those rooms.
#include "kernel/hooks.h"

namespace {

void no_class_parameters(kiv_class *)
{
}

void no_object_parameters(void *, kiv_atom_long, kiv_atom_long)
{
}

} // namespace

constinit kiv::KernelHooks kiv::kernel_hooks = {
    no_class_parameters,
    no_object_parameters,
};
