/* Named dictionaries, dictionary text and the YAML hook.

   A named dictionary is registered in the name space "dictionary"; every
   holder owns one reference. Whoever gets a dictionary from
   dictobj_findregistered_retain or dictobj_register gives it back with
   dictobj_release. Messages carry the atoms "dictionary" and the name, never
   a pointer. */
#ifndef KIV_DICTOBJ_H
#define KIV_DICTOBJ_H

#include "kiv_dictionary.h"
#include "kiv_types.h"

KIV_BEGIN_DECLS

/* ---- the registry ---- */

/* Registers d under *name (a fresh unique name, stored in *name, when it is
   null or empty). The result is the dictionary to go on with: an existing
   dictionary of that name (retained; d is then freed), or null on refusal. */
KIV_EXPORT kiv_dictionary *dictobj_register(kiv_dictionary *d, kiv_symbol **name);
KIV_EXPORT kiv_err dictobj_unregister(kiv_dictionary *d);
/* The dictionary of that name (or reference symbol) with one reference added, or null. */
KIV_EXPORT kiv_dictionary *dictobj_findregistered_retain(kiv_symbol *name);
/* A new unregistered copy of the named dictionary, or null. */
KIV_EXPORT kiv_dictionary *dictobj_findregistered_clone(kiv_symbol *name);
/* Gives back one reference. 0. */
KIV_EXPORT kiv_err dictobj_release(kiv_dictionary *d);
/* The registered name, or null. */
KIV_EXPORT kiv_symbol *dictobj_namefromptr(kiv_dictionary *d);
/* Turns an object atom into a symbol: a dictionary into its reference symbol
   (with flags 1 naming it when needed and adding a reference; else
   "<dictionary-object>" when it has no name), other objects into
   "<atomarray-object>", "<string-object>" or "<other-object>". 1 when the
   atom was replaced, 0 when it was no object atom. */
KIV_EXPORT kiv_atom_long dictobj_atom_safety(kiv_atom *a);
KIV_EXPORT kiv_atom_long dictobj_atom_safety_flags(kiv_atom *a, kiv_atom_long flags);
/* Gives back one reference when the atom holds a dictionary. */
KIV_EXPORT void dictobj_atom_release(kiv_atom *a);
/* Sends atoms out of an outlet with dictionaries turned into names. */
KIV_EXPORT void dictobj_outlet_atoms(void *outlet, kiv_atom_long argc, kiv_atom *argv);
/* 1 when every key of the validator is in the candidate with matching atoms
   (symbols and string objects compared by text; "*" accepts any value). */
KIV_EXPORT kiv_atom_long dictobj_validate(kiv_dictionary *validator, kiv_dictionary *candidate);

/* ---- dictionary text ---- */

/* Dictionary text ("key : value ...", braces for sub-dictionaries) to JSON
   text in a new block the caller frees with sysmem_freeptr. 0. */
KIV_EXPORT kiv_err dictobj_jsonfromstring(kiv_int32 *outlen, char **outjson, const char *text);
/* A new dictionary in *d (one already there is freed) from dictionary text,
   or JSON text when textisjson. 0, -2 for a null d, else the reader's code
   (its error text in *errorstring, a symbol, when given). */
KIV_EXPORT kiv_err dictobj_dictionaryfromstring(kiv_dictionary **d, const char *text, int textisjson,
                                                kiv_atom *errorstring);
KIV_EXPORT kiv_err dictobj_dictionaryfromatoms(kiv_dictionary **d, kiv_atom_long argc, const kiv_atom *argv);
/* The "parse" form: JSON, compressed text, dictionary text as one or several
   atoms. 0, or -1 when there is nothing to read; a failed parse leaves *d unset. */
KIV_EXPORT kiv_err dictobj_dictionaryfromatoms_extended(kiv_dictionary **d, kiv_symbol *msg, kiv_atom_long argc,
                                                        const kiv_atom *argv);
/* The dictionary as dictionary-text atoms, into the caller's block when *argc
   and *argv are set (grown as needed), else a new block (sysmem_freeptr).
   0, or -1 when no atoms resulted. */
KIV_EXPORT kiv_err dictobj_dictionarytoatoms(kiv_dictionary *d, kiv_atom_long *argc, kiv_atom **argv);
/* Resolves a key path "a::b::c" (parts may end in "[N]") to the dictionary
   holding the value and its key; create makes missing sub-dictionaries.
   index (may be null) gets a final "[N]". 0 or -1 (with an error for x). */
KIV_EXPORT kiv_err dictobj_key_parse(void *x, kiv_dictionary *d, const kiv_atom *key, kiv_atom_long create,
                                     kiv_dictionary **targetdict, kiv_symbol **targetkey, kiv_int32 *index);

/* ---- YAML files, through the outside class "yaml" ---- */

/* Makes the "yaml" object and fetches its methods when not done yet. */
KIV_EXPORT void dictionary_yaml_bind(void);
/* 0 with a new dictionary in *d, else non-zero (also when there is no "yaml" class). */
KIV_EXPORT kiv_err dictionary_yaml_read(const char *name, short pathid, kiv_dictionary **d);
KIV_EXPORT kiv_err dictionary_yaml_write(kiv_dictionary *d, const char *name, short pathid);

KIV_END_DECLS

#endif
