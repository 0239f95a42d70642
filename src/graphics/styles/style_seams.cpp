// Stand-ins for the style parts that are not built yet. Each does the least
// and says which part replaces it.
#include "graphics/styles/style_private.h"

namespace kiv::styles {

// Whether the object's attribute is frozen (its value kept in the saved
// document): none is until frozen attributes of the inspector replace it.
kiv_atom_long attr_frozen_seam(void *, kiv_symbol *)
{
    return 0;
}

} // namespace kiv::styles
