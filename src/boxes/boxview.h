// The contained views of boxes that show a view of other contents, for the
// patcher view and the box hit test: the view held for a patcher view, the
// hit test through those views, and the box's sizes with and without its
// view.
#pragma once

#include <kiv/kiv_geometry.h>
#include <kiv/kiv_jbox.h>

KIV_BEGIN_DECLS
// The contained view the box holds for a patcher view, or null.
KIV_EXPORT void *jboxview_getcontainedview(kiv_jbox *b, void *view);
// What lies under pt (in the box's own coordinates) inside the box's
// contained view for a view, down through boxes that show views of their
// own: the innermost result code, with its box and part (each may be null).
KIV_EXPORT kiv_atom_long jboxview_hittestcontained(kiv_jbox *b, void *view, kiv_pt *pt, void **box,
                                                   kiv_int32 *result, kiv_int32 *part);
// Applies the box's size with its view shown or hidden.
KIV_EXPORT void jboxview_updatesize(kiv_jbox *b);
// Gives every contained view the record's scroll-bar settings.
KIV_EXPORT void jboxview_applyscrollbars(kiv_jbox *b);
// The background changed: the shown patcher's views redraw; "bgcolor" is
// editable only with "bgmode" 2.
KIV_EXPORT void jboxview_bgchanged(kiv_jbox *b);
KIV_END_DECLS

namespace kiv::boxes {

// The box-body step of the hit test in an unlocked view with autolock on,
// for a box that shows a view: 7 (edit the box) when nothing inside is hit
// or the inner box ignores clicks, else the inner result. pt is in the box's
// coordinates.
KIV_EXPORT kiv_int32 boxview_autolock_hit(kiv_jbox *b, void *view, kiv_pt pt);
// The methods every view-box class gets.
void boxview_addmethods(kiv_class *c);

} // namespace kiv::boxes
