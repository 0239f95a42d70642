/* Dictionaries: the kernel's ordered map from symbol keys to atom values, and
   the in-memory form of every document and settings file.

   A dictionary is a kernel object of the class "dictionary". Its entries
   (objects of the class "dictionary_entry") sit in a hash table for lookup and
   in a linked list for insertion order. A new key goes to the end; replacing
   the value of a present key keeps its place. An object value is owned by the
   dictionary (freed with it or when replaced) unless its entry flags have
   KIV_DICT_NOFREE or KIV_DICT_NOTOBJ. String-object values are turned into
   symbols, in the entry itself, by the getters.

   Results are 0 for success and -1 for a null dictionary, an absent key or a
   wrong kind unless said otherwise. No function takes the transaction lock:
   a caller sharing a dictionary between threads brackets its sequence with
   dictionary_transaction_lock and dictionary_transaction_unlock. */
#ifndef KIV_DICTIONARY_H
#define KIV_DICTIONARY_H

#include "kiv_atomarray.h"
#include "kiv_class.h"
#include "kiv_sysmem.h"
#include "kiv_types.h"

KIV_BEGIN_DECLS

typedef struct kiv_dictionary kiv_dictionary;
typedef struct kiv_dictionary_entry kiv_dictionary_entry;
struct kiv_binbuf;

/* Entry flags (the container ownership word). */
enum {
    KIV_DICT_NOFREE = 1,    /* the dictionary only refers to the object */
    KIV_DICT_NOTOBJ = 2,    /* as NOFREE */
    KIV_DICT_SYSMEM = 4,    /* an owned value freed with sysmem_freeptr */
    KIV_DICT_CLONE = 0x2000 /* append only: store a clone of the object */
};

/* Called with each entry and the caller's argument. */
typedef kiv_atom_long (*kiv_dictionary_fn)(kiv_dictionary_entry *entry, void *arg);

/* ---- making, copying and freeing (free with object_free) ---- */

KIV_EXPORT kiv_dictionary *dictionary_new(void);
/* Slot count of the entry table: below 1 gives 59, an even count is raised by one. */
KIV_EXPORT kiv_dictionary *dictionary_new_flags(kiv_atom_long slots);
/* Frees every entry; the table is made again with 59 slots. 0. */
KIV_EXPORT kiv_err dictionary_clear(kiv_dictionary *d);
/* A new dictionary with clones of every entry (see dictionary_clone_to_existing). */
KIV_EXPORT kiv_dictionary *dictionary_clone(kiv_dictionary *d);
/* Clears dest and fills it from src in order: plain values as they are,
   referenced objects as the same object, owned objects as their clones
   ("object_clone"). -1 when either is null or they are the same. */
KIV_EXPORT kiv_err dictionary_clone_to_existing(kiv_dictionary *src, kiv_dictionary *dest);
/* As clone_to_existing without the clear: present keys get the new values. */
KIV_EXPORT kiv_err dictionary_merge_to_existing(kiv_dictionary *src, kiv_dictionary *dest);
/* Copies (by the clone rule) the entries whose keys are in the null-terminated array. */
KIV_EXPORT kiv_err dictionary_copyentries(kiv_dictionary *src, kiv_dictionary *dest, kiv_symbol **keys);
/* Copies every src entry whose key dest lacks. */
KIV_EXPORT kiv_err dictionary_copyunique(kiv_dictionary *dest, kiv_dictionary *src);
/* The class's prototype dictionary (made empty and read-only on first use). */
KIV_EXPORT kiv_dictionary *dictionary_prototypefromclass(kiv_class *c);
/* Adds the prototype entries of the class that dest lacks. */
KIV_EXPORT void dictionary_applyclassprototype(kiv_dictionary *dest, kiv_class *c);

/* ---- adding: a present key keeps its place and gets the new value ---- */

/* -1 for a null atom or when memory fails. With KIV_DICT_CLONE an object is
   stored as its clone (itself with flags 1 when it cannot be cloned). */
