// Boxes painted into a 2000 x 2000 image: 1,000 boxes with their background
// and border layers cached, the same boxes painted without layers, and the
// same drawing through plain toolkit calls as the peer ("x_peer_cached" and
// "x_peer_direct" are the ratios). Typing 1,000 characters into one box: the
// measurement cache's hit rate over the view's requests after each key, and
// the time per key beside one direct measurement of the text ("x_measurer").
#include <kiv/kiv_inlet.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_patcher.h>

#include "../tests/graphics/box_layer_view.h"
#include "../tests/graphics/box_test_view.h"
#include "boxes/box_paint.h"
#include "boxes/box_seams.h"
#include "graphics/graphics_testing.h"
#include "kiv_test_env.h"
#include "kiv_test_patcher.h"
#include "peer_ratio.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// A box with two inlets and one outlet and no paint of its own: only the
// framework's background and frame are drawn.
struct FrameBox {
    kiv_jbox box;
};

// Declared ahead of its body because the class needs the constructor's address and the constructor
// needs the class.
void *framebox_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av);

void framebox_free(FrameBox *x)
{
    jbox_free(&x->box);
}

kiv_class *framebox_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("bench_framebox", kmeth(framebox_new), kmeth(framebox_free), sizeof(FrameBox),
                                 nullptr, KIV_A_GIMME, 0);
        k->c_flags |= KIV_CLASS_DICTIONARY;
        jbox_initclass(k, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

void *framebox_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // The box is built from a dictionary, so a call with no argument or with another kind of atom
    // returns null before anything is allocated.
    if (ac < 1 || !atomisdictionary(av))
        return nullptr;
    auto *x = static_cast<FrameBox *>(object_alloc(framebox_class()));
    jbox_new(&x->box, KIV_JBOX_DRAWBACKGROUND, ac, av);
    x->box.b_object = x;
    inlet_new(x, nullptr);
    inlet_new(x, nullptr);
    outlet_new(x, nullptr);
    // Called last, once the box fields, the two inlets and the outlet are in place.
    jbox_ready(&x->box);
    return x;
}

// Holds the patcher and two parallel lists, where rects[i] is the place of boxes[i]. The
// destructor frees only the patcher, so the box pointers must not be used after the scene is gone.
struct Scene {
    void *p = nullptr;
    std::vector<kiv_jbox *> boxes;
    std::vector<kiv_rect> rects;
    Scene()
    {
        kivtest::ensure_kernel();
        // The class has to be registered before the loop, as the boxes are created from text that
        // gives only its name.
        framebox_class();
        p = kivtest::new_patcher();
        for (int i = 0; i < 1000; i++) {
            // The boxes fill 25 columns and 40 rows. The last one, i = 999, lands in column 24 and
            // row 39 at x = 1882, y = 1882, so with its size of 60 x 22 it ends at 1942 and 1904,
            // inside the 2000 x 2000 image.
            const double x = double((i % 25) * 78 + 10), y = double((i / 25) * 48 + 10);
            const std::string text =
                "@kivclass bench_framebox @patching_rect " + std::to_string(x) + " " + std::to_string(y) + " 60 22";
            auto *b = static_cast<kiv_jbox *>(graphicstest::box_from(p, text.c_str()));
            boxes.push_back(b);
            rects.push_back({x, y, 60, 22});
        }
    }
    ~Scene() { freeobject(p); }
    template <class View>
    void paint(View *view, kiv_jgraphics *g, std::vector<kiv::boxes::BoxPaintState> &states)
    {
        // The origin is moved to the box before painting and moved back afterwards; without the
        // second step the offsets would add up from box to box. The states list must have at least
        // as many entries as there are boxes.
        for (size_t i = 0; i < boxes.size(); i++) {
            jgraphics_translate(g, rects[i].x, rects[i].y);
            kiv::boxes::box_paint_in_view(boxes[i], view, g, states[i]);
            kiv::boxes::box_paint_over_children(boxes[i], view, g, states[i]);
            jgraphics_translate(g, -rects[i].x, -rects[i].y);
        }
    }
};

