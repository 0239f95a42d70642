/* Native menus: a menu is a handle holding items by 1-based position, each
   with its text (an "&" before the mnemonic, a TAB before the shortcut
   text), a command id, a whole number of data, a check mark, an enabled
   state and an optional submenu (shared, never owned). A destroyed menu is
   no menu to every call, also where it was a submenu. Main thread only. */
#ifndef KIV_SYSMENU_H
#define KIV_SYSMENU_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

typedef struct kiv_sysmenu kiv_sysmenu;

/* The room sysmenu_gettext writes into, the NUL included; longer texts are
   cut there (at a character boundary). */
#define KIV_SYSMENU_TEXTMAX 1024

/* A new empty popup menu with its title; the first argument is unused. */
KIV_EXPORT kiv_sysmenu *sysmenu_new(void *unused, const char *title);
/* The object the menu's data record belongs to, or NULL. */
KIV_EXPORT void *sysmenu_getmenudataobject(kiv_sysmenu *menu);
KIV_EXPORT void sysmenu_setmenudataobject(kiv_sysmenu *menu, void *object);
/* Removes every item without destroying their submenus, then destroys the menu. */
KIV_EXPORT void sysmenu_destroy_shallow(kiv_sysmenu *menu);
/* Number of items; 0 for no menu. */
KIV_EXPORT kiv_int32 sysmenu_getitemcount(kiv_sysmenu *menu);

/* ---- items by position ---- */

/* Appends an item (id 0, enabled) or a separator; the new item count. */
KIV_EXPORT kiv_int32 sysmenu_appendrawitem(kiv_sysmenu *menu, const char *text);
KIV_EXPORT kiv_int32 sysmenu_appendseparator(kiv_sysmenu *menu);
/* Removes the item at the position; later items move up. */
KIV_EXPORT void sysmenu_removeitem(kiv_sysmenu *menu, kiv_int32 position);
KIV_EXPORT void sysmenu_cmdid_set(kiv_sysmenu *menu, kiv_int32 position, kiv_int32 id);
/* The item's id, 0 when there is none. */
KIV_EXPORT kiv_int32 sysmenu_cmdid_get(kiv_sysmenu *menu, kiv_int32 position);
KIV_EXPORT void sysmenu_assignsubmenu(kiv_sysmenu *menu, kiv_int32 position, kiv_sysmenu *submenu);
KIV_EXPORT void sysmenu_settext(kiv_sysmenu *menu, kiv_int32 position, const char *text);
/* Copies the item's text, NUL-terminated, into buffer (KIV_SYSMENU_TEXTMAX
   bytes); nothing is written when the item cannot be read. */
KIV_EXPORT void sysmenu_gettext(kiv_sysmenu *menu, kiv_int32 position, char *buffer);
KIV_EXPORT void sysmenu_setdata(kiv_sysmenu *menu, kiv_int32 position, kiv_atom_long data);
KIV_EXPORT kiv_atom_long sysmenu_getdata(kiv_sysmenu *menu, kiv_int32 position);
/* A state above 0 checks. */
KIV_EXPORT void sysmenu_setcheck(kiv_sysmenu *menu, kiv_int32 position, kiv_int32 state);
KIV_EXPORT kiv_int32 sysmenu_getcheck(kiv_sysmenu *menu, kiv_int32 position);
KIV_EXPORT void sysmenu_setenable(kiv_sysmenu *menu, kiv_int32 position, kiv_int32 enable);
KIV_EXPORT kiv_int32 sysmenu_getenable(kiv_sysmenu *menu, kiv_int32 position);
/* Not available: posts "sysmenu_setmark: not implemented on windows yet"
   when the item exists. */
KIV_EXPORT void sysmenu_setmark(kiv_sysmenu *menu, kiv_int32 position, kiv_int32 mark);
/* Copies every item of source to the end of destination: text, id, data and
   the submenu handle (submenus are shared, not copied). */
KIV_EXPORT void sysmenu_copyitem_internal(kiv_sysmenu *source, kiv_sysmenu *destination);

/* ---- the menu bar and popups ---- */

/* The menu bar of the main window, made on first use. */
KIV_EXPORT kiv_sysmenu *sysmenu_framemenu(void);
/* Adds the menu to the menu bar at a 1-based position, 0 meaning at the
   end; a negative position does nothing. */
KIV_EXPORT void sysmenu_insert(kiv_sysmenu *menu, kiv_int32 position);
/* Shows the menu at a screen point, the item at the default position (from
   1) in view; the chosen id, 0 when none (and at once while no popups can be
   shown). */
KIV_EXPORT kiv_int32 sysmenu_cmdid_popup(kiv_sysmenu *menu, kiv_int32 y, kiv_int32 x, kiv_int32 defaultposition);

KIV_END_DECLS

#endif
