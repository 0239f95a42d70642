// The parameter system's entry points used by class registration and object
// allocation, which the kernel calls through its hooks.
#pragma once

#include <kiv/kiv_class.h>

// Gives a box class with "getvalueof" and "setvalueof" methods its parameter attributes.
void class_parameter_init(kiv_class *c);
// Sets up the parameter state of a new instance of a parameter-capable class.
void object_parameter_init_flags(void *x, kiv_atom_long a, kiv_atom_long b);
// Fills the kernel's parameter hooks with the two above (start-up).
void params_fill_hooks();
