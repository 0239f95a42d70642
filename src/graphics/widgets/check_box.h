// The small check box: a square with a cross when on, and its label, in one
// theme colour its owner names.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <kiv/kiv_symbol.h>

namespace kiv::graphics {

class CheckBoxToggleButton : public juce::ToggleButton {
public:
    explicit CheckBoxToggleButton(const juce::String &text);

    void setFont(const juce::Font &font) { font_ = font; }
    const juce::Font &getFont() const { return font_; }
    // Where the label starts; owners size the button to its label with it.
    int getTextIndent() const { return int(font_.getHeight()) - 1 + 8; }

    // The theme colour of box, cross and label (empty: none, so nothing shows).
    kiv_symbol *colourName;

    void paintButton(juce::Graphics &g, bool over, bool down) override;

private:
    juce::Font font_;
};

} // namespace kiv::graphics
