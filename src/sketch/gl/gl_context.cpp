// GL context records over EGL: creation by target kind, filling, destruction,
// and the engine's current record with its test.
#include <GL/gl.h>

#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "fbo.h"
#include "gl_context.h"
#include "gl_egl.h"
#include "gl_present.h"
#include "glext_table.h"

namespace {

// The engine's current record and its native context, written together by
// the drawing thread. A reader compares the context with its own thread's
// before it touches the record: only the thread that has that context
// current gets the record, and only that thread frees it.
std::atomic<glcontext *> g_current{nullptr};
std::atomic<void *> g_current_native{nullptr};

// The native context is cleared first and published last, so a reader that loads it between these
// steps gets null and backs off. Storing the record first would let a reader pair the old context
// with the new record. Passing null leaves both pointers null.
void store_current(glcontext *rec)
{
    g_current_native.store(nullptr, std::memory_order_release);
    g_current.store(rec, std::memory_order_release);
    g_current_native.store(rec ? rec->native : nullptr, std::memory_order_release);
}

kiv_symbol *sym(const char *s)
{
    return gensym(s);
}

// The destination check of matrix targets: 2 dimensions, 4 planes of char,
// with data.
bool matrix_usable(void *m, trq_matrix_info *info)
{
    // A non-null answer from getinfo counts as a failure here, so the method's result is read as
    // an error code where zero means success.
    trq_matrix_info i{};
    if (!m || trq_object_method_imp(m, sym("getinfo"), 1, &i) != nullptr)
        return false;
    // The getdata answer is only tested for null; a matrix that describes itself correctly but has
    // no storage is still refused.
    if (i.dimcount != 2 || i.planecount != 4 || i.type != sym("char") || !trq_object_method_imp(m, sym("getdata"), 0))
        return false;
    if (info)
        *info = i;
    return true;
}

// Frees what a failed creation made and hands the request its fields back.
glcontext *fail(glpixelformat_work *work, glcontext_request *request, kiv_int32 kind, trq_err code)
{
    // Works at each stage of creation, because the work record starts zeroed and its members are
    // tested before they are freed. The context goes before the surface it was drawing on, and an
    // owned window goes last, after the surface made for it.
    if (work->native)
        gl_egl_destroy_context(work->native);
    gl_egl_destroy_surface(work->dc);
    if (work->format)
        trq_freebytes(work->format, sizeof(kiv_int32));
    // This also frees a description the caller supplied, which is why the request's pointer is set
    // to null below.
    glpixelformat_free(work->desc);
    if (work->attrs)
        trq_freebytes(work->attrs, kiv_atom_long(work->nattrs) * 4);
    // What is owned depends on the kind: the internal matrix for matrix targets, otherwise the
    // child window, which only the pwindow case creates.
    if (work->owned) {
        if (kind == GLCONTEXT_MATRIX)
            trq_object_free(work->owned);
        else
            trq_gl_destroy_window(work->owned);
    }
    request->status = kiv_int32(code);
    request->format = nullptr;
    return nullptr;
}

// Whether the native window is an X window (drawn as a window) rather than
// a pixel buffer of ours.
kiv_int32 drawable_of(const void *window)
{
    const auto *w = static_cast<const glnativewindow *>(window);
    return w && w->xwindow ? 0 : 2;
}

} // namespace

