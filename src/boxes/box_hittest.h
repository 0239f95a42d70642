// The box's own hit test: which part of a box lies under a point of a view.
// Until the mouse editing of boxes is built it answers nothing; tests and
// the real part install their own answer with the setter.
#pragma once

#include <kiv/kiv_geometry.h>
#include <kiv/kiv_jbox.h>

namespace kiv::boxes {

class BoxHitTest {
public:
    virtual ~BoxHitTest() = default;
    // The result code (0 nothing, 1 body, 2 inlet, 3 outlet, 4 grow, 7
    // editing body) and the pin index; pt may be changed in place.
    virtual kiv_int32 hittest(kiv_jbox *b, void *view, kiv_pt *pt, kiv_int32 flags, kiv_int32 *index) = 0;
};

KIV_EXPORT BoxHitTest &box_hittest();
// Null restores the stand-in.
KIV_EXPORT void set_box_hittest(BoxHitTest *h);

} // namespace kiv::boxes

KIV_BEGIN_DECLS
// Box, view, point in view coordinates (changed in place), modifier flags,
// result code out, index out (either may be null): the result code.
KIV_EXPORT kiv_atom_long jbox_hittest(kiv_jbox *b, void *view, kiv_pt *pt, kiv_int32 flags, kiv_int32 *result,
                                      kiv_int32 *index);
KIV_END_DECLS
