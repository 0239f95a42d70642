// The connection-target search of a cord drag on the grid of 5,000 boxes in
// rows of 40 and its 4,999 cords: one search per drag step of a cord from the
// first box's outlet, at 1,000 points over the grid, against a plain loop
// that finds the nearest inlet centre over all 5,000 boxes pin by pin at the
// same points ("x_nearest").
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>

#include "bench_patcher.h"
#include "kiv_test_env.h"
#include "patcherview/cords_testing.h"
#include "peer_ratio.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kBoxes = 5000;
constexpr int kSteps = 1000;

void BM_ConnectionTargetStep(benchmark::State &state)
{
    benchutil::private_data_home();
    kivtest::ensure_kernel();
    kiv_surface_test_set_fadetime(0);
    static const std::string json = "{ \"patcher\" : " + benchutil::chain_json(kBoxes, 24) + " }";
    void *p = benchutil::patcher_from_document(json);
    object_attr_setfloat(p, gensym("inlettargetwidth"), 7.0);
    std::vector<void *> boxes;
    for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b))
        boxes.push_back(b);
    kiv_surface_test *s = kiv_surface_test_new(p, 1600, 1000, 0, 0);
    kiv_cords_test_start(s, boxes[0], 0, 1);
    std::vector<double> at;
    for (int i = 0; i < kSteps; i++) {
        kiv_rect r{};
        jbox_get_patching_rect(boxes[size_t(1 + (i * 7919) % (kBoxes - 1))], &r);
        at.push_back(r.x + 10 + (i % 30));
        at.push_back(r.y - 6 + (i % 9));
    }
    auto ours = [&] {
        for (int i = 0; i < kSteps; i++)
            kiv_cords_test_find(s, at[size_t(2 * i)], at[size_t(2 * i + 1)]);
    };
    long sum = 0;
    auto plain = [&] {
        for (int i = 0; i < kSteps; i++)
            sum += kiv_cords_test_plain_nearest(boxes.data(), int(boxes.size()), at[size_t(2 * i)],
                                                at[size_t(2 * i + 1)]);
    };
    for (auto _ : state)
        ours();
    const auto t = kivbench::alternate(ours, plain, 3);
    void *box = nullptr;
    long pin = -1;
    state.counters["last_kind"] = double(kiv_cords_test_target(s, &box, &pin));
    state.counters["ours_us_per_step"] = t.ours * 1e6 / kSteps;
    state.counters["nearest_us_per_step"] = t.peer * 1e6 / kSteps;
    state.counters["x_nearest"] = t.peer > 0 ? t.ours / t.peer : 0;
    benchmark::DoNotOptimize(sum);
    kiv_cords_test_end(s, 1);
    kiv_surface_test_free(s);
    freeobject(p);
}
BENCHMARK(BM_ConnectionTargetStep)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
