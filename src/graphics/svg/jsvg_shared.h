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

// Destroys every cached picture, and every one released or forgotten before,
// and the cache itself (the next load makes a new one); for the program's
// shutdown of the patcher views.
extern "C" KIV_EXPORT void jsvg_cache_clear(void);
