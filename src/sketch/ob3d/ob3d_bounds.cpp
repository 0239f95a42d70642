// Bounds of the matrices or chunk a 3-D object draws, and the point
// transforms between world and window coordinates.
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ob3d_parts.h"
#include "scenegraph.h"

namespace {

using namespace ob3d;

// Starts as a point at the origin, so widening it with x values from 2 to 5 gives 0 to 5. The read
// flag tells a box that took in a matrix from one still untouched.
struct Box {
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool read = false;
};

// The packed size of a float32 matrix whose information is consistent: every
// side in 1 .. the cap, stride 0 four bytes per plane, each later stride the
// one before times the side before. 0 when anything disagrees.
kiv_atom_long checked_cells(const trq_matrix_info &info)
{
    if (info.type != S().float32 || info.planecount < 1 || info.planecount > TRQ_MATRIX_MAXPLANES ||
        info.dimcount < 1 || info.dimcount > TRQ_MATRIX_MAXDIMS)
        return 0;
    // For three planes and sides 10 by 20, the strides must be 12 and 120, and the result is 200
    // cells. Any padding between rows gives 0.
    if (info.dimstride[0] != 4 * info.planecount)
        return 0;
    kiv_atom_long cells = 1;
    for (kiv_int32 i = 0; i < info.dimcount; i++) {
        if (info.dim[i] < 1 || info.dim[i] > TRQ_MATRIX_MAX_SIDE)
            return 0;
        // Both sides are compared in the wider type, so a large stride product is not cut to 32
        // bits and taken for a match.
        if (i > 0 && kiv_atom_long(info.dimstride[i]) != kiv_atom_long(info.dimstride[i - 1]) * info.dim[i - 1])
            return 0;
        cells *= info.dim[i];
        if (cells > kiv_atom_long(1) << 34)
            return 0;
    }
    return cells;
}

// Widens the box over the first three planes of every cell (missing planes 0).
void widen_matrix(void *m, Box &box)
{
    if (!m || !trq_object_method_imp(m, S().class_trq_matrix, 0))
        return;
    // The lock call's answer is kept and handed back at the end, on the path that reads nothing
    // too, so the matrix returns to the lock state it had before.
    void *was = trq_object_method_imp(m, S().lock, 1, reinterpret_cast<void *>(kiv_ptr_int(1)));
    trq_matrix_info info{};
    trq_object_method_imp(m, S().getinfo, 1, &info);
    const kiv_atom_long cells = checked_cells(info);
    const auto *data = static_cast<const char *>(trq_object_method_imp(m, S().getdata, 0));
    if (cells > 0 && data) {
        const kiv_int32 planes = std::min<kiv_int32>(info.planecount, 3);
        for (kiv_atom_long c = 0; c < cells; c++) {
            float v[3] = {0, 0, 0};
            // Cell c can be found at c times the first stride whatever the number of dimensions,
            // because checked_cells accepted only packed strides. Only the planes present are
            // copied, so a two-plane matrix has z 0.
            std::memcpy(v, data + c * info.dimstride[0], sizeof(float) * size_t(planes));
            for (int k = 0; k < 3; k++) {
                // The box value comes first in min and max, so a NaN in the data fails the
                // comparison and leaves the box unchanged.
                box.lo[k] = std::min(box.lo[k], v[k]);
                box.hi[k] = std::max(box.hi[k], v[k]);
            }
        }
        box.read = true;
    }
    trq_object_method_imp(m, S().lock, 1, was);
}

void *active_camera(trq_gl_scenegraph *sg, void *x)
{
    // Null when x is itself the current camera, so a camera converting a point is not sent back to
    // itself.
    void *cam = sg ? trq_gl_scenegraph_current_camera(sg) : nullptr;
    return cam && cam != x ? cam : nullptr;
}

// Hands the point to the active camera's own method of that name, unless x
// draws with its own matrices; true with the camera's answer in r.
bool camera_converts(void *x, trq_ob3d *o, trq_gl_scenegraph *sg, const char *method, float *point, trq_err &r)
{
    // With viewalign or transform_reset set the camera is not asked, and the caller goes on with
    // the matrices of the drawing context.
    const bool own = o->viewalign || o->transform_reset;
    void *cam = own ? nullptr : active_camera(sg, x);
    if (!cam || !trq_object_getmethod(cam, gensym(method)))
        return false;
    // The same array is passed as input and output, so the camera's result replaces the caller's
    // point.
    r = reinterpret_cast<trq_err>(trq_object_method_imp(cam, gensym(method), 2, point, point));
    return true;
}

} // namespace

