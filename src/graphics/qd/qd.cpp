// The "qd" drawing calls of older externals: integer rectangles, a pen and
// 16-bit colours carried out on a drawing context.
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_qd.h>
#include <kiv/kiv_symbol.h>

#include "graphics/graphics_convert.h"

#include <cmath>
#include <cstdint>

// Turns drawing calls with a pen and integer rectangles into path, stroke and fill calls on a
// borrowed context. qd_initclass must succeed before qd_new can make an object, and qd_initialize
// gives the starting state. Lines are normally stroked at once, but between an open call for a
// region or polygon and its matching close they collect in the context's current path, and the
// close returns a copy to draw later and dispose of. The foreground colour is held both here and
// as the context's source, so whatever changes one has to bring the other along.
struct kiv_qd {
    kiv_object ob;
    double penh, penv;
    kiv_jgraphics *g; // not owned
    kiv_jrgba fore;
    kiv_jrgba back;
    double penwidth, penheight;
    int16_t openmode; // 0 nothing, 1 a polygon, 2 a region
    int64_t words[2]; // the caller's; copied with the state
    int64_t polyword;
    int16_t shorts[3];
    int64_t longs[4];
};

namespace {

using kiv::graphics::Round;
using kiv::graphics::to_whole;

constexpr double kPi = 3.14159265358979323846;
constexpr int16_t kOpenPoly = 1, kOpenRgn = 2;

// Stays null until qd_initclass has registered the class; qd_new returns null until then.
kiv_class *g_class = nullptr;

// The 16 box colours, as 8-bit red, green, blue.
constexpr unsigned char kBoxColours[16][3] = {
    {255, 255, 255}, {204, 156, 97}, {255, 189, 156}, {204, 140, 140}, {255, 156, 156}, {255, 227, 23},
    {40, 204, 140},  {74, 156, 97},  {97, 156, 156},  {156, 179, 255}, {194, 181, 207}, {153, 153, 255},
    {102, 102, 204}, {153, 102, 153}, {255, 92, 174}, {255, 138, 215},
};

// A component 0..1 as a 16-bit channel, rounded; outside limited, NaN 0.
unsigned short channel16(double d)
{
    // Adding a half before truncating rounds to nearest: 0.5 gives 32767.5 + 0.5 = 32768. A
    // channel that came from jrgba_of therefore returns to the same 16-bit value.
    return static_cast<unsigned short>(to_whole(d * 65535.0 + 0.5, Round::Truncate, 0, 65535));
}

short short_of(double v)
{
    // Drops the fraction towards zero and stops at the 16-bit limits, where wrap() goes round:
    // -2.7 gives -2 and 40000 gives 32767.
    return static_cast<short>(to_whole(v, Round::Truncate, INT16_MIN, INT16_MAX));
}

// 16-bit sums wrap.
short wrap(int v)
{
    // Keeps the low 16 bits, so 32767 + 1 comes out as -32768.
    return static_cast<short>(static_cast<uint16_t>(v));
}

// Adds to each edge; 16-bit sums wrap.
void move_edges(kiv_qd_rect *r, int left, int right, int top, int bottom)
{
    // Every edge moves on its own, and nothing keeps left below right or top below bottom.
    if (!r)
        return;
    r->left = wrap(r->left + left);
    r->right = wrap(r->right + right);
    r->top = wrap(r->top + top);
    r->bottom = wrap(r->bottom + bottom);
}

kiv_jrgba jrgba_of(const kiv_rgbcolor &c)
{
    // The 16-bit colour has no alpha, so the result is opaque; rgbcolor_of drops alpha on the way
    // back.
    return {c.red / 65535.0, c.green / 65535.0, c.blue / 65535.0, 1.0};
}

kiv_rgbcolor rgbcolor_of(const kiv_jrgba &c)
{
    return {channel16(c.red), channel16(c.green), channel16(c.blue)};
}

bool recording(const kiv_qd *qd)
{
    // Pen moves and lines ask this to choose between adding to the path and drawing.
    return qd->openmode != 0;
}

void apply_fore(kiv_qd *qd)
{
    // Without a context the colour is only remembered in fore.
    if (qd->g)
        jgraphics_set_source_rgba(qd->g, qd->fore.red, qd->fore.green, qd->fore.blue, qd->fore.alpha);
}

void set_fore(kiv_qd *qd, const kiv_jrgba &c)
{
    qd->fore = c;
    apply_fore(qd);
}

void stroke(kiv_jgraphics *g)
{
    // The stroke leaves the path in place, so it is cleared afterwards; otherwise the next shape
    // would be drawn together with this one.
    jgraphics_stroke_preserve_with_alpha(g, 1.0);
    jgraphics_new_path(g);
}

void stroke_pen(kiv_qd *qd)
{
    // The width is set just before each stroke, so qd_PenSize need not touch the context.
    jgraphics_set_line_width(qd->g, qd->penwidth);
    stroke(qd->g);
}

void fill(kiv_jgraphics *g)
{
    jgraphics_fill_preserve(g);
    jgraphics_new_path(g);
}

// A rectangle's left, top, width and height as doubles.
struct Box {
    double l, t, w, h;
};

Box box_of(const kiv_qd_rect *r)
{
    // Widths are worked out in double, so -32768 to 32767 gives 65535 without wrapping. A
    // rectangle with its edges reversed gives a negative size.
    return {double(r->left), double(r->top), double(r->right) - r->left, double(r->bottom) - r->top};
}

// The context, when there is a qd with one and a rectangle.
kiv_jgraphics *drawing(kiv_qd *qd, const void *r = reinterpret_cast<const void *>(1))
{
    // The default r is just a non-null marker for callers that have no rectangle; it is compared
    // and not read through.
    return qd && r ? qd->g : nullptr;
}

// Takes degrees and returns radians, turned back a quarter: start 0 becomes 3π/2, the top when
// angles run from the x axis towards a y that grows downwards. Start 90 with arc 90 gives 2π to
// 5π/2, from the right to the bottom.
void arc_angles(double start, double arc, double *a1, double *a2)
{
    *a1 = start * kPi / 180.0 + 3.0 * kPi / 2.0;
    *a2 = *a1 + arc * kPi / 180.0;
}

kiv_jpath *close_recording(kiv_qd *qd, int16_t mode)
{
    // A close of the other kind returns null and leaves the recording open.
    if (!qd || qd->openmode != mode)
        return nullptr;
    kiv_jpath *p = nullptr;
    if (qd->g) {
        // Closing comes before copying so that the copy includes the closing edge. Without a
        // context the recording still ends, but the result is null.
        jgraphics_close_path(qd->g);
        p = jgraphics_copy_path(qd->g);
    }
    qd->openmode = 0;
    return p;
}

void open_recording(kiv_qd *qd, int16_t mode)
{
    // Recordings do not nest: a second open is ignored and the first goes on collecting.
    if (!qd || qd->openmode != 0)
        return;
    qd->openmode = mode;
    if (qd->g)
        jgraphics_new_path(qd->g);
}

void draw_path(kiv_qd *qd, kiv_jpath *p, bool paint, bool pen)
{
    kiv_jgraphics *g = drawing(qd);
    if (!g)
        return;
    // The stored path is appended to a fresh current path, so the caller keeps it and can draw it
    // again. paint takes precedence over pen; with neither, the stroke uses whatever line width
    // the context has.
    jgraphics_new_path(g);
    jgraphics_append_path(g, p);
    if (paint)
        fill(g);
    else if (pen)
        stroke_pen(qd);
    else
        stroke(g);
}

} // namespace