void BM_PaintThousandBoxes(benchmark::State &state)
{
    Scene scene;
    graphicstest::LayerCanvas cached(scene.p, 2000, 2000);
    graphicstest::BoxCanvas direct(2000, 2000);
    // The cached and the direct canvas get separate paint states, so nothing kept from one way of
    // painting reaches the other.
    std::vector<kiv::boxes::BoxPaintState> cs(scene.boxes.size()), ds(scene.boxes.size());
    // the pins the painter draws, for the peer: centres of the half discs
    std::vector<double> pins;
    for (int i = 0; i < 2; i++) {
        kiv_rect r{};
        jbox_getinletoutletrect(scene.boxes[0], i, &r, nullptr, 0);
        // A pin is three numbers: x, y and a flag that is 1 for an inlet and 0 for the outlet. The
        // two inlets and one outlet make the count of 3 passed to the peer, and box 0 can stand
        // for the rest because the boxes are alike.
        pins.insert(pins.end(), {r.x + 3.5, r.y + 4, 1});
    }
    kiv_rect o{};
    jbox_getinletoutletrect(scene.boxes[0], 0, &o, nullptr, 1);
    pins.insert(pins.end(), {o.x + 3.5, o.y + 4, 0});
    kiv_graphics_test_image *image = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, 2000, 2000);
    void *peer = kiv_graphics_test_image_graphics(image);
    // This untimed pass keeps the cost of making the layers out of the loop.
    scene.paint(cached.view, cached.view->g, cs); // the layers are made once
    for (auto _ : state)
        scene.paint(cached.view, cached.view->g, cs);
    // The peer is run again for each of the two comparisons, so each ratio is taken against times
    // measured in alternation with it.
    const auto with = kivbench::alternate([&] { scene.paint(cached.view, cached.view->g, cs); },
                                          [&] { kiv_graphics_test_plain_boxframes(peer, scene.rects.data(),
                                                                                  int(scene.rects.size()),
                                                                                  pins.data(), 3); },
                                          7);
    const auto without = kivbench::alternate([&] { scene.paint(direct.view, direct.g, ds); },
                                             [&] { kiv_graphics_test_plain_boxframes(peer, scene.rects.data(),
                                                                                     int(scene.rects.size()),
                                                                                     pins.data(), 3); },
                                             7);
    state.counters["cached_ms"] = with.ours * 1e3;
    state.counters["direct_ms"] = without.ours * 1e3;
    // The peer drew the same thing in both comparisons, so the lower time is shown. The ratios
    // still use their own pair, and need not equal cached_ms or direct_ms divided by this number.
    state.counters["peer_ms"] = std::min(with.peer, without.peer) * 1e3;
    state.counters["x_peer_cached"] = with.peer > 0 ? with.ours / with.peer : 0;
    state.counters["x_peer_direct"] = without.peer > 0 ? without.ours / without.peer : 0;
    kiv_graphics_test_image_free(image);
}
BENCHMARK(BM_PaintThousandBoxes)->Unit(benchmark::kMillisecond)->Iterations(5);

// Passes its calls on to the measurer it wraps and counts only measure(), which is how a cache hit
// is told from a miss. It keeps a reference, so the wrapped measurer must outlive it.
struct CountingMeasurer final : kiv::boxes::TextMeasurer {
    kiv::boxes::TextMeasurer &inner;
    long measures = 0;
    explicit CountingMeasurer(kiv::boxes::TextMeasurer &m) : inner(m) {}
    void measure(const kiv::boxes::FontSpec &font, const char *text, double wrap, double *width, double *height,
                 long *lines) override
    {
        measures++;
        inner.measure(font, text, wrap, width, height, lines);
    }
    void charsize(const kiv::boxes::FontSpec &font, double *width, double *height) override
    {
        inner.charsize(font, width, height);
    }
    std::string broken(const kiv::boxes::FontSpec &font, const char *text, double wrap) override
    {
        return inner.broken(font, text, wrap);
    }
};

