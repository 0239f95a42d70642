// The stroke class "sketch_stroke_basic2d": a ribbon of varying width in the
// plane z = 0 through the samples of its points, filled, optionally outlined
// and textured; made by direct call only.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <cmath>
#include <initializer_list>

#include "sketch.h"
#include "sketch_symbols.h"
#include "stroke.h"

namespace {

// x, y, the colour, the outline colour, the width and the texture coordinate
constexpr kiv_int32 kFields = 12, kColour = 2, kOutColour = 6, kWidth = 10, kTexture = 11;
// By field index: the position at 0, both colours opaque black, a width of 0.001 and a texture
// coordinate of 0.
constexpr double kInitial[kFields] = {0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0.001, 0};
// Only x and y start as varying fields. The others are constant until stroke_vary gives them the
// order of field 0, and the drawing code chooses its path by that difference.
constexpr kiv_int32 kOrders[kFields] = {3, 3, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// Null until registration has succeeded, so it also tells the init function whether its work is
// done.
kiv_class *g_class = nullptr;

template <typename F> kiv_method meth(F f)
{
    return reinterpret_cast<kiv_method>(f);
}

// A new stroke is outlined by default. When set-up fails, what was already made stays in the
// record for stroke_release.
void *stroke_basic2d_new()
{
    auto *x = static_cast<t_stroke *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    if (!stroke_setup(x, STROKE_OUTLINE, kFields, kInitial, kOrders)) {
        object_free(x);
        return nullptr;
    }
    return x;
}

void stroke_basic2d_free(t_stroke *x)
{
    stroke_release(x);
}

void stroke_basic2d_point(t_stroke *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // Only x and y come from the message. The other ten values are copied from the current row, so
    // a strokeparam affects the points added after it and not those already in the list.
    stroke_addpoint(x, ac, av, 2);
}

// Symbols are unique per name, so a parameter is recognised by comparing pointers.
struct ParamSymbols {
    kiv_symbol *color, *alpha, *outcolor, *scale, *closed, *outline, *texture;
};

const ParamSymbols &param_syms()
{
    static const ParamSymbols s = {gensym("color"),  gensym("alpha"),   gensym("outcolor"), gensym("scale"),
                                   gensym("closed"), gensym("outline"), gensym("texture")};
    return s;
}

// Changes the current values for the points to come. A field turns varying only if points already
// exist, so a colour given once before the first point stays constant and can be drawn in a single
// strip.
void stroke_basic2d_param(t_stroke *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1)
        return;
    kiv_symbol *name = atom_gettype(av) == KIV_A_SYM ? atom_getsym(av) : gensym("");
    const kiv_atom_long n = ac - 1;
    const kiv_atom *v = av + 1;
    if (stroke_param_common(x, name, n, v))
        return;
    const ParamSymbols &s = param_syms();
    double *cur = stroke_row_values(x->current);
    if (name == s.color) {
        if (stroke_setvalues(x, kColour, 4, n, v) == 0)
            return;
        stroke_vary(x, kColour, 4);
        // Until an outline colour is given, its values follow the fill. A later outcolor with
        // fewer than four values keeps the rest: color 1 0 0 1, then outcolor 0 1, leaves 0 1 0 1.
        if (!(x->flags & STROKE_OUTCOLOR))
            for (int k = 0; k < 4; k++)
                cur[kOutColour + k] = cur[kColour + k];
    } else if (name == s.alpha) {
        // All four colour fields must vary together, because the drawing code tests only the first
        // of them to decide for the whole colour.
        if (stroke_setvalues(x, kColour + 3, 1, n, v) > 0)
            stroke_vary(x, kColour, 4);
    } else if (name == s.outcolor) {
        if (n < 1)
            return;
        x->flags |= STROKE_OUTCOLOR;
        stroke_setvalues(x, kOutColour, 4, n, v);
        stroke_vary(x, kOutColour, 4);
    } else if (name == s.scale) {
        if (stroke_setvalues(x, kWidth, 1, n, v) > 0)
            stroke_vary(x, kWidth, 1);
    } else if (name == s.closed) {
        // Needed in both places: the flag on the record decides about end caps, while
        // stroke_evaluate sees only the point list. The message needs no value, and nothing in
        // this function turns it off again.
        x->flags |= STROKE_CLOSED;
        x->points->flags |= STROKE_CLOSED;
    } else if (name == s.outline) {
        if (n < 1)
            return;
        if (atom_getfloat(v) != 0)
            x->flags |= STROKE_OUTLINE;
        else
            x->flags &= ~kiv_uint32(STROKE_OUTLINE);
    } else if (name == s.texture) {
        if (stroke_setvalues(x, kTexture, 1, n, v) > 0)
            stroke_vary(x, kTexture, 1);
    }
}

// The ribbon of an evaluated stroke: its samples with the edge offsets A, B
// (left edge x - A, y + B; right edge x + A, y - B).
struct Ribbon {
    // The evaluated stroke and the offset arrays are borrowed from stroke_basic2d_end, which frees
    // them after drawing.
    const t_stroke_eval *e;
    std::int64_t n;
    double *a, *b;
    bool textured;

