/* Atom lists as text and back, and C values packed into atoms and out of them
   by a format string. Numbers never depend on the process locale. */
#ifndef KIV_ATOMTEXT_H
#define KIV_ATOMTEXT_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

/* Flags of atom_gettext. */
enum {
    KIV_GETTEXT_SYM_RAW = 2,       /* symbols as they are: no quotes, no backslashes */
    KIV_GETTEXT_SYM_QUOTE = 4,     /* every symbol in double quotes (wins over 2) */
    KIV_GETTEXT_COMMA_SEP = 8,     /* atoms separated by ", " */
    KIV_GETTEXT_KEEP_ZEROS = 16,   /* floats keep their trailing zeros */
    KIV_GETTEXT_FLOAT_12 = 32,     /* floats with "%.12f" */
    KIV_GETTEXT_FLOAT_2 = 64       /* floats with "%.2f" (when 32 is clear) */
};

/* The atoms as text: 0, or -1 for a negative count, a null array or memory
   failure. When *size is non-zero and *text non-null, the caller's buffer of
   *size bytes is filled (cut to *size - 1 characters); otherwise *text gets a
   new sysmem block of the text's length + 1 bytes, and *size that size. */
KIV_EXPORT kiv_err atom_gettext(kiv_atom_long ac, const kiv_atom *av, kiv_atom_long *size, char **text,
                                kiv_atom_long flags);
/* Parses text into atoms: into the caller's array (at most *ac atoms) when *ac
   and *av are set, else into a new sysmem array (at most 1048576 atoms). *ac
   receives the count. 0, or -4 when the array cannot be made. */
KIV_EXPORT kiv_err atom_setparse(kiv_atom_long *ac, kiv_atom **av, const char *text);
/* Atoms from C values by format codes (c l x d f s z o a A C L X F D S O Z @ b p v);
   into the caller's array when *ac and *av are set, else into a new sysmem
   array of exactly the count. 0, or -4 when the array cannot be made. */
KIV_EXPORT kiv_err atom_setformat(kiv_atom_long *ac, kiv_atom **av, const char *fmt, ...);
/* C values from atoms by format codes (c l x f d s z o a, and the arrays
   A C D F S X O L Z with a 32-bit count); a null pointer skips an atom. 0. */
KIV_EXPORT kiv_err atom_getformat(kiv_atom_long ac, const kiv_atom *av, const char *fmt, ...);

KIV_END_DECLS

#endif
