// The box's own hit test: which part of a box lies under a point of a view
// (nothing, the body for the object, an inlet, an outlet, or the body for
// editing). Tests may install their own answer with the setter.
#pragma once

#include <kiv/kiv_geometry.h>
#include <kiv/kiv_jbox.h>

namespace kiv::boxes {

// Result codes of the hit test.
enum : kiv_int32 { kHitNone = 0, kHitBody = 1, kHitInlet = 2, kHitOutlet = 3, kHitGrow = 4, kHitEdit = 7 };

class BoxHitTest {
public:
    virtual ~BoxHitTest() = default;
    // The result code and the pin index; pt may be changed in place.
    virtual kiv_int32 hittest(kiv_jbox *b, void *view, kiv_pt *pt, kiv_int32 flags, kiv_int32 *index) = 0;
};

KIV_EXPORT BoxHitTest &box_hittest();
// Null restores the box's own test.
KIV_EXPORT void set_box_hittest(BoxHitTest *h);

// The pin tolerances at a zoom (inlet, outlet): 3 and 4, less zoom - 1
// above zoom 1.25, never below 0.
KIV_EXPORT void box_pin_tolerances(double zoom, double *inlet, double *outlet);

} // namespace kiv::boxes

KIV_BEGIN_DECLS
// Box, view, point in view coordinates (changed in place into box
// coordinates), modifier flags (8: the modifier that inverts "Prioritize
// Patch Cords"), result code out, index out (either may be null): the code.
KIV_EXPORT kiv_atom_long jbox_hittest(kiv_jbox *b, void *view, kiv_pt *pt, kiv_int32 flags, kiv_int32 *result,
                                      kiv_int32 *index);
KIV_END_DECLS
