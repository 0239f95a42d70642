// Drawing targets: a root target owns the hidden render object whose context
// every sketch draws in; a borrowing target draws into a texture it borrows
// from the root's cache of idle textures.
#pragma once

#include <kiv/kiv_linklist.h>
#include <kiv/kiv_types.h>

struct trq_gl_matrixstate;

// Configuration flags: stored, read by nothing else.
inline constexpr kiv_int32 SKETCH_TARGET_DEPTHBUFFER = 2, SKETCH_TARGET_QUALITY = 16;
// Idle textures a root target keeps.
inline constexpr kiv_int32 SKETCH_TARGET_CACHE_MAX = 5;

struct sketch_target {
    void *render_or_texture; // root: the render object; borrowing: its texture (or null)
    void *text;              // root only: the text object (or null)
    void *matrix;            // the target matrix (a matrix wrapper)
    kiv_symbol *context;     // the context name: the target matrix's name, or the root's
    kiv_int32 root_flag;
    kiv_int32 setup_done;    // the render has had its first "setup"
    kiv_int32 flags;
    kiv_int32 usecount;
    kiv_linklist *cache;     // root only: idle textures, oldest first
    sketch_target *root;     // borrowing only
};

sketch_target *sketch_target_new(kiv_int32 flags, kiv_int32 ownsroot, kiv_int32 width, kiv_int32 height);
void sketch_target_free(sketch_target *target);
sketch_target *sketch_target_getcurrent();
void sketch_target_makecurrent(sketch_target *target);
void sketch_target_setshared(sketch_target *target);
void *sketch_target_gettexture(sketch_target *target);
void sketch_target_resize(sketch_target *target, kiv_int32 flags, kiv_int32 width, kiv_int32 height);
void *sketch_target_texture_acquire(sketch_target *root, kiv_int32 width, kiv_int32 height);
void sketch_target_texture_release(sketch_target *root, void *texture);
void sketch_target_cache_clear(sketch_target *root);
void sketch_texture_dispose(void *texture, void *render);
void sketch_target_tomatrix(sketch_target *target);
void sketch_target_dispose_texture(sketch_target *target, void *texture);
void *sketch_target_matrix_new(kiv_int32 width, kiv_int32 height);
bool sketch_texture_dim_match(void *texture, kiv_int32 width, kiv_int32 height);
void sketch_loadmatrices(trq_gl_matrixstate *ms);

// The side a target is built with: 1 up to the GL maximum texture size.
kiv_int32 sketch_target_side(kiv_int32 side);
// The shared root target, or null.
sketch_target *sketch_target_getshared();
