/* Message buffers: a growable list of atoms holding messages (an optional
   receiver name, a selector and arguments, separated by semicolons and
   commas), their text form, evaluation, and their files (text, or the binary
   document of type "kivb"). A binbuf has no lock: one thread at a time. */
#ifndef KIV_BINBUF_H
#define KIV_BINBUF_H

#include "kiv_sysmem.h"
#include "kiv_types.h"

KIV_BEGIN_DECLS

typedef struct kiv_binbuf kiv_binbuf;

/* Longest message of binbuf_insert and of one evaluated message. */
#define KIV_BINBUF_MAXMESSAGE 4096

/* An empty binbuf (freed with freeobject); null when memory fails. */
KIV_EXPORT kiv_binbuf *binbuf_new(void);
/* Appends the atoms after converting their symbols in place: ";" and "," to
   separators, "$1".."$9" to dollar atoms, "$" + digit + text to dollar-symbol
   atoms, backslash escapes removed. Types a binbuf cannot hold are skipped.
   0, or -1 when the block cannot grow. binbuf_set empties the binbuf first. */
KIV_EXPORT kiv_err binbuf_append(kiv_binbuf *b, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
KIV_EXPORT kiv_err binbuf_set(kiv_binbuf *b, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
/* Appends one message and a semicolon ("#1".."#9" become dollar atoms); longer
   than 4096 atoms: the warning "message too long" and the message is cut. */
KIV_EXPORT void binbuf_insert(kiv_binbuf *b, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
/* binbuf_insert of atoms built from the format: 'l' int, 'f' double (stored as
   a 32-bit float), 's' symbol, 'o' object; other characters are skipped. */
KIV_EXPORT void binbuf_vinsert(kiv_binbuf *b, const char *fmt, ...);
/* Appends count 32-bit integers of the handle as integer atoms. */
KIV_EXPORT void binbuf_inshandle(kiv_binbuf *b, kiv_handle h, kiv_atom_long count);
/* Reads the atom at the position (type index, value offset; both 0 at the
   start) and advances: 1 at the end, else 0. */
KIV_EXPORT int binbuf_getatom(kiv_binbuf *b, kiv_atom_long *typeoffset, kiv_atom_long *valueoffset, kiv_atom *a);
/* Removes the atoms from position (fromtype, fromvalue) up to, not including,
   position (totype, tovalue), as binbuf_getatom gives them: 0, -1 for a bad range. */
KIV_EXPORT kiv_err binbuf_delete(kiv_binbuf *b, kiv_atom_long fromtype, kiv_atom_long totype,
                                 kiv_atom_long fromvalue, kiv_atom_long tovalue);
/* Empties the binbuf. */
KIV_EXPORT void binbuf_reset(kiv_binbuf *b);
/* Number of atoms held. */
KIV_EXPORT kiv_atom_long binbuf_getnatom(kiv_binbuf *b);
/* The text form into the handle (resized to the text's length; a NUL follows
   inside its capacity); *size receives the length. 0, or 1 when memory fails. */
KIV_EXPORT kiv_err binbuf_totext(kiv_binbuf *b, kiv_handle h, kiv_atom_long *size);
/* Parses len bytes of the text a text handle holds (Mac Roman when not
   UTF-8); a kiv_handle passes as (char **)h. binbuf_text empties the binbuf
   first and keeps separators; binbuf_addtext appends and turns separators
   into the symbols ";" and ",". A null handle reads as empty text. 0, or 1
   when the block cannot grow (the binbuf is then emptied). */
KIV_EXPORT kiv_err binbuf_text(kiv_binbuf *b, char **texthandle, kiv_atom_long len);
KIV_EXPORT kiv_err binbuf_addtext(kiv_binbuf *b, char **texthandle, kiv_atom_long len);
/* The same over len bytes at text. */
KIV_EXPORT kiv_err binbuf_text_ptr(kiv_binbuf *b, const char *text, kiv_atom_long len);
KIV_EXPORT kiv_err binbuf_addtext_ptr(kiv_binbuf *b, const char *text, kiv_atom_long len);
/* Evaluates the messages: "$1".."$9" are the caller's first nine atoms (0
   when missing). Messages go to the receiver until a semicolon; then the atom
   after a semicolon names the receiver. The last message's result, or 0. */
KIV_EXPORT void *binbuf_eval(kiv_binbuf *b, kiv_atom_long ac, const kiv_atom *av, void *receiver);
/* As binbuf_eval with the caller's argument list as it is ("$n" is atom n). */
KIV_EXPORT void *binbuf_make(kiv_binbuf *b, kiv_atom_long ac, const kiv_atom *av, void *receiver);
/* As binbuf_eval with exactly nine argument atoms. */
KIV_EXPORT void *binbuf_eval_args(kiv_binbuf *b, const kiv_atom *args9, void *receiver);
/* When the first atom is the symbol s: the integers that follow as 32-bit
   values in a new handle (other atoms after them: "extra baggage after
   table"); 0, or 1 when the first atom is not s. */
KIV_EXPORT kiv_err binbuf_gethandle(kiv_binbuf *b, kiv_handle *h, kiv_atom_long *count, kiv_symbol *s);
/* 1 when the first atom is "kiv", "#N", "new" or "table". */
KIV_EXPORT int binbuf_isdocument(kiv_binbuf *b);

/* ---- files ---- */

/* Reads a text file or (binary set) a "kivb" document into the emptied binbuf:
   0; -1 for a bad header or memory failure; another non-zero value otherwise. */
KIV_EXPORT kiv_err binbuf_read(kiv_binbuf *b, const char *name, short path, int binary);
/* Writes the binbuf as text or (binary set) as a "kivb" document, through a
   temporary file renamed over the final one: 0, or 1 (the old file kept). */
KIV_EXPORT kiv_err binbuf_write(kiv_binbuf *b, const char *name, short path, int binary);
/* Reads a whole file into a new handle: 0, or 1. */
KIV_EXPORT kiv_err readtohandle(const char *name, short path, kiv_handle *h, kiv_atom_long *size);
/* Reads a whole "kivb" document and evaluates it with the arguments. */
KIV_EXPORT void *bf_singlefast(const char *name, short path, kiv_atom_long ac, const kiv_atom *av);

KIV_END_DECLS

#endif
