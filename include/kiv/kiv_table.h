/* Named tables: arrays of 32-bit whole numbers held by a "tabledata" object
   bound to the table's name. */
#ifndef KIV_TABLE_H
#define KIV_TABLE_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

/* The handle of the table's values and their count: 0, or -1 (outputs
   untouched) when no "tabledata" object is bound to the name. */
KIV_EXPORT kiv_err table_get(kiv_symbol *name, kiv_int32 ***handle, kiv_atom_long *size);
/* Notifies the table's clients that its values changed ("modified"): 0, or -1
   when no "tabledata" object is bound to the name. */
KIV_EXPORT kiv_err table_dirty(kiv_symbol *name);
/* Kept for old callers: does nothing and returns 0. */
KIV_EXPORT kiv_err tabfromhandle(void *unused);

KIV_END_DECLS

#endif
