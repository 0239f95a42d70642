// The readback class: set-up in mode fbo, the rebuild test, begin and end of
// capture with one or several targets, the read into a matrix with its copy
// description, and destroy.
#include "readback.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <kiv/kiv_symbol.h>

#include <algorithm>

#include "gl_context.h"
#include "glext_table.h"
#include "glsupport.h"
#include "texture_facts.h"

// Captures 3-D drawing into one or more textures through a framebuffer object, and copies that
// framebuffer's pixels into a matrix. Set-up only records the texture's size and makes an empty
// framebuffer object; the GL framebuffer itself is built at the first begin, and again when the
// set of targets changes. A capture runs begin, drawing, end: begin notes the bound texture, binds
// the framebuffer and pushes attributes and matrices, and end undoes this in reverse. Begin and
// end must therefore pair up, with the GL context current. Reading is a separate step that needs a
// framebuffer already built, and modes other than fbo pass through it without effect.
#define GLX(n) glext_proc<glext_slot::n>()

namespace {

// Null until trq_gl_readback_init has registered the class; trq_gl_readback_new gives null as long
// as it is.
kiv_class *g_class = nullptr;

kiv_method meth(auto f)
{
    return reinterpret_cast<kiv_method>(f);
}

void *readback_construct(kiv_symbol *s)
{
    return trq_gl_readback_new(s);
}

void *readback_destruct(trq_gl_readback *rb)
{
    trq_gl_readback_free(rb);
    return nullptr;
}

// Planes of a pixel format; 0 for one the engine does not read.
kiv_int32 format_planes(kiv_uint32 format)
{
    // The count also sizes a matrix cell in trq_gl_readback_read, so a new format here must really
    // deliver that many components per pixel.
    switch (format) {
    case GL_RGBA:
    case GL_BGRA:
        return 4;
    case GL_RGB:
    case GL_BGR:
        return 3;
    case GL_LUMINANCE_ALPHA:
        return 2;
    case GL_LUMINANCE:
    case GL_ALPHA:
    case GL_RED:
    case GL_INTENSITY:
    case GL_DEPTH_COMPONENT:
        return 1;
    }
    return 0;
}

// The matrix type of a pixel type; null for one the engine does not read.
kiv_symbol *type_of(kiv_uint32 type)
{
    // The packed 8_8_8_8 types hold a whole pixel in one 32-bit word, yet count as char: with
    // GL_BGRA that is 4 planes of 1 byte, the same 4 bytes per cell.
    switch (type) {
    case GL_UNSIGNED_BYTE:
    case GL_UNSIGNED_INT_8_8_8_8:
    case GL_UNSIGNED_INT_8_8_8_8_REV:
        return gensym("char");
    case GL_FLOAT:
        return gensym("float32");
    case GL_INT:
    case GL_UNSIGNED_INT:
        return gensym("long");
    }
    return nullptr;
}

void clear_to(const float *c)
{
    // glClear covers the buffers now selected for drawing and obeys the scissor box, so the caller
    // picks the draw buffer and turns the scissor test off first. The clear colour set here is
    // undone by the glPopAttrib in trq_gl_readback_fbo_leave.
    glClearColor(c[0], c[1], c[2], c[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

} // namespace

trq_gl_readback *trq_gl_readback_new(kiv_symbol *)
{
    if (!g_class)
        return nullptr;
    auto *rb = static_cast<trq_gl_readback *>(trq_object_alloc(g_class));
    if (!rb)
        return nullptr;
    // Mode -1 matches none of the three mode constants, so trq_gl_readback_needs_rebuild answers 1
    // for a fresh object whichever of them is asked for.
    rb->mode = -1;
    rb->width = rb->height = rb->depthbits = 0;
    rb->fbo = nullptr;
    rb->saved_target = rb->saved_name = 0;
    return rb;
}

// Releases what the readback owns, not the readback's own memory; null is accepted.
void trq_gl_readback_free(trq_gl_readback *rb)
{
    if (rb)
        trq_gl_readback_destroy(rb);
}

trq_err trq_gl_readback_destroy(trq_gl_readback *rb)
{
    if (!rb)
        return TRQ_ERR_INVALID_PTR;
    trq_err r = 0;
    // The GL names go first, while the object that holds them still exists. An error from that
    // step is returned, but the object is freed and the fields reset all the same, so the readback
    // can be set up anew.
    if (rb->fbo) {
        if (rb->mode == TRQ_GL_READBACK_FBO)
            r = trq_glfbo_destroy(rb->fbo);
        trq_object_free(rb->fbo);
        rb->fbo = nullptr;
    }
    rb->width = rb->height = rb->depthbits = 0;
    rb->mode = -1;
    return r;
}

trq_err trq_gl_readback_check(trq_gl_readback *rb, void *texture)
{
    return rb && texture ? 0 : TRQ_ERR_INVALID_PTR;
}

kiv_int32 trq_gl_readback_needs_rebuild(trq_gl_readback *rb, void *texture, kiv_int32 mode)
{
    trq_gl_texture_facts f;
    if (!rb || !trq_gl_texture_facts_of(texture, &f))
        return 1;
    // Compares the texture as it is now with what set-up recorded: a readback set up at 640 by 480
    // answers 1 once the texture is 800 by 480. A texture whose facts cannot be had also answers
    // 1.
    return rb->width != f.width || rb->height != f.height || rb->mode != mode || rb->depthbits != f.depthbits ||
           f.reset_pending;
}

// Returns an error code, not a truth value: 0 means supported.
trq_err trq_gl_readback_fbo_supported(trq_gl_readback *rb)
{
    const glcapabilities *caps = glcontext_getcaps();
    if (!caps || !caps->word[TRQ_GL_SUPPORT_INITIALISED]) {
        trq_gl_post_error(rb, "trq.gl.readback: unable to create framebuffer: opengl support uninitialized!");
        return TRQ_ERR_GENERIC;
    }
    if (!caps->word[TRQ_GL_SUPPORT_FBO]) {
        trq_gl_post_error(rb,
                          "trq.gl.readback: error initializing framebuffer: framebuffer objects not supported!");
        return TRQ_ERR_GENERIC;
    }
    return 0;
}

trq_err trq_gl_readback_setup(trq_gl_readback *rb, kiv_int32 mode, void *texture)
{
    if (!rb)
        return TRQ_ERR_INVALID_PTR;
    trq_gl_texture_facts f;
    trq_gl_texture_facts_of(texture, &f);
    rb->width = f.width;
    rb->height = f.height;
    rb->depthbits = f.depthbits;
    if (mode != TRQ_GL_READBACK_FBO)
        return 0;
    // A non-zero answer means no support. The message has been posted by then, and set-up still
    // returns 0 with the mode left as it was; on a fresh or destroyed readback that is -1, so a
    // later begin only notes the texture binding.
    if (trq_gl_readback_fbo_supported(rb))
        return 0;
    rb->mode = TRQ_GL_READBACK_FBO;
    if (rb->fbo)
        trq_object_free(rb->fbo);
    // This object has no GL framebuffer yet; trq_gl_readback_begin_capture builds one when it
    // finds the name 0.
    rb->fbo = trq_gl_fbo_new();
    return rb->fbo ? 0 : TRQ_ERR_INVALID_PTR;
}

trq_err trq_gl_readback_begin_capture(trq_gl_readback *rb, kiv_int32 count, void **textures)
{
    if (!rb)
        return TRQ_ERR_INVALID_PTR;
    GLint name = 0;
    // The rectangle target is tested first because it takes precedence over 2D when both are
    // enabled. With neither enabled the saved name stays 0, and trq_gl_readback_end_capture then
    // rebinds nothing.
    if (glIsEnabled(GL_TEXTURE_RECTANGLE_ARB)) {
        rb->saved_target = GL_TEXTURE_RECTANGLE_ARB;
        glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE_ARB, &name);
    } else if (glIsEnabled(GL_TEXTURE_2D)) {
        rb->saved_target = GL_TEXTURE_2D;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    } else {
        rb->saved_target = 0;
    }
    rb->saved_name = kiv_uint32(name);
    if (rb->mode != TRQ_GL_READBACK_FBO)
        return 0;
    if (!rb->fbo || !textures)
        return TRQ_ERR_INVALID_PTR;
    trq_gl_fbo *fbo = rb->fbo;
    // A count of 0 or 1 comes here and uses textures[0], so the array must hold at least one
    // entry.
    if (count < 2) {
        // A framebuffer laid out for several targets cannot serve one. The set-up below runs only
        // when the name is 0, so it relies on the destroy to clear the name.
        if (!(fbo->count == 1 && fbo->attachment == GL_COLOR_ATTACHMENT0_EXT))
            if (trq_err r = trq_glfbo_destroy(fbo))
                return r;
        if (!fbo->name)
            if (trq_err r = trq_glfbo_setup_texture(fbo, textures[0]))
                return r;
    } else {
        // targets past the context's limit are never attached, nor asked about
        const kiv_int32 n = trq_glfbo_target_count(count);
        for (kiv_int32 i = 0; i < n; i++) {
            trq_gl_texture_facts f;
            trq_gl_texture_facts_of(textures[i], &f);
            auto *other = static_cast<trq_gl_readback *>(f.readback);
            if (!other || !other->fbo)
                return TRQ_ERR_GENERIC;
            // Each texture must already sit in this very framebuffer at its own index. If A and B
            // were captured last time and B and A are passed now, B is found at attachment 1
            // instead of 0, and the whole framebuffer is dropped. One mismatch is enough, hence
            // the break.
            if (!f.capture || f.capture->attachment != trq_glfbo_attachment(i) ||
                f.capture->framebuffer != fbo->name || !fbo->name) {
                if (trq_err r = trq_glfbo_destroy(fbo))
                    return r;
                break;
            }
        }
        // Catches what the loop cannot see: going from three targets to the first two of them,
        // both still match their places, but 3 differs from 2 and the framebuffer is rebuilt.
        if (fbo->count != n)
            if (trq_err r = trq_glfbo_destroy(fbo))
                return r;
        if (!fbo->name)
            if (trq_err r = trq_glfbo_setup_targets(fbo, count, textures))
                return r;
    }
    if (trq_err r = trq_gl_readback_fbo_enter(rb, textures))
        return r;
    return trq_gl_report_error("trq.gl.readback.fbo: error starting capture");
}

trq_err trq_gl_readback_fbo_enter(trq_gl_readback *rb, void **textures)
{
    if (!rb || !rb->fbo)
        return TRQ_ERR_INVALID_PTR;
    trq_gl_fbo *fbo = rb->fbo;
    // The clears below would otherwise be cut to the scissor box. The scissor state is not among
    // the attributes pushed, so the pop in trq_gl_readback_fbo_leave does not turn it on again.
    glDisable(GL_SCISSOR_TEST);
    if (trq_err r = trq_glfbo_bind(fbo))
        return r;
    trq_gl_report_error("trq.gl.readback: error entering FBO");
    // Pushed after the bind because the draw buffer, part of this group, belongs to the bound
    // framebuffer; the matching pop has to come before the unbind. A failed bind returns before
    // anything is pushed.
    glPushAttrib(GL_VIEWPORT_BIT | GL_COLOR_BUFFER_BIT);
    if (fbo->count > 1) {
        for (kiv_int32 i = 0; i < fbo->count; i++) {
            trq_gl_texture_facts f;
            if (!trq_gl_texture_facts_of(textures[i], &f) || !f.autoclear)
                continue;
            float colour[4] = {0, 0, 0, 0};
            // Only the first target takes its erase colour; the others are cleared to transparent
            // black. Selecting one draw buffer at a time keeps each clear from touching its
            // neighbours.
            if (i == 0)
                std::copy(f.erase, f.erase + 4, colour);
            glDrawBuffer(trq_glfbo_attachment(i));
            clear_to(colour);
        }
        trq_gl_report_error("trq.gl.readback: error entering FBO");
        GLenum buffers[TRQ_GL_FBO_MAX_TARGETS];
        for (kiv_int32 i = 0; i < TRQ_GL_FBO_MAX_TARGETS; i++)
            buffers[i] = trq_glfbo_attachment(i);
        // The clears left a single buffer selected, so all targets are switched on again here:
        // with a count of 3, the first three entries of the list are used.
        GLX(glDrawBuffersARB)(std::min(fbo->count, TRQ_GL_FBO_MAX_TARGETS), buffers);
    } else {
        trq_gl_texture_facts f;
        if (trq_gl_texture_facts_of(textures[0], &f) && f.autoclear) {
            float colour[4] = {0, 0, 0, 1};
            std::copy(f.erase, f.erase + 4, colour);
            clear_to(colour);
        }
    }
    glViewport(0, 0, rb->width, rb->height);
    // Both matrices are saved but not reset, and modelview is left as the current mode.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    return trq_gl_report_error("trq.gl.readback: error entering FBO");
}

// Undoes trq_gl_readback_fbo_enter, so it must follow one that succeeded; otherwise it pops stacks
// that were never pushed.
trq_err trq_gl_readback_fbo_leave(trq_gl_readback *rb)
{
    if (!rb || !rb->fbo)
        return TRQ_ERR_INVALID_PTR;
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    if (trq_err r = trq_glfbo_unbind(rb->fbo))
        return r;
    return trq_gl_report_error("trq.gl.readback: error leaving FBO");
}

trq_err trq_gl_readback_end_capture(trq_gl_readback *rb)
{
    if (!rb)
        return TRQ_ERR_INVALID_PTR;
    trq_err r = 0;
    if (rb->mode == TRQ_GL_READBACK_FBO && rb->fbo)
        r = trq_gl_readback_fbo_leave(rb);
    // Runs even when leaving the framebuffer failed, so the texture found at begin is bound again
    // either way. Clearing the saved pair afterwards keeps a second end from rebinding it.
    if (rb->saved_name && (rb->saved_target == GL_TEXTURE_2D || rb->saved_target == GL_TEXTURE_RECTANGLE_ARB)) {
        glEnable(rb->saved_target);
        glBindTexture(rb->saved_target, rb->saved_name);
    }
    rb->saved_target = rb->saved_name = 0;
    return r;
}

trq_err trq_gl_readback_read(trq_gl_readback *rb, void *texture, void *matrix, trq_matrix_copy_info *copy)
{
    if (!rb || !matrix || (rb->fbo && !rb->fbo->name))
        return TRQ_ERR_INVALID_PTR;
    // In other modes this is a success that leaves both the matrix and the copy description
    // untouched.
    if (rb->mode != TRQ_GL_READBACK_FBO)
        return 0;
    if (!rb->fbo)
        return TRQ_ERR_INVALID_PTR;
    trq_gl_fbo *fbo = rb->fbo;
    const kiv_int32 planes = format_planes(fbo->format);
    kiv_symbol *type = type_of(fbo->type);
    // a format the tables do not know gives no element size to read by
    if (!planes || !type) {
        trq_gl_post_error(rb, "trq.gl.readback: unable to read pixel format 0x%x, type 0x%x", unsigned(fbo->format),
                          unsigned(fbo->type));
        return TRQ_ERR_GENERIC;
    }
    static kiv_symbol *const setinfo = gensym("setinfo_ex"), *const getinfo = gensym("getinfo"),
                             *const getdata = gensym("getdata");
    trq_matrix_info info;
    trq_matrix_info_default(&info);
    info.flags |= TRQ_MATRIX_FLAG_ENGINE;
    info.planecount = planes;
    info.type = type;
    info.dimcount = 2;
    info.dim[0] = rb->width;
    info.dim[1] = rb->height;
    trq_object_method_imp(matrix, setinfo, 1, &info);
    // Asks back into the same structure, so from here on info tells what the matrix really took,
    // not what was requested.
    trq_object_method_imp(matrix, getinfo, 1, &info);
    void *data = trq_object_method_imp(matrix, getdata, 0);
    if (!data)
        return TRQ_ERR_INVALID_PTR;
    // the matrix may not have the shape asked for: never read past it
    const kiv_int32 bytes = planes * (type == gensym("char") ? 1 : 4);
    if (info.type != type || info.planecount != planes || info.dimstride[0] != bytes || info.dimcount < 1) {
        trq_gl_post_error(rb, "trq.gl.readback: matrix does not take the framebuffer's pixels");
        return TRQ_ERR_GENERIC;
    }
    const kiv_int32 cols = std::min(fbo->width, info.dim[0]);
    // GL counts rows from the bottom, so a framebuffer 480 high and a matrix of 100 rows lead to a
    // read starting at y 380.
    const kiv_int32 rows = std::min(fbo->height, info.dimcount > 1 ? info.dim[1] : 1);
    if (cols > 0 && rows > 0) {
        // The read buffer is state of the bound framebuffer, so it is fetched before the bind and
        // put back after the unbind.
        GLint readbuffer = 0;
        glGetIntegerv(GL_READ_BUFFER, &readbuffer);
        trq_glfbo_bind(fbo);
        glReadBuffer(fbo->attachment);
        const kiv_int32 rowstride = info.dimcount > 1 ? info.dimstride[1] : info.dimstride[0] * info.dim[0];
        // GL wants the row length in pixels. For 101 four-byte cells in rows padded to 416 bytes
        // it is 416 / 4 = 104, so each row lands on the matrix's own stride; alignment 1 stops GL
        // from adding padding of its own.
        glPixelStorei(GL_PACK_ROW_LENGTH, rowstride / info.dimstride[0]);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // the top rows, so the picture's top-left corner is always read
        glReadPixels(0, fbo->height - rows, cols, rows, fbo->format, fbo->type, data);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        trq_glfbo_unbind(fbo);
        glReadBuffer(GLenum(readbuffer));
    }
    if (copy) {
        // the rows read, flipped upright; frommatrix clamps them to the destination
        copy->flags |= TRQ_COPY_USE_SRCDIM;
        copy->srcdimstart[0] = 0;
        copy->srcdimend[0] = std::max(cols - 1, 0);
        // Start above end makes the copy run backwards: 480 rows go from 479 down to 0. The max
        // keeps an empty read from giving -1.
        copy->srcdimstart[1] = std::max(rows - 1, 0);
        copy->srcdimend[1] = 0;
        trq_gl_texture_facts f;
        const kiv_uint32 internal = trq_gl_texture_facts_of(texture, &f) ? f.internal : fbo->internal;
        static const kiv_int32 swapped[4] = {3, 2, 1, 0}, floats[4] = {3, 0, 1, 2};
        // The swapped order applies only to non-float pixels whose internal format is not GL_RGBA;
        // the table named floats also serves char and long pixels when it is GL_RGBA.
        const kiv_int32 *map = type != gensym("float32") && internal != GL_RGBA ? swapped : floats;
        std::copy(map, map + 4, copy->planemap);
    }
    return 0;
}

void trq_gl_readback_init()
{
    trq_gl_fbo_init();
    if (g_class)
        return;
    kiv_class *c = trq_class_new("trq_gl_readback_sketch", meth(&readback_construct), meth(&readback_destruct),
                                 sizeof(trq_gl_readback), KIV_A_OPTSYM, 0);
    if (!c)
        return;
    trq_class_register(c);
    gensym("fbo");
    gensym("rtt");
    gensym("ctt");
    // Set last, so no readback can be allocated from a class that is not registered yet.
    g_class = c;
}