// ---- state ----

extern "C" KIV_EXPORT kiv_qd *qd_new(kiv_jgraphics *g)
{
    if (!g_class)
        return nullptr;
    auto *qd = static_cast<kiv_qd *>(object_alloc(g_class));
    if (qd)
        qd_initialize(qd, g);
    return qd;
}

extern "C" KIV_EXPORT void qd_initialize(kiv_qd *qd, kiv_jgraphics *g)
{
    if (!qd)
        return;
    // The context is borrowed and has to outlive its use here. Its source colour is not changed
    // yet; it takes on fore at the next foreground call or after qd_EraseRect.
    qd->g = g;
    qd->penh = qd->penv = 0;
    qd->fore = qd->back = {0, 0, 0, 1};
    qd->penwidth = qd->penheight = 1;
    qd->openmode = 0;
    qd->words[0] = qd->words[1] = 0;
    qd->polyword = 0;
    qd->longs[0] = qd->longs[1] = qd->longs[2] = 0;
}

extern "C" KIV_EXPORT void qd_copystate(kiv_qd *dst, kiv_qd *src)
{
    if (!dst || !src || dst == src)
        return;
    // The context stays the destination's own, as does polyword. fore is copied without being
    // applied, so the destination's context keeps its present source until a foreground call. A
    // copied openmode makes the destination count as recording too.
    dst->penh = src->penh;
    dst->penv = src->penv;
    dst->fore = src->fore;
    dst->back = src->back;
    dst->penwidth = src->penwidth;
    dst->penheight = src->penheight;
    dst->openmode = src->openmode;
    for (int i = 0; i < 2; i++)
        dst->words[i] = src->words[i];
    for (int i = 0; i < 3; i++)
        dst->shorts[i] = src->shorts[i];
    for (int i = 0; i < 4; i++)
        dst->longs[i] = src->longs[i];
}

