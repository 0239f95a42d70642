// The arithmetic of the scaling overlay and the sizing squares: which
// handle a point hits, how a scaling drag maps positions and sizes, and
// where a sizing square sits.
#pragma once

#include <kiv/kiv_geometry.h>
#include <kiv/kiv_types.h>

namespace kiv::patcherview {

// The handle (0-7 clockwise from top-left, 8 the body, 9 none) at a point
// of the frame's own rectangle W x H, handles of side s.
KIV_EXPORT int scaling_hit(double W, double H, double s, double x, double y, bool bodyDraggable, bool inside);
// Sizes scale in mode 0 without Ctrl and in mode 1 with it.
KIV_EXPORT bool scaling_scales_sizes(unsigned mode, bool ctrl);

// The start edges and the new ones of a scaling drag. An axis whose start
// extent is 0 or less only translates.
struct ScaleEdges {
    double L0, T0, R0, B0, L, T, R, B;
};
KIV_EXPORT double scale_map_x(const ScaleEdges &e, double x);
KIV_EXPORT double scale_map_y(const ScaleEdges &e, double y);
// A box's new rectangle from its start rectangle.
KIV_EXPORT kiv_rect scale_box_rect(const ScaleEdges &e, const kiv_rect &start, bool nogrow, bool growy,
                                   bool growboth, bool scaleSizes);
// The percentage of a new extent against its start one (100 for a start of
// 0 or less).
KIV_EXPORT double scale_percent(double now, double start);

// The sizing square's side in patcher units: 8, at least 2 pixels.
KIV_EXPORT double sizing_handle_side(double zoom);
// Its offset inside the box rectangle W x H for a position 0-7, with b half
// the box's border.
KIV_EXPORT void sizing_handle_offset(int position, double W, double H, double b, double s, double *x, double *y);

} // namespace kiv::patcherview
