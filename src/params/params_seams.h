// What the hub will answer for its records, and what the parameter colours need of the object defaults (the "defaults"
// object bound to "defs") and of the styles (the "param_global_style" style
// object), before either exists. The stand-ins keep the values they are
// given, so that the named defaults can be asked for; all of them live in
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

// The object defaults and the style object, or null while they do not exist.
void *params_defaults_object_seam();
void *params_style_object_seam();
// Begins and ends a batch of default changes.
void params_defaults_begin_seam(void *defaults);
void params_defaults_end_seam(void *defaults);
// "initnameddefault" with the class and attribute names.
void params_defaults_initnameddefault_seam(void *defaults, kiv_symbol *classname, kiv_symbol *attr);
// Sets the defaults' attribute "<class>_<attr>" to a colour.
void params_defaults_setcolor_seam(void *defaults, kiv_symbol *key, const double rgba[4]);
// "style_setvalueof" attr "default" r g b a, then the attribute's inheritance record.
void params_style_setdefault_seam(void *style, kiv_symbol *attr, const double rgba[4]);

KIV_BEGIN_DECLS
// The colour last given for a named default ("<class>_<attr>", or the style's
// attribute name): 0, or -1 when none was given.
KIV_EXPORT kiv_err params_nameddefault_value(kiv_symbol *key, double rgba[4]);
KIV_END_DECLS
