// Stand-in for the library styles the style menu lists; see
// style_menu_seams.h.
#include "graphics/styles/style_menu_seams.h"

namespace kiv::styles {

namespace {
StyleNameLister g_lister = nullptr;
} // namespace

KIV_EXPORT void style_menu_library_seam(kiv_atom_long *count, kiv_symbol ***names)
{
    if (g_lister) {
        g_lister(count, names);
        return;
    }
    *count = 0;
    *names = nullptr;
}

KIV_EXPORT void bind_style_menu_library_seam(StyleNameLister lister)
{
    g_lister = lister;
}

} // namespace kiv::styles