KIV_EXPORT kiv_err dictionary_appendatom_flags(kiv_dictionary *d, kiv_symbol *key, const kiv_atom *a,
                                               kiv_atom_long flags);
KIV_EXPORT kiv_err dictionary_appendatom(kiv_dictionary *d, kiv_symbol *key, const kiv_atom *a);
KIV_EXPORT kiv_err dictionary_appendlong(kiv_dictionary *d, kiv_symbol *key, kiv_atom_long value);
KIV_EXPORT kiv_err dictionary_appendfloat(kiv_dictionary *d, kiv_symbol *key, double value);
KIV_EXPORT kiv_err dictionary_appendsym(kiv_dictionary *d, kiv_symbol *key, kiv_symbol *value);
/* The object becomes owned by the dictionary. */
KIV_EXPORT kiv_err dictionary_appendobject(kiv_dictionary *d, kiv_symbol *key, void *obj);
KIV_EXPORT kiv_err dictionary_appendobject_flags(kiv_dictionary *d, kiv_symbol *key, void *obj,
                                                 kiv_atom_long flags);
/* -1 unless the object is a dictionary (an atom array); else stored owned. */
KIV_EXPORT kiv_err dictionary_appenddictionary(kiv_dictionary *d, kiv_symbol *key, void *sub);
KIV_EXPORT kiv_err dictionary_appendatomarray(kiv_dictionary *d, kiv_symbol *key, void *array);
/* A new string object holding a copy of the text. */
KIV_EXPORT kiv_err dictionary_appendstring(kiv_dictionary *d, kiv_symbol *key, const char *text);
/* The atoms (copied; object atoms cloned with KIV_DICT_CLONE) as an atom
   array, even for one atom. */
KIV_EXPORT kiv_err dictionary_appendatoms(kiv_dictionary *d, kiv_symbol *key, kiv_atom_long argc,
                                          const kiv_atom *argv);
KIV_EXPORT kiv_err dictionary_appendatoms_flags(kiv_dictionary *d, kiv_symbol *key, kiv_atom_long argc,
                                                const kiv_atom *argv, kiv_atom_long flags);
/* The atoms of a message buffer; -1 when it is empty. */
KIV_EXPORT kiv_err dictionary_appendbinbuf(kiv_dictionary *d, kiv_symbol *key, struct kiv_binbuf *b);
/* The value of the object's attribute (-1 when it has none). */
KIV_EXPORT kiv_err dictionary_appendattribute(kiv_dictionary *d, kiv_symbol *key, kiv_symbol *attrname,
                                              void *obj);
KIV_EXPORT kiv_err dictionary_appendattr_value(kiv_dictionary *d, kiv_symbol *key, kiv_symbol *attrname,
                                               void *obj);

/* ---- reading ---- */

/* Floats truncated toward zero to 32 bits (-2147483648 outside that range),
   symbol text read as a number ("<text>: bad number" and 0 when none). */
KIV_EXPORT kiv_err dictionary_getlong(kiv_dictionary *d, kiv_symbol *key, kiv_atom_long *value);
KIV_EXPORT kiv_err dictionary_getfloat(kiv_dictionary *d, kiv_symbol *key, double *value);
/* -1 and the empty symbol when the value is no symbol. */
KIV_EXPORT kiv_err dictionary_getsym(kiv_dictionary *d, kiv_symbol *key, kiv_symbol **value);
/* Symbols, string objects and separators as text; other values give "". */
KIV_EXPORT kiv_err dictionary_getstring(kiv_dictionary *d, kiv_symbol *key, const char **value);
KIV_EXPORT kiv_err dictionary_getatom(kiv_dictionary *d, kiv_symbol *key, kiv_atom *value);
/* *obj null first; -1 when the value is no object. */
KIV_EXPORT kiv_err dictionary_getobject(kiv_dictionary *d, kiv_symbol *key, void **obj);
/* -1 and *out null when the value is not a dictionary (an atom array); an
   absent key leaves *out untouched. */
