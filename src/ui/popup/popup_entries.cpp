// The section-header colour of one popup menu and an entry's text by its id
// (popup_entries.h).
#include "ui/popup/popup_entries.h"

#include "graphics/colours/jrgba_shared.h"
#include "ui/popup/jpopupmenu_internal.h"

// Sets the header colour in one menu's own look-and-feel, and finds an entry's text by walking the
// menu and its submenus.
extern "C" KIV_EXPORT void jpopupmenu_setheadercolor(kiv_jpopupmenu *menu, const kiv_jrgba *colour)
{
    if (!menu || !colour || colour->alpha == 0.0)
        return;
    kiv_uint32 packed = 0;
    jrgba_to_colour(&packed, colour);
    menu->look.setColour(juce::PopupMenu::headerTextColourId, juce::Colour(packed));
}

KIV_EXPORT bool kiv::graphics::popup_entry_text(const kiv_jpopupmenu *menu, kiv_atom_long id, std::string &text)
{
    // Id 0 is what the toolkit gives entries that can't be chosen, so it never names one; text
    // stays untouched on false.
    if (!menu || id == 0)
        return false;
    for (juce::PopupMenu::MenuItemIterator it(menu->menu, true); it.next();) {
        const juce::PopupMenu::Item &item = it.getItem();
        // The first match wins when ids repeat.
        if (item.itemID == int(id) && !item.isSeparator && !item.isSectionHeader) {
            text = item.text.toStdString();
            return true;
        }
    }
    return false;
}
