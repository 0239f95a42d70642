/* Atoms: setters, getters, type tests, temporary arrays and plain text forms.
   Every function tolerates a null atom pointer. */
#ifndef KIV_ATOM_H
#define KIV_ATOM_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

/* ---- setters: store value and type; 0, or -2 for a null atom ---- */

KIV_EXPORT kiv_err atom_setlong(kiv_atom *a, kiv_atom_long b);
KIV_EXPORT kiv_err atom_setfloat(kiv_atom *a, double b);
KIV_EXPORT kiv_err atom_setsym(kiv_atom *a, kiv_symbol *s);
KIV_EXPORT kiv_err atom_setobj(kiv_atom *a, void *o);

/* ---- getters ---- */

/* The type code; 0 for a null atom. */
KIV_EXPORT int atom_gettype(const kiv_atom *a);
/* Integers as they are; floats truncated toward zero to 32 bits (-2147483648
   outside that range or NaN); symbol text parsed as a whole number, posting
   the warning "<text>: bad number" and giving 0 when nothing parses. */
KIV_EXPORT kiv_atom_long atom_getlong(const kiv_atom *a);
/* Floats as they are; integers converted; symbol text parsed as a 32-bit float
   ("<text>: bad number" and 0 when nothing parses). */
KIV_EXPORT double atom_getfloat(const kiv_atom *a);
/* The symbol; the text of a string object as a symbol; else the empty symbol. */
KIV_EXPORT kiv_symbol *atom_getsym(const kiv_atom *a);
/* The pointer of an object atom, else null. */
KIV_EXPORT void *atom_getobj(const kiv_atom *a);
/* A colour byte: integers clamped to 0..255, floats times 255 clamped; else 0. */
KIV_EXPORT int atom_getcharfix(const kiv_atom *a);

/* Store atom i of the count through the matching getter and return 0; -1 when
   the out pointer or atoms are null or i is not below the count (the output
   is then left untouched). */
KIV_EXPORT kiv_err atom_arg_getlong(kiv_atom_long *c, kiv_atom_long idx, kiv_atom_long ac, const kiv_atom *av);
KIV_EXPORT kiv_err atom_arg_getdouble(double *c, kiv_atom_long idx, kiv_atom_long ac, const kiv_atom *av);
KIV_EXPORT kiv_err atom_arg_getfloat(float *c, kiv_atom_long idx, kiv_atom_long ac, const kiv_atom *av);
KIV_EXPORT kiv_err atom_arg_getsym(kiv_symbol **c, kiv_atom_long idx, kiv_atom_long ac, const kiv_atom *av);

/* ---- type tests: 1 when the atom holds a live object of that class ---- */

KIV_EXPORT int atomisstring(const kiv_atom *a);
KIV_EXPORT int atomisdictionary(const kiv_atom *a);
KIV_EXPORT int atomisatomarray(const kiv_atom *a);

/* Same symbol; integers or floats by value; an integer and a float when the
   float truncates to it with a fractional part below 0.001. Objects are never
   equal. */
KIV_EXPORT int atom_equals(const kiv_atom *a, const kiv_atom *b);

/* ---- temporary arrays (sysmem blocks, freed with sysmem_freeptr) ---- */

/* Uses the caller's array when *ac and *av are set (*alloc 0); else allocates
   one atom (*ac 1, *alloc 1). -4 when memory fails, -2 for null pointers. */
KIV_EXPORT kiv_err atom_alloc(kiv_atom_long *ac, kiv_atom **av, char *alloc);
/* With a caller array: -1 when *ac is below n, else *ac = n. Without: allocates
   n atoms, *ac = n, *alloc 1. -4 when memory fails. */
KIV_EXPORT kiv_err atom_alloc_array(kiv_atom_long n, kiv_atom_long *ac, kiv_atom **av, char *alloc);
/* With a caller array copies min(n, *ac) atoms; without, allocates and copies
   n. *ac receives the count. -1 on failure or a missing out pointer. */
KIV_EXPORT kiv_err atoms_copy_alloc(kiv_atom_long n, const kiv_atom *src, kiv_atom_long *ac, kiv_atom **av);
/* A new array of `needed` atoms when that is above the stack array's size,
   else the stack array (null when memory fails). */
KIV_EXPORT kiv_atom *atom_dynamic_start(const kiv_atom *static_array, kiv_atom_long static_count,
                                        kiv_atom_long needed);
/* Frees the array when it is not the stack array. */
KIV_EXPORT void atom_dynamic_end(const kiv_atom *static_array, kiv_atom *request_array);

/* ---- text forms ---- */

/* The plain text of an atom, in a per-thread buffer of 32768 bytes that the
   next call on the same thread overwrites: ";", ",", the symbol's text, an
   object's class name ("NULL" for a null object), integers "%lld", floats
   "%.2f", "$n", "$text", "(end)" for type 0, "?" for anything else. */
KIV_EXPORT const char *atom_string(const kiv_atom *a);
/* As atom_string for a type code and a pointer to the value; floats and codes
   without a text form give "?". */
KIV_EXPORT const char *atom_text_bytype(int type, const void *value);
/* Appends the posting form of the atom to the NUL-terminated text: "text ",
   "n ", "%f ", "$n " or "$text"; other types append nothing. Returns the new
   length. The caller's buffer must hold the result; program code uses the
   sized form, which cuts what does not fit a buffer of `size` bytes. */
KIV_EXPORT size_t postatom_imp(const kiv_atom *a, char *text);
KIV_EXPORT size_t postatom_imp_sized(const kiv_atom *a, char *text, size_t size);
/* Writes every atom's posting form into text without the last trailing blank;
   returns the length. The caller's buffer must hold it (the sized form cuts
   to size bytes). */
KIV_EXPORT kiv_atom_long atoms_totext(char *text, kiv_atom_long ac, const kiv_atom *av);
KIV_EXPORT kiv_atom_long atoms_totext_sized(char *text, size_t size, kiv_atom_long ac, const kiv_atom *av);
/* Reads the whole text into atoms with the current atom reader (the legacy one
   while its switch is on); *ac receives and the result is the count. The
   caller's array must be large enough (the sized form reads at most `max`). */
KIV_EXPORT kiv_atom_long atoms_fromtext(const char *text, kiv_atom_long *ac, kiv_atom *av);
KIV_EXPORT kiv_atom_long atoms_fromtext_sized(const char *text, kiv_atom_long max, kiv_atom_long *ac,
                                              kiv_atom *av);

/* Replaces a "#d..." or "$d..." placeholder in one atom by argument d of the
   list (marker '#' or '$'). Unresolved placeholders become the symbol "#d"
   when keep_unresolved is set, else 0. A replaced string object is freed
   unless keep_string is set. 1 when the atom was a candidate, else 0. */
KIV_EXPORT int atom_substitute_arg(kiv_atom *a, kiv_atom_long argc, const kiv_atom *argv, char marker,
                                   int keep_unresolved, int keep_string);

KIV_END_DECLS

#endif
