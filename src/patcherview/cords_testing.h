// Test entry points of cord making on the surface (beside
// patcherview_testing.h): a cord-end grip pressed, dragged and released, the
// target the dragged cords have, ending the drag, and a box dropped into a
// cord.
#pragma once

#include <kiv/kiv_types.h>

#include "patcherview/patcherview_testing.h"

extern "C" {

// A mouse event on grip index (0 the source end, 1 the other) of a selected
// cord, at a patcher point: what 0 down (the pointer enters it first),
// 1 drag, 2 up. 0 when the cord has no such grip.
KIV_EXPORT int kiv_cords_test_grip(kiv_surface_test *t, void *cord, int index, int what, double x, double y,
                                   int modifiers);
// The hover kind, and the box and pin of the last target found.
KIV_EXPORT int kiv_cords_test_target(kiv_surface_test *t, void **box, long *pin);
// The loose cords being dragged, in order (as many as asked); their count.
KIV_EXPORT int kiv_cords_test_dragged(kiv_surface_test *t, void **out, int count);
// Ends the drag without connecting (immediate: at once, as Escape does).
KIV_EXPORT void kiv_cords_test_end(kiv_surface_test *t, int immediate);
// The insertion hover for the only selected box (the segment, -1 for none),
// and the insertion at the end of its drag.
KIV_EXPORT int kiv_cords_test_insert_hover(kiv_surface_test *t);
KIV_EXPORT void kiv_cords_test_insert(kiv_surface_test *t);
// Sets the hover (kind, pin) on a box's component, as a target search would.
KIV_EXPORT void kiv_cords_test_set_hover(kiv_surface_test *t, void *box, int kind, int index);
// A new cord from the box's pin (outlet when fromOutlet) following the
// mouse, and one target search with the mouse at a patcher point.
KIV_EXPORT void *kiv_cords_test_start(kiv_surface_test *t, void *box, int pin, int fromOutlet);
KIV_EXPORT void kiv_cords_test_find(kiv_surface_test *t, double x, double y);
// The benchmark's peer: the nearest inlet centre to the point over the
// boxes, read pin by pin; its index.
KIV_EXPORT long kiv_cords_test_plain_nearest(void *const *boxes, int count, double x, double y);
// How many refused cords were deleted; whether a continued cord follows.
KIV_EXPORT long kiv_cords_test_refused(kiv_surface_test *t);
KIV_EXPORT int kiv_cords_test_continued(kiv_surface_test *t);
}
