// The window object "jwind" and the application's window list: the class,
// the list's exported calls (over the toolkit's top-level windows), the
// stacking order and the active window.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

extern "C" {

KIV_EXPORT kiv_err jwind_classinit(void);

// Every top-level window of the toolkit, a jwind's or not, in creation order.
KIV_EXPORT kiv_int32 jwind_getcount(void);
// The jwind of the window at an index; null out of range or for another window.
KIV_EXPORT void *jwind_getat(kiv_int32 index);
// The jwind of the toolkit's active top-level window, or null.
KIV_EXPORT void *jwind_getactive(void);
// "Untitled" with the next number appended (1 first).
KIV_EXPORT kiv_symbol *jwind_nextuntitled(void);
KIV_EXPORT kiv_int32 jwind_canfullscreen(void);
// Whether closing the last window quits: 0 lets it (and quits now when no
// window is visible), non-zero keeps the program running.
KIV_EXPORT void jwind_setdisablequitonlastwindowclosed(kiv_int32 flag);
KIV_EXPORT kiv_int32 jwind_quitdisabled(void);

typedef void *(*kiv_jwind_enumfn)(void *assoc, void *arg, void *wind);
// Calls fn for each jwind with an assoc, last index first; the first
// non-zero answer ends the walk and is returned.
KIV_EXPORT void *jwind_enumerate(void *ignored, kiv_jwind_enumfn fn, void *arg);
// The nearest jwind above (in front of) or below a jwind, or null.
KIV_EXPORT void *jwind_getwindowabove(void *wind);
KIV_EXPORT void *jwind_getwindowbelow(void *wind);
KIV_EXPORT void *jwind_findbynativehandle(void *handle);
// Clears the application's "activewindow" when it names this jwind.
KIV_EXPORT void jwind_clearactivewindow(void *wind);
// For a toolkit top-level window.
KIV_EXPORT kiv_int32 jwind_isfloatingwindow(void *toplevel);
KIV_EXPORT kiv_int32 jwind_isactivenonfloating(void *toplevel);

// Sends the menu bar object "windowmenuindex" with the window-menu index of
// the command with that id.
KIV_EXPORT void app_menubarindex(kiv_atom_long id);
}
