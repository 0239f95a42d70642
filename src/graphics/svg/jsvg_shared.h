// For the rooms that hand SVG pictures to the toolkit themselves (popup
// menus): the picture record.
#pragma once

#include <kiv/kiv_jsvg.h>

namespace juce {
class Drawable;
}

struct kiv_jsvg {
    juce::Drawable *drawable; // owned; NULL for XML that is no SVG drawing
};
