// The context view class: building its context with fall-backs, sharing with
// the hidden root, current context, reshape, swap, events, description and
// the pick ray.
#include <GL/gl.h>
#include <GL/glext.h>

#include <kiv/kiv_defer.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include <cmath>
#include <cstring>

#include "gl_present.h"
#include "gl_view.h"
#include "glext_table.h"
#include "scenegraph.h"

namespace {

// The engine allocates sizeof(View) bytes with its object header in front. The attributes are
// registered by offsetof, and set_rebuilding writes through such offsets, so moving a field
// between canrebuild and allow_hi_res, or out of that span, has effects beyond this struct.
struct View {
    kiv_object header;
    // Null while the view has no context; view_make_current and view_swap then have view_check
    // build one.
    glcontext *rec;
    // Raised in a new view, on attach, by update and by a deferred attribute change; view_rebuild
    // clears it once it has a context.
    kiv_atom_long needs_rebuild;
    // The latest event of each sort. The get_..._info methods hand out pointers to these, so the
    // next event overwrites what a listener reads and the pointers die with the view.
    glview_eventinfo mouse, wheel, key;
    // attributes, in their declaration order
    kiv_atom_long canrebuild, doublebuffer, fsaa, depthbuffer, stereo, sync, shared, idlemouse, mousewheel;
    kiv_symbol *name;
    // A set ownerreshape makes view_reshape leave the viewport to the owner. freeing is raised at
    // the start of view_free.
    kiv_atom_long ownerreshape, freeing;
    kiv_symbol *shared_context;
    float scalefactor;
    kiv_atom_long allow_hi_res;
    // Left, top, width and height, before scalefactor is applied.
    kiv_int32 frame[4];
    // Keyed by view name. Each view has a table, but it is the root view's that records who shares
    // with it.
    kiv_hashtab *sharers;
    // A pwindow, window or matrix set by attach. While a matrix view builds its native context,
    // this points at the root window for a moment.
    void *target;
    // One of the GLCONTEXT_ kinds, or -1 until a target is attached.
    kiv_int32 kind;
    void *patcher;
    // The first three guard against re-entry: reshaping stops a nested view_reshape, building
    // stops view_check from starting a second build, and destroying turns view_make_current into a
    // no-op. fbcomplete tells whether the framebuffer can be drawn to, as view_reshape last found
    // it.
    bool reshaping, building, destroying, fbcomplete;
    // Used for native contexts only. A matrix view takes it from the root window when none was
    // set.
    void *nativewindow;
};

kiv_class *g_class = nullptr;
kiv_linklist *g_views = nullptr;
void *g_root_window = nullptr;
// Looked up by the root window's name, not created here. view_free clears it, so it doesn't
// outlive the view.
View *g_root_view = nullptr;
// Stays true after trq_gl_root_free, so a root made again doesn't install a second quit handler.
bool g_quittask = false;

kiv_symbol *sym(const char *s)
{
    return gensym(s);
}

// Carries an error code in the pointer-sized return value of a method. Code 0 becomes null, which
// is why methods that succeed return nullptr.
void *code(trq_err e)
{
    return reinterpret_cast<void *>(kiv_ptr_int(e));
}

// Null, the symbol "nothing" and the empty symbol all mean that no name is set.
bool is_nothing(kiv_symbol *s)
{
    return !s || s == sym("nothing") || !*s->name;
}

trq_err view_rebuild(View *x);
trq_err view_destroy(View *x);
trq_err view_make_current(View *x);
trq_err view_reshape(View *x);
bool view_is_valid(View *x);

// The drawing context (scenegraph) bound to the view's name, or null.
trq_gl_scenegraph *drawing_context(View *x)
{
    return is_nothing(x->name) ? nullptr : trq_gl_scenegraph_get(x->name);
}

// Turns the attributes into creation flags. A new view, with doublebuffer and depthbuffer at 1 and
// fsaa and stereo at 0, asks for 5 | GLCONTEXT_DEPTHBUFFER.
kiv_int32 request_flags(const View *x)
{
    kiv_int32 f = x->doublebuffer ? 5 : 4;
    if (x->depthbuffer > 0)
        f |= GLCONTEXT_DEPTHBUFFER;
    if (x->fsaa > 0)
        f |= GLCONTEXT_FSAA;
    if (x->stereo > 0)
        f |= GLCONTEXT_STEREO;
    return f;
}

// One creation attempt; the description it made is not kept.
glcontext *create(View *x, glcontext_request *req, kiv_int32 flags)
{
    req->flags = flags;
    req->format = nullptr;
    glcontext *rec = trq_gl_create_context(x->target, req);
    // Freed after success and failure alike. Nulling the pointer keeps the next attempt, which
    // reuses the same request, from seeing a freed description.
    glpixelformat_free(req->format);
    req->format = nullptr;
    return rec;
}

// Makes the root window once and then finds the view registered under its name. If the view isn't
// found, the window is kept, and the next call goes straight to the lookup.
bool make_root()
{
    if (g_root_view)
        return true;
    if (!g_root_window) {
        if (!trq_class_findbyname(sym("trq_gl_window_sketch")))
            trq_gl_window_classinit();
        g_root_window = trq_object_new_imp(sym("trq_gl_window_sketch"), 0);
        if (!g_root_window)
            return false;
        if (!g_quittask) {
            g_quittask = true;
            quittask_install([](void *) { trq_gl_root_free(); }, nullptr);
        }
    }
    kiv_symbol *name = trq_attr_getsym(g_root_window, sym("name"));
    auto *v = static_cast<View *>(is_nothing(name) ? nullptr : trq_object_findregistered(name));
    if (!v || trq_object_classname(v) != sym("trq_gl_context_view_sketch"))
        return false;
    // Set before view_make_current, because building the root's context runs view_rebuild, which
    // calls make_root again for a shared view. The early return at the top then ends the
    // recursion.
    g_root_view = v;
    view_make_current(v);
    // From here on view_rebuild leaves the root alone, so a rebuild can't replace the context
    // others share with. It has to follow view_make_current, whose build needs canrebuild.
    v->canrebuild = 0;
    trq_attr_setlong(g_root_window, sym("visible"), 0);
    return true;
}

// Clears a new context black (colour and depth when valid) and presents it.
trq_err clear_new(View *x)
{
    if (!x->rec)
        return TRQ_ERR_INVALID_OBJECT;
    // Reshape comes first because it sets the viewport and fbcomplete, and view_is_valid below
    // reads the latter. An invalid view skips only the clear; the flush and swap still happen.
    if (trq_err e = view_reshape(x))
        return e;
    glcontext_setcurrent(x->rec);
    glClearColor(0, 0, 0, 1);
    if (view_is_valid(x))
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFlush();
    trq_gl_context_swap(x->rec);
    trq_gl_report_error("clearing context view");
    return 0;
}

// Replaces the context: drops the old one, settles whom to share with, tries to create with fewer
// and fewer features, then prepares the target for its kind. A view with canrebuild 0 gets 0 back
// even if it has no context, so callers that need one must also test rec.
trq_err view_rebuild(View *x)
{
    if (!x->canrebuild)
        return 0;
    if (trq_err e = view_destroy(x))
        return e;
    if (x->shared || x->kind == GLCONTEXT_MATRIX)
        make_root();
    // A matrix view is built in two rounds. It poses as a native view on the root window and calls
    // view_rebuild once more; that inner call stops at the GLCONTEXT_NATIVE case with its context
    // in rec. Kind and target are put back even on failure, and the outer call then makes the
    // matrix request.
    if (x->kind == GLCONTEXT_MATRIX) {
        // a native context of the view's own on the root window's surface first
        if (!x->nativewindow && g_root_window)
            x->nativewindow = trq_object_method_imp(g_root_window, sym("getnative_window"), 0);
        if (!x->nativewindow)
            return TRQ_ERR_GENERIC;
        void *matrix = x->target;
        x->kind = GLCONTEXT_NATIVE;
        x->target = g_root_window;
        // Stays set after the inner call, so the matrix request below shares with the root too.
        x->shared = 1;
        const bool building = x->building;
        x->building = false;
        const trq_err e = view_rebuild(x);
        x->kind = GLCONTEXT_MATRIX;
        x->building = true;
        x->target = matrix;
        if (e || !x->rec) {
            x->building = building;
            return e ? e : TRQ_ERR_GENERIC;
        }
        x->building = building;
    }
    glcontext_request req{};
    req.kind = x->kind;
    // Naming another view doesn't share with it directly. Both views are marked as shared and so
    // meet in the root's share group.
    if (!is_nothing(x->shared_context)) {
        void *other = trq_object_findregistered(x->shared_context);
        if (other && trq_object_classname(other) == sym("trq_gl_context_view_sketch")) {
            x->shared = 1;
            // Goes through the attribute rather than the field, so that set_rebuilding can queue a
            // rebuild of the other view if its value changes.
            trq_attr_setlong(other, sym("shared"), 1);
            make_root();
        }
    }
    // The root can't share with itself. If the root has no context, this is reported and the new
    // context is made without sharing.
    if (x->shared && g_root_view && g_root_view != x) {
        if (g_root_view->rec)
            req.share = g_root_view->rec;
        else
            object_error(nullptr, "ERROR CREATING SHARED CONTEXT");
    }
    // A matrix request is made with the view's native context from the first round current; the
    // other kinds start with no context current.
    if (x->kind == GLCONTEXT_MATRIX)
        glcontext_setcurrent(x->rec);
    else
        glcontext_setcurrent(nullptr);
    if (x->kind == GLCONTEXT_NATIVE)
        req.nativewindow = x->nativewindow;

    // The flags carry over from one attempt to the next, so a dropped feature stays dropped, and a
    // step is skipped when its attribute is off. With all features on there are up to five
    // attempts: everything, without stereo, without fsaa as well, without depth as well, and last
    // GLCONTEXT_ACCELERATED alone. A new view's defaults leave three: everything, without depth,
    // and the last.
    kiv_int32 flags = request_flags(x);
    glcontext *rec = create(x, &req, flags);
    if (!rec && x->kind == GLCONTEXT_WINDOW && x->target &&
        trq_attr_getlong(x->target, sym("visible")) == 0) {
        // showing the window once makes its native window
        trq_attr_setlong(x->target, sym("visible"), 1);
        trq_attr_setlong(x->target, sym("visible"), 0);
        // rec was null after view_destroy, so it is set here only if toggling visible led back
        // into this view and built the context. That one is kept, and no further attempt is made.
        return x->rec ? 0 : TRQ_ERR_GENERIC;
    }
    if (!rec && x->stereo) {
        object_error(nullptr, "warning: couldn't create context, trying without stereo");
        flags &= ~GLCONTEXT_STEREO;
        rec = create(x, &req, flags);
    }
    if (!rec && x->fsaa) {
        object_error(nullptr, "warning: couldn't create context, trying without fsaa");
        flags &= ~(GLCONTEXT_FSAA | GLCONTEXT_STEREO);
        rec = create(x, &req, flags);
    }
    if (!rec && x->depthbuffer) {
        object_error(nullptr, "warning: couldn't create context, trying without depthbuffer");
        flags &= ~(GLCONTEXT_DEPTHBUFFER | GLCONTEXT_FSAA | GLCONTEXT_STEREO);
        rec = create(x, &req, flags);
    }
    if (!rec && x->doublebuffer) {
        object_error(nullptr, "warning: couldn't create context, trying without double buffering");
        flags = GLCONTEXT_ACCELERATED;
        rec = create(x, &req, flags);
    }
    if (!rec)
        return TRQ_ERR_GENERIC;
    x->rec = rec;
    rec->scale = x->scalefactor;
    x->needs_rebuild = 0;
    // Lets trq_gl_contexts_share find the view by name. A matrix view needs no entry here, since
    // its inner native round has already made one.
    if (x->shared && x->kind != GLCONTEXT_MATRIX && g_root_view && g_root_view != x && g_root_view->sharers)
        hashtab_storelong(g_root_view->sharers, x->name, 1);

    switch (x->kind) {
    // The outer matrix call carries on from here, so nothing is cleared, presented or made current
    // yet.
    case GLCONTEXT_NATIVE:
        return 0;
    case GLCONTEXT_PWINDOW:
        // view_destroy left fbcomplete false, so it is true after this call only if update_frame
        // led to a view_reshape that found the framebuffer complete. Otherwise 1 says the target
        // isn't ready, while the new context stays in rec.
        trq_object_method_imp(x->target, sym("update_frame"), 0);
        if (!x->fbcomplete)
            return trq_err(1);
        [[fallthrough]];
    case GLCONTEXT_WINDOW:
        if (trq_err e = clear_new(x))
            return e;
        break;
    case GLCONTEXT_MATRIX: {
        trq_matrix_info info{};
        trq_object_method_imp(x->target, sym("getinfo"), 1, &info);
        // the capture texture, once its class is there
        if (trq_class_findbyname(sym("trq_gl_texture_sketch"))) {
            void *tex = trq_object_new_imp(sym("trq_gl_texture_sketch"), 1, x->name);
            // Failing to make the texture isn't an error: view_make_current accepts a matrix
            // context without one and begins no capture.
            if (tex) {
                rec->capture = tex;
                trq_attr_setlong(tex, sym("autoclear"), 0);
                trq_attr_setlong(tex, sym("adapt"), 0);
                const kiv_atom_long dim[2] = {info.dim[0], info.dim[1]};
                trq_attr_setlong_array(tex, sym("dim"), 2, dim);
            }
        }
        break;
    }
    default:
        break;
    }
    // For a matrix view with a texture this also begins a capture, which stays open until leave
    // ends it.
    return view_make_current(x);
}

// Tells listeners, destroys the context and forgets it. A view without a context returns 0 at
// once, so repeated calls are harmless. The attributes and target stay, and the next use can build
// a new context.
trq_err view_destroy(View *x)
{
    if (!x->rec)
        return 0;
    glcontext *rec = x->rec;
    // Current while dest_closing goes out, so whoever hears it can still delete GL objects that
    // live in this context.
    glcontext_setcurrent(rec);
    // A listener that calls make_current during the notification gets 0 and doesn't start a new
    // build.
    x->destroying = true;
    trq_object_notify(x, sym("dest_closing"), nullptr);
    // Copied because rec is gone after glcontext_destroy, and the kind decides on both sides of
    // that call: a matrix context stays current while it is destroyed, the others are released
    // first.
    const kiv_int32 kind = rec->kind;
    if (kind != GLCONTEXT_MATRIX)
        glcontext_setcurrent(nullptr);
    glcontext_destroy(rec);
    if (kind == GLCONTEXT_MATRIX)
        glcontext_setcurrent(nullptr);
    if (g_root_view && g_root_view != x && g_root_view->sharers && !is_nothing(x->name))
        hashtab_chuckkey(g_root_view->sharers, x->name);
    // Null makes the next view_make_current or view_swap build again. Clearing fbcomplete forces
    // the new framebuffer to be checked anew.
    x->rec = nullptr;
    x->fbcomplete = false;
    x->destroying = false;
    return 0;
}

// Builds the record make_current and swap need: 0, 1 (target not ready) or 2.
trq_err view_check(View *x)
{
    if (!x->target && x->kind != GLCONTEXT_NATIVE)
        return trq_err(2);
    // A nested call during a build is answered with 0 although there may be no context yet, which
    // is why view_make_current tests rec again afterwards.
    if (x->building)
        return 0;
    // A hidden pwindow, or one whose box has no native parent window, can't carry a context yet.
    // That is the "not ready" answer 1, and no build is tried.
    if (x->kind == GLCONTEXT_PWINDOW) {
        if (!trq_object_method_imp(x->target, sym("getvisible"), 0))
            return trq_err(1);
        void *box = trq_object_method_imp(x->target, sym("get_kiv_obj"), 0);
        if (!box || !trq_object_method_imp(box, sym("nativeparentwind"), 0))
            return trq_err(1);
    }
    x->building = true;
    const trq_err e = view_rebuild(x);
    x->building = false;
    if (!e && x->kind == GLCONTEXT_PWINDOW) {
        trq_object_method_imp(x->target, sym("get_frame"), 4, &x->frame[0], &x->frame[1], &x->frame[2],
                              &x->frame[3]);
        view_reshape(x);
    }
    // Build failures are folded into 2: even the 1 that view_rebuild gives for an incomplete
    // framebuffer comes out as 2. A view that may not rebuild and has no context ends here as
    // well.
    return e || !x->rec ? trq_err(2) : 0;
}

// Builds the context if there is none and makes it current. Answers 0 when done, 1 when the
// pwindow isn't ready and 2 for other failures.
trq_err view_make_current(View *x)
{
    if (x->destroying)
        return 0;
    if (!x->target && x->kind != GLCONTEXT_NATIVE)
        return trq_err(2);
    // update_frame goes first because it can lead to a reshape that refreshes fbcomplete, which is
    // tested right after.
    if (x->kind == GLCONTEXT_PWINDOW) {
        trq_object_method_imp(x->target, sym("update_frame"), 0);
        if (x->rec && !x->fbcomplete)
            return trq_err(1);
    }
    if (!x->rec)
        if (trq_err e = view_check(x))
            return e;
    // view_check also answers 0 when a build is already under way, so success alone doesn't prove
    // there is a context.
    if (!x->rec)
        return trq_err(2);
    if (x->rec->kind == GLCONTEXT_MATRIX) {
        if (!glcontext_setcurrent(x->rec))
            return trq_err(2);
        // no capture texture yet: nothing to begin
        if (!x->rec->capture)
            return 0;
        return trq_object_method_imp(x->rec->capture, sym("begin_capture"), 0) ? trq_err(2) : 0;
    }
    if (glcontext_getcurrent() != x->rec && !glcontext_setcurrent(x->rec))
        return trq_err(2);
    return 0;
}

// Brings the frame, capture texture, viewport and fbcomplete in line with the target, then tells
// listeners. Always returns 0; whether the framebuffer is usable is left in fbcomplete.
trq_err view_reshape(View *x)
{
    // The messages sent below can lead back here; the nested call does nothing and the outer one
    // finishes the work.
    if (x->reshaping)
        return 0;
    x->reshaping = true;
    // A matrix has no place on screen, so its frame starts at 0, 0 and takes the matrix's first
    // two dimensions. The capture texture follows the same size.
    if (x->kind == GLCONTEXT_MATRIX && x->target) {
        trq_matrix_info info{};
        trq_object_method_imp(x->target, sym("getinfo"), 1, &info);
        x->frame[0] = x->frame[1] = 0;
        x->frame[2] = info.dim[0];
        x->frame[3] = info.dim[1];
        if (x->rec && x->rec->capture) {
            const kiv_atom_long dim[2] = {info.dim[0], info.dim[1]};
            trq_attr_setlong_array(x->rec->capture, sym("dim"), 2, dim);
        }
    }
    if (!x->ownerreshape && x->rec) {
        trq_gl_update_context(x->rec);
        glcontext_setcurrent(x->rec);
        if (x->kind == GLCONTEXT_PWINDOW) {
            // A pwindow draws into a framebuffer object, which has to be complete before use. If
            // the driver lacks the checking function, it counts as incomplete and the viewport
            // isn't touched.
            auto status = glext_proc<glext_slot::glCheckFramebufferStatusEXT>();
            x->fbcomplete = status && status(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
        } else {
            x->fbcomplete = true;
        }
        if (x->fbcomplete) {
            // The frame is scaled to pixels and the fraction cut off: a frame of 10, 20, 101, 50
            // at scale 1.5 gives the viewport 15, 30, 151, 75.
            const float s = x->scalefactor;
            glViewport(GLint(float(x->frame[0]) * s), GLint(float(x->frame[1]) * s), GLsizei(float(x->frame[2]) * s),
                       GLsizei(float(x->frame[3]) * s));
        }
    }
    // Sent even when there is no context yet; views on a pwindow send none.
    if (x->kind != GLCONTEXT_PWINDOW)
        trq_object_notify(x, sym("reshape"), nullptr);
    x->reshaping = false;
    return 0;
}

// Presents what was drawn, building the context first if needed. Listeners hear "swap" only after
// the presenting succeeded.
trq_err view_swap(View *x)
{
    if (!x->target)
        return trq_err(2);
    if (!x->rec)
        if (trq_err e = view_check(x))
            return e;
    // Passed on at each swap, so a changed sync takes effect without a rebuild.
    trq_gl_context_swapinterval(x->rec, kiv_int32(x->sync));
    // A single-buffered view has no back buffer to swap; flushing is enough to get the drawing
    // out.
    if (!x->doublebuffer)
        glFlush();
    else if (!trq_gl_context_swap(x->rec))
        return trq_err(2);
    trq_object_notify(x, sym("swap"), nullptr);
    return 0;
}

// Only window and pwindow views can be visible; matrix, native and unattached views answer false.
bool view_is_visible(View *x)
{
    if (!x->target)
        return false;
    if (x->kind == GLCONTEXT_WINDOW)
        return trq_attr_getlong(x->target, sym("visible")) != 0;
    if (x->kind == GLCONTEXT_PWINDOW)
        return trq_attr_getlong(x->target, sym("glvisible")) != 0;
    return false;
}

bool view_is_valid(View *x)
{
    if (!x->target)
        return false;
    // A matrix is drawn off screen, so having one as target is enough.
    if (x->kind == GLCONTEXT_MATRIX)
        return true;
    if (view_is_visible(x) && x->fbcomplete)
        return true;
    // a drawing context of the view's name reports for it
    return drawing_context(x) != nullptr;
}

// The view's methods as the engine's objects call them.
void *m_rebuild(View *x)
{
    return code(view_rebuild(x));
}

void *m_destroy(View *x)
{
    return code(view_destroy(x));
}

// Compares the wanted features with those of the present context and only raises needs_rebuild; it
// doesn't rebuild. Without a context the flags count as 0, so any feature that is switched on is a
// difference.
void *m_update(View *x)
{
    const kiv_int32 have = x->rec ? x->rec->flags : 0;
    // Both sides are reduced to on or off: fsaa 4 against a set bit is no difference, fsaa 4
    // against a clear bit is one.
    const auto differs = [have](kiv_atom_long on, kiv_int32 bit) { return (on != 0) != ((have & bit) != 0); };
    if (differs(x->doublebuffer, GLCONTEXT_DOUBLEBUFFER) || differs(x->depthbuffer, GLCONTEXT_DEPTHBUFFER) ||
        differs(x->stereo, GLCONTEXT_STEREO) || differs(x->fsaa, GLCONTEXT_FSAA))
        x->needs_rebuild = 1;
    return nullptr;
}

void *m_reshape(View *x)
{
    return code(view_reshape(x));
}

// Takes the kind from the target's class and refuses other classes before anything is changed. The
// old context isn't touched here; the view is only marked for a rebuild.
void *m_attach(View *x, void *target)
{
    if (!target)
        return code(TRQ_ERR_INVALID_PTR);
    kiv_symbol *cls = trq_object_classname(target);
    kiv_int32 kind;
    if (cls == sym("trq_pwindow"))
        kind = GLCONTEXT_PWINDOW;
    else if (cls == sym("trq_gl_window_sketch"))
        kind = GLCONTEXT_WINDOW;
    else if (cls == sym("trq_matrix"))
        kind = GLCONTEXT_MATRIX;
    else
        return code(TRQ_ERR_INVALID_OBJECT);
    // The object bound to the symbol at this moment; later changes of the binding aren't followed.
    x->patcher = sym("#P")->thing;
    x->needs_rebuild = 1;
    x->target = target;
    x->kind = kind;
    // The view goes by the matrix's registered name. It is assigned directly because that name
    // already belongs to the matrix, and set_name would refuse it.
    if (kind == GLCONTEXT_MATRIX) {
        kiv_symbol *n = trq_object_findregisteredbyptr(target);
        x->name = n ? n : sym("nothing");
    }
    return nullptr;
}

void *m_set_frame(View *x, kiv_ptr_int left, kiv_ptr_int top, kiv_ptr_int width, kiv_ptr_int height)
{
    x->frame[0] = kiv_int32(left);
    x->frame[1] = kiv_int32(top);
    x->frame[2] = kiv_int32(width);
    x->frame[3] = kiv_int32(height);
    return code(view_reshape(x));
}

void *m_get_frame(View *x, kiv_int32 *left, kiv_int32 *top, kiv_int32 *width, kiv_int32 *height)
{
    if (!left || !top || !width || !height)
        return code(TRQ_ERR_INVALID_PTR);
    *left = x->frame[0];
    *top = x->frame[1];
    *width = x->frame[2];
    *height = x->frame[3];
    return nullptr;
}

// The five modifier bits of an event.
constexpr kiv_ptr_int kModifiers[5] = {1, 2, 4, 8, 16};

void *m_handle_key(View *x, kiv_symbol *, kiv_ptr_int pressed, kiv_ptr_int key, kiv_ptr_int character,
                   kiv_ptr_int modifiers)
{
    glview_eventinfo &k = x->key;
    // Layout of a key event: key, character, 1 or 0 for pressed, then the five modifiers.
    // Modifiers keep their bit value here, so 6 is stored as 0, 2, 4, 0, 0.
    trq_atom_setlong(&k.atoms[0], key);
    trq_atom_setlong(&k.atoms[1], character);
    trq_atom_setlong(&k.atoms[2], pressed ? 1 : 0);
    for (int i = 0; i < 5; i++)
        trq_atom_setlong(&k.atoms[3 + i], modifiers & kModifiers[i]);
    k.count = 8;
    k.event = sym(pressed ? "keydown" : "keyup");
    // Key events go out under their own name, "keydown" or "keyup", unlike mouse events, which
    // share one message.
    trq_object_notify(x, k.event, nullptr);
    return nullptr;
}

void fill_mouse(glview_eventinfo &m, kiv_ptr_int button, kiv_ptr_int point, kiv_ptr_int modifiers)
{
    // The point packs two signed 32-bit coordinates, the first in the low half. Going through
    // unsigned and back to kiv_int32 restores the sign: 0x0000000AFFFFFFFF gives -1 and 10.
    const auto p = uint64_t(point);
    trq_atom_setlong(&m.atoms[0], kiv_int32(kiv_uint32(p & 0xFFFFFFFFu)));
    trq_atom_setlong(&m.atoms[1], kiv_int32(kiv_uint32(p >> 32)));
    trq_atom_setlong(&m.atoms[2], button);
    // Mouse and wheel events store each modifier as 1 or 0, so modifiers 6 becomes 0, 1, 1, 0, 0.
    for (int i = 0; i < 5; i++)
        trq_atom_setlong(&m.atoms[3 + i], (modifiers & kModifiers[i]) ? 1 : 0);
    m.count = 8;
}

void *m_handle_mouse(View *x, kiv_symbol *event, kiv_ptr_int button, kiv_ptr_int point, kiv_ptr_int modifiers)
{
    if (!event)
        return nullptr;
    fill_mouse(x->mouse, button, point, modifiers);
    x->mouse.event = event;
    // The message is "mouseout" for every mouse event. Which event it was stands in the record, so
    // the record is filled before the notification and listeners fetch it with get_mouse_info.
    trq_object_notify(x, sym("mouseout"), nullptr);
    return nullptr;
}

void *m_handle_mousewheel(View *x, kiv_symbol *event, kiv_ptr_int button, kiv_ptr_int point,
                          kiv_ptr_int modifiers, const float *deltas)
{
    if (!event)
        return nullptr;
    fill_mouse(x->wheel, button, point, modifiers);
    // The two wheel deltas follow the eight atoms of a plain mouse event, which makes ten; without
    // deltas both are 0.
    trq_atom_setfloat(&x->wheel.atoms[8], deltas ? deltas[0] : 0.0);
    trq_atom_setfloat(&x->wheel.atoms[9], deltas ? deltas[1] : 0.0);
    x->wheel.count = 10;
    x->wheel.event = event;
    trq_object_notify(x, sym("mouseout"), nullptr);
    return nullptr;
}

// The member pointer picks the event record at compile time, so one body serves the key, mouse and
// wheel getters.
template <glview_eventinfo View::*Which>
void *m_get_info(View *x, glview_eventinfo **out)
{
    if (!out)
        return code(TRQ_ERR_INVALID_PTR);
    *out = &(x->*Which);
    return nullptr;
}

void *m_getcontext(View *x)
{
    return x->rec;
}

void *m_gettarget(View *x)
{
    return x->target;
}

void *m_make_current(View *x)
{
    return code(view_make_current(x));
}

void *m_swap(View *x)
{
    return code(view_swap(x));
}

// Ends the capture that view_make_current began for a matrix view. Other kinds have nothing to end
// and answer success.
void *m_leave(View *x)
{
    if (!x->target)
        return code(trq_err(2));
    if (x->kind != GLCONTEXT_MATRIX)
        return nullptr;
    if (!x->rec || !x->rec->capture)
        return code(trq_err(2));
    trq_object_method_imp(x->rec->capture, sym("end_capture"), 0);
    return nullptr;
}

// The result is a truth value and not an error code: non-null means visible.
void *m_is_visible(View *x)
{
    return reinterpret_cast<void *>(kiv_ptr_int(view_is_visible(x)));
}

void *m_is_valid(View *x)
{
    return reinterpret_cast<void *>(kiv_ptr_int(view_is_valid(x)));
}

// A null string becomes the empty symbol, so the dictionary entry is there even when GL gave
// nothing.
kiv_symbol *string_sym(const char *s)
{
    return gensym(s ? s : "");
}

void *m_describe(View *x, kiv_dictionary *d)
{
    if (!d)
        return code(TRQ_ERR_INVALID_PTR);
    const char *type = x->kind == GLCONTEXT_WINDOW   ? "trq.window"
                       : x->kind == GLCONTEXT_MATRIX ? "trq.matrix"
                       : x->kind == GLCONTEXT_PWINDOW ? "trq.pwindow"
                                                      : "< NONE >";
    dictionary_appendsym(d, sym("targettype"), sym(type));
    dictionary_appendlong(d, sym("sync"), x->sync);
    dictionary_appendlong(d, sym("stereo"), x->stereo);
    dictionary_appendlong(d, sym("depthbuffer"), x->depthbuffer);
    dictionary_appendlong(d, sym("doublebuffer"), x->doublebuffer);
    dictionary_appendlong(d, sym("fsaa"), x->fsaa);
    dictionary_appendsym(d, sym("name"), x->name ? x->name : sym("nothing"));
    dictionary_appendlong(d, sym("idlemouse"), x->idlemouse);
    kiv_atom rect[4];
    for (int i = 0; i < 4; i++)
        trq_atom_setlong(&rect[i], x->frame[i]);
    dictionary_appendatoms(d, sym("rect"), 4, rect);
    kiv_dictionary *c = dictionary_new();
    if (!c)
        return code(TRQ_ERR_OUT_OF_MEMORY);
    // the strings of the view's own context, the current one put back after
    glcontext *before = glcontext_getcurrent();
    // The view's context is made current only if it exists and is native. Otherwise, or if that
    // fails, the five strings are entered empty instead of coming from whichever context happens
    // to be current.
    const bool mine = x->rec && x->rec->native && glcontext_setcurrent(x->rec);
    dictionary_appendsym(c, sym("extensions"), string_sym(mine ? trq_gl_get_extensions() : nullptr));
    dictionary_appendsym(c, sym("vendor"), string_sym(mine ? trq_gl_get_vendor() : nullptr));
    dictionary_appendsym(c, sym("renderer"), string_sym(mine ? trq_gl_get_renderer() : nullptr));
    dictionary_appendsym(c, sym("version"), string_sym(mine ? trq_gl_get_version() : nullptr));
    dictionary_appendsym(c, sym("glsl_version"), string_sym(mine ? trq_gl_get_glsl_version() : nullptr));
    // Nothing needs putting back when the view's own context was current already.
    if (mine && before != x->rec)
        glcontext_setcurrent(before);
    dictionary_appenddictionary(d, sym("context"), c);
    return nullptr;
}

// Turns a point in the view into a ray of six floats, start and then end, so out must have room
// for six. A camera of the drawing context is asked first; failing that, the ray comes from the
// current GL matrices. When neither way works, this function leaves out as it was.
void *m_calcpickray(View *x, kiv_ptr_int px, kiv_ptr_int py, float *out)
{
    if (!out)
        return nullptr;
    trq_gl_scenegraph *sg = drawing_context(x);
    if (sg) {
        if (void *cam = trq_object_method_imp(sg, sym("get_camera_with_coord"), 2, reinterpret_cast<void *>(px),
                                              reinterpret_cast<void *>(py))) {
            trq_object_method_imp(cam, sym("calcpickray"), 3, reinterpret_cast<void *>(px),
                                  reinterpret_cast<void *>(py), out);
            return nullptr;
        }
    }
    if (!x->rec || view_make_current(x) != 0)
        return nullptr;
    GLint vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    // an empty viewport has no ray: the output stays
    if (vp[2] <= 0 || vp[3] <= 0)
        return nullptr;
    float mv[16], pr[16], pm[16], inv[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    glGetFloatv(GL_PROJECTION_MATRIX, pr);
    trq_mat4_mult(pm, pr, mv);
    // Only an invertible product of projection and modelview can take view coordinates back into
    // the scene; without an inverse there is no ray.
    if (trq_mat4_get_inverse(inv, pm) != 0)
        return nullptr;
    // Length of the ray: the current camera's far_clip read as a whole number, or 100 when there
    // is no camera or it gives 0.
    float far = 0;
    if (sg)
        if (void *cam = trq_gl_scenegraph_current_camera(sg))
            far = float(trq_attr_getlong(cam, sym("far_clip")));
    if (far == 0)
        far = 100;
    // Maps the point to the range -1 to 1. In a viewport of 0, 0, 320, 240 the point 240, 60
    // becomes 0.5, 0.5. The vertical axis is flipped because window coordinates grow downwards and
    // GL's grow upwards.
    const float xn = 2.0f * float(px - vp[0]) / float(vp[2]) - 1.0f;
    const float yn = 1.0f - 2.0f * float(py - vp[1]) / float(vp[3]);
    // Depth -1 lies on the near plane and becomes the start of the ray. Depth 0 is just a second
    // point further along the same line, used for the direction.
    const float n0[3] = {xn, yn, -1.0f}, n1[3] = {xn, yn, 0.0f};
    float p0[3], p1[3], d[3], e[3];
    trq_mat4_mult_vec3_pos(p0, inv, n0);
    trq_mat4_mult_vec3_pos(p1, inv, n1);
    trq_vec3_sub(d, p1, p0);
    // Normalising before scaling puts the end exactly far units from the start, whatever the
    // distance between the two points was.
    trq_vec3_normalize(d, d);
    trq_vec3_scale(d, d, far);
    trq_vec3_add(e, p0, d);
    std::memcpy(out, p0, sizeof p0);
    std::memcpy(out + 3, e, sizeof e);
    return nullptr;
}

// The nine cached settings, in their order.
constexpr kiv_atom_long View::*kCached[9] = {&View::doublebuffer, &View::fsaa,      &View::depthbuffer,
                                              &View::stereo,       &View::sync,      &View::shared,
                                              &View::idlemouse,    &View::mousewheel, &View::allow_hi_res};

// The cache is a plain array in kCached order, and the caller must provide room for nine values.
// copyfromcache reads the same order back, so a change to the order affects stored caches.
void *m_copytocache(View *x, kiv_atom_long *cache)
{
    if (!cache)
        return code(TRQ_ERR_INVALID_PTR);
    for (int i = 0; i < 9; i++)
        cache[i] = x->*kCached[i];
    return nullptr;
}

void *m_copyfromcache(View *x, const kiv_atom_long *cache)
{
    if (!cache)
        return code(TRQ_ERR_INVALID_PTR);
    // Writes the fields directly, past set_rebuilding, so no rebuild is queued by this.
    for (int i = 0; i < 9; i++)
        x->*kCached[i] = cache[i];
    return nullptr;
}

// Only remembered here; the next native request uses it, and a matrix view then doesn't ask the
// root window for one.
void *m_setnativewindow(View *x, void *window)
{
    x->nativewindow = window;
    return nullptr;
}

void *m_getoffscreentex(View *x)
{
    return x->rec ? x->rec->capture : nullptr;
}

// The texture is kept in the context record, so the call has no effect without a context and the
// setting is gone after a destroy.
void *m_setoffscreentex(View *x, void *tex)
{
    if (x->rec)
        x->rec->capture = tex;
    return nullptr;
}

// Sets the viewport of whichever context is current; the view's own isn't made current here, and
// frame isn't changed.
void *m_set_viewport(View *x, kiv_ptr_int left, kiv_ptr_int top, kiv_ptr_int width, kiv_ptr_int height)
{
    kiv_atom_long v[4] = {left, top, width, height};
    if (x->kind == GLCONTEXT_PWINDOW && x->target) {
        kiv_atom_long off[2] = {0, 0};
        trq_attr_getlong_array(x->target, sym("vpoffset"), 2, off);
        v[0] += off[0];
        v[1] += off[1];
    }
    // Scaling comes after the offset is added, so the offset is scaled too: left 10 with an offset
    // of 5 at scale 2 gives 30.
    if (x->scalefactor > 1)
        for (kiv_atom_long &c : v)
            c = kiv_atom_long(double(c) * x->scalefactor);
    glViewport(GLint(v[0]), GLint(v[1]), GLsizei(v[2]), GLsizei(v[3]));
    return nullptr;
}

// Closes this view's context when the view it shares with announces that its own is going.
void *m_notify(View *x, kiv_symbol *sender_name, kiv_symbol *message, void *, void *)
{
    if (message == sym("dest_closing") && !is_nothing(x->shared_context) && sender_name == x->shared_context) {
        // Cleared before the notification and the destroy, so a rebuild that follows no longer
        // looks up the closing view.
        x->shared_context = sym("nothing");
        trq_object_notify(x, sym("disable_shared_context"), nullptr);
        view_destroy(x);
    }
    return nullptr;
}

void *m_register(View *x, kiv_symbol *name)
{
    return code(trq_object_register(x, name));
}

// The deferred part of a rebuilding attribute's change, on the main thread.
// Queued with the view itself, so it is dropped once the view is freed.
void changed_later(void *ob, kiv_symbol *attr, short, kiv_atom *)
{
    auto *x = static_cast<View *>(ob);
    // A view without a target has nothing to rebuild, and sync is handed over at each swap, so
    // neither needs a new context.
    if (!x->target || x->kind < 0 || attr == sym("sync"))
        return;
    x->needs_rebuild = 1;
    // Without a context the raised flag is enough; the new value is used when the context is first
    // built.
    if (x->rec)
        view_rebuild(x);
}

// One setter for several long attributes: it asks the attribute object for its offset and writes
// the field there. Use it only for kiv_atom_long fields, since the write assumes that type.
kiv_err set_rebuilding(View *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return 0;
    const auto offset = reinterpret_cast<kiv_ptr_int>(trq_object_method_imp(attr, sym("getoffset"), 0));
    // The range follows the field order in View. A new attribute with this setter has to lie
    // between canrebuild and allow_hi_res, or its changes are silently ignored.
    if (offset < kiv_ptr_int(offsetof(View, canrebuild)) || offset > kiv_ptr_int(offsetof(View, allow_hi_res)))
        return 0;
    auto *field = reinterpret_cast<kiv_atom_long *>(reinterpret_cast<char *>(x) + offset);
    const kiv_atom_long v = trq_atom_getlong(av);
    // Setting the same value again must not cost a rebuild.
    if (*field == v)
        return 0;
    *field = v;
    auto *name = static_cast<kiv_symbol *>(trq_object_method_imp(attr, sym("getname"), 0));
    // The value is stored at once, but the rebuild waits, so the context isn't torn down in the
    // middle of the caller's work.
    defer(x, &changed_later, name, 0, nullptr);
    return 0;
}

// Keeps the registration and the name field in step. Missing arguments and an unchanged name are
// accepted without effect.
kiv_err set_name(View *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return 0;
    kiv_symbol *name = trq_atom_getsym(av);
    if (!name || name == x->name)
        return 0;
    // Tested before the old name is given up, so a refused name leaves the view registered as it
    // was.
    void *other = is_nothing(name) ? nullptr : trq_object_findregistered(name);
    if (other && other != x) {
        object_error(nullptr, "object already registered under name: %s", name->name);
        return kiv_err(TRQ_ERR_GENERIC);
    }
    trq_object_unregister(x);
    if (!is_nothing(name) && trq_object_register(x, name) != 0) {
        // taken meanwhile: the old name stays
        if (!is_nothing(x->name))
            trq_object_register(x, x->name);
        object_error(nullptr, "object already registered under name: %s", name->name);
        return kiv_err(TRQ_ERR_GENERIC);
    }
    x->name = name;
    // a target that takes updates hears of the new name
    if (x->target && trq_object_getmethod(x->target, sym("update")))
        trq_object_method_imp(x->target, sym("update"), 1, sym("name"));
    return 0;
}

// Moves the view's listening from the old name to the new one. Being attached is what brings
// dest_closing to m_notify when the other view closes.
kiv_err set_shared_context(View *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return 0;
    kiv_symbol *name = trq_atom_getsym(av);
    if (!name)
        return 0;
    if (!is_nothing(x->shared_context))
        trq_object_detach(x->shared_context, x);
    x->shared_context = name;
    if (!is_nothing(name))
        trq_object_attach(name, x);
    // Sharing is fixed when a context is created, so the old one has to go. It isn't rebuilt here;
    // the next use does that with the new name.
    view_destroy(x);
    return 0;
}

kiv_err set_scalefactor(View *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return 0;
    x->scalefactor = float(trq_atom_getfloat(av));
    // The context record keeps its own copy, which must follow. The viewport changes only at the
    // next reshape.
    if (x->rec)
        x->rec->scale = x->scalefactor;
    return 0;
}

// Sets the defaults: double buffered with depth and sync, shared, not attached to a target, no
// context. Answers null if the class isn't set up or the allocation fails.
void *view_new()
{
    auto *x = static_cast<View *>(g_class ? trq_object_alloc(g_class) : nullptr);
    if (!x)
        return nullptr;
    x->rec = nullptr;
    x->needs_rebuild = 1;
    x->canrebuild = 1;
    x->doublebuffer = 1;
    x->fsaa = 0;
    x->depthbuffer = 1;
    x->stereo = 0;
    x->sync = 1;
    // New views join the root's share group unless told otherwise.
    x->shared = 1;
    x->idlemouse = x->mousewheel = 0;
    x->name = sym("nothing");
    x->ownerreshape = x->freeing = 0;
    x->shared_context = sym("nothing");
    x->scalefactor = 1.0f;
    x->allow_hi_res = 0;
    x->frame[0] = 100;
    x->frame[1] = 100;
    x->frame[2] = 320;
    x->frame[3] = 240;
    x->sharers = hashtab_new(4);
    x->target = nullptr;
    x->kind = -1;
    x->patcher = nullptr;
    x->reshaping = x->building = x->destroying = x->fbcomplete = false;
    x->nativewindow = nullptr;
    x->mouse = x->wheel = x->key = glview_eventinfo{};
    // The list serves trq_gl_context_view_count; view_free takes the view out again.
    if (g_views)
        linklist_append(g_views, x);
    return x;
}

void *view_free(View *x)
{
    x->freeing = 1;
    // Comes before the name is unregistered and the tables go, since it notifies listeners and
    // uses the name to leave the root's sharers.
    view_destroy(x);
    if (trq_gl_scenegraph *sg = drawing_context(x))
        trq_object_method_imp(sg, sym("release_implicit"), 0);
    if (!is_nothing(x->shared_context))
        trq_object_detach(x->shared_context, x);
    trq_object_unregister(x);
    if (x->sharers)
        object_free(x->sharers);
    x->sharers = nullptr;
    if (g_views)
        linklist_chuckobject(g_views, x);
    // Lets make_root look for the root view again instead of using a freed one.
    if (g_root_view == x)
        g_root_view = nullptr;
    return nullptr;
}

kiv_method meth(auto f)
{
    return reinterpret_cast<kiv_method>(f);
}

// Ties an attribute to a field of View by its offset; set is null for attributes without a setter
// from this file.
void *attr(const char *name, const char *type, kiv_atom_long flags, kiv_method set, size_t offset)
{
    return trq_object_new_imp(sym("trq_attr_offset"), 6, name, sym(type), reinterpret_cast<void *>(flags), nullptr,
                              set, reinterpret_cast<void *>(offset));
}

} // namespace

void trq_gl_context_view_classinit()
{
    // A second call does nothing. g_class is assigned only after registration, so a call that
    // failed to make the class can be repeated.
    if (g_class)
        return;
    kiv_class *c = trq_class_new("trq_gl_context_view_sketch", meth(&view_new), meth(&view_free), sizeof(View),
                                 KIV_A_CANT, 0);
    if (!c)
        return;
    const struct {
        kiv_method m;
        const char *name;
    } methods[] = {
        {meth(&m_rebuild), "rebuild"},
        {meth(&m_destroy), "destroy"},
        {meth(&m_update), "update"},
        {meth(&m_reshape), "reshape"},
        {meth(&m_attach), "attach"},
        {meth(&m_set_frame), "set_frame"},
        {meth(&m_get_frame), "get_frame"},
        {meth(&m_handle_key), "handle_key"},
        {meth(&m_get_info<&View::key>), "get_key_info"},
        {meth(&m_handle_mouse), "handle_mouse"},
        {meth(&m_handle_mousewheel), "handle_mousewheel"},
        {meth(&m_get_info<&View::mouse>), "get_mouse_info"},
        {meth(&m_get_info<&View::wheel>), "get_mousewheel_info"},
        {meth(&m_getcontext), "getcontext"},
        {meth(&m_gettarget), "gettarget"},
        {meth(&m_make_current), "make_current"},
        {meth(&m_swap), "swap"},
        {meth(&m_leave), "leave"},
        {meth(&m_is_visible), "is_visible"},
        {meth(&m_is_valid), "is_valid"},
        {meth(&m_describe), "describe"},
        {meth(&m_calcpickray), "calcpickray"},
        {meth(&m_copytocache), "copytocache"},
        {meth(&m_copyfromcache), "copyfromcache"},
        {meth(&m_setnativewindow), "setnativewindow"},
        {meth(&m_getoffscreentex), "getoffscreentex"},
        {meth(&m_setoffscreentex), "setoffscreentex"},
        {meth(&m_notify), "notify"},
        {meth(&m_register), "register"},
        {meth(&m_set_viewport), "set_viewport"},
    };
    for (const auto &m : methods)
        trq_class_addmethod(c, m.m, m.name, KIV_A_CANT, 0);
    constexpr kiv_atom_long user = 0x08040000, hidden = 0x08040300, readonly_hidden = 0x08040302;
    const kiv_method rebuilds = meth(&set_rebuilding);
    trq_class_addattr(c, attr("canrebuild", "long", hidden, nullptr, offsetof(View, canrebuild)));
    // doublebuffer and fsaa have no rebuilding setter, so changing them queues nothing; update
    // notices the difference from the context's flags.
    trq_class_addattr(c, attr("doublebuffer", "long", user, nullptr, offsetof(View, doublebuffer)));
    trq_class_addattr(c, attr("fsaa", "long", user, nullptr, offsetof(View, fsaa)));
    trq_class_addattr(c, attr("depthbuffer", "long", user, rebuilds, offsetof(View, depthbuffer)));
    trq_class_addattr(c, attr("stereo", "long", user, rebuilds, offsetof(View, stereo)));
    trq_class_addattr(c, attr("sync", "long", user, rebuilds, offsetof(View, sync)));
    trq_class_addattr(c, attr("shared", "long", user, rebuilds, offsetof(View, shared)));
    trq_class_addattr(c, attr("idlemouse", "long", user, nullptr, offsetof(View, idlemouse)));
    trq_class_addattr(c, attr("mousewheel", "long", user, nullptr, offsetof(View, mousewheel)));
    trq_class_addattr(c, attr("name", "symbol", user, meth(&set_name), offsetof(View, name)));
    trq_class_addattr(c, attr("ownerreshape", "long", readonly_hidden, nullptr, offsetof(View, ownerreshape)));
    trq_class_addattr(c, attr("freeing", "long", readonly_hidden, nullptr, offsetof(View, freeing)));
    trq_class_addattr(c, attr("shared_context", "symbol", readonly_hidden, meth(&set_shared_context),
                              offsetof(View, shared_context)));
    trq_class_addattr(c, attr("scalefactor", "float32", hidden, meth(&set_scalefactor), offsetof(View, scalefactor)));
    trq_class_addattr(c, attr("allow_hi_res", "long", hidden, rebuilds, offsetof(View, allow_hi_res)));
    trq_class_register(c);
    g_class = c;
    g_views = linklist_new();
}

// Makes the root on demand. Null is also the answer when the window exists but its view can't be
// found.
void *trq_gl_root_window()
{
    return make_root() ? g_root_window : nullptr;
}

void *trq_gl_root_view()
{
    return make_root() ? g_root_view : nullptr;
}

// The globals are cleared before the window is freed, so code that runs during the freeing sees no
// root and a nested call finds nothing to free. A later make_root starts afresh.
void trq_gl_root_free()
{
    void *w = g_root_window;
    g_root_window = nullptr;
    g_root_view = nullptr;
    if (w)
        trq_object_free(w);
}

bool trq_gl_contexts_share(kiv_symbol *a, kiv_symbol *b)
{
    if (!a || !b)
        return false;
    // Equal names count as sharing without a check that such a view exists.
    if (a == b)
        return true;
    kiv_symbol *viewclass = sym("trq_gl_context_view_sketch");
    void *va = trq_object_findregistered(a);
    void *vb = trq_object_findregistered(b);
    // One view found under two different names shares with itself.
    if (va && va == vb && trq_object_classname(va) == viewclass)
        return true;
    if (!va || trq_object_classname(va) != viewclass || !g_root_view || !g_root_view->sharers)
        return false;
    kiv_atom_long entered = 0;
    return hashtab_lookuplong(g_root_view->sharers, static_cast<View *>(va)->name, &entered) == 0 && entered;
}

kiv_atom_long trq_gl_context_view_count()
{
    return g_views ? linklist_getsize(g_views) : 0;
}

// ---- the operations the window calls ----

namespace {

// Null for a null pointer and for an object of another class. The callers test the original
// pointer to tell the two apart, answering TRQ_ERR_INVALID_PTR or TRQ_ERR_INVALID_OBJECT.
View *as_view(void *view)
{
    return view && trq_object_classname(view) == sym("trq_gl_context_view_sketch") ? static_cast<View *>(view)
                                                                                  : nullptr;
}

} // namespace

trq_err trq_gl_context_view_create_context(void *view)
{
    View *x = as_view(view);
    if (!x)
        return view ? TRQ_ERR_INVALID_OBJECT : TRQ_ERR_INVALID_PTR;
    if (trq_err e = view_rebuild(x))
        return e;
    // view_rebuild answers 0 for a view with canrebuild 0, such as the root, and that counts as
    // success here even without a context. For other views a missing context is an error.
    return x->rec || !x->canrebuild ? 0 : TRQ_ERR_GENERIC;
}

trq_err trq_gl_context_view_destroy_context(void *view)
{
    View *x = as_view(view);
    if (!x)
        return view ? TRQ_ERR_INVALID_OBJECT : TRQ_ERR_INVALID_PTR;
    return view_destroy(x);
}

trq_err trq_gl_context_view_clear(void *view)
{
    View *x = as_view(view);
    if (!x)
        return view ? TRQ_ERR_INVALID_OBJECT : TRQ_ERR_INVALID_PTR;
    // Also answers TRQ_ERR_INVALID_OBJECT when the view is valid but has no context; none is built
    // for it.
    return clear_new(x);
}

trq_err trq_gl_context_view_set_rect(void *view, const kiv_int32 *rect)
{
    View *x = as_view(view);
    // An object of the wrong class gives TRQ_ERR_INVALID_OBJECT whatever rect is; a null view, or
    // a null rect with a valid view, gives TRQ_ERR_INVALID_PTR.
    if (!x || !rect)
        return x || !view ? TRQ_ERR_INVALID_PTR : TRQ_ERR_INVALID_OBJECT;
    // rect holds four values in the order of frame: left, top, width, height. They are copied even
    // without a context and then applied when one exists.
    for (int i = 0; i < 4; i++)
        x->frame[i] = rect[i];
    return view_reshape(x);
}
