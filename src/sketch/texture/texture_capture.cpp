// Drawing into the texture and copying into it: the capture set-up, begin and
// end of capture with further targets, conforming those to the first, the
// capture format, screen and depth grabs, the capture source's notifications
// and the copy of another texture by drawing it.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include <algorithm>
#include <vector>

#include "gl_context.h"
#include "gl_view.h"
#include "readback.h"
#include "texture_parts.h"

namespace {

// The comparisons in this code test symbols by pointer, as in message == sym("free"); that works
// because gensym returns the same symbol for the same text.
kiv_symbol *sym(const char *s)
{
    return gensym(s);
}

const trq_gl_texture_gl &gl()
{
    return trq_gl_texture_glcalls();
}

// Textures a capture takes at most: the texture and fifteen more.
constexpr size_t kMostTargets = 16;

// Objects arrive as untyped pointers from atoms and from the name registry, so the class name is
// checked before a static_cast to trq_gl_texture. Null counts as not a texture.
bool is_texture(void *o)
{
    return o && trq_object_classname(o) == sym("trq_gl_texture_sketch");
}

// The texture holds its readback as an untyped pointer. The cast checks nothing, and a null stays
// null, so callers test x->readback first.
trq_gl_readback *readback_of(trq_gl_texture *x)
{
    return static_cast<trq_gl_readback *>(x->readback);
}

void *new_readback()
{
    return trq_object_new_imp(sym("trq_gl_readback_sketch"), 0);
}

// Bind and unbind without a unit.
trq_err bind(trq_gl_texture *x)
{
    return trq_gl_texture_bind(x, sym("bind"), 0, nullptr);
}

trq_err unbind(trq_gl_texture *x)
{
    return trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
}

// The cap lets the result fit a kiv_int32 such as width: 2147483648 would be cut to 2147483647.
kiv_atom_long pow2(kiv_atom_long v)
{
    return std::min<kiv_atom_long>(trq_math_roundup_poweroftwo(v), INT32_MAX);
}

// Going through the attribute and not the field runs the registered setter, which marks a rebuild
// on a change and sets the third, missing dimension to 1.
void set_dim(trq_gl_texture *x, kiv_atom_long w, kiv_atom_long h)
{
    const kiv_atom_long dim[2] = {w, h};
    trq_attr_setlong_array(x, sym("dim"), 2, dim);
}

} // namespace

trq_err trq_gl_texture_readback_ensure(trq_gl_texture *x)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    if (!x->readback)
        x->readback = new_readback();
    if (!x->readback)
        return TRQ_ERR_INVALID_PTR;
    // What the readback holds is torn down, but the object itself stays in x->readback and is set
    // up again by the caller. A call on a working readback therefore always leaves it needing
    // trq_gl_readback_setup.
    trq_gl_readback_destroy(readback_of(x));
    return 0;
}

trq_err trq_gl_texture_create_for_capture(trq_gl_texture *x)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    trq_gl_texture_delete(x);
    // The old texture goes first, and capturing is raised before the new one is created, so that
    // creation already sees it as a capture target. reset_pending is cleared only after creation
    // succeeded; a failed attempt stays pending.
    x->capturing = 1;
    if (trq_err e = trq_gl_texture_create(x))
        return e;
    trq_gl_texture_disable(x);
    x->reset_pending = 0;
    return trq_gl_report_error("trq.gl.texture: error creating texture for capture");
}

trq_err trq_gl_texture_setup_capture(trq_gl_texture *x, kiv_ptr_int mechanism)
{
    // The readback object must exist already; trq_gl_texture_begin_capture makes it before calling
    // here.
    if (!x || !x->readback)
        return TRQ_ERR_INVALID_PTR;
    const trq_gl_support *support = glcontext_getcaps();
    if (!support || !support->word[TRQ_GL_SUPPORT_INITIALISED]) {
        trq_gl_post_error(x, "trq.gl.texture: unable to setup readback mechanism: opengl support uninitialized!");
        return TRQ_ERR_GENERIC;
    }
    x->support = const_cast<trq_gl_support *>(support);
    x->gltarget = kiv_int32(trq_gl_texture_choose_target(x));
    // A rectangle texture takes dim as it is, with at least 1 per side. Otherwise the target is
    // square, sized from the larger side: a dim of 640 by 480 gives pow2(640) for both width and
    // height.
    if (x->rectangle) {
        x->width = std::max(x->dim[0], 1);
        x->height = std::max(x->dim[1], 1);
    } else {
        x->width = x->height = kiv_int32(pow2(std::max(x->dim[0], x->dim[1])));
    }
    // A nonzero request acts as a switch and is replaced by the depth bits the context reports;
    // zero stays zero.
    if (x->capture_depthbits != 0)
        x->capture_depthbits = support->word[TRQ_GL_SUPPORT_DEPTH_BITS];
    // The internal format is derived from glformat, so the order of these two matters. All size
    // and format fields must be settled before the readback is set up, since it is given the
    // texture itself.
    x->glformat = kiv_int32(trq_gl_texture_format(x->colormode_code, x->type));
    x->glinternal = kiv_int32(trq_gl_texture_internal_format(kiv_uint32(x->glformat), x->type));
    x->gldatatype = kiv_int32(trq_gl_texture_datatype(x->type));
    x->capturing = 1;
    if (trq_err e = trq_gl_texture_readback_ensure(x))
        return e;
    if (trq_err e = trq_gl_readback_setup(readback_of(x), kiv_int32(mechanism), x))
        return e;
    if (trq_err e = trq_gl_texture_create_for_capture(x))
        return e;
    return trq_gl_report_error("trq.gl.texture: error setting up readback mechanism for capture");
}

