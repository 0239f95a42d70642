// The small round close button with a cross: the find bar's "Done" and the
// on-screen part of the "closebutton" box.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kiv::graphics {

// Sends its box "click" when the button is clicked.
class CloseButtonBoxListener : public juce::Button::Listener {
public:
    explicit CloseButtonBoxListener(void *box) : box_(box) {}
    void buttonClicked(juce::Button *) override;

private:
    void *box_;
};

// Never takes the keyboard focus, and a click neither focuses it nor brings
// it to the front.
class CloseButton : public juce::Button {
public:
    explicit CloseButton(const juce::String &name);
    // The box's button: clicks are sent to the box as "click".
    CloseButton(const juce::String &name, void *box);
    ~CloseButton() override;
    void paintButton(juce::Graphics &g, bool over, bool down) override;

private:
    std::unique_ptr<CloseButtonBoxListener> boxListener_;
};

} // namespace kiv::graphics