extern "C" KIV_EXPORT void qd_PenSize(kiv_qd *qd, double width, double height)
{
    if (!qd)
        return;
    // Any size is taken as given and shows from the next stroke on; lines already drawn or
    // recorded are not affected.
    qd->penwidth = width;
    qd->penheight = height;
}

extern "C" KIV_EXPORT void qd_PenNormal(kiv_qd *qd)
{
    qd_PenSize(qd, 1, 1);
}

extern "C" KIV_EXPORT void qd_GetPenLoc(kiv_qd *qd, double *h, double *v)
{
    if (!qd)
        return;
    // Either output may be null when the caller wants only one coordinate.
    if (h)
        *h = qd->penh;
    if (v)
        *v = qd->penv;
}

// ---- pen movement and lines ----

extern "C" KIV_EXPORT void qd_MoveTo(kiv_qd *qd, double h, double v)
{
    if (!qd)
        return;
    // The position is kept even without a context. Outside a recording nothing reaches the
    // context, as qd_LineTo starts from the stored position.
    qd->penh = h;
    qd->penv = v;
    if (recording(qd) && qd->g)
        jgraphics_move_to(qd->g, h, v);
}

extern "C" KIV_EXPORT void qd_Move(kiv_qd *qd, double dh, double dv)
{
    if (qd)
        qd_MoveTo(qd, qd->penh + dh, qd->penv + dv);
}

extern "C" KIV_EXPORT void qd_LineSegment(kiv_qd *qd, double x1, double y1, double x2, double y2)
{
    kiv_jgraphics *g = drawing(qd);
    if (!g)
        return;
    // Recorded points go in without the half-pen shift, and the pen position is left alone in both
    // cases.
    if (recording(qd)) {
        jgraphics_move_to(g, x1, y1);
        jgraphics_line_to(g, x2, y2);
        return;
    }
    // Shifting by half the pen makes the line hang below and to the right of its points: with pen
    // 1, a line along y 10 is centred on 10.5 and covers 10 to 11.
    const double o = qd->penwidth / 2;
    jgraphics_new_path(g);
    jgraphics_move_to(g, x1 + o, y1 + o);
    jgraphics_line_to(g, x2 + o, y2 + o);
    jgraphics_set_line_width(g, qd->penwidth);
    // Exactly horizontal or vertical lines, and single points, get a different cap from slanted
    // ones.
    jgraphics_set_line_cap(g, x1 == x2 || y1 == y2 ? 2 : 1);
    stroke(g);
}

