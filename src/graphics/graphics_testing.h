// Entry points for the graphics tests and benchmarks. They make, change and
// read toolkit objects inside the library and exchange plain values only:
// the toolkit is private to the library, so a test never holds a toolkit
// object, and every answer "as the toolkit gives it" (a reference render, a
// plain toolkit paint pass) comes from here.
#pragma once

#include <kiv/kiv_jgraphics.h>

extern "C" {

enum { KIV_GRAPHICS_FREED_SURFACE = 0, KIV_GRAPHICS_FREED_PATTERN = 1, KIV_GRAPHICS_FREED_REMAP_TABLE = 2 };
typedef void (*kiv_graphics_freed_hook)(int kind, const void *record, void *arg);

// The hook called as each surface or pattern record is freed (NULL removes it).
KIV_EXPORT void kiv_graphics_test_set_freed_hook(kiv_graphics_freed_hook hook, void *arg);
KIV_EXPORT kiv_uint32 kiv_graphics_test_surface_uses(kiv_jsurface *s);
KIV_EXPORT kiv_uint32 kiv_graphics_test_pattern_refs(kiv_jpattern *p);

// A toolkit image with a graphics object on it: a view's paint target.
typedef struct kiv_graphics_test_image kiv_graphics_test_image;
KIV_EXPORT kiv_graphics_test_image *kiv_graphics_test_image_new(kiv_jgraphics_format format, int width, int height);
KIV_EXPORT void kiv_graphics_test_image_free(kiv_graphics_test_image *img);
// The graphics object, for jgraphics_create_for_view.
KIV_EXPORT void *kiv_graphics_test_image_graphics(kiv_graphics_test_image *img);
// Straight (not premultiplied) ARGB of a pixel; 0 outside.
KIV_EXPORT kiv_uint32 kiv_graphics_test_image_pixel(kiv_graphics_test_image *img, int x, int y);
// State saves and restores that reached the image's renderer.
KIV_EXPORT void kiv_graphics_test_image_renderer_counts(kiv_graphics_test_image *img, int *saves, int *restores);
// A surface holding the image (jgraphics_surface_wrapimage).
KIV_EXPORT kiv_jsurface *kiv_graphics_test_image_surface(kiv_graphics_test_image *img);
// The plain toolkit's drawing of part of a surface into the image, at alpha.
KIV_EXPORT void kiv_graphics_test_reference_draw(kiv_graphics_test_image *img, kiv_jsurface *src, int dx, int dy,
                                                 int dw, int dh, int sx, int sy, int sw, int sh, double alpha);
// Paints the whole image with a pattern's fill (identity transform).
KIV_EXPORT void kiv_graphics_test_paint_pattern(kiv_graphics_test_image *img, kiv_jpattern *p, double alpha);
// Plain toolkit save and restore pairs on a graphics object.
KIV_EXPORT void kiv_graphics_test_plain_save_restore(void *graphics, int pairs);

// A surface over the toolkit's copy of another surface's image, and one over
// its image converted to another format (made by the image's own type).
KIV_EXPORT kiv_jsurface *kiv_graphics_test_surface_copy(kiv_jsurface *s);
KIV_EXPORT kiv_jsurface *kiv_graphics_test_surface_convert(kiv_jsurface *s, kiv_jgraphics_format format);
// The toolkit type id of a surface's image (101 over caller memory), or 0.
KIV_EXPORT int kiv_graphics_test_surface_type_id(kiv_jsurface *s);
// The bounds of each subpath of a path object; returns the subpath count.
KIV_EXPORT int kiv_graphics_test_path_rects(const kiv_jpath *p, kiv_rect *out, int max);

// The current state of a context as plain values.
typedef struct kiv_graphics_test_state {
    kiv_jsurface *surface;
    kiv_jpattern *source;
    kiv_uint32 source_colour;
    double line_width;
    kiv_int32 line_cap, line_join, fill_rule;
    kiv_int32 dash_count;
    double dashes[4];
    double dash_offset;
    kiv_jmatrix user, inverse, device, source_matrix;
    double font_height;
    int clip[4];      /* the toolkit clip bounds (x, y, width, height) */
    int saved;        /* states on the stack */
    int path_length;  /* elements of the current path */
    kiv_uint32 refs;  /* the context's reference count */
} kiv_graphics_test_state;
KIV_EXPORT void kiv_graphics_test_state_get(kiv_jgraphics *g, kiv_graphics_test_state *out);

// Changes to the current state that have no call of their own yet.
KIV_EXPORT void kiv_graphics_test_set_font_height(kiv_jgraphics *g, double height);

// ---- the plain toolkit's paths and strokes ----

// An empty path object (jgraphics_path_destroy frees it).
KIV_EXPORT kiv_jpath *kiv_graphics_test_path_new(void);
// The toolkit's arc in the rectangle, from and to in its own angles (from the
// top, clockwise), each converted to single precision; start_new starts a
// subpath, else a line joins it.
KIV_EXPORT void kiv_graphics_test_path_add_arc(kiv_jpath *p, double x, double y, double w, double h, double from,
                                               double to, int start_new);
KIV_EXPORT void kiv_graphics_test_path_add_pie(kiv_jpath *p, double x, double y, double w, double h, double from,
                                               double to, double inner);
// Every point of the path through the matrix.
KIV_EXPORT void kiv_graphics_test_path_transform(kiv_jpath *p, const kiv_jmatrix *m);

// The toolkit's joint and end-cap styles, in its own order.
enum { KIV_GRAPHICS_TEST_MITERED = 0, KIV_GRAPHICS_TEST_CURVED = 1, KIV_GRAPHICS_TEST_BEVELED = 2 };
enum { KIV_GRAPHICS_TEST_BUTT = 0, KIV_GRAPHICS_TEST_SQUARE = 1, KIV_GRAPHICS_TEST_ROUNDED = 2 };
// The plain toolkit stroking a path object (device pixels) into the image in
// an opaque colour.
KIV_EXPORT void kiv_graphics_test_reference_stroke(kiv_graphics_test_image *img, const kiv_jpath *p,
                                                   double thickness, int joint, int cap, kiv_uint32 colour);

// ---- images on disk ----

// Writes an image surface as PNG; 0 on success.
KIV_EXPORT int kiv_graphics_test_write_png(kiv_jsurface *s, const char *file);
// An ARGB surface read from a PNG file, or NULL.
KIV_EXPORT kiv_jsurface *kiv_graphics_test_read_png(const char *file);

// ---- the plain toolkit halves of the painting benchmarks ----

// Boxes as the benchmark draws them: each a vertical gradient from opaque
// 0xFF3366CC at its top to 0xFFEEEEEE at its bottom filling the rectangle
// (as a path), then a 1-pixel outline of 0xFF202020 inside it.
KIV_EXPORT void kiv_graphics_test_plain_boxes(void *graphics, const kiv_rect *boxes, int n);
// Box frames as the box painter draws them without a cache: a white fill,
// a 1-pixel grey border inside the box, and npins half discs of radius 3.5
// (x and y of the centre from the box's corner, then 1 for a lower half and
// 0 for an upper one, three doubles each).
KIV_EXPORT void kiv_graphics_test_plain_boxframes(void *graphics, const kiv_rect *boxes, int n, const double *pins,
                                                  int npins);
// Arcs (xc, yc, radius, angle1, angle2 in user radians, five doubles each),
// each stroked on its own at width under a uniform scale, opaque black.
KIV_EXPORT void kiv_graphics_test_plain_arcs(void *graphics, const double *arcs, int n, double scale, double width);
// One path of n such arcs built in user coordinates and rotated once; returns
// its element count.
KIV_EXPORT int kiv_graphics_test_plain_arc_path(const double *arcs, int n, double rotation);
}

