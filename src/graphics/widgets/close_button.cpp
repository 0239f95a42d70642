// The close button and the listener that tells its box of clicks.
#include "graphics/widgets/close_button.h"

#include "graphics/lookandfeel/KivLookAndFeel.h"

#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

namespace kiv::graphics {

// A null box drops the click. Otherwise the message is sent from inside the button's own callback.
void CloseButtonBoxListener::buttonClicked(juce::Button *)
{
    if (box_)
        object_method(box_, gensym("click"));
}

CloseButton::CloseButton(const juce::String &name) : juce::Button(name)
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    setBroughtToFrontOnMouseClick(false);
}

CloseButton::CloseButton(const juce::String &name, void *box) : CloseButton(name)
{
    boxListener_ = std::make_unique<CloseButtonBoxListener>(box);
    // The button keeps a bare pointer to the listener, which this object owns, so the destructor
    // must take it out before the unique_ptr frees it.
    addListener(boxListener_.get());
}

CloseButton::~CloseButton()
{
    if (boxListener_)
        removeListener(boxListener_.get());
}

void CloseButton::paintButton(juce::Graphics &g, bool, bool)
{
    const float w = float(getWidth()), h = float(getHeight());
    g.setColour(theme_colour("toolbar_enabled_off"));
    g.fillEllipse(0.0f, 0.0f, w, h);
    // The cross is inset by 30 percent of the width: a 13 by 13 button draws it from 3.9 to 9.1.
    const float m = 0.3f * w;
    g.setColour(theme_colour("toolbar_background_active"));
    g.drawLine(m, m, w - m, h - m, 1.0f);
    g.drawLine(w - m, m, m, h - m, 1.0f);
}

} // namespace kiv::graphics
