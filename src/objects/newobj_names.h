// Routines of the object box that the built-in objects provide: class-name
// completion while the user types, the forwarders of the box's item and
// enumeration calls to its object, and the test for objects without a box view.
#pragma once

#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS
// The registered names of the class table of name_space that match text,
// sorted: mode 0 those that begin with it, mode 1 those that hold it later
// (text of two or more characters), any other mode none. *names and *values
// (the symbol "object" beside each name) are new arrays the caller frees with
// sysmem_freeptr; with no match *count is 0 and both are null. *flag is 0.
KIV_EXPORT void newobj_completion(void *box, kiv_symbol *name_space, const char *text, kiv_atom_long mode,
                                  kiv_atom_long *count, kiv_symbol ***names, kiv_symbol ***values, char *flag);
// Sends the box's object "objectspecific_itemchosen" with n.
KIV_EXPORT void newobj_forward_itemchosen(void *box, kiv_atom_long n);
// Sends the box's object "objectspecific_enumerate" with both arguments.
KIV_EXPORT void newobj_forward_enumerate(void *box, void *a, void *b);
// 1 when x has no "jboxview" entry in its extension store, else 0.
KIV_EXPORT kiv_atom_long newobj_hasnoboxview(void *x);
KIV_END_DECLS
