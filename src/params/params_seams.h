// What the hub will answer for its records, before it exists; both live in
// params_seams.cpp.
#pragma once

#include <kiv/kiv_types.h>

struct kiv_param_object;

// The hub's value entry: a record's new linear value. Until the hub
// exists the record keeps the value (clamped and quantised) and pushes its
// curve into the owner.
void params_hub_value_seam(kiv_param_object *r, double linear);
// A new "param_hub" for hub holder p; null until the hub exists.
void *params_hub_new_seam(void *p);
