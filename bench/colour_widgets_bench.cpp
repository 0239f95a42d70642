// The colour widgets beside their plain peers: 100 SVG buttons repainting
// (each paint copies the picture and remaps the copy) against the same
// pictures fitted by the plain toolkit, and the colour field's full paint
// against a plain loop filling the same 2 x 2 cells.
#include <benchmark/benchmark.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jsvg.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>

#include "bench_folder.h"
#include "kiv_test_env.h"
#include "kiv_test_patcher.h"
#include "objects/graphics/graphics_boxes.h"
#include "objects/graphics/svg_button_testing.h"
#include "peer_ratio.h"
#include "ui/colour/colour_testing.h"

#include <string>
#include <vector>

namespace {

constexpr int kButtons = 100, kSide = 40;

// Prepares one picture, one svgcolor box and 100 test buttons, then paints all the buttons per
// pass. The loop over state gives the reported time, while the counters come from a separate run
// that alternates both sides.
void BM_SvgButtonsRepaint(benchmark::State &state)
{
    kivtest::ensure_kernel();
    svgcolor_classinit();
    // Ten stripes, each 10 wide, fill the 100 x 100 picture. Even ones are 00ff00 and odd ones
    // ff0000, so the stripe at x = 10 is red.
    std::string body;
    for (int i = 0; i < 10; i++)
        body += "<rect x=\"" + std::to_string(i * 10) + "\" y=\"0\" width=\"10\" height=\"100\" fill=\"#" +
                (i % 2 ? std::string("ff0000") : std::string("00ff00")) + "\"/>";
    benchutil::folder().write("bench_svgbutton.svg",
                              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">" + body +
                                  "</svg>");
    // The folder must be on the search path before the picture is loaded by its bare name, here
    // and by the box below.
    path_addpath(benchutil::folder().id, 0, 0);
    kiv_jsvg *picture = nullptr;
    jsvg_load_cached(gensym("bench_svgbutton.svg"), &picture);
    // SkipWithError only marks the run as failed and does not leave the function, so the return is
    // needed to keep a null picture from reaching the drawing code.
    if (!picture) {
        state.SkipWithError("the picture is not found");
        return;
    }
    void *p = kivtest::new_patcher();
    kiv_dictionary *box = dictionary_sprintf("@kivclass svgcolor @filename bench_svgbutton.svg");
    kiv_dictionary *outer = dictionary_new();
    dictionary_appenddictionary(outer, gensym("box"), box);
    void *b = newobject_fromdictionary(p, outer);
    freeobject(outer);
    kiv_atom av[8];
    // Read as two RGBA colours these are opaque red and opaque blue; red is also the fill of the
    // odd stripes.
    const double pair[8] = {1, 0, 0, 1, 0, 0, 1, 1};
    for (int i = 0; i < 8; i++)
        atom_setfloat(&av[i], pair[i]);
    object_method_typed(b, gensym("remap_off"), 8, av, nullptr);
    std::vector<void *> buttons;
    // All buttons are made from the same box and the same file, so they differ in nothing that
    // could skew a pass.
    for (int i = 0; i < kButtons; i++)
        buttons.push_back(kiv_svgbutton_test_new(b, "bench_svgbutton.svg"));
    // Each side paints into its own image of equal size and format, so neither draws over the
    // other's pixels.
    kiv_graphics_test_image *a = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, kSide, kSide);
    kiv_graphics_test_image *c = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, kSide, kSide);
    auto ours = [&] {
        for (void *button : buttons)
            kiv_svgbutton_test_paint(button, a, kSide, kSide);
    };
    // Draws as often and at the same 40 x 40 size as the buttons do, which makes the two passes
    // comparable as wholes.
    auto plain = [&] {
        for (int i = 0; i < kButtons; i++)
            kiv_graphics_test_plain_svg_draw(c, picture, 0, 0, kSide, kSide, 1.0);
    };
    for (auto _ : state)
        ours();
    const kivbench::PeerTimes t = kivbench::alternate(ours, plain, 30);
    // Microseconds for a full pass of 100 pictures, not for one.
    state.counters["plain_us"] = t.peer * 1e6;
    state.counters["ours_us"] = t.ours * 1e6;
    // A peer time of zero gives a ratio of 0 instead of a division by zero.
    state.counters["ratio"] = t.peer > 0 ? t.ours / t.peer : 0;
    // The buttons go before the patcher, because they were made from a box that lives in it.
    for (void *button : buttons)
        kiv_svgbutton_test_free(button);
    kiv_graphics_test_image_free(a);
    kiv_graphics_test_image_free(c);
    freeobject(p);
}
BENCHMARK(BM_SvgButtonsRepaint)->Unit(benchmark::kMicrosecond);

void BM_ColourFieldPaint(benchmark::State &state)
{
    kivtest::ensure_kernel();
    // At 2 x 2 pixels a cell, 256 x 256 makes 128 * 128 = 16,384 cells per paint.
    constexpr int w = 256, h = 256;
    kiv_graphics_test_image *a = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, w, h);
    kiv_graphics_test_image *c = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, w, h);
    // Both sides get the same size and the same 0.3, so they fill the same field.
    auto ours = [&] { kiv_colour_test_space_paint(a, w, h, 0.3f); };
    auto plain = [&] { kiv_colour_test_plain_cells(c, w, h, 0.3f); };
    for (auto _ : state)
        ours();
    const kivbench::PeerTimes t = kivbench::alternate(ours, plain, 30);
    state.counters["plain_us"] = t.peer * 1e6;
    state.counters["ours_us"] = t.ours * 1e6;
    state.counters["ratio"] = t.peer > 0 ? t.ours / t.peer : 0;
    kiv_graphics_test_image_free(a);
    kiv_graphics_test_image_free(c);
}
BENCHMARK(BM_ColourFieldPaint)->Unit(benchmark::kMicrosecond);

} // namespace