namespace ob3d {

trq_err m_calcbounds(void *x, void *matrices, void *chunk)
{
    return ob3d_calcbounds(x, matrices, chunk);
}

} // namespace ob3d

// A matrix list takes precedence, and the chunk is looked at only without one. For a class with
// the no-bounds bit the call succeeds but leaves both bounds and bounds_changed alone.
trq_err ob3d_calcbounds(void *x, void *matrices, void *chunk)
{
    trq_ob3d *o = ob3d_get(x);
    if (!o)
        return TRQ_ERR_INVALID_PTR;
    if (o->classblock && (o->classblock->flags & TRQ_OB3D_NO_BOUNDS))
        return 0;
    Box box;
    if (matrices) {
        auto *list = static_cast<kiv_linklist *>(matrices);
        const kiv_atom_long n = linklist_getsize(list);
        for (kiv_atom_long i = 0; i < n; i++)
            widen_matrix(linklist_getindex(list, i), box);
    } else if (chunk) {
        // The chunk list may end in null or lead back to its first chunk; either ends the walk
        // after one pass.
        for (auto *c = static_cast<trq_glchunk *>(chunk); c; c = c->next == chunk ? nullptr : c->next)
            widen_matrix(c->m_vertex, box);
    }
    // Bounds hold the three minima, then the three maxima. Six times -1 means nothing was
    // readable; a real box cannot look like that, since it starts at 0 and its maxima never fall
    // below 0.
    if (box.read) {
        std::memcpy(o->bounds, box.lo, sizeof box.lo);
        std::memcpy(o->bounds + 3, box.hi, sizeof box.hi);
    } else {
        std::fill(o->bounds, o->bounds + 6, -1.0f);
    }
    o->bounds_changed = 1;
    return 0;
}

// Multiplies the point, with w taken as 1, by projection times modelview in column-major order,
// divides by w and maps -1 to 1 onto the viewport. In a viewport from 0 with width 640, a
// normalized x of 0.5 gives 640 * 0.75 = 480. Depth goes to 0 to 1 the same way.
trq_err ob3d_project(const float *world, const float *modelview, const float *projection, const float *viewport,
                     float *out)
{
    if (!world || !modelview || !projection || !viewport || !out)
        return TRQ_ERR_GENERIC;
    float pm[16];
    trq_mat4_mult(pm, projection, modelview);
    const float *m = pm;
    const float c[4] = {m[0] * world[0] + m[4] * world[1] + m[8] * world[2] + m[12],
                        m[1] * world[0] + m[5] * world[1] + m[9] * world[2] + m[13],
                        m[2] * world[0] + m[6] * world[1] + m[10] * world[2] + m[14],
                        m[3] * world[0] + m[7] * world[1] + m[11] * world[2] + m[15]};
    // A zero w has no finite window position, so this test must come before the division. A null
    // argument, by contrast, returns above without touching out.
    if (c[3] == 0) {
        out[0] = out[1] = out[2] = 0;
        return TRQ_ERR_GENERIC;
    }
    const float n[3] = {c[0] / c[3], c[1] / c[3], c[2] / c[3]};
    out[0] = viewport[0] + viewport[2] * (n[0] * 0.5f + 0.5f);
    out[1] = viewport[1] + viewport[3] * (n[1] * 0.5f + 0.5f);
    out[2] = n[2] * 0.5f + 0.5f;
    return 0;
}

