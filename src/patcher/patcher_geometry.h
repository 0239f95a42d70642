// The patcher's geometric questions: the box under a point of a view, and
// the rectangle a set of boxes and their cords cover.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_geometry.h>

KIV_BEGIN_DECLS
// The box under pt in view, asking each candidate box's own hit test: 0 with
// the result code, the box (null when none answered) and its part code (each
// output may be null); -1 when the patcher or the view is null.
KIV_EXPORT kiv_err jpatcher_hittest(void *p, void *view, kiv_pt *pt, kiv_int32 *result, void **box,
                                    kiv_int32 *part);
// The rectangle of the boxes the atoms name (ids or boxes and references;
// all boxes for a count of 0) and the cords among them, as the view (or no
// view) shows them: 0, or -1 when the patcher or out is null.
KIV_EXPORT kiv_err patcherview_getcontentsrect(void *p, void *view, kiv_atom_long ac, kiv_atom *av, kiv_rect *out);
KIV_END_DECLS
