/* The mouse, the keyboard's modifier keys and the displays, as boxes, views
   and externals ask for them: cursors over a box or a view, the mouse
   position, the interface's key codes and modifier bits, and each display's
   whole area, work area (the whole area less task bars) and scale factor in
   the toolkit's logical pixels. Main thread only. With no display every
   rectangle is (0, 0, 0, 0), every scale factor 1.0 and the count 0. */
#ifndef KIV_JMOUSE_H
#define KIV_JMOUSE_H

#include "kiv_jgraphics.h"

KIV_BEGIN_DECLS

/* Cursor kinds of jmouse_setcursor; any other value is the normal arrow. */
typedef enum kiv_cursor_kind {
    KIV_CURSOR_NONE = 0, /* hidden */
    KIV_CURSOR_ARROW = 1,
    KIV_CURSOR_WAIT = 2,
    KIV_CURSOR_IBEAM = 3,
    KIV_CURSOR_CROSSHAIR = 4,
    KIV_CURSOR_COPYING = 5,
    KIV_CURSOR_POINTINGHAND = 6,
    KIV_CURSOR_DRAGGINGHAND = 7,
    KIV_CURSOR_RESIZE_LEFTRIGHT = 8,
    KIV_CURSOR_RESIZE_UPDOWN = 9,
    KIV_CURSOR_RESIZE_FOURWAY = 10,
    KIV_CURSOR_RESIZE_TOPEDGE = 11,
    KIV_CURSOR_RESIZE_BOTTOMEDGE = 12,
    KIV_CURSOR_RESIZE_LEFTEDGE = 13,
    KIV_CURSOR_RESIZE_RIGHTEDGE = 14,
    KIV_CURSOR_RESIZE_TOPLEFTCORNER = 15,
    KIV_CURSOR_RESIZE_TOPRIGHTCORNER = 16,
    KIV_CURSOR_RESIZE_BOTTOMLEFTCORNER = 17,
    KIV_CURSOR_RESIZE_BOTTOMRIGHTCORNER = 18
} kiv_cursor_kind;

/* Interface key codes: letters come lower case, other printable keys as
   their characters, special keys as these negative codes. */
enum {
    KIV_KEY_SPACE = -2,
    KIV_KEY_ESCAPE = -3,
    KIV_KEY_RETURN = -4,
    KIV_KEY_TAB = -5,
    KIV_KEY_DELETE = -6,
    KIV_KEY_BACKSPACE = -7,
    KIV_KEY_INSERT = -8,
    KIV_KEY_UP = -9,
    KIV_KEY_DOWN = -10,
    KIV_KEY_LEFT = -11,
    KIV_KEY_RIGHT = -12,
    KIV_KEY_PAGEUP = -13,
    KIV_KEY_PAGEDOWN = -14,
    KIV_KEY_HOME = -15,
    KIV_KEY_END = -16,
    KIV_KEY_F1 = -17,    /* F1 ... F16 are -17 ... -32 */
    KIV_KEY_F16 = -32,
    KIV_KEY_NUMPAD0 = -33, /* number pad 0 ... 9 are -33 ... -42 */
    KIV_KEY_NUMPAD9 = -42,
    KIV_KEY_NUMPAD_ADD = -43,
    KIV_KEY_NUMPAD_SUBTRACT = -44,
    KIV_KEY_NUMPAD_MULTIPLY = -45,
    KIV_KEY_NUMPAD_DIVIDE = -46,
    KIV_KEY_NUMPAD_SEPARATOR = -47,
    KIV_KEY_NUMPAD_DECIMAL = -48,
    KIV_KEY_NUMPAD_EQUALS = -49,
    KIV_KEY_NUMPAD_DELETE = -50, /* only handed to the toolkit: it reports delete */
    KIV_KEY_PLAY = -51,
    KIV_KEY_STOP = -52,
    KIV_KEY_FASTFORWARD = -53,
    KIV_KEY_REWIND = -54
};

/* Interface modifier bits. */
enum {
    KIV_MOD_COMMAND = 1,  /* the control key */
    KIV_MOD_SHIFT = 2,
    KIV_MOD_CONTROL = 4,
    KIV_MOD_ALT = 8,
    KIV_MOD_LEFTBUTTON = 16,
    KIV_MOD_RIGHTBUTTON = 32,
    KIV_MOD_MIDDLEBUTTON = 64,
    KIV_MOD_POPUP = 128,    /* the right button */
    KIV_MOD_CAPSLOCK = 256, /* caps lock is on */
    KIV_MOD_CALLER = 512    /* the caller's flag of the translation */
};

/* ---- the mouse ---- */

/* The mouse position on the screen, each coordinate rounded; a null out
   pointer is skipped. */
KIV_EXPORT void jmouse_getposition_global(kiv_int32 *x, kiv_int32 *y);
/* Moves the mouse to that screen position. */
KIV_EXPORT void jmouse_setposition_global(kiv_int32 x, kiv_int32 y);
/* Moves the mouse to a point of the patcher view, converted by the view's
   "canvastoscreen". A null view does nothing. */
KIV_EXPORT void jmouse_setposition_view(void *view, double x, double y);
/* As jmouse_setposition_view with the point relative to the box's top-left
   corner ("presentation_rect" when the view shows the patcher in
   presentation, "patching_rect" otherwise). */
KIV_EXPORT void jmouse_setposition_box(void *view, void *box, double x, double y);
/* Sets the cursor of the box in the view; with a null view the box's cursor
   in every view of its patcher; with a null box the view's own cursor.
   Kind 1 and unknown kinds give the normal arrow. */
KIV_EXPORT void jmouse_setcursor(void *view, void *box, kiv_int32 kind);
/* The same with a cursor made from the surface's image, its hot spot at
   (x, y) (kept inside the image). A null surface or one without an image
   changes nothing. */
KIV_EXPORT void jmouse_setcursor_surface(void *view, void *box, kiv_jsurface *surface, kiv_int32 x, kiv_int32 y);

/* ---- the keyboard ---- */

/* The modifier bits as the last input event left them (caps lock included);
   never read from the hardware in between. */
KIV_EXPORT kiv_int32 jkeyboard_getcurrentmodifiers(void);

/* ---- displays ---- */

/* For each call taking it, workarea is non-zero for work areas and 0 for
   whole areas. The display that holds a point is the first whose whole area
   contains it (the point truncated to whole pixels), else the one whose
   whole area's centre is nearest. */

/* The number of displays whose work area is not empty. */
KIV_EXPORT kiv_int32 jmonitor_getnumdisplays(void);
/* The area of the index-th display among those whose area of that kind is
   not empty; zeros when the index is out of range. */
KIV_EXPORT void jmonitor_getdisplayrect(kiv_int32 workarea, kiv_int32 index, kiv_rect *rect);
/* The smallest rectangle enclosing the (non-empty) areas of every display. */
KIV_EXPORT void jmonitor_getdisplayrect_foralldisplays(kiv_int32 workarea, kiv_rect *rect);
/* The area of the display that holds the point. */
KIV_EXPORT void jmonitor_getdisplayrect_forpoint(kiv_int32 workarea, const kiv_pt *pt, kiv_rect *rect);
/* The scale factor of the index-th display (counted as jmonitor_getnumdisplays
   counts); 1.0 when the index is out of range. */
KIV_EXPORT double jmonitor_getdisplayscalefactor(kiv_int32 index);
/* The scale factor of the display that holds the point; 1.0 with none. */
KIV_EXPORT double jmonitor_getdisplayscalefactor_forpoint(const kiv_pt *pt);

KIV_END_DECLS

#endif
