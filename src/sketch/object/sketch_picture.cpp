// The picture: "swap" and the read-back into the target matrix, the
// premultiplied surface "getsurface" hands out over that matrix's memory,
// and the GL error report of the view set-ups.
#include <GL/gl.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <trqlib/trqlib.h>

#include <cstdint>
#include <cstdio>

#include "gl_context.h"
#include "sketch.h"
#include "sketch_target.h"

namespace {

// Moves a sketch's drawn picture out of its target's texture into the target's matrix, then offers
// that matrix as a drawable surface. Both swap and read-back go through sketch_target_tomatrix
// with the sketch's target current, and leave the context afterwards. The surface path starts with
// a read-back, makes or reuses x->surface over the matrix's memory, and then changes the pixels in
// place. The error report stands apart and touches no sketch.
kiv_symbol *sym(const char *s)
{
    return gensym(s);
}

void *one()
{
    return reinterpret_cast<void *>(kiv_ptr_int(1));
}

// A matrix whose cells are 4 bytes side by side in rows far enough apart.
bool holds_pixels(const trq_matrix_info &i)
{
    // The row test is in 64 bits so a large width cannot overflow: 320 cells need rows of at least
    // 1280 bytes, and padding is accepted.
    return i.type == sym("char") && i.planecount == 4 && i.dimcount >= 2 && i.dim[0] > 0 && i.dim[1] > 0 &&
           i.dimstride[0] == 4 && int64_t(i.dimstride[1]) >= int64_t(i.dim[0]) * 4;
}

// The surface still lies over the matrix's memory, with its sides.
bool surface_fits(kiv_jsurface *s, const trq_matrix_info &i, const unsigned char *data)
{
    if (jgraphics_image_surface_get_width(s) != i.dim[0] || jgraphics_image_surface_get_height(s) != i.dim[1])
        return false;
    kiv_int32 rowstride = 0, pixelstride = 0;
    // Locking a single pixel at the origin is enough to learn the base address and row stride,
    // which are compared with the matrix's.
    unsigned char *p = jgraphics_image_surface_lockpixels(s, 0, 0, 1, 1, &rowstride, &pixelstride);
    jgraphics_image_surface_unlockpixels(s, p);
    return p == data && rowstride == i.dimstride[1];
}

// Makes the pixel surface over the matrix the wrapper holds, when there is
// none yet; one over memory the matrix no longer has is dropped first.
void make_surface(t_sketch *x, void *wrapper)
{
    void *matrix = trq_object_method_imp(wrapper, sym("getmatrix"), 0);
    if (!matrix)
        return;
    // The earlier lock state is kept and put back at the end, so nothing may return between the
    // two calls.
    void *saved = trq_object_method_imp(matrix, sym("lock"), 1, one());
    trq_matrix_info info{};
    trq_object_method_imp(matrix, sym("getinfo"), 1, &info);
    auto *data = static_cast<unsigned char *>(trq_object_method_imp(matrix, sym("getdata"), 0));
    const bool usable = data && holds_pixels(info);
    // A null data pointer or an unsuitable layout also drops the old surface, and
    // sketch_getsurface then returns null.
    if (x->surface && !(usable && surface_fits(x->surface, info, data))) {
        jgraphics_surface_destroy(x->surface);
        x->surface = nullptr;
    }
    // the sides are the matrix's own, never more than its memory holds
    if (!x->surface && usable)
        x->surface = jgraphics_image_surface_create_for_data(data, KIV_JGRAPHICS_FORMAT_ARGB32, info.dim[0],
                                                             info.dim[1], info.dimstride[1], nullptr, nullptr);
    trq_object_method_imp(matrix, sym("lock"), 1, saved);
}

} // namespace

