/* Commands and menus: every menu item, toolbar button and key command is a
   command of one table, found by name, sent to the receiver its target
   names; menus are kernel objects over native menus (kiv_sysmenu.h), filled
   with command items, submenus and separators, and by enumerated commands
   whose items an object or a folder on disk supplies.

   Commands ("command", name space "nobox") live to the end of the run; a
   later command of the same name replaces the earlier one in the table, and
   items made for the earlier one keep it. Menus ("menu") live until freed
   (object_free); a freed menu takes its items out of the id tables and
   itself out of every command's lists. Every call answers -1 (or NULL) for a
   name no command bears, and before jmenu_init. Main thread only. */
#ifndef KIV_JMENU_H
#define KIV_JMENU_H

#include "kiv_atom.h"
#include "kiv_sysmenu.h"

KIV_BEGIN_DECLS

typedef struct kiv_jcommand kiv_jcommand;
typedef struct kiv_jmenu kiv_jmenu;
typedef struct kiv_jmenuitem kiv_jmenuitem;
struct kiv_hashtab;

/* A keyboard shortcut. */
typedef struct kiv_jshortcut {
    unsigned char key;   /* the character; KIV_SHORTCUT_DELETE or KIV_SHORTCUT_FKEY */
    kiv_uint32 kind;     /* 0 none, 1 character key, 2 function key (16 bits) */
    kiv_int32 fkey;      /* the function key's number (16 bits) */
    kiv_uint32 modifiers; /* KIV_SHORTCUT_SHIFT | _ALT | _CONTROL (16 bits) */
} kiv_jshortcut;

enum {
    KIV_SHORTCUT_DELETE = 9,
    KIV_SHORTCUT_FKEY = 16,
    KIV_SHORTCUT_SHIFT = 1,
    KIV_SHORTCUT_ALT = 2,
    KIV_SHORTCUT_CONTROL = 4
};

/* Command flags. */
enum {
    KIV_COMMAND_TOGGLE = 1,     /* items carry a check mark; invoking sends the inverted state */
    KIV_COMMAND_NODIRTY = 2,    /* invoking a toggle does not send "optionsdirty" to "kiv" */
    KIV_COMMAND_SUBMENU = 8,    /* enumerated into a submenu "<name>_submenu" of its own */
    KIV_COMMAND_INITIALLYON = 16
};

/* Menu flags. */
enum {
    KIV_MENU_ENUMERATED = 1, /* made by an enumeration */
    KIV_MENU_FOLDER = 2      /* made by a folder enumeration */
};

/* Folder enumeration flags. */
enum {
    KIV_ENUMPATH_SUBFOLDERS = 1, /* sub-folders become submenus */
    KIV_ENUMPATH_NOEXTENSION = 2,
    KIV_ENUMPATH_ELLIPSIS = 4,   /* "..." after each text */
    KIV_ENUMPATH_KEEP = 8        /* the command's present items stay */
};

/* Registers the classes and makes the tables; a second call does nothing. */
KIV_EXPORT void jmenu_init(void);
/* While frozen (a menu is being tracked) jmenu_update, jmenu_command_setstate,
   jmenu_command_invalidate and folder re-enumeration do nothing. */
KIV_EXPORT void jmenu_setfrozen(kiv_int32 frozen);
KIV_EXPORT kiv_int32 jmenu_getfrozen(void);

/* ---- commands ---- */

/* A command entered in the table (replacing one of that name after posting
   "jcommand_new: duplicate command for %s"). Symbols may be NULL (empty; the
   target "kiv"). The attributes are dictionaries with "name" and "type"
   ("name", "number" or "index"): each an attribute of one atom (0 at first)
   whose setting moves the check mark among the command's items. */
KIV_EXPORT kiv_jcommand *jcommand_new(kiv_symbol *name, kiv_symbol *label, kiv_symbol *target,
                                      kiv_symbol *enumtarget, kiv_symbol *enummsg, kiv_symbol *invmsg,
                                      kiv_symbol *invlabel, kiv_symbol *shortcut, kiv_int32 flags, char navkey,
                                      kiv_symbol *icon, kiv_symbol *downicon, kiv_symbol *caption,
                                      kiv_symbol *downcaption, kiv_symbol *cluename, kiv_symbol *color,
                                      kiv_atom_long attrcount, kiv_atom *attrs);
