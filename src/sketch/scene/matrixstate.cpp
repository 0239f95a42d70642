// The matrix state: its three stacks of 16-float blocks, the matrix mode,
// the draw depth and the texture-unit table. An empty stack reads as an
// identity; an operation that writes its top first gives it one.
#include "matrixstate.h"

#include <kiv/kiv_symbol.h>

#include <cstring>

namespace {

// 64 bytes with 4-byte floats. The same size is given when a block is allocated, copied and freed,
// so the three must stay in step.
constexpr kiv_atom_long kMatrixBytes = 16 * sizeof(float);

struct Modes {
    kiv_symbol *modelview, *projection, *texture;
};

// The symbols are looked up once, on first use. Modes are compared by pointer, so a mode must be
// the very symbol gensym returns, not merely equal text.
const Modes &modes()
{
    static const Modes m{gensym("modelview"), gensym("projection"), gensym("texture")};
    return m;
}

// Copies the given block, or makes an identity when there is none. The caller owns the block until
// it has been appended to a stack.
float *new_matrix(const float *from)
{
    auto *m = static_cast<float *>(trq_getbytes(kMatrixBytes));
    if (!m)
        return nullptr;
    if (from)
        std::memcpy(m, from, kMatrixBytes);
    else
        trq_mat4_identity(m);
    return m;
}

kiv_linklist *new_stack()
{
    kiv_linklist *l = linklist_new();
    if (!l)
        return nullptr;
    // The entries are raw float blocks, not objects, which is why this code frees them itself.
    linklist_flags(l, KIV_LL_NOTOBJ);
    if (float *m = new_matrix(nullptr))
        linklist_append(l, m);
    return l;
}

// Accepts null, so a state whose construction stopped halfway can be freed. Each block is fetched
// before its entry is removed, because afterwards the list no longer leads to it.
void free_stack(kiv_linklist *l)
{
    if (!l)
        return;
    while (linklist_getsize(l) > 0) {
        void *m = linklist_getindex(l, 0);
        linklist_chuckindex(l, 0);
        trq_freebytes(m, kMatrixBytes);
    }
    linklist_chuck(l);
}

float *top_of(kiv_linklist *l)
{
    if (!l)
        return nullptr;
    const kiv_int32 n = linklist_getsize(l);
    return n > 0 ? static_cast<float *>(linklist_getindex(l, n - 1)) : nullptr;
}

// Any mode other than the texture or modelview symbol selects the projection stack, including null
// or an unknown name.
kiv_linklist *selected(trq_gl_matrixstate *ms)
{
    if (ms->mode == modes().texture)
        return ms->texture;
    if (ms->mode == modes().modelview)
        return ms->modelview;
    return ms->projection;
}

// The top to write: an emptied stack first gets an identity.
float *writable_top(trq_gl_matrixstate *ms)
{
    kiv_linklist *l = selected(ms);
    if (float *t = top_of(l))
        return t;
    float *m = l ? new_matrix(nullptr) : nullptr;
    // If the append fails the list does not own the block, so it is released here. On success the
    // returned pointer belongs to the stack.
    if (m && linklist_append(l, m) < 0) {
        trq_freebytes(m, kMatrixBytes);
        return nullptr;
    }
    return m;
}

// Shared end of all the multiplying calls. It makes the null test for ms, so callers can build
// their matrix first and leave that check to it. The product replaces the top in place and the
// stack keeps its height, unless it was empty and gained an identity.
trq_err multiply(trq_gl_matrixstate *ms, const float *by)
{
    if (!ms)
        return TRQ_ERR_INVALID_PTR;
    float *t = writable_top(ms);
    if (!t)
        return TRQ_ERR_OUT_OF_MEMORY;
    trq_mat4_mult(t, t, by);
    return 0;
}

} // namespace

