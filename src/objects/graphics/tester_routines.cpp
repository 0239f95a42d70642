// The drawing routines of the "jgraphics_tester" box: one small scene each,
// drawn into (0, 0, w, h), most of them into a unit square scaled up.
#include <kiv/kiv_jfont.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>

#include "objects/graphics/graphics_boxes.h"
#include "graphics/context/jgraphics_shared.h"
#include "graphics/graphics_convert.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Scales both axes so that 0 to 1 spans the box; later coordinates and line widths are then
// fractions of it. In a 200 x 100 box the 0.04 line is 8 pixels wide where it runs down and 4
// where it runs across. Call it once per context, since a second call would multiply the scale.
void unit(kiv_jgraphics *g, double w, double h)
{
    jgraphics_scale(g, w, h);
    jgraphics_set_line_width(g, 0.04);
}

// Strokes the current path and then drops it. The preserving call leaves the path in place, so
// without jgraphics_new_path the next scene element would be added to the old one and both drawn
// again.
void stroke(kiv_jgraphics *g)
{
    jgraphics_stroke_preserve_with_alpha(g, 1);
    jgraphics_new_path(g);
}

void fill(kiv_jgraphics *g)
{
    jgraphics_fill_preserve(g);
    jgraphics_new_path(g);
}

// A w x h image surface (w and h saturated to whole pixels), or null when refused.
kiv_jsurface *surface_of(double w, double h)
{
    using kiv::graphics::Round;
    // Truncation drops the fraction: 200.7 x 99.2 gives 200 x 99 pixels. The caller owns the
    // surface and has to destroy it.
    return jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, kiv::graphics::to_int(w, Round::Truncate),
                                          kiv::graphics::to_int(h, Round::Truncate));
}

// Only builds the path; the caller fills or strokes it. It runs from (0.5, 0.1) to (0.9, 0.9),
// back left to (0.5, 0.9) and along a curve to (0.5, 0.5).
void shape(kiv_jgraphics *g, bool closed)
{
    jgraphics_move_to(g, 0.5, 0.1);
    jgraphics_line_to(g, 0.9, 0.9);
    jgraphics_rel_line_to(g, -0.4, 0);
    jgraphics_curve_to(g, 0.2, 0.9, 0.2, 0.5, 0.5, 0.5);
    // Closing adds the edge from (0.5, 0.5) up to (0.5, 0.1); left open, the two ends stay apart
    // and get line caps.
    if (closed)
        jgraphics_close_path(g);
}

// The fill has to keep the path because the stroke uses the same one, and it comes first so that
// the outline lies on top. stroke() then clears the path.
void fill_blue_stroke_black(kiv_jgraphics *g)
{
    jgraphics_set_source_rgba(g, 0, 0, 1, 1);
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgba(g, 0, 0, 0, 1);
    stroke(g);
}

void arc_scene(kiv_jgraphics *g, double w, double h, bool negative)
{
    unit(g, w, h);
    // Both variants share these angles, 45 and 180 degrees. Going up from a1 to a2 sweeps 135
    // degrees, through the bottom of the circle as y grows downwards; the negative arc goes the
    // other way round and sweeps the remaining 225.
    const double a1 = kPi / 4, a2 = kPi;
    (negative ? jgraphics_arc_negative : jgraphics_arc)(g, 0.5, 0.5, 0.4, a1, a2);
    stroke(g);
    jgraphics_set_source_rgba(g, 1, 0.2, 0.2, 0.6);
    jgraphics_arc(g, 0.5, 0.5, 0.05, 0, 2 * kPi);
    fill(g);
    jgraphics_set_line_width(g, 0.03);
    // Retraces the two radii from the same angles: the arc's ends lie at about (0.783, 0.783) and
    // at (0.1, 0.5), and the line between them bends at the centre.
    jgraphics_move_to(g, 0.5 + 0.4 * std::cos(a1), 0.5 + 0.4 * std::sin(a1));
    jgraphics_line_to(g, 0.5, 0.5);
    jgraphics_line_to(g, 0.5 + 0.4 * std::cos(a2), 0.5 + 0.4 * std::sin(a2));
    stroke(g);
}