extern "C" {

// ---- image files and toolkit glue ----

// The toolkit's own reading of an image file (ImageFileFormat::loadFrom), as
// a surface, or NULL. Only for files its readers survive: good PNG and JPEG.
KIV_EXPORT kiv_jsurface *kiv_graphics_test_toolkit_load(const char *fullname);
// The toolkit's own PNG bytes of a surface's image in a new block
// (sysmem_freeptr), or NULL.
KIV_EXPORT void *kiv_graphics_test_toolkit_png(kiv_jsurface *s, kiv_atom_long *size);
// The pixel format of a surface's image (KIV_JGRAPHICS_FORMAT_*), -1 for none.
KIV_EXPORT int kiv_graphics_test_surface_format(kiv_jsurface *s);
// The ideal size of a popup-menu item with that text, as a fresh
// KivLookAndFeel gives it.
KIV_EXPORT void kiv_graphics_test_ideal_popup_size(const char *text, int *width, int *height);
}

namespace kiv::graphics {
// Called by the record destructors for the freed hook.
void record_freed(int kind, const void *record);
} // namespace kiv::graphics

// ---- fills ----

struct kiv_jfill;
struct kiv_dictionary;

extern "C" {

// A toolkit fill as plain values: kind 0 paints nothing, 1 a solid colour,
// 2 a linear and 3 a radial gradient from (x1, y1) to (x2, y2) (a pattern's
// in its own coordinates) with its stops in order (at most eight here).
typedef struct kiv_graphics_test_fill {
    int kind;
    kiv_uint32 colour;
    double x1, y1, x2, y2;
    int stops;
    double positions[8];
    kiv_uint32 colours[8];
} kiv_graphics_test_fill;
// A pattern's gradient (kind 0 for patterns of other kinds).
KIV_EXPORT void kiv_graphics_test_pattern_fill(kiv_jpattern *p, kiv_graphics_test_fill *out);
// The toolkit fill of a fill and of a fill dictionary placed
// in the rectangle (as fill_applytographics and its dictionary form set it).
KIV_EXPORT void kiv_graphics_test_fill_totoolkit(const struct kiv_jfill *f, double x, double y, double w, double h,
                                                 kiv_graphics_test_fill *out);
KIV_EXPORT void kiv_graphics_test_fill_from_dictionary(struct kiv_dictionary *d, double x, double y, double w,
                                                       double h, kiv_graphics_test_fill *out);
// fill_applytographics (or, for a NULL f, its dictionary form with d) on the
// image's graphics object, then the whole image filled with it.
KIV_EXPORT void kiv_graphics_test_image_apply_fill(kiv_graphics_test_image *img, const struct kiv_jfill *f,
                                                   struct kiv_dictionary *d, double x, double y, double w, double h);
// Boxes as the fill benchmark's plain half draws them: each filled with a
// vertical gradient from c1 at its top to c2 at its bottom, the middle colour
// moved to proportion unless it is 0.5, then a 1-pixel outline of 0xFF202020.
KIV_EXPORT void kiv_graphics_test_plain_gradient_boxes(void *graphics, const kiv_rect *boxes, int n, kiv_uint32 c1,
                                                       kiv_uint32 c2, double proportion);
}

