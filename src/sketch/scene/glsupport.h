// The GL support record: 80 words probed once per process from the first
// context, the extension-name test the probe uses, and the info class that
// shows the record and a few GL queries.
#pragma once

#include <kiv/kiv_types.h>
#include <trqlib/trqlib.h>

inline constexpr int TRQ_GL_SUPPORT_WORDS = 80;

// Words read by name elsewhere in the engine.
enum trq_gl_support_word {
    TRQ_GL_SUPPORT_INITIALISED = 0,
    TRQ_GL_SUPPORT_COLOR_BUFFER_FLOAT = 1,
    TRQ_GL_SUPPORT_DEPTH_BITS = 13,
    TRQ_GL_SUPPORT_MULTITEXTURE = 15,
    TRQ_GL_SUPPORT_TEXTURE_UNITS = 20,
    TRQ_GL_SUPPORT_TEXTURE_IMAGE_UNITS = 21,
    TRQ_GL_SUPPORT_TEXTURE_MAX_SIZE = 22,
    TRQ_GL_SUPPORT_TEXTURE_3D = 23,
    TRQ_GL_SUPPORT_TEXTURE_DEPTH = 25,
    TRQ_GL_SUPPORT_TEXTURE_SHADOW = 26,
    TRQ_GL_SUPPORT_TEXTURE_ENV = 28,
    TRQ_GL_SUPPORT_TEXTURE_ENV_ADD = 29,
    TRQ_GL_SUPPORT_TEXTURE_ENV_COMBINE = 30,
    TRQ_GL_SUPPORT_TEXTURE_ENV_DOT3 = 32,
    TRQ_GL_SUPPORT_TEXTURE_ANISOTROPIC = 36,
    TRQ_GL_SUPPORT_TEXTURE_RECT = 38,
    TRQ_GL_SUPPORT_TEXTURE_RECT_TARGET = 39,
    TRQ_GL_SUPPORT_TEXTURE_RECT_UNIFORM = 40,
    TRQ_GL_SUPPORT_PIXEL_FLOAT16 = 46,
    TRQ_GL_SUPPORT_PIXEL_FLOAT32 = 47,
    TRQ_GL_SUPPORT_PIXEL_FLOAT_TARGET = 48,
    TRQ_GL_SUPPORT_FBO = 50,
    TRQ_GL_SUPPORT_PBUFFER_FLOAT_TARGET = 54,
    TRQ_GL_SUPPORT_VERSION_MAJOR = 75,
    TRQ_GL_SUPPORT_VERSION_MINOR = 76,
};

struct trq_gl_support {
    kiv_int32 word[TRQ_GL_SUPPORT_WORDS];
};
// The name the context records use for it.
using glcapabilities = trq_gl_support;

// The record of the process, zero-filled on first call, never freed.
trq_gl_support *trq_gl_support_get();
// Probes the current context into the record: 0 after filling it and at once
// when it is filled; 'INVP' for a null record or a null or empty string.
trq_err trq_gl_support_init(trq_gl_support *record, const char *extensions);
// Whether the list names the extension, as the probe reads names.
bool trq_gl_extension_supported(const char *list, const char *name);

// The probe with another name test; fills the record whatever word 0 says
// (for comparing tests on a driver's list).
typedef bool (*trq_gl_extension_test)(const char *list, const char *name);
void trq_gl_support_probe(trq_gl_support *record, const char *extensions, trq_gl_extension_test test);

// Registers the info class (once).
void trq_gl_info_classinit();