trq_err trq_gl_texture_conform(trq_gl_texture *first, trq_gl_texture *other)
{
    if (!first || !other)
        return TRQ_ERR_INVALID_PTR;
    // A target that already matches, with no rebuild or reset pending, is left alone, which spares
    // recreating it on each capture. The two flags force the work even when all the fields agree.
    if (other->gltarget == first->gltarget && other->width == first->width && other->height == first->height &&
        other->glformat == first->glformat && other->glinternal == first->glinternal &&
        other->gldatatype == first->gldatatype && !other->reset_pending && !other->rebuild)
        return 0;
    other->gltarget = first->gltarget;
    other->width = first->width;
    other->height = first->height;
    other->glformat = first->glformat;
    other->glinternal = first->glinternal;
    other->gldatatype = first->gldatatype;
    if (trq_err e = trq_gl_texture_create_for_capture(other))
        return e;
    if (trq_err e = trq_gl_texture_readback_ensure(other))
        return e;
    trq_gl_readback_setup(readback_of(other), TRQ_GL_READBACK_FBO, other);
    return trq_gl_report_error("trq.gl.texture: error conforming textures");
}

trq_err trq_gl_texture_begin_capture(trq_gl_texture *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return TRQ_ERR_GENERIC;
    std::vector<void *> list{x};
    // The texture itself is always the first target. Arguments that are not texture objects are
    // skipped without an error and take no place, and reading stops once sixteen targets are
    // listed.
    for (kiv_atom_long i = 0; i < ac && av && list.size() < kMostTargets; i++)
        if (atom_gettype(av + i) == KIV_A_OBJ && is_texture(atom_getobj(av + i)))
            list.push_back(atom_getobj(av + i));
    if (!x->readback)
        x->readback = new_readback();
    if (!x->readback)
        return TRQ_ERR_INVALID_PTR;
    if (trq_gl_readback_needs_rebuild(readback_of(x), x, TRQ_GL_READBACK_FBO)) {
        const trq_err e = trq_gl_texture_setup_capture(x, TRQ_GL_READBACK_FBO);
        // The further targets are marked even when the set-up failed, before the error is
        // returned. Without the mark, trq_gl_texture_conform could find equal sizes and formats
        // and leave a target as it was although the first texture was made anew.
        for (size_t i = 1; i < list.size(); i++)
            static_cast<trq_gl_texture *>(list[i])->rebuild = 1;
        if (e)
            return e;
    }
    for (size_t i = 1; i < list.size(); i++)
        if (trq_err e = trq_gl_texture_conform(x, static_cast<trq_gl_texture *>(list[i])))
            return e;
    // capturing is 1 once the texture is set up, 3 between begin and end, and 2 after an end. A
    // second begin while it is 3 does not enter the readback again, so a single end is enough to
    // leave it.
    if (x->capturing != 3) {
        const kiv_int32 was = x->capturing;
        x->capturing = 3;
        if (trq_err e = trq_gl_readback_begin_capture(readback_of(x), kiv_int32(list.size()), list.data())) {
            // nothing was entered, so nothing is to be left at the end
            x->capturing = was;
            return e;
        }
    }
    return trq_gl_report_error("trq.gl.texture: error binding readback mechanism for capture");
}

trq_err trq_gl_texture_end_capture(trq_gl_texture *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    // Only a capture that was really begun is ended; otherwise the call just checks for OpenGL
    // errors.
    if (x->readback && x->capturing == 3) {
        if (trq_err e = trq_gl_readback_end_capture(readback_of(x))) {
            trq_gl_readback_destroy(readback_of(x));
            return e;
        }
        x->capturing = 2;
    }
    return trq_gl_report_error("trq.gl.texture: error disabling readback mechanism for capture");
}