void r_rectangle(kiv_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    // Centred on the origin, not on the box, so only the quarter from (0, 0) to (0.5, 0.5) falls
    // inside the unit square.
    jgraphics_rectangle(g, -0.5, -0.5, 1, 1);
    stroke(g);
}

void r_arc(kiv_jgraphics *g, double w, double h)
{
    arc_scene(g, w, h, false);
}

void r_arc_negative(kiv_jgraphics *g, double w, double h)
{
    arc_scene(g, w, h, true);
}

void r_curve_rectangle(kiv_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    jgraphics_move_to(g, 0.1, 0.3);
    // Both control points sit on the outer corner (0.1, 0.1), which rounds the corner between the
    // two straight edges. The other three corners work the same way.
    jgraphics_curve_to(g, 0.1, 0.1, 0.1, 0.1, 0.3, 0.1);
    jgraphics_line_to(g, 0.7, 0.1);
    jgraphics_curve_to(g, 0.9, 0.1, 0.9, 0.1, 0.9, 0.3);
    jgraphics_line_to(g, 0.9, 0.7);
    jgraphics_curve_to(g, 0.9, 0.9, 0.9, 0.9, 0.7, 0.9);
    jgraphics_line_to(g, 0.3, 0.9);
    jgraphics_curve_to(g, 0.1, 0.9, 0.1, 0.9, 0.1, 0.7);
    jgraphics_close_path(g);
    jgraphics_set_source_rgba(g, 0.5, 0.5, 1, 1);
    jgraphics_fill_preserve(g);
    // Half the line's width lies over the fill, and at alpha 0.5 the blue shows through that inner
    // half.
    jgraphics_set_source_rgba(g, 0.5, 0, 0, 0.5);
    stroke(g);
}

void r_curve_to(kiv_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    jgraphics_set_line_width(g, 0.1);
    jgraphics_move_to(g, 0.1, 0.5);
    jgraphics_curve_to(g, 0.4, 0.9, 0.6, 0.1, 0.9, 0.5);
    stroke(g);
    jgraphics_set_source_rgba(g, 1, 0.2, 0.2, 0.6);
    jgraphics_set_line_width(g, 0.03);
    jgraphics_move_to(g, 0.1, 0.5);
    jgraphics_line_to(g, 0.4, 0.9);
    // This move starts a second subpath, so one stroke draws both guide lines, each from a curve
    // end to its control point, with no line between them.
    jgraphics_move_to(g, 0.6, 0.1);
    jgraphics_line_to(g, 0.9, 0.5);
    stroke(g);
}

void r_two_shapes(kiv_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    shape(g, true);
    // Added to the same path as the closed shape, so one fill and one stroke cover both. The
    // corners are (0.25, 0.1), (0.45, 0.3), (0.25, 0.5) and (0.05, 0.3).
    jgraphics_move_to(g, 0.25, 0.1);
    jgraphics_rel_line_to(g, 0.2, 0.2);
    jgraphics_rel_line_to(g, -0.2, 0.2);
    jgraphics_rel_line_to(g, -0.2, -0.2);
    jgraphics_close_path(g);
    fill_blue_stroke_black(g);
}

void r_fill_and_stroke(kiv_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    shape(g, true);
    fill_blue_stroke_black(g);
}

