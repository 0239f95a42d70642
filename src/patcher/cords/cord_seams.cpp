// Stand-ins for the parts the cord model calls before they exist; see cord_seams.h.
#include "patcher/cords/cord_seams.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_symbol.h>

// No patcher defaults yet: the patcher's own default cord colour.
void cord_default_colour_seam(void *patcher, double *rgba)
{
    rgba[0] = rgba[1] = rgba[2] = 0.8;
    rgba[3] = 0.9;
    kiv_jrgba c{rgba[0], rgba[1], rgba[2], rgba[3]};
    if (object_attr_getcolor(patcher, gensym("default_plcolor"), &c) == 0) {
        rgba[0] = c.red;
        rgba[1] = c.green;
        rgba[2] = c.blue;
        rgba[3] = c.alpha;
    }
}

// No painting yet: every cord paints the same way.
void cord_choosepaint_seam(kiv_jpatchline *)
{
}

void cord_freepaths_seam(kiv_jpatchline *l)
{
    jgraphics_path_destroy(static_cast<kiv_jpath *>(l->path));
    jgraphics_path_destroy(static_cast<kiv_jpath *>(l->fillpath));
}

// No watchpoint window yet: the cord keeps the id and flags it was given.
void *cord_wiretap_new_seam(kiv_jpatchline *, kiv_uint32 *, kiv_uint32)
{
    return nullptr;
}
