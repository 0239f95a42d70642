// What the style menu reads of parts not built yet; each says which part
// replaces it.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_export.h>
#include <kiv/kiv_symbol.h>

namespace kiv::styles {

using StyleNameLister = void (*)(kiv_atom_long *count, kiv_symbol ***names);

// The library styles' names, sorted, as the style menu lists them (*names a
// new array the caller frees with sysmem_freeptr; none when *count is 0).
// Stand-in: no library styles, until the style library's loading lands and
// this answers style_getlist(NULL); a test may bind its own lister (null:
// the stand-in again).
KIV_EXPORT void style_menu_library_seam(kiv_atom_long *count, kiv_symbol ***names);
KIV_EXPORT void bind_style_menu_library_seam(StyleNameLister lister);

} // namespace kiv::styles
