// The process-wide drag state: what is dragged (items), what a drop would do
// (actions), the drop position, and the calls that drop sources, drop
// targets and box classes make on it (jdrag.cpp).
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_types.h>

#include <string>
#include <vector>

struct kiv_dictionary;
struct kiv_linklist;

struct kiv_jdrag {
    kiv_object ob;
    kiv_linklist *items;   // of "dragitem"
    kiv_linklist *actions; // of "dropaction"
    kiv_int32 globalX, globalY;
    kiv_int32 locationX, locationY;
    kiv_uint32 selectDropped;
    void *boxLocation; // used once; unset when the box is gone
    uint64_t boxSerial;
    kiv_symbol *contentKey;
    char forcemenu;
    char token[40]; // names this state in drag descriptions; renewed by every reset
};

struct kiv_dropaction {
    kiv_object ob;
    kiv_jdrag *drag;
    char *description; // owned
    kiv_symbol *selector;
    void *target;
    void *argument;
    unsigned char perItem;
};

extern "C" {
KIV_EXPORT kiv_atom_long jdrag_itemcount(kiv_jdrag *drag);
KIV_EXPORT void *jdrag_getobject(kiv_jdrag *drag, kiv_atom_long index);
KIV_EXPORT const char *jdrag_getitemstring(kiv_jdrag *drag, kiv_atom_long index, int quote, int style);
KIV_EXPORT void jdrag_getlocation(kiv_jdrag *drag, void *unused, double *x, double *y);
KIV_EXPORT void jdrag_setboxlocation(kiv_jdrag *drag, void *box);
KIV_EXPORT kiv_atom_long jdrag_matchdragrole(kiv_jdrag *drag, kiv_symbol *role, int flags);
KIV_EXPORT void jdrag_add(kiv_jdrag *drag, void *target, kiv_symbol *selector, const char *description,
                          void *argument);
KIV_EXPORT void jdrag_box_add(kiv_jdrag *drag, void *box, kiv_symbol *message);
KIV_EXPORT void jdrag_object_add(kiv_jdrag *drag, void *object, kiv_symbol *message);
KIV_EXPORT void *jdrag_createobject(kiv_jdrag *drag, void *view, kiv_dictionary *box, kiv_atom_long index);
KIV_EXPORT void *jdrag_createnewobj(kiv_jdrag *drag, void *view, const char *classname, const char *args,
                                    kiv_atom_long index);
KIV_EXPORT void *jdrag_createmessage(kiv_jdrag *drag, void *view, kiv_symbol *selector, kiv_atom_long ac,
                                     kiv_atom *av, kiv_atom_long index);
KIV_EXPORT void jdrag_process_drop(kiv_jdrag *drag, void *receiver, void *view, void *unused1, void *unused2,
                                   double x, double y);

// ---- used inside the program ----

// Frees and re-creates both lists, clears the content key and forcemenu and
// renews the token; makes the drag state when there is none. The state.
KIV_EXPORT kiv_jdrag *jdrag_reset(void);
// The drag state, made when needed, without a reset.
KIV_EXPORT kiv_jdrag *jdrag_get(void);
KIV_EXPORT void jdrag_resetactions(kiv_jdrag *drag);
// The text that names the drag state in the toolkit's drag descriptions (a
// shared buffer): an opaque token, never an address.
KIV_EXPORT const char *jdrag_describe(kiv_jdrag *drag);
// The drag state when the text is its current description, else null. The
// text is only compared, never read as an address.
KIV_EXPORT kiv_jdrag *jdrag_fromstring(const char *text);
KIV_EXPORT const char *jdrag_fortext(const char *text);
KIV_EXPORT const char *jdrag_urldragitem(const char *text);
KIV_EXPORT const char *jdrag_colordragitem(kiv_symbol *label, double r, double g, double b, double a);
// Appends an item for the object: flags bit 0 or 1, not owned; else owned
// (bit 2: a memory block).
KIV_EXPORT void jdrag_additem(kiv_jdrag *drag, void *object, kiv_uint32 flags);
// A "filedrag" item description with that name and role.
KIV_EXPORT void *jdrag_newfiledrag(kiv_symbol *name, kiv_symbol *role, kiv_symbol *key);
KIV_EXPORT kiv_symbol *jdrag_getitembasename(kiv_jdrag *drag, kiv_atom_long index);
KIV_EXPORT kiv_err jdrag_getitemnames(kiv_jdrag *drag, kiv_atom_long *ac, kiv_atom **av);
// A new action appended to the drag state's actions.
KIV_EXPORT kiv_dropaction *dropaction_new(kiv_jdrag *drag, const char *description, kiv_symbol *selector,
                                          void *target, void *argument, unsigned char perItem);
// The action's 10 x 10 menu icon: for "drag_applycolor" a new surface of the
// target's colour (the caller's), else the one shared transparent surface.
KIV_EXPORT void jdrag_actionicon(kiv_dropaction *action, void **image);
// The colour of an icon whose target colour cannot be read.
KIV_EXPORT void jdrag_neutralcolor(double rgba[4]);
}

// ---- with C++ arguments ----

// The drag state for the files (the key is the MD5 of the joined names);
// changed 0 when the state already held them (its items are kept).
KIV_EXPORT kiv_jdrag *jdrag_forfiles(const std::vector<std::string> &names, kiv_symbol **key,
                                     unsigned char *changed);
// The names as symbol atoms in a new array (*ac of them): composed (form C)
// when they hold non-ASCII bytes, cut at 2047 bytes, conformed to native
// names. Nothing is written for no names.
KIV_EXPORT void jdrag_filestoatoms(const std::vector<std::string> &names, kiv_atom_long *ac, kiv_atom **av);
// Gives a file item the bare file name when the look-up by that name (the
// current call's project first, else the search path) finds it in the
// item's own folder.
KIV_EXPORT void jdrag_resolvefilename(void *item);
// The MD5 digest of the bytes as 32 lower-case hexadecimal digits.
KIV_EXPORT std::string jdrag_md5hex(const std::string &bytes);

kiv_err jdrag_classinit();