KIV_EXPORT kiv_err dictionary_getdictionary(kiv_dictionary *d, kiv_symbol *key, void **out);
KIV_EXPORT kiv_err dictionary_getatomarray(kiv_dictionary *d, kiv_symbol *key, void **out);
/* The dictionary's own atoms (not a copy): an atom array's storage, else the
   entry's one atom. String objects become symbols when convertstrings. */
KIV_EXPORT kiv_err dictionary_getatoms_ext(kiv_dictionary *d, kiv_symbol *key, kiv_atom_long convertstrings,
                                           kiv_atom_long *argc, kiv_atom **argv);
KIV_EXPORT kiv_err dictionary_getatoms(kiv_dictionary *d, kiv_symbol *key, kiv_atom_long *argc,
                                       kiv_atom **argv);
/* Replaces "#N" placeholders of the value in place by the arguments; the
   former atoms are given back in a new block (*outc, *outv; freed with
   sysmem_freeptr). 1 when anything was replaced (then the block is given),
   else 0 with *outc 0 and *outv null. */
KIV_EXPORT kiv_atom_long dictionary_getatoms_poundargs(kiv_dictionary *d, kiv_symbol *key, kiv_atom_long argc,
                                                       kiv_atom *argv, void *x, void *y,
                                                       kiv_atom_long *outc, kiv_atom **outv);
/* A copy of the atoms: into the caller's array when *argc and *argv are set
   (clipped to *argc), else into a new block. -1 when argc is null. */
KIV_EXPORT kiv_err dictionary_copyatoms(kiv_dictionary *d, kiv_symbol *key, kiv_atom_long *argc,
                                        kiv_atom **argv);
/* The getters with a default stored on failure (the getter's result is returned). */
KIV_EXPORT kiv_err dictionary_getdeflong(kiv_dictionary *d, kiv_symbol *key, kiv_atom_long *value,
                                         kiv_atom_long def);
KIV_EXPORT kiv_err dictionary_getdeffloat(kiv_dictionary *d, kiv_symbol *key, double *value, double def);
KIV_EXPORT kiv_err dictionary_getdefsym(kiv_dictionary *d, kiv_symbol *key, kiv_symbol **value,
                                        kiv_symbol *def);
KIV_EXPORT kiv_err dictionary_getdefstring(kiv_dictionary *d, kiv_symbol *key, const char **value,
                                           const char *def);
KIV_EXPORT kiv_err dictionary_getdefatom(kiv_dictionary *d, kiv_symbol *key, kiv_atom *value,
                                         const kiv_atom *def);
KIV_EXPORT kiv_err dictionary_getdefatoms(kiv_dictionary *d, kiv_symbol *key, kiv_atom_long *argc,
                                          kiv_atom **argv, kiv_atom *def);
KIV_EXPORT kiv_err dictionary_copydefatoms(kiv_dictionary *d, kiv_symbol *key, kiv_atom_long *argc,
                                           kiv_atom **argv, kiv_atom *def);

/* 1 when present (is a dictionary, an atom array, a string object), else 0. */
KIV_EXPORT kiv_atom_long dictionary_hasentry(kiv_dictionary *d, kiv_symbol *key);
KIV_EXPORT kiv_atom_long dictionary_entryisdictionary(kiv_dictionary *d, kiv_symbol *key);
KIV_EXPORT kiv_atom_long dictionary_entryisatomarray(kiv_dictionary *d, kiv_symbol *key);
KIV_EXPORT kiv_atom_long dictionary_entryisstring(kiv_dictionary *d, kiv_symbol *key);
KIV_EXPORT kiv_atom_long dictionary_getentrycount(kiv_dictionary *d);

/* A new array of the keys (table order, or insertion order), freed with
   dictionary_freekeys; null and 0 when empty. -1 for a null out pointer. */
KIV_EXPORT kiv_err dictionary_getkeys(kiv_dictionary *d, kiv_atom_long *count, kiv_symbol ***keys);
KIV_EXPORT kiv_err dictionary_getkeys_ordered(kiv_dictionary *d, kiv_atom_long *count, kiv_symbol ***keys);
KIV_EXPORT void dictionary_freekeys(kiv_dictionary *d, kiv_atom_long count, kiv_symbol **keys);

