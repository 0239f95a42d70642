// The evaluation of a stroke: every varying field sampled along its
// B-spline with de Boor's algorithm, on the open knot vector or, for a
// closed list, as a uniform periodic curve.
#include <kiv/kiv_sysmem.h>

#include <algorithm>

#include "stroke.h"
#include "stroke_record.h"

namespace {

// Knots of an open list of n points at degree p (n + 2p - 2 of them): 0 for
// the first p, then one more per index up to n - 1, then n - 1.
void open_knots(double *T, kiv_int32 n, kiv_int32 p)
{
    for (kiv_int32 i = 0; i < n + 2 * p - 2; i++)
        T[i] = double(std::clamp<kiv_int32>(i - p + 1, 0, n - 1));
}

// Knots of a closed list (n + 2p - 1 of them): uniform, so span s runs from
// s to s + 1 and the curve is periodic over the n spans.
void closed_knots(double *T, kiv_int32 n, kiv_int32 p)
{
    for (kiv_int32 i = 0; i < n + 2 * p - 1; i++)
        T[i] = double(i - (p - 1));
}

// The samples of nspans spans of a curve of degree p over the control values
// c and knots T, m + 1 per span; how many were written.
std::int64_t sample_spans(const double *c, const double *T, kiv_int32 nspans, kiv_int32 p, kiv_int32 m,
                          double *out)
{
    double d[kStrokeMaxOrder + 1];
    std::int64_t o = 0;
    for (kiv_int32 s = 0; s < nspans; s++) {
        const double a = T[s + p - 1], b = T[s + p];
        if (b == a) // a span of no length yields nothing
            continue;
        for (kiv_int32 j = 0; j <= m; j++) {
            const double t = a + double(j) * (b - a) / double(m);
            for (kiv_int32 k = 0; k <= p; k++)
                d[k] = c[s + k];
            for (kiv_int32 r = 1; r <= p; r++)
                for (kiv_int32 k = p; k >= r; k--) {
                    const double lo = T[s + k - 1];
                    const double alpha = (t - lo) / (T[s + k + p - r] - lo);
                    d[k] = alpha * d[k] + (1 - alpha) * d[k - 1];
                }
            out[o++] = d[p];
        }
    }
    return o;
}

} // namespace

std::int64_t stroke_sample_count(kiv_int32 npoints, kiv_int32 flags, kiv_int32 segments)
{
    if (npoints < 2)
        return 0;
    const std::int64_t spans = (flags & STROKE_CLOSED) ? npoints : npoints - 1;
    return spans * (std::int64_t(std::max(segments, 1)) + 1);
}

t_stroke_eval *stroke_evaluate(const t_stroke_points *points, kiv_int32 segments)
{
    const kiv_int32 n = linklist_getsize(points->rows);
    const kiv_int32 m = std::max(segments, 1);
    const bool closed = (points->flags & STROKE_CLOSED) != 0 && n >= 2;
    const std::int64_t N = stroke_sample_count(n, closed ? kiv_int32(STROKE_CLOSED) : 0, m);
    if (n < 1 || N > kStrokeMaxSamples) {
        STROKE_RECORD(N, 0, nullptr);
        return nullptr;
    }
    const kiv_int32 nf = points->nfields;
    std::int64_t nvalues = 0;
    for (kiv_int32 f = 0; f < nf; f++)
        nvalues += points->orders[f] > 0 ? N : 1;
    const std::int64_t bytes = std::int64_t(sizeof(t_stroke_eval)) + std::int64_t(nf) * std::int64_t(sizeof(t_stroke_field)) +
                               nvalues * std::int64_t(sizeof(double));
    auto *e = static_cast<t_stroke_eval *>(sysmem_newptr(bytes));
    // scratch: the rows in one walk, the control values and the knots
    const std::int64_t scratch = std::int64_t(n) * std::int64_t(sizeof(void *)) +
                                 (std::int64_t(n) + kStrokeMaxOrder + std::int64_t(n) + 2 * kStrokeMaxOrder) *
                                     std::int64_t(sizeof(double));
    void *work = e ? sysmem_newptr(scratch) : nullptr;
    if (!work) {
        sysmem_freeptr(e);
        STROKE_RECORD(N, bytes, nullptr);
        return nullptr;
    }
    auto **rows = static_cast<t_stroke_row **>(work);
    double *c = reinterpret_cast<double *>(rows + n);
    double *T = c + n + kStrokeMaxOrder;
    linklist_makearray(points->rows, reinterpret_cast<void **>(rows), n);

    e->nfields = nf;
    e->nsamples = 0;
    e->fields = reinterpret_cast<t_stroke_field *>(e + 1);
    double *next = reinterpret_cast<double *>(e->fields + nf);
    kiv_int32 knots_of = 0; // the degree the knots were made for
    for (kiv_int32 f = 0; f < nf; f++) {
        t_stroke_field &fd = e->fields[f];
        const kiv_int32 p = std::min(points->orders[f], kStrokeMaxOrder);
        fd.order = points->orders[f];
        fd.first = stroke_row_values(rows[0])[f];
        fd.values = next;
        if (p <= 0) {
            fd.values[0] = fd.first;
            fd.count = 1;
            next += 1;
            continue;
        }
        if (closed) {
            // wrapped around the list so that the first span starts by the
            // first point
            const kiv_int32 shift = (p - 1) / 2;
            for (kiv_int32 j = 0; j < n + p; j++)
                c[j] = stroke_row_values(rows[((j - shift) % n + n) % n])[f];
        } else {
            for (kiv_int32 i = 0; i < n; i++)
                c[i] = stroke_row_values(rows[i])[f];
            for (kiv_int32 k = 0; k < p - 1; k++)
                c[n + k] = c[n - 1];
        }
        if (p != knots_of) {
            if (closed)
                closed_knots(T, n, p);
            else
                open_knots(T, n, p);
            knots_of = p;
        }
        const std::int64_t got = n < 2 ? 0 : sample_spans(c, T, closed ? n : n - 1, p, m, fd.values);
        if (closed && got > 0)
            fd.values[got - 1] = fd.values[0]; // the same point of the curve, made exact
        fd.count = kiv_int32(got);
        e->nsamples = fd.count;
        next += N;
    }
    sysmem_freeptr(work);
    STROKE_RECORD(N, bytes, e);
    return e;
}

void stroke_eval_free(t_stroke_eval *e)
{
    sysmem_freeptr(e);
}
