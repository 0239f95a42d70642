/* The 2-D drawing interface: drawing contexts and their state, matrices and
   geometry tests, image surfaces, patterns and colours.

   Three coordinate spaces: user coordinates (what drawing calls take), path
   coordinates (user coordinates through the state's user matrix) and device
   pixels (path coordinates through the state's device transform).

   Contexts, surfaces and patterns are counted by hand: a create call hands
   the caller one reference, the reference calls add one and the destroy
   calls release one. A context state that uses a surface or a pattern holds
   its own. Contexts belong to the thread that paints with them; the counts
   of surfaces and patterns may change on any thread. */
#ifndef KIV_JGRAPHICS_H
#define KIV_JGRAPHICS_H

#include "kiv_geometry.h"

KIV_BEGIN_DECLS

/* Colours, rectangles and points (kiv_jrgba, kiv_rect, kiv_pt) are those of
   kiv_geometry.h. */

/* An affine transform: x' = xx*x + xy*y + x0, y' = yx*x + yy*y + y0. */
typedef struct kiv_jmatrix {
    double xx, yx, xy, yy, x0, y0;
} kiv_jmatrix;

typedef struct kiv_jgraphics kiv_jgraphics;
typedef struct kiv_jsurface kiv_jsurface;
typedef struct kiv_jpattern kiv_jpattern;
typedef struct kiv_jpath kiv_jpath;

/* Pixel formats of image surfaces; any other value is single channel. */
typedef enum kiv_jgraphics_format {
    KIV_JGRAPHICS_FORMAT_ARGB32 = 0, /* premultiplied; bytes blue, green, red, alpha */
    KIV_JGRAPHICS_FORMAT_RGB24 = 1,  /* bytes blue, green, red */
    KIV_JGRAPHICS_FORMAT_A8 = 2      /* one byte; four a pixel over caller memory */
} kiv_jgraphics_format;

typedef enum kiv_jgraphics_pattern_type {
    KIV_JGRAPHICS_PATTERN_TYPE_SOLID = 0,
    KIV_JGRAPHICS_PATTERN_TYPE_SURFACE = 1,
    KIV_JGRAPHICS_PATTERN_TYPE_LINEAR = 2,
    KIV_JGRAPHICS_PATTERN_TYPE_RADIAL = 3
} kiv_jgraphics_pattern_type;

typedef enum kiv_jgraphics_extend {
    KIV_JGRAPHICS_EXTEND_NONE = 0,
    KIV_JGRAPHICS_EXTEND_REPEAT = 1,
    KIV_JGRAPHICS_EXTEND_REFLECT = 2,
    KIV_JGRAPHICS_EXTEND_PAD = 3
} kiv_jgraphics_extend;

/* Called with its argument when an image over caller memory goes away. */
typedef void (*kiv_jsurface_release)(void *arg);

/* ---- contexts ---- */

/* A context drawing into target; NULL makes a private 1 x 1 ARGB target. */
KIV_EXPORT kiv_jgraphics *jgraphics_create(kiv_jsurface *target);
/* As jgraphics_create, with every device pixel zoom times a path unit. */
KIV_EXPORT kiv_jgraphics *jgraphics_create_zoomed(kiv_jsurface *target, double zoom);
KIV_EXPORT kiv_jgraphics *jgraphics_reference(kiv_jgraphics *g);
/* Releases one reference; the last one frees the context and its states. */
KIV_EXPORT void jgraphics_destroy(kiv_jgraphics *g);
/* Pushes a copy of the current state (the current path is not part of it). */
KIV_EXPORT void jgraphics_save(kiv_jgraphics *g);
/* Returns to the last saved state; nothing when none is saved. */
KIV_EXPORT void jgraphics_restore(kiv_jgraphics *g);
/* The context's target, and the surface drawing goes to now (a group's while
   one is open); no use is added. */
KIV_EXPORT kiv_jsurface *jgraphics_get_target(kiv_jgraphics *g);
KIV_EXPORT kiv_jsurface *jgraphics_get_group_target(kiv_jgraphics *g);
/* Ends the open group: a surface pattern over it (the caller owns it), or
   the group surface with one use for the caller. */