// Reports one visible view and ignores redraw requests, so the box can be treated as shown
// although there is no window.
struct Shown final : kiv::boxes::BoxViews {
    long visible_views(void *) override { return 1; }
    void request_redraw(void *) override {}
};

void BM_TypeThousandCharacters(benchmark::State &state)
{
    kivtest::ensure_kernel();
    Shown shown;
    kiv::boxes::set_box_views(&shown);
    void *p = kivtest::new_patcher();
    auto *b = static_cast<kiv_jbox *>(graphicstest::box_from(
        p, "@kivclass newobj @text \"t\" @fontname \"DejaVu Sans\" @fontsize 12 @patching_rect 0 0 120 22"));
    void *tf = b->b_textfield;
    // The current measurer is fetched before the wrapper is installed; the other way round, the
    // wrapper would wrap itself. The box already exists at this point, so measuring done while
    // creating it is not counted.
    CountingMeasurer counting(kiv::boxes::text_measurer());
    kiv::boxes::set_text_measurer(&counting);
    const kiv::boxes::FontSpec font{gensym("DejaVu Sans"), 12, 0};
    long requests = 0, hits = 0;
    // one key: the text changes, then the view asks for the size twice
    // (layout, then paint)
    auto key = [&](int i) {
        // The second element ends the string. Key 0 is 'a', key 6 is a space because 6 % 7 is 6,
        // and key 28 is 'c'.
        char c[2] = {char('a' + i % 26), 0};
        if (i % 7 == 6)
            c[0] = ' ';
        object_method(tf, gensym("appendtext"), c);
        for (int k = 0; k < 2; k++) {
            // The width and height are passed by address, so they are loaded from the box again
            // for each request.
            double w = b->b_patching_rect.width, h = b->b_patching_rect.height, mw = 0, mh = 0;
            kiv_atom_long n = 0;
            const long before = counting.measures;
            object_method(tf, gensym("getlayoutinfo"), reinterpret_cast<void *>(1), &w, &h, &n, &mw, &mh);
            requests++;
            // A request is a hit when the count did not move during the call. If the first request
            // after a key measures once and the second does not, the hit rate is 0.5 with one
            // measurement per key.
            hits += counting.measures == before;
        }
    };
    // The text is set afresh before the 1,000 keys, so it does not grow from one run to the next.
    auto typing = [&] {
        object_method(tf, gensym("settext"), const_cast<char *>(""));
        for (int i = 0; i < 1000; i++)
            key(i);
    };
    std::string text;
    // Builds the same characters but measures once per key, where typing asks twice. It calls the
    // wrapped measurer directly, so these calls leave the counter alone.
    auto direct = [&] {
        text.clear();
        for (int i = 0; i < 1000; i++) {
            text += (i % 7 == 6) ? ' ' : char('a' + i % 26);
            double w = 0, h = 0;
            long n = 0;
            counting.inner.measure(font, text.c_str(), 112, &w, &h, &n);
        }
    };
    for (auto _ : state)
        typing();
    // The rates are worked out before the alternating runs, which type more keys and would raise
    // the counts while this key total covers only the loop: 2 iterations are 2,000 keys and 4,000
    // requests.
    const long keys = long(state.iterations()) * 1000;
    const double rate = requests > 0 ? double(hits) / double(requests) : 0;
    const double per_key = double(counting.measures) / double(keys);
    const auto t = kivbench::alternate(typing, direct, 3);
    state.counters["hit_rate"] = rate;
    state.counters["measures_per_key"] = per_key;
    state.counters["typing_ms"] = t.ours * 1e3;
    state.counters["measurer_ms"] = t.peer * 1e3;
    state.counters["x_measurer"] = t.peer > 0 ? t.ours / t.peer : 0;
    // Both replacements are local objects, so the earlier measurer is put back and the views are
    // reset before they go out of scope.
    kiv::boxes::set_text_measurer(&counting.inner);
    kiv::boxes::set_box_views(nullptr);
    freeobject(p);
}
BENCHMARK(BM_TypeThousandCharacters)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
