// Window items and the window list of the window menu, and the receiver's
// calls over every window.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

#include <vector>

struct t_windowitem;

extern "C" {
// An item for a window and a value; its title ("<untitled>" without one),
// into a 512-byte buffer; byte order of two titles.
KIV_EXPORT t_windowitem *windowitem_new(void *window, void *value);
KIV_EXPORT void windowitem_gettitle(t_windowitem *item, char *buffer);
KIV_EXPORT int windowitem_compare(t_windowitem *a, t_windowitem *b);
// Brings the window listed under the id to front (with Alt held, moved to
// the main screen first), then the window-menu index step.
KIV_EXPORT void app_selectwindowitem(kiv_atom_long id);
// The window listed under a command id by the last "listwindows", or null;
// the listed windows and their ids in menu order (the count).
KIV_EXPORT void *app_windowitem_window(kiv_atom_long id);
KIV_EXPORT kiv_int32 app_listedwindows(void **windows, kiv_int32 *ids, kiv_int32 max);
// "refresh" to every window; "clean" to every window's patcher.
KIV_EXPORT void app_refreshwindows(void);
KIV_EXPORT void app_markallclean(void);
}

// The visible windows whose "listwindow" is set, as new items sorted by title.
std::vector<t_windowitem *> windowlist_collect();