trq_gl_matrixstate *trq_gl_matrixstate_new(void *owner)
{
    auto *ms = static_cast<trq_gl_matrixstate *>(trq_getbytes(sizeof(trq_gl_matrixstate)));
    if (!ms)
        return nullptr;
    // Zeroing first makes the stack pointers null, which the failure path below relies on, and
    // starts the draw depth and unit count at 0 with no textures bound.
    std::memset(ms, 0, sizeof *ms);
    ms->owner = owner;
    ms->modelview = new_stack();
    ms->projection = new_stack();
    ms->texture = new_stack();
    if (!ms->modelview || !ms->projection || !ms->texture) {
        trq_gl_matrixstate_free(ms);
        return nullptr;
    }
    trq_mat4_identity(ms->view);
    ms->mode = modes().modelview;
    // Drawing starts with the owner's own view. Copying from another state can change this, and
    // popping both stacks sets it back.
    ms->active = owner;
    return ms;
}

trq_err trq_gl_matrixstate_free(trq_gl_matrixstate *ms)
{
    if (!ms)
        return TRQ_ERR_INVALID_PTR;
    free_stack(ms->modelview);
    free_stack(ms->projection);
    free_stack(ms->texture);
    trq_freebytes(ms, sizeof(trq_gl_matrixstate));
    return 0;
}

trq_err trq_gl_matrixstate_matrixmode(trq_gl_matrixstate *ms, kiv_symbol *mode)
{
    if (!ms)
        return TRQ_ERR_INVALID_PTR;
    // The symbol is stored unchecked; how it is read is settled when a stack is selected.
    ms->mode = mode;
    return 0;
}

trq_err trq_gl_matrixstate_push(trq_gl_matrixstate *ms)
{
    if (!ms)
        return TRQ_ERR_INVALID_PTR;
    kiv_linklist *l = selected(ms);
    // The new top is a copy of the old one, so later changes leave the saved matrix below
    // untouched. On an empty stack the push adds an identity.
    float *m = l ? new_matrix(top_of(l)) : nullptr;
    if (!m)
        return TRQ_ERR_OUT_OF_MEMORY;
    if (linklist_append(l, m) < 0) {
        trq_freebytes(m, kMatrixBytes);
        return TRQ_ERR_OUT_OF_MEMORY;
    }
    return 0;
}

trq_err trq_gl_matrixstate_pop(trq_gl_matrixstate *ms)
{
    if (!ms)
        return TRQ_ERR_INVALID_PTR;
    kiv_linklist *l = selected(ms);
    const kiv_int32 n = l ? linklist_getsize(l) : 0;
    // Popping an empty stack does nothing and still returns 0. The last block can be popped too: a
    // new stack with one push holds two blocks, two pops leave none, and the next scale starts
    // again from an identity.
    if (n > 0) {
        void *m = linklist_getindex(l, n - 1);
        linklist_chuckindex(l, n - 1);
        trq_freebytes(m, kMatrixBytes);
    }
    return 0;
}

// Saves projection and modelview before a nested drawing. The previous mode is not kept: modelview
// is selected afterwards, so matrix calls that follow act on that stack.
trq_err trq_gl_matrixstate_push_both(trq_gl_matrixstate *ms)
{
    if (!ms)
        return TRQ_ERR_INVALID_PTR;
    trq_gl_matrixstate_matrixmode(ms, modes().projection);
    trq_gl_matrixstate_push(ms);
    trq_gl_matrixstate_matrixmode(ms, modes().modelview);
    trq_gl_matrixstate_push(ms);
    return 0;
}

trq_err trq_gl_matrixstate_pop_both(trq_gl_matrixstate *ms)
{
    if (!ms)
        return TRQ_ERR_INVALID_PTR;
    trq_gl_matrixstate_matrixmode(ms, modes().projection);
    trq_gl_matrixstate_pop(ms);
    trq_gl_matrixstate_matrixmode(ms, modes().modelview);
    trq_gl_matrixstate_pop(ms);
    // Undoes any view borrowed from another state while the matrices were pushed. As with the
    // push, the mode is left at modelview.
    ms->active = ms->owner;
    return 0;
}

