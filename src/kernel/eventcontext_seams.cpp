// Stand-ins for the reporter's patcher and project queries; see eventcontext_seams.h.
#include "kernel/eventcontext_seams.h"

bool kiv_eventreporter_places_seam(void *, kiv_symbol **file, kiv_symbol **project)
{
    if (file)
        *file = nullptr;
    if (project)
        *project = nullptr;
    return false;
}