void r_gradients(kiv_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    kiv_jpattern *lin = jgraphics_pattern_create_linear(0, 0, 0, 1);
    // The offset places a stop, not the order of the calls: white is at 0, the top, and black at
    // 1, the bottom.
    jgraphics_pattern_add_color_stop_rgba(lin, 1, 0, 0, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(lin, 0, 1, 1, 1, 1);
    jgraphics_rectangle(g, 0, 0, 1, 1);
    jgraphics_set_source(g, lin);
    // Gives up only this routine's hold on the pattern; the fill below relies on the context
    // keeping its source.
    jgraphics_pattern_destroy(lin);
    fill(g);
    // The disc filled below has radius 0.3 around (0.5, 0.5), so its farthest point is about 0.44
    // from the outer circle's centre (0.4, 0.4). That is inside the radius of 0.5, so the disc
    // ends before full black.
    kiv_jpattern *rad = jgraphics_pattern_create_radial(0.45, 0.4, 0.1, 0.4, 0.4, 0.5);
    jgraphics_pattern_add_color_stop_rgba(rad, 0, 1, 1, 1, 1);
    jgraphics_pattern_add_color_stop_rgba(rad, 1, 0, 0, 0, 1);
    jgraphics_set_source(g, rad);
    jgraphics_pattern_destroy(rad);
    jgraphics_arc(g, 0.5, 0.5, 0.3, 0, 2 * kPi);
    fill(g);
}

// The sample image, located on the search path; null (posted) when missing.
kiv_jsurface *sample_image()
{
    char name[KIV_PATH_MAX];
    std::snprintf(name, sizeof name, "%s", "prototypes1.png");
    short path = 0;
    kiv_uint32 type = 0;
    kiv_jsurface *s = nullptr;
    // The null type list accepts a file of any type. The search fills in path, which the loader
    // needs together with the name.
    if (locatefile_extended(name, &path, &type, nullptr, 0) == 0)
        s = jgraphics_image_surface_create_from_file(name, path);
    if (!s)
        post("can't find prototypes1.png");
    // A surface returned here belongs to the caller, which has to destroy it.
    return s;
}

void r_image(kiv_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    kiv_jsurface *img = sample_image();
    if (!img)
        return;
    const double iw = jgraphics_image_surface_get_width(img), ih = jgraphics_image_surface_get_height(img);
    // The calls act on the image in reverse order: centre it on the origin, shrink it to 1 x 1,
    // turn it by 45 degrees, move it to the middle. For a 400 x 200 image, pixel (400, 200)
    // becomes (0.5, 0.5), then about (0, 0.707), then (0.5, 1.207), so the corners reach outside
    // the box.
    jgraphics_translate(g, 0.5, 0.5);
    jgraphics_rotate(g, kPi / 4);
    jgraphics_scale(g, 1 / iw, 1 / ih);
    jgraphics_translate(g, -0.5 * iw, -0.5 * ih);
    jgraphics_set_source_surface(g, img, 0, 0);
    jgraphics_paint_with_alpha(g, 1);
    jgraphics_surface_destroy(img);
}

void r_image_pattern(kiv_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    kiv_jsurface *img = sample_image();
    if (!img)
        return;
    const double iw = jgraphics_image_surface_get_width(img), ih = jgraphics_image_surface_get_height(img);
    kiv_jpattern *p = jgraphics_pattern_create_for_surface(img);
    jgraphics_surface_destroy(img);
    jgraphics_pattern_set_extend(p, KIV_JGRAPHICS_EXTEND_REPEAT);
    kiv_jmatrix m;
    // The pattern's matrix leads from drawing coordinates to image pixels. With an image 400 wide,
    // x = 0.2 maps to 0.2 * 2000 = 400, one whole image, so repeating gives five copies along each
    // side.
    jgraphics_matrix_init_scale(&m, iw * 5, ih * 5);
    jgraphics_pattern_set_matrix(p, &m);
    // Turns the square about its centre and shrinks it by the square root of 2, so that its
    // corners land on the middles of the box's edges: (0, 0) goes to (0.5, 0).
    jgraphics_translate(g, 0.5, 0.5);
    jgraphics_rotate(g, kPi / 4);
    jgraphics_scale(g, 1 / std::sqrt(2.0), 1 / std::sqrt(2.0));
    jgraphics_translate(g, -0.5, -0.5);
    jgraphics_set_source(g, p);
    jgraphics_pattern_destroy(p);
    jgraphics_rectangle(g, 0, 0, 1, 1);
    fill(g);
}

void r_stroke(kiv_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    shape(g, false);
    stroke(g);
}

void r_line_caps(kiv_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    const double xs[3] = {0.25, 0.5, 0.75};
    jgraphics_set_line_width(g, 0.12);
    for (int i = 0; i < 3; i++) {
        // The loop index is itself the cap style, so the columns show styles 0, 1 and 2 from left
        // to right.
        jgraphics_set_line_cap(g, i);
        jgraphics_move_to(g, xs[i], 0.2);
        jgraphics_line_to(g, xs[i], 0.8);
        stroke(g);
    }
    // Thin lines with the same end points as the thick ones show how far each cap reaches past the
    // end of its line.
    jgraphics_set_source_rgba(g, 1, 0.2, 0.2, 1);
    jgraphics_set_line_width(g, 0.01);
    for (double x : xs) {
        jgraphics_move_to(g, x, 0.2);
        jgraphics_line_to(g, x, 0.8);
    }
    stroke(g);
}

void r_line_joins(kiv_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    jgraphics_set_line_width(g, 0.16);
    const double ys[3] = {0.33, 0.63, 0.93};
    // Join styles by row from the top, so the middle row shows style 2 and the bottom one style 1.
    const int joins[3] = {0, 2, 1};
    for (int i = 0; i < 3; i++) {
        jgraphics_move_to(g, 0.3, ys[i]);
        jgraphics_rel_line_to(g, 0.2, -0.2);
        jgraphics_rel_line_to(g, 0.2, 0.2);
        jgraphics_set_line_join(g, joins[i]);
        stroke(g);
    }
}

void r_dash(kiv_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    // Lengths on and off in turn, in unit coordinates: 0.2 drawn, 0.05 gap, 0.05 drawn, 0.05 gap.
    // The pattern repeats every 0.35 and grows with the box.
    const double dashes[4] = {0.2, 0.05, 0.05, 0.05};
    jgraphics_set_dash(g, dashes, 4, 0);
    shape(g, false);
    stroke(g);
}

void r_long_lines(kiv_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    const double colours[4][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 4; i++) {
        // The unit square is 1 high but the lines run from -50 to 50 for the first and from -80 to
        // 80 for the last, so nearly all of each lies outside the box.
        const double x = 0.1 * (i + 1), reach = 50.0 + 10 * i;
        jgraphics_move_to(g, x, -reach);
        jgraphics_line_to(g, x, reach);
        jgraphics_set_source_rgba(g, colours[i][0], colours[i][1], colours[i][2], 1);
        stroke(g);
    }
}

void r_round_caps(kiv_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    jgraphics_set_line_width(g, 0.12);
    jgraphics_set_line_cap(g, 1);
    for (double y : {0.3, 0.5, 0.7}) {
        jgraphics_move_to(g, 0.2, y);
        jgraphics_line_to(g, 0.8, y);
    }
    stroke(g);
}

void r_polyline(kiv_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    jgraphics_set_line_width(g, 0.22);
    jgraphics_set_line_cap(g, 1);
    jgraphics_set_line_join(g, 1);
    jgraphics_move_to(g, 0.3, 0.3);
    jgraphics_line_to(g, 0.7, 0.3);
    jgraphics_line_to(g, 0.3, 0.7);
    jgraphics_line_to(g, 0.7, 0.7);
    stroke(g);
}

void r_clock(kiv_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    jgraphics_set_source_rgba(g, 1, 1, 1, 1);
    jgraphics_paint(g);
    jgraphics_set_source_rgba(g, 0, 0, 0, 1);
    jgraphics_set_line_width(g, 0.1);
    jgraphics_set_line_cap(g, 1);
    jgraphics_arc(g, 0.5, 0.5, 0.4, 0, 2 * kPi);
    stroke(g);
    jgraphics_set_source_rgba(g, 1, 1, 1, 0.6);
    jgraphics_arc(g, 0.5, 0.1, 0.05, 0, 2 * kPi);
    fill(g);
    jgraphics_set_source_rgba(g, 0.2, 0.2, 1, 0.6);
    // Each hand is a length and an angle, clockwise from the right because y grows downwards. The
    // first, 300 degrees, ends near (0.7, 0.154), the second, about 84 degrees, near (0.521,
    // 0.699).
    const double hands[2][2] = {{0.4, 5 * kPi / 3}, {0.2, 1.4661}};
    for (const auto &hand : hands) {
        jgraphics_move_to(g, 0.5, 0.5);
        jgraphics_rel_line_to(g, hand[0] * std::cos(hand[1]), hand[0] * std::sin(hand[1]));
    }
    // One stroke for both hands keeps their overlap at the centre from being blended twice at
    // alpha 0.6.
    stroke(g);
}

void green_square(kiv_jgraphics *g)
{
    jgraphics_rectangle(g, 0.2, 0.2, 0.6, 0.6);
    jgraphics_set_source_rgba(g, 0, 1, 0, 1);
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgba(g, 0, 0, 1, 1);
    stroke(g);
}

void r_group(kiv_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    jgraphics_set_source_rgba(g, 1, 0, 0, 1);
    jgraphics_paint(g);
    // The square is drawn opaque into the group, and only the finished picture is blended at 0.5.
    // Halving the alpha of the fill and the outline separately would let the green show through
    // the blue.
    jgraphics_push_group(g);
    green_square(g);
    jgraphics_pop_group_to_source(g);
    jgraphics_paint_with_alpha(g, 0.5);
}

void r_surface_group(kiv_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    jgraphics_set_source_rgba(g, 1, 0, 0, 1);
    jgraphics_paint(g);
    kiv_jsurface *s = surface_of(w, h);
    if (!s)
        return; // a refused surface draws nothing more
    kiv_jgraphics *sg = jgraphics_create(s);
    // A new context has its own matrix and line width, so the scale set on g does not reach it.
    unit(sg, w, h);
    green_square(sg);
    jgraphics_destroy(sg);
    kiv_jpattern *p = jgraphics_pattern_create_for_surface(s);
    jgraphics_surface_destroy(s);
    kiv_jmatrix m;
    // Used as the pattern's matrix, g's own matrix turns unit coordinates back into surface
    // pixels: with a 200 x 100 box and no earlier transform on g, (0.5, 0.5) reads pixel (100,
    // 50). Without it the whole box would span one pixel of the surface.
    jgraphics_get_matrix(g, &m);
    jgraphics_pattern_set_matrix(p, &m);
    jgraphics_set_source(g, p);
    jgraphics_pattern_destroy(p);
    jgraphics_paint_with_alpha(g, 0.5);
}

void r_even_odd(kiv_jgraphics *g, double w, double h)
{
    jgraphics_set_fill_rule(g, 1);
    jgraphics_rectangle(g, 0, 0, 100, 100);
    // Where the two squares overlap, the even-odd rule leaves a hole. In a 150 x 150 box this one
    // starts at 50, so the area from 50 to 100 both ways stays empty; from 200 up they no longer
    // overlap.
    jgraphics_rectangle(g, w - 100, h - 100, 100, 100);
    jgraphics_set_source_rgba(g, 0.2, 0.8, 0, 1);
    fill(g);
}

void r_hatched(kiv_jgraphics *g, double w, double h)
{
    kiv_jsurface *s = surface_of(w, h);
    if (!s)
        return;
    kiv_jgraphics *sg = jgraphics_create(s);
    // Both axes scale by w, so the diagonals keep their 45 degrees and 5 / w is 5 pixels in any
    // direction; y then runs from 0 to h / w.
    jgraphics_scale(sg, w, w);
    jgraphics_set_line_width(sg, 5 / w);
    jgraphics_set_source_rgba(sg, 0, 0, 0, 1);
    // Starting at -down lets the first lines enter through the left edge. For 200 x 100, down is
    // 0.5 and step 0.0625, so t runs from -0.5 to below 1 in 24 lines.
    const double down = h / w, step = 12.5 / w;
    for (int i = 0; i < 10000; i++) {
        const double t = -down + i * step;
        // Written as a negation so that a t that is not a number ends the loop too.
        if (!(t < 1))
            break;
        jgraphics_move_to(sg, t, 0);
        jgraphics_line_to(sg, t + down, down);
    }
    stroke(sg);
    jgraphics_destroy(sg);
    jgraphics_set_source_surface(g, s, 0, 0);
    jgraphics_surface_destroy(s);
    jgraphics_rectangle_rounded(g, 0, 0, w, h, w, h);
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgba(g, 0, 0, 0, 1);
    jgraphics_set_line_width(g, 2);
    stroke(g);
}

void r_hairlines(kiv_jgraphics *g, double w, double h)
{
    jgraphics_set_line_width(g, 1);
    const double m = w / 2;
    // Pairs of x at the top and x at the bottom. For w = 200, m is 100: the line at 100.5 covers
    // one pixel column exactly, the one at 110 straddles two, and the others slant from 110 to 200
    // and from 89.5 to -0.5.
    const double lines[4][2] = {{m + 0.5, m + 0.5}, {m + 10, m + 10}, {m + 10, m + 100}, {m - 10.5, m - 100.5}};
    for (const auto &l : lines) {
        jgraphics_move_to(g, l[0], 0);
        jgraphics_line_to(g, l[1], h);
    }
    stroke(g);
}

void r_image_draw(kiv_jgraphics *g, double w, double h)
{
    kiv_jsurface *s = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 256, 256);
    if (!s)
        return;
    kiv_jgraphics *sg = jgraphics_create(s);
    jgraphics_set_source_rgba(sg, 0.1, 0.1, 1, 1);
    jgraphics_paint(sg);
    jgraphics_destroy(sg);
    // Stretches the fixed 256 x 256 surface over the box, whatever its size.
    jgraphics_image_surface_draw(g, s, kiv_rect{0, 0, 256, 256}, kiv_rect{0, 0, w, h});
    jgraphics_surface_destroy(s);
}