KIV_EXPORT kiv_jcommand *jcommand_lookup(kiv_symbol *name);
/* The command whose menu item has that id, or NULL. */
KIV_EXPORT kiv_jcommand *jcommand_findbyindex(kiv_atom_long id);
/* A new menu id: the toolkit's standard id for the edit commands ("cut",
   "copy", "paste", "selectall", "undo", "redo"), else the next of a counter
   whose first value is 4353. */
KIV_EXPORT kiv_int32 jcommand_allocid(kiv_symbol *name);
/* Parses the shortcut text into the command's shortcut record. */
KIV_EXPORT void jmenu_parseshortcut(kiv_jcommand *command, kiv_symbol *text);
/* The command's shortcut record (a zero record for NULL). */
KIV_EXPORT kiv_jshortcut jcommand_getshortcut(kiv_jcommand *command);
/* Rebuilds the keyboard accelerators from every menu item with a shortcut. */
KIV_EXPORT void jcommand_buildaccelerators(void);
/* The current accelerator table (a toolkit command manager), NULL before
   the first build. */
KIV_EXPORT void *jcommand_getaccelerators(void);
/* The answer of the command's receiver to "updatecommand" (name, &state):
   the owner when the target is "owner", else the object bound to the target
   name; -1 without a receiver or such a method. */
KIV_EXPORT kiv_atom_long jcommand_askupdate(kiv_jcommand *command, void *owner);

KIV_EXPORT kiv_err jmenu_command_getstate(kiv_symbol *name, kiv_atom_long *state);
KIV_EXPORT kiv_err jmenu_command_setstate(kiv_symbol *name, kiv_atom_long state);
KIV_EXPORT kiv_err jmenu_command_enable(kiv_symbol *name, kiv_atom_long enable);
KIV_EXPORT void jmenu_command_enableall_fortarget(kiv_symbol *target, kiv_atom_long enable);
KIV_EXPORT kiv_err jmenu_command_settext(kiv_symbol *name, const char *text);
KIV_EXPORT kiv_err jmenu_command_invert(kiv_symbol *name, kiv_atom_long inverted);
/* Nothing when the id is taken or no command has the name. */
KIV_EXPORT void jmenu_command_setid(kiv_symbol *name, kiv_int32 id);
/* Enumerates an enumerated command again into one menu or (NULL) all of its
   menus; with a target and the enumeration target "owner", "owner" is bound
   to the target meanwhile. */
KIV_EXPORT kiv_err jmenu_command_invalidate(kiv_symbol *name, kiv_jmenu *menu, void *target);
/* Checks (mark non-zero) or unchecks the command's items whose text equals
   the value (type "name"), reads as that number ("number") or stands at
   that index ("index"). */
KIV_EXPORT void jmenu_command_markitems(kiv_jcommand *command, kiv_symbol *type, const kiv_atom *value,
                                        kiv_atom_long mark);
/* The command's folder watchers: whether one watches the folder, and adding one. */
KIV_EXPORT kiv_int32 jmenu_command_haswatcher(kiv_jcommand *command, short path);
KIV_EXPORT void jmenu_command_addwatcher(kiv_jcommand *command, short path);

/* ---- invoking ---- */

/* Performs the command of a menu id for the target object inside a menu
   event context: -1 when no command has the id, else the invocation's. */
KIV_EXPORT kiv_atom_long jmenu_process(kiv_atom_long id, void *target);
/* Invokes a command for an item (may be NULL) and id: -1 without a
   receiver (or a freed one, which posts "method %s called on invalid
   object"), else 0. */
KIV_EXPORT kiv_atom_long jmenu_item_invoke(kiv_jcommand *command, kiv_jmenuitem *item, kiv_atom_long id,
                                           void *target);
/* The target object of the invocation or popup in progress, or NULL; and
   forgetting it when the object goes away. */
KIV_EXPORT void *jmenu_getcurrentowner(void);
KIV_EXPORT void jmenu_forgetowner(void *object);

