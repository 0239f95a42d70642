/* Floating desktop windows: a borderless window of an object's own (its
   owner) on the desktop, outside any patcher window, for overlays, floating
   readouts and drag images. The window is transparent where the owner does
   not draw, never takes key presses, and can fade in and out.

   The owner draws in its "paint" method (owner, window) through
   jdesktopui_get_jgraphics, and receives the window's mouse events as
   direct calls (owner, window, kiv_pt point, kiv_int32 modifiers):
   "mousemove", "mouseenter", "mouseleave", "mousedown", "mousedrag",
   "mouseup", "mousedoubleclick", and "mousewheel" with two more doubles (the
   wheel's x and y deltas). The point is in window coordinates, whole
   numbers; the modifiers are the bits of kiv_jmouse.h without the caller's
   flag. A "hittest" method (owner, window, kiv_int32 x, kiv_int32 y) says by
   a non-zero result which points belong to the window; without one every
   point does. The owner must outlive the window or destroy it first (also
   from one of its own mouse methods). Main thread only; each call ignores a
   null window. */
#ifndef KIV_JDESKTOPUI_H
#define KIV_JDESKTOPUI_H

#include "kiv_jgraphics.h"

KIV_BEGIN_DECLS

typedef struct kiv_jdesktopui kiv_jdesktopui;

/* A new hidden window over the rectangle (screen pixels, rounded); flags
   are kept and change nothing. */
KIV_EXPORT kiv_jdesktopui *jdesktopui_new(void *owner, kiv_int32 flags, const kiv_rect *rect);
/* Deletes the window; its fade stops and it leaves the desktop. */
KIV_EXPORT void jdesktopui_destroy(kiv_jdesktopui *w);
/* Shows (non-zero) or hides the window, fading when a fade time is set. */
KIV_EXPORT void jdesktopui_setvisible(kiv_jdesktopui *w, kiv_int32 visible);
/* Keeps the window above other windows while on is non-zero. */
KIV_EXPORT void jdesktopui_setalwaysontop(kiv_jdesktopui *w, kiv_int32 on);
KIV_EXPORT void jdesktopui_setrect(kiv_jdesktopui *w, const kiv_rect *rect);
/* The window's bounds; zeros for a null window. */
KIV_EXPORT void jdesktopui_getrect(kiv_jdesktopui *w, kiv_rect *rect);
/* Moves the window's top-left corner to the (rounded) point; the size stays. */
KIV_EXPORT void jdesktopui_setposition(kiv_jdesktopui *w, const kiv_pt *pt);
/* The fade-in and fade-out times in milliseconds (0: at once). A fade that
   runs keeps the time it started with. */
KIV_EXPORT void jdesktopui_setfadetimes(kiv_jdesktopui *w, kiv_int32 fadein, kiv_int32 fadeout);
/* The context of the paint in progress, for the owner's "paint" only; NULL
   outside painting. */
KIV_EXPORT kiv_jgraphics *jdesktopui_get_jgraphics(kiv_jdesktopui *w);
/* Asks for a repaint of the whole window, or of a rectangle of it (window
   coordinates). */
KIV_EXPORT void jdesktopui_redraw(kiv_jdesktopui *w);
KIV_EXPORT void jdesktopui_redrawrect(kiv_jdesktopui *w, const kiv_rect *rect);

KIV_END_DECLS

#endif