trq_err trq_gl_texture_capture_format(trq_gl_texture *x)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    x->adapt = 1;
    x->flip = 0;
    x->rebuild = 1;
    x->reset_pending = 1;
    // The toggle tells trq_gl_texture_screen_grab to choose the format once more. Starting at 0,
    // setting capture_buffer makes it 1; the next grab sees that, calls this function again and
    // brings it back to 0.
    x->capture_format_toggle = !x->capture_format_toggle;
    // These fields are written directly, not through their setters. A capture_buffer that is
    // neither word keeps the present colormode and type, which are still checked below.
    if (x->capture_buffer == sym("depth")) {
        x->colormode = sym("depth");
        x->type = sym("long");
        x->colormode_code = TRQ_GL_DEPTH;
    } else if (x->capture_buffer == sym("color")) {
        x->colormode = sym("argb");
        x->type = sym("char");
        x->colormode_code = TRQ_GL_RGBA;
    }
    if (trq_err e = trq_gl_texture_choose_internal_format(x->colormode, x->type, &x->glinternal, &x->glformat,
                                                          &x->gldatatype, x->colormode_code)) {
        trq_gl_post_error(x, "trq.gl.texture: unsupported texture format!");
        return e;
    }
    trq_gl_texture_gen_name(x);
    return 0;
}

trq_err trq_gl_texture_screen_grab(trq_gl_texture *x, kiv_ptr_int w, kiv_ptr_int h, kiv_ptr_int xoff,
                                   kiv_ptr_int yoff)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    const kiv_atom_long W = w, H = h;
    // An offset beyond the edge is pulled back to the last column, so with W of 800 an offset of
    // 900 becomes 799 and one column remains. Negative offsets count as 0.
    const kiv_atom_long ox = xoff > 0 ? std::min<kiv_atom_long>(xoff, W - 1) : 0;
    const kiv_atom_long oy = yoff > 0 ? std::min<kiv_atom_long>(yoff, H - 1) : 0;
    if (x->adapt) {
        if (x->rectangle)
            set_dim(x, W - ox, H - oy);
        else
            set_dim(x, pow2(W - ox), pow2(H - oy));
    }
    const bool colour = x->capture_buffer == sym("color"), depth = x->capture_buffer == sym("depth");
    // The format is chosen again if the colormode no longer fits the buffer to be grabbed, or if a
    // change is pending. This has to happen before the bind, so that the texture is bound with the
    // format it will receive.
    if ((colour && x->colormode_code != TRQ_GL_RGBA) || (depth && x->colormode_code != TRQ_GL_DEPTH) ||
        x->capture_format_toggle || x->reset_pending)
        trq_gl_texture_capture_format(x);
    glFlush();
    if (trq_err e = bind(x)) {
        object_error(x, "trq.gl.texture: error binding texture for screen grab!");
        return e;
    }
    // width and height are read only now, after the size change and the bind. With W of 800 and a
    // width of 512, cx is 144 and the copy takes columns 144 to 655. With a width of 1024, cx is 0
    // and cw is limited to 800, so nothing outside the view is read.
    const kiv_atom_long cx = std::max<kiv_atom_long>(0, (W - x->width) / 2);
    const kiv_atom_long cy = std::max<kiv_atom_long>(0, (H - x->height) / 2);
    const kiv_atom_long sx = std::min<kiv_atom_long>(cx + ox, std::min<kiv_atom_long>(x->width, W));
    const kiv_atom_long sy = std::min<kiv_atom_long>(cy + oy, std::min<kiv_atom_long>(x->height, H));
    const kiv_atom_long cw = std::min<kiv_atom_long>(x->width, W - sx);
    const kiv_atom_long ch = std::min<kiv_atom_long>(x->height, H - sy);
    GLint read = 0, draw = 0;
    glGetIntegerv(GL_READ_BUFFER, &read);
    glGetIntegerv(GL_DRAW_BUFFER, &draw);
    // The copy reads from the read buffer, so it is pointed at the buffer now being drawn to; the
    // previous choice is restored after the copy, also when the region was empty.
    glReadBuffer(GLenum(draw));
    if (cw >= 1 && ch >= 1) {
        if (x->gltarget == GL_TEXTURE_1D)
            gl().CopyTexSubImage1D(GL_TEXTURE_1D, 0, GLint(sx), 0, 0, GLsizei(cw));
        else if (x->gltarget == GL_TEXTURE_2D || x->gltarget == GL_TEXTURE_RECTANGLE)
            gl().CopyTexSubImage2D(GLenum(x->gltarget), 0, GLint(sx), GLint(sy), 0, 0, GLsizei(cw), GLsizei(ch));
    } else {
        trq_object_post(x, "trq.gl.texture: warning attempting to grab empty region");
    }
    glReadBuffer(GLenum(read));
    unbind(x);
    x->flip = 0;
    return 0;
}

