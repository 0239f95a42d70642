// Routing a cord around boxes: the step cost the path search asks the cord
// for, and what the tests set in place of the routing step.
#pragma once

#include <kiv/kiv_geometry.h>
#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS
// The obstacle lists the step cost reads (pixel rectangles: hard, then
// soft); a count below 0 leaves that list out. Both below 0: none at all.
KIV_EXPORT void cord_route_setobstacles(void *cord, kiv_atom_long hard, const kiv_rect *hardrects,
                                        kiv_atom_long soft, const kiv_rect *softrects);
// The search's time limit of every route from now on (ms, as given; -1:
// the standard 1500). A negative limit is spent before the first step.
KIV_EXPORT void cord_route_settimelimit(kiv_int32 ms);
KIV_END_DECLS
