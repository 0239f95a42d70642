// Stand-ins for the style parts that are not built yet. Each does the least
// and says which part replaces it.
#include "graphics/styles/style_private.h"

namespace kiv::styles {

// "dumpcolors" (the colour attributes of every box of the patcher): posts
// nothing until per-object style support replaces it.
void *box_dumpcolors(void *, kiv_symbol *)
{
    return nullptr;
}

// The style library (style files of the user's folders, packages and the
// program): nothing is loaded until the style library replaces it.
void style_library_load()
{
}

// A library style's file deleted with the style: nothing until the style
// library replaces it.
void style_deletefile(kiv_symbol *)
{
}

} // namespace kiv::styles