/* ---- menus ---- */

/* A menu entered in the table; the entries are symbols: "-" a separator, a
   command's name its item, a menu's name a submenu (undefined names post
   "jmenu: %s: reference to undefined command or submenu"). */
KIV_EXPORT kiv_jmenu *jmenu_new(kiv_symbol *id, kiv_symbol *label, kiv_symbol *enabler, kiv_symbol *icon,
                                kiv_symbol *downicon, kiv_symbol *caption, kiv_symbol *downcaption,
                                kiv_symbol *defaultcommand, char navkey, kiv_int32 flags, kiv_atom_long count,
                                kiv_atom *entries);
KIV_EXPORT kiv_jmenu *jmenu_lookup(kiv_symbol *id);
KIV_EXPORT kiv_sysmenu *jmenu_getnative(kiv_jmenu *menu);
KIV_EXPORT kiv_atom_long jmenu_getitemcount(kiv_jmenu *menu);
/* The item at a 0-based index of the menu's list, or NULL. */
KIV_EXPORT kiv_jmenuitem *jmenu_getitem(kiv_jmenu *menu, kiv_atom_long index);
/* Appends a prepared item, with its text. */
KIV_EXPORT void jmenu_appenditem(kiv_jmenu *menu, kiv_jmenuitem *item, const char *text);
KIV_EXPORT void jmenu_addseparator(kiv_jmenu *menu);
KIV_EXPORT kiv_jmenuitem *jmenu_addsubmenu(kiv_jmenu *menu, kiv_jmenu *submenu, kiv_jcommand *command);
/* Appends an item for the command (an enumerated command is enumerated into
   the menu instead: the result is then NULL). */
KIV_EXPORT kiv_jmenuitem *jmenu_addcommand(kiv_jmenu *menu, kiv_jcommand *command);
/* Appends an enabled (or greyed) item of the command with the text: its id,
   and the item through item when not NULL. */
KIV_EXPORT kiv_int32 jmenu_appendenum(kiv_jmenu *menu, kiv_jcommand *command, const char *text,
                                      kiv_jmenuitem **item);
KIV_EXPORT kiv_int32 jmenu_appendenum_disabled(kiv_jmenu *menu, kiv_jcommand *command, const char *text,
                                               kiv_jmenuitem **item);
/* Takes an item, or every item of a command, out of the menu and frees it. */
KIV_EXPORT void jmenu_item_detach(kiv_jmenu *menu, void *itemorcommand);
/* Enables and checks the menu's items before it is shown, asking their
   commands' receivers. */
KIV_EXPORT void jmenu_update(kiv_jmenu *menu, void *target);
/* Removes the command's items from the menu, or (NULL) from every menu. */
KIV_EXPORT void jmenu_clearenums(kiv_jmenu *menu, kiv_jcommand *command);

/* Items by 1-based position: check (a state above 0), enable, read the
   check mark, perform the item of an id, set a mark character. */
KIV_EXPORT void jmenu_item_check(kiv_jmenu *menu, kiv_int32 position, kiv_atom_long state);
KIV_EXPORT void jmenu_item_enable(kiv_jmenu *menu, kiv_int32 position, kiv_atom_long enable);
KIV_EXPORT kiv_int32 jmenu_item_getcheck(kiv_jmenu *menu, kiv_int32 position);
KIV_EXPORT kiv_atom_long jmenu_item_perform(kiv_jmenu *menu, kiv_atom_long id, void *target);
KIV_EXPORT void jmenu_item_setmark(kiv_jmenu *menu, kiv_int32 position, kiv_int32 mark);
/* An item's fields: kind (1 command, 2 submenu, 3 separator), id, 1-based
   position, enabled, flags (1 made by an enumeration), data, command,
   submenu. */