extern "C" KIV_EXPORT void qd_LineTo(kiv_qd *qd, double h, double v)
{
    if (!qd)
        return;
    // When recording, the line continues from the context's current point; otherwise it is a
    // separate segment from the stored pen position. The pen moves only afterwards, because the
    // segment still needs its old place.
    if (!recording(qd))
        qd_LineSegment(qd, qd->penh, qd->penv, h, v);
    else if (qd->g)
        jgraphics_line_to(qd->g, h, v);
    qd->penh = h;
    qd->penv = v;
}

extern "C" KIV_EXPORT void qd_Line(kiv_qd *qd, double dh, double dv)
{
    if (qd)
        qd_LineTo(qd, qd->penh + dh, qd->penv + dv);
}

// ---- colours ----

extern "C" KIV_EXPORT void qd_RGBForeColor(kiv_qd *qd, const kiv_rgbcolor *c)
{
    if (qd && c)
        set_fore(qd, jrgba_of(*c));
}

extern "C" KIV_EXPORT void qd_RGBBackColor(kiv_qd *qd, const kiv_rgbcolor *c)
{
    // Only stored: the background reaches the context when qd_EraseRect uses it.
    if (qd && c)
        qd->back = jrgba_of(*c);
}

extern "C" KIV_EXPORT void qd_GetForeColor(kiv_qd *qd, kiv_rgbcolor *c)
{
    // Alpha is lost here; qd_GetForeJColor returns the colour exactly as stored.
    if (qd && c)
        *c = rgbcolor_of(qd->fore);
}

extern "C" KIV_EXPORT void qd_GetBackColor(kiv_qd *qd, kiv_rgbcolor *c)
{
    if (qd && c)
        *c = rgbcolor_of(qd->back);
}

extern "C" KIV_EXPORT void qd_SetForeJColor(kiv_qd *qd, const kiv_jrgba *c)
{
    // Unlike qd_RGBForeColor, this keeps the caller's alpha, and it applies to drawing at once.
    if (qd && c)
        set_fore(qd, *c);
}

extern "C" KIV_EXPORT void qd_SetBackJColor(kiv_qd *qd, const kiv_jrgba *c)
{
    if (qd && c)
        qd->back = *c;
}

extern "C" KIV_EXPORT void qd_GetForeJColor(kiv_qd *qd, kiv_jrgba *c)
{
    if (qd && c)
        *c = qd->fore;
}

extern "C" KIV_EXPORT void qd_GetBackJColor(kiv_qd *qd, kiv_jrgba *c)
{
    if (qd && c)
        *c = qd->back;
}

extern "C" KIV_EXPORT void qd_White(kiv_qd *qd)
{
    if (qd)
        set_fore(qd, {1, 1, 1, 1});
}

extern "C" KIV_EXPORT void qd_Black(kiv_qd *qd)
{
    if (qd)
        set_fore(qd, {0, 0, 0, 1});
}

extern "C" KIV_EXPORT void qd_BoxcolorIndexForeColor(kiv_qd *qd, short index)
{
    if (!qd)
        return;
    // Indexes count from 1, so 3 picks the third entry; anything outside 1 to 16, such as 0 or 17,
    // falls back to the first.
    const unsigned char *c = kBoxColours[index >= 1 && index <= 16 ? index - 1 : 0];
    set_fore(qd, {c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, 1.0});
}

extern "C" KIV_EXPORT void qd_RGBColorToJRGBA(const kiv_rgbcolor *in, kiv_jrgba *out)
{
    if (in && out)
        *out = jrgba_of(*in);
}

extern "C" KIV_EXPORT void qd_JRGBAToRGBColor(const kiv_jrgba *in, kiv_rgbcolor *out)
{
    if (in && out)
        *out = rgbcolor_of(*in);
}

// ---- pixels ----

extern "C" KIV_EXPORT void qd_GetCPixel(kiv_jsurface *s, double h, double v, kiv_rgbcolor *c)
{
    if (!c)
        return;
    // Starting from zero gives black if the read stores nothing. Coordinates drop their fraction,
    // so 3.9 reads column 3.
    kiv_jrgba p{0, 0, 0, 0};
    jgraphics_image_surface_get_pixel(s, kiv::graphics::to_int(h, Round::Truncate),
                                      kiv::graphics::to_int(v, Round::Truncate), &p);
    *c = rgbcolor_of(p);
}