// Creation resolves the target to a native window or matrix, settles the pixel format, then makes
// the context and fills a record. Matrix targets leave this path early and reuse the current
// record. Each failure after the work record is set up goes through fail(), which releases the
// partial work and stores the error in the request's status.
glcontext *trq_gl_create_context(void *target, glcontext_request *request)
{
    if (!request)
        return nullptr;
    // A native request may come without a target, since its window is taken from the request
    // instead.
    if (!target && request->kind != GLCONTEXT_NATIVE) {
        object_error(nullptr, "trq.gl.context: NULL target");
        return nullptr;
    }
    trq_gl_sys_init();
    const kiv_int32 kind = request->kind;
    glpixelformat_work work{};
    work.flags = request->flags;
    // The config number lives in its own heap block because the finished record keeps the pointer;
    // glcontext_destroy frees it with this same size.
    work.format = static_cast<kiv_int32 *>(trq_getbytes(sizeof(kiv_int32)));
    if (!work.format)
        return fail(&work, request, kind, TRQ_ERR_OUT_OF_MEMORY);
    *work.format = 0;
    if (!request->format) {
        request->format = glpixelformat_new();
        if (!request->format) {
            object_error(nullptr, "trq.gl.context: unable to create new pixelformat: out of memory!");
            return fail(&work, request, kind, TRQ_ERR_OUT_OF_MEMORY);
        }
        glpixelformat_fromflags(request->format, request->flags);
    }
    // From here the work record holds the description. The request flags shaped it only if it was
    // made above; a supplied one keeps its own settings.
    work.desc = request->format;
    request->status = 0;

    glpixelformat *pf = work.desc;
    switch (kind) {
    case GLCONTEXT_WINDOW:
        work.window = trq_object_method_imp(target, sym("getnative_window"), 0);
        if (!work.window) {
            cpost("trq.gl.context: no window for new gl context!\n");
            return fail(&work, request, kind, TRQ_ERR_INVALID_PTR);
        }
        break;
    case GLCONTEXT_MATRIX: {
        if (!trq_object_method_imp(target, sym("class_trq_matrix"), 0)) {
            object_error(nullptr, "trq.gl.context: invalid matrix for offscreen context");
            return fail(&work, request, kind, TRQ_ERR_INVALID_PTR);
        }
        trq_matrix_info info{};
        if (!matrix_usable(target, &info))
            return fail(&work, request, kind, TRQ_ERR_INVALID_OBJECT);
        // The internal matrix is created from the target's own info, so it has the same
        // dimensions, plane count and type. It must pass the same test before it is used.
        work.owned = trq_object_new_imp(sym("trq_matrix"), 1, &info);
        if (!matrix_usable(work.owned, nullptr))
            return fail(&work, request, kind, TRQ_ERR_INVALID_OBJECT);
        pf->drawable = 1;
        pf->texture_format = 4;
        pf->colorbits = 32;
        pf->doublebuffer = 0;
        pf->accelerated = 0;
        break;
    }
    case GLCONTEXT_PWINDOW: {
        // The target leads to its box, and the box to the native parent window. A missing link at
        // either step ends creation.
        void *box = trq_object_method_imp(target, sym("get_kiv_obj"), 0);
        if (!box) {
            object_error(nullptr, "trq.gl.context: no kiv object for trq.pwindow!");
            return fail(&work, request, kind, TRQ_ERR_INVALID_PTR);
        }
        void *parent = trq_object_method_imp(box, sym("nativeparentwind"), 0);
        if (!parent) {
            object_error(nullptr, "trq.gl.context: no window for new gl context!");
            return fail(&work, request, kind, TRQ_ERR_INVALID_PTR);
        }
        work.owned = trq_gl_create_window(parent, box);
        if (!work.owned) {
            object_error(nullptr, "trq.gl.context: could not create subwindow for new gl context!");
            return fail(&work, request, kind, TRQ_ERR_INVALID_PTR);
        }
        // The child window is both drawn on and owned: window serves the format steps, while owned
        // makes fail() or the record destroy it.
        work.window = work.owned;
        break;
    }
    case GLCONTEXT_NATIVE:
        work.window = request->nativewindow;
        if (!work.window) {
            object_error(nullptr, "trq.gl.context: no device for new gl context!");
            return fail(&work, request, kind, TRQ_ERR_INVALID_PTR);
        }
        break;
    default:
        return fail(&work, request, kind, TRQ_ERR_INVALID_PTR);
    }
    if (kind != GLCONTEXT_MATRIX) {
        // headless, the native window is a pixel buffer of ours
        pf->drawable = drawable_of(work.window);
        pf->texture_format = 4;
    }

    if (kind == GLCONTEXT_MATRIX) {
        // the record current now (the view's own native-window record) is
        // taken over for the matrix
        glcontext *cur = g_current.load(std::memory_order_acquire);
        // This test comes before anything is copied from the current record, so a failure here
        // cannot make fail() destroy a context that is still in use.
        if (!cur || !cur->native)
            return fail(&work, request, kind, TRQ_ERR_GENERIC);
        // The placeholder number is released because the current record's own format block is
        // carried over in its place.
        trq_freebytes(work.format, sizeof(kiv_int32));
        work.format = cur->format;
        work.native = cur->native;
        work.dc = cur->dc;
        // glcontext_init stores a new table without freeing the one before it, so the old table
        // has to go first.
        glext_freeproctable(cur->proctable);
        cur->proctable = nullptr;
        glcontext_init(cur, &work, target, kind);
        request->format = work.desc;
        return cur;
    }

    glpixelformat_select(&work);
    if (work.attrs)
        trq_freebytes(work.attrs, kiv_atom_long(work.nattrs) * 4);
    work.attrs = nullptr;
    // A list of two entries or fewer is treated as a failure, the same as a nonzero result.
    if (glpixelformat_attributes(pf, &work.attrs, &work.nattrs) != 0 || work.nattrs <= 2)
        return fail(&work, request, kind, glpixelformat_failure());
    if (glpixelformat_relax(&work) != 0)
        return fail(&work, request, kind, TRQ_ERR_GENERIC);
    // Zero is the value the block was given at the start, so it means that no config was chosen.
    if (!*work.format)
        return fail(&work, request, kind, glpixelformat_failure());
    if (!pf->accelerated)
        object_post(nullptr, "trq.gl.context: using software renderer.");
    if (glpixelformat_set(&work) != 0)
        return fail(&work, request, kind, TRQ_ERR_GENERIC);
    work.native = gl_egl_create_context(*work.format, request->share ? request->share->native : EGL_NO_CONTEXT);
    if (!work.native) {
        const EGLint code = eglGetError();
        object_error(nullptr, "trq.gl.context: wglCreateContext failed - %d (%s)", code, gl_egl_error_name(code));
        object_error(nullptr, "Please make sure that your monitor is set to 32 bit resolution.");
        return fail(&work, request, kind, TRQ_ERR_GENERIC);
    }
    // The context must be current before the GL calls below and before glcontext_init, which reads
    // the extension string from it.
    if (!gl_egl_makecurrent(work.dc, work.native)) {
        const EGLint code = eglGetError();
        object_error(nullptr, "trq.gl.context: wglMakeCurrent failed - %d (%s)", code, gl_egl_error_name(code));
        return fail(&work, request, kind, TRQ_ERR_GENERIC);
    }
    if (pf->samples)
        glEnable(0x809D); // GL_MULTISAMPLE
    else
        glDisable(0x809D);
    trq_gl_report_error("trq_gl_create_context: multisamples");
    const GLenum buffer = pf->doublebuffer ? GL_BACK : GL_FRONT;
    glDrawBuffer(buffer);
    glReadBuffer(buffer);
    trq_gl_report_error("trq_gl_create_context: read/draw buffer");

    trq_freebytes(work.attrs, kiv_atom_long(work.nattrs) * 4);
    // Cleared so that fail() does not free the list a second time if the record cannot be
    // allocated.
    work.attrs = nullptr;
    auto *rec = static_cast<glcontext *>(trq_getbytes(sizeof(glcontext)));
    if (!rec) {
        // Unbound before fail() destroys it, since EGL puts off destroying a context while it is
        // current on a thread.
        gl_egl_makecurrent(EGL_NO_SURFACE, EGL_NO_CONTEXT);
        return fail(&work, request, kind, TRQ_ERR_OUT_OF_MEMORY);
    }
    *rec = glcontext{};
    glcontext_init(rec, &work, target, kind);
    store_current(rec);
    request->format = work.desc;
    return rec;
}