trq_err trq_gl_matrixstate_loadidentity(trq_gl_matrixstate *ms)
{
    if (!ms)
        return TRQ_ERR_INVALID_PTR;
    float *t = writable_top(ms);
    if (!t)
        return TRQ_ERR_OUT_OF_MEMORY;
    trq_mat4_identity(t);
    return 0;
}

trq_err trq_gl_matrixstate_loadmatrix(trq_gl_matrixstate *ms, const float *m)
{
    if (!ms || !m)
        return TRQ_ERR_INVALID_PTR;
    float *t = writable_top(ms);
    if (!t)
        return TRQ_ERR_OUT_OF_MEMORY;
    // memmove, because m may be a pointer to the top itself, as handed out by the accessors below.
    std::memmove(t, m, kMatrixBytes);
    return 0;
}

trq_err trq_gl_matrixstate_multmatrix(trq_gl_matrixstate *ms, const float *m)
{
    if (!m)
        return TRQ_ERR_INVALID_PTR;
    float by[16];
    // Works on a private copy, since m may point at the very top that the product overwrites.
    std::memcpy(by, m, sizeof by);
    return multiply(ms, by);
}

trq_err trq_gl_matrixstate_rotate(trq_gl_matrixstate *ms, float angle, float x, float y, float z)
{
    float axis[3] = {x, y, z}, r[16];
    trq_vec3_normalize(axis, axis);
    trq_mat4_identity(r);
    // The angle comes in degrees and is turned into radians: 90 * 0.017453292 is about 1.5708. The
    // axis was normalized above, so its length does not matter to the caller.
    trq_mat4_from_axisangle(r, axis, angle * 0.017453292f);
    return multiply(ms, r);
}

trq_err trq_gl_matrixstate_scale(trq_gl_matrixstate *ms, float x, float y, float z)
{
    float s[16];
    trq_mat4_identity(s);
    trq_mat4_set_scale(s, x, y, z);
    return multiply(ms, s);
}

trq_err trq_gl_matrixstate_translate(trq_gl_matrixstate *ms, float x, float y, float z)
{
    float t[16];
    trq_mat4_identity(t);
    trq_mat4_set_translation(t, x, y, z);
    return multiply(ms, t);
}

trq_err trq_gl_matrixstate_ortho(trq_gl_matrixstate *ms, float left, float right, float bottom, float top,
                                 float znear, float zfar)
{
    float m[16];
    trq_mat4_ortho(m, left, right, bottom, top, znear, zfar);
    return multiply(ms, m);
}

trq_err trq_gl_matrixstate_ortho_view(trq_gl_matrixstate *ms, float left, float right, float bottom, float top)
{
    float m[16];
    trq_mat4_ortho_view(m, left, right, bottom, top);
    return multiply(ms, m);
}

trq_err trq_gl_matrixstate_perspective(trq_gl_matrixstate *ms, float fovy, float aspect, float znear, float zfar)
{
    float m[16];
    trq_mat4_perspective(m, fovy, aspect, znear, zfar);
    return multiply(ms, m);
}

trq_err trq_gl_matrixstate_lookat(trq_gl_matrixstate *ms, const float *eye, const float *center, const float *up)
{
    // Only the three vectors are tested here; a null ms is caught in multiply.
    if (!eye || !center || !up)
        return TRQ_ERR_INVALID_PTR;
    float m[16];
    trq_mat4_look_at(m, eye, center, up);
    return multiply(ms, m);
}

trq_err trq_gl_matrixstate_load_view(trq_gl_matrixstate *ms)
{
    if (!ms)
        return TRQ_ERR_INVALID_PTR;
    // Takes a snapshot of the modelview top whatever the mode. Later changes to the stack do not
    // reach the view until this is called again.
    if (const float *t = top_of(ms->modelview))
        std::memcpy(ms->view, t, kMatrixBytes);
    return 0;
}

float *trq_gl_matrixstate_view_matrix(trq_gl_matrixstate *ms)
{
    return ms ? ms->view : nullptr;
}

