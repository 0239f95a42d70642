/* Atom arrays (class "atomarray": a kernel object owning a resizable array of
   atoms) and atom buffers (a plain counted block of atoms for box and message
   text). Neither has a lock: the owner serialises access. */
#ifndef KIV_ATOMARRAY_H
#define KIV_ATOMARRAY_H

#include "kiv_sysmem.h"
#include "kiv_types.h"

KIV_BEGIN_DECLS

typedef struct kiv_atomarray kiv_atomarray;
struct kiv_binbuf;

/* Flag of an atom array that owns (and frees) the objects of its object atoms. */
#define KIV_ATOMARRAY_FLAG_FREECHILDREN 0x1

/* ---- atom arrays: results 0 or -1 unless said otherwise ---- */

/* A new array with a copy of the atoms (empty for a count of 0 or when memory fails). */
KIV_EXPORT kiv_atomarray *atomarray_new(kiv_atom_long ac, const kiv_atom *av);
/* The array's own count and atoms (not a copy); -1 for a null argument. */
KIV_EXPORT kiv_err atomarray_getatoms(kiv_atomarray *x, kiv_atom_long *ac, kiv_atom **av);
/* A copy as atoms_copy_alloc: into the caller's array when *ac and *av are set. */
KIV_EXPORT kiv_err atomarray_copyatoms(kiv_atomarray *x, kiv_atom_long *ac, kiv_atom **av);
/* Replaces the atoms (in place when the count is unchanged and not 0); -1 when
   memory fails (the array is then empty). */
KIV_EXPORT kiv_err atomarray_setatoms(kiv_atomarray *x, kiv_atom_long ac, const kiv_atom *av);
KIV_EXPORT kiv_err atomarray_appendatom(kiv_atomarray *x, const kiv_atom *a);
KIV_EXPORT kiv_err atomarray_appendatoms(kiv_atomarray *x, kiv_atom_long ac, const kiv_atom *av);
/* -1 for a null argument or an index outside 0..count-1. */
KIV_EXPORT kiv_err atomarray_getindex(kiv_atomarray *x, kiv_atom_long index, kiv_atom *a);
KIV_EXPORT kiv_err atomarray_setindex(kiv_atomarray *x, kiv_atom_long index, const kiv_atom *a);
/* Removes one atom (nothing when the index is not below the count). */
KIV_EXPORT kiv_err atomarray_chuckindex(kiv_atomarray *x, kiv_atom_long index);
KIV_EXPORT kiv_err atomarray_insertatom_front(kiv_atomarray *x, const kiv_atom *a);
/* direction < 0: the atoms after index move down one place; > 0: the atoms
   from index on move up one place, the last one dropped. */
KIV_EXPORT kiv_err atomarray_shift(kiv_atomarray *x, kiv_atom_long index, int direction);
KIV_EXPORT kiv_err atomarray_clear(kiv_atomarray *x);
KIV_EXPORT kiv_atom_long atomarray_getsize(kiv_atomarray *x);
KIV_EXPORT kiv_atom_long atomarray_getflags(kiv_atomarray *x);
KIV_EXPORT kiv_err atomarray_flags(kiv_atomarray *x, kiv_atom_long flags);
/* A new array with a plain copy of the atoms. */
KIV_EXPORT kiv_atomarray *atomarray_duplicate(kiv_atomarray *x);
/* A new array with the same flags, every object atom replaced by the object's
   clone ("object_clone"); one that cannot be cloned leaves a null object atom. */
KIV_EXPORT kiv_atomarray *atomarray_clone(kiv_atomarray *x);
/* Calls fn with each atom's address and arg. */
KIV_EXPORT kiv_err atomarray_funall(kiv_atomarray *x, void (*fn)(kiv_atom *a, void *arg), void *arg);
/* The array as a binary blob in a new handle (*h; the caller frees it):
   symbols as their text; an object atom comes back only while the object is
   still alive in this process (else as a null object). */
KIV_EXPORT kiv_err atomarray_serializeblob(kiv_atomarray *x, kiv_handle *h);
/* Replaces the atoms with those of a blob: 0, -1 for a damaged blob (the
   array unchanged). */
