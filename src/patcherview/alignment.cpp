// The alignment engine of moves and resizes, and the layout texts.
#include "patcherview/alignment.h"

#include <algorithm>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <limits>

namespace kiv::patcherview {

namespace {

// Search modes: which edge of a candidate is compared.
enum { kLeftEdge = 1, kTopEdge = 2, kRightEdge = 3, kBottomEdge = 4, kMiddleY = 5, kMiddleX = 6 };

double edge_of(const kiv_rect &r, int mode)
{
    switch (mode) {
    case kLeftEdge: return r.x;
    case kTopEdge: return r.y;
    case kRightEdge: return r.x + r.width;
    case kBottomEdge: return r.y + r.height;
    case kMiddleY: return r.y + r.height / 2;
    default: return r.x + r.width / 2;
    }
}

// The nearest candidate edge within t of v.
const AlignBox *find_edge(const std::vector<AlignBox> &boxes, int mode, double v, double t, double *edge)
{
    // Returns a pointer into the given vector, valid while that vector is unchanged, or null with
    // *edge left as it was.
    const AlignBox *best = nullptr;
    double bestD = std::numeric_limits<double>::infinity();
    for (const AlignBox &b : boxes) {
        const double e = edge_of(b.rect, mode);
        const double d = std::fabs(e - v);
        // With t = 0 an exact match is needed. The strict second test lets the first of equally
        // near boxes win, and a NaN edge fails both tests.
        if (d <= t && d < bestD) {
            bestD = d;
            best = &b;
            *edge = e;
        }
    }
    return best;
}

kiv_rect grown(const kiv_rect &r, double by)
{
    return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by};
}

// The cord to straighten, or false.
bool best_cord(AlignmentQuery &q, const AlignInput &in, double t, AlignCord *out)
{
    const bool move = in.mask & kAlignMove;
    std::vector<AlignCord> cords;
    q.cords(in.reference, cords);
    bool found = false;
    for (const AlignCord &c : cords) {
        // A cord with midpoints is not one straight line, and if its other end moves too there is
        // no fixed point to align to.
        if (c.midpoints > 0 || c.otherMoved)
            continue;
        if (!move) {
            // In a resize from the right the first pin stays with the left edge, so no change of
            // width can straighten its cord. The next test does the same for the last pin and the
            // left edge.
            if ((in.mask & kAlignRight) && c.pin == 0)
                continue;
            if ((in.mask & kAlignLeft) && c.pin == q.pinCount(in.reference, c.inlet) - 1)
                continue;
        }
        // start (outlet) above end (inlet), nearly vertical
        const double x1 = c.inlet ? c.otherX : c.ownX, y1 = c.inlet ? c.otherY : c.ownY;
        const double x2 = c.inlet ? c.ownX : c.otherX, y2 = c.inlet ? c.ownY : c.otherY;
        // Written as negated comparisons so that NaN coordinates reject the cord.
        if (!(y1 < y2) || !(std::fabs(x1 - x2) <= t))
            continue;
        if (found) {
            // A later cord replaces the one held unless that would trade an inlet for an outlet or
            // lower the pin number. On equal pins the later one wins.
            if (out->inlet && !c.inlet)
                continue;
            if (c.pin < out->pin)
                continue;
        }
        *out = c;
        found = true;
    }
    return found;
}

} // namespace

// The masks never include kAlignMove, so align_boxes treats them as resizes. Any other handle
// gives 0, for which every delta comes out 0.
long align_mask_for_handle(int handle)
{
    switch (handle) {
    case 0: return kAlignLeft | kAlignTop;
    case 1: return kAlignTop;
    case 2: return kAlignTop | kAlignRight;
    case 3: return kAlignRight;
    case 4: return kAlignRight | kAlignBottom;
    case 5: return kAlignBottom;
    case 6: return kAlignBottom | kAlignLeft;
    case 7: return kAlignLeft;
    default: return 0;
    }
}

double align_snap_to_grid(double v, double g)
{
    // Also catches a NaN grid, and keeps fmod from dividing by 0.
    if (!(g > 0))
        return v;
    // Half a step is added away from zero, then fmod cuts back toward it, so halves go outward.
    // With g = 15, 22 becomes 29.5 and then 15, and -8 becomes -15.5 and then -15.
    const double w = v <= 0 ? v - g / 2 : v + g / 2;
    return w - std::fmod(w, g);
}

