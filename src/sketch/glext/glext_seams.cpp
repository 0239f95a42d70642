// Stand-ins for the GL context records: the engine's current record, its
// test against the thread's current EGL context, and the GL error check.
#include <kiv/kiv_post.h>

#include <EGL/egl.h>
#include <GL/gl.h>

#include <atomic>

#include "glext_seams.h"

namespace {

// Keeps one process-wide pointer to the current record and answers it only while the calling
// thread's EGL context matches that record's native handle. The error check passes the same test
// first, so without a match it makes no GL call. The record is borrowed: nothing here frees it.
std::atomic<glcontext *> g_current{nullptr};

} // namespace

glcontext *glcontext_getcurrent()
{
    glcontext *rec = g_current.load(std::memory_order_relaxed);
    // With no context current EGL answers EGL_NO_CONTEXT, which is null, so without the native
    // test a deleted record would count as a match.
    if (!rec || !rec->native || eglGetCurrentContext() != static_cast<EGLContext>(rec->native))
        return nullptr;
    return rec;
}

void glcontext_stub_setcurrent(glcontext *rec)
{
    g_current.store(rec, std::memory_order_relaxed);
}

kiv_int32 trq_gl_report_error(const char *label)
{
    if (!glcontext_getcurrent())
        return 0;
    GLenum err = glGetError();
    const char *what = nullptr;
    switch (err) {
    case GL_NO_ERROR:
        return 0;
    case GL_INVALID_ENUM:
        what = "Invalid enumeration";
        break;
    case GL_INVALID_VALUE:
        what = "Invalid value";
        break;
    case GL_INVALID_OPERATION:
        what = "Invalid operation";
        break;
    case GL_STACK_OVERFLOW:
        what = "Stack overflow";
        break;
    case GL_STACK_UNDERFLOW:
        what = "Stack underflow";
        break;
    case GL_OUT_OF_MEMORY:
        what = "Out of memory";
        break;
    case GL_INVALID_FRAMEBUFFER_OPERATION:
        what = "Invalid Framebuffer Operation";
        break;
    }
    // A code outside the cases posts nothing but is still returned.
    if (what)
        object_post(nullptr, "%s: GL Error: %s", label, what);
    return kiv_int32(err);
}