KIV_EXPORT kiv_jpattern *jgraphics_pop_group(kiv_jgraphics *g);
KIV_EXPORT kiv_jsurface *jgraphics_pop_group_surface(kiv_jgraphics *g);

/* Line settings of the current state (stored unchecked). */
KIV_EXPORT void jgraphics_set_line_width(kiv_jgraphics *g, double width);
KIV_EXPORT double jgraphics_get_line_width(kiv_jgraphics *g);
KIV_EXPORT void jgraphics_set_line_cap(kiv_jgraphics *g, kiv_int32 cap);
KIV_EXPORT kiv_int32 jgraphics_get_line_cap(kiv_jgraphics *g);
KIV_EXPORT void jgraphics_set_line_join(kiv_jgraphics *g, kiv_int32 join);
KIV_EXPORT kiv_int32 jgraphics_get_line_join(kiv_jgraphics *g);
KIV_EXPORT void jgraphics_set_fill_rule(kiv_jgraphics *g, kiv_int32 rule);
KIV_EXPORT kiv_int32 jgraphics_get_fill_rule(kiv_jgraphics *g);
/* count lengths (user units); count 0 (or less) gives solid lines. */
KIV_EXPORT void jgraphics_set_dash(kiv_jgraphics *g, const double *dashes, kiv_int32 count, double offset);

/* ---- matrices (single precision inside, like the toolkit's) ---- */

KIV_EXPORT void jgraphics_matrix_init(kiv_jmatrix *m, double xx, double yx, double xy, double yy, double x0, double y0);
KIV_EXPORT void jgraphics_matrix_init_identity(kiv_jmatrix *m);
KIV_EXPORT void jgraphics_matrix_init_translate(kiv_jmatrix *m, double tx, double ty);
KIV_EXPORT void jgraphics_matrix_init_scale(kiv_jmatrix *m, double sx, double sy);
KIV_EXPORT void jgraphics_matrix_init_rotate(kiv_jmatrix *m, double radians);
/* These three apply their operation after the matrix. */
KIV_EXPORT void jgraphics_matrix_translate(kiv_jmatrix *m, double tx, double ty);
KIV_EXPORT void jgraphics_matrix_scale(kiv_jmatrix *m, double sx, double sy);
KIV_EXPORT void jgraphics_matrix_rotate(kiv_jmatrix *m, double radians);
/* result = a then b; result may be a or b. */
KIV_EXPORT void jgraphics_matrix_multiply(kiv_jmatrix *result, const kiv_jmatrix *a, const kiv_jmatrix *b);
/* A matrix whose determinant is 0 is left unchanged. */
KIV_EXPORT void jgraphics_matrix_invert(kiv_jmatrix *m);
KIV_EXPORT void jgraphics_matrix_transform_point(const kiv_jmatrix *m, double *x, double *y);

/* The context's user matrix; these apply their operation before it. */
KIV_EXPORT void jgraphics_translate(kiv_jgraphics *g, double tx, double ty);
KIV_EXPORT void jgraphics_scale(kiv_jgraphics *g, double sx, double sy);
KIV_EXPORT void jgraphics_rotate(kiv_jgraphics *g, double radians);
KIV_EXPORT void jgraphics_transform(kiv_jgraphics *g, const kiv_jmatrix *m);
KIV_EXPORT void jgraphics_set_matrix(kiv_jgraphics *g, const kiv_jmatrix *m);
KIV_EXPORT void jgraphics_identity_matrix(kiv_jgraphics *g);
KIV_EXPORT void jgraphics_get_matrix(kiv_jgraphics *g, kiv_jmatrix *m);
/* User coordinates to path coordinates and back (the device transform is
   not applied). */
KIV_EXPORT void jgraphics_user_to_device(kiv_jgraphics *g, double *x, double *y);
KIV_EXPORT void jgraphics_device_to_user(kiv_jgraphics *g, double *x, double *y);

/* ---- geometry tests ---- */

