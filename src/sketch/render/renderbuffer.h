// The renderbuffer record: GL renderbuffer storage for the colour targets of
// framebuffer objects, made, bound, allocated and attached, reset and freed.
#pragma once

#include <kiv/kiv_types.h>
#include <trqlib/trqlib.h>

struct trq_gl_renderbuffer {
    kiv_uint32 name;   // 0 when none
    kiv_int32 width;   // 0 when empty
    kiv_int32 height;  // 0 when empty
    kiv_int32 internal; // -1 when empty
};

trq_gl_renderbuffer *trq_gl_renderbuffer_new();
void trq_gl_renderbuffer_free(trq_gl_renderbuffer *rb);
trq_err trq_gl_renderbuffer_reset(trq_gl_renderbuffer *rb);
trq_err trq_gl_renderbuffer_destroy(trq_gl_renderbuffer *rb);
trq_err trq_gl_renderbuffer_bind(trq_gl_renderbuffer *rb);
trq_err trq_gl_renderbuffer_unbind(trq_gl_renderbuffer *rb);
// Storage of the format and size attached at the attachment of the bound
// framebuffer; a size above the driver's largest is refused ('EROR') and the
// record is left as it was.
trq_err trq_gl_renderbuffer_create(trq_gl_renderbuffer *rb, kiv_int32 internal, kiv_int32 width,
                                   kiv_int32 height, kiv_uint32 attachment);