    double x(std::int64_t i) const { return stroke_at(e, 0, i); }
    double y(std::int64_t i) const { return stroke_at(e, 1, i); }
    double width(std::int64_t i) const { return stroke_at(e, kWidth, i); }
    // the mean of the offsets of i - 1 and i, for i above 0
    double mean_a(std::int64_t i) const { return i > 0 ? (a[i - 1] + a[i]) * 0.5 : a[0]; }
    double mean_b(std::int64_t i) const { return i > 0 ? (b[i - 1] + b[i]) * 0.5 : b[0]; }

    void colour(kiv_int32 f, std::int64_t i) const
    {
        stroke_gl_color4f(stroke_at(e, f, i), stroke_at(e, f + 1, i), stroke_at(e, f + 2, i), stroke_at(e, f + 3, i));
    }
    // The texture coordinate runs along the stroke in s and across it in t, 0 on the left edge and
    // 1 on the right. It must precede the vertex, which takes the coordinate current at that time.
    void left(std::int64_t i, double da, double db) const
    {
        if (textured)
            skgl_texcoord2f(GLfloat(stroke_at(e, kTexture, i)), 0.0f);
        skgl_vertex3f(GLfloat(x(i) - da), GLfloat(y(i) + db), 0.0f);
    }
    void right(std::int64_t i, double da, double db) const
    {
        if (textured)
            skgl_texcoord2f(GLfloat(stroke_at(e, kTexture, i)), 1.0f);
        skgl_vertex3f(GLfloat(x(i) + da), GLfloat(y(i) - db), 0.0f);
    }
    void left(std::int64_t i) const { left(i, a[i], b[i]); }
    void right(std::int64_t i) const { right(i, a[i], b[i]); }
    void left_mean(std::int64_t i) const { left(i, mean_a(i), mean_b(i)); }
    void right_mean(std::int64_t i) const { right(i, mean_a(i), mean_b(i)); }
};

void offsets(Ribbon &r)
{
    // Coinciding samples have no direction of their own and keep the last one found, or +x at the
    // start; this also avoids dividing by zero.
    double ux = 1, uy = 0;
    for (std::int64_t i = 0; i + 1 < r.n; i++) {
        const double dx = r.x(i + 1) - r.x(i), dy = r.y(i + 1) - r.y(i);
        const double l = std::sqrt(dx * dx + dy * dy);
        if (l != 0) {
            ux = dx / l;
            uy = dy / l;
        }
        const double h = 0.5 * r.width(i);
        r.a[i] = h * uy;
        r.b[i] = h * ux;
    }
    // The last sample has no successor, so it takes its neighbour's offsets, rescaled when the
    // width varies: going from 0.2 to 0.1 gives k = 0.5. A neighbour of zero width gives 0 instead
    // of a division by zero.
    const std::int64_t last = r.n - 1;
    r.a[last] = r.a[last - 1];
    r.b[last] = r.b[last - 1];
    if (stroke_varies(r.e, kWidth)) {
        const double w = r.width(last - 1);
        const double k = w == 0 ? 0 : r.width(last) / w;
        r.a[last] *= k;
        r.b[last] *= k;
    }
}

// One fill strip with averaged offsets, and the outline as one loop.
void draw_single(const Ribbon &r, kiv_uint32 flags)
{
    // The only colour call here, so the outline gets the fill colour too. stroke_basic2d_end
    // therefore chooses this path only when no separate outline colour has to be drawn.
    r.colour(kColour, 0);
    skgl_begin(GL_TRIANGLE_STRIP);
    for (std::int64_t i = 0; i + 1 < r.n; i++) {
        r.left_mean(i);
        r.right_mean(i);
    }
    r.left(r.n - 1);
    r.right(r.n - 1);
    skgl_end();
    if (!(flags & STROKE_OUTLINE))
        return;
    // Goes forward along the right edge and back along the left, so the loop does not cross
    // itself, and its closing lines serve as the end caps.
    skgl_begin(GL_LINE_LOOP);
    for (std::int64_t i = 0; i < r.n; i++)
        r.right_mean(i);
    for (std::int64_t i = r.n - 1; i >= 0; i--)
        r.left_mean(i);
    skgl_end();
}

// One line across the ribbon at sample i. It opens its own begin/end pair, so it must not be
// called inside another.
void cap(const Ribbon &r, kiv_int32 outline, std::int64_t i)
{
    r.colour(outline, i);
    skgl_begin(GL_LINES);
    r.left(i);
    r.right(i);
    skgl_end();
}

// Segment by segment: a fill strip each, with its side lines and the caps.
void draw_segments(const Ribbon &r, kiv_uint32 flags, kiv_int32 outline)
{
    const bool colour_varies = stroke_varies(r.e, kColour), outline_varies = stroke_varies(r.e, outline);
    // A closed stroke has no free ends, so it gets side lines but no caps.
    const bool outlined = (flags & STROKE_OUTLINE) != 0, caps = outlined && !(flags & STROKE_CLOSED);
    for (std::int64_t i = 0; i + 1 < r.n; i++) {
        // Repeated for each segment because the outline of the one before may have changed the
        // current colour. A varying colour is set per vertex instead, which lets GL blend it along
        // the segment.
        if (!colour_varies)
            r.colour(kColour, i);
        skgl_begin(GL_TRIANGLE_STRIP);
        if (colour_varies)
            r.colour(kColour, i);
        r.left(i);
        r.right(i);
        if (colour_varies)
            r.colour(kColour, i + 1);
        // The next segment starts from these same offsets, so neighbouring strips meet edge to
        // edge.
        r.left(i + 1);
        r.right(i + 1);
        skgl_end();
        if (!outlined)
            continue;
        if (!outline_varies)
            r.colour(outline, i);
        if (i == 0 && caps)
            cap(r, outline, 0);
        // Four vertices make two separate lines: the left edge from i to i + 1, then the right
        // edge.
        skgl_begin(GL_LINES);
        for (bool left : {true, false})
            for (std::int64_t k : {i, i + 1}) {
                if (outline_varies)
                    r.colour(outline, k);
                if (left)
                    r.left(k);
                else
                    r.right(k);
            }
        skgl_end();
    }
    if (caps)
        cap(r, outline, r.n - 1);
    sketch_glerror_report(nullptr, "YOWSER2");
}

// Evaluates and draws the ribbon; fewer than two samples draw nothing.
void stroke_basic2d_end(t_stroke *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    // Evaluation leaves the point list as it is, so another endstroke draws the same points again.
    t_stroke_eval *e = stroke_evaluate(x->points, x->segments);
    if (!e)
        return;
    const std::int64_t n = e->nsamples;
    // One block holds both offset arrays, a in the first half and b in the second. The sample
    // limit of 2^24 keeps it within 256 MiB.
    auto *ab = n >= 2 ? static_cast<double *>(sysmem_newptr(2 * n * kiv_atom_long(sizeof(double)))) : nullptr;
    if (ab) {
        // The texture state is read once, before drawing starts, because GL does not allow this
        // query between begin and end.
        Ribbon r{e, n, ab, ab + n, glIsEnabled(GL_TEXTURE_2D) == GL_TRUE};
        offsets(r);
        const kiv_uint32 flags = x->flags;
        const bool outlined = (flags & STROKE_OUTLINE) != 0, outcolour = (flags & STROKE_OUTCOLOR) != 0;
        // The single strip needs a constant fill colour. With texturing on, the stroke must also
        // have no outline; otherwise an outline is fine as long as no outcolor was given. A plain
        // stroke with the default outline qualifies, and adding an outcolor sends it to
        // draw_segments.
        const bool single = !stroke_varies(e, kColour) &&
                            (r.textured ? !outlined : !(outlined && outcolour));
        if (single)
            draw_single(r, flags);
        else
            draw_segments(r, flags, outcolour ? kOutColour : kColour);
        sysmem_freeptr(ab);
    }
    // Reached also when there were too few samples or the offset block could not be allocated.
    stroke_eval_free(e);
}

} // namespace

// May be called again: once the class is registered, it returns 0 at once.
kiv_err sketch_stroke_basic2d_init()
{
    if (g_class)
        return 0;
    kiv_class *c = class_new("sketch_stroke_basic2d", meth(stroke_basic2d_new), meth(stroke_basic2d_free),
                             sizeof(t_stroke), nullptr, KIV_A_CANT, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    class_addmethod(c, meth(stroke_basic2d_point), "strokepoint", KIV_A_GIMME, 0);
    class_addmethod(c, meth(stroke_basic2d_param), "strokeparam", KIV_A_GIMME, 0);
    class_addmethod(c, meth(stroke_basic2d_end), "endstroke", KIV_A_GIMME, 0);
    // On failure the class is freed and g_class stays null, so a later call starts afresh.
    if (kiv_err e = class_register(sketch_syms().nobox, c); e != 0) {
        class_free(c);
        return e;
    }
    g_class = c;
    return 0;
}
