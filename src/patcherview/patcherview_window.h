// The view's side of its window's frame: the drawer controller it keeps, the
// drawer messages and mapping mode.
#pragma once

#include <kiv/kiv_class.h>
#include <kiv/kiv_export.h>

struct t_patcherview;

namespace kiv::patcherview {

void add_window_methods(kiv_class *c);
// Frees what the window side made for the view.
void free_window_parts(t_patcherview *v);

} // namespace kiv::patcherview

// Makes the box mappable for the source ("midi" or "key") or not: sets its
// "parameter_enable" through the patcher's controller, one undo step. Nothing
// for a box that takes no part in the parameter system.
KIV_EXPORT void patcherview_setboxmappable(void *view, kiv_symbol *source, void *box, long on);
// The mapping context item for a box's parameter status: enabled for 2 or 3,
// "Disable for Mapping" for 3, else "Enable for Mapping" (translated).
KIV_EXPORT const char *patcherview_mappingitem(long status, int *enabled);
