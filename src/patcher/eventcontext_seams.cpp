// The reporter's patcher and project queries; see eventcontext_seams.h.
#include "kernel/flow/eventcontext_seams.h"

#include <kiv/kiv_patcher.h>

#include "patcher/patcher_private.h"

// The project half answers none until projects exist.
bool kiv_eventreporter_places_seam(void *x, kiv_symbol **file, kiv_symbol **project)
{
    if (file)
        *file = nullptr;
    if (project)
        *project = nullptr;
    void *top = jpatcher_get_toppatcher(jpatcher_ofobject(x));
    if (!top)
        return false;
    if (file)
        *file = jpatcher_get_filename(top);
    return true;
}
