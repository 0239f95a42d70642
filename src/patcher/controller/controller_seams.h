// Calls of the controller into other parts: the program's preferences, the
// command and menu tables (their labels name undo entries), the patcher
// view's selection (filled by the view's class), and parts not built yet:
// the parameter hub and the recent objects, each doing the least that keeps
// editing sound until its part replaces it. All of them live in
// controller_seams.cpp.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_export.h>
#include <kiv/kiv_symbol.h>

// The preference "crashrecovery": "Ask" (the default), "Always" or "Never".
kiv_symbol *controller_pref_crashrecovery_seam();
// Stores the preference's value (the preferences window's setter).
KIV_EXPORT void controller_pref_setcrashrecovery_seam(kiv_symbol *value);
// The label of a command of the command table, or null when there is none.
const char *controller_commandlabel_seam(kiv_symbol *command);
// The title of a menu of the menu table, or null when there is none.
const char *controller_menutitle_seam(kiv_symbol *menu);
// Adds a box (or a cord, line true) to the patcher view's selection.
void controller_view_select_seam(void *view, void *target, bool line);
// The patcher view's adder, filled by its class: true when the view was one
// of its own and took the object.
KIV_EXPORT void controller_set_view_select(bool (*add)(void *view, void *target, bool line));
// Puts the box's class at the front of the patcher's list of recent objects.
void controller_recentobject_seam(void *patcher, kiv_symbol *classname);
// The parameter of the patcher's hub with that long name, or null.
void *controller_parameter_seam(void *patcher, kiv_symbol *longname);

struct kiv_dictionary;
// The box dictionary of the prototype of that name for a class (the
// caller's), or null when there is none.
kiv_dictionary *controller_prototype_seam(kiv_symbol *classname, kiv_symbol *name);
// The parameter map of a top-level patcher, or null when it has none.
void *controller_parametermap_seam(void *patcher);
// The style kind of a box's styled attribute ("rgba" for a colour), or null
// when the attribute is not styled.
kiv_symbol *controller_stylekind_seam(void *box, kiv_symbol *attr);
// The snapshot list of a box, or null when it keeps none.
void *controller_snapshotlist_seam(void *box);
