// The start-up list of the patcher and interface classes (jpatcher_initclasses
// in kiv_patcher.h runs its steps that need no toolkit).
#pragma once

#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS
// The start-up steps that need the toolkit (a display); run after
// jpatcher_initclasses by the windowing start-up.
KIV_EXPORT kiv_err jpatcher_initclasses_gui(void);
KIV_END_DECLS
