// Box text measured with fonts: the box layer's text measurer and font
// metrics over the font and layout calls.
#pragma once

#include "boxes/box_seams.h"

namespace kiv::graphics {

// Text set in the box's font, wrapped at white space and line breaks as a
// layout wraps it, except that a word wider than the line is kept whole on
// a line of its own; every line is one font height.
class KIV_EXPORT FontTextMeasurer final : public kiv::boxes::TextMeasurer {
public:
    void measure(const kiv::boxes::FontSpec &font, const char *text, double wrap, double *width, double *height,
                 long *lines) override;
    void charsize(const kiv::boxes::FontSpec &font, double *width, double *height) override;
    std::string broken(const kiv::boxes::FontSpec &font, const char *text, double wrap) override;
};

class KIV_EXPORT FontHeightMetrics final : public kiv::boxes::FontMetrics {
public:
    double height_to_points(const kiv::boxes::FontSpec &font) override;
};

} // namespace kiv::graphics

// Fills the drawing layer's hook that takes the font measurer and metrics
// into use when the font layer starts (the kernel's start-up).
void boxes_fill_hooks();
