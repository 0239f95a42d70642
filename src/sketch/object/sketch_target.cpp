// Drawing targets and context switching: the root target and its cache of
// idle textures, borrowing targets, the hand-over of the root render's
// offscreen texture, and the object's "setcontext" and "leavecontext".
#include <GL/gl.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <trqlib/trqlib.h>

#include <algorithm>
#include <cstdint>

#include "gl_context.h"
#include "glsupport.h"
#include "matrixstate.h"
#include "sketch.h"
#include "sketch_target.h"

namespace {

// The initialiser in S() is positional, so a field added or moved here must be added or moved at
// the same place there.
struct Syms {
    kiv_symbol *torrel, *render_box, *render, *text, *texture, *wrapper, *name, *dim, *is_sketch, *hide_implicit,
        *automatic, *autoclear, *adapt, *getoffscreentex, *setoffscreentex, *setup, *end_capture, *render_ptr,
        *getmatrix, *current;
};

const Syms &S()
{
    // Built on the first call and kept, so this table does not depend on sketch_symbols_init.
    // Several texts differ from their field names, which is why they are written out.
    static const Syms s = {gensym("torrel"),
                           gensym("trq.gl.render"),
                           gensym("trq_gl_render_sketch"),
                           gensym("trq_gl_text_sketch"),
                           gensym("trq_gl_texture_sketch"),
                           gensym("trq_matrix_wrapper"),
                           gensym("name"),
                           gensym("dim"),
                           gensym("is_sketch"),
                           gensym("hide_implicit"),
                           gensym("automatic"),
                           gensym("autoclear"),
                           gensym("adapt"),
                           gensym("getoffscreentex"),
                           gensym("setoffscreentex"),
                           gensym("setup"),
                           gensym("end_capture"),
                           gensym("render_ptr"),
                           gensym("getmatrix"),
                           gensym("###_t_sketch_###")};
    return s;
}

// g_current is the target last made current and g_shared the root that borrowing targets attach
// to. Neither pointer adds to usecount; sketch_target_free clears them when their target goes.
sketch_target *g_current = nullptr, *g_shared = nullptr;
bool g_gl_loaded = false;

// The video family's render box is made once and freed at once, then the
// private classes are registered; a box class that cannot be made is skipped.
void load_gl_classes()
{
    if (g_gl_loaded)
        return;
    if (void *box = newinstance(S().render_box, 0, nullptr))
        freeobject(box);
    trq_gl_classes_init();
    g_gl_loaded = true;
}

void set_dim(void *o, kiv_int32 width, kiv_int32 height)
{
    const kiv_atom_long v[2] = {width, height};
    trq_attr_setlong_array(o, S().dim, 2, v);
}

// A borrowing target's render_or_texture is a texture, so its render has to be looked up through
// its root.
void *render_of(sketch_target *t)
{
    if (!t)
        return nullptr;
    if (t->root_flag)
        return t->render_or_texture;
    return t->root ? t->root->render_or_texture : nullptr;
}

// Other code can find the current sketch through this symbol's thing; null withdraws it.
void publish(t_sketch *x)
{
    S().current->thing = x ? &x->ob : nullptr;
}

kiv_int32 doubled(kiv_int32 side, bool twice)
{
    // Doubling in 64 bits keeps a large side from overflowing: 1500000000 doubled is 3000000000,
    // which is clamped to INT32_MAX.
    const int64_t v = twice ? int64_t(side) * 2 : int64_t(side);
    return kiv_int32(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Final sizes, after doubling and limiting, shared by the target and the viewport so that the two
// agree.
struct Built {
    kiv_int32 width, height, flags;
};

// The target's size and flags from the object's attributes.
Built built_of(const t_sketch *x)
{
    const bool twice = sketch_fsaa_active(x);
    Built b;
    // Doubling comes before the limit: if the limit were 4096, a side of 3000 would become 6000
    // and then 4096.
    b.width = sketch_target_side(doubled(x->size[0], twice));
    b.height = sketch_target_side(doubled(x->size[1], twice));
    b.flags = (x->quality > 0 ? SKETCH_TARGET_QUALITY : 0) | (x->depthbuffer ? SKETCH_TARGET_DEPTHBUFFER : 0);
    return b;
}

// Needs the target to be current already, because the viewport, scissor and matrix set-up act on
// the current GL context.
void apply_view(t_sketch *x, const Built &b)
{
    glViewport(0, 0, b.width, b.height);
    glScissor(0, 0, b.width, b.height);
    // the value that named the set-up stays, also one that names none
    const kiv_int32 mode = x->defaultmode;
    // Any value but 1 and 2 gets the 2D set-up: a defaultmode of 7 runs sketch_default2d and is
    // still 7 afterwards.
    if (mode == 1)
        sketch_default3d(x, nullptr, 0, nullptr);
    else if (mode == 2)
        sketch_ortho3d(x, nullptr, 0, nullptr);
    else
        sketch_default2d(x, nullptr, 0, nullptr);
    x->defaultmode = mode;
}

} // namespace

// Brings a side into 1 to the limit, so 0 and negative sizes become 1. The driver's texture limit
// counts only once the support table is initialised and holds a positive value; otherwise the
// matrix limit stands alone.
kiv_int32 sketch_target_side(kiv_int32 side)
{
    const trq_gl_support *caps = trq_gl_support_get();
    kiv_int32 most = TRQ_MATRIX_MAX_SIDE;
    if (caps && caps->word[TRQ_GL_SUPPORT_INITIALISED] && caps->word[TRQ_GL_SUPPORT_TEXTURE_MAX_SIZE] > 0)
        most = std::min<kiv_int32>(most, caps->word[TRQ_GL_SUPPORT_TEXTURE_MAX_SIZE]);
    return std::clamp<kiv_int32>(side, 1, most);
}

sketch_target *sketch_target_getshared()
{
    return g_shared;
}

// Returns null if the wrapper cannot be made; otherwise the caller owns it and releases it with
// trq_object_free.
void *sketch_target_matrix_new(kiv_int32 width, kiv_int32 height)
{
    load_gl_classes();
    // the wrapper registers itself under a unique name of its own
    void *m = trq_object_new_imp(S().wrapper, 0);
    if (m)
        set_dim(m, width, height);
    return m;
}

// Makes either a root, with its own render, text object and texture cache, or a borrower that
// attaches to the shared root and draws into a texture from that root's cache. On failure
// everything made so far is released and null is returned.
sketch_target *sketch_target_new(kiv_int32 flags, kiv_int32 ownsroot, kiv_int32 width, kiv_int32 height)
{
    load_gl_classes();
    void *matrix = sketch_target_matrix_new(width, height);
    if (!matrix)
        return nullptr;
    void *render = nullptr, *text = nullptr;
    kiv_symbol *context = nullptr;
    sketch_target *root = nullptr;
    if (ownsroot) {
        // The wrapper's unique name serves as the context name: the render is made with it as
        // destination, and the text and later textures are made with it as well.
        context = trq_attr_getsym(matrix, S().name);
        kiv_atom dest;
        atom_setsym(&dest, context);
        render = object_new_typed(S().torrel, S().render, 1, &dest);
        if (render) {
            trq_attr_setlong(render, S().is_sketch, 1);
            trq_attr_setlong(render, S().hide_implicit, 1);
        }
        // Text is optional: without its class the root is still made and t->text stays null. Only
        // a missing render is a failure.
        if (trq_class_findbyname(S().text))
            text = trq_object_new_imp(S().text, 1, context);
        if (text)
            trq_attr_setlong(text, S().automatic, 0);
        if (!render) {
            if (text)
                trq_object_free(text);
            trq_object_free(matrix);
            return nullptr;
        }
    } else {
        // A borrower cannot exist without a root, so an object that owns one must have shared it
        // first, as sketch_setcontext does.
        if (!g_shared) {
            trq_object_free(matrix);
            return nullptr;
        }
        root = g_shared;
        context = root->context;
    }
    auto *t = static_cast<sketch_target *>(sysmem_newptrclear(sizeof(sketch_target)));
    kiv_linklist *cache = ownsroot ? linklist_new() : nullptr;
    if (!t || (ownsroot && !cache)) {
        if (cache)
            linklist_chuck(cache);
        sysmem_freeptr(t);
        if (text)
            trq_object_free(text);
        if (render)
            trq_object_free(render);
        trq_object_free(matrix);
        return nullptr;
    }
    // Counted only after the last failure exit, so no error path has to take it back.
    if (root)
        root->usecount++;
    t->render_or_texture = render;
    t->text = text;
    t->matrix = matrix;
    t->context = context;
    t->root_flag = ownsroot;
    t->setup_done = 0;
    t->flags = flags;
    // A root counts itself plus its borrowers: with two borrowers its usecount is 3.
    t->usecount = 1;
    t->cache = cache;
    t->root = root;
    // The result may be null; the target is still returned, and sketch_target_makecurrent then
    // sets up nothing for it.
    if (root)
        t->render_or_texture = sketch_target_texture_acquire(root, width, height);
    return t;
}

bool sketch_texture_dim_match(void *texture, kiv_int32 width, kiv_int32 height)
{
    kiv_atom_long v[3] = {0, 0, 0};
    // At least two values are needed; a third one is read but not compared.
    if (trq_attr_getlong_array(texture, S().dim, 3, v) < 2)
        return false;
    return v[0] == width && v[1] == height;
}

// Looks for an idle texture of the exact size, then makes a new one while the cache has room, and
// otherwise resizes the one idle longest. The result is out of the cache and stays with the caller
// until sketch_target_texture_release.
void *sketch_target_texture_acquire(sketch_target *root, kiv_int32 width, kiv_int32 height)
{
    if (!root || !root->cache)
        return nullptr;
    const kiv_int32 n = linklist_getsize(root->cache);
    for (kiv_int32 i = 0; i < n; i++) {
        void *t = linklist_getindex(root->cache, i);
        if (t && sketch_texture_dim_match(t, width, height)) {
            linklist_chuckindex(root->cache, i);
            return t;
        }
    }
    if (n < SKETCH_TARGET_CACHE_MAX) {
        void *t = trq_object_new_imp(S().texture, 1, root->context);
        if (t) {
            trq_attr_setlong(t, S().autoclear, 0);
            trq_attr_setlong(t, S().adapt, 0);
            set_dim(t, width, height);
        }
        return t;
    }
    // The cache is full here. Release appends at the end, so index 0 has waited longest.
    void *t = linklist_getindex(root->cache, 0);
    linklist_chuckindex(root->cache, 0);
    if (t)
        set_dim(t, width, height);
    return t;
}

void sketch_texture_dispose(void *texture, void *render)
{
    if (!texture)
        return;
    // The texture is handed the render while both still exist; this must come before the free.
    trq_object_method_imp(texture, S().render_ptr, 1, render);
    trq_object_free(texture);
}

// Takes the texture over for reuse. If that exceeds the maximum, the oldest entry is disposed of,
// which brings the list back to the limit.
void sketch_target_texture_release(sketch_target *root, void *texture)
{
    if (!root || !root->cache || !texture)
        return;
    linklist_append(root->cache, texture);
    if (linklist_getsize(root->cache) > SKETCH_TARGET_CACHE_MAX) {
        void *oldest = linklist_getindex(root->cache, 0);
        linklist_chuckindex(root->cache, 0);
        sketch_texture_dispose(oldest, root->render_or_texture);
    }
}

// Must run while the root's render is alive, since each texture is handed it on disposal.
// Afterwards the null cache makes acquire and release return at once.
void sketch_target_cache_clear(sketch_target *root)
{
    if (!root || !root->cache)
        return;
    while (linklist_getsize(root->cache) > 0) {
        void *t = linklist_getindex(root->cache, 0);
        linklist_chuckindex(root->cache, 0);
        sketch_texture_dispose(t, root->render_or_texture);
    }
    linklist_chuck(root->cache);
    root->cache = nullptr;
}

// Frees a target once nothing draws with it. Example: a root with one borrower has usecount 2.
// Freeing the root first leaves 1 and returns; freeing the borrower then brings it to 0, and a
// second pass of the loop releases the root.
void sketch_target_free(sketch_target *target)
{
    sketch_target *t = target;
    while (t) {
        sketch_target *root = t->root;
        if (root) {
            root->usecount--;
        } else {
            t->usecount--;
            if (t->usecount > 0)
                return; // borrowing targets still draw with it
        }
        if (t->text)
            trq_object_free(t->text);
        t->text = nullptr;
        // Ends any capture in progress before the texture or render it uses is released.
        sketch_target_makecurrent(nullptr);
        if (g_current == t)
            g_current = nullptr;
        if (g_shared == t)
            g_shared = nullptr;
        // A borrower returns its texture to the root's cache, which still exists because the root
        // is freed no earlier than the next pass. A root empties its cache before freeing the
        // render.
        if (root) {
            if (t->render_or_texture)
                sketch_target_texture_release(root, t->render_or_texture);
        } else if (t->render_or_texture) {
            sketch_target_cache_clear(t);
            trq_object_free(t->render_or_texture);
        }
        if (t->cache)
            linklist_chuck(t->cache);
        if (t->matrix)
            trq_object_free(t->matrix);
        sysmem_freeptr(t);
        // The root follows only when its own free has already been asked for and this was its last
        // borrower.
        t = root && root->usecount <= 0 ? root : nullptr;
    }
}

sketch_target *sketch_target_getcurrent()
{
    return g_current;
}

void sketch_target_setshared(sketch_target *target)
{
    g_shared = target;
}

// A root's texture belongs to its render and is asked for on each call; a borrower's is the field
// itself.
void *sketch_target_gettexture(sketch_target *target)
{
    if (!target)
        return nullptr;
    if (target->root_flag)
        return target->render_or_texture ? trq_object_method_imp(target->render_or_texture, S().getoffscreentex, 0)
                                         : nullptr;
    return target->render_or_texture;
}

// Leaves the old target by ending its texture's capture, then sets up the new one; null only
// leaves. Asking for the current target again does nothing.
void sketch_target_makecurrent(sketch_target *target)
{
    if (target == g_current)
        return;
    if (sketch_target *old = g_current) {
        void *tex = sketch_target_gettexture(old), *render = render_of(old);
        if (tex && render) {
            // A borrower's texture is not the one its root's render holds, so it is put in for the
            // set-up and the end of capture, and the previous one is restored afterwards.
            void *previous = trq_object_method_imp(render, S().getoffscreentex, 0);
            if (previous != tex)
                trq_object_method_imp(render, S().setoffscreentex, 1, tex);
            trq_object_method_imp(render, S().setup, 0);
            trq_object_method_imp(tex, S().end_capture, 1, S().end_capture);
            if (previous != tex)
                trq_object_method_imp(render, S().setoffscreentex, 1, previous);
        }
    }
    g_current = target;
    if (!target || !target->render_or_texture)
        return;
    if (target->root_flag) {
        void *render = target->render_or_texture;
        if (!target->setup_done) {
            trq_object_method_imp(render, S().setup, 0);
            target->setup_done = 1;
        }
        trq_object_method_imp(render, S().setup, 0);
        return;
    }
    void *render = render_of(target);
    if (!render)
        return;
    // The borrower's texture replaces the root's only while setup runs, so that setup acts on it;
    // afterwards getoffscreentex again yields the root's own.
    void *previous = trq_object_method_imp(render, S().getoffscreentex, 0);
    trq_object_method_imp(render, S().setoffscreentex, 1, target->render_or_texture);
    trq_object_method_imp(render, S().setup, 0);
    trq_object_method_imp(render, S().setoffscreentex, 1, previous);
}

void sketch_target_resize(sketch_target *target, kiv_int32 flags, kiv_int32 width, kiv_int32 height)
{
    if (!target || !target->matrix)
        return;
    // A target without a matrix or without a render or texture is left unchanged, flags included.
    if (!trq_object_method_imp(target->matrix, S().getmatrix, 0) || !target->render_or_texture)
        return;
    // the wrapper's dim shapes the matrix it holds
    set_dim(target->matrix, width, height);
    target->flags = flags;
    // A root's render draws to the matrix by name, so only a borrower has a texture of its own to
    // resize.
    if (!target->root_flag)
        set_dim(target->render_or_texture, width, height);
}

void sketch_target_dispose_texture(sketch_target *target, void *texture)
{
    void *render = nullptr;
    // Only a root has a render of its own; for a borrower or null the shared root's render is
    // used.
    if (target && target->root_flag)
        render = target->render_or_texture;
    else if (g_shared)
        render = g_shared->render_or_texture;
    // with no render to tell, the texture is still freed, not left behind
    if (render)
        sketch_texture_dispose(texture, render);
    else if (texture)
        trq_object_free(texture);
}

// A matrix the state does not supply is skipped, leaving GL's current one in place.
void sketch_loadmatrices(trq_gl_matrixstate *ms)
{
    if (!ms)
        return;
    if (const float *m = trq_gl_matrixstate_texture(ms)) {
        glMatrixMode(GL_TEXTURE);
        glLoadMatrixf(m);
    }
    if (const float *m = trq_gl_matrixstate_projection(ms)) {
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(m);
    }
    if (const float *m = trq_gl_matrixstate_modelview(ms)) {
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(m);
    }
    // Restores modelview mode even if the last block was skipped, so later transforms do not land
    // in the texture or projection matrix.
    glMatrixMode(GL_MODELVIEW);
}

// ---- the object's side ----

void sketch_setcontext(t_sketch *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    // Must be worked out before the switch, since afterwards g_current equals x->target. A
    // repeated setcontext thus leaves blending and matrices as the user set them.
    const bool switching = x->target && x->target != g_current;
    sketch_target_makecurrent(x->target);
    if (switching) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        sketch_loadmatrices(x->mstate);
    }
    if (x->ownsroot)
        sketch_target_setshared(x->target);
    publish(x);
}

// Leaves whichever target is current, not just this object's own.
void sketch_leavecontext(t_sketch *)
{
    sketch_target_makecurrent(nullptr);
    publish(nullptr);
}

void sketch_makecontext(t_sketch *x)
{
    sketch_free(x);
    // Made before the target because sketch_setcontext below loads its matrices.
    x->mstate = trq_gl_matrixstate_new(nullptr);
    const Built b = built_of(x);
    x->target = sketch_target_new(b.flags, x->ownsroot, b.width, b.height);
    // On failure x->target stays null, which makes sketch_updatecontext return at once.
    if (!x->target) {
        object_error(nullptr, "sketch: could not create context");
        return;
    }
    // The context must be current before apply_view issues its GL calls.
    sketch_setcontext(x, nullptr, 0, nullptr);
    apply_view(x, b);
}

void sketch_updatecontext(t_sketch *x)
{
    if (!x->target)
        return;
    const Built b = built_of(x);
    if (x->surface) {
        jgraphics_surface_destroy(x->surface);
        x->surface = nullptr;
    }
    // Leaving first ends the capture at the old size. It also clears g_current; otherwise the
    // makecurrent after the resize would return early and skip the set-up.
    sketch_target_makecurrent(nullptr);
    sketch_target_resize(x->target, b.flags, b.width, b.height);
    sketch_target_makecurrent(x->target);
    apply_view(x, b);
}
