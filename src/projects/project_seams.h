// Calls of the project object into parts not built yet; each says which part
// replaces it.
#pragma once

#include "projects/project.h"

#include <kiv/kiv_export.h>

// Locating an item's file as it is made (located item creation): until the
// lookups through projects land, the item stays as given.
KIV_EXPORT void project_item_locate_seam(t_project *x, project_item *item);
// The project folder: the folder given at creation until opening and
// loading projects lands (0 for none or kProjectNoFolder).
KIV_EXPORT short project_getprojectfolder(t_project *x);
// Keeping the folder organised (force: even with documents open) and
// stopping the folder watchers: nothing until items and folder organisation
// land.
KIV_EXPORT void project_organize_seam(t_project *x, bool force);
KIV_EXPORT void project_stopwatchers_seam(t_project *x);
// Refreshing the project window: queues the refresh qelem when there is one.
KIV_EXPORT void project_refresh_seam(t_project *x);
// The device development path (type and folder) applied without a rescan:
// stored until device projects land.
KIV_EXPORT void project_devpath_seam(t_project *x, kiv_atom_long type, kiv_symbol *path);
// The search-path entries of a project file, read in stored order, and the
// project's own folder entry set again: a plain reading until project search
// paths land.
KIV_EXPORT void project_readsearchpath_seam(t_project *x, kiv_dictionary *searchpath);
KIV_EXPORT void project_setownfolderentry_seam(t_project *x);
// A new entry at the end of the search path: its position, -1 when not made.
KIV_EXPORT kiv_atom_long project_addsearchpath(t_project *x, kiv_symbol *folder, kiv_atom_long recursive,
                                               kiv_atom_long index, kiv_atom_long enabled, kiv_symbol *label);
// Opening a top-level patcher read from the file, deferred to the main thread:
// nothing until items land.
KIV_EXPORT void project_openitem_deferred_seam(t_project *x, project_item *item);
// The device patcher of a device project, until device projects land.
KIV_EXPORT void project_setdevicepatcher(t_project *x, void *patcher);
// The messages whose parts are not built yet: each answers 0.
KIV_EXPORT void *project_message_seam(t_project *x, ...);
