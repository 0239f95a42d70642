// Stand-ins for the style parts that are not built yet. Each does the least
// and says which part replaces it.
#include "graphics/styles/style_private.h"

namespace kiv::styles {

// Alias attributes forward to the attribute they stand for once per-object
// style support (with the legacy rules of aliases) replaces these: until then
// an alias reads no value and ignores what it is given.
kiv_err style_alias_get(void *, void *, kiv_atom_long *, kiv_atom **)
{
    return KIV_ERR_GENERIC;
}

kiv_err style_alias_set(void *, void *, kiv_atom_long, kiv_atom *)
{
    return 0;
}

// "dumpcolors" (the colour attributes of every box of the patcher): posts
// nothing until per-object style support replaces it.
void *box_dumpcolors(void *, kiv_symbol *)
{
    return nullptr;
}

// A box redrawn with all its layers after a style change: nothing until
// per-object style support replaces it.
void style_redrawbox(void *)
{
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

// The gradient demonstration box: not registered until its class replaces it.
kiv_err filldemo_classinit()
{
    return 0;
}

} // namespace kiv::styles
