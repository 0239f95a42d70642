// Boxes painted through the drawing interface as view code paints them: a
// vertical gradient filling each box (made by hand, or an object's fill
// attribute), then a 1-pixel outline in the source colour. The painting
// benchmarks time them against the plain toolkit's boxes
// (kiv_graphics_test_plain_boxes, kiv_graphics_test_plain_gradient_boxes),
// and the graphics tests check that the two agree pixel for pixel.
#pragma once

#include <kiv/kiv_jfill.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_symbol.h>

namespace kivtest {

inline void paint_boxes(kiv_jgraphics *g, const kiv_rect *boxes, int n)
{
    for (int i = 0; i < n; i++) {
        const kiv_rect &b = boxes[i];
        kiv_jpattern *p = jgraphics_pattern_create_linear(b.x, b.y, b.x, b.y + b.height);
        jgraphics_pattern_add_color_stop_rgba(p, 0, 0x33 / 255.0, 0x66 / 255.0, 0xCC / 255.0, 1);
        jgraphics_pattern_add_color_stop_rgba(p, 1, 0xEE / 255.0, 0xEE / 255.0, 0xEE / 255.0, 1);
        jgraphics_set_source(g, p);
        jgraphics_pattern_destroy(p);
        jgraphics_rectangle(g, b.x, b.y, b.width, b.height);
        jgraphics_fill(g);
        jgraphics_set_source_rgb(g, 0x20 / 255.0, 0x20 / 255.0, 0x20 / 255.0);
        jgraphics_rectangle_draw_fast(g, b.x, b.y, b.width, b.height, 1);
    }
}

// Each box filled with the object's fill attribute.
inline void paint_fill_boxes(kiv_jgraphics *g, void *object, const kiv_rect *boxes, int n)
{
    kiv_symbol *const fill = gensym("bgfillcolor");
    for (int i = 0; i < n; i++) {
        const kiv_rect &b = boxes[i];
        jgraphics_attr_fillrect(object, g, fill, &b);
        jgraphics_set_source_rgb(g, 0x20 / 255.0, 0x20 / 255.0, 0x20 / 255.0);
        jgraphics_rectangle_draw_fast(g, b.x, b.y, b.width, b.height, 1);
    }
}

} // namespace kivtest
