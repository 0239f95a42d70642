// The program's look-and-feel as the popup menus use it. Stand-in: the
// popup-menu part of KivLookAndFeel (fields, colours, item size, border,
// background and item drawing), until the widget kit's look-and-feel
// (subsystem 11) replaces this file.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kiv::graphics {

// The program's own colour id of the popup menus' background.
inline constexpr int kPopupMenuBackgroundColourId = 0x2740001;

class KivLookAndFeel : public juce::LookAndFeel_V1 {
public:
    KivLookAndFeel();

    // An item without a standard height is this many times its font's height.
    double popupMenuItemHeightFactor = 1.5;
    // The text's left column and the margins on both sides; 0: the item height.
    int popupMenuLeftBorder = 0;
    // 1: normal; 2: flat (square, outlined, no ticks, no shadow).
    int popupMenuStyle = 1;

    void drawPopupMenuBackground(juce::Graphics &g, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics &g, const juce::Rectangle<int> &area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String &text,
                           const juce::String &shortcutKeyText, const juce::Drawable *icon,
                           const juce::Colour *textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize(const juce::String &text, bool isSeparator, int standardMenuItemHeight,
                                   int &idealWidth, int &idealHeight) override;
    int getMenuWindowFlags() override;
    int getPopupMenuBorderSize() override;
};

} // namespace kiv::graphics