// L, T, R and B start as the box's present edges and are shifted to the proposed ones, each axis
// by itself: objects first, then the grid where no object was hit. Edges outside the mask are put
// back afterwards, and what remains is returned as deltas. Nothing is changed here; the caller
// applies the result.
AlignResult align_boxes(AlignmentQuery &q, const AlignInput &in)
{
    AlignResult res;
    if (!in.reference || (!in.gridSnap && !in.objectSnap))
        return res;
    const long mask = in.mask;
    const bool move = mask & kAlignMove;
    const double t = in.byMouse ? 3.0 : 0.0, m = in.margin;
    const kiv_rect r = q.rect(in.reference);
    const double x = r.x, y = r.y, w = r.width, h = r.height;
    double L = x, T = y, R = x + w, B = y + h;
    const double CX = x + w / 2, CY = y + h / 2;
    double gx = 0, gy = 0, edge = 0;
    const AlignBox *xHit = nullptr, *yHit = nullptr;
    kiv_rect xHitRect{0, 0, 0, 0}, yHitRect{0, 0, 0, 0};
    AlignCord cord;
    bool cordKept = false;
    std::vector<AlignBox> neighbours;
    bool neighboursRead = false;
    auto readNeighbours = [&] {
        // Reading at most once saves a query and also keeps xHit valid: it may point into this
        // vector when the vertical search asks for the neighbours again.
        if (!neighboursRead)
            q.boxesInRect(grown(r, 10), neighbours);
        neighboursRead = true;
    };
    const std::vector<AlignBox> &visible = q.visibleBoxes();

    if (in.objectSnap) {
        // horizontally: a straight cord first
        if (best_cord(q, in, t, &cord)) {
            // How far the own pin must go sideways to stand exactly over or under the other one.
            const double d = cord.otherX - cord.ownX;
            if (move) {
                L += d;
                cordKept = true;
            } else {
                // a divisor of 0 or less (the first inlet not counted) skips it
                const double c = double(q.pinCount(in.reference, cord.inlet)), i = double(cord.pin);
                // The pins are taken as evenly spread from edge to edge, so pin i of c follows the
                // right edge by i / (c - 1) of its travel. With 3 pins, pin 1 and d = 2, the right
                // edge must go 2 * 2 / 1 = 4. For the left edge the fraction counts from the other
                // side.
                const double div = (mask & kAlignRight) ? i : c - i - 1;
                if (div > 0) {
                    (mask & kAlignRight ? R : L) += (c - 1) * d / div;
                    cordKept = true;
                }
            }
        }
        // The order sets the priority: like edges and middles of the visible boxes come first, and
        // side-by-side placement with a margin is tried only when those fail. A failed search
        // leaves xHit null, which the grid step relies on.
        if (!cordKept) {
            bool found = false;
            if (mask & kAlignLeft) {
                if ((xHit = find_edge(visible, kLeftEdge, L, t, &edge))) {
                    L = gx = edge;
                    found = true;
                } else if ((xHit = find_edge(visible, kMiddleX, CX, t, &edge))) {
                    gx = edge;
                    L += gx - CX;
                    found = true;
                }
            }
            if (!found && (xHit = find_edge(visible, kRightEdge, R, t, &edge))) {
                gx = edge;
                if (move)
                    L += gx - R;
                else
                    R = gx;
                found = true;
            }
            if (!found) {
                readNeighbours();
                // Opposite edges are compared directly and the margin is added afterwards. With a
                // neighbour ending at 100 and m = 2, a left edge at 101 is within reach and lands
                // on 102.
                if (!neighbours.empty() && (xHit = find_edge(neighbours, kRightEdge, L, t, &edge))) {
                    gx = edge;
                    // With no neighbours at all, the visible boxes stand in for this test.
                    L = gx + m;
                } else if ((xHit = find_edge(neighbours.empty() ? visible : neighbours, kLeftEdge, R, t, &edge))) {
                    gx = edge;
                    if (move) {
                        L += gx - R - m;
                        R -= m;
                    } else {
                        R = gx - m;
                    }
                }
            }
            if (xHit)
                xHitRect = xHit->rect;
        }
        // vertically, without cords
        bool found = false;
        // The same search turned upright. A cord kept above has no say here, so the box can
        // straighten a cord and still snap vertically.
        if (mask & kAlignTop) {
            if ((yHit = find_edge(visible, kTopEdge, T, t, &edge))) {
                T = gy = edge;
                found = true;
            } else if ((yHit = find_edge(visible, kMiddleY, CY, t, &edge))) {
                gy = edge;
                T += gy - CY;
                found = true;
            }
        }
        if (!found && (yHit = find_edge(visible, kBottomEdge, B, t, &edge))) {
            gy = edge;
            if (move)
                T += gy - B;
            else
                B = gy;
            found = true;
        }
        if (!found) {
            readNeighbours();
            if (!neighbours.empty() && (yHit = find_edge(neighbours, kBottomEdge, T, t, &edge))) {
                gy = edge;
                T = gy + m;
            } else if ((yHit = find_edge(neighbours.empty() ? visible : neighbours, kTopEdge, B, t, &edge))) {
                gy = edge;
                if (move) {
                    T += gy - B - m;
                    B -= m;
                } else {
                    B = gy - m;
                }
            }
        }
        if (yHit)
            yHitRect = yHit->rect;
    }
    if (in.gridSnap) {
        // An object or cord already fixed this axis, and rounding to the grid would undo that
        // alignment.
        if (!cordKept && !xHit) {
            const double g = q.gridSize(false);
            // Both edges are rounded, but the mask step below drops the one that does not move. A
            // move from x = 22, width 50, on a grid of 15 gives L = 15 and so dL = -7, with the
            // width kept.
            L = align_snap_to_grid(L, g);
            R = align_snap_to_grid(R, g);
        }
        if (!yHit) {
            const double g = q.gridSize(true);
            T = align_snap_to_grid(T, g);
            B = align_snap_to_grid(B, g);
        }
    }

    // only what moves
    if (!(mask & kAlignLeft))
        L = x;
    if (!(mask & kAlignTop))
        T = y;
    if (!(mask & kAlignRight))
        R = x + w;
    if (!(mask & kAlignBottom))
        B = y + h;
    double dL = L - x, dT = T - y, dR = R - (x + w), dB = B - (y + h);
    if (move) {
        // A move needs one shift for both sides or the box would change size. With kAlignMoveMask
        // the right edge was put back above, so dR is 0 and dL stands; a NaN dL falls back to dR.
        if (!(std::fabs(dL) > dR))
            dL = dR;
        dR = dL;
        if (!(std::fabs(dT) > dB))
            dT = dB;
        dB = dT;
    }
    res.dL = dL;
    res.dT = dT;
    res.dR = dR;
    res.dB = dB;
    res.cordKept = cordKept;
    res.xHit = xHit ? xHit->box : nullptr;
    res.yHit = yHit ? yHit->box : nullptr;

    if (cordKept) {
        const double span = std::fabs(cord.ownY - cord.otherY);
        // The guide stops short of both pins by g. From a span of 14 the gap is 4; below that it
        // shrinks to leave 6 units of line, so a span of 10 gives 2, and from 6 down it is 0.
        const double g = span < 14 ? std::max(0.0, (span - 6) / 2) : 4.0;
        const double gxc = cord.otherX + 4;
        // The outlet end is the upper one. The own pin is taken after the vertical snap, hence dT,
        // which can leave no length to draw.
        const double a = cord.inlet ? cord.otherY + g : cord.ownY + dT + g;
        const double b = cord.inlet ? cord.ownY + dT - g : cord.otherY - g;
        if (b - a > 0)
            res.xGuide = {true, gxc, a, gxc, b};
    }
    // This cannot overwrite a cord guide, as xHit is searched for only when no cord was kept.
    if (xHit)
        res.xGuide = {true, gx, std::min(y + dT, xHitRect.y), gx,
                      std::max(xHitRect.y + xHitRect.height, y + dT + h + dB)};
    if (yHit)
        res.yGuide = {true, std::min(x + dL, yHitRect.x), gy,
                      std::max(yHitRect.x + yHitRect.width, x + dL + w + dR), gy};
    // A move counts each shift twice, since dR repeats dL and dB repeats dT: 0.3 sideways sums to
    // 0.6 and applies, 0.25 sums to 0.5 and does not. By keys the guides are still returned, but
    // apply stays false.
    res.apply = in.byMouse && std::fabs(dT) + std::fabs(dL) + std::fabs(dR) + std::fabs(dB) > 0.5;
    return res;
}