/* 1 when the point lies in the rectangle (left and top edges included). */
KIV_EXPORT int jgraphics_ptinrect(const kiv_pt *pt, const kiv_rect *rect);
/* 1 when the point lies in the rectangle with corner radii ovalwidth, ovalheight. */
KIV_EXPORT int jgraphics_ptinroundedrect(const kiv_pt *pt, const kiv_rect *rect, double ovalwidth, double ovalheight);
/* -1 when true, 0 when not. */
KIV_EXPORT int jgraphics_rectintersectsrect(const kiv_rect *r1, const kiv_rect *r2);
KIV_EXPORT int jgraphics_rectcontainsrect(const kiv_rect *outer, const kiv_rect *inner);
/* The nearest whole number, halves upward; NaN gives 0, huge values saturate. */
KIV_EXPORT int jgraphics_round(double value);

/* ---- image surfaces ---- */

/* A cleared image surface; a side of 0 becomes 1. NULL for a negative side or
   one over the size cap. */
KIV_EXPORT kiv_jsurface *jgraphics_image_surface_create(kiv_jgraphics_format format, kiv_int32 width,
                                                        kiv_int32 height);
/* A surface over caller memory of height rows, stride bytes apart; nothing is
   copied. release(arg) runs when the image goes away. NULL (and release not
   called) for no memory, a side below 1 or over the cap, or a stride shorter
   than a row. */
KIV_EXPORT kiv_jsurface *jgraphics_image_surface_create_for_data(unsigned char *data, kiv_jgraphics_format format,
                                                                 kiv_int32 width, kiv_int32 height, kiv_int32 stride,
                                                                 kiv_jsurface_release release, void *arg);
/* The same, first premultiplying ARGB memory in place. */
KIV_EXPORT kiv_jsurface *jgraphics_image_surface_create_for_data_premult(unsigned char *data,
                                                                         kiv_jgraphics_format format,
                                                                         kiv_int32 width, kiv_int32 height,
                                                                         kiv_int32 stride,
                                                                         kiv_jsurface_release release, void *arg);
KIV_EXPORT kiv_jsurface *jgraphics_surface_reference(kiv_jsurface *s);
/* Releases one use; the last one frees the surface. */
KIV_EXPORT void jgraphics_surface_destroy(kiv_jsurface *s);
KIV_EXPORT kiv_int32 jgraphics_image_surface_get_width(kiv_jsurface *s);
KIV_EXPORT kiv_int32 jgraphics_image_surface_get_height(kiv_jsurface *s);
/* The pixel at (x, y) of a rectangle inside the image, or NULL. One lock per
   surface: a new lock releases the last one. */
KIV_EXPORT unsigned char *jgraphics_image_surface_lockpixels(kiv_jsurface *s, kiv_int32 x, kiv_int32 y,
                                                             kiv_int32 width, kiv_int32 height,
                                                             kiv_int32 *linestride, kiv_int32 *pixelstride);
KIV_EXPORT const unsigned char *jgraphics_image_surface_lockpixels_readonly(kiv_jsurface *s, kiv_int32 x,
                                                                           kiv_int32 y, kiv_int32 width,
                                                                           kiv_int32 height, kiv_int32 *linestride,
                                                                           kiv_int32 *pixelstride);
KIV_EXPORT void jgraphics_image_surface_unlockpixels(kiv_jsurface *s, unsigned char *data);
KIV_EXPORT void jgraphics_image_surface_unlockpixels_readonly(kiv_jsurface *s, const unsigned char *data);
/* Straight (not premultiplied) colour; transparent black outside the image. */
KIV_EXPORT void jgraphics_image_surface_get_pixel(kiv_jsurface *s, kiv_int32 x, kiv_int32 y, kiv_jrgba *color);
KIV_EXPORT void jgraphics_image_surface_set_pixel(kiv_jsurface *s, kiv_int32 x, kiv_int32 y, kiv_jrgba color);
/* Clears the rectangle to transparent (all bytes 0). */
KIV_EXPORT void jgraphics_image_surface_clear(kiv_jsurface *s, kiv_int32 x, kiv_int32 y, kiv_int32 width,
                                              kiv_int32 height);
/* Moves the rectangle by (dx, dy); when invalid is given it receives a new
   path (the caller destroys it) of the rectangles the move exposed. */
