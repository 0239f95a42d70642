// What the framebuffer objects and the readback read of a texture, and the
// capture record a texture keeps for them: a texture answers the private
// method "get_texture_facts" (one pointer to the facts, filled).
#pragma once

#include <kiv/kiv_types.h>

struct trq_gl_renderbuffer;

// Written by the framebuffer object that captures into the texture.
struct trq_gl_capture_record {
    kiv_uint32 format, internal, type;
    kiv_int32 width, height;
    kiv_uint32 attachment;                // where the texture is attached, 0 before
    kiv_uint32 framebuffer;               // the framebuffer it is attached to
    trq_gl_renderbuffer *renderbuffer;    // owned by the texture
};

struct trq_gl_texture_facts {
    kiv_uint32 target, name;              // the GL target and texture name
    kiv_uint32 format, internal, type;    // pixel format, internal format, pixel type
    kiv_int32 width, height;              // the storage size
    kiv_int32 depthbits;                  // capture_depthbits
    kiv_int32 autoclear;
    kiv_int32 reset_pending;
    float erase[4];                       // the colour capture clears with
    void *readback;                       // the texture's readback, or null
    trq_gl_capture_record *capture;       // null when the texture has none
};

// The texture's facts: false (and the facts zeroed) for anything that does
// not answer them.
bool trq_gl_texture_facts_of(void *texture, trq_gl_texture_facts *facts);
