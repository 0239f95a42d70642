// Parameters of box classes and their instances. The parameter attributes and
// per-instance state arrive with the parameter system; until then both calls
// leave classes and objects as they are.
#include "params/params.h"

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