// Points into the live block, so writes through it change the stack. The pointer must not be kept
// past a pop of that block or the freeing of the state.
float *trq_gl_matrixstate_modelview(trq_gl_matrixstate *ms)
{
    return ms ? top_of(ms->modelview) : nullptr;
}

float *trq_gl_matrixstate_projection(trq_gl_matrixstate *ms)
{
    return ms ? top_of(ms->projection) : nullptr;
}

float *trq_gl_matrixstate_texture(trq_gl_matrixstate *ms)
{
    return ms ? top_of(ms->texture) : nullptr;
}

// Takes over only the two current tops and the active pointer. Stack heights, the texture stack,
// the view matrix and the bound units of the target stay as they were, and its mode ends at
// modelview.
trq_err trq_gl_matrixstate_copy(trq_gl_matrixstate *ms, trq_gl_matrixstate *src)
{
    if (!ms || !src)
        return TRQ_ERR_INVALID_PTR;
    float p[16], m[16];
    const float *sp = top_of(src->projection), *sm = top_of(src->modelview);
    // The locals start as identities, so an empty source stack is copied as an identity and does
    // not leave the target's old matrix in place.
    trq_mat4_identity(p);
    trq_mat4_identity(m);
    if (sp)
        std::memcpy(p, sp, sizeof p);
    if (sm)
        std::memcpy(m, sm, sizeof m);
    trq_gl_matrixstate_matrixmode(ms, modes().projection);
    trq_gl_matrixstate_loadmatrix(ms, p);
    trq_gl_matrixstate_matrixmode(ms, modes().modelview);
    trq_gl_matrixstate_loadmatrix(ms, m);
    ms->active = src->active;
    return 0;
}

trq_err trq_gl_matrixstate_set_active_from(trq_gl_matrixstate *ms, trq_gl_matrixstate *src)
{
    if (!ms || !src)
        return TRQ_ERR_INVALID_PTR;
    ms->active = src->active;
    return 0;
}

trq_err trq_gl_matrixstate_set_capturing(trq_gl_matrixstate *ms, kiv_int32 count)
{
    if (!ms)
        return TRQ_ERR_INVALID_PTR;
    ms->capturing = count;
    return 0;
}

trq_err trq_gl_matrixstate_depth_inc(trq_gl_matrixstate *ms)
{
    if (!ms)
        return TRQ_ERR_INVALID_PTR;
    ms->depth++;
    return 0;
}

trq_err trq_gl_matrixstate_depth_dec(trq_gl_matrixstate *ms)
{
    if (!ms)
        return TRQ_ERR_INVALID_PTR;
    // An unmatched decrement stops at 0, so the next increment gives 1 again.
    if (ms->depth > 0)
        ms->depth--;
    return 0;
}

trq_err trq_gl_matrixstate_bind_texunit(trq_gl_matrixstate *ms, kiv_int32 unit, void *texture)
{
    if (!ms)
        return TRQ_ERR_INVALID_PTR;
    // A unit outside 0 to 31 returns 0 like a success, so callers cannot tell from the result that
    // nothing was stored.
    if (unit < 0 || unit >= TRQ_GL_MAX_TEXUNITS)
        return 0;
    ms->bound[unit] = texture;
    // Grows to one past the highest unit bound: binding unit 3 gives 4, and binding unit 1 after
    // it leaves 4.
    if (unit + 1 > ms->units_in_use)
        ms->units_in_use = unit + 1;
    return 0;
}

trq_err trq_gl_matrixstate_unbind_texunit(trq_gl_matrixstate *ms, kiv_int32 unit)
{
    if (!ms)
        return TRQ_ERR_INVALID_PTR;
    if (unit < 0 || unit >= TRQ_GL_MAX_TEXUNITS)
        return 0;
    ms->bound[unit] = nullptr;
    ms->units_in_use = ms->depth > 1 ? (unit - 1 > 0 ? unit - 1 : 0) : 0;
    return 0;
}