KIV_EXPORT kiv_err atomarray_deserializeblob(kiv_atomarray *x, kiv_atom_long size, const char *data);
/* Copies like atoms_copy_alloc, then replaces object atoms by their clones. */
KIV_EXPORT kiv_err cloneatoms(kiv_atom_long ac, const kiv_atom *av, kiv_atom_long *oc, kiv_atom **ov);

/* ---- atom buffers ---- */

/* One sysmem block: the count, then the atoms (8 + 16 * count bytes, at least 24). */
typedef struct kiv_atombuf {
    kiv_int32 a_argc;
    kiv_int32 a_pad;
    kiv_atom a_argv[1];
} kiv_atombuf;

/* A new atom buffer with a copy of the atoms (a negative count counts as 0). */
KIV_EXPORT kiv_atombuf *atombuf_new(kiv_atom_long ac, const kiv_atom *av);
KIV_EXPORT void atombuf_free(kiv_atombuf *x);
KIV_EXPORT kiv_atom_long atombuf_count(kiv_atombuf *x);
/* Frees *x and parses len bytes of text into a new buffer (all atoms kept). */
KIV_EXPORT kiv_err atombuf_text(kiv_atombuf **x, const char *text, kiv_atom_long len);
/* The text form (as binbuf_totext) into a handle; *size receives its length. */
KIV_EXPORT kiv_err atombuf_totext(kiv_atombuf *x, kiv_handle h, kiv_atom_long *size);
/* Converts the symbol atoms of [first, first + count) as binbuf_append does
   (0 and 0 mean all). */
KIV_EXPORT void atombuf_set(kiv_atombuf *x, kiv_atom_long first, kiv_atom_long count);
/* New buffers with the atoms added at the end, the front, or in place of the
   old ones (the added range converted); the old buffer is freed. */
KIV_EXPORT kiv_err atombuf_append(kiv_atombuf **x, kiv_symbol *s, kiv_atom_long ac, const kiv_atom *av);
KIV_EXPORT kiv_err atombuf_prepend(kiv_atombuf **x, kiv_symbol *s, kiv_atom_long ac, const kiv_atom *av);
KIV_EXPORT kiv_err atombuf_replace(kiv_atombuf **x, kiv_symbol *s, kiv_atom_long ac, const kiv_atom *av);
/* Overwrites atom index: 0, or -1 when the index is not below the count. */
KIV_EXPORT kiv_err atombuf_subst(kiv_atombuf *x, const kiv_atom *a, kiv_atom_long index);
/* Iteration: 1 at the end, else 0 (the atom written, *index advanced). */
KIV_EXPORT int atombuf_firstatom(kiv_atombuf *x, kiv_atom *a);
KIV_EXPORT int atombuf_next(kiv_atombuf *x, kiv_atom_long *index, kiv_atom *a);
/* 0 when empty; else p (1 when the first atom is "patcher" or "p"), plus 2
   when one of the first count-1 atoms is a separator. */
KIV_EXPORT int atombuf_misc(kiv_atombuf *x);
/* Writes at most size atoms in their saved form (separators as symbols,
   escaped symbols, "$n"); the number written. */
KIV_EXPORT kiv_atom_long atombuf_save(kiv_atombuf *x, kiv_atom *out, kiv_atom_long size);
/* Evaluates the buffer as messages with the argument list (0, then the
   caller's atoms); the last message's result. */
KIV_EXPORT void *atombuf_eval(kiv_atombuf *x, kiv_atom_long ac, const kiv_atom *av, void *receiver);
/* Replaces each "#N" placeholder by argument N (unresolved ones by 0); 1 when
   any atom was a placeholder. */
KIV_EXPORT int atombuf_replacepoundargs(kiv_atombuf *x, kiv_atom_long ac, const kiv_atom *av);
/* A new atom buffer with the binbuf's atoms. */
KIV_EXPORT kiv_atombuf *binbuf_toatombuf(struct kiv_binbuf *b);

KIV_END_DECLS

#endif