void r_text_grid(kiv_jgraphics *g, double w, double h)
{
    const double cw = w / 3, ch = h / 3;
    const int just[3][3] = {{9, 33, 17}, {12, 36, 20}, {10, 34, 18}}; // by column, top to bottom
    kiv_jfont *font = jfont_create("Arial", 0, 0, 16);
    kiv_jtextlayout *layout = jtextlayout_create();
    const char *text = jgraphics_tester_current_text();
    jgraphics_set_line_width(g, 1);
    for (int col = 0; col < 3; col++)
        for (int row = 0; row < 3; row++) {
            jgraphics_rectangle(g, col * cw, row * ch, cw, ch);
            stroke(g);
            // One layout serves all nine cells, so it is set again before each draw; in a 300 wide
            // box, column 2 starts at x = 200.
            jtextlayout_set(layout, text, font, col * cw, row * ch, cw, ch, just[col][row], 0);
            jtextlayout_draw(layout, g);
        }
    jtextlayout_destroy(layout);
    jfont_destroy(font);
}

void r_strip_chart(kiv_jgraphics *g, double w, double h)
{
    static kiv_jsurface *chart = nullptr; // shared by every tester, sized by the first
    static int row = 0;
    if (!chart) {
        chart = surface_of(w, h);
        if (!chart)
            return;
        kiv_jgraphics *cg = jgraphics_create(chart);
        jgraphics_set_source_rgba(cg, 0.7, 0.7, 0.7, 1);
        jgraphics_paint(cg);
        jgraphics_destroy(cg);
    }
    // The size comes from the chart, not from w and h, because a tester of another size may have
    // made it; the draw at the end stretches it to this box.
    const int cw = jgraphics_image_surface_get_width(chart), chh = jgraphics_image_surface_get_height(chart);
    // Each paint moves the chart one pixel to the right, then renews column 0 with a light
    // background and one dark pixel. That pixel sits a row lower each time and wraps: at height
    // 100, the 101st paint is back at row 0.
    jgraphics_image_surface_scroll(chart, 0, 0, cw, chh, 1, 0, nullptr);
    for (int y = 0; y < chh; y++)
        jgraphics_image_surface_set_pixel(chart, 0, y, kiv_jrgba{0.9, 0.9, 0.9, 1});
    jgraphics_image_surface_set_pixel(chart, 0, row++ % chh, kiv_jrgba{0.3, 0.3, 0.3, 1});
    jgraphics_image_surface_draw(g, chart, kiv_rect{0, 0, double(cw), double(chh)}, kiv_rect{0, 0, w, h});
}

