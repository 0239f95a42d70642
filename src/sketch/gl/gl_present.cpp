// Presentation of a context's frame, its swap interval, and entry points
// looked up before any context exists.
#include <kiv/kiv_symbol.h>
#include <trqlib/trqlib.h>

#include "gl_context.h"
#include "gl_egl.h"
#include "gl_present.h"
#include "glext_table.h"

namespace {

// Presents a context record's frame and sets its swap interval, with two process-wide function
// pointers that can be replaced. trq_gl_context_swap calls g_present first, when one is set, and
// then either sends the captured frame to a matrix or swaps the record's surface through g_swap.
unsigned int egl_swap(EGLDisplay dpy, EGLSurface surface)
{
    return eglSwapBuffers(dpy, surface);
}

trq_gl_swapbuffers_fn g_swap = &egl_swap;
trq_gl_present_fn g_present = nullptr;

} // namespace

trq_gl_swapbuffers_fn trq_gl_set_swapbuffers(trq_gl_swapbuffers_fn f)
{
    trq_gl_swapbuffers_fn old = g_swap;
    // Null puts egl_swap back, so g_swap is never null and is called without a test.
    g_swap = f ? f : &egl_swap;
    return old;
}

void *trq_gl_sys_getprocaddress(void *parent, const char *name)
{
    if (!parent || !name)
        return nullptr;
    // EGL answers without a window of ours
    return gl_egl_lookup_entry(name);
}

trq_gl_present_fn trq_gl_set_present_hook(trq_gl_present_fn f)
{
    trq_gl_present_fn old = g_present;
    g_present = f;
    return old;
}

kiv_int32 trq_gl_context_swap(glcontext *rec)
{
    if (!rec)
        return 0;
    if (g_present)
        g_present(rec);
    if (rec->kind == GLCONTEXT_MATRIX) {
        kiv_symbol *name = trq_object_findregisteredbyptr(rec->target);
        kiv_atom a;
        trq_atom_setsym(&a, name ? name : gensym(""));
        trq_object_method_typed(rec->capture, gensym("tomatrix"), 1, &a, nullptr);
        // Only a check: the label is posted when GL has an error pending, and the answer stays 1
        // either way.
        trq_gl_report_error("error swapping offscreen matrix");
        return 1;
    }
    if (rec->dc == EGL_NO_SURFACE)
        return 0;
    return g_swap(gl_egl_display(), rec->dc) ? 1 : 0;
}

kiv_int32 trq_gl_context_swapinterval(glcontext *rec, kiv_int32 interval)
{
    if (!rec)
        return 0;
    if (!rec->swapinterval) {
        // The lookup needs a current context, so the record's is made current and is left so. A
        // failed lookup leaves the field null and is repeated at the next call.
        glcontext_setcurrent(rec);
        rec->swapinterval = glext_lookup("wglSwapIntervalEXT");
    }
    if (rec->swapinterval)
        reinterpret_cast<glext_fn<glext_slot::wglSwapIntervalEXT>::type>(rec->swapinterval)(interval);
    return 1;
}