KIV_EXPORT void jgraphics_image_surface_scroll(kiv_jsurface *s, kiv_int32 x, kiv_int32 y, kiv_int32 width,
                                               kiv_int32 height, kiv_int32 dx, kiv_int32 dy, kiv_jpath **invalid);
KIV_EXPORT void jgraphics_surface_get_device_offset(kiv_jsurface *s, double *x, double *y);
/* Stores the offset and moves the surface's drawing origin by the change,
   rounded to whole pixels. */
KIV_EXPORT void jgraphics_surface_set_device_offset(kiv_jsurface *s, double x, double y);
/* Draws the source rectangle of the surface scaled into the destination
   rectangle (only its corners are mapped), at the source colour's alpha. */
KIV_EXPORT void jgraphics_image_surface_draw(kiv_jgraphics *g, kiv_jsurface *s, kiv_rect srcRect, kiv_rect destRect);
/* Draws the whole surface unscaled at the user origin. */
KIV_EXPORT void jgraphics_image_surface_draw_fast(kiv_jgraphics *g, kiv_jsurface *s);

/* ---- paths ---- */

/* One element of a path object: the points (path coordinates) and the kind. */
typedef enum kiv_jpathelem_type {
    KIV_JPATHELEM_MOVE_TO = 0,    /* x1, y1 */
    KIV_JPATHELEM_LINE_TO = 1,    /* x1, y1 */
    KIV_JPATHELEM_QUAD_TO = 2,    /* control x1, y1; end x2, y2 */
    KIV_JPATHELEM_CUBIC_TO = 3,   /* controls x1, y1 and x2, y2; end x3, y3 */
    KIV_JPATHELEM_CLOSE_PATH = 4
} kiv_jpathelem_type;

typedef struct kiv_jpathelem {
    float x1, y1, x2, y2, x3, y3; /* unused points are 0 */
    kiv_int32 type;               /* a kiv_jpathelem_type */
} kiv_jpathelem;

/* The current path is kept in path coordinates: each point is mapped through
   the user matrix as it is added, so a later matrix change does not move it. */

/* Empties the current path. */
KIV_EXPORT void jgraphics_new_path(kiv_jgraphics *g);
KIV_EXPORT void jgraphics_move_to(kiv_jgraphics *g, double x, double y);
/* Line and curve calls on an empty path first start at path coordinates (0, 0). */
KIV_EXPORT void jgraphics_line_to(kiv_jgraphics *g, double x, double y);
KIV_EXPORT void jgraphics_curve_to(kiv_jgraphics *g, double x1, double y1, double x2, double y2, double x3,
                                   double y3);
/* The same, each point relative to the current point. */
KIV_EXPORT void jgraphics_rel_move_to(kiv_jgraphics *g, double dx, double dy);
KIV_EXPORT void jgraphics_rel_line_to(kiv_jgraphics *g, double dx, double dy);
KIV_EXPORT void jgraphics_rel_curve_to(kiv_jgraphics *g, double dx1, double dy1, double dx2, double dy2, double dx3,
                                       double dy3);
KIV_EXPORT void jgraphics_close_path(kiv_jgraphics *g);
/* Rounds every corner of the current path (radius in path coordinates). */
KIV_EXPORT void jgraphics_path_roundcorners(kiv_jgraphics *g, double radius);
/* Adds the path object's elements through the user matrix (a path copied out
   under a matrix is therefore mapped a second time). NULL adds nothing. */
KIV_EXPORT void jgraphics_append_path(kiv_jgraphics *g, kiv_jpath *path);
/* The current point in user coordinates; (0, 0) mapped back for an empty path. */
KIV_EXPORT void jgraphics_get_current_point(kiv_jgraphics *g, double *x, double *y);

/* Shapes, added to the current path in user coordinates. */
KIV_EXPORT void jgraphics_rectangle(kiv_jgraphics *g, double x, double y, double width, double height);
/* ovalwidth and ovalheight are the corner ovals' full sizes, limited to the
   rectangle's; with only one of them 0 the corners are cut straight. */
KIV_EXPORT void jgraphics_rectangle_rounded(kiv_jgraphics *g, double x, double y, double width, double height,
                                            double ovalwidth, double ovalheight);