kiv_rect align_apply_rect(const kiv_rect &r, bool nogrow, bool growy, bool growboth, const AlignResult &a)
{
    // The position follows the deltas whatever the flags say; these govern the size alone.
    kiv_rect o{r.x + a.dL, r.y + a.dT, r.width, r.height};
    if (nogrow)
        return o;
    // In a move both differences are 0, as opposite edges share one delta.
    const double dw = a.dR - a.dL, dh = a.dB - a.dT;
    // a box without an area has no proportion to keep
    if (growy && !growboth && !(r.width > 0 && r.height > 0))
        growboth = true;
    if (growboth) {
        o.height += dh;
        o.width += dw;
    } else if (growy) {
        const double q = r.width / r.height;
        // The larger change leads and the other side follows from the proportion. A 100 by 50 box
        // with dw = 4 and dh = 10 becomes 60 high and 2 * 60 = 120 wide. A tie goes to the height.
        if (std::fabs(dw) <= std::fabs(dh)) {
            o.height += dh;
            o.width = q * o.height;
        } else {
            o.width += dw;
            o.height = o.width / q;
        }
    } else {
        // With neither flag the height is fixed and dh is ignored.
        o.width += dw;
    }
    return o;
}

int align_text_int(double v)
{
    // NaN fails both range tests below, and casting it or an out-of-range value to int is
    // undefined, so all three checks must come before the cast.
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<int>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int>::min();
    return int(v);
}