void r_show_text(kiv_jgraphics *g, double, double)
{
    jgraphics_select_font_face(g, "Arial", 0, 1);
    jgraphics_set_font_size(g, 8);
    jgraphics_move_to(g, 5, 13);
    jgraphics_set_source_rgba(g, 1, 0.7, 0.7, 0.7);
    jgraphics_show_text(g, "f");
}

void r_wide_rounded(kiv_jgraphics *g, double w, double h)
{
    // The 50 wide stroke reaches 25 to each side of an outline inset by 50, so it covers the band
    // from 25 to 75 pixels inside the box's edges.
    jgraphics_rectangle_rounded(g, 50, 50, w - 100, h - 100, 10, 10);
    jgraphics_set_line_width(g, 50);
    stroke(g);
}

void r_text_twice(kiv_jgraphics *g, double w, double h)
{
    kiv_jfont *font = jfont_create("Arial", 0, 0, 16);
    kiv_jtextlayout *layout = jtextlayout_create();
    jtextlayout_set(layout, "herding cats", font, 0, 0, w, h, 0, 0);
    jtextlayout_draw(layout, g);
    // Moves only the second draw, half a box down; the layout itself is not set again.
    jgraphics_translate(g, 0, h / 2);
    jtextlayout_draw(layout, g);
    jtextlayout_destroy(layout);
    jfont_destroy(font);
}

