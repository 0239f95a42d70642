// Parameters of box classes and their instances. The parameter attributes and
// per-instance state arrive with the parameter system; until then both calls
// leave classes and objects as they are.
#include "params/params.h"

#include "kernel/hooks.h"

void class_parameter_init(kiv_class *c)
{
    (void)c;
}

void object_parameter_init_flags(void *x, kiv_atom_long a, kiv_atom_long b)
{
    (void)x;
    (void)a;
    (void)b;
}

void params_fill_hooks()
{
    kiv::kernel_hooks.class_parameter_init = class_parameter_init;
    kiv::kernel_hooks.object_parameter_init = object_parameter_init_flags;
}
