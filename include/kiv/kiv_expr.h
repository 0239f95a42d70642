/* Expressions for any object: the language of the "expr" box, compiled once
   with expr_new and evaluated with expr_eval. Nine input slots stand for the
   variables $i1/$f1/$s1 ... $i9/$f9/$s9. */
#ifndef KIV_EXPR_H
#define KIV_EXPR_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

/* Slot-type codes that expr_new writes into the type fields of types[0..8]. */
enum {
    KIV_EXPR_SLOT_NONE = 0,
    KIV_EXPR_SLOT_INT = 1,
    KIV_EXPR_SLOT_FLOAT = 2,
    KIV_EXPR_SLOT_SYMBOL = 3,
    KIV_EXPR_SLOT_SIGNAL = 4
};

/* Compiles the atoms' text into an expression object (freed with
   freeobject) and writes each slot's type code into types[k].type (nine
   atoms); null after "bad expression %s" when the text does not compile. */
KIV_EXPORT void *expr_new(kiv_atom_long ac, kiv_atom *av, kiv_atom *types);
/* Fills the slots from the first ac of the nine atoms (each only when its
   type matches the slot's; slots at or past ac become the whole number 0
   and take only whole numbers from then on), evaluates and writes the
   result: 1, or 0 when the evaluation failed or x is no expression object. */
KIV_EXPORT kiv_err expr_eval(void *x, kiv_atom_long ac, kiv_atom *av, kiv_atom *result);

KIV_END_DECLS

#endif