extern "C" KIV_EXPORT void qd_SetCPixel(kiv_jsurface *s, short h, short v, const kiv_rgbcolor *c)
{
    // The pixel is written opaque, as the 16-bit colour carries no alpha.
    if (s && c)
        jgraphics_image_surface_set_pixel(s, h, v, jrgba_of(*c));
}

// ---- shapes ----

extern "C" KIV_EXPORT void qd_FrameRect(kiv_qd *qd, const kiv_qd_rect *r)
{
    if (kiv_jgraphics *g = drawing(qd, r)) {
        const Box b = box_of(r);
        jgraphics_rectangle_draw_fast(g, b.l, b.t, b.w, b.h, qd->penwidth);
    }
}

extern "C" KIV_EXPORT void qd_PaintRect(kiv_qd *qd, const kiv_qd_rect *r)
{
    if (kiv_jgraphics *g = drawing(qd, r)) {
        const Box b = box_of(r);
        jgraphics_rectangle_fill_fast(g, b.l, b.t, b.w, b.h);
    }
}

extern "C" KIV_EXPORT void qd_PaintTRect(kiv_qd *qd, const kiv_rect *r)
{
    // Fractional coordinates are passed on unrounded, unlike those of the integer rectangle calls.
    if (kiv_jgraphics *g = drawing(qd, r))
        jgraphics_rectangle_fill_fast(g, r->x, r->y, r->width, r->height);
}

extern "C" KIV_EXPORT void qd_EraseRect(kiv_qd *qd, const kiv_qd_rect *r)
{
    if (kiv_jgraphics *g = drawing(qd, r)) {
        const Box b = box_of(r);
        jgraphics_set_source_rgba(g, qd->back.red, qd->back.green, qd->back.blue, qd->back.alpha);
        jgraphics_rectangle_fill_fast(g, b.l, b.t, b.w, b.h);
        // The source goes back to fore, or later shapes would come out in the background colour. A
        // source the caller set directly on the context is replaced as well.
        apply_fore(qd);
    }
}

extern "C" KIV_EXPORT void qd_FrameOval(kiv_qd *qd, const kiv_qd_rect *r)
{
    if (kiv_jgraphics *g = drawing(qd, r)) {
        const Box b = box_of(r);
        // The path is drawn half a pen inside so that the stroke's outer edge meets the rectangle:
        // for 0 to 10 with pen 2 the ellipse spans 1 to 9 and its stroke 0 to 10.
        const double pw = qd->penwidth, o = pw / 2;
        jgraphics_ellipse(g, b.l + o, b.t + o, b.w - pw, b.h - pw);
        stroke_pen(qd);
    }
}

extern "C" KIV_EXPORT void qd_PaintOval(kiv_qd *qd, const kiv_qd_rect *r)
{
    if (kiv_jgraphics *g = drawing(qd, r)) {
        const Box b = box_of(r);
        // A fill has no pen to allow for, so the ellipse takes the full rectangle.
        jgraphics_ellipse(g, b.l, b.t, b.w, b.h);
        fill(g);
    }
}

// The rounded rectangle inset by half the pen, on the path.
void inset_rounded(kiv_qd *qd, kiv_jgraphics *g, const kiv_qd_rect *r, short ovalwidth, short ovalheight)
{
    const Box b = box_of(r);
    const double pw = qd->penwidth, o = pw / 2;
    // The corner sizes are passed on as given; only the rectangle shrinks with the pen.
    jgraphics_rectangle_rounded(g, b.l + o, b.t + o, b.w - pw, b.h - pw, ovalwidth, ovalheight);
}

extern "C" KIV_EXPORT void qd_FrameRoundRect(kiv_qd *qd, const kiv_qd_rect *r, short ovalwidth, short ovalheight)
{
    if (kiv_jgraphics *g = drawing(qd, r)) {
        inset_rounded(qd, g, r, ovalwidth, ovalheight);
        stroke_pen(qd);
    }
}

