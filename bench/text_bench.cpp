// Text and SVG pictures: a 40-character text laid out wrapped at 120 px
// against the toolkit's arrangement doing the same; shortening 200
// characters into 100 px with the ellipsis (cumulative advances) against
// measuring every beginning anew; a 50-element icon fitted into 24 x 24
// against the toolkit's fitted draw; and a colour remap performed on 50 and
// 500 elements. Each prints the ratio to its peer.
#include <kiv/kiv_jfont.h>
#include <kiv/kiv_jsvg.h>

#include "graphics/context/jgraphics_internal.h"
#include "graphics/graphics_testing.h"
#include "bench_timing.h"
#include "kiv_test_env.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

// The benchmarks here run a kiv call in the state loop, then pass that lambda and a peer lambda to
// kivbench::side_by_side once the loop is over. The font and the icons are function-local statics,
// built on first use after kivtest::ensure_kernel and shared by later runs. Layouts, images,
// contexts and remaps belong to a single run, which destroys them at its end. Both sides of a pair
// work on the same font and text, or on the same icon.
const char *const kForty = "Patch cords join the outlets to inlets!!";

// The initialiser runs once, on the first call, which brings the kernel up before jfont_create.
// Callers fetch the font ahead of their loops, so its creation is not measured, and they must not
// destroy it.
kiv_jfont *bench_font()
{
    static kiv_jfont *f = [] {
        kivtest::ensure_kernel();
        return jfont_create("DejaVu Sans", 0, 0, 12);
    }();
    return f;
}

void BM_TextLayoutWrapped(benchmark::State &state)
{
    kiv_jfont *f = bench_font();
    kiv_jtextlayout *l = jtextlayout_create();
    // The layout object is made once and set again on each call, so its creation stays out of the
    // time. Box and flags must match those of the plain call below, or the ratio compares
    // different work.
    auto ours = [&] { jtextlayout_set(l, kForty, f, 4, 4, 120, 200, 4 | 32, 0); };
    auto plain = [&] { kiv_graphics_test_plain_layout(f, kForty, 4, 4, 120, 200, 4 | 32); };
    for (auto _ : state)
        ours();
    kivbench::side_by_side(state, ours, plain, 2000, "toolkit");
    jtextlayout_destroy(l);
}
BENCHMARK(BM_TextLayoutWrapped)->Unit(benchmark::kMicrosecond);

std::string two_hundred()
{
    std::string s;
    // The sentence has 61 characters: three copies give 183, a fourth gives 244, and the cut
    // brings that to exactly 200.
    while (s.size() < 200)
        s += "A text far too long for its box, shortened with an ellipsis. ";
    return s.substr(0, 200);
}

void BM_Ellipsify(benchmark::State &state)
{
    kiv_jfont *f = bench_font();
    const std::string text = two_hundred();
    char buf[256];
    auto ours = [&] {
        // The text is shortened inside buf, so each call must start from a fresh copy; otherwise
        // later calls would get text that already fits. The 201 bytes with the terminator fit the
        // 256.
        std::memcpy(buf, text.c_str(), text.size() + 1);
        jfont_ellipsifytext(f, buf, sizeof buf, 100);
    };
    // The peer makes the same copy first, so that cost falls on both sides.
    auto descending = [&] {
        std::memcpy(buf, text.c_str(), text.size() + 1);
        kiv_graphics_test_ellipsify_descending(f, buf, sizeof buf, 100);
    };
    for (auto _ : state)
        ours();
    kivbench::side_by_side(state, ours, descending, 50, "descending");
}
BENCHMARK(BM_Ellipsify)->Unit(benchmark::kMicrosecond);

