// Pixel-format descriptions, their attribute lists, the choice of a config
// (through the wgl chooser's slot or the classic descriptor), the relaxing of
// a description until a config is found, and setting it on a surface.
#pragma once

#include <EGL/egl.h>

#include <kiv/kiv_types.h>
#include <trqlib/trqlib.h>

// The wanted format; every field 32-bit, in this order. Counts of 0 or less
// are not asked for.
struct glpixelformat {
    kiv_int32 drawable;       // 0 window, 1 bitmap (matrix targets), 2 pixel buffer
    kiv_int32 texture_format; // 0 colour index, 1 R, 2 RG, 3 RGB, 4 RGBA, 5 depth
    kiv_int32 colorbits;
    kiv_int32 isfloat;   // float colour components wanted
    kiv_int32 floatkind; // 1 and 4 float pixel type, 2 float components, 8 neither
    kiv_int32 redbits, greenbits, bluebits, alphabits;
    kiv_int32 depthbits;
    kiv_int32 stencilbits;
    kiv_int32 accumredbits, accumgreenbits, accumbluebits, accumalphabits;
    kiv_int32 samples;
    kiv_int32 samplebuffers;
    kiv_int32 auxbuffers;
    kiv_int32 stereo;
    kiv_int32 doublebuffer;
    kiv_int32 accelerated;
    kiv_int32 rectangle; // bind to a rectangle texture rather than a 2-D one
    kiv_int32 options;   // GLPIXELFORMAT_BIND_TEXTURE: must bind to a texture
};

inline constexpr kiv_int32 GLPIXELFORMAT_BIND_TEXTURE = 64;

// Context creation's work record: the native context, the description, the
// chosen config number (its own block), the attribute list and its count, the
// device context (the surface made by glpixelformat_set) and the window (the
// target's native window; it also finds the chooser).
struct glpixelformat_work {
    EGLContext native;
    glpixelformat *desc;
    kiv_int32 *format;
    kiv_int32 *attrs;
    kiv_int32 nattrs;
    EGLSurface dc;
    void *window;  // a glnativewindow
    void *owned;     // the child window of an embedded window, or the internal matrix of a matrix target
    kiv_int32 flags; // the request flags
};

glpixelformat *glpixelformat_new();
void glpixelformat_init(glpixelformat *pf);
void glpixelformat_free(glpixelformat *pf);
// Applies the request flags: 0, or 'INVP' for null.
trq_err glpixelformat_fromflags(glpixelformat *pf, kiv_int32 flags);
// The attribute list, in EGL names, ending in EGL_NONE and a zero word (the
// count includes both); freed with trq_freebytes(list, count * 4). 0, 'EROR'
// for a null description, 'INVP' out of memory.
trq_err glpixelformat_attributes(glpixelformat *pf, kiv_int32 **list, kiv_int32 *count);
// Chooses one config: through the chooser's slot when the window is given and
// the drawable is no bitmap, else through the classic descriptor (legacy 1).
bool glpixelformat_choose_native(void *window, void *dc, glpixelformat *pf, const kiv_int32 *list,
                                 kiv_int32 *format, kiv_int32 *legacy);
// Context creation's first choice and its relaxing loop.
trq_err glpixelformat_select(glpixelformat_work *work);
trq_err glpixelformat_relax(glpixelformat_work *work);
// A new block holding the chosen config number, or null; for pixel buffers.
kiv_int32 *glpixelformat_choose(glpixelformat *pf, void *dc, void *window);
// The pixel-format failure of context creation: the error check labelled
// "trq.gl.context: error creating pixel format", then the error; 'EROR'.
trq_err glpixelformat_failure();
// Makes the work record's surface with the chosen config: 0 or 'EROR'.
trq_err glpixelformat_set(glpixelformat_work *work);

// The classic descriptor of a description, as the fall-back road builds it.
struct glpixelformat_descriptor {
    unsigned short size, version;
    kiv_uint32 flags;
    unsigned char pixeltype, colorbits, depthbits;
};
inline constexpr kiv_uint32 GLPFD_DOUBLEBUFFER = 0x1, GLPFD_DRAW_TO_WINDOW = 0x4, GLPFD_DRAW_TO_BITMAP = 0x8,
                            GLPFD_SUPPORT_OPENGL = 0x20, GLPFD_GENERIC_FORMAT = 0x40;
glpixelformat_descriptor glpixelformat_descriptor_of(const glpixelformat *pf);
// The classic choice over EGL: a config number for the descriptor, or 0.
kiv_int32 glpixelformat_choose_classic(const glpixelformat_descriptor &pfd);
