// Stand-in for the popup-menu part of the program's look-and-feel; see
// lookandfeel_seams.h.
#include "ui/popup/lookandfeel_seams.h"

#include "platform/toolkit_text.h"
#include "settings/settings.h"

#include <kiv/kiv_symbol.h>

#include <cmath>

namespace kiv::graphics {

// Gives popup menus their colours, item sizes, window flags and drawing, steered by three public
// fields: height factor, left border and style. Sizing and drawing both ask the virtual
// getPopupMenuFont and read the same left border, so a subclass that changes the font changes both
// together. A change to margins or font limits in one of them needs a matching look at the other,
// or text no longer fits the width that was measured for it.
KivLookAndFeel::KivLookAndFeel()
{
    setColour(juce::PopupMenu::headerTextColourId, juce::Colour(0xFF808080));
    // The toolkit makes a menu window opaque when this colour is opaque. Keeping it transparent
    // lets the rounded corners show what lies behind; the visible fill uses the program's own
    // colour id.
    setColour(juce::PopupMenu::backgroundColourId, juce::Colour(0x00000000));
    setColour(kPopupMenuBackgroundColourId, juce::Colour(0xF3C6C6C6));
}

void KivLookAndFeel::drawPopupMenuBackground(juce::Graphics &g, int width, int height)
{
    g.setColour(findColour(kPopupMenuBackgroundColourId));
    if (popupMenuStyle == 2) {
        g.fillRect(0, 0, width, height);
        g.setColour(findColour(juce::PopupMenu::textColourId));
        g.drawRect(0, 0, width, height, 1);
    } else {
        g.fillRoundedRectangle(0.0f, 0.0f, float(width), float(height), 3.0f);
    }
}

void KivLookAndFeel::drawPopupMenuItem(juce::Graphics &g, const juce::Rectangle<int> &area, bool isSeparator,
                                       bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                       const juce::String &text, const juce::String &shortcutKeyText,
                                       const juce::Drawable *icon, const juce::Colour *textColour)
{
    const float w = float(area.getWidth()), h = float(area.getHeight());
    // Restores the origin, colour and font on every return path, including the early one for
    // separators.
    juce::Graphics::ScopedSaveState saved(g);
    g.setOrigin(area.getPosition());
    if (isSeparator) {
        g.setColour(juce::Colour(0x33000000));
        // A dark line with a light one a pixel below gives an engraved look, inset 5.5 at both
        // ends.
        g.drawLine(5.5f, h / 2, w - 5.5f, h / 2);
        g.setColour(juce::Colour(0x66FFFFFF));
        g.drawLine(5.5f, h / 2 + 1, w - 5.5f, h / 2 + 1);
        return;
    }
    if (popupMenuStyle == 2)
        isTicked = false;
    juce::Colour colour = textColour ? *textColour : findColour(juce::PopupMenu::textColourId);
    if (isHighlighted) {
        g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect(1.0f, 1.0f, w - 2, h - 2);
        // Replaces an item's own text colour too, so highlighted text keeps its contrast with the
        // highlight.
        colour = findColour(juce::PopupMenu::highlightedTextColourId);
    }
    g.setColour(colour);
    // The opacity sticks to the current colour, so the tick, text, shortcut and arrow all fade;
    // the icon is drawn with its own opacity of 1.
    if (!isActive)
        g.setOpacity(0.3f);
    juce::Font font = getPopupMenuFont();
    // Shrinks the font for low items: at height 18 the limit is about 13.8, so a 14 high font is
    // reduced, while at 21 it stays.
    if (font.getHeight() > h / 1.3f)
        font.setHeight(h / 1.3f);
    g.setFont(font);
    // With no border set, the column left of the text is as wide as the item is high.
    const int left = popupMenuLeftBorder != 0 ? popupMenuLeftBorder : int(h);
    // Icon and tick share the left column, so an item with an icon shows no tick.
    if (icon) {
        const float x = popupMenuStyle == 2 ? float(left) : 2.0f;
        icon->drawWithin(g, juce::Rectangle<float>(x, 2.0f, h - 4, h - 4),
                         juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    } else if (isTicked) {
        const float a = font.getAscent();
        const juce::Path tick = getTickShape(1.0f);
        g.fillPath(tick, tick.getTransformToScaleToFit(2.0f, h / 2 - a / 2, float(left) - 4, a, true));
    }
    g.drawFittedText(text, left, 0, int(w) - left - 4, int(h), juce::Justification::centredLeft, 1);
    if (shortcutKeyText.isNotEmpty()) {
        juce::Font small = font;
        small.setHeight(font.getHeight() * 0.75f);
        small.setHorizontalScale(0.95f);
        g.setFont(small);
        // The box ends 8 short of the right edge: left + (w - left - 8).
        g.drawText(shortcutKeyText, left, 0, int(w) - left - 8, int(h), juce::Justification::centredRight, true);
    }
    if (hasSubMenu) {
        // Takes the font anew, so the arrow's size ignores the shrinking above.
        const float a = 0.6f * getPopupMenuFont().getAscent();
        const float x = w - 0.6f * h;
        juce::Path arrow;
        arrow.addTriangle(x, h / 2 - a / 2, x, h / 2 + a / 2, x + 0.6f * a, h / 2);
        g.fillPath(arrow);
    }
}

juce::Font KivLookAndFeel::getPopupMenuFont()
{
    // Falls back to a fixed family when there is no default font symbol or it has no name.
    kiv_symbol *family = default_fontname_syms();
    return juce::Font(kiv::platform::toolkit_text(family && family->name ? family->name : "Lato Regular"), 14.0f,
                      juce::Font::bold);
}

void KivLookAndFeel::getIdealPopupMenuItemSize(const juce::String &text, bool isSeparator, int standardMenuItemHeight,
                                               int &idealWidth, int &idealHeight)
{
    if (isSeparator) {
        idealWidth = 50;
        // Separators take half the standard height, or 10 when none is given.
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }
    juce::Font font = getPopupMenuFont();
    if (standardMenuItemHeight < 1) {
        // A 14 high font with factor 1.5 gives 21; with no left border the width is then the
        // text's plus 42.
        idealHeight = juce::roundToInt(font.getHeight() * popupMenuItemHeightFactor);
    } else {
        idealHeight = standardMenuItemHeight;
        // A standard height of 20 limits the font to about 13.3, so the width is measured with the
        // smaller font.
        if (font.getHeight() > standardMenuItemHeight / 1.5f)
            font.setHeight(standardMenuItemHeight / 1.5f);
    }
    const int margin = popupMenuLeftBorder != 0 ? popupMenuLeftBorder : idealHeight;
    idealWidth = int(std::ceil(font.getStringWidthFloat(text))) + 2 * margin;
}

int KivLookAndFeel::getMenuWindowFlags()
{
    // Semi-transparent because the default fill is not fully opaque and its corners are rounded.
    return juce::ComponentPeer::windowIsSemiTransparent |
           (popupMenuStyle == 2 ? 0 : juce::ComponentPeer::windowHasDropShadow);
}

// The flat style's one-pixel outline lies in this border, clear of the items.
int KivLookAndFeel::getPopupMenuBorderSize()
{
    return 1;
}

} // namespace kiv::graphics