// Runs the steps of ob3d_project backwards: window to the -1 to 1 range, through the inverse
// matrix, then division by w. With width 640, a window x of 480 gives 2 * 480 / 640 - 1 = 0.5. The
// window point is read in full before out is written, so the two may be the same array.
trq_err ob3d_unproject(const float *window, const float *modelview, const float *projection, const float *viewport,
                       float *out)
{
    if (!window || !modelview || !projection || !viewport || !out)
        return TRQ_ERR_GENERIC;
    float pm[16], inv[16];
    trq_mat4_mult(pm, projection, modelview);
    // An empty viewport is caught before its sides are used as divisors, and a non-zero answer
    // from the inversion means there is no inverse to use.
    if (viewport[2] == 0 || viewport[3] == 0 || trq_mat4_get_inverse(inv, pm) != 0) {
        out[0] = out[1] = out[2] = 0;
        return TRQ_ERR_GENERIC;
    }
    const float v[4] = {2 * (window[0] - viewport[0]) / viewport[2] - 1, 2 * (window[1] - viewport[1]) / viewport[3] - 1,
                        2 * window[2] - 1, 1};
    float r[4];
    for (int i = 0; i < 4; i++)
        r[i] = inv[i] * v[0] + inv[4 + i] * v[1] + inv[8 + i] * v[2] + inv[12 + i] * v[3];
    // A w this close to zero would throw the point towards infinity, so it is reported as a
    // failure.
    if (std::fabs(r[3]) < 1e-5f) {
        out[0] = out[1] = out[2] = 0;
        return TRQ_ERR_GENERIC;
    }
    out[0] = r[0] / r[3], out[1] = r[1] / r[3], out[2] = r[2] / r[3];
    return 0;
}

// With the drawing context's matrices, y flipped to the window's top-down rows.
trq_err ob3d_world_to_screen_at(void *x, float *point)
{
    trq_ob3d *o = ob3d_get(x);
    trq_gl_scenegraph *sg = o ? trq_gl_scenegraph_of_ob3d(x) : nullptr;
    if (!sg || !sg->state || !point)
        return TRQ_ERR_GENERIC;
    // The camera's answer is returned as it is; the y flip below applies only to points projected
    // here.
    if (trq_err r; camera_converts(x, o, sg, "world_to_screen", point, r))
        return r;
    const float vp[4] = {0, 0, float(sg->dest_width), float(sg->dest_height)};
    float out[3];
    const trq_err r = ob3d_project(point, trq_gl_matrixstate_modelview(sg->state),
                                   trq_gl_matrixstate_projection(sg->state), vp, out);
    // The result goes through a local array, so a failed projection leaves the caller's point
    // unchanged. With height 480, a y of 100 counted from the bottom becomes 380.
    if (r == 0) {
        point[0] = out[0];
        point[1] = vp[3] - out[1];
        point[2] = out[2];
    }
    return r;
}

trq_err ob3d_screen_to_world_at(void *x, float *point)
{
    trq_ob3d *o = ob3d_get(x);
    trq_gl_scenegraph *sg = o ? trq_gl_scenegraph_of_ob3d(x) : nullptr;
    if (!sg || !sg->state || !point)
        return TRQ_ERR_GENERIC;
    if (trq_err r; camera_converts(x, o, sg, "screen_to_world", point, r))
        return r;
    const float vp[4] = {0, 0, float(sg->dest_width), float(sg->dest_height)};
    // Undoes the flip first, since ob3d_unproject counts y from the bottom: 380 in a height of 480
    // becomes 100 again. The answer is written straight into point, so a failure leaves it at (0,
    // 0, 0), unlike in ob3d_world_to_screen_at.
    const float in[3] = {point[0], vp[3] - point[1], point[2]};
    return ob3d_unproject(in, trq_gl_matrixstate_modelview(sg->state), trq_gl_matrixstate_projection(sg->state), vp,
                          point);
}