void r_ovals(kiv_jgraphics *g, double w, double h)
{
    // Half scale puts both outlines in the upper left quarter. They get the same rectangle, so
    // green covers red except where the two functions differ.
    jgraphics_scale(g, 0.5, 0.5);
    jgraphics_oval(g, 0, 0, w, h);
    jgraphics_set_source_rgba(g, 1, 0, 0, 1);
    stroke(g);
    jgraphics_ellipse(g, 0, 0, w, h);
    jgraphics_set_source_rgba(g, 0, 1, 0, 1);
    stroke(g);
}

void r_vertical_gradient(kiv_jgraphics *g, double w, double h)
{
    kiv_jpattern *p = jgraphics_pattern_create_linear(0, 0, 0, h);
    jgraphics_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 1);
    jgraphics_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 1);
    jgraphics_set_source(g, p);
    jgraphics_pattern_destroy(p);
    jgraphics_rectangle(g, 0, 0, w, h);
    fill(g);
}

// A routine's number is its position here, counted from 0: r_clock is 17. Inserting or moving an
// entry renumbers those after it.
constexpr JgraphicsTesterRoutine kRoutines[kJgraphicsTesterRoutines] = {
    r_rectangle,   r_arc,           r_arc_negative, r_curve_rectangle, r_curve_to,     r_two_shapes,
    r_fill_and_stroke, r_gradients, r_image,        r_image_pattern,   r_stroke,       r_line_caps,
    r_line_joins,  r_dash,          r_long_lines,   r_round_caps,      r_polyline,     r_clock,
    r_group,       r_surface_group, r_even_odd,     r_hatched,         r_hairlines,    r_image_draw,
    r_text_grid,   r_strip_chart,   r_show_text,    r_wide_rounded,    r_text_twice,   r_ovals,
    r_vertical_gradient,
};

} // namespace

// Null for a number outside the table, so the caller has to test the result before calling it.
JgraphicsTesterRoutine jgraphics_tester_routine(int n)
{
    return n >= 0 && n < kJgraphicsTesterRoutines ? kRoutines[n] : nullptr;
}
