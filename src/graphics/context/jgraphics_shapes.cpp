// Shapes added to a context's current path: rectangles, rounded rectangles,
// ellipses, ovals, triangles, arcs, pie segments and speech bubbles.
//
// Shapes are built in user coordinates and added through the user matrix,
// so each maps only its own points; an arc that continues the path joins it
// with a line to its first point. The toolkit measures arc angles from the
// top, clockwise: it gets the caller's angle plus pi/2.
#include "graphics/context/jgraphics_private.h"

#include <cmath>

using namespace kiv::graphics;

namespace {

constexpr double kTurn = 6.283185307179586;
constexpr double kQuarter = 1.5707963267948966;
constexpr float kPi = juce::MathConstants<float>::pi;

void add_in_user_space(kiv_jgraphics *g, const juce::Path &shape)
{
    g->path.addPath(shape, g->state().user);
}

// True when the path holds no element at all (a lone move-to counts).
bool has_no_elements(const juce::Path &p)
{
    juce::Path::Iterator it(p);
    return !it.next();
}

// Brings an arc's angles into the form the toolkit is given: the end after
// the start by whole turns (before it, for a negative arc), at most one turn
// from it, and the start moved by whole turns into [-2pi, 2pi) with the end
// moved alike, so that the toolkit's float steps along the arc advance.
// Angles within a few turns of each other near 0 go through the plain
// stepping loop and come out as it leaves them; others get its closed form.
// False for an angle that is not finite.
bool arc_angles(double &angle1, double &angle2, bool negative)
{
    if (!std::isfinite(angle1) || !std::isfinite(angle2))
        return false;
    // A negative arc is a positive one with both angles negated (exactly).
    double a1 = negative ? -angle1 : angle1, a2 = negative ? -angle2 : angle2;
    double span;
    bool closedForm = false;
    if (a1 > a2 && !(a1 - a2 <= 64 * kTurn && std::fabs(a2) <= 1e6)) {
        // The first turn count that brings the end to or past the start.
        const double gap = a1 - a2;
        double r = std::isfinite(gap) ? std::fmod(gap, kTurn)
                                      : std::fmod(std::fmod(a1, kTurn) - std::fmod(a2, kTurn), kTurn);
        if (r < 0)
            r += kTurn;
        span = r == 0 ? 0.0 : kTurn - r;
        closedForm = true;
    } else {
        while (a1 > a2)
            a2 += kTurn;
        if (a2 - a1 > kTurn)
            a2 = a1 + kTurn;
        span = a2 - a1;
    }
    if (a1 < -kTurn || a1 >= kTurn) {
        a1 = std::fmod(a1, kTurn);
        closedForm = true;
    }
    if (closedForm)
        a2 = a1 + span;
    angle1 = negative ? -a1 : a1;
    angle2 = negative ? -a2 : a2;
    return true;
}

// An arc, or a pie segment when inner is given, in the rectangle around
// (xc, yc) with radii rx, ry, added in user coordinates.
void add_arc(kiv_jgraphics *g, double xc, double yc, double rx, double ry, double angle1, double angle2,
             bool negative, const double *inner)
{
    if (!g || !arc_angles(angle1, angle2, negative))
        return;
    const bool empty = has_no_elements(g->path);
    const GraphicsState &s = g->state();
    const float x = float(xc - rx), y = float(yc - ry), w = float(2 * rx), h = float(2 * ry);
    const float from = float(angle1 + kQuarter), to = float(angle2 + kQuarter);
    if (s.user.isIdentity()) {
        if (inner)
            g->path.addPieSegment(x, y, w, h, from, to, float(*inner));
        else
            g->path.addArc(x, y, w, h, from, to, empty);
        return;
    }
    // The shape is made in user coordinates on its own and only its points
    // are mapped. An arc that continues the path is made after a move that
    // is then dropped: its lines are the ones it adds to the path.
    juce::Path shape;
    if (inner) {
        shape.addPieSegment(x, y, w, h, from, to, float(*inner));
    } else if (empty) {
        shape.addArc(x, y, w, h, from, to, true);
    } else {
        shape.startNewSubPath(0, 0);
        shape.addArc(x, y, w, h, from, to, false);
    }
    if (inner || empty) {
        g->path.addPath(shape, s.user);
        return;
    }
    const juce::AffineTransform &t = s.user;
    auto mapped = [&t](float px, float py) {
        t.transformPoint(px, py);
        return juce::Point<float>(px, py);
    };
    juce::Path::Iterator it(shape);
    it.next(); // the dropped move
    while (it.next()) {
        using It = juce::Path::Iterator;
        switch (it.elementType) {
        case It::startNewSubPath:
            g->path.startNewSubPath(mapped(it.x1, it.y1));
            break;
        case It::lineTo:
            g->path.lineTo(mapped(it.x1, it.y1));
            break;
        case It::quadraticTo:
            g->path.quadraticTo(mapped(it.x1, it.y1), mapped(it.x2, it.y2));
            break;
        case It::cubicTo:
            g->path.cubicTo(mapped(it.x1, it.y1), mapped(it.x2, it.y2), mapped(it.x3, it.y3));
            break;
        case It::closePath:
            g->path.closeSubPath();
            break;
        }
    }
}

} // namespace

