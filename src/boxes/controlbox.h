// The control box for an attribute or message of a box (jbox_controlbox.cpp).
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_jbox.h>

// Makes a button ("bang"), number ("int"), float number ("float"),
// attribute control or message box 30 units above the box, connected to
// its inlet 0 in one "insertobject" undo step; the view (or null) then edits
// the new box's placeholders where the name takes values.
extern "C" KIV_EXPORT void jbox_insertcontrolbox(kiv_jbox *box, void *view, kiv_atom_long unused, kiv_symbol *name);
