/* Popup menus: filled with items, shown at a screen point, next to a box or
   below a rectangle; each show call is modal and answers the chosen item's
   id, or 0 when the menu was dismissed (and at once for an empty menu, or
   with no display). Every menu draws with a look-and-feel of its own, so its
   font, colours and item metrics are its own. Main thread only. */
#ifndef KIV_JPOPUPMENU_H
#define KIV_JPOPUPMENU_H

#include "kiv_jfont.h"
#include "kiv_jgraphics.h"
#include "kiv_jsvg.h"
#include "kiv_style.h"

KIV_BEGIN_DECLS

typedef struct kiv_jpopupmenu kiv_jpopupmenu;

/* ---- creation and items ---- */

KIV_EXPORT kiv_jpopupmenu *jpopupmenu_create(void);
/* NULL is ignored. A menu destroyed while it is shown goes when its show
   call returns (which then answers 0). */
KIV_EXPORT void jpopupmenu_destroy(kiv_jpopupmenu *menu);
/* Removes every item; font, colours and metrics stay. */
KIV_EXPORT void jpopupmenu_clear(kiv_jpopupmenu *menu);
KIV_EXPORT void jpopupmenu_additem(kiv_jpopupmenu *menu, kiv_atom_long itemid, const char *text,
                                   const kiv_jrgba *textcolor, kiv_atom_long checked, kiv_atom_long disabled,
                                   kiv_jsurface *icon);
/* The shortcut (NULL: none) is shown as "shortcut: " and control with its
   last character; it is display only. */
KIV_EXPORT void jpopupmenu_additemwithshortcut(kiv_jpopupmenu *menu, kiv_atom_long itemid, const char *text,
                                               const kiv_jrgba *textcolor, kiv_atom_long checked,
                                               kiv_atom_long disabled, kiv_jsurface *icon, kiv_jsvg *svgicon,
                                               const char *shortcut);
/* An item opening a copy of the submenu's items as they are now; the caller
   still owns the submenu. */
KIV_EXPORT void jpopupmenu_addsubmenu(kiv_jpopupmenu *menu, const char *name, kiv_jpopupmenu *submenu,
                                      kiv_atom_long disabled);
KIV_EXPORT void jpopupmenu_addseparator(kiv_jpopupmenu *menu);
KIV_EXPORT void jpopupmenu_addseperator(kiv_jpopupmenu *menu);
KIV_EXPORT void jpopupmenu_addheader(kiv_jpopupmenu *menu, const char *text);
/* Asks owner for "createitemcomponent"(menu, component out, trigger flag
   out: char) and adds the component it answers as an item of its own size. */
KIV_EXPORT void jpopupmenu_addownerdrawitem(kiv_jpopupmenu *menu, kiv_atom_long itemid, void *owner);
/* A new menu with one entry per entry of the native menu (a jmenu):
   separators, section headers, and items numbered by their 1-based
   position, ticked as the native menu marks them. */
KIV_EXPORT kiv_jpopupmenu *jpopupmenu_fromsysmenu(void *jmenu);

/* ---- appearance ---- */

KIV_EXPORT void jpopupmenu_setfont(kiv_jpopupmenu *menu, kiv_jfont *font);
/* Text, background, highlighted text and highlighted background; a colour
   of alpha 0 leaves its setting as it is. */
KIV_EXPORT void jpopupmenu_setcolors(kiv_jpopupmenu *menu, const kiv_jrgba *text, const kiv_jrgba *bg,
                                     const kiv_jrgba *highlightedtext, const kiv_jrgba *highlightedbg);
/* Style 1 (bold interface font, 10.5 for size 0, interface colours) or 2
   (plain, 9.5 for size 0); a non-zero padding also sets the item height
   factor to 1.4. Another style posts "no menu style N defined". */
KIV_EXPORT void jpopupmenu_setstandardstyle(kiv_jpopupmenu *menu, kiv_atom_long style, double fontsize,
                                            kiv_atom_long padding);