// ---- mouse, keyboard and desktop windows (graphics_testing_input.cpp) ----

struct kiv_jdesktopui;

extern "C" {

// The toolkit's code of a key by its name in the toolkit ("spaceKey",
// "F12Key", "numberPadDelete", ...), or 0.
KIV_EXPORT int kiv_graphics_test_toolkit_keycode(const char *name);
// The toolkit's modifier flag of that name ("shiftModifier", ...), or 0.
KIV_EXPORT int kiv_graphics_test_toolkit_modifier(const char *name);
// Sets the toolkit's current modifier flags; returns the ones it replaced.
KIV_EXPORT int kiv_graphics_test_set_toolkit_modifiers(int rawflags);
// The toolkit's standard cursor type of that name ("NoCursor", ...), or -1.
KIV_EXPORT int kiv_graphics_test_cursor_type(const char *name);

// A plain toolkit component, for a test view's box or content (on the
// desktop as a visible temporary window when ondesktop is non-zero).
KIV_EXPORT void *kiv_graphics_test_component_new(int x, int y, int width, int height, int ondesktop);
KIV_EXPORT void kiv_graphics_test_component_free(void *component);
// The standard cursor type the component's cursor is, or
// KIV_GRAPHICS_TEST_CURSOR_CUSTOM for one made from an image.
enum { KIV_GRAPHICS_TEST_CURSOR_CUSTOM = -1 };
KIV_EXPORT int kiv_graphics_test_component_cursor(void *component);
// The X window of a component on the desktop, or 0.
KIV_EXPORT unsigned long kiv_graphics_test_component_window(void *component);

// Replaces the toolkit's display list with n displays of these whole and
// work areas and scale factors (n < 0: the toolkit's own list again).
KIV_EXPORT void kiv_graphics_test_set_displays(const kiv_rect *whole, const kiv_rect *work, const double *scale,
                                               int n);

// Desktop windows: new ones kept off the desktop (non-zero) or not; the
// fades' clock driven by hand at now (driven 0: the toolkit's own again).
KIV_EXPORT void kiv_graphics_test_desktopui_offdesktop(int off);
KIV_EXPORT void kiv_graphics_test_desktopui_clock(int driven, kiv_uint32 now);
// One step of a window's fade, as its timer runs it.
KIV_EXPORT void kiv_graphics_test_desktopui_tick(struct kiv_jdesktopui *w);
typedef struct kiv_graphics_test_desktopui_state {
    float opacity;
    int visible, fading, ondesktop, alwaysontop;
    int styleflags; // the desktop peer's window style flags, 0 off the desktop
    unsigned long nativewindow; // the peer's X window, 0 off the desktop
} kiv_graphics_test_desktopui_state;
KIV_EXPORT void kiv_graphics_test_desktopui_getstate(struct kiv_jdesktopui *w, kiv_graphics_test_desktopui_state *out);
// The whole window painted into the image at its origin.
KIV_EXPORT void kiv_graphics_test_desktopui_paint(struct kiv_jdesktopui *w, kiv_graphics_test_image *img);
// A mouse event handed to the window as the toolkit hands it ("move",
// "enter", "exit", "down", "drag", "up", "doubleclick", "wheel"), at (x, y)
// with the toolkit's raw modifier flags and, for "wheel", the deltas.
KIV_EXPORT void kiv_graphics_test_desktopui_mouse(struct kiv_jdesktopui *w, const char *event, int x, int y,
                                                  int rawflags, double dx, double dy);
// The window's answer to the toolkit's hit test.
KIV_EXPORT int kiv_graphics_test_desktopui_hittest(struct kiv_jdesktopui *w, int x, int y);
}