// An icon of 50 elements: circles, rectangles and paths in a few colours.
std::string icon_of(int elements)
{
    std::string body;
    const char *colours[] = {"#ff0000", "#336699", "#222222", "#88cc44", "#ffffff"};
    for (int i = 0; i < elements; i++) {
        // Everything derives from i, so a given count always yields the same icon. For i = 7, x is
        // 49 % 40 = 9, y is 77 % 40 = 37, the shape is a rectangle (7 % 3 = 1) and the colour is
        // "#222222" (7 % 5 = 2).
        const int x = (i * 7) % 40, y = (i * 11) % 40;
        const char *c = colours[i % 5];
        char e[256];
        if (i % 3 == 0)
            std::snprintf(e, sizeof e, "<circle cx=\"%d\" cy=\"%d\" r=\"%d\" fill=\"%s\"/>", x + 4, y + 4, 2 + i % 5,
                          c);
        else if (i % 3 == 1)
            std::snprintf(e, sizeof e, "<rect x=\"%d\" y=\"%d\" width=\"6\" height=\"4\" fill=\"%s\"/>", x, y, c);
        else
            std::snprintf(e, sizeof e,
                          "<path d=\"M%d %d L%d %d L%d %d Z\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\"/>", x,
                          y, x + 6, y + 2, x + 2, y + 7, c);
        body += e;
    }
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\">" + body + "</svg>";
}

// The first call parses both icons, whichever count is asked for. Any count other than 500 returns
// the fifty-element one. The icons are shared between benchmarks, so callers must not destroy
// them.
kiv_jsvg *bench_icon(int elements = 50)
{
    static kiv_jsvg *fifty = [] {
        kivtest::ensure_kernel();
        return jsvg_create_from_xmlstring(icon_of(50).c_str());
    }();
    static kiv_jsvg *five_hundred = [] {
        kivtest::ensure_kernel();
        return jsvg_create_from_xmlstring(icon_of(500).c_str());
    }();
    return elements == 500 ? five_hundred : fifty;
}

// The icon is 48 x 48, so fitting it into 24 x 24 means drawing at half scale. Each side draws
// into an image of its own.
void BM_SvgIconFitted(benchmark::State &state)
{
    kiv_jsvg *icon = bench_icon();
    kiv_graphics_test_image *a = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, 24, 24);
    kiv_graphics_test_image *b = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, 24, 24);
    kiv_jgraphics *g = jgraphics_create_for_view(kiv_graphics_test_image_graphics(a), nullptr, 24, 24);
    const kiv_rect r{0, 0, 24, 24};
    auto ours = [&] { jgraphics_draw_jsvg(g, icon, &r, 0, 1.0); };
    auto plain = [&] { kiv_graphics_test_plain_svg_draw(b, icon, 0, 0, 24, 24, 1.0); };
    for (auto _ : state)
        ours();
    kivbench::side_by_side(state, ours, plain, 500, "toolkit");
    // The context draws through the graphics of image a, so it goes before that image is freed.
    jgraphics_destroy(g);
    kiv_graphics_test_image_free(a);
    kiv_graphics_test_image_free(b);
}
BENCHMARK(BM_SvgIconFitted)->Unit(benchmark::kMicrosecond);

// A remap of three colours performed on the icon (50 or 500 elements),
// against the toolkit's bare copy of its drawable tree.
void BM_SvgRemapPerform(benchmark::State &state)
{
    kiv_jsvg *icon = bench_icon(int(state.range(0)));
    kiv_jsvg_remap *r = jsvg_remap_create(icon);
    // These must equal colours written by icon_of for the remap to find them: "#336699" is 51, 102
    // and 153 out of 255, which is 0.2, 0.4 and 0.6. Red, grey and white are three of its five
    // colours, so 30 of 50 elements carry a mapped colour.
    const kiv_jrgba red{1, 0, 0, 1}, blue{0, 0, 1, 1}, grey{0.2, 0.4, 0.6, 1}, white{1, 1, 1, 1};
    jsvg_remap_addcolor(r, &red, &blue);
    jsvg_remap_addcolor(r, &grey, &white);
    jsvg_remap_addcolor(r, &white, &red);
    // Each call produces a new picture and destroys it, so the time includes freeing the result.
    auto ours = [&] {
        kiv_jsvg *out = nullptr;
        jsvg_remap_perform(r, &out);
        jsvg_destroy(out);
    };
    auto copy = [&] { kiv_graphics_test_svg_copy(icon); };
    for (auto _ : state)
        ours();
    kivbench::side_by_side(state, ours, copy, 200, "copy");
    jsvg_remap_destroy(r);
}
BENCHMARK(BM_SvgRemapPerform)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

} // namespace
