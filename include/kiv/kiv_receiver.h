/* The application receiver: the object bound to the symbol "kiv" (class
   "kiv" in "nobox"), to which start-up files, text preferences, patchers and
   menus send the application's settings and service messages; the name table
   of object classes and their files; the key commands; help categories; the
   legacy memory handles and the no-loadbang-disable flag. */
#ifndef KIV_RECEIVER_H
#define KIV_RECEIVER_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

struct kiv_class;
struct kiv_atomarray;

/* Makes the receiver once (its class, the object-creation receiver "#N",
   the kernel's "dll" class and the placeholder bound to "torrel" and "trq") and binds
   it to "kiv": 0, non-zero when it cannot be made. Start-up calls it. */
KIV_EXPORT kiv_err kiv_setup(void);
/* Registers the classes "kiv" and "torreldummy" and makes the
   system-information dictionary bound to "#kiv:supportinfo" (once). */
KIV_EXPORT kiv_err kiv_initclass(void);
/* Makes the system-information dictionary ("version", "platform", "arch",
   "osversion") and binds "#kiv:supportinfo" to it, once. */
KIV_EXPORT void supportinfo_make(void);

/* ---- exported calls ---- */

/* The no-loadbang-disable flag: while set, holding Ctrl and Shift does not
   skip loadbangs. The setter stores the value as it is. */
KIV_EXPORT char noloadbangdisable_get(void);
KIV_EXPORT void noloadbangdisable_set(char value);
/* A handle (a kiv_handle record, data pointer first) of size bytes and
   capacity max(size, 16); null for a negative size or when memory fails. */
KIV_EXPORT char **newhandle(kiv_int32 size);
/* Sets the handle's length, doubling its capacity as needed (the contents
   are kept): 0, or -1 for a null handle, a negative size or when memory
   fails (the handle is then left as it was). */
KIV_EXPORT short growhandle(char **h, kiv_int32 size);
KIV_EXPORT void disposhandle(char **h);

/* ---- the name table ---- */

/* Lists a class under the file (without extension) that implements it, with
   the name of its help and reference documents (the file name when help is
   null or the empty symbol) and an extra name. A later entry of a class
   replaces its earlier one for lookups by class; both stay in their files'
   lists. */
KIV_EXPORT void nametab_add(kiv_symbol *classname, kiv_symbol *filename, kiv_symbol *help, kiv_symbol *extra);
/* The class's help name into buf (256 bytes; at most 255 characters): 1
   when the class is listed (buf untouched when the help name is empty);
   0 with an empty buf when it is not; 0 and buf untouched for a null class. */
KIV_EXPORT kiv_int32 nametab_lookup(char *buf, kiv_symbol *classname);
/* The class's file name into buf (512 bytes; at most 511 characters): 1; or
   the class name itself and 0 when it is not listed; 0 for a null buf or class. */
KIV_EXPORT kiv_int32 nametab_filename(char *buf, kiv_symbol *classname);
/* The class listed first for a file: the name without the extension of a
   patcher, text or external format becomes the file looked up; 1 and that
   class, or 0 and the stripped name symbol when the file lists none. */
KIV_EXPORT kiv_int32 nametab_classforfile(const char *name, kiv_symbol **classname);
/* The file listed for a help name, or null. */
KIV_EXPORT kiv_symbol *nametab_helptofile(kiv_symbol *help);
/* The class's extra name, or null when it is not listed. */
KIV_EXPORT kiv_symbol *nametab_getextra(kiv_symbol *classname);
/* Declares, as aliases of the class being defined, every class listed for
   the file that is not loaded in "box" yet. Called when a class is defined. */
KIV_EXPORT void nametab_addaliases(kiv_symbol *filename);
/* The listed class names that begin with text (prefix non-zero) or contain
   it (prefix 0), case-sensitive: the count and a new array (sysmem) the
   caller frees with sysmem_freeptr; 0 and null when none match. A text
   shorter than two characters, or an empty table, leaves both untouched. */
KIV_EXPORT void nametab_getmatches(const char *text, kiv_atom_long *count, kiv_symbol ***array, kiv_int32 prefix);

/* ---- key commands ---- */

/* Whether a command definition (the atom array "lookupcommand" answers: the
   count of action arguments, 0, the action, its arguments) applies in a
   class name space: 1 for the actions "keycommandmenu" and "zoomkey"; for
   "insertobj", 1 only when the class its first argument names is registered
   in the name space; for any other action, 1 in the name space "box". 0 for
   a null definition. keycommand_applies is the same function. */
KIV_EXPORT kiv_atom_long command_isavailable(struct kiv_atomarray *definition, kiv_symbol *registry);
KIV_EXPORT kiv_atom_long keycommand_applies(struct kiv_atomarray *definition, kiv_symbol *registry);
/* The command a "definecommand" with the action "insertobj" bound to
   inserting that class (the latest one), or null. */
KIV_EXPORT kiv_symbol *jcommand_lookup_insertobj(kiv_symbol *classname);

/* ---- help categories ---- */

/* The category tables of the general-help menu of a box. */
enum {
    KIV_HELPCATEGORY_CLASSNAME = 0, /* class name -> categories */
    KIV_HELPCATEGORY_TEXT = 1,      /* first word of an object box's text -> categories */
    KIV_HELPCATEGORY_TAG = 2,       /* a patcher's first tag -> categories */
    KIV_HELPCATEGORY_GENERAL = 3,   /* an object's "generalhelpname" -> categories */
    KIV_HELPCATEGORY_ITEMS = 4,     /* category -> item names */
    KIV_HELPCATEGORY_TEXTS = 5      /* category -> menu texts */
};
/* Appends value to key's list in the table. */
KIV_EXPORT void helpcategory_add(kiv_int32 table, kiv_symbol *key, kiv_symbol *value);
/* The menu texts of a box's general-help categories (class name, general
   name, first word of its text, its patcher's first tag, in that order):
   the number of items, and when array is given and the number is not 0 a
   new array (sysmem) of the texts that the caller frees. menu is not used. */
KIV_EXPORT void helpcategory_collect(void *box, kiv_atom_long *count, void *menu, kiv_symbol ***array);

KIV_END_DECLS

#endif
