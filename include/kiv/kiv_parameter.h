/* Parameters: any object can declare itself a parameter; its settings and
   value then live in a record of the class "param_object" kept in its
   extension store, made when its "parameter_enable" attribute is switched
   on. */
#ifndef KIV_PARAMETER_H
#define KIV_PARAMETER_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

/* Declares x a parameter of a type (-1: none given) before its attributes
   are processed; flags bit 0: the type is fixed. -1 for an object that is
   not live or has no extension store, else 0. */
KIV_EXPORT kiv_int32 object_parameter_init_flags(void *x, kiv_atom_long type, kiv_atom_long flags);
/* The same with flags 0. */
KIV_EXPORT kiv_int32 object_parameter_init(void *x, kiv_atom_long type);
/* Called from the owner's free method, and when parameter mode goes off:
   the record lets go of x and its "valueof" attribute is deleted. */
KIV_EXPORT void object_parameter_free(void *x);
/* 1 when x's host-device context is an object of "kivtilde_plugdevice". */
KIV_EXPORT unsigned char object_parameter_is_in_kivtilde(void *x);
/* 1 when x's host-device context is a "kfl_device" or a "liveowner". */
KIV_EXPORT unsigned char object_parameter_is_in_Live(void *x);

KIV_END_DECLS

#endif