KIV_EXPORT void jgraphics_ellipse(kiv_jgraphics *g, double x, double y, double width, double height);
/* An ellipse in path coordinates: the user matrix is not applied. */
KIV_EXPORT void jgraphics_oval(kiv_jgraphics *g, double x, double y, double width, double height);
KIV_EXPORT void jgraphics_triangle(kiv_jgraphics *g, double x1, double y1, double x2, double y2, double x3,
                                   double y3);
/* Arcs in radians (0 along +x, growing toward +y), at most one full turn; a
   non-empty path is joined to the arc's start with a line. arc runs toward
   growing angles, arc_negative toward falling ones. An angle that is not
   finite adds nothing. */
KIV_EXPORT void jgraphics_arc(kiv_jgraphics *g, double xc, double yc, double radius, double angle1, double angle2);
KIV_EXPORT void jgraphics_arc_negative(kiv_jgraphics *g, double xc, double yc, double radius, double angle1,
                                       double angle2);
KIV_EXPORT void jgraphics_ovalarc(kiv_jgraphics *g, double xc, double yc, double radiusx, double radiusy,
                                  double angle1, double angle2);
/* A closed pie slice; a positive inner proportion cuts out the middle (a ring
   segment), 0 runs to the centre. */
KIV_EXPORT void jgraphics_piesegment(kiv_jgraphics *g, double xc, double yc, double radius, double angle1,
                                     double angle2, double innercircleproportionalsize);
/* A speech-bubble outline: the body with rounded corners and an arrow to the
   tip on the side whichside (0 top, 1 left, 2 bottom, 3 right; others none),
   arrowedgeprop along that side. Nothing unless the body is wider and higher
   than 1. */
KIV_EXPORT void jgraphics_bubble(kiv_jgraphics *g, double bodyx, double bodyy, double bodywidth, double bodyheight,
                                 double cornersize, double arrowtipx, double arrowtipy, kiv_int32 whichside,
                                 double arrowedgeprop, double arrowwidth);

/* A copy of the current path (path coordinates and fill rule); the caller
   destroys it. */
KIV_EXPORT kiv_jpath *jgraphics_copy_path(kiv_jgraphics *g);
KIV_EXPORT void jgraphics_path_destroy(kiv_jpath *path);
/* The element count; *elems receives them (sysmem_freeptr), or NULL when there
   are none. */
KIV_EXPORT kiv_int32 jgraphics_path_getpathelems(kiv_jpath *path, kiv_jpathelem **elems);

/* Bounds of the current path, the corners mapped back to user coordinates;
   an empty path gives (1e9, 1e9) and (-1e9, -1e9) mapped back. */
KIV_EXPORT void jgraphics_fill_extents(kiv_jgraphics *g, double *x1, double *y1, double *x2, double *y2);
/* 1 when the point lies inside the current path under the fill rule last
   applied by a fill or an undashed stroke, else 0. */
KIV_EXPORT int jgraphics_in_fill(kiv_jgraphics *g, double x, double y);
/* 1 when the segment crosses the current path, else 0. */
KIV_EXPORT int jgraphics_path_intersects_line(kiv_jgraphics *g, double x1, double y1, double x2, double y2);

/* ---- stroking, filling and clipping ---- */

/* The plain calls empty the current path, the preserve calls keep it. Widths
   and dash lengths are in user units; the dash offset is kept but not
   applied, and a dash the toolkit cannot walk (a length below 0 or not
   finite, a period below 0.01, or millions of dashes) strokes solid.
   Geometry, widths and sources that are not finite, or that reach further
   than about a million device pixels, draw nothing. */
KIV_EXPORT void jgraphics_stroke(kiv_jgraphics *g);
KIV_EXPORT void jgraphics_stroke_preserve(kiv_jgraphics *g);
KIV_EXPORT void jgraphics_stroke_with_alpha(kiv_jgraphics *g, double alpha);
KIV_EXPORT void jgraphics_stroke_preserve_with_alpha(kiv_jgraphics *g, double alpha);
KIV_EXPORT void jgraphics_fill(kiv_jgraphics *g);
KIV_EXPORT void jgraphics_fill_preserve(kiv_jgraphics *g);
KIV_EXPORT void jgraphics_fill_with_alpha(kiv_jgraphics *g, double alpha);
KIV_EXPORT void jgraphics_fill_preserve_with_alpha(kiv_jgraphics *g, double alpha);
/* Fills the whole clip region; the path is not used. */
KIV_EXPORT void jgraphics_paint(kiv_jgraphics *g);
KIV_EXPORT void jgraphics_paint_with_alpha(kiv_jgraphics *g, double alpha);
/* Narrows the clip to the whole-pixel rectangle through the two mapped corners
   (truncated toward zero); a restore undoes it. */
