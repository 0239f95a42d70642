// The text commands: the font, size and alignment kept in the sketch, text
// drawn at the pen through the root target's text object, and text
// measured on the sketch's measuring context.
#include <GL/gl.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_jfont.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <trqlib/trqlib.h>

#include <atomic>
#include <cmath>

#include "sketch.h"
#include "sketch_target.h"

namespace {

kiv_symbol *sym(const char *s)
{
    return gensym(s);
}

const char *text_of(kiv_atom_long ac, const kiv_atom *av)
{
    kiv_symbol *s = ac > 0 ? atom_getsym(av) : nullptr;
    return s && s->name ? s->name : "";
}

std::atomic<bool> g_told{false};

// The measuring context, made on first use with the font name selected;
// null (posted once for the process) when it cannot be made.
kiv_jgraphics *measuring(t_sketch *x)
{
    if (!x->measure) {
        x->measure = jgraphics_create(nullptr);
        if (x->measure)
            jgraphics_select_font_face(x->measure, x->fontname->name, 0, 0);
        else if (!g_told.exchange(true))
            object_error(x, "sketch: no context to measure text with");
    }
    return x->measure;
}

// The text object of the sketch's drawing target: the root target's.
void *text_object(const t_sketch *x)
{
    if (!x->target)
        return nullptr;
    return x->target->root_flag ? x->target->text : x->target->root ? x->target->root->text : nullptr;
}

kiv_int32 whole(double v)
{
    return std::isfinite(v) && std::fabs(v) < 2147483647.0 ? kiv_int32(std::trunc(v)) : 0;
}

// Draws the text with the screen point (x, y down, z depth) as its origin;
// x moves past the text for left alignment.
void draw_at(t_sketch *x, const char *text, float *point)
{
    kiv_jgraphics *g = measuring(x);
    void *object = text_object(x);
    if (!object)
        return;
    GLfloat colour[4] = {0, 0, 0, 1};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    double w = 0, h = 0;
    kiv_jfont_extents_info e{};
    if (g) {
        jgraphics_select_font_face(g, x->fontname->name, 0, 0);
        jgraphics_set_font_size(g, x->fontsize);
        jgraphics_text_measure(g, text, &w, &h);
        jgraphics_font_extents(g, &e);
    }
    const double a = e.ascent, d = e.descent;
    const double dy = x->valign == sym("top") ? a : x->valign == sym("center") ? (a + d) * 0.5 - d : 0;
    const double scale = sketch_fsaa_active(x) ? 2.0 : 1.0;
    const kiv_atom_long dim[2] = {whole(x->size[0] * scale), whole(x->size[1] * scale)};
    trq_attr_setlong_array(object, sym("dest_dim"), 2, dim);
    const float over[3] = {float(point[0] * scale), float((point[1] + dy) * scale), point[2]};
    trq_attr_setfloat_array(object, sym("screen_override"), 3, over);
    if (trq_attr_getsym(object, sym("fontname")) != x->fontname)
        trq_attr_setsym(object, sym("fontname"), x->fontname);
    const double size = double(x->fontsize) * scale;
    if (double(trq_attr_getlong(object, sym("fontsize"))) != size)
        trq_attr_setlong(object, sym("fontsize"), whole(size));
    trq_attr_setfloat_array(object, sym("gl_color"), 4, colour);
    const kiv_atom_long align = x->halign == sym("left") ? 0 : x->halign == sym("center") ? 1 : 2;
    if (trq_attr_getlong(object, sym("align")) != align)
        trq_attr_setlong(object, sym("align"), align);
    kiv_atom t;
    atom_setsym(&t, sym(text));
    object_method_typed(object, sym("text"), 1, &t, nullptr);
    object_method(object, sym("drawraw"));
    // without a measuring context there is no width to move by
    if (g && x->halign != sym("right") && x->halign != sym("center"))
        point[0] = float(point[0] + w);
}

} // namespace

void sketch_text(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const char *text = text_of(ac, av);
    if (!sketch_drawing_prologue(x))
        return; // no target: nothing drawn, the pen stays
    float screen[3] = {0, 0, 0};
    sketch_project(x, x->pen, screen);
    draw_at(x, text, screen);
    float world[3];
    sketch_unproject(x, screen, world);
    for (int i = 0; i < 3; i++)
        x->pen[i] = world[i];
}

void sketch_textalign(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac > 0)
        x->halign = atom_getsym(av);
    if (ac > 1)
        x->valign = atom_getsym(av + 1);
}

kiv_err sketch_gettextinfo(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    const char *text = text_of(ac, av);
    kiv_jgraphics *g = measuring(x);
    if (!g)
        return 0; // nothing answered
    double w = 0, h = 0;
    jgraphics_text_measure(g, text, &w, &h);
    if (rv) {
        kiv_atom a[2];
        atom_setlong(&a[0], whole(w));
        atom_setlong(&a[1], whole(h));
        atom_setobj(rv, atomarray_new(2, a));
    }
    return 0;
}

void sketch_font(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    kiv_symbol *name = ac > 0 ? atom_getsym(av) : nullptr;
    x->fontname = !name || name == sym("Sans Serif") ? sym("Arial") : name;
}

void sketch_fontsize(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const double size = ac > 0 ? atom_getfloat(av) : 9.0;
    x->fontsize = size <= 1.0 ? 1.0f : float(size);
}
