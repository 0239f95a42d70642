// The renderbuffer record: storage for colour targets, its four labelled
// set-up steps and the size test against the driver's largest renderbuffer.
#include "renderbuffer.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "gl_context.h"
#include "glext_table.h"

// Manages one GL renderbuffer through a small record whose name, size and format become empty
// together. Creating storage checks the size, destroys what the record held, then generates,
// binds, allocates and attaches, and fills the record last. The GL extension calls go through this
// macro's lookup table and need a current context.
#define GLX(n) glext_proc<glext_slot::n>()

trq_gl_renderbuffer *trq_gl_renderbuffer_new()
{
    auto *rb = static_cast<trq_gl_renderbuffer *>(trq_getbytes(sizeof(trq_gl_renderbuffer)));
    // Needed because an empty record is not all zero: internal is -1.
    if (rb)
        trq_gl_renderbuffer_reset(rb);
    return rb;
}

void trq_gl_renderbuffer_free(trq_gl_renderbuffer *rb)
{
    if (!rb)
        return;
    trq_gl_renderbuffer_destroy(rb);
    trq_freebytes(rb, sizeof(trq_gl_renderbuffer));
}

trq_err trq_gl_renderbuffer_reset(trq_gl_renderbuffer *rb)
{
    if (!rb)
        return TRQ_ERR_INVALID_PTR;
    rb->name = 0;
    rb->width = rb->height = 0;
    rb->internal = -1;
    return 0;
}

trq_err trq_gl_renderbuffer_destroy(trq_gl_renderbuffer *rb)
{
    if (!rb)
        return TRQ_ERR_INVALID_PTR;
    // Without a current context no GL call is made and only the record is emptied.
    if (glcontext_getcurrent()) {
        GLX(glBindRenderbufferEXT)(GL_RENDERBUFFER_EXT, 0);
        if (rb->name)
            GLX(glDeleteRenderbuffersEXT)(1, &rb->name);
    }
    return trq_gl_renderbuffer_reset(rb);
}

trq_err trq_gl_renderbuffer_bind(trq_gl_renderbuffer *rb)
{
    if (!rb)
        return TRQ_ERR_INVALID_PTR;
    GLint bound = 0;
    // GL is asked for the present binding, so a buffer that is already bound is not bound again.
    glGetIntegerv(GL_RENDERBUFFER_BINDING_EXT, &bound);
    if (kiv_uint32(bound) != rb->name) {
        GLX(glBindRenderbufferEXT)(GL_RENDERBUFFER_EXT, rb->name);
        trq_gl_report_error("trq.gl: error binding renderbuffer object!");
    }
    return 0;
}

trq_err trq_gl_renderbuffer_unbind(trq_gl_renderbuffer *rb)
{
    if (!rb)
        return TRQ_ERR_INVALID_PTR;
    GLX(glBindRenderbufferEXT)(GL_RENDERBUFFER_EXT, 0);
    return 0;
}

trq_err trq_gl_renderbuffer_create(trq_gl_renderbuffer *rb, kiv_int32 internal, kiv_int32 width,
                                   kiv_int32 height, kiv_uint32 attachment)
{
    if (!rb)
        return TRQ_ERR_INVALID_PTR;
    GLint most = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_EXT, &most);
    // Tested before the old storage is destroyed, so a refusal loses nothing. With a limit of
    // 4096, a width of 4096 passes and 4097 is refused.
    if (width > most || height > most) {
        trq_gl_post_error(nullptr,
                          "trq.gl.rbo: unable to create renderbuffer, requested size exceeds system capabilites: "
                          "[%d,%d] > [%d,%d]",
                          int(width), int(height), int(most), int(most));
        return TRQ_ERR_GENERIC;
    }
    if (trq_err r = trq_gl_renderbuffer_destroy(rb))
        return r;
    // an error of a step is posted and the next step runs
    GLX(glGenRenderbuffersEXT)(1, &rb->name);
    trq_gl_report_error("trq.gl.renderbuffer: gen");
    trq_gl_renderbuffer_bind(rb);
    trq_gl_report_error("trq.gl.renderbuffer: bind");
    GLX(glRenderbufferStorageEXT)(GL_RENDERBUFFER_EXT, GLenum(internal), width, height);
    trq_gl_report_error("trq.gl.renderbuffer: allocate");
    // Attaches to whichever framebuffer is bound, so the caller must bind the intended one first.
    // Unbinding the renderbuffer afterwards leaves this attachment in place.
    GLX(glFramebufferRenderbufferEXT)(GL_FRAMEBUFFER_EXT, attachment, GL_RENDERBUFFER_EXT, rb->name);
    trq_gl_report_error("trq.gl.renderbuffer: attach");
    trq_gl_renderbuffer_unbind(rb);
    rb->width = width;
    rb->height = height;
    rb->internal = internal;
    return 0;
}
