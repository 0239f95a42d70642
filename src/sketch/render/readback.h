// The readback: a texture's capture through a framebuffer object (mode fbo;
// the modes rtt and ctt do no GL work), its begin and end with the attribute
// and matrix pushes, and the read of the framebuffer into a matrix.
#pragma once

#include <kiv/kiv_object.h>
#include <kiv/kiv_types.h>
#include <trqlib/trqlib.h>

#include "fbo.h"

inline constexpr kiv_int32 TRQ_GL_READBACK_FBO = 1, TRQ_GL_READBACK_RTT = 2, TRQ_GL_READBACK_CTT = 3;

struct trq_gl_readback {
    kiv_object header;
    kiv_int32 mode;          // -1 when unset, 1 once set up for fbo
    kiv_int32 width, height; // the texture's storage size at set-up
    kiv_int32 depthbits;
    trq_gl_fbo *fbo;         // owned
    kiv_uint32 saved_target, saved_name;
};

// Registers the framebuffer-object class, then the readback class (once).
void trq_gl_readback_init();

trq_gl_readback *trq_gl_readback_new(kiv_symbol *classname);
void trq_gl_readback_free(trq_gl_readback *rb);
trq_err trq_gl_readback_destroy(trq_gl_readback *rb);
trq_err trq_gl_readback_check(trq_gl_readback *rb, void *texture);
kiv_int32 trq_gl_readback_needs_rebuild(trq_gl_readback *rb, void *texture, kiv_int32 mode);
trq_err trq_gl_readback_setup(trq_gl_readback *rb, kiv_int32 mode, void *texture);
trq_err trq_gl_readback_fbo_supported(trq_gl_readback *rb);
trq_err trq_gl_readback_begin_capture(trq_gl_readback *rb, kiv_int32 count, void **textures);
trq_err trq_gl_readback_fbo_enter(trq_gl_readback *rb, void **textures);
trq_err trq_gl_readback_end_capture(trq_gl_readback *rb);
trq_err trq_gl_readback_fbo_leave(trq_gl_readback *rb);
trq_err trq_gl_readback_read(trq_gl_readback *rb, void *texture, void *matrix, trq_matrix_copy_info *copy);
