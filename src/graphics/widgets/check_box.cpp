// The check box's own drawing; every other behaviour is the toggle button's.
#include "graphics/widgets/check_box.h"

#include "graphics/lookandfeel/KivLookAndFeel.h"

namespace kiv::graphics {

CheckBoxToggleButton::CheckBoxToggleButton(const juce::String &text)
    : juce::ToggleButton(text), colourName(gensym(""))
{
    setClickingTogglesState(true);
}

// Every measure follows the font's height. At 14 the square is 11 pixels from x 4 to 15, the cross
// runs from 7 to 12, 3 pixels inside it, and the label starts at 21, the same value getTextIndent
// gives.
void CheckBoxToggleButton::paintButton(juce::Graphics &g, bool, bool)
{
    const float h = float(getHeight()), w = float(getWidth()), f = font_.getHeight();
    const float s = f - 3.0f;
    const float top = (h - s) / 2.0f;
    // Looked up at each painting, so a changed theme or colour name shows at the next repaint.
    juce::Colour colour = theme_colour(colourName && colourName->name ? colourName->name : "");
    if (!isEnabled())
        colour = colour.withMultipliedAlpha(0.5f);
    g.setColour(colour);
    g.drawRect(juce::Rectangle<float>(4.0f, top, s, s), 1.0f);
    if (getToggleState()) {
        g.drawLine(7.0f, top + 3.0f, s + 1.0f, top + s - 3.0f, 2.0f);
        g.drawLine(7.0f, top + s - 3.0f, s + 1.0f, top + 3.0f, 2.0f);
    }
    g.setFont(font_);
    g.drawText(getButtonText(), juce::Rectangle<float>(f - 1.0f + 8.0f, 0.0f, w - (s + 8.5f), h),
               juce::Justification::centredLeft, true);
}

} // namespace kiv::graphics
