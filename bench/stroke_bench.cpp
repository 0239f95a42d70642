// Evaluating a stroke of 1,000 points (segments 20, order 3) from its point
// list, against the same de Boor samples taken by a plain loop over one
// contiguous array of the points.
#include <benchmark/benchmark.h>

#include <kiv/kiv_atom.h>

#include <cmath>
#include <vector>

#include "kiv_test_env.h"
#include "peer_ratio.h"
#include "sketch/object/stroke.h"

namespace {

// Builds one stroke, checks that the library and a plain loop give equal samples for it, and only
// then times the two against each other. The plain loop works on one coordinate at a time and
// fills buffers made before the timing, while the library's side allocates and frees its result on
// each call.
constexpr int kPoints = 1000, kSegments = 20, kOrder = 3;

// The open curve's samples of one coordinate of xyz (three values a point).
void plain_samples(const std::vector<double> &xyz, int coord, std::vector<double> &knots, std::vector<double> &c,
                   double *out)
{
    const int n = kPoints, p = kOrder, m = kSegments;
    // Clamped knots, one unit apart inside: with n = 1000 and p = 3 the 1004 values are 0, 0, 0,
    // 1, 2 ... 998, 999, 999, 999. The repeats make the curve start on the first point and end on
    // the last.
    for (int i = 0; i < n + 2 * p - 2; i++)
        knots[size_t(i)] = double(i < p ? 0 : (i - p + 1 < n - 1 ? i - p + 1 : n - 1));
    for (int i = 0; i < n; i++)
        c[size_t(i)] = xyz[size_t(3 * i + coord)];
    // The last span, s = 998, reads c[998] to c[1001], so the last point is repeated twice past
    // the end.
    for (int k = 0; k < p - 1; k++)
        c[size_t(n + k)] = c[size_t(n - 1)];
    const double *T = knots.data();
    double d[kOrder + 1];
    for (int s = 0; s < n - 1; s++) {
        const double a = T[s + p - 1], b = T[s + p];
        // Both ends of a span are sampled, so a joint between spans comes out twice: 21 samples a
        // span, not 20.
        for (int j = 0; j <= m; j++) {
            const double t = a + double(j) * (b - a) / double(m);
            for (int k = 0; k <= p; k++)
                d[k] = c[size_t(s + k)];
            // k runs downwards because d[k - 1] must still hold the value of the previous round.
            // The divisor can't be zero: its lower knot is at or before a, its upper one at or
            // after b, and b - a is 1.
            for (int r = 1; r <= p; r++)
                for (int k = p; k >= r; k--) {
                    const double alpha = (t - T[s + k - 1]) / (T[s + k + p - r] - T[s + k - 1]);
                    d[k] = alpha * d[k] + (1 - alpha) * d[k - 1];
                }
            *out++ = d[p];
        }
    }
}

void BM_StrokeEvaluate1000Points(benchmark::State &state)
{
    kivtest::ensure_kernel();
    const double initial[7] = {0, 0, 0, 0, 0, 0, 1};
    const kiv_int32 orders[7] = {3, 3, 3, -1, -1, -1, -1};
    t_stroke s{};
    if (!stroke_setup(&s, 0, 7, initial, orders)) {
        state.SkipWithError("no stroke");
        stroke_release(&s);
        return;
    }
    s.segments = kSegments;
    std::vector<double> xyz;
    for (int i = 0; i < kPoints; i++) {
        kiv_atom av[3];
        const double v[3] = {std::cos(i * 0.05) * i * 0.01, std::sin(i * 0.05) * i * 0.01, i * 0.001};
        for (int k = 0; k < 3; k++) {
            atom_setfloat(av + k, v[k]);
            xyz.push_back(double(float(v[k]))); // as the point list keeps them
        }
        stroke_addpoint(&s, 3, av, 3);
    }
    // 999 spans x 21 samples = 20,979 for each coordinate; out holds x, y and z one after another,
    // N values each.
    const size_t N = size_t(kPoints - 1) * (kSegments + 1);
    std::vector<double> knots(kPoints + 2 * kOrder), c(kPoints + kOrder), out(3 * N);

    double sink = 0;
    auto ours = [&] {
        t_stroke_eval *e = stroke_evaluate(s.points, s.segments);
        sink += e->fields[0].values[N / 2] + e->fields[2].values[N - 1];
        stroke_eval_free(e);
    };
    auto plain = [&] {
        for (int k = 0; k < 3; k++)
            plain_samples(xyz, k, knots, c, out.data() + size_t(k) * N);
        sink += out[N / 2] + out[3 * N - 1];
    };
    // the two give the same samples
    plain();
    t_stroke_eval *e = stroke_evaluate(s.points, s.segments);
    // The comparison is exact, so even a reordering of the arithmetic in plain_samples can make it
    // fail. It also covers the null test that the timed lambda leaves out.
    bool same = e && e->nsamples == kiv_int32(N);
    for (int k = 0; same && k < 3; k++)
        for (size_t i = 0; same && i < N; i++)
            same = e->fields[k].values[i] == out[size_t(k) * N + i];
    stroke_eval_free(e);
    if (!same) {
        state.SkipWithError("the samples differ from the plain loop's");
        stroke_release(&s);
        return;
    }

    for (auto _ : state)
        ours();
    const auto t = kivbench::alternate(ours, plain, 40);
    benchmark::DoNotOptimize(sink);
    state.counters["samples"] = double(N);
    state.counters["ours_us"] = t.ours * 1e6;
    state.counters["loop_us"] = t.peer * 1e6;
    state.counters["x_loop"] = t.peer > 0 ? t.ours / t.peer : 0;
    stroke_release(&s);
}
BENCHMARK(BM_StrokeEvaluate1000Points)->Unit(benchmark::kMicrosecond);

} // namespace
