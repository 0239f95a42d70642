// The toolkit's modifier keys for the interface's modifier bits, as the
// test entry points' synthetic events carry them.
#pragma once

#include <kiv/kiv_jmouse.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace kiv::patcherview {

inline juce::ModifierKeys test_modifiers(int bits)
{
    int f = 0;
    if (bits & (KIV_MOD_COMMAND | KIV_MOD_CONTROL))
        f |= juce::ModifierKeys::ctrlModifier;
    if (bits & KIV_MOD_SHIFT)
        f |= juce::ModifierKeys::shiftModifier;
    if (bits & KIV_MOD_ALT)
        f |= juce::ModifierKeys::altModifier;
    if (bits & KIV_MOD_LEFTBUTTON)
        f |= juce::ModifierKeys::leftButtonModifier;
    if (bits & KIV_MOD_RIGHTBUTTON)
        f |= juce::ModifierKeys::rightButtonModifier;
    return juce::ModifierKeys(f);
}

} // namespace kiv::patcherview