/* The smallest item width (0: none). */
KIV_EXPORT void jpopupmenu_setfixedwidth(kiv_jpopupmenu *menu, kiv_atom_long width);

/* ---- showing ---- */

/* The default (or selected) item, when at least 1, is scrolled into view. */
KIV_EXPORT kiv_atom_long jpopupmenu_popup(kiv_jpopupmenu *menu, kiv_pt screen, kiv_atom_long defitemid);
KIV_EXPORT kiv_atom_long jpopupmenu_popup_belowrect(kiv_jpopupmenu *menu, kiv_rect screen, kiv_atom_long defitemid);
/* The menu's right edge at x, centred on y where it fits; a non-zero mode
   sets the item height factor to 1.3 and the padding to 5 (they stay). */
KIV_EXPORT kiv_atom_long jpopupmenu_popup_leftofpt(kiv_jpopupmenu *menu, kiv_pt screen, kiv_atom_long defitemid,
                                                   kiv_atom_long mode);
/* Above the box's top-left corner as the view shows it, moved right by
   offset screen pixels. */
KIV_EXPORT kiv_atom_long jpopupmenu_popup_abovebox(kiv_jpopupmenu *menu, void *box, void *view,
                                                   kiv_atom_long offset, kiv_atom_long defitemid);
KIV_EXPORT kiv_atom_long jpopupmenu_popup_nearbox(kiv_jpopupmenu *menu, void *box, void *view,
                                                  kiv_atom_long selitemid);
/* From the rectangle's top-left point down to the bottom of its display (so
   the menu opens above y). */
KIV_EXPORT kiv_atom_long jpopupmenu_popup_atscreenrect(kiv_jpopupmenu *menu, kiv_rect screen,
                                                       kiv_atom_long defitemid);
/* Dismisses every open popup menu: 1 when one was open, else 0. */
KIV_EXPORT kiv_atom_long jpopupmenu_closeall(void);

/* The function called while a shown menu is open, on the main thread: with
   the id of each item the highlight moves to, as the item is drawn, then
   once with the chosen id (0: dismissed) when the menu closes. Shows that
   answer at once (an empty menu, no display) call it not at all.
   Process-wide: set it just before showing, clear it (NULL, NULL) after. */
typedef void (*kiv_jpopupmenu_callback)(void *data, kiv_atom_long itemid);
KIV_EXPORT void jpopupmenu_setcallback(kiv_jpopupmenu_callback fn, void *data);

/* ---- menus of the styles ---- */

/* The menu of the styles the object can use, current ticked; *currentrow is
   the current style's row (-1: none) and *section its section (0: none).
   NULL for a NULL object. Item numbers are ORed with base. */
KIV_EXPORT kiv_jpopupmenu *style_getmenu(void *x, kiv_symbol *current, kiv_atom_long base, kiv_atom_long *currentrow,
                                         kiv_atom_long *section);
/* The style name a chosen item number (base removed) stands for: the empty
   symbol for "No Style", NULL for none; a library style is imported first. */
KIV_EXPORT kiv_symbol *style_handlemenu(void *x, kiv_atom_long itemnumber, kiv_symbol **result);
/* The style's menu text: the name, or "name (based on parent)", valid
   until the next label. */
KIV_EXPORT const char *style_menulabel(void *x, kiv_symbol *name, const char **text);
/* Copies the library style *name into the object's patcher; *name becomes
   its name there. */
KIV_EXPORT void style_import(void *x, kiv_symbol **name);
/* 0, or -1 when the object sees no style oldname. */
KIV_EXPORT kiv_err style_rename(void *x, kiv_symbol *oldname, kiv_symbol *newname);
/* A style made from the styled values the objects hold, which then follow it. */
KIV_EXPORT kiv_style *style_define(kiv_atom_long count, void **objects, kiv_symbol *name);
/* 0, or 1 when from has no value for key and classname. */
KIV_EXPORT kiv_err style_copyvalue(kiv_style *from, kiv_style *to, kiv_symbol *key, kiv_symbol *classname);

KIV_END_DECLS

#endif