// ---- text and SVG pictures ----

struct kiv_jfont;
struct kiv_jsvg;

extern "C" {

// A glyph as plain values: its code point, left edge, baseline and advance.
typedef struct kiv_graphics_test_glyph {
    kiv_int32 c;
    double x, y, w;
} kiv_graphics_test_glyph;
// The plain toolkit's glyphs of text in the font: mode 0 wraps it at w from
// (x, baseline) placed by just, mode 1 keeps one line cut at w and mode 2
// ends that line with an ellipsis. When box_just is not 0 the glyphs are then
// justified by it inside (bx, by, w, h). Writes at most max glyphs and
// returns how many the arrangement holds.
KIV_EXPORT int kiv_graphics_test_plain_glyphs(const struct kiv_jfont *font, const char *text, int mode, double x,
                                              double baseline, double w, double h, int just, int box_just,
                                              double bx, double by, kiv_graphics_test_glyph *out, int max);
// The plain toolkit laying text out as the layout benchmark's plain half
// does: wrapped at w from (x, y + ascent) placed by just, then justified
// inside (x, y, w, h) by just, in an arrangement kept from call to call.
KIV_EXPORT void kiv_graphics_test_plain_layout(const struct kiv_jfont *font, const char *text, double x, double y,
                                               double w, double h, int just);
// Shortening with an ellipsis measuring every beginning anew, from the
// longest down, each with the toolkit's string width.
KIV_EXPORT void kiv_graphics_test_ellipsify_descending(const struct kiv_jfont *font, char *text, int size,
                                                       double width);
// The plain toolkit drawing the picture's drawable fitted and centred in the
// rectangle at opacity (Drawable::drawWithin) into the image.
KIV_EXPORT void kiv_graphics_test_plain_svg_draw(kiv_graphics_test_image *img, const struct kiv_jsvg *svg, double x,
                                                 double y, double w, double h, double opacity);
// The toolkit's copy of the picture's drawable, made and deleted.
KIV_EXPORT void kiv_graphics_test_svg_copy(const struct kiv_jsvg *svg);
}

// ---- popup menus (graphics_testing_popup.cpp) ----

struct kiv_jpopupmenu;