extern "C" KIV_EXPORT void jgraphics_rectangle(kiv_jgraphics *g, double x, double y, double width, double height)
{
    if (!g)
        return;
    // Top-left, top-right, bottom-right, bottom-left, then back with a line.
    const float x1 = float(std::min(x, x + width)), x2 = float(std::max(x, x + width));
    const float y1 = float(std::min(y, y + height)), y2 = float(std::max(y, y + height));
    juce::Path r;
    r.startNewSubPath(x1, y1);
    r.lineTo(x2, y1);
    r.lineTo(x2, y2);
    r.lineTo(x1, y2);
    r.lineTo(x1, y1);
    r.closeSubPath();
    add_in_user_space(g, r);
}

extern "C" KIV_EXPORT void jgraphics_rectangle_rounded(kiv_jgraphics *g, double x, double y, double width,
                                                       double height, double ovalwidth, double ovalheight)
{
    if (!g)
        return;
    // The ovals are the corners' full sizes: the radii are half of them.
    const double ow = std::max(0.0, std::min(ovalwidth, width)), oh = std::max(0.0, std::min(ovalheight, height));
    const double rx = ow / 2, ry = oh / 2;
    const bool corners = ow > 0 && oh > 0;
    const bool across = width - ow > 0, down = height - oh > 0;
    const float frx = float(rx), fry = float(ry);
    auto corner = [&](juce::Path &p, double cx, double cy, float from, float to) {
        if (corners)
            p.addCentredArc(float(cx), float(cy), frx, fry, 0.0f, from, to, false);
    };
    juce::Path r;
    r.startNewSubPath(float(x), float(y + ry));
    corner(r, x + rx, y + ry, kPi * 1.5f, kPi * 2.0f);
    if (across)
        r.lineTo(float(x + width - rx), float(y));
    corner(r, x + width - ow + rx, y + ry, 0.0f, kPi * 0.5f);
    if (down)
        r.lineTo(float(x + width), float(y + height - ry));
    corner(r, x + width - ow + rx, y + height - oh + ry, kPi * 0.5f, kPi);
    if (across)
        r.lineTo(float(x + rx), float(y + height));
    corner(r, x + rx, y + height - oh + ry, kPi, kPi * 1.5f);
    r.closeSubPath();
    add_in_user_space(g, r);
}

extern "C" KIV_EXPORT void jgraphics_ellipse(kiv_jgraphics *g, double x, double y, double width, double height)
{
    if (!g)
        return;
    juce::Path e;
    e.addEllipse(float(x), float(y), float(width), float(height));
    add_in_user_space(g, e);
}

extern "C" KIV_EXPORT void jgraphics_oval(kiv_jgraphics *g, double x, double y, double width, double height)
{
    if (!g)
        return;
    const float cx = float(x + width / 2), cy = float(y + height / 2);
    g->path.startNewSubPath(cx, float(y));
    g->path.addCentredArc(cx, cy, float(width / 2), float(height / 2), 0.0f, 0.0f, 6.2831855f, true);
    g->path.closeSubPath();
}

