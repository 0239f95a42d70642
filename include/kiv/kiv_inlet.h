/* Inlets. An object's leftmost inlet is the object itself; every further
   inlet is an inlet record in the object's inlet chain (second inlet first).
   A typed record maps one incoming message onto one method of its destination
   (an "int" at intin(x, 1) calls "in1"); an untyped record passes every
   message on. Inlets are passed as void *. */
#ifndef KIV_INLET_H
#define KIV_INLET_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

/* Untyped for a null name; the method name is the type. Head of the chain:
   of records made one after another the last is the leftmost of them. */
KIV_EXPORT void *inlet_new(void *owner, const char *name);
/* n from 1 to 9: "int" records calling "in1".."in9", "float" records calling
   "ft1".."ft9"; null (with an error) for any other n. */
KIV_EXPORT void *intin(void *owner, short n);
KIV_EXPORT void *floatin(void *owner, short n);
/* The general form; null names give an untyped record. */
KIV_EXPORT void *inlet4(void *owner, void *destination, const char *type, const char *method);
KIV_EXPORT void *inlet_append(void *owner, void *destination, kiv_symbol *type, kiv_symbol *method);
KIV_EXPORT void *inlet_insert_after(void *owner, void *destination, kiv_symbol *type, kiv_symbol *method,
                                    void *previous);
/* Number of inlets, the object's own leftmost one included unless its class
   has the no-inlet byte; 0 when the chain is headed by the obex placeholder. */
KIV_EXPORT kiv_atom_long inlet_count(void *owner);
/* 0 gives the owner, 1 the first record ...; null past the end. */
KIV_EXPORT void *inlet_nth(void *owner, kiv_atom_long n);
/* A "float" method that calls the object's "int" method with f truncated. */
KIV_EXPORT void *inlet_floattoint(void *x, double f);
/* A new destination; its method is looked up again by the record's method name. */
KIV_EXPORT void inlet_to(void *inlet, void *destination);
/* Asks the owner's patcher to free the cords to the inlet, then frees it. */
KIV_EXPORT void inlet_delete(void *inlet);
/* The record's destination, owner and type (null when untyped). */
KIV_EXPORT void *inlet_destination(void *inlet);
KIV_EXPORT void *inlet_owner(void *inlet);
KIV_EXPORT kiv_symbol *inlet_type(void *inlet);

KIV_END_DECLS

#endif
