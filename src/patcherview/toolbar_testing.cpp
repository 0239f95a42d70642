// Test entry point of the toolbar painting: what the view paints over an
// icon, read back as pixels (tests cannot include the toolkit).
#include "patcherview/patcherview_toolbar.h"

#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

// Paints "paintovericon" for the command (window active or not, item
// enabled) over an image of width x height filled with the background, and
// copies its pixels (ARGB, row by row) out.
extern "C" KIV_EXPORT void kiv_patcherview_test_paintovericon(void *view, const char *cmd, long active, int width,
                                                             int height, uint32_t background, uint32_t *pixels)
{
    if (width <= 0 || height <= 0 || !pixels)
        return;
    juce::Image image(juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g(image);
        g.fillAll(juce::Colour(background));
        object_method(view, gensym("paintovericon"), gensym(cmd), reinterpret_cast<void *>(kiv_ptr_int(active)),
                      reinterpret_cast<void *>(kiv_ptr_int(1)), &g, reinterpret_cast<void *>(kiv_ptr_int(width)),
                      reinterpret_cast<void *>(kiv_ptr_int(height)));
    }
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            pixels[y * width + x] = image.getPixelAt(x, y).getARGB();
}