extern "C" KIV_EXPORT void jgraphics_triangle(kiv_jgraphics *g, double x1, double y1, double x2, double y2,
                                              double x3, double y3)
{
    if (!g)
        return;
    juce::Path t;
    t.startNewSubPath(float(x1), float(y1));
    t.lineTo(float(x2), float(y2));
    t.lineTo(float(x3), float(y3));
    t.closeSubPath();
    add_in_user_space(g, t);
}

extern "C" KIV_EXPORT void jgraphics_arc(kiv_jgraphics *g, double xc, double yc, double radius, double angle1,
                                         double angle2)
{
    add_arc(g, xc, yc, radius, radius, angle1, angle2, false, nullptr);
}

extern "C" KIV_EXPORT void jgraphics_arc_negative(kiv_jgraphics *g, double xc, double yc, double radius,
                                                  double angle1, double angle2)
{
    add_arc(g, xc, yc, radius, radius, angle1, angle2, true, nullptr);
}

extern "C" KIV_EXPORT void jgraphics_ovalarc(kiv_jgraphics *g, double xc, double yc, double radiusx, double radiusy,
                                             double angle1, double angle2)
{
    add_arc(g, xc, yc, radiusx, radiusy, angle1, angle2, false, nullptr);
}

extern "C" KIV_EXPORT void jgraphics_piesegment(kiv_jgraphics *g, double xc, double yc, double radius, double angle1,
                                                double angle2, double innercircleproportionalsize)
{
    add_arc(g, xc, yc, radius, radius, angle1, angle2, false, &innercircleproportionalsize);
}

extern "C" KIV_EXPORT void jgraphics_bubble(kiv_jgraphics *g, double bodyx, double bodyy, double bodywidth,
                                            double bodyheight, double cornersize, double arrowtipx, double arrowtipy,
                                            kiv_int32 whichside, double arrowedgeprop, double arrowwidth)
{
    if (!g || !(bodywidth > 1 && bodyheight > 1))
        return;
    const double x = bodyx, y = bodyy, w = bodywidth, h = bodyheight;
    const double r = std::min({cornersize, w / 2, h / 2}), d = 2 * r;
    // The arrow's base: along a horizontal side (s, width ah) or a vertical one (t, height av).
    const double ah = std::min(w - d, arrowwidth), av = std::min(h - d, arrowwidth);
    const double s = x + r + std::max(0.0, (w - (ah + d)) * arrowedgeprop);
    const double t = y + r + std::max(0.0, (h - (av + d)) * arrowedgeprop);
    juce::Path b;
    auto line = [&b](double px, double py) { b.lineTo(float(px), float(py)); };
    auto tip = [&] { line(arrowtipx, arrowtipy); };
    auto corner = [&](double cx, double cy, float from, float to) {
        if (r > 0)
            b.addArc(float(cx), float(cy), float(d), float(d), from, to, false);
    };
    b.startNewSubPath(float(x + r), float(y));
    if (whichside == 0) {
        line(s, y);
        tip();
        line(s + ah, y);
    }
    line(x + w - r, y);
    corner(x + w - d, y, 0.0f, kPi * 0.5f);
    if (whichside == 3) {
        line(x + w, t);
        tip();
        line(x + w, t + av);
    }
    line(x + w, y + h - r);
    corner(x + w - d, y + h - d, kPi * 0.5f, kPi);
    if (whichside == 2) {
        line(s + ah, y + h);
        tip();
        line(s, y + h);
    }
    line(x + r, y + h);
    corner(x, y + h - d, kPi, kPi * 1.5f);
    if (whichside == 1) {
        line(x, t + av);
        tip();
        line(x, t);
    }
    line(x, y + r);
    corner(x, y, kPi * 1.5f, kPi * 2.0f);
    b.closeSubPath();
    add_in_user_space(g, b);
}