KIV_EXPORT void jgraphics_clip(kiv_jgraphics *g, double x, double y, double width, double height);

/* Fast drawing in the colour of the last colour source, ignoring the path,
   the source pattern, caps, joins and dashes. */
KIV_EXPORT void jgraphics_line_draw_fast(kiv_jgraphics *g, double x1, double y1, double x2, double y2,
                                         double linewidth);
KIV_EXPORT void jgraphics_rectangle_draw_fast(kiv_jgraphics *g, double x, double y, double width, double height,
                                              double linewidth);
/* Nothing unless width and height are above 0. */
KIV_EXPORT void jgraphics_rectangle_fill_fast(kiv_jgraphics *g, double x, double y, double width, double height);
/* Diagonal hatching p apart, scaled by w (x is not used); nothing unless p, w
   and h are finite and above 0, and at most 100000 lines. */
KIV_EXPORT void jgraphics_diagonal_line_fill(kiv_jgraphics *g, double p, double x, double y, double w, double h);

/* ---- patterns ---- */

KIV_EXPORT kiv_jpattern *jgraphics_pattern_create_rgba(double red, double green, double blue, double alpha);
/* An image pattern over the surface (it takes a use of it); NULL for NULL. */
KIV_EXPORT kiv_jpattern *jgraphics_pattern_create_for_surface(kiv_jsurface *s);
/* Gradients without stops; add them with jgraphics_pattern_add_color_stop_rgba.
   A gradient paints its end colours beyond its ends; with one stop it paints
   that colour, with none nothing. A radial gradient is centred on the first
   point and reaches its last stop at the second; the radii are kept only. */
KIV_EXPORT kiv_jpattern *jgraphics_pattern_create_linear(double x0, double y0, double x1, double y1);
KIV_EXPORT kiv_jpattern *jgraphics_pattern_create_radial(double cx0, double cy0, double r0, double cx1, double cy1,
                                                         double r1);
/* Offsets above 1 count as 1; an offset of 0 or less replaces the first stop.
   Patterns other than gradients ignore it. */
KIV_EXPORT void jgraphics_pattern_add_color_stop_rgba(kiv_jpattern *p, double offset, double red, double green,
                                                      double blue, double alpha);
/* These apply their operation after the pattern's matrix. */
KIV_EXPORT void jgraphics_pattern_translate(kiv_jpattern *p, double tx, double ty);
KIV_EXPORT void jgraphics_pattern_scale(kiv_jpattern *p, double sx, double sy);
KIV_EXPORT void jgraphics_pattern_rotate(kiv_jpattern *p, double radians);
KIV_EXPORT kiv_jpattern *jgraphics_pattern_reference(kiv_jpattern *p);
KIV_EXPORT void jgraphics_pattern_destroy(kiv_jpattern *p);
KIV_EXPORT kiv_jgraphics_pattern_type jgraphics_pattern_get_type(kiv_jpattern *p);
/* The surface of an image pattern (no use added), else NULL. */
KIV_EXPORT kiv_jsurface *jgraphics_pattern_get_surface(kiv_jpattern *p);
KIV_EXPORT kiv_jgraphics_extend jgraphics_pattern_get_extend(kiv_jpattern *p);
KIV_EXPORT void jgraphics_pattern_set_extend(kiv_jpattern *p, kiv_jgraphics_extend extend);
/* The matrix from user coordinates to pattern coordinates. */
KIV_EXPORT void jgraphics_pattern_get_matrix(kiv_jpattern *p, kiv_jmatrix *m);
KIV_EXPORT void jgraphics_pattern_set_matrix(kiv_jpattern *p, const kiv_jmatrix *m);