/* For dictionary_funall callbacks. */
KIV_EXPORT kiv_symbol *dictionary_entry_getkey(kiv_dictionary_entry *e);
KIV_EXPORT void dictionary_entry_getvalue(kiv_dictionary_entry *e, kiv_atom *value);
KIV_EXPORT void dictionary_entry_getvalues(kiv_dictionary_entry *e, kiv_atom_long *argc, kiv_atom **argv);
/* fn(entry, arg) for each entry in insertion order. 0. */
KIV_EXPORT kiv_err dictionary_funall(kiv_dictionary *d, kiv_dictionary_fn fn, void *arg);

/* Sets the object's attribute from the value (or from its class prototype). */
KIV_EXPORT kiv_err dictionary_getattribute(kiv_dictionary *d, kiv_symbol *key, kiv_symbol *attrname,
                                           void *obj);
/* Gives one attribute of the object a value from a fitting entry; -1 when none fits. */
KIV_EXPORT kiv_err dictionary_matchattribute(kiv_dictionary *d, void *obj, kiv_symbol *attrname);

/* Key paths: "a::b[1]::c" walks sub-dictionaries (item N of an array value
   with "[N]"); a final "[N]" picks one item (argc 0 and argv null past the
   end). An absent final key is no error: argc and argv stay as they were.
   -1 with a message in errtext (at least 256 bytes, or null) when a middle
   part fails. */
KIV_EXPORT kiv_err dictionary_get_ex(kiv_dictionary *d, kiv_symbol *key, kiv_atom_long *argc, kiv_atom **argv,
                                     char *errtext);

/* ---- removing ---- */

/* Removes the entry and frees its owned value. */
KIV_EXPORT kiv_err dictionary_deleteentry(kiv_dictionary *d, kiv_symbol *key);
/* Removes the entry, leaving its value alive (the caller's now). */
KIV_EXPORT kiv_err dictionary_chuckentry(kiv_dictionary *d, kiv_symbol *key);

/* ---- other ---- */

/* The JSON text (NUL-terminated) in a new handle owned by the caller; -1 for
   null arguments or when the dictionary cannot be written (too deep, or it
   contains itself). */
KIV_EXPORT kiv_err dictionary_tojson(kiv_dictionary *d, kiv_handle *out);
/* Parses the JSON text into d (its old entries are freed): at most size
   bytes, or up to a NUL within them; size 0 or less: a NUL-terminated text.
   The parse result. d's entries are then read-only like all parsed ones. */
KIV_EXPORT kiv_err dictionary_parsejson(kiv_dictionary *d, kiv_atom_long size, const char *text);
/* Read-only mode of the table and the list: nothing locks while it is on. 0. */
KIV_EXPORT kiv_err dictionary_readonly(kiv_dictionary *d, kiv_atom_long ro);
KIV_EXPORT kiv_err dictionary_transaction_lock(kiv_dictionary *d);
KIV_EXPORT kiv_err dictionary_transaction_unlock(kiv_dictionary *d);
/* Posts one line per entry ("key: %s, type %ld, value %s"). 0. */
KIV_EXPORT kiv_err dictionary_dump(kiv_dictionary *d, kiv_atom_long recurse, kiv_atom_long toconsole);
/* A new dictionary from "@name values..." text. */
KIV_EXPORT kiv_dictionary *dictionary_sprintf(const char *fmt, ...) KIV_PRINTF(1, 2);

/* ---- objects from box descriptions ---- */

KIV_EXPORT void *newobject_fromdictionary(void *patcher, kiv_dictionary *d);
KIV_EXPORT void *newobject_fromboxtext(void *patcher, const char *text);
KIV_EXPORT void *newobject_sprintf(void *patcher, const char *fmt, ...) KIV_PRINTF(2, 3);

/* Class-init of "dictionary" and "dictionary_entry" (called by kernel start-up). */
KIV_EXPORT kiv_err dictionary_classinit(void);

KIV_END_DECLS

#endif
