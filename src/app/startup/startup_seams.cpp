// Stand-ins for start-up steps of parts not built yet; see startup_seams.h.
#include "app/startup/startup_seams.h"

void translation_addfolders_seam()
{
}
