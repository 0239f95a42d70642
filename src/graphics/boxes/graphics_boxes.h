// The drawing interface's own boxes ("filldemo", "jgraphics_tester") and the
// geometry helper they share.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_jgraphics.h>

extern "C" {
// Tests the segment against the rectangle's edges, top, left, right, bottom:
// at the first one it crosses, writes the crossing and returns 1; else 0.
KIV_EXPORT int jgraphics_line_crosses_rect(double x1, double y1, double x2, double y2, const kiv_rect *r, double *x,
                                           double *y);
}
