// GL context records: their creation over EGL, the engine's current record
// and its test, and the small GL utilities of the engine (error reports, the
// version test, blend factors, information strings, error codes, the set-up
// of the engine's private classes).
#pragma once

#include <EGL/egl.h>

#include <kiv/kiv_types.h>
#include <trqlib/trqlib.h>

#include <atomic>

#include "gl_pixelformat.h"
#include "gl_seams.h"
#include "glsupport.h"

struct glext_proctable;

// Target kinds.
inline constexpr kiv_int32 GLCONTEXT_WINDOW = 0, GLCONTEXT_MATRIX = 1, GLCONTEXT_PWINDOW = 2,
                           GLCONTEXT_NATIVE = 4;
// Request flags.
inline constexpr kiv_int32 GLCONTEXT_DOUBLEBUFFER = 1, GLCONTEXT_DEPTHBUFFER = 2, GLCONTEXT_ACCELERATED = 4,
                           GLCONTEXT_FSAA = 8, GLCONTEXT_STEREO = 32;

struct glcontext;

// What the context view asks creation for; creation clears the status word,
// and hands back the description it used (null after a failure).
struct glcontext_request {
    kiv_int32 flags;
    kiv_int32 kind;
    kiv_int32 status;
    glcontext *share;      // the record to share with, or null
    glpixelformat *format; // null: made from the flags
    void *nativewindow;    // kind 4: a glnativewindow
};

// One record per native context.
struct glcontext {
    void *native;                // 1. the EGL context; null once deleted
    EGLSurface dc;               // 2. the surface it draws on
    kiv_int32 *format;           // 3. the chosen config number, owned
    glext_proctable *proctable;  // 4. the record's own extension table
    glcapabilities *caps;        // 5. the support record (shared)
    const char *extensions;      // 6. GL_EXTENSIONS, not owned
    void *target;                // 7.
    kiv_int32 kind;              // 8.
    kiv_int32 flags;             // 9. the request flags it was made with
    void *owned;                 // 10. kind 2: the child window; kind 1: the internal matrix
    void *capture;               // 11. kind 1: the capture texture
    void *fbo;                   // 12. kind 1: the framebuffer object
    void *swapinterval;          // 13. looked up on first use
    float scale;                 // 14. device pixels per logical pixel
    kiv_int32 targets;           // colour targets a capture takes, 0 until read
};

glcontext *trq_gl_create_context(void *target, glcontext_request *request);
void glcontext_init(glcontext *rec, glpixelformat_work *work, void *target, kiv_int32 kind);
bool glcontext_destroy(glcontext *rec);
// The engine's current record, provided its native context is the calling
// thread's current one; null otherwise. Reads no record another thread may be
// freeing, changes nothing, and asks EGL nothing.
glcontext *glcontext_getcurrent();
bool glcontext_setcurrent(glcontext *rec);
glcapabilities *glcontext_getcaps();
bool glcontext_getcapabilities(glcapabilities **caps);
bool trq_gl_update_context(glcontext *rec);

// The GL error check: 0 with no record current (GL is not asked), else the
// error code after posting it ('EROR' for a code GL does not list).
trq_err trq_gl_report_error(const char *label);
trq_err trq_gl_report_error_for(void *object, const char *label);
void trq_gl_post_error(void *object, const char *fmt, ...) KIV_PRINTF(2, 3);
void trq_gl_debug_print(const char *fmt, ...) KIV_PRINTF(1, 2);
bool trq_gl_version_atleast(kiv_int32 major, kiv_int32 minor, kiv_int32 release);
kiv_uint32 trq_gl_blend_factor(kiv_int32 index);
trq_err trq_gl_errcode(kiv_int32 code);
// A number cut toward zero into 32 bits, saturated at the range's ends; NaN
// gives 0. The engine's one float-to-integer conversion.
kiv_int32 trq_gl_truncate(double v);
// An attribute getter's answer of n atoms: the caller's array when it holds
// n, else a new one; 0, or the error.
kiv_err trq_gl_answer_atoms(kiv_atom_long *ac, kiv_atom **av, kiv_atom_long n);
// The driver's information strings (null with no context current).
const char *trq_gl_get_extensions();
const char *trq_gl_get_glsl_version();
const char *trq_gl_get_renderer();
const char *trq_gl_get_vendor();
const char *trq_gl_get_version();
const char *trq_gl_get_glu_version();
// Registers the engine's private GL classes and makes its GL symbols.
void trq_gl_classes_init();
// Told after each class-init of that list, with the name of the class it
// registers; answers the watcher replaced (null: none). Tests follow the
// order with it.
typedef void (*trq_gl_classes_watch_fn)(const char *classname);
trq_gl_classes_watch_fn trq_gl_classes_set_watch(trq_gl_classes_watch_fn fn);

// The GL error read the check makes (glGetError unless replaced; null puts it
// back); answers the one it replaces. Tests count calls with it.
typedef unsigned int (*trq_gl_geterror_fn)();
trq_gl_geterror_fn trq_gl_set_geterror(trq_gl_geterror_fn f);
// One GL error, read as the check reads it.
unsigned int trq_gl_geterror();
// The words for the six classic GL error codes ("Invalid value"), or null.
const char *trq_gl_error_text(unsigned int code);
