// Whole scenes against renders kept in tests/data/graphics, reviewed once:
// they catch regressions, they do not prove fidelity (the probe tests do).
// Anti-aliased edges may move by 2 per channel; 99.5 % of the pixels must be
// exact. KIV_GOLDEN_WRITE=1 in the environment writes the renders instead.
#include <gtest/gtest.h>

#include <kiv/kiv_jgraphics.h>

#include "graphics/context/jgraphics_internal.h"
#include "golden_util.h"
#include "graphics_test_util.h"

#include <functional>
#include <string>

namespace {

using namespace graphicstest;

// Draws three fixed scenes, each into a fresh 200 x 200 canvas, and hands the result to
// expect_golden, which compares it with a stored image or, in a writing run, stores it. Each scene
// covers the canvas with opaque_background first and then draws in a set order. Source, line
// width, join and dash carry over from one step to the next unless a save and restore pair
// encloses them, so adding or moving a call can change later shapes and make the stored image out
// of date.
constexpr double kPi = 3.141592653589793;

void opaque_background(kiv_jgraphics *g)
{
    // Runs down the full default canvas height, from 0 to 200, so both end colours are reached.
    kiv_jpattern *p = jgraphics_pattern_create_linear(0, 0, 0, 200);
    jgraphics_pattern_add_color_stop_rgba(p, 0, 0.95, 0.95, 0.9, 1);
    jgraphics_pattern_add_color_stop_rgba(p, 1, 0.75, 0.8, 0.9, 1);
    jgraphics_set_source(g, p);
    // Gives up only the scene's own reference; the paint that follows relies on the context
    // holding another.
    jgraphics_pattern_destroy(p);
    jgraphics_paint(g);
}

void shapes_scene(kiv_jgraphics *g)
{
    opaque_background(g);
    // The circles are not concentric: the inner point (60, 60) is about 56.6 from the centre (100,
    // 100), just within the radius of 60.
    kiv_jpattern *r = jgraphics_pattern_create_radial(60, 60, 0, 100, 100, 60);
    jgraphics_pattern_add_color_stop_rgba(r, 0, 1, 0.9, 0.3, 1);
    jgraphics_pattern_add_color_stop_rgba(r, 1, 0.8, 0.2, 0.1, 1);
    jgraphics_set_source(g, r);
    jgraphics_pattern_destroy(r);
    jgraphics_rectangle_rounded(g, 15, 15, 110, 80, 30, 20);
    // Keeps the path, so that the stroke below outlines the same rounded rectangle.
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgb(g, 0.1, 0.1, 0.2);
    jgraphics_set_line_width(g, 2);
    jgraphics_stroke(g);

    jgraphics_set_source_rgba(g, 0.2, 0.5, 0.9, 0.8);
    jgraphics_ellipse(g, 110, 30, 75, 45);
    jgraphics_fill(g);
    jgraphics_set_source_rgb(g, 0, 0.4, 0.2);
    jgraphics_triangle(g, 20, 190, 70, 110, 95, 185);
    jgraphics_set_line_width(g, 6);
    jgraphics_set_line_join(g, 1);
    jgraphics_stroke(g);

    jgraphics_set_source_rgb(g, 0.6, 0.1, 0.6);
    // From -60 to 180 degrees, a sweep of 240 that crosses angle 0.
    jgraphics_piesegment(g, 150, 140, 40, -kPi / 3, kPi, 0.4);
    jgraphics_fill(g);
    jgraphics_set_source_rgb(g, 1, 1, 1);
    jgraphics_bubble(g, 100, 100, 60, 30, 6, 90, 80, 1, 0.5, 10);
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgb(g, 0, 0, 0);
    jgraphics_set_line_width(g, 1);
    jgraphics_stroke(g);
}

void strokes_scene(kiv_jgraphics *g)
{
    opaque_background(g);
    // Everything up to the restore shares one transform. The scale is set last and so acts on the
    // shapes first: the circles become ellipses 1.5 times as wide, which are then turned and
    // moved.
    jgraphics_save(g);
    jgraphics_translate(g, 100, 100);
    jgraphics_rotate(g, 0.35);
    jgraphics_scale(g, 1.5, 1);
    // 12 on, 5 off, 3 on, 5 off: a pattern that repeats every 25 units.
    const double d[] = {12, 5, 3, 5};
    jgraphics_set_dash(g, d, 4, 0);
    jgraphics_set_line_width(g, 4);
    jgraphics_set_line_cap(g, 1);
    jgraphics_set_source_rgb(g, 0.8, 0.2, 0.1);
    jgraphics_arc(g, 0, 0, 50, 0, 5);
    jgraphics_stroke(g);
    // No lengths means solid lines again; without it the shapes below would be dashed too.
    jgraphics_set_dash(g, nullptr, 0, 0);
    jgraphics_set_source_rgb(g, 0.1, 0.3, 0.7);
    jgraphics_arc_negative(g, 0, 0, 30, 0, -2);
    jgraphics_line_to(g, 0, 0);
    jgraphics_close_path(g);
    jgraphics_stroke(g);
    jgraphics_oval(g, 130, 15, 50, 30); // in path coordinates: not rotated
    jgraphics_stroke(g);
    jgraphics_restore(g);

    jgraphics_save(g);
    // The lines are asked for over the whole canvas, but only this 80 x 40 strip may change. The
    // restore ends the clip before the next shapes.
    jgraphics_clip(g, 10, 150, 80, 40);
    jgraphics_set_source_rgba(g, 0, 0, 0, 0.6);
    jgraphics_diagonal_line_fill(g, 4, 0, 0, 200, 200);
    jgraphics_restore(g);

    jgraphics_set_source_rgb(g, 0.2, 0.2, 0.2);
    jgraphics_rectangle_draw_fast(g, 120, 150, 60, 35, 1);
    jgraphics_set_source_rgb(g, 0.9, 0.7, 0.1);
    jgraphics_rectangle_fill_fast(g, 125, 155, 20, 10);
    jgraphics_line_draw_fast(g, 120, 195, 190, 160, 2);
    jgraphics_set_source_rgb(g, 0.2, 0.6, 0.3);
    jgraphics_move_to(g, 10, 10);
    jgraphics_curve_to(g, 60, 0, 30, 60, 90, 40);
    // Relative to the end of the curve: from (90, 40) to (100, 60).
    jgraphics_rel_line_to(g, 10, 20);
    jgraphics_set_line_width(g, 3);
    jgraphics_set_line_join(g, 0);
    jgraphics_stroke(g);
}

void sources_scene(kiv_jgraphics *g)
{
    opaque_background(g);
    jgraphics_save(g);
    // Set before the scale, so it is 60 x 60 in canvas pixels; after it, the clip would be three
    // times as large and start at (30, 30).
    jgraphics_clip(g, 10, 10, 60, 60);
    jgraphics_scale(g, 3, 3);
    jgraphics_set_source_shared(g);
    jgraphics_paint(g);
    jgraphics_restore(g);

    kiv_jsurface *tile = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 6, 6);
    // Red rises with x and green with y, from 0 to 1 over the six pixels, so a flipped or shifted
    // tile shows.
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 6; x++)
            jgraphics_image_surface_set_pixel(tile, x, y, {x / 5.0, y / 5.0, 0.5, 1});
    jgraphics_set_source_surface(g, tile, 3, 1);
    jgraphics_rectangle(g, 90, 10, 100, 60);
    jgraphics_fill(g);
    jgraphics_surface_destroy(tile);

    jgraphics_set_source_rgb(g, 0.9, 0.1, 0.1);
    jgraphics_rectangle(g, 10, 90, 180, 100);
    jgraphics_fill(g);
    // The ellipse is drawn into the group and then blended as one picture at half strength. Pure
    // blue over the red (0.9, 0.1, 0.1) gives (0.45, 0.05, 0.55).
    jgraphics_push_group(g);
    kiv_jpattern *lin = jgraphics_pattern_create_linear(20, 0, 180, 0);
    jgraphics_pattern_add_color_stop_rgba(lin, 0, 0, 0, 1, 1);
    jgraphics_pattern_add_color_stop_rgba(lin, 1, 0, 1, 0, 1);
    jgraphics_pattern_rotate(lin, 0.3);
    jgraphics_set_source(g, lin);
    jgraphics_pattern_destroy(lin);
    jgraphics_ellipse(g, 30, 100, 140, 80);
    jgraphics_fill(g);
    jgraphics_pop_group_to_source(g);
    jgraphics_paint_with_alpha(g, 0.5);
}

// expect_golden has to stay the last call: its ASSERT and skip macros return from that function
// only, so anything after it would still run.
void check_scene(const char *name, const std::function<void(kiv_jgraphics *)> &draw)
{
    Canvas c;
    draw(c.g);
    expect_golden(name, c.surface);
}

TEST(Golden, Shapes)
{
    check_scene("shapes", shapes_scene);
}

TEST(Golden, Strokes)
{
    check_scene("strokes", strokes_scene);
}

TEST(Golden, Sources)
{
    check_scene("sources", sources_scene);
}

} // namespace
