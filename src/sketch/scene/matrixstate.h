// The in-memory matrix stacks of a drawing context (modelview, projection,
// texture), its view matrix, and the table of textures bound per unit.
#pragma once

#include <kiv/kiv_linklist.h>
#include <kiv/kiv_types.h>
#include <trqlib/trqlib.h>

inline constexpr int TRQ_GL_MAX_TEXUNITS = 32;

struct trq_gl_matrixstate {
    void *owner;              // the scenegraph that made it, or null
    kiv_linklist *modelview;  // each a stack of 16-float blocks, the last one the top
    kiv_linklist *projection;
    float view[16];
    kiv_symbol *mode;         // "modelview", "projection" or "texture"
    kiv_int32 depth;          // draw depth, never below 0
    void *bound[TRQ_GL_MAX_TEXUNITS];
    kiv_int32 units_in_use;
    kiv_int32 capturing;
    kiv_int32 view_flag;
    void *active;             // the scenegraph whose view the drawing uses
    void *current_ob3d;
    kiv_linklist *texture;
};

trq_gl_matrixstate *trq_gl_matrixstate_new(void *owner);
trq_err trq_gl_matrixstate_free(trq_gl_matrixstate *ms);
trq_err trq_gl_matrixstate_matrixmode(trq_gl_matrixstate *ms, kiv_symbol *mode);
trq_err trq_gl_matrixstate_push(trq_gl_matrixstate *ms);
trq_err trq_gl_matrixstate_pop(trq_gl_matrixstate *ms);
trq_err trq_gl_matrixstate_push_both(trq_gl_matrixstate *ms);
trq_err trq_gl_matrixstate_pop_both(trq_gl_matrixstate *ms);
trq_err trq_gl_matrixstate_loadidentity(trq_gl_matrixstate *ms);
trq_err trq_gl_matrixstate_loadmatrix(trq_gl_matrixstate *ms, const float *m);
trq_err trq_gl_matrixstate_multmatrix(trq_gl_matrixstate *ms, const float *m);
trq_err trq_gl_matrixstate_rotate(trq_gl_matrixstate *ms, float angle, float x, float y, float z);
trq_err trq_gl_matrixstate_scale(trq_gl_matrixstate *ms, float x, float y, float z);
trq_err trq_gl_matrixstate_translate(trq_gl_matrixstate *ms, float x, float y, float z);
trq_err trq_gl_matrixstate_ortho(trq_gl_matrixstate *ms, float left, float right, float bottom, float top,
                                 float znear, float zfar);
trq_err trq_gl_matrixstate_ortho_view(trq_gl_matrixstate *ms, float left, float right, float bottom, float top);
trq_err trq_gl_matrixstate_perspective(trq_gl_matrixstate *ms, float fovy, float aspect, float znear, float zfar);
trq_err trq_gl_matrixstate_lookat(trq_gl_matrixstate *ms, const float *eye, const float *center, const float *up);
// View matrix := modelview top; nothing when the modelview stack is empty.
trq_err trq_gl_matrixstate_load_view(trq_gl_matrixstate *ms);
float *trq_gl_matrixstate_view_matrix(trq_gl_matrixstate *ms);
// The top of that stack whatever the mode, null when the stack is empty.
float *trq_gl_matrixstate_modelview(trq_gl_matrixstate *ms);
float *trq_gl_matrixstate_projection(trq_gl_matrixstate *ms);
float *trq_gl_matrixstate_texture(trq_gl_matrixstate *ms);
trq_err trq_gl_matrixstate_copy(trq_gl_matrixstate *ms, trq_gl_matrixstate *src);
trq_err trq_gl_matrixstate_set_active_from(trq_gl_matrixstate *ms, trq_gl_matrixstate *src);
trq_err trq_gl_matrixstate_set_capturing(trq_gl_matrixstate *ms, kiv_int32 count);
trq_err trq_gl_matrixstate_depth_inc(trq_gl_matrixstate *ms);
trq_err trq_gl_matrixstate_depth_dec(trq_gl_matrixstate *ms);
// Units outside the table are not recorded.
trq_err trq_gl_matrixstate_bind_texunit(trq_gl_matrixstate *ms, kiv_int32 unit, void *texture);
trq_err trq_gl_matrixstate_unbind_texunit(trq_gl_matrixstate *ms, kiv_int32 unit);