KIV_EXPORT kiv_int32 jmenu_item_getkind(kiv_jmenuitem *item);
KIV_EXPORT kiv_int32 jmenu_item_getid(kiv_jmenuitem *item);
KIV_EXPORT kiv_int32 jmenu_item_getposition(kiv_jmenuitem *item);
KIV_EXPORT kiv_int32 jmenu_item_getenabled(kiv_jmenuitem *item);
KIV_EXPORT kiv_uint32 jmenu_item_getflags(kiv_jmenuitem *item);
KIV_EXPORT kiv_atom_long jmenu_item_getdata(kiv_jmenuitem *item);
KIV_EXPORT kiv_jcommand *jmenu_item_getcommand(kiv_jmenuitem *item);
KIV_EXPORT kiv_jmenu *jmenu_item_getsubmenu(kiv_jmenuitem *item);

/* ---- enumerations ---- */

/* Fills the menu from a callback called with (i, data, text buffer of
   KIV_SYSMENU_TEXTMAX bytes, &itemdata) for i = 0, 1, ... until it answers
   0; each other answer appends an enabled item with the text; with a table,
   a non-zero itemdata is stored under the item's id. */
typedef kiv_atom_long (*kiv_jmenu_enumfn)(kiv_atom_long index, void *data, char *text, kiv_atom_long *itemdata);
KIV_EXPORT void jmenu_enumerate_data(kiv_jmenu *menu, kiv_jcommand *command, void *reserved,
                                     kiv_jmenu_enumfn callback, void *data, struct kiv_hashtab *table);
/* A file filter: non-zero leaves the file out. */
typedef kiv_atom_long (*kiv_jmenu_filefilter)(kiv_uint32 type, const char *name, short path);
/* A folder filter: non-zero leaves the sub-folder out. */
typedef kiv_atom_long (*kiv_jmenu_folderfilter)(const char *name, short path);
/* Lists a folder into the menu (KIV_ENUMPATH_* flags; types: a type-list
   selection, 0 for every file; table: item id to a file record; tag: part
   of the submenus' names). Sub-folders are listed once each, to a limited
   depth. */
KIV_EXPORT void jmenu_enumerate_path(kiv_jmenu *menu, kiv_jcommand *command, short path, kiv_int32 flags,
                                     kiv_jmenu_filefilter filter, kiv_int32 types, struct kiv_hashtab *table,
                                     kiv_symbol *tag);
KIV_EXPORT void jmenu_enumerate_path_recursive(kiv_jmenu *menu, kiv_jcommand *command, short path, kiv_int32 flags,
                                               kiv_jmenu_filefilter filter, kiv_int32 types,
                                               struct kiv_hashtab *table, kiv_symbol *tag,
                                               kiv_jmenu_folderfilter folderfilter);
/* The file record of an item id (name: KIV_FILENAME_MAX bytes): 0, or -1
   when the id is not in the table. */
KIV_EXPORT kiv_err jmenu_enumerate_getfile(struct kiv_hashtab *table, kiv_atom_long id, kiv_uint32 *type, char *name,
                                           short *path, kiv_atom_long *data);
/* The record of a file name: 0 with its type and folder, or -1. */
KIV_EXPORT kiv_err jmenu_enumerate_findfile(struct kiv_hashtab *table, const char *name, kiv_uint32 *type,
                                            short *path);

/* ---- popups and the menu bar ---- */

/* Pops up the names (a "-" is a separator, a name beginning with "(" a
   greyed item of the rest) at a screen point of the owner's window: the
   0-based index of the name chosen, -1 when none (or the owner has no
   window, "getwind"). */
KIV_EXPORT kiv_atom_long jmenu_proxy_popup(kiv_atom_long count, kiv_symbol **names, void *owner, kiv_atom_long x,
                                           kiv_atom_long y);
/* Pops up the menu at a screen point for the owner, the command's item (if
   any) in view, and performs the choice: the chosen id, 0 when none. */
KIV_EXPORT kiv_atom_long jmenu_popup(kiv_jmenu *menu, void *owner, kiv_jcommand *preselect, kiv_atom_long x,
                                     kiv_atom_long y);
/* The menu bar object ("jmenubar"): made with its id; adding a menu appends
   it to its list and to the native menu bar. */
KIV_EXPORT void *jmenubar_new(kiv_symbol *id);
KIV_EXPORT void jmenubar_addmenu(void *menubar, kiv_jmenu *menu);

KIV_END_DECLS

#endif
