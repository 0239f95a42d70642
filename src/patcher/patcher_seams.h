// Calls of the patcher into parts that are not built yet: the drawing
// interface's style library, the application's templates and preferences,
// and projects.
// Each does the least that keeps the patcher sound until its part replaces it;
// all of them live in patcher_seams.cpp.
#pragma once

#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>

#include <cstdint>

// Merges a document's style dictionary into the known styles: true when it
// was new.
bool patcher_style_merge_seam(kiv_dictionary *style);
// Gives a box the values of a style dictionary.
void patcher_style_apply_seam(void *box, kiv_dictionary *style);
// The patcher made from the template chosen for new patchers, or null.
void *patcher_template_seam(kiv_symbol *kind);
// The preference "savesingletons" (add saved patchers to the search path).
bool patcher_pref_savesingletons_seam();
// The project that owns the current event context, or null.
void *patcher_contextproject_seam();