extern "C" {

// One item of a menu as the toolkit menu holds it, with its ideal size
// through the menu's look-and-feel (as the menu window asks for it).
typedef struct kiv_graphics_test_popup_item {
    int id;
    char text[320];
    char shortcut[64];
    kiv_uint32 colour; // 0: none (the look-and-feel's text colour)
    int enabled, ticked, separator, header, icon, custom;
    int submenu; // items of its submenu, -1 for none
    int width, height;
} kiv_graphics_test_popup_item;
// The items of the menu (or, with sub >= 0, of the submenu of its item at
// that index); writes at most max, returns how many there are.
KIV_EXPORT int kiv_graphics_test_popup_items(struct kiv_jpopupmenu *m, int sub, kiv_graphics_test_popup_item *out,
                                             int max);
// The menu's look-and-feel as plain values.
typedef struct kiv_graphics_test_popup_look {
    char family[64];
    double font_height, font_points;
    int bold;
    double factor;
    int padding, style, fixedwidth, border;
    kiv_uint32 text, header, background, highlightedtext, highlightedbackground;
    int shadow; // the menu windows have a drop shadow
} kiv_graphics_test_popup_look;
KIV_EXPORT void kiv_graphics_test_popup_getlook(struct kiv_jpopupmenu *m, kiv_graphics_test_popup_look *out);
// The width of text in the menu's font, as the toolkit measures it.
KIV_EXPORT double kiv_graphics_test_popup_textwidth(struct kiv_jpopupmenu *m, const char *text);
// The menu's measured window size (one column, both borders).
KIV_EXPORT void kiv_graphics_test_popup_measure(struct kiv_jpopupmenu *m, int *width, int *height);
// The items jpopupmenu_tomenu copies into a fresh toolkit menu, as above.
KIV_EXPORT int kiv_graphics_test_popup_tomenu(struct kiv_jpopupmenu *m, kiv_graphics_test_popup_item *out, int max);
// A styled toolkit menu (popupmenu_construct_styled) as plain values.
KIV_EXPORT void kiv_graphics_test_popup_styled(double fontsize, const kiv_jrgba *header,
                                               kiv_graphics_test_popup_look *out);
// The popup-answer seam: while an answer is bound, every popup (the show
// calls above and the menus' converted native menus) asks it instead of
// the user, also with no display. It gets the menu's items (as above) and
// the screen area the menu would open at, and returns the chosen id (0 for
// none). NULL unbinds.
typedef kiv_atom_long (*kiv_graphics_test_popup_answer_fn)(const kiv_graphics_test_popup_item *items, int count,
                                                           const kiv_rect *area, void *arg);
KIV_EXPORT void kiv_graphics_test_popup_answer(kiv_graphics_test_popup_answer_fn fn, void *arg);
// A toolkit custom menu component of that ideal size, for owner-drawn
// items (the menu keeps it once added; free it only when it was not).
KIV_EXPORT void *kiv_graphics_test_popup_component(int width, int height);
// A deletable entry of the menu for an owner's "createitemcomponent" answer:
// the owner hears "itemdeleted" (id, text symbol, data) from a release over
// its cross.
KIV_EXPORT void *kiv_graphics_test_popup_deleteable(void *owner, struct kiv_jpopupmenu *menu, kiv_atom_long id,
                                                    const char *text, void *data);
KIV_EXPORT void kiv_graphics_test_popup_component_free(void *component);

// ---- on a display ----

// Calls fn(arg) from a toolkit timer after ms (once).
KIV_EXPORT void kiv_graphics_test_after(int ms, void (*fn)(void *), void *arg);
// From a toolkit timer, every ms, the next key of keys goes to the open
// menu window ('d' down, 'u' up, 'r' return, 'e' escape); keys wait while no
// menu is open.
KIV_EXPORT void kiv_graphics_test_popup_keys(const char *keys, int ms);
// The screen bounds of the open (top) menu window; 0 when none is open.
KIV_EXPORT int kiv_graphics_test_popup_window(kiv_rect *bounds);
// Item ids painted since the last call with reset non-zero: 1 when id was.
KIV_EXPORT int kiv_graphics_test_popup_painted(int id, int reset);
}

extern "C" {
// Gives a desktop component (kiv_graphics_test_component_new) the keyboard
// focus; 1 once the process counts as the foreground one, which menus need
// to stay open.
KIV_EXPORT int kiv_graphics_test_component_focus(void *component);
}

extern "C" {
// The plain toolkit half of the style-menu benchmark: a toolkit menu of the
// texts (ids 1 ... n) built with a fresh LookAndFeel_V2, and each item
// measured by it; the widest item and the summed heights.
KIV_EXPORT void kiv_graphics_test_plain_menu(const char *const *texts, int n, int *width, int *height);
}