extern "C" KIV_EXPORT void qd_PaintRoundRect(kiv_qd *qd, const kiv_qd_rect *r, short ovalwidth, short ovalheight)
{
    if (kiv_jgraphics *g = drawing(qd, r)) {
        inset_rounded(qd, g, r, ovalwidth, ovalheight);
        // The path has to survive the fill, as the same outline is stroked next to cover the rim
        // left by the inset. That stroke keeps the context's current line width.
        jgraphics_fill_preserve(g);
        stroke(g);
    }
}

extern "C" KIV_EXPORT void qd_FrameArc(kiv_qd *qd, const kiv_qd_rect *r, double startangle, double arcangle)
{
    if (kiv_jgraphics *g = drawing(qd, r)) {
        const Box b = box_of(r);
        const double o = qd->penwidth / 2;
        double a1, a2;
        arc_angles(startangle, arcangle, &a1, &a2);
        // Centre and radii come from the rectangle, the radii less half the pen: 20 by 10 at the
        // origin with pen 2 gives centre (10, 5) and radii 9 and 4. Only the curve is stroked,
        // without lines to the centre.
        jgraphics_ovalarc(g, b.l + b.w / 2, b.t + b.h / 2, b.w / 2 - o, b.h / 2 - o, a1, a2);
        stroke_pen(qd);
    }
}

extern "C" KIV_EXPORT void qd_PaintArc(kiv_qd *qd, const kiv_qd_rect *r, double startangle, double arcangle)
{
    if (kiv_jgraphics *g = drawing(qd, r)) {
        const Box b = box_of(r);
        double a1, a2;
        arc_angles(startangle, arcangle, &a1, &a2);
        jgraphics_ovalarc(g, b.l + b.w / 2, b.t + b.h / 2, b.w / 2, b.h / 2, a1, a2);
        // The line to the centre and the close turn the curve into a wedge; without them the fill
        // would cover only the part between the arc and its chord.
        jgraphics_line_to(g, b.l + b.w / 2, b.t + b.h / 2);
        jgraphics_close_path(g);
        fill(g);
    }
}

// ---- regions and polygons ----

extern "C" KIV_EXPORT void qd_OpenRgn(kiv_qd *qd)
{
    open_recording(qd, kOpenRgn);
}

extern "C" KIV_EXPORT kiv_jpath *qd_CloseRgn(kiv_qd *qd)
{
    // The caller owns the returned path and gives it to qd_DisposeRgn.
    return close_recording(qd, kOpenRgn);
}

extern "C" KIV_EXPORT void qd_FrameRgn(kiv_qd *qd, kiv_jpath *rgn)
{
    // Strokes with the line width the context already has, whereas qd_FramePoly uses the pen's.
    draw_path(qd, rgn, false, false);
}

extern "C" KIV_EXPORT void qd_PaintRgn(kiv_qd *qd, kiv_jpath *rgn)
{
    draw_path(qd, rgn, true, false);
}

extern "C" KIV_EXPORT void qd_DisposeRgn(kiv_qd *, kiv_jpath *rgn)
{
    // The qd is not used, so a path can be disposed of after its qd has gone; a null path is
    // ignored.
    if (rgn)
        jgraphics_path_destroy(rgn);
}

extern "C" KIV_EXPORT void qd_OpenPoly(kiv_qd *qd)
{
    open_recording(qd, kOpenPoly);
}

extern "C" KIV_EXPORT kiv_jpath *qd_ClosePoly(kiv_qd *qd)
{
    // Checked here as well as in close_recording, so that a mismatched close does not reset
    // polyword.
    if (!qd || qd->openmode != kOpenPoly)
        return nullptr;
    qd->polyword = 0;
    return close_recording(qd, kOpenPoly);
}

extern "C" KIV_EXPORT void qd_FramePoly(kiv_qd *qd, kiv_jpath *poly)
{
    draw_path(qd, poly, false, true);
}

