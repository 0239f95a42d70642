/* Typed method calls by argument pattern: a method called with converted
   atoms in their natural form, words for whole numbers, symbols and objects,
   doubles for floats. */
#ifndef KIV_TYPEDCALL_H
#define KIV_TYPEDCALL_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

/* fn(x, a1, ..., an) and fn(a1, ..., an) with the values of the count atoms:
   every mix of words and floats for one to four arguments, and five to eight
   words. Any other pattern posts "%s: %d: unknown argument combination" with
   the selector and the pattern (one hexadecimal digit per argument, 2 for a
   float, 1 otherwise, the first in the lowest digit) and calls nothing;
   the result is then 0. Without atoms the caller calls fn itself. */
KIV_EXPORT void *typedcall_object(kiv_method fn, void *x, kiv_symbol *s, kiv_atom_long count, const kiv_atom *av);
KIV_EXPORT void *typedcall_new(kiv_method fn, kiv_symbol *s, kiv_atom_long count, const kiv_atom *av);

KIV_END_DECLS

#endif