/* ---- the source ---- */

/* Makes the pattern the source (it takes a reference), painted through the
   user matrix of this moment. NULL leaves no source: fills then paint in the
   toolkit's current colour. */
KIV_EXPORT void jgraphics_set_source(kiv_jgraphics *g, kiv_jpattern *p);
/* A solid source of the colour through the source colour transform; its
   colour is also what the fast calls and image drawing use. */
KIV_EXPORT void jgraphics_set_source_rgba(kiv_jgraphics *g, double red, double green, double blue, double alpha);
KIV_EXPORT void jgraphics_set_source_rgb(kiv_jgraphics *g, double red, double green, double blue);
KIV_EXPORT void jgraphics_set_source_jrgba(kiv_jgraphics *g, const kiv_jrgba *c);
/* The surface, tiled, with its top-left pixel at user (x, y); NULL changes nothing. */
KIV_EXPORT void jgraphics_set_source_surface(kiv_jgraphics *g, kiv_jsurface *s, double x, double y);
/* The shared 8 x 8 black and white checkerboard. */
KIV_EXPORT void jgraphics_set_source_shared(kiv_jgraphics *g);
/* The source colour transform: each channel given to jgraphics_set_source_rgba
   becomes value x scale + offset. These multiply the scales and add to the
   offsets. */
KIV_EXPORT void jgraphics_scale_source_rgba(kiv_jgraphics *g, double red, double green, double blue, double alpha);
KIV_EXPORT void jgraphics_translate_source_rgba(kiv_jgraphics *g, double red, double green, double blue,
                                                double alpha);

/* ---- colours ---- */

/* Limits each component to 0 ... 1 in place (NaN is left as it is). */
KIV_EXPORT void jgraphics_clip_rgba(kiv_jrgba *c);

KIV_EXPORT void jrgba_set(kiv_jrgba *c, double red, double green, double blue, double alpha);
/* Copies when both are non-null. */
KIV_EXPORT void jrgba_copy(kiv_jrgba *dest, const kiv_jrgba *src);
/* 1 when all four components are exactly equal, else 0 (0 for NULL). */
KIV_EXPORT int jrgba_compare(const kiv_jrgba *a, const kiv_jrgba *b);
/* Four float atoms red, green, blue, alpha into av (room for four). */
KIV_EXPORT kiv_err jrgba_to_atoms(const kiv_jrgba *c, kiv_atom *av);
/* -1 for fewer than three atoms; a missing alpha is 1. */
KIV_EXPORT kiv_err atoms_to_jrgba(kiv_atom_long ac, const kiv_atom *av, kiv_jrgba *c);
KIV_EXPORT kiv_err object_attr_setjrgba(void *x, kiv_symbol *name, const kiv_jrgba *c);
/* Reads the first four values; missing ones read as 0, 0, 0, 1. */
KIV_EXPORT kiv_err object_attr_getjrgba(void *x, kiv_symbol *name, kiv_jrgba *c);

/* Colour arithmetic at 8 bits a channel; out may be the input. */
KIV_EXPORT void jgraphics_jrgba_fromhsb(kiv_jrgba *out, double hue, double saturation, double brightness,
                                        double alpha);
KIV_EXPORT void jgraphics_jrgba_gethsb(const kiv_jrgba *c, double *hue, double *saturation, double *brightness);
KIV_EXPORT void jgraphics_jrgba_darker(kiv_jrgba *out, const kiv_jrgba *c, double amount);
KIV_EXPORT void jgraphics_jrgba_brighter(kiv_jrgba *out, const kiv_jrgba *c, double amount);
/* Brighter by a positive amount, else darker by its negation. */
KIV_EXPORT void jgraphics_jrgba_set_brightness(kiv_jrgba *c, double amount);
/* The colour overlaid with black (bright colours) or white at alpha amount. */
KIV_EXPORT void jgraphics_jrgba_contrasting(kiv_jrgba *out, const kiv_jrgba *c, double amount);
/* A colour that stands out against both. */
KIV_EXPORT void jgraphics_jrgba_contrastwith(kiv_jrgba *out, const kiv_jrgba *c1, const kiv_jrgba *c2);
KIV_EXPORT void jgraphics_jrgba_interpolate(kiv_jrgba *out, const kiv_jrgba *c1, const kiv_jrgba *c2,
                                            double proportion);
