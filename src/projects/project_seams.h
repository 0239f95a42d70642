// Calls of the project object into parts not built yet; each says which part
// replaces it.
#pragma once

#include "projects/project.h"

#include <kiv/kiv_export.h>

// Locating an item's file as it is made (located item creation): until the
// lookups through projects land, the item stays as given.
KIV_EXPORT void project_item_locate_seam(t_project *x, project_item *item);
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
// The device development folder when one is set and resolves, else 0: none
// until device projects land.
KIV_EXPORT short project_devfolder_seam(t_project *x);
// A text file opened in the text editor: the editor, set by the window room
// (and by tests); nothing while none is set.
using ProjectTextEditorFn = void (*)(const char *name, short path);
KIV_EXPORT void project_settexteditor_seam(ProjectTextEditorFn fn);
KIV_EXPORT void project_opentext_seam(const char *name, short path);
// The device patcher of a device project, until device projects land.
KIV_EXPORT void project_setdevicepatcher(t_project *x, void *patcher);
// The messages whose parts are not built yet: each answers 0.
KIV_EXPORT void *project_message_seam(t_project *x, ...);