// Fills a new record, or refills the current one for a matrix, and overwrites pointers without
// freeing what they held. The native context must already be current on the calling thread.
void glcontext_init(glcontext *rec, glpixelformat_work *work, void *target, kiv_int32 kind)
{
    if (!rec || !work)
        return;
    rec->native = work->native;
    rec->dc = work->dc;
    rec->format = work->format;
    rec->target = target;
    rec->kind = kind;
    rec->flags = work->flags;
    rec->capture = nullptr;
    rec->fbo = nullptr;
    // Only these two kinds hand an object to the record; for the others glcontext_destroy has no
    // window or matrix to release.
    rec->owned = kind == GLCONTEXT_PWINDOW || kind == GLCONTEXT_MATRIX ? work->owned : nullptr;
    rec->swapinterval = nullptr;
    rec->scale = 1.0f;
    rec->targets = 0;
    rec->extensions = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
    rec->proctable = glext_newproctable();
    rec->caps = trq_gl_support_get();
    trq_gl_support_init(rec->caps, rec->extensions);
    // A matrix record is already the current one and keeps its context, so it gets a framebuffer
    // object of the matrix's size instead of being made current.
    if (kind == GLCONTEXT_MATRIX) {
        trq_matrix_info info{};
        trq_object_method_imp(target, sym("getinfo"), 1, &info);
        trq_gl_fbo *fbo = trq_gl_fbo_new();
        if (fbo)
            trq_glfbo_setup_matrix(fbo, info.dim[0], info.dim[1]);
        rec->fbo = fbo;
    } else {
        glcontext_setcurrent(rec);
    }
    glext_initprocs();
}

