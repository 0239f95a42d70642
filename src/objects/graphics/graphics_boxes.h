// The drawing interface's own boxes ("filldemo", "jgraphics_tester",
// "closebutton", "svgcolor") and the geometry helper they share.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_jgraphics.h>

extern "C" {
KIV_EXPORT kiv_err mgraphics_classinit(void);
KIV_EXPORT kiv_err jgraphics_tester_classinit(void);
// The "closebutton" box (each view gets a close button of its own).
KIV_EXPORT kiv_err closebutton_classinit(void);
// The "svgcolor" box (an SVG button recoloured by state).
KIV_EXPORT kiv_err svgcolor_classinit(void);
// Tests the segment against the rectangle's edges, top, left, right, bottom:
// at the first one it crosses, writes the crossing and returns 1; else 0.
KIV_EXPORT int jgraphics_line_crosses_rect(double x1, double y1, double x2, double y2, const kiv_rect *r, double *x,
                                           double *y);
}

namespace kiv::styles {
// The "filldemo" box's class, registered right after the style classes.
kiv_err filldemo_classinit();
} // namespace kiv::styles

// The tester box's drawing routines: (context, width, height).
using JgraphicsTesterRoutine = void (*)(kiv_jgraphics *g, double w, double h);
inline constexpr int kJgraphicsTesterRoutines = 31;
// Routine n of the table, or null outside it.
JgraphicsTesterRoutine jgraphics_tester_routine(int n);
// The text of the tester painting now ("" when none is).
const char *jgraphics_tester_current_text();
