// Stand-ins for the project parts not built yet; see project_seams.h.
#include "projects/project_seams.h"

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "files/files_shared.h"

#include <cstring>
#include <string>

// Answers calls of the project object with small effects: some do nothing or return 0 or null,
// others store a value on the project or queue its refresh. The text editor is a single function
// pointer shared by all projects, so it must be set before project_opentext_seam has any effect.
void project_item_locate_seam(t_project *, project_item *)
{
}

void project_organize_seam(t_project *, bool)
{
}

void project_stopwatchers_seam(t_project *)
{
}

void project_refresh_seam(t_project *x)
{
    if (x && x->refreshqelem)
        qelem_set(x->refreshqelem);
}

void project_devpath_seam(t_project *x, kiv_atom_long type, kiv_symbol *path)
{
    x->devpathtype = type;
    x->devpath = path ? path : gensym("");
    // Cleared with each new path, so an id belonging to the former path does not linger.
    x->devpathfolder = 0;
}

short project_devfolder_seam(t_project *)
{
    return 0;
}

namespace {
ProjectTextEditorFn g_texteditor = nullptr;
}

void project_settexteditor_seam(ProjectTextEditorFn fn)
{
    g_texteditor = fn;
}

void project_opentext_seam(const char *name, short path)
{
    if (g_texteditor)
        g_texteditor(name, path);
}

void project_setdevicepatcher(t_project *x, void *patcher)
{
    if (x)
        x->devicepatcher = patcher;
}

void *project_message_seam(t_project *, ...)
{
    return nullptr;
}