bool glcontext_destroy(glcontext *rec)
{
    if (!rec)
        return true;
    // the matrix objects go while the context is still current
    if (rec->fbo)
        trq_object_free(rec->fbo);
    if (rec->capture)
        trq_object_free(rec->capture);
    if (rec->kind == GLCONTEXT_MATRIX && rec->owned)
        trq_object_free(rec->owned);
    rec->fbo = rec->capture = nullptr;
    // The current pointers are cleared before the context and record are freed, so
    // glcontext_getcurrent cannot hand out a dead record.
    if (g_current.load(std::memory_order_acquire) == rec)
        store_current(nullptr);
    gl_egl_destroy_context(rec->native);
    rec->native = nullptr;
    // every kind's surface is the record's own, the pixel buffer of a native
    // window too
    gl_egl_destroy_surface(rec->dc);
    rec->dc = EGL_NO_SURFACE;
    // The child window outlives the surface that was drawing on it, hence its place after the
    // surface's destruction.
    if (rec->kind == GLCONTEXT_PWINDOW)
        trq_gl_destroy_window(rec->owned);
    glext_freeproctable(rec->proctable);
    if (rec->format)
        trq_freebytes(rec->format, sizeof(kiv_int32));
    trq_freebytes(rec, sizeof(glcontext));
    return true;
}

glcontext *glcontext_getcurrent()
{
    void *native = g_current_native.load(std::memory_order_acquire);
    if (!native || native != gl_egl_thread_context())
        return nullptr;
    glcontext *rec = g_current.load(std::memory_order_acquire);
    // The record is checked against the context loaded earlier, in case the pair was replaced
    // between the two loads.
    return rec && rec->native == native ? rec : nullptr;
}

bool glcontext_setcurrent(glcontext *rec)
{
    store_current(rec);
    if (!rec)
        return gl_egl_makecurrent(EGL_NO_SURFACE, EGL_NO_CONTEXT);
    // Rebinding is skipped when this context is already current.
    if (gl_egl_sync_current() == rec->native)
        return true;
    return gl_egl_makecurrent(rec->dc, rec->native);
}

glcapabilities *glcontext_getcaps()
{
    glcontext *rec = g_current.load(std::memory_order_acquire);
    return rec ? rec->caps : nullptr;
}

// With no current record, *caps keeps what the caller put there, so it must be set to null or a
// valid support record beforehand. The result is true only once that support record is marked
// initialised.
bool glcontext_getcapabilities(glcapabilities **caps)
{
    if (!caps)
        return false;
    if (glcontext *rec = g_current.load(std::memory_order_acquire))
        *caps = rec->caps;
    return *caps && (*caps)->word[TRQ_GL_SUPPORT_INITIALISED] != 0;
}

bool trq_gl_update_context(glcontext *rec)
{
    // Only pwindow records have a child window to move; for the rest there is nothing to do, which
    // counts as success.
    if (!rec || rec->kind != GLCONTEXT_PWINDOW || !rec->native)
        return true;
    if (!rec->owned) {
        object_error(nullptr, "trq_gl_update_context: no HWND for trq.pwindow!");
        return false;
    }
    kiv_atom_long r[4] = {0, 0, 0, 0};
    trq_attr_getlong_array(rec->target, sym("patch_rect"), 4, r);
    const float s = rec->scale;
    // Both edges are scaled and cut to whole pixels, and the size is their difference, so
    // adjoining boxes meet without gaps. At scale 1.5, x 1 and width 3 give left 1, right 6 and
    // width 5; scaling the width alone would give 4 and stop a pixel short of a neighbour starting
    // at 6.
    const int left = int(float(r[0]) * s), top = int(float(r[1]) * s);
    const int width = int(float(r[0] + r[2]) * s) - left, height = int(float(r[1] + r[3]) * s) - top;
    gl_x11_move_window(rec->owned, left, top, width, height);
    return true;
}
