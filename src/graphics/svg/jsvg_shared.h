// For the rooms that hand SVG pictures to the toolkit themselves (popup
// menus, SVG buttons): the picture record, and the cache calls of the
// patcher views' shutdown and of the SVG buttons.
#pragma once

#include <kiv/kiv_jsvg.h>

namespace juce {
class Drawable;
}

struct kiv_jsvg {
    juce::Drawable *drawable; // owned; NULL for XML that is no SVG drawing
};

extern "C" {

// Destroys every cached picture, and every one released or forgotten before,
// and the cache itself (the next load makes a new one).
KIV_EXPORT void jsvg_cache_clear(void);
// Both drop the name's entry at once, so that the next load reads the file
// again. The picture itself lives on (views still drawing it keep a good
// pointer) until jsvg_cache_clear.
KIV_EXPORT void jsvg_cache_release(kiv_symbol *name);
KIV_EXPORT void jsvg_cache_forget(kiv_symbol *name);
}