/* c2 composited over c1. */
KIV_EXPORT void jgraphics_jrgba_overlay(kiv_jrgba *out, const kiv_jrgba *c1, const kiv_jrgba *c2);

/* Setters for colour attributes (four float64 values). */
KIV_EXPORT kiv_err jgraphics_attr_setrgba(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
/* For attributes set as three whole numbers 0 ... 255. */
KIV_EXPORT kiv_err jgraphics_attr_setrgb_alias(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);

/* ---- image files and resources ---- */

/* One surface per file name and path id, shared: a second call while the
   first surface lives adds a use to it. NULL when the file does not load. */
KIV_EXPORT kiv_jsurface *jgraphics_image_surface_create_referenced(const char *filename, short path);
/* A PNG, JPEG or GIF file as a 32-bit ARGB surface; NULL for path id 0, a
   missing file, or one that is no image (or claims a side over the size
   cap). A file of a collective (path id above 0) is read from a temporary
   copy. */
KIV_EXPORT kiv_jsurface *jgraphics_image_surface_create_from_file(const char *filename, short path);
/* Image file bytes (not copied) as a surface in the format they hold: ARGB
   for images with alpha, else 24-bit RGB. NULL for no bytes or no image. */
KIV_EXPORT kiv_jsurface *jgraphics_image_surface_create_from_filedata(const void *data, kiv_atom_long size);
/* A module's named image resource as a surface, or NULL. */
KIV_EXPORT kiv_jsurface *jgraphics_image_surface_create_from_resource(const void *module, const char *name);
/* The bytes of a module's named resource (the module's; not to be freed)
   into data and size; nothing is written when there is none. Returns 0. */
KIV_EXPORT kiv_err jgraphics_get_resource_data(const void *module, const char *name, void *unused1, void *unused2,
                                               void **data, kiv_atom_long *size);
/* Base64 text of image bytes as a surface; text that is no image gives a
   512 x 512 placeholder picture. NULL for no text. */
KIV_EXPORT kiv_jsurface *jgraphics_image_surface_create_from_base64(const char *text, kiv_atom_long length);
/* Writes the surface as a PNG file (RGB for 24-bit surfaces, else RGBA), with
   its physical size when dpi is above 0: 0, or -1 with an existing file of
   that name left as it was. */
KIV_EXPORT kiv_err jgraphics_image_surface_writepng(kiv_jsurface *s, const char *filename, short path,
                                                    kiv_int32 dpi);
/* The same as a JPEG file at the best quality (24-bit RGB). */
KIV_EXPORT kiv_err jgraphics_image_surface_writejpeg(kiv_jsurface *s, const char *filename, short path);
/* The surface as PNG (format 0) or JPEG at quality 0.85 (format 1) bytes in a
   new block (sysmem_freeptr) and its size; NULL and 0 for another format or
   when nothing could be written. */
KIV_EXPORT void jgraphics_write_image_surface_to_filedata(kiv_jsurface *s, kiv_int32 format, void **data,
                                                          kiv_atom_long *size);
/* The image file types of the drawing interface: 34 four-character codes in
   a static array (not to be freed); *allocated is 0. */
KIV_EXPORT const kiv_uint32 *jgraphics_getfiletypes(void *unused, kiv_int32 *count, const kiv_uint32 **types,
                                                    char *allocated);

/* ---- toolkit commands and high-DPI rendering ---- */

/* The toolkit's standard command id of "cut", "copy", "paste", "selectall",
   "undo" or "redo" (4099 ... 4105), else 0. */
KIV_EXPORT kiv_int32 jcommand_standardid(kiv_symbol *name);
/* The high-DPI rendering setting (nonzero: on). A change made after the
   setting has been applied posts that it takes effect after a restart. */
KIV_EXPORT void jgraphics_set_highdpi(kiv_int32 flag);
KIV_EXPORT kiv_int32 jgraphics_get_highdpi(void);

KIV_END_DECLS

#endif
