// The scenegraph of a named drawing context: its client lists under a
// re-entrant mutex, its binding to the context name, set-up, the passes
// through its cameras, UI dispatch, the ray test and its animators.
#pragma once

#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_systhread.h>
#include <kiv/kiv_types.h>
#include <trqlib/trqlib.h>

#include "matrixstate.h"
#include "ob3d.h"

struct trq_gl_scenegraph_clients {
    kiv_linklist *node;
    kiv_linklist *capture;
    kiv_linklist *main;
    kiv_linklist *ui;
    kiv_linklist *implicit;
    kiv_mutex mutex;
    kiv_int32 sort;
    kiv_int32 ui_sort;
    kiv_int32 walking;
};

struct trq_gl_scenegraph {
    kiv_object header;
    trq_gl_scenegraph_clients *clients;
    kiv_linklist *update;
    kiv_linklist *lights;
    kiv_linklist *cameras;
    kiv_linklist *animators;
    trq_gl_matrixstate *state;
    void *owner;
    kiv_int32 owner_kind;        // 1 render object, 2 node, else 0
    kiv_int32 dest_width, dest_height;
    kiv_int32 drawing;
    kiv_int32 dest_check;
    kiv_symbol *name;
    kiv_symbol *bindsym;
    void *current_camera;
    void *root_camera;
    kiv_int32 cameras_drawn;
    kiv_int32 capture_phase;
    kiv_int32 closing;
    void *ui_focus;
    void *ui_camera;
    kiv_int32 second_update;
    kiv_int32 node_capture;
    kiv_symbol *implicit_key;    // null: not registered; the empty symbol: hidden
};

// Registers the class (once).
void trq_gl_scenegraph_classinit();

trq_gl_scenegraph *trq_gl_scenegraph_new();
void trq_gl_scenegraph_free(trq_gl_scenegraph *x);
trq_err trq_gl_scenegraph_setname(trq_gl_scenegraph *x, kiv_symbol *name);
trq_gl_scenegraph_clients *trq_gl_scenegraph_clients_new();

// "trq_r3nd3r_" and the name, of any length; null for a null or empty name.
kiv_symbol *trq_gl_scenegraph_bindsym(kiv_symbol *name);
// The context's scenegraph, made and bound on first lookup; null for no name.
trq_gl_scenegraph *trq_gl_scenegraph_get(kiv_symbol *name);
trq_gl_scenegraph *trq_gl_scenegraph_get_root(trq_gl_scenegraph *x);
trq_gl_scenegraph *trq_gl_scenegraph_get_root_of(void *object);
trq_gl_scenegraph *trq_gl_scenegraph_of_ob3d(void *object);

kiv_int32 trq_ob3d_enter_client_list(trq_ob3d *ob3d, trq_gl_scenegraph_clients *clients);
kiv_int32 trq_ob3d_leave_client_list(trq_ob3d *ob3d, trq_gl_scenegraph_clients *clients);
trq_err trq_gl_scenegraph_client_add(trq_ob3d *ob3d, kiv_symbol *bindsym);
trq_err trq_gl_scenegraph_client_remove(trq_ob3d *ob3d, kiv_symbol *bindsym);
trq_err trq_gl_scenegraph_release_if_idle(kiv_symbol *bindsym);
trq_err trq_gl_scenegraph_camera_add(trq_gl_scenegraph *x, void *camera);
trq_err trq_gl_scenegraph_camera_remove(trq_gl_scenegraph *x, void *camera);
trq_err trq_gl_scenegraph_dirty_sort(trq_gl_scenegraph_clients *clients);
void *trq_gl_scenegraph_current_camera(trq_gl_scenegraph *x);
kiv_symbol *trq_gl_scenegraph_implicit_context(void *patcher);
trq_err trq_gl_scenegraph_detach(trq_gl_scenegraph *x);
kiv_int32 trq_gl_scenegraph_setup_lights(trq_gl_matrixstate *ms);
kiv_int32 trq_gl_scenegraph_enable_lights(trq_gl_matrixstate *ms);
kiv_int32 trq_gl_scenegraph_disable_lights(trq_gl_matrixstate *ms);
kiv_int32 trq_gl_scenegraph_light_count(trq_gl_matrixstate *ms);
trq_err setup_rendering(trq_gl_scenegraph *x);

// The layer order of the node, capture, main and update lists.
kiv_atom_long trq_gl_scenegraph_layer_before(void *a, void *b);

// The root camera of a render-owned scenegraph; null while no camera can be
// made, and then nothing else happens.
void *trq_gl_scenegraph_make_rootcam(trq_gl_scenegraph *x, void *render);
