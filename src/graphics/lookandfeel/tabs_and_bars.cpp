// The look-and-feel's tabs, table headers and toolbars, the strip behind
// tabs and toolbars, and the button standing for a toolbar's missing items.
#include "graphics/lookandfeel/KivLookAndFeel.h"

#include <cmath>

namespace kiv::graphics {

// Draws tabs, table headers and toolbars as flat areas and thin lines, in colours looked up by
// theme name. For one tab, drawTabButton builds the shape, fills it with its edge lines and puts
// the text on top, in that order, since each step paints over the one before. The strip behind
// tabs also serves as the toolbar background. Nothing is kept between calls: each drawing reads
// the component's present state and the theme again.
void drawPatcherTabBarBackground(juce::Graphics &g, int width, int height)
{
    const float w = float(width), h = float(height);
    g.setColour(theme_colour("patcher_inactive_tab"));
    g.fillRect(0, 0, width, height);
    g.setColour(theme_colour("patcher_tab_top_line"));
    g.drawLine(0.0f, 1.0f, w, 1.0f, 1.0f);
    g.setColour(theme_colour("patcher_tab_bottom_line"));
    g.drawLine(0.0f, h - 1, w, h - 1, 1.0f);
}

DummyButton::DummyButton(const juce::String &name) : juce::Button(name)
{
    // Clicks pass to whatever lies behind the button. The focus calls are needed too, because a
    // juce::Button asks for keyboard focus by default.
    setInterceptsMouseClicks(false, false);
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
}

// ---- tab bars ----

int KivLookAndFeel::getTabButtonSpaceAroundImage()
{
    return 0;
}

// Tabs sit edge to edge; getTabButtonBestWidth adds this overlap on both sides, so a change here
// also widens the tabs.
int KivLookAndFeel::getTabButtonOverlap(int)
{
    return 0;
}

int KivLookAndFeel::getTabButtonBestWidth(juce::TabBarButton &button, int tabDepth)
{
    const juce::String text = button.getButtonText().trim();
    const juce::Font font("Lucida Sans", 13.6f, juce::Font::bold);
    // With no overlap this is the text width rounded up plus 30: text 20.3 wide gives 21 + 30 =
    // 51, which the minimum then raises to 60. Empty or one-character labels keep their narrow
    // width. The measuring font is fixed here, apart from the one drawTabButtonText uses.
    int width = int(std::ceil(font.getStringWidthFloat(text))) + 2 * (getTabButtonOverlap(tabDepth) + 15);
    if (text.length() > 1 && width < 60)
        width = 60;
    return width;
}

void KivLookAndFeel::drawTabButton(juce::TabBarButton &button, juce::Graphics &g, bool isMouseOver, bool isMouseDown)
{
    juce::Path shape;
    createTabButtonShape(button, shape, isMouseOver, isMouseDown);
    fillTabButtonShape(button, g, shape, isMouseOver, isMouseDown);
    drawTabButtonText(button, g, isMouseOver, isMouseDown);
}

void KivLookAndFeel::drawTabButtonText(juce::TabBarButton &button, juce::Graphics &g, bool isMouseOver,
                                       bool isMouseDown)
{
    float length = float(button.getWidth()), depth = float(button.getHeight());
    const auto o = button.getTabbedButtonBar().getOrientation();
    if (o == juce::TabbedButtonBar::TabsAtLeft || o == juce::TabbedButtonBar::TabsAtRight)
        std::swap(length, depth);
    juce::Font font(interface_font_name(), 12.6f, juce::Font::bold);
    // The underline marks keyboard focus; false means that focus on a child component does not
    // count.
    font.setUnderline(button.hasKeyboardFocus(false));
    juce::GlyphArrangement text;
    // One line of text is allowed for each full 12 units of depth, and at least one: depth 30
    // allows 2, depth 10 still allows 1.
    text.addFittedText(font, button.getButtonText().trim(), 0.0f, 0.0f, length, depth,
                       juce::Justification::centred, std::max(1, int(depth) / 12));
    juce::Colour c;
    if (button.getToggleState()) {
        c = theme_colour("patcher_tab_text_active");
    } else {
        // Only a back tab brightens under the mouse; the front tab's text keeps its colour.
        c = theme_colour("patcher_tab_text_inactive");
        if (isMouseOver || isMouseDown)
            c = c.brighter(0.37f);
    }
    g.setColour(c);
    text.draw(g);
}

// Left empty so that nothing is painted between the back tabs and the front one.
void KivLookAndFeel::drawTabAreaBehindFrontButton(juce::TabbedButtonBar &, juce::Graphics &, int, int) {}

void KivLookAndFeel::createTabButtonShape(juce::TabBarButton &button, juce::Path &path, bool, bool)
{
    // The plain rectangle covers the whole button, so the bounds fillTabButtonShape reads back
    // from the path are the button's own.
    path.addRectangle(0.0f, 0.0f, float(button.getWidth()), float(button.getHeight()));
}

void KivLookAndFeel::fillTabButtonShape(juce::TabBarButton &button, juce::Graphics &g, const juce::Path &path, bool,
                                        bool)
{
    const juce::Rectangle<float> r = path.getBounds();
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    const bool front = button.getToggleState();
    juce::Colour c = theme_colour(front ? "patcher_active_tab" : "patcher_inactive_tab");
    g.setColour(c);
    g.fillPath(path);
    theme_colour("patcher_tab_top_line", c); // a missing line keeps the colour before
    g.setColour(c);
    // The colour set here also serves the divider that back tabs get on their right edge, which
    // stops 3 short of top and bottom. If the bottom line's colour is missing, that line takes
    // this one as well.
    g.drawLine(x, y + 1, x + w, y + 1, 1.0f);
    if (!front)
        g.drawLine(x + w, y + 3, x + w, y + h - 3, 1.0f);
    theme_colour("patcher_tab_bottom_line", c);
    g.setColour(c);
    g.drawLine(x, y + h - 1, x + w, y + h - 1, 1.0f);
}

// ---- table headers ----

void KivLookAndFeel::drawTableHeaderBackground(juce::Graphics &g, juce::TableHeaderComponent &header)
{
    const int w = header.getWidth(), h = header.getHeight();
    g.setColour(theme_colour("toolbar_background_active"));
    g.fillRect(0, 0, w, h);
    g.setColour(juce::Colours::white.withAlpha(0.2f));
    g.fillRect(0, h - 1, w, 1);
    // Counts and positions cover visible columns only. Each divider stops one pixel above the
    // bottom line, because painting the translucent white twice would show a brighter dot where
    // they meet.
    for (int i = header.getNumColumns(true); --i >= 0;) {
        const juce::Rectangle<int> c = header.getColumnPosition(i);
        g.fillRect(c.getX() + c.getWidth() - 1, 0, 1, h - 1);
    }
}

void KivLookAndFeel::drawTableHeaderColumn(juce::Graphics &g, juce::TableHeaderComponent &, const juce::String &name,
                                           int, int width, int height, bool, bool isMouseDown, int columnFlags)
{
    const float w = float(width), h = float(height);
    // The pressed fill uses the header's own background colour, so what shows is that the divider
    // and bottom line vanish under this column.
    if (isMouseDown) {
        g.setColour(theme_colour("toolbar_background_active"));
        g.fillRect(0, 0, width, height);
    }
    int right = width - 6;
    const bool forwards = (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0;
    if (forwards || (columnFlags & juce::TableHeaderComponent::sortedBackwards) != 0) {
        // At width 100 and height 20, s is 6 and x0 is 94 - 7.5 = 86.5. Forwards puts the base at
        // y 12 and the tip at 8, pointing up; backwards swaps them, pointing down. The text then
        // has to end at 86 instead of 94.
        const float f = forwards ? 0.4f : 0.6f, s = 0.3f * h, x0 = (w - 6) - 1.25f * s;
        juce::Path arrow;
        arrow.addTriangle(x0, h - f * h, x0 + s / 2, f * h, x0 + s, h - f * h);
        g.setColour(theme_colour("toolbar_enabled_on"));
        g.fillPath(arrow);
        right = int(x0);
    }
    // Checked after the arrow, so a sorted column without a name still shows its direction.
    if (name.isEmpty())
        return;
    g.setFont(juce::Font(interface_font_name(), 14.0f, juce::Font::bold));
    g.setColour(theme_colour("kivwindow_posttext"));
    g.drawFittedText(name, 8, 0, right - 8, height, juce::Justification::centredLeft, 1);
}

// ---- toolbars ----

void KivLookAndFeel::paintToolbarBackground(juce::Graphics &g, int width, int height, juce::Toolbar &)
{
    drawPatcherTabBarBackground(g, width, height);
}

juce::Button *KivLookAndFeel::createToolbarMissingItemsButton(juce::Toolbar &)
{
    // The toolbar takes ownership of the button. As it ignores the mouse, a click cannot open the
    // toolbar's menu of items that do not fit.
    return new DummyButton("DummyToolbarMissingItemsButton");
}

// Empty, so toolbar items get no hover or pressed shade and the strip shows through behind them.
void KivLookAndFeel::paintToolbarButtonBackground(juce::Graphics &, int, int, bool, bool,
                                                  juce::ToolbarItemComponent &)
{
}

} // namespace kiv::graphics
