// Stand-ins for start-up steps of parts not built yet; see startup_seams.h.
#include "app/startup/startup_seams.h"

#include <kiv/kiv_post.h>

void translation_addfolders_seam()
{
}

void fontpanel_choosefont_seam()
{
    error("Kiv: there is no font panel to choose a font with");
}
