// Test entry points of the menus: the accelerators' key presses, converted
// native menus, and a bare toolkit command manager.
#include "ui/menus/menus_testing.h"

#include "platform/native_menu.h"
#include "ui/menus/menus_internal.h"
#include "ui/popup/jpopupmenu_internal.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>

namespace {

int kiv_modifiers(const juce::ModifierKeys &m)
{
    return (m.isShiftDown() ? KIV_SHORTCUT_SHIFT : 0) | (m.isAltDown() ? KIV_SHORTCUT_ALT : 0) |
           (m.isCtrlDown() ? KIV_SHORTCUT_CONTROL : 0);
}

} // namespace

// The return value counts every key press, even those past max or when out is null, so a caller
// can size its array with a first call. With 5 presses and max 3, three records are written and 5
// comes back.
extern "C" KIV_EXPORT int kiv_menus_test_keypresses(kiv_menus_test_keypress *out, int max)
{
    juce::ApplicationCommandManager *m = kiv::menus::accelerators();
    if (!m)
        return 0;
    int n = 0;
    for (int i = 0; i < m->getNumCommands(); i++) {
        const int id = m->getCommandForIndex(i)->commandID;
        for (const juce::KeyPress &k : m->getKeyMappings()->getKeyPressesAssignedToCommand(id)) {
            if (out && n < max) {
                kiv_menus_test_keypress &o = out[n];
                o = {};
                o.id = id;
                o.keycode = k.getKeyCode();
                o.modifiers = kiv_modifiers(k.getModifiers());
                // strncpy adds no terminator when it fills its limit. The record was zeroed above
                // and one byte is held back, so a long description is cut to 63 bytes and still
                // ends in a null.
                std::strncpy(o.text, k.getTextDescription().toRawUTF8(), sizeof o.text - 1);
            }
            n++;
        }
    }
    return n;
}

extern "C" KIV_EXPORT int kiv_menus_test_keycode_delete(void)
{
    // JUCE defines its key codes per platform, so tests ask for the value here instead of writing
    // a number.
    return juce::KeyPress::deleteKey;
}

extern "C" KIV_EXPORT int kiv_menus_test_keycode_f1(void)
{
    return juce::KeyPress::F1Key;
}

extern "C" KIV_EXPORT int kiv_menus_test_native_items(kiv_sysmenu *menu, int sub, kiv_graphics_test_popup_item *out,
                                                      int max)
{
    kiv::graphics::JPopupMenuLookAndFeel look;
    juce::PopupMenu popup;
    kiv::plat::native_menu_topopup(menu, popup);
    if (sub < 0)
        return kiv::graphics::popup_list_items(popup, look, out, max);
    // sub counts the top-level entries as the iterator meets them. An index past the end, or an
    // item without a submenu, gives -1.
    int i = 0;
    for (juce::PopupMenu::MenuItemIterator it(popup); it.next(); i++)
        if (i == sub && it.getItem().subMenu)
            return kiv::graphics::popup_list_items(*it.getItem().subMenu, look, out, max);
    return -1;
}

// Keys sharing an id should be adjacent, as kiv_menus_test_keypresses writes them: ids 5, 5, 7
// register commands 5 and 7 once each. Commands go in before the key presses because the mapping
// set accepts presses only for commands its manager knows.
extern "C" KIV_EXPORT void kiv_menus_test_plain_accelerators(const kiv_menus_test_keypress *keys, int n)
{
    static auto *manager = new juce::ApplicationCommandManager;
    manager->clearCommands();
    int last = 0;
    for (int i = 0; i < n; i++)
        if (keys[i].id != last) {
            juce::ApplicationCommandInfo info(keys[i].id);
            // JUCE asserts that a registered command has a short name.
            info.shortName = "command";
            manager->registerCommand(info);
            last = keys[i].id;
        }
    juce::KeyPressMappingSet *mappings = manager->getKeyMappings();
    mappings->clearAllKeyPresses();
    for (int i = 0; i < n; i++) {
        int mods = 0;
        if (keys[i].modifiers & KIV_SHORTCUT_SHIFT)
            mods |= juce::ModifierKeys::shiftModifier;
        if (keys[i].modifiers & KIV_SHORTCUT_ALT)
            mods |= juce::ModifierKeys::altModifier;
        if (keys[i].modifiers & KIV_SHORTCUT_CONTROL)
            mods |= juce::ModifierKeys::ctrlModifier;
        mappings->addKeyPress(keys[i].id, juce::KeyPress(keys[i].keycode, juce::ModifierKeys(mods), 0));
    }
}

extern "C" KIV_EXPORT int kiv_menus_test_plain_popups(int menus, int items)
{
    // the same texts in plain toolkit menus, built and dropped
    int made = 0;
    for (int m = 0; m < menus; m++) {
        juce::PopupMenu popup;
        // Ids start at 1 because JUCE reserves 0 for a dismissed menu.
        for (int i = 1; i <= items; i++)
            popup.addItem(i, "Item " + juce::String(i), true, false);
        made += popup.getNumItems();
    }
    return made;
}
