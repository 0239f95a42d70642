// Framebuffer objects: the private class of one framebuffer with its depth
// renderbuffer and colour attachments, its set-ups for a matrix, one texture
// and several, binding, the completeness check, and the capture routines with
// which 3-D objects draw into and bind named textures.
#pragma once

#include <kiv/kiv_object.h>
#include <kiv/kiv_types.h>
#include <trqlib/trqlib.h>

#include "renderbuffer.h"

struct glcontext;
struct trq_ob3d;

// The most colour targets a capture may ask for.
inline constexpr kiv_int32 TRQ_GL_FBO_MAX_TARGETS = 16;

struct trq_gl_fbo {
    kiv_object header;
    kiv_uint32 attachment;   // GL_COLOR_ATTACHMENT0_EXT once set up
    kiv_int32 count;         // colour attachments
    kiv_uint32 name;         // the framebuffer, 0 when none
    kiv_int32 saved;         // the binding "bind" found
    kiv_uint32 depth;        // the depth renderbuffer
    kiv_uint32 format, internal, type;
    kiv_int32 width, height;
    trq_gl_renderbuffer *colour; // owned, or null
};

struct trq_gl_drawinfo {
    glcontext *context;
    trq_ob3d *ob3d;
};

// Registers the framebuffer-object class (once); the readback's class-init
// calls it.
void trq_gl_fbo_init();
// A new empty framebuffer object, null when its class is not registered.
trq_gl_fbo *trq_gl_fbo_new();

trq_err trq_glfbo_setup_matrix(trq_gl_fbo *fbo, kiv_int32 width, kiv_int32 height);
trq_err trq_glfbo_setup_texture(trq_gl_fbo *fbo, void *texture);
trq_err trq_glfbo_setup_targets(trq_gl_fbo *fbo, kiv_int32 count, void **textures);
void trq_glfbo_attach_texture(trq_gl_fbo *fbo, void *texture, kiv_uint32 attachment);
kiv_uint32 trq_glfbo_attachment(kiv_int32 i);
trq_err trq_glfbo_bind(trq_gl_fbo *fbo);
trq_err trq_glfbo_unbind(trq_gl_fbo *fbo);
trq_err trq_glfbo_destroy(trq_gl_fbo *fbo);
trq_err trq_glfbo_check(trq_gl_fbo *fbo, const char *label);

// How many of count colour targets the current context takes: at most 16,
// its colour attachments and its draw buffers (both read once per context);
// 0 with no context current.
kiv_int32 trq_glfbo_target_count(kiv_int32 count);

trq_err trq_gl_drawinfo_setup(void *object, trq_gl_drawinfo *drawinfo);
trq_err trq_gl_begin_capture(trq_gl_drawinfo *drawinfo, kiv_symbol *name, kiv_int32 count);
trq_err trq_gl_end_capture(trq_gl_drawinfo *drawinfo, kiv_symbol *name, kiv_int32 count);
trq_err trq_gl_bind_texture(trq_ob3d *ob3d, kiv_symbol *name, kiv_int32 unit);
trq_err trq_gl_unbind_texture(trq_ob3d *ob3d, kiv_symbol *name, kiv_int32 unit);
