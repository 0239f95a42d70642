// The camera: a 3-D object whose node places the eye, with its projection,
// its viewport inside the destination, the corners of its view volume, pick
// rays, point conversions and the clearing of its viewport.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_types.h>
#include <trqlib/trqlib.h>

#include "ob3d.h"

// The camera's option word: transform, drawto, layer, anim, enable,
// dest_dim and name, and none of the drawing state.
inline constexpr kiv_int32 TRQ_GL_CAMERA_OB3D_FLAGS = 0x000D47BE;

struct trq_gl_camera {
    kiv_object header;
    trq_ob3d *ob3d;
    kiv_int32 tripod, locklook;
    float lookat[3], up[3];
    kiv_int32 ortho;               // 0 perspective, 1 orthographic with lens angle, 2 without
    float lens_angle, near_clip, far_clip;
    float aspect;                  // the last one used
    float ortho_win[2];
    float frustum[6];              // left, right, bottom, top, near, far
    kiv_symbol *projection_mode;   // "standard" or "frustum"
    kiv_int32 colormask[4];
    kiv_int32 viewport_pix[4];
    float viewport[4];
    kiv_symbol *vp_mode;           // "normalized" or "absolute"
    kiv_int32 vp_mode_changed;
    kiv_int32 rootcam;
    float projection[16], view[16];
    float eye_position[3], eye_orientation[4];
    float corners[8][3];
    kiv_int32 projection_dirty, view_dirty;
    float ui_ray[6];
    kiv_int32 adapt_pending;
    kiv_int32 double_size;
    float scale;
    kiv_symbol *context;           // the drawing context whose camera list holds it, or null
};

// Registers the class (once).
void trq_gl_camera_classinit();

// The camera's views of its own state, brought up to date first.
trq_err trq_gl_camera_calc_viewport(trq_gl_camera *x);
trq_err trq_gl_camera_update_projection(trq_gl_camera *x);
trq_err trq_gl_camera_update_view(trq_gl_camera *x);
// The pick ray through the pixel (near point, then far point): 0, or 'EROR'
// without output.
trq_err trq_gl_camera_pickray(trq_gl_camera *x, double px, double py, float *out);