extern "C" KIV_EXPORT void qd_PaintPoly(kiv_qd *qd, kiv_jpath *poly)
{
    draw_path(qd, poly, true, false);
}

extern "C" KIV_EXPORT void qd_KillPoly(kiv_qd *qd, kiv_jpath *poly)
{
    // Regions and polygons are the same kind of path, so one call frees both; use just one of the
    // two on a given path.
    qd_DisposeRgn(qd, poly);
}

// ---- rectangle arithmetic ----

extern "C" KIV_EXPORT void qd_SetRect(kiv_qd_rect *r, short left, short top, short right, short bottom)
{
    // The fields are stored top, left, bottom, right, while the arguments come left first.
    if (r)
        *r = {top, left, bottom, right};
}

extern "C" KIV_EXPORT void qd_OffsetRect(kiv_qd_rect *r, short dh, short dv)
{
    move_edges(r, dh, dh, dv, dv);
}

extern "C" KIV_EXPORT void qd_InsetRect(kiv_qd_rect *r, short dh, short dv)
{
    // Both sides move inwards, so left 10 and right 30 with dh 5 become 15 and 25; negative
    // amounts grow the rectangle.
    move_edges(r, dh, -dh, dv, -dv);
}

extern "C" KIV_EXPORT void qd_RectToTRect(const kiv_qd_rect *r, kiv_rect *out)
{
    if (r && out)
        *out = {double(r->left), double(r->top), double(r->right) - r->left, double(r->bottom) - r->top};
}

extern "C" KIV_EXPORT void qd_TRectToRect(const kiv_rect *r, kiv_qd_rect *out)
{
    // The far edges are summed before truncating: x 1.6 with width 2.6 gives left 1 and right 4,
    // so the result is 3 wide, not 2.
    if (r && out)
        *out = {short_of(r->y), short_of(r->x), short_of(r->y + r->height), short_of(r->x + r->width)};
}

extern "C" KIV_EXPORT void qd_TRectToRectZero(const kiv_rect *r, kiv_qd_rect *out)
{
    // Only the size survives, placed at the origin; the position of r is dropped.
    if (r && out)
        *out = {0, 0, short_of(r->height), short_of(r->width)};
}

extern "C" KIV_EXPORT void qd_OffsetTRect(kiv_rect *r, double dx, double dy)
{
    if (!r)
        return;
    r->x += dx;
    r->y += dy;
}

extern "C" KIV_EXPORT void qd_InsetTRect(kiv_rect *r, double dx, double dy)
{
    if (!r)
        return;
    r->x += dx;
    r->y += dy;
    // The size loses twice the inset, since the origin has already moved in by one; with a large
    // inset it goes negative.
    r->width -= 2 * dx;
    r->height -= 2 * dy;
}

extern "C" KIV_EXPORT int qd_TPtInTRect(const kiv_pt *pt, const kiv_rect *r)
{
    if (!pt || !r)
        return 0;
    // All four edges count as inside, so a point on the border shared by two touching rectangles
    // is in both.
    return r->x <= pt->x && pt->x <= r->x + r->width && r->y <= pt->y && pt->y <= r->y + r->height ? 1 : 0;
}

extern "C" KIV_EXPORT int qd_EqualTRect(const kiv_rect *a, const kiv_rect *b)
{
    if (!a || !b)
        return 0;
    // The comparison is exact, without tolerance, and two null pointers do not count as equal.
    return a->x == b->x && a->y == b->y && a->width == b->width && a->height == b->height ? 1 : 0;
}

extern "C" KIV_EXPORT kiv_err qd_initclass(void)
{
    // Repeated calls succeed without registering the class again.
    if (g_class)
        return 0;
    kiv_class *c = class_new("qd", nullptr, nullptr, sizeof(kiv_qd), nullptr, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    // If registration fails the class is freed and g_class stays null, so a later call can try
    // again. g_class is set last, which keeps qd_new from using an unregistered class.
    if (kiv_err e = class_register(gensym("nobox"), c); e != 0) {
        class_free(c);
        return e;
    }
    g_class = c;
    return 0;
}