void sketch_target_tomatrix(sketch_target *target)
{
    void *texture = sketch_target_gettexture(target);
    if (!texture || !target->matrix)
        return;
    kiv_atom av[3];
    // The texture is told which matrix to fill by name, not by pointer.
    atom_setsym(&av[0], trq_attr_getsym(target->matrix, sym("name")));
    atom_setlong(&av[1], 0);
    atom_setlong(&av[2], 1);
    trq_object_method_typed(texture, sym("tomatrix"), 3, av, nullptr);
}

void sketch_swap(t_sketch *x)
{
    if (!x->target)
        return;
    if (x->target != sketch_target_getcurrent())
        sketch_setcontext(x, nullptr, 0, nullptr);
    sketch_target_tomatrix(x->target);
    sketch_leavecontext(x);
}

void *sketch_readback(t_sketch *x)
{
    if (!x->target)
        return nullptr;
    // Remembered before the switch, so the caller's target can be made current again below.
    sketch_target *previous = sketch_target_getcurrent();
    if (previous != x->target)
        sketch_target_makecurrent(x->target);
    // glFinish waits until all issued drawing is done, and is called only with a context current.
    if (glcontext_getcurrent())
        glFinish();
    sketch_target_tomatrix(x->target);
    sketch_leavecontext(x);
    if (previous != x->target)
        sketch_target_makecurrent(previous);
    return x->target->matrix;
}

// Turns bytes a, r, g, b into b, g, r, a with each colour scaled by alpha. For example 128, 200,
// 100, 50 becomes 25, 50, 100, 128. The shift divides by 256, so 255 at alpha 255 gives 254.
void sketch_premultiply(unsigned char *pixels, kiv_int32 width, kiv_int32 height, kiv_int32 rowstride)
{
    if (!pixels)
        return;
    for (kiv_int32 y = 0; y < height; y++) {
        unsigned char *p = pixels + size_t(y) * size_t(rowstride);
        for (kiv_int32 i = 0; i < width; i++, p += 4) {
            // All four are read first because the writes below overwrite them in another order.
            const unsigned a = p[0], r = p[1], g = p[2], b = p[3];
            p[0] = static_cast<unsigned char>((b * a) >> 8);
            p[1] = static_cast<unsigned char>((g * a) >> 8);
            p[2] = static_cast<unsigned char>((r * a) >> 8);
            p[3] = static_cast<unsigned char>(a);
        }
    }
}

// The result stays in x->surface, and a later call may destroy it if the matrix's memory or sides
// have changed.
void *sketch_getsurface(t_sketch *x)
{
    void *wrapper = sketch_readback(x);
    if (!wrapper)
        return nullptr;
    make_surface(x, wrapper);
    if (!x->surface)
        return nullptr;
    const kiv_int32 w = jgraphics_image_surface_get_width(x->surface),
                    h = jgraphics_image_surface_get_height(x->surface);
    kiv_int32 rowstride = 0, pixelstride = 0;
    unsigned char *p = jgraphics_image_surface_lockpixels(x->surface, 0, 0, w, h, &rowstride, &pixelstride);
    // sketch_premultiply steps 4 bytes a pixel, so any other stride is left untouched.
    if (p && pixelstride == 4)
        sketch_premultiply(p, w, h, rowstride);
    jgraphics_image_surface_unlockpixels(x->surface, p);
    return x->surface;
}

void sketch_glerror_report(void *, const char *label)
{
    const unsigned int code = trq_gl_geterror();
    if (code == GL_NO_ERROR)
        return;
    char prefix[512];
    // A label too long for the buffer is cut short, still terminated.
    if (label)
        std::snprintf(prefix, sizeof prefix, "sketch - %s:", label);
    else
        std::snprintf(prefix, sizeof prefix, "sketch: ");
    const char *what = trq_gl_error_text(code);
    // A code without a text is shown as a number, such as 1280, hex 500.
    if (what)
        object_error(nullptr, "%s: GL Error: %s", prefix, what);
    else
        object_error(nullptr, "%s: GL Error: %d, hex %x", prefix, int(code), code);
}
