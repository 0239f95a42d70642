/* The shared value types of the Kiv C interface: result codes, symbols and atoms. */
#ifndef KIV_TYPES_H
#define KIV_TYPES_H

#include <stddef.h>
#include <stdint.h>

#include "kiv_export.h"

KIV_BEGIN_DECLS

/* Kernel result code: 0 success, negative on failure. */
typedef int kiv_err;
enum {
    KIV_ERR_NONE = 0,
    KIV_ERR_GENERIC = -1,     /* absent key or index, refused operation */
    KIV_ERR_INVALID_PTR = -2, /* null or invalid argument */
    KIV_ERR_DUPLICATE = -3,   /* name already taken, or missing message arguments */
    KIV_ERR_OUT_OF_MEM = -4
};

typedef int64_t kiv_atom_long;  /* whole number of an atom */
typedef double kiv_atom_float;  /* floating-point number of an atom */
typedef int32_t kiv_int32;      /* the "long" of attributes and legacy fields: 32 bits */
typedef uint32_t kiv_uint32;
typedef int64_t kiv_ptr_int;    /* pointer-sized whole number */

/* Every kernel object starts with the object header (see kiv_object.h). */
typedef struct kiv_object kiv_object;

/* An interned name: one record per text, compared by pointer, never freed.
   Code outside the symbol table only touches these two fields. */
typedef struct kiv_symbol {
    const char *name;   /* NUL-terminated text; never changes */
    kiv_object *thing;  /* object bound to the name, null at first */
} kiv_symbol;

typedef union kiv_word {
    kiv_atom_long l;
    kiv_atom_float f;
    kiv_symbol *s;
    kiv_object *o;
} kiv_word;

/* A tagged value: a 16-bit type code, then an 8-byte aligned value (16 bytes). */
typedef struct kiv_atom {
    int16_t type;
    kiv_word w;
} kiv_atom;

/* Atom types, and the argument-type codes of method entries. */
enum kiv_atom_type {
    KIV_A_END = 0,        /* no value; ends an argument-code list */
    KIV_A_LONG = 1,
    KIV_A_FLOAT = 2,
    KIV_A_SYM = 3,
    KIV_A_OBJ = 4,
    KIV_A_OPTLONG = 5,    /* argument codes only */
    KIV_A_OPTFLOAT = 6,
    KIV_A_OPTSYM = 7,
    KIV_A_GIMME = 8,
    KIV_A_CANT = 9,
    KIV_A_SEMI = 10,      /* message buffers only */
    KIV_A_COMMA = 11,
    KIV_A_DOLLAR = 12,
    KIV_A_DOLLSYM = 13,
    KIV_A_GIMMEBACK = 14, /* argument codes only */
    KIV_A_DEFER = 65,     /* deferred forms, taken as gimme by typed calls */
    KIV_A_USURP = 66,
    KIV_A_DEFER_LOW = 67,
    KIV_A_USURP_LOW = 68
};

/* A method: called with the object first; arguments depend on its entry. */
typedef void *(*kiv_method)(void *, ...);

KIV_END_DECLS

#endif
