// Copying pixels into a sketch: a rectangle of another sketch's picture, or
// of the surface of any object that answers "getsurface", drawn as one
// textured quadrilateral in the receiving sketch's pixels.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "sketch.h"
#include "sketch_gl.h"
#include "sketch_target.h"

namespace {

struct Source {
    void *texture = nullptr;
    kiv_int32 width = 0, height = 0;
    bool sketch = false, doubled = false;
};

GLint vertex_coord(kiv_atom_long v)
{
    return GLint(std::clamp<kiv_atom_long>(v, INT32_MIN, INT32_MAX));
}

// The capabilities the copy and the texture's binding turn off or on, and
// the colour, as found before the copy switched any target.
struct SavedState {
    GLboolean depth, lighting, fog, texture, rectangle;
    GLfloat colour[4];

    SavedState()
        : depth(glIsEnabled(GL_DEPTH_TEST)), lighting(glIsEnabled(GL_LIGHTING)), fog(glIsEnabled(GL_FOG)),
          texture(glIsEnabled(GL_TEXTURE_2D)), rectangle(glIsEnabled(GL_TEXTURE_RECTANGLE))
    {
        glGetFloatv(GL_CURRENT_COLOR, colour);
    }
    static void put(GLenum cap, GLboolean on)
    {
        if (on)
            SKGL(glEnable, cap);
        else
            SKGL(glDisable, cap);
    }
    void restore() const
    {
        put(GL_DEPTH_TEST, depth);
        put(GL_LIGHTING, lighting);
        put(GL_FOG, fog);
        put(GL_TEXTURE_2D, texture);
        put(GL_TEXTURE_RECTANGLE, rectangle);
        skgl_color4fv(colour);
    }
};

void push_identity(GLenum mode)
{
    skgl_matrixmode(mode);
    skgl_pushmatrix();
    SKGL(glLoadIdentity);
}

void pop(GLenum mode)
{
    skgl_matrixmode(mode);
    skgl_popmatrix();
}

GLint texture_depth()
{
    GLint depth = 0;
    glGetIntegerv(GL_TEXTURE_STACK_DEPTH, &depth);
    return depth;
}

// A capture texture's "unbind" leaves the transform its "bind" pushed: the
// texture stack goes back to its depth before the bind.
void drop_texture_transforms(GLint depth)
{
    for (GLint d = texture_depth(); d > depth && d > 1; d--)
        pop(GL_TEXTURE);
    skgl_matrixmode(GL_MODELVIEW);
}

} // namespace

void sketch_copypixels(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    sketch_target *remembered = sketch_target_getcurrent();
    // only a live object; a sketch's record is read only for this module's class
    if (ac < 1 || atom_gettype(av) != KIV_A_OBJ)
        return;
    void *o = atom_getobj(av);
    if (object_isnogood(o))
        return;
    // read before a source's target is made current, which turns texturing off
    const SavedState saved;
    Source src;
    if (object_class(o) == sketch_class()) {
        auto *from = static_cast<t_sketch *>(o);
        void *texture = sketch_target_gettexture(from->target);
        if (!texture) {
            sketch_target_makecurrent(remembered);
            return;
        }
        sketch_target_makecurrent(from->target);
        SKGL(glFlush);
        sketch_setcontext(x, nullptr, 0, nullptr);
        src.texture = texture;
        src.width = from->size[0];
        src.height = from->size[1];
        src.sketch = true;
        src.doubled = sketch_fsaa_active(from);
    } else {
        auto *surface = static_cast<kiv_jsurface *>(object_method(o, gensym("getsurface")));
        if (!surface)
            return;
        sketch_setcontext(x, nullptr, 0, nullptr);
        void *texture = sketch_private_texture(x);
        if (!texture) {
            sketch_target_makecurrent(remembered);
            return;
        }
        object_method(texture, gensym("fromsurface"), surface);
        src.texture = texture;
        src.width = jgraphics_image_surface_get_width(surface);
        src.height = jgraphics_image_surface_get_height(surface);
    }
    if (!x->target) {
        sketch_target_makecurrent(remembered);
        return;
    }

    kiv_atom_long dx = 0, dy = 0, sx = 0, sy = 0, w = 0, h = 0;
    atom_arg_getlong(&dx, 1, ac, av);
    atom_arg_getlong(&dy, 2, ac, av);
    atom_arg_getlong(&sx, 3, ac, av);
    atom_arg_getlong(&sy, 4, ac, av);
    atom_arg_getlong(&w, 5, ac, av);
    atom_arg_getlong(&h, 6, ac, av);
    // in 32-bit range, so sums and doublings below stay exact
    for (kiv_atom_long *v : {&dx, &dy, &sx, &sy, &w, &h})
        *v = std::clamp<kiv_atom_long>(*v, INT32_MIN, INT32_MAX);
    if (w < 1)
        w = src.width;
    if (h < 1)
        h = src.height;
    sx = std::max<kiv_atom_long>(sx, 0);
    sy = std::max<kiv_atom_long>(sy, 0);

    // the texture rectangle in texels; a sketch's picture is upside down
    double s0 = double(sx), s1 = double(sx) + double(w), t0 = double(sy), t1 = double(sy) + double(h);
    if (src.sketch) {
        const double scale = src.doubled ? 2.0 : 1.0;
        s0 = double(sx) * scale;
        s1 = s0 + double(w) * scale;
        t0 = (double(src.height) - double(sy)) * scale;
        t1 = t0 - double(h) * scale;
    }

    const GLint depth = texture_depth();
    sketch_texture_send(src.texture, "bind");
    SKGL(glDisable, GLenum(GL_DEPTH_TEST));
    SKGL(glDisable, GLenum(GL_LIGHTING));
    SKGL(glDisable, GLenum(GL_FOG));
    SKGL(glEnable, GLenum(GL_TEXTURE_2D));
    push_identity(GL_TEXTURE);
    push_identity(GL_PROJECTION);
    SKGL(glOrtho, 0.0, double(x->size[0]), double(x->size[1]), 0.0, 0.0, 1.0);
    push_identity(GL_MODELVIEW);

    const GLint x0 = vertex_coord(dx), y0 = vertex_coord(dy), x1 = vertex_coord(dx + w), y1 = vertex_coord(dy + h);
    skgl_begin(GL_QUADS);
    SKGL(glColor4f, 1.0f, 1.0f, 1.0f, 1.0f);
    skgl_texcoord2f(float(s0), float(t0));
    SKGL(glVertex3i, x0, y0, 0);
    skgl_texcoord2f(float(s1), float(t0));
    SKGL(glVertex3i, x1, y0, 0);
    skgl_texcoord2f(float(s1), float(t1));
    SKGL(glVertex3i, x1, y1, 0);
    skgl_texcoord2f(float(s0), float(t1));
    SKGL(glVertex3i, x0, y1, 0);
    skgl_end();

    pop(GL_PROJECTION);
    pop(GL_TEXTURE);
    pop(GL_MODELVIEW);
    sketch_texture_send(src.texture, "unbind");
    drop_texture_transforms(depth);
    sketch_target_makecurrent(remembered);
    saved.restore();
}