trq_err trq_gl_texture_depth_grab(trq_gl_texture *x, kiv_ptr_int w, kiv_ptr_int h)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    // Saved because trq_gl_texture_capture_format sets adapt to 1, and the user's setting should
    // outlive the grab.
    const kiv_int32 adapt = x->adapt;
    set_dim(x, w, h);
    if (x->capture_buffer != sym("depth")) {
        x->capture_buffer = sym("depth");
        trq_gl_texture_capture_format(x);
    }
    glFlush();
    bind(x);
    // This call defines the whole texture image anew at the present size and internal format,
    // where the screen grab copies into an existing image.
    gl().CopyTexImage2D(GLenum(x->gltarget), 0, GLenum(x->glinternal), 0, 0, x->width, x->height, 0);
    unbind(x);
    x->adapt = adapt;
    return 0;
}

void trq_gl_texture_capture_notify(trq_gl_texture *x, kiv_symbol *message, void *sender)
{
    // The sender is asked for its size at the moment it finishes, so the grab follows a source
    // that was resized. A capture_buffer other than "depth" or "color" grabs nothing.
    if (message == sym("capture_complete")) {
        const kiv_atom_long w = trq_attr_getlong(sender, sym("width")), h = trq_attr_getlong(sender, sym("height"));
        if (x->capture_buffer == sym("depth")) {
            trq_gl_texture_depth_grab(x, w, h);
        } else if (x->capture_buffer == sym("color")) {
            const kiv_int32 adapt = x->adapt;
            // adapt is forced on so that the texture takes the sender's size, and the old value is
            // put back whatever the grab returned.
            x->adapt = 1;
            trq_gl_texture_screen_grab(x, w, h, 0, 0);
            x->adapt = adapt;
        }
    } else if (message == sym("free")) {
        // Only the flag is cleared; the source's name stays in capture_source.
        x->capture_source_attached = 0;
    }
}

trq_err trq_gl_texture_copy_from(trq_gl_texture *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    if (ac < 1 || !av)
        return 0;
    void *found = atom_gettype(av) == KIV_A_SYM ? trq_object_findregistered(atom_getsym(av)) : nullptr;
    if (!found) {
        object_post(x, "trq.gl.texture: couldn't get source texture object for copy!");
        return TRQ_ERR_GENERIC;
    }
    // Copying a texture onto itself, or from an object of another class, is ignored without an
    // error. The self test also avoids drawing a texture into itself.
    if (found == x || !is_texture(found))
        return 0;
    auto *src = static_cast<trq_gl_texture *>(found);
    // The source is drawn by its OpenGL name, which is valid here only if both contexts share
    // their objects.
    if (!trq_gl_contexts_share(src->ob3d ? src->ob3d->drawto : nullptr, x->ob3d ? x->ob3d->drawto : nullptr))
        return 0;
    if (!glcontext_getcurrent() || !glcontext_getcaps())
        return TRQ_ERR_GENERIC;
    if (x->adapt) {
        // The source may not have been created yet; binding it once comes before its target and
        // size are copied.
        if (trq_gl_texture_needs_create(src)) {
            bind(src);
            unbind(src);
        }
        x->rectangle = src->rectangle;
        x->gltarget = src->gltarget;
        x->type = src->type;
        std::copy(src->dim, src->dim + 3, x->dim);
        x->width = x->dim[0];
        x->height = x->dim[1];
        x->depth = x->dim[2];
        // The fields above were written directly, past the dim setter, so the attribute is touched
        // to announce the new value.
        trq_attr_user_touch(x, sym("dim"));
    }
    if (trq_err e = trq_gl_texture_begin_capture(x, sym("begin_capture"), 0, nullptr))
        return e;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The projection spans 0 to 1 on both axes, so the quad drawn from 0, 0 to 1, 1 fills the
    // viewport exactly.
    gluOrtho2D(0, 1, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    // Lighting, blending and culling could alter or drop the quad, and a colour other than white
    // would tint it where the texture is modulated.
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glColor4f(1, 1, 1, 1);
    // a failed draw still ends the capture, so later drawing is not redirected
    trq_err e = bind(src);
    if (e == 0) {
        trq_gl_texture_draw_quad(src, 0, 0, 1, 1);
        e = unbind(src);
    }
    const trq_err ended = trq_gl_texture_end_capture(x, sym("end_capture"), 0, nullptr);
    // The error from drawing comes first, as the earlier cause; the result of ending the capture
    // is returned only when the drawing succeeded.
    return e ? e : ended;
}
