// The popup menu record, its look-and-feel and the process-wide callback,
// as the menu calls, the menu builders of other parts and the tests'
// entry points see them.
#pragma once

#include "graphics/lookandfeel/KivLookAndFeel.h"

#include <kiv/kiv_jpopupmenu.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

struct kiv_graphics_test_popup_item;

namespace kiv::graphics {

// Draws one menu: its font and smallest item width, and the item tracking.
class JPopupMenuLookAndFeel : public KivLookAndFeel {
public:
    JPopupMenuLookAndFeel();

    juce::Font font;
    int fixedWidth = 0; // 0: none

    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize(const juce::String &text, bool isSeparator, int standardMenuItemHeight,
                                   int &idealWidth, int &idealHeight) override;
    void drawPopupMenuItemWithOptions(juce::Graphics &g, const juce::Rectangle<int> &area, bool isHighlighted,
                                      const juce::PopupMenu::Item &item,
                                      const juce::PopupMenu::Options &options) override;
};

// The function told of the highlighted item while a menu is open and of the
// result when it closes (made on first use, never freed).
class JPopupMenuCallback final : public juce::ModalComponentManager::Callback {
public:
    static JPopupMenuCallback &get();

    kiv_jpopupmenu_callback fn = nullptr;
    void *data = nullptr;

    // A menu opens: nothing highlighted yet.
    void opened() { lastHighlighted_ = 0; }
    // The item drawn highlighted; the function hears of each change.
    void highlighted(int itemid);
    void modalStateFinished(int result) override;

private:
    int lastHighlighted_ = 0;
};

// Told of each item id drawn (tests only; null normally).
KIV_EXPORT extern void (*popup_paint_hook)(int itemid);

// A toolkit menu with a look-and-feel of its own (popupmenu_construct_styled).
struct StyledPopupMenu {
    std::unique_ptr<JPopupMenuLookAndFeel> look;
    juce::PopupMenu menu;
};

// The size the toolkit gives the menu's window in one column: the widest
// item plus both borders, the items' heights (each 1 ... 600) plus both.
struct MenuSize {
    int width = 0, height = 0;
};
KIV_EXPORT MenuSize measure_menu(const juce::PopupMenu &menu, JPopupMenuLookAndFeel &look);

// The ideal size of one item as the toolkit's menu window asks for it.
KIV_EXPORT void ideal_item_size(const juce::PopupMenu::Item &item, juce::LookAndFeel &look, int &width, int &height);

// The one show of every popup (the show calls of the popup menus and the
// menus' converted native menus): modal, the chosen id or 0; 0 at once for
// an empty menu, off the main thread or with no display. A menu record
// given is kept while it shows (a destroy meanwhile is done afterwards, and
// the answer is then 0).
KIV_EXPORT int popup_show(juce::PopupMenu &menu, const juce::PopupMenu::Options &options, juce::LookAndFeel &look,
                          kiv_jpopupmenu *record);
// The items of a toolkit menu as plain values (popup_testing.cpp): writes at
// most max, returns how many there are.
KIV_EXPORT int popup_list_items(const juce::PopupMenu &menu, juce::LookAndFeel &look,
                                kiv_graphics_test_popup_item *out, int max);
// The popup-answer seam popup_show asks first: true with the bound answer
// (kiv_graphics_test_popup_answer) in result, false while none is bound.
bool popup_answer_seam(const juce::PopupMenu &menu, juce::LookAndFeel &look, const juce::PopupMenu::Options &options,
                       int &result);

} // namespace kiv::graphics

struct kiv_jpopupmenu {
    juce::PopupMenu menu;
    kiv::graphics::JPopupMenuLookAndFeel look;
    // owner-drawn items' components, kept for the menu's life
    std::vector<juce::ReferenceCountedObjectPtr<juce::PopupMenu::CustomComponent>> custom;
    int showing = 0;     // show calls running on this menu
    bool doomed = false; // destroyed while shown: freed when the last show returns
};

// Builds a menu in storage of sizeof(kiv_jpopupmenu) from operator new
// (jpopupmenu_destroy frees it).
KIV_EXPORT kiv_jpopupmenu *jpopupmenu_construct(void *storage);
// The toolkit's options of the show calls: target area, the item scrolled
// into view (when at least 1), the direction (1: downwards, else upwards).
KIV_EXPORT juce::PopupMenu::Options &jpopupmenu_popup_internal(juce::PopupMenu::Options &out, const int area[4],
                                                               kiv_atom_long itemid, kiv_atom_long direction);
// A styled toolkit menu: interface colours, the bold interface font at size
// (10.5 for 0), the header colour given instead of the interface's.
KIV_EXPORT kiv::graphics::StyledPopupMenu &popupmenu_construct_styled(kiv::graphics::StyledPopupMenu &out,
                                                                      double fontsize, const kiv_jrgba *header);
// An image drawable of the image (opacity 1, its own bounds), or null.
KIV_EXPORT std::unique_ptr<juce::Drawable> drawableimage_create(const juce::Image *image);
// Appends the menu's items to the toolkit menu.
KIV_EXPORT void jpopupmenu_tomenu(juce::PopupMenu &out, const kiv_jpopupmenu *menu);
