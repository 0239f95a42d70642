// The 3-D object record: the fields the scenegraph's lists and passes read,
// where a class keeps the record in its instances, and the view set-up the
// passes call.
#pragma once

#include <kiv/kiv_class.h>
#include <kiv/kiv_types.h>
#include <trqlib/trqlib.h>

struct trq_gl_matrixstate;

// Flag bits of the flags word given at set-up.
inline constexpr kiv_int32 TRQ_OB3D_CAMERA_VIEW = 0x1000, TRQ_OB3D_KEEP_DEST_SIZE = 0x40000,
                           TRQ_OB3D_NO_PICK = 0x80000;

struct trq_ob3d {
    void *owner;                 // the object the record belongs to
    kiv_int32 enable;
    kiv_int32 dest_width, dest_height;
    kiv_int32 automatic;
    void *render_ptr;
    kiv_int32 dest_changed;      // set by the scenegraph's close, cleared after "dest_changed"
    kiv_int32 ui;                // the object takes UI events
    kiv_int32 inherit_transform;
    kiv_int32 flags;
    kiv_int32 apply_transform;
    kiv_int32 axes;
    kiv_symbol *drawto;
    kiv_int32 implicit_context;
    kiv_int32 layer;
    kiv_symbol *bindsym;         // its context's binding symbol: the thing slot holds the scenegraph
    kiv_symbol *capture_name;
    kiv_int32 capture_count;
    char multi_target;
    void *patcher;               // the patcher that holds the object, or null
};

// Records where instances of the class keep their record pointer (byte
// offset) and its flags word; 0, or 'INVP' for a null class.
trq_err ob3d_setup(kiv_class *c, kiv_atom_long offset, kiv_int32 flags);
// The object's record, or null for a null object or one of a class that keeps none.
trq_ob3d *ob3d_get(void *x);
void *trq_ob3d_owner(trq_ob3d *ob3d);
// 1 when its capture name is set and its capture count is above 0.
kiv_int32 trq_ob3d_is_capturing(trq_ob3d *ob3d);
void trq_ob3d_set_dest_dim(trq_ob3d *ob3d, kiv_int32 width, kiv_int32 height);
void trq_ob3d_set_render_ptr(trq_ob3d *ob3d, void *render);
kiv_int32 trq_ob3d_get_dest_changed(trq_ob3d *ob3d);
void trq_ob3d_set_dest_changed(trq_ob3d *ob3d, kiv_int32 value);

// The view set-up and draw preambles the passes call; they do nothing until
// the 3-D object's drawing lands (answers 0).
trq_err trq_ob3d_draw_preamble_camera(trq_ob3d *ob3d, kiv_int32 flags, trq_gl_matrixstate *ms, void *camera);
trq_err trq_ob3d_draw_preamble_render(trq_ob3d *ob3d, kiv_int32 flags, void *scenegraph, void *, void *, void *);
trq_err trq_ob3d_draw_preamble(trq_ob3d *ob3d);
trq_err trq_ob3d_update_transform(trq_ob3d *ob3d, void *scenegraph, kiv_int32 force);
trq_err trq_ob3d_apply_transform(trq_ob3d *ob3d, kiv_int32 flags, void *scenegraph, void *camera);
trq_err trq_ob3d_axes_draw(trq_ob3d *ob3d);
// Gives waiting GL objects an implicit drawing context: 1 when it gave one
// (nothing waits until the 3-D objects land: 0).
kiv_int32 trq_gl_implicit_resolve();
