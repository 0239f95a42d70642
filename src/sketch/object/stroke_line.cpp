// The stroke class "sketch_stroke_line": a line strip in 3-D through the
// samples of its points, made by direct call only.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "sketch.h"
#include "sketch_symbols.h"
#include "stroke.h"

namespace {

// x, y, z, then the colour r, g, b, a
constexpr kiv_int32 kFields = 7, kColour = 3;
// A new stroke begins at the origin in opaque black, and these values stand until a message
// replaces them.
constexpr double kInitial[kFields] = {0, 0, 0, 0, 0, 0, 1};
// In stroke_evaluate a number above zero is the degree of the curve a field is sampled along. The
// -1 of the colour fields means a single value, read from the first point, until stroke_vary gives
// them the degree of x.
constexpr kiv_int32 kOrders[kFields] = {3, 3, 3, -1, -1, -1, -1};

kiv_class *g_class = nullptr;

template <typename F> kiv_method meth(F f)
{
    return reinterpret_cast<kiv_method>(f);
}

void *stroke_line_new()
{
    auto *x = static_cast<t_stroke *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    // A failed set-up may have made one of its two allocations, so the object goes through
    // object_free, whose class free method releases what there is.
    if (!stroke_setup(x, 0, kFields, kInitial, kOrders)) {
        object_free(x);
        return nullptr;
    }
    return x;
}

void stroke_line_free(t_stroke *x)
{
    stroke_release(x);
}

void stroke_line_point(t_stroke *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // A message with fewer than three coordinates keeps the previous point's values for the rest,
    // as they are written over the current row.
    stroke_addpoint(x, ac, av, 3);
}

void stroke_line_param(t_stroke *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    static kiv_symbol *const s_color = gensym("color"), *const s_alpha = gensym("alpha");
    if (ac < 1)
        return;
    kiv_symbol *name = atom_gettype(av) == KIV_A_SYM ? atom_getsym(av) : gensym("");
    if (stroke_param_common(x, name, ac - 1, av + 1))
        return;
    if (name == s_color) {
        // Three values are enough: "color 1 0 0" writes fields 3 to 5 and leaves the alpha in
        // field 6 as it was.
        if (stroke_setvalues(x, kColour, 4, ac - 1, av + 1) > 0)
            stroke_vary(x, kColour, 4);
    } else if (name == s_alpha) {
        // Alpha alone still makes all four colour fields vary, because stroke_line_end tests only
        // field kColour to choose between one colour and a colour per sample.
        if (stroke_setvalues(x, kColour + 3, 1, ac - 1, av + 1) > 0)
            stroke_vary(x, kColour, 4);
    }
}

void colour(const t_stroke_eval *e, std::int64_t i)
{
    stroke_gl_color4f(stroke_at(e, kColour, i), stroke_at(e, kColour + 1, i), stroke_at(e, kColour + 2, i),
                      stroke_at(e, kColour + 3, i));
}

// Evaluates and draws the line strip; a single point gives an empty one.
void stroke_line_end(t_stroke *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    // Null means no points, too many samples or no memory, and then nothing is drawn.
    t_stroke_eval *e = stroke_evaluate(x->points, x->segments);
    if (!e)
        return;
    const bool varies = stroke_varies(e, kColour);
    colour(e, 0);
    skgl_begin(GL_LINE_STRIP);
    for (std::int64_t i = 0; i < e->nsamples; i++) {
        if (varies)
            colour(e, i);
        // Three points at 20 segments give 2 spans of 21 samples, so 42 vertices; the point where
        // two spans meet is sent twice.
        skgl_vertex3f(GLfloat(stroke_at(e, 0, i)), GLfloat(stroke_at(e, 1, i)), GLfloat(stroke_at(e, 2, i)));
    }
    skgl_end();
    stroke_eval_free(e);
}

} // namespace

kiv_err sketch_stroke_line_init()
{
    if (g_class)
        return 0;
    kiv_class *c = class_new("sketch_stroke_line", meth(stroke_line_new), meth(stroke_line_free),
                             sizeof(t_stroke), nullptr, KIV_A_CANT, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    class_addmethod(c, meth(stroke_line_point), "strokepoint", KIV_A_GIMME, 0);
    class_addmethod(c, meth(stroke_line_param), "strokeparam", KIV_A_GIMME, 0);
    class_addmethod(c, meth(stroke_line_end), "endstroke", KIV_A_GIMME, 0);
    // g_class is set only once registration succeeds, so after a failure a later call can try
    // again.
    if (kiv_err e = class_register(sketch_syms().nobox, c); e != 0) {
        class_free(c);
        return e;
    }
    g_class = c;
    return 0;
}
