// For the rooms that paint through drawing contexts themselves (desktop
// windows, drawing objects) and the patcher's start-up: the drawing calls
// they make beyond the public ones. No toolkit types.
#pragma once

#include <kiv/kiv_jgraphics.h>

extern "C" {

// Marks the high-DPI setting as applied: from then on a change needs a
// restart. The window layer calls it as it makes its first window.
KIV_EXPORT void jgraphics_highdpi_set_applied(void);

// A context over a view's toolkit graphics object (not owned), with the
// device transform m00 m01 m02 m10 m11 m12 (NULL: identity) and the logical
// size of the area being painted.
KIV_EXPORT kiv_jgraphics *jgraphics_create_for_view(void *graphics, const float *transform, double width,
                                                    double height);
// Saves, then sends drawing into a new ARGB surface of the target's size in
// device pixels until the matching pop.
KIV_EXPORT void jgraphics_push_group(kiv_jgraphics *g);
// Ends the open group and makes it the source.
KIV_EXPORT void jgraphics_pop_group_to_source(kiv_jgraphics *g);
// Starts the drawing interface: makes the shared checkerboard and installs
// the quit task that frees it. Runs when the interface classes are registered.
KIV_EXPORT void jgraphics_init(void);
// Nonzero when the segment crosses the path object.
KIV_EXPORT int jpath_intersects_line(kiv_jpath *path, double x1, double y1, double x2, double y2);
// A new path object holding the outline of src stroked at thickness with
// mitered joints and the cap (0 butt, 1 round, else square); unused is not
// read. NULL for NULL.
KIV_EXPORT kiv_jpath *jpath_create_stroked(kiv_jpath *src, double thickness, kiv_int32 unused, kiv_int32 cap);
// The path object's length over its flattened segments (no transform).
KIV_EXPORT double jpath_get_length(kiv_jpath *path);
// The point at a distance along the path object, measured as its length is
// (the end point beyond the length, the start before it): 0, or non-zero
// without a path (outputs 0).
KIV_EXPORT kiv_err jpath_get_point_along(kiv_jpath *path, double distance, double *x, double *y);
// Nonzero when the two segments cross; the crossing point is written either way.
KIV_EXPORT int jgraphics_lines_intersect(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                         double y4, double *x, double *y);
// Draws a popup-menu item (active, no sub-menu, shortcut or icon) into the
// area (x, y, width, height) of a toolkit graphics object, and measures one,
// through a look-and-feel (NULL: the program's; a juce::LookAndFeel).
KIV_EXPORT void popupmenu_item_draw(void *lookandfeel, void *graphics, const kiv_int32 *area, const char *text,
                                    kiv_int32 highlighted, kiv_int32 ticked);
KIV_EXPORT void popupmenu_item_idealsize(void *lookandfeel, const char *text, kiv_int32 *width, kiv_int32 *height);
// The largest side of a new image surface (16384 unless set; at least 1).
KIV_EXPORT kiv_int32 jgraphics_image_surface_get_size_cap(void);
}

namespace kiv::graphics {

// Restores every state saved on the context and not restored yet (the saves
// a painting owner left open).
void restore_all(kiv_jgraphics *g);

} // namespace kiv::graphics
