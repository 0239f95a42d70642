// The style menu of a patcher with 2,000 local styles: built (labels, ticks,
// numbers) and measured, against a plain toolkit menu of the same texts
// built and measured with the toolkit's own look-and-feel.
#include <benchmark/benchmark.h>

#include <kiv/kiv_jpopupmenu.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_style.h>
#include <kiv/kiv_symbol.h>

#include "graphics/graphics_testing.h"
#include "graphics/styles/style_private.h"
#include "kiv_test_env.h"

#include "bench_timing.h"

#include <string>
#include <vector>

namespace {

// Sets the number of styles; the label list has two heading rows more, 2,002 in all.
constexpr int kStyles = 2000;

struct StylePatcher {
    void *patcher = nullptr;
    std::vector<std::string> labels;
    StylePatcher()
    {
        kivtest::ensure_kernel();
        patcher = object_new(gensym("nobox"), gensym("jpatcher"));
        labels = {"No Style", "Local Styles:"};
        for (int i = 0; i < kStyles; i++) {
            // Starting at 10000 keeps each name at five digits, style10000 to style11999, so the
            // names are equally long and sort in number order.
            const std::string name = "style" + std::to_string(10000 + i);
            kiv_style *s = style_new(gensym(name.c_str()));
            // Odd styles are based on style10000, which i = 0 has already stored. For i = 1 the
            // label becomes "style10001 (based on style10000)", the text the plain menu is given
            // for that row.
            if (i % 2)
                s->parentstyle = gensym("style10000");
            style_store(patcher, gensym(name.c_str()), s);
            labels.push_back(i % 2 ? name + " (based on style10000)" : name);
        }
    }
    ~StylePatcher() { object_free(patcher); }
};

void BM_StyleMenu2000(benchmark::State &state)
{
    StylePatcher p;
    auto ours = [&] {
        kiv_atom_long row = 0, section = 0;
        // style11000 is the style stored at i = 1000, halfway down the list. Building, measuring
        // and destroying the menu are all inside the timed call.
        kiv_jpopupmenu *m = style_getmenu(p.patcher, gensym("style11000"), 0, &row, &section);
        int w = 0, h = 0;
        kiv_graphics_test_popup_measure(m, &w, &h);
        benchmark::DoNotOptimize(w + h + row);
        jpopupmenu_destroy(m);
    };
    // These pointers borrow from p.labels, which must stay unchanged while plain can still run.
    std::vector<const char *> texts;
    for (const std::string &l : p.labels)
        texts.push_back(l.c_str());
    auto plain = [&] {
        int w = 0, h = 0;
        kiv_graphics_test_plain_menu(texts.data(), int(texts.size()), &w, &h);
        benchmark::DoNotOptimize(w + h);
    };
    for (auto _ : state)
        ours();
    kivbench::side_by_side(state, ours, plain, 5, "plain_toolkit_menu");
    // Nanoseconds divided by 1e6 give milliseconds: 2,500,000 becomes 2.5.
    state.counters["ms"] = kivbench::ns_per_call(ours, 5) / 1e6;
}
BENCHMARK(BM_StyleMenu2000)->Unit(benchmark::kMillisecond);

} // namespace
