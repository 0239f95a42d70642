// List row painters (see list_painters.h).
#include "graphics/lookandfeel/list_painters.h"

#include "graphics/lookandfeel/KivLookAndFeel.h"

#include <cmath>

namespace kiv::graphics {

namespace {

// Colour::darker divides each channel by 1.4 and keeps the alpha, so the 0x99 grey of the edge
// lines becomes 0x6D in a selected row.
juce::Colour shade(juce::Colour c, bool selected)
{
    return selected ? c.darker(0.4f) : c;
}

int text_width(const juce::Font &font, const juce::String &text)
{
    return int(std::ceil(font.getStringWidthFloat(text)));
}

} // namespace

void drawListCategoryBackground(juce::Graphics &g, int width, int height, bool selected, bool bottomLine)
{
    juce::ColourGradient grad(shade(juce::Colour(0xFFECEDFA), selected), 0.0f, 0.0f,
                              shade(juce::Colour(0xFFBDC0D4), selected), 0.0f, float(height - 1), false);
    // Two stops this close make a step at mid-height, lighter above and darker below, which gives
    // the gloss.
    grad.addColour(0.5, shade(juce::Colour(0xFFE1E4F3), selected));
    grad.addColour(0.51, shade(juce::Colour(0xFFDBDDEF), selected));
    g.setGradientFill(grad);
    g.fillRect(0, 0, width, height);
    g.setColour(shade(juce::Colour(0xFF999999), selected));
    g.fillRect(0, 0, width, 1);
    if (bottomLine)
        g.fillRect(0, height - 1, width, 1);
}

void drawListDisclosureArrow(juce::Graphics &g, juce::Colour colour, int height, bool open)
{
    // Both shapes are centred on x 13.5 and end left of the name at 23. For height 20 the open one
    // spans y 6 to 14.
    const float c = float(height) / 2;
    juce::Path arrow;
    if (open)
        arrow.addTriangle(9.0f, c - 4, 13.5f, c + 4, 18.0f, c - 4);
    else
        arrow.addTriangle(10.0f, c - 4.5f, 17.0f, c, 10.0f, c + 4.5f);
    g.setColour(colour);
    g.fillPath(arrow);
}

void drawListCategoryRow(juce::Graphics &g, int width, int height, bool selected, const juce::String &name, bool open,
                         const juce::Font &font, const juce::String &rightText, bool bottomLine)
{
    drawListCategoryBackground(g, width, height, selected, bottomLine);
    const juce::Colour c = theme_colour(selected ? "toolbar_enabled_off" : "toolbar_disabled_active");
    drawListDisclosureArrow(g, c, height, open);
    g.setFont(font);
    g.setColour(c);
    g.drawText(name, 23, 0, width - 23, height, juce::Justification::centredLeft, true);
    if (!open || rightText.isEmpty())
        return;
    // With width 200 and a right text of 30 this is 165, so a name 142 wide or more leaves the
    // right text out.
    const int x = width - text_width(font, rightText) - 5;
    if (x > text_width(font, name) + 23)
        g.drawText(rightText, x, 0, width - x, height, juce::Justification::centredLeft, true);
}

void drawListRowWithDescription(juce::Graphics &g, int width, int height, const juce::Font &font,
                                const juce::Image &icon, const juce::Image *secondIcon, const juce::String &name,
                                const juce::String &description, bool dash)
{
    // This fills with the caller's colour on g, so it must come before the text colour is set.
    g.fillRect(0, 0, width, height);
    g.setColour(theme_colour("kivwindow_posttext"));
    if (icon.isValid())
        g.drawImageAt(icon, 18, 4);
    // The first icon's column stays reserved even without an icon, so names line up down the list.
    int x = 36;
    if (secondIcon && secondIcon->isValid()) {
        g.drawImageAt(*secondIcon, 36, 4);
        x = 54;
    }
    const juce::Font bold = font.boldened();
    g.setFont(bold);
    if (x < width)
        g.drawText(name, x, 0, width - x, height, juce::Justification::centredLeft, true);
    // Measured in bold, as the name was drawn. A name that reaches the right edge leaves no room
    // for the description.
    const int e = x + text_width(bold, name);
    if (description.isEmpty() || e >= width)
        return;
    g.setFont(font);
    g.drawText((dash ? " - " : " ") + description, e, 0, width - e, height, juce::Justification::centredLeft, true);
}

} // namespace kiv::graphics
