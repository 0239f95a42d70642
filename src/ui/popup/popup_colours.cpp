// The section-header colour of one popup menu (popup_colours.h).
#include "ui/popup/popup_colours.h"

#include "graphics/colours/jrgba_shared.h"
#include "ui/popup/jpopupmenu_internal.h"

// Packs the given colour into 32 bits and stores it in this menu's own look-and-feel, so the
// headers of other menus keep their colour.
extern "C" KIV_EXPORT void jpopupmenu_setheadercolor(kiv_jpopupmenu *menu, const kiv_jrgba *colour)
{
    if (!menu || !colour || colour->alpha == 0.0)
        return;
    kiv_uint32 packed = 0;
    jrgba_to_colour(&packed, colour);
    menu->look.setColour(juce::PopupMenu::headerTextColourId, juce::Colour(packed));
}
