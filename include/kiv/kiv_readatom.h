/* The atom text readers: one atom at a time out of message text, and the
   helpers that tidy the digits of a printed float. */
#ifndef KIV_READATOM_H
#define KIV_READATOM_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

/* Size of the word buffer every reader takes; a word keeps at most
   KIV_READATOM_WORDSIZE - 1 characters (the rest of a longer word is skipped). */
#define KIV_READATOM_WORDSIZE 32768

/* Option bits of readatom_flags. */
enum {
    KIV_READATOM_NOCOMMA = 1, /* "," is an ordinary character */
    KIV_READATOM_NOSEMI = 2   /* ";" is an ordinary character */
};

/* Reads the next atom of text[*pos .. len) (the text also ends at a NUL) and
   moves *pos past it: non-zero when an atom was read, 0 at the end. White
   space is skipped; ";" and "," alone are separator atoms; a backslash takes
   the next character literally; double quotes keep white space, ";" and ","
   and make the word a symbol; "$d" is a dollar atom and "$d" followed by a
   character other than 1..9 a dollar-symbol atom; decimal or "0x" hexadecimal
   digits give a whole number, digits with one point a float, anything else a
   symbol. `word` must hold KIV_READATOM_WORDSIZE bytes. */
KIV_EXPORT int readatom_flags(char *word, const char *text, kiv_atom_long *pos, kiv_atom_long len,
                              kiv_atom *ap, int flags);
/* The older reader, with the same arguments and word rules; it also takes
   numbers written with an exponent ("1e-05") as floats. */
KIV_EXPORT int readatom_legacy(char *word, const char *text, kiv_atom_long *pos, kiv_atom_long len,
                               kiv_atom *ap, int flags);
/* The process-wide switch that makes readatom and the kernel's text parsers
   use readatom_legacy; the setter returns the old value. */
KIV_EXPORT int readatom_setlegacy(int on);
KIV_EXPORT int readatom_getlegacy(void);
/* Reads the next atom of (*text)[*pos .. end) with the reader the switch
   selects and no option bits; as readatom_flags otherwise. */
KIV_EXPORT int readatom(char *word, const char **text, kiv_atom_long *pos, kiv_atom_long end, kiv_atom *ap);

/* Tidies the digits after a decimal point (at least five of them) that carry a
   printing artefact: "x99.." rounds the first digit up, "xy9[89].." the second,
   "x00.." and "xy00.." cut the fraction short. Returns 1 when rounding up
   carried into the integer part (the digits are then "0"), else 0. */
KIV_EXPORT int float_text_roundartefact(char *digits);
/* Raises the magnitude of the integer part of a number text by one ("129.5"
   gives "130.5", "-99" gives "-100"); sign is the number's sign (a "-" in
   front of the digits is kept either way). The caller's buffer must hold one
   character more than the text; the sized form checks a buffer of `size`
   bytes. 0, or -1 when there are no digits or no room for one more. */
KIV_EXPORT kiv_err float_text_incrementint(char *text, int sign);
KIV_EXPORT kiv_err float_text_incrementint_sized(char *text, size_t size, int sign);

KIV_END_DECLS

#endif
