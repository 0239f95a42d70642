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

void no_error_subscribers(void *, kiv_symbol *, const char *)
{
}

bool no_error_display(void *, const char *)
{
    return false;
}

char *no_dictionary_text(void *)
{
    return nullptr;
}

} // namespace

constinit kiv::KernelHooks kiv::kernel_hooks = {
    no_class_parameters,
    no_object_parameters,
    no_error_subscribers,
    no_error_display,
    no_dictionary_text,
};
