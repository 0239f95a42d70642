// Pulling a box out of a chain of cords: every source that fed its first
// inlet joined to every destination its first outlet fed, through the
// controller's undoable commands.
#pragma once

#include <kiv/kiv_atom.h>

KIV_BEGIN_DECLS
// The controller's undoable "removelines" of the cords the atoms name.
KIV_EXPORT kiv_atom_long jpatchercontroller_removelines(void *controller, kiv_atom_long ac, kiv_atom *av);
// 1 when the box has cords into inlet 0 and out of outlet 0 only, and each
// source may feed each destination directly; else 0.
KIV_EXPORT kiv_atom_long jpatcher_canextractbox(void *patcher, void *box);
// Rejoins the chain around the box (corners kept) and removes its cords.
KIV_EXPORT void jpatcher_extractbox(void *patcher, void *box);
KIV_END_DECLS