namespace {

// Declared apart from its definition to carry the attribute, which lets the compiler check the
// arguments against the format.
std::string fmt(const char *f, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char *f, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, f);
    // Text beyond 511 bytes is cut. A long description uses up that room first, as it precedes the
    // numbers.
    std::vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    return buf;
}

} // namespace

std::string align_move_text(int count, const char *description, double dx, double dy, double x, double y)
{
    // Name and position make sense for a single box; several boxes share just the deltas. A null
    // description becomes empty text because %s needs a valid string.
    if (count == 1)
        return fmt("%s\nΔx: %d Δy: %d, x: %d y: %d", description ? description : "", align_text_int(dx),
                   align_text_int(dy), align_text_int(x), align_text_int(y));
    return fmt("Δx: %d Δy: %d", align_text_int(dx), align_text_int(dy));
}

std::string align_size_text(int count, const char *description, bool growboth, double dw, double dh, double w,
                            double h)
{
    const char *d = description ? description : "";
    if (count == 1 && growboth)
        return fmt("%s\nΔw: %d Δh: %d, w: %d h: %d", d, align_text_int(dw), align_text_int(dh), align_text_int(w),
                   align_text_int(h));
    // Reached without growboth, so Δh is left out although the resulting height is still shown.
    if (count == 1)
        return fmt("%s\nΔw: %d, w: %d h: %d", d, align_text_int(dw), align_text_int(w), align_text_int(h));
    return fmt("Δw: %d Δh: %d", align_text_int(dw), align_text_int(dh));
}

std::string align_window_text(bool rightEdge, bool bottomEdge, bool deviceWidth, double dw, double dh, double w,
                              double h)
{
    const int iw = align_text_int(w), ih = align_text_int(h), idw = align_text_int(dw), idh = align_text_int(dh);
    // The order of tests matters: without the right edge the drag is taken as one of height,
    // bottomEdge is looked at only with the right edge, and deviceWidth only when the right edge
    // moves alone.
    if (!rightEdge)
        return fmt("Δh: %d, w: %d h: %d", idh, iw, ih);
    if (bottomEdge)
        return fmt("Δw: %d Δh: %d, w: %d h: %d", idw, idh, iw, ih);
    if (deviceWidth)
        return fmt("Δw: %d, w: %d", idw, iw);
    return fmt("Δw: %d, w: %d h: %d", idw, iw, ih);
}

kiv_rect align_window_bubble_rect(double w, double h)
{
    // A window 250 wide gives x = 150 and width 100. One 80 wide gives x = 0 and width 80, so the
    // bubble shrinks with a small window and does not start left of it.
    return {w <= 100 ? 0 : w - 100, h <= 100 ? 0 : h - 100, std::min(w, 100.0), std::min(h, 100.0)};
}

} // namespace kiv::patcherview
