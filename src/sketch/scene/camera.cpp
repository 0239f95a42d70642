// The camera class: its record and defaults, its attributes and their
// setters, the viewport in pixels, the projection and view matrices, the
// frustum corners, pick rays, point conversions, erase, and the class-init.
#include "camera.h"

#include <GL/gl.h>

#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_translation.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "gl_context.h"
#include "ob3d_parts.h"
#include "scenegraph.h"

namespace {

// Derives a camera's viewport, projection and view matrices from its attributes and its node's
// world transform, and registers the class that exposes them. Most setters only mark
// projection_dirty or view_dirty, and the update functions do the work when a result is needed.
// The order is viewport, projection, view: a changed pixel viewport marks the projection dirty, so
// it must be calculated first. The drawto name joins the camera to a scenegraph, whose matrix
// state receives the matrices and whose root's owner can supply the context view and erase colour.
struct Syms {
    kiv_symbol *nothing, *standard, *frustum, *normalized, *absolute, *projection, *modelview, *lookat, *locklook,
        *tripod, *drawto, *capture, *dim, *fsaa, *adapt, *scalefactor, *erase_color, *is_valid, *set_viewport,
        *getcontextview, *worldtransform, *trq_gl_node, *trq_gl_context_view_sketch, *position, *enable;
};

const Syms &S()
{
    // Built once on the first call; the setters and class tests compare against these pointers by
    // address.
    static const Syms s = [] {
        Syms r{};
#define M(n) r.n = gensym(#n);
        M(nothing) M(standard) M(frustum) M(normalized) M(absolute) M(projection) M(modelview) M(lookat)
        M(locklook) M(tripod) M(drawto) M(capture) M(dim) M(fsaa) M(adapt) M(scalefactor) M(erase_color)
        M(is_valid) M(set_viewport) M(getcontextview) M(worldtransform) M(trq_gl_node)
        M(trq_gl_context_view_sketch) M(position) M(enable)
#undef M
        return r;
    }();
    return s;
}

// Null until class-init succeeds, and camera_new returns null while it is.
kiv_class *g_class = nullptr;
constexpr float kPi = 3.14159265358979f;

void *word(kiv_atom_long v)
{
    return reinterpret_cast<void *>(kiv_ptr_int(v));
}

// Undoes word: pixel positions reach the untyped methods as integers carried in pointer arguments.
kiv_atom_long plain(void *v)
{
    return kiv_atom_long(reinterpret_cast<kiv_ptr_int>(v));
}

bool named(kiv_symbol *s)
{
    return ob3d::named(s);
}

// ---- the drawing context ----

// The scenegraph of the camera's drawto, when one is bound (none is made).
trq_gl_scenegraph *context(trq_gl_camera *x)
{
    kiv_symbol *b = x->ob3d && named(x->ob3d->drawto) ? trq_gl_scenegraph_bindsym(x->ob3d->drawto) : nullptr;
    return b && b->thing ? reinterpret_cast<trq_gl_scenegraph *>(b->thing) : nullptr;
}

// Null when drawto is empty or has no scenegraph yet; the two matrix methods turn that into an
// error answer.
trq_gl_matrixstate *context_state(trq_gl_camera *x)
{
    trq_gl_scenegraph *sg = context(x);
    return sg ? sg->state : nullptr;
}

// The context view the camera's drawing goes through: the one registered
// under its drawto, else the one of the context's render.
void *context_view(trq_gl_camera *x)
{
    if (!x->ob3d || !named(x->ob3d->drawto))
        return nullptr;
    void *v = trq_object_findregistered(x->ob3d->drawto);
    // The name may be registered to something other than a view; such an object is passed over and
    // the owner of the root scenegraph is asked instead.
    if (v && trq_object_classname(v) == S().trq_gl_context_view_sketch)
        return v;
    trq_gl_scenegraph *root = trq_gl_scenegraph_get_root(context(x));
    void *owner = root ? root->owner : nullptr;
    if (owner && trq_object_getmethod(owner, S().getcontextview))
        return trq_object_method_imp(owner, S().getcontextview, 0);
    return nullptr;
}

// Works from x->context, the name actually joined, and not from the record's drawto, which may
// differ. The camera is removed before the idle test so that it no longer counts as a user of the
// scenegraph.
void leave_context(trq_gl_camera *x)
{
    kiv_symbol *b = x->context ? trq_gl_scenegraph_bindsym(x->context) : nullptr;
    x->context = nullptr;
    if (!b || !b->thing)
        return;
    trq_gl_scenegraph_camera_remove(reinterpret_cast<trq_gl_scenegraph *>(b->thing), x);
    trq_gl_scenegraph_release_if_idle(b);
}

void join_context(trq_gl_camera *x)
{
    if (!x->ob3d || !named(x->ob3d->drawto))
        return;
    if (trq_gl_scenegraph *sg = trq_gl_scenegraph_get(x->ob3d->drawto)) {
        trq_gl_scenegraph_camera_add(sg, x);
        // Stored only after the camera was added, so a non-null context means that leave_context
        // has something to undo.
        x->context = x->ob3d->drawto;
    }
}

// ---- the matrices ----

void multiply(float *out, const float *m, const float *v4)
{
    // The matrix is column-major: m[12] to m[14] hold the translation, which is added in full when
    // v4[3] is 1. The output must not overlap v4, because later rows still read it.
    for (int i = 0; i < 4; i++)
        out[i] = m[i] * v4[0] + m[4 + i] * v4[1] + m[8 + i] * v4[2] + m[12 + i] * v4[3];
}

// The orientation of a world transform's rotation (its columns normalised).
void orientation_of(const float *m, float *q)
{
    float r[9];
    // Normalising each column removes the scale, which would otherwise distort the quaternion.
    for (int c = 0; c < 3; c++) {
        float col[3] = {m[4 * c], m[4 * c + 1], m[4 * c + 2]};
        trq_vec3_normalize(col, col);
        std::memcpy(r + 3 * c, col, sizeof col);
    }
    // r is column-major: element (row i, column j) at r[3 j + i]
    auto e = [&](int i, int j) { return r[3 * j + i]; };
    const float trace = e(0, 0) + e(1, 1) + e(2, 2);
    // The quaternion is stored x, y, z, w. For the identity the trace is 3, s is 4, and the result
    // is 0 0 0 1.
    if (trace > 0) {
        const float s = std::sqrt(trace + 1.0f) * 2;
        q[3] = 0.25f * s;
        q[0] = (e(2, 1) - e(1, 2)) / s;
        q[1] = (e(0, 2) - e(2, 0)) / s;
        q[2] = (e(1, 0) - e(0, 1)) / s;
    } else if (e(0, 0) > e(1, 1) && e(0, 0) > e(2, 2)) {
        // With a trace of zero or less, the largest diagonal element picks the divisor, which
        // keeps it away from zero. A half turn about x has the diagonal 1, -1, -1, so s is 4 and
        // q[0] becomes 1.
        const float s = std::sqrt(1.0f + e(0, 0) - e(1, 1) - e(2, 2)) * 2;
        q[3] = (e(2, 1) - e(1, 2)) / s;
        q[0] = 0.25f * s;
        q[1] = (e(0, 1) + e(1, 0)) / s;
        q[2] = (e(0, 2) + e(2, 0)) / s;
    } else if (e(1, 1) > e(2, 2)) {
        const float s = std::sqrt(1.0f + e(1, 1) - e(0, 0) - e(2, 2)) * 2;
        q[3] = (e(0, 2) - e(2, 0)) / s;
        q[0] = (e(0, 1) + e(1, 0)) / s;
        q[1] = 0.25f * s;
        q[2] = (e(1, 2) + e(2, 1)) / s;
    } else {
        const float s = std::sqrt(1.0f + e(2, 2) - e(0, 0) - e(1, 1)) * 2;
        q[3] = (e(1, 0) - e(0, 1)) / s;
        q[0] = (e(0, 2) + e(2, 0)) / s;
        q[1] = (e(1, 2) + e(2, 1)) / s;
        q[2] = 0.25f * s;
    }
    trq_quat_normalize(q, q);
}

// The destination size the viewport is made from, and the double-size flag.
void destination(trq_gl_camera *x, double &w, double &h)
{
    // Without a 3-D record the size is 0 by 0, which the viewport calculation treats as not known
    // yet.
    w = x->ob3d ? x->ob3d->dest_width : 0;
    h = x->ob3d ? x->ob3d->dest_height : 0;
    x->double_size = 0;
    // none of these attributes is declared here: those branches never run
    trq_gl_scenegraph *sg = context(x);
    if (sg && sg->owner && trq_object_classname(sg->owner) == S().trq_gl_node &&
        trq_attr_getlong(sg->owner, S().capture))
        x->double_size = trq_attr_getlong(sg->owner, S().fsaa) ? 1 : 0;
    if (trq_attr_getlong(x, S().capture)) {
        kiv_atom_long dim[2] = {0, 0};
        if (trq_attr_getlong_array(x, S().dim, 2, dim) == 2) {
            w = double(dim[0]), h = double(dim[1]);
            if (x->scale > 1)
                w /= x->scale, h /= x->scale;
        }
        x->double_size = trq_attr_getlong(x, S().fsaa) ? 1 : 0;
    }
    if (x->double_size)
        w *= 2, h *= 2;
}

void corners(trq_gl_camera *x)
{
    const float *f = x->frustum;
    // A perspective frustum widens in proportion to distance: with near 0.1 and far 100 the factor
    // is 1000, so a near edge at 0.05 lies at 50 on the far plane. An orthographic volume keeps
    // its size, and a near distance of 0 is kept out of the division.
    const float s = x->ortho ? 1.0f : (f[4] != 0 ? f[5] / f[4] : 1.0f);
    // The order is right top, left top, left bottom, right bottom. Entries 0 to 3 are on the near
    // plane and 4 to 7 on the far plane, in camera space looking down negative z.
    const float xy[4][2] = {{f[1], f[3]}, {f[0], f[3]}, {f[0], f[2]}, {f[1], f[2]}};
    for (int i = 0; i < 4; i++) {
        x->corners[i][0] = xy[i][0], x->corners[i][1] = xy[i][1], x->corners[i][2] = -f[4];
        x->corners[4 + i][0] = xy[i][0] * s, x->corners[4 + i][1] = xy[i][1] * s, x->corners[4 + i][2] = -f[5];
    }
}

// Writes the attribute's storage directly, without marking the projection dirty, so reading
// frustum shows the planes last used in the other projection modes too. The order is left, right,
// bottom, top, near, far.
void record_frustum(trq_gl_camera *x, float l, float r, float b, float t, float n, float f)
{
    const float v[6] = {l, r, b, t, n, f};
    std::memcpy(x->frustum, v, sizeof v);
}

// The viewport's pixels as floats, for the point transforms.
void pixel_viewport(trq_gl_camera *x, float *vp)
{
    // A double-size destination is halved back, so point conversions work in undoubled pixels.
    for (int i = 0; i < 4; i++)
        vp[i] = float(x->viewport_pix[i]) * (x->double_size ? 0.5f : 1.0f);
}

void *answer_floats(const float *v, kiv_atom_long n, kiv_atom *rv)
{
    // Room for six atoms, so n must not exceed 6; the callers pass 6 for a ray and 3 for a corner.
    kiv_atom atoms[6];
    for (kiv_atom_long i = 0; i < n; i++)
        atom_setfloat(&atoms[i], v[i]);
    atom_setobj(rv, atomarray_new(n, atoms));
    return nullptr;
}

// ---- the methods ----

void *m_nothing(trq_gl_camera *)
{
    // Registered for ob3d_draw and dest_closing, so the camera accepts both messages and does
    // nothing for them.
    return nullptr;
}

void *m_dest_changed(trq_gl_camera *x)
{
    if (void *view = context_view(x))
        x->scale = float(trq_attr_getfloat(view, S().scalefactor));
    // Written as a negated test so that NaN is caught together with zero and negative scales.
    // Without a view the earlier scale is kept.
    if (!(x->scale > 0))
        x->scale = 1;
    x->projection_dirty = x->view_dirty = 1;
    return nullptr;
}

void *m_set_projection(trq_gl_camera *x)
{
    // The matrix is brought up to date even if there is no matrix state to load it into, in which
    // case the call answers an error.
    trq_gl_camera_update_projection(x);
    trq_gl_matrixstate *ms = context_state(x);
    if (!ms)
        return word(TRQ_ERR_GENERIC);
    trq_gl_matrixstate_matrixmode(ms, S().projection);
    trq_gl_matrixstate_loadmatrix(ms, x->projection);
    return nullptr;
}

void *m_set_modelview(trq_gl_camera *x)
{
    trq_gl_camera_update_view(x);
    trq_gl_matrixstate *ms = context_state(x);
    if (!ms)
        return word(TRQ_ERR_GENERIC);
    trq_gl_matrixstate_matrixmode(ms, S().modelview);
    // Leaves the matrix state in modelview mode, as m_set_projection leaves it in projection mode;
    // neither restores the mode it found.
    trq_gl_matrixstate_loadmatrix(ms, x->view);
    return nullptr;
}

void *m_calc_viewport(trq_gl_camera *x)
{
    return word(trq_gl_camera_calc_viewport(x));
}

void *m_set_viewport(trq_gl_camera *x)
{
    trq_gl_camera_calc_viewport(x);
    const kiv_int32 *p = x->viewport_pix;
    // A missing view is reported, but the colour mask below is applied all the same.
    if (void *view = context_view(x))
        trq_object_method_imp(view, S().set_viewport, 4, word(p[0]), word(p[1]), word(p[2]), word(p[3]));
    else
        trq_gl_post_error(x, "error retrieving context view");
    glColorMask(x->colormask[0] ? GL_TRUE : GL_FALSE, x->colormask[1] ? GL_TRUE : GL_FALSE,
                x->colormask[2] ? GL_TRUE : GL_FALSE, x->colormask[3] ? GL_TRUE : GL_FALSE);
    return nullptr;
}

void *m_within_viewport(trq_gl_camera *x, void *px, void *py)
{
    const kiv_atom_long cx = plain(px), cy = plain(py);
    const kiv_int32 *p = x->viewport_pix;
    // The right and top limits are exclusive: in a viewport of 0 0 320 240, x 319 is inside and
    // 320 is not. The sums are made in the wider integer type. The stored viewport is used without
    // being recalculated.
    const bool in = p[0] <= cx && cx < kiv_atom_long(p[0]) + p[2] && p[1] <= cy && cy < kiv_atom_long(p[1]) + p[3];
    return word(in ? 1 : 0);
}

void *m_set_ui_ray(trq_gl_camera *x, void *px, void *py)
{
    trq_gl_camera_calc_viewport(x);
    trq_gl_camera_update_projection(x);
    trq_gl_camera_update_view(x);
    float vp[4];
    pixel_viewport(x, vp);
    // Incoming y counts from the top while the viewport counts from the bottom: with a height of
    // 240, y 10 becomes 230.
    const float cx = float(plain(px)), cy = vp[3] - float(plain(py));
    // Window depth 0 lies on the near plane and 1 on the far plane; the two unprojected points
    // fill the first and last three floats of ui_ray.
    const float near_point[3] = {cx, cy, 0}, far_point[3] = {cx, cy, 1};
    ob3d_unproject(near_point, x->view, x->projection, vp, x->ui_ray);
    ob3d_unproject(far_point, x->view, x->projection, vp, x->ui_ray + 3);
    return nullptr;
}

void *m_do_erase(trq_gl_camera *x)
{
    if (!x->ob3d || !x->ob3d->enable)
        return nullptr;
    // Opaque black stands in when there is no root scenegraph with an owner to ask.
    float c[4] = {0, 0, 0, 1};
    // the erase colour of the render the camera draws for
    trq_gl_scenegraph *root = trq_gl_scenegraph_get_root(context(x));
    if (root && root->owner)
        trq_attr_getfloat_array(root->owner, S().erase_color, 4, c);
    const kiv_int32 *p = x->viewport_pix;
    const double s = x->scale > 0 ? x->scale : 1;
    // glClear ignores the viewport but obeys the scissor box, so without this test one camera
    // would wipe the areas of the others.
    glEnable(GL_SCISSOR_TEST);
    // The viewport is in unscaled pixels and the box in scaled ones: a width of 320 at scale 2
    // gives 640.
    glScissor(trq_gl_truncate(p[0] * s), trq_gl_truncate(p[1] * s), trq_gl_truncate(p[2] * s),
              trq_gl_truncate(p[3] * s));
    glClearColor(c[0], c[1], c[2], c[3]);
    void *view = context_view(x);
    if (view && trq_object_method_imp(view, S().is_valid, 0))
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    trq_gl_report_error("clearing camera context view");
    // Scissoring is switched off, not put back to what it was before the call.
    glDisable(GL_SCISSOR_TEST);
    return nullptr;
}

void *m_register(trq_gl_camera *x, kiv_symbol *name)
{
    return word(trq_object_register(x, name));
}

void *m_calcpickray(trq_gl_camera *x, void *px, void *py, float *out)
{
    // The buffer must hold six floats: the start point of the ray followed by its end point.
    if (!out)
        return word(TRQ_ERR_GENERIC);
    return word(trq_gl_camera_pickray(x, double(plain(px)), double(plain(py)), out));
}

trq_err m_getviewportray(trq_gl_camera *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    if (ac < 1 || !av || !rv)
        return TRQ_ERR_GENERIC;
    const double px = atom_getfloat(av), py = ac > 1 ? atom_getfloat(av + 1) : 0;
    trq_gl_camera_calc_viewport(x);
    const kiv_int32 *p = x->viewport_pix;
    std::memset(rv, 0, sizeof *rv);
    // Both edges are inclusive here, unlike in m_within_viewport, so x 320 in a 320 wide viewport
    // still gets a ray. Outside, the zeroed answer is returned without an error.
    if (!(p[0] <= px && px <= double(p[0]) + p[2] && p[1] <= py && py <= double(p[1]) + p[3]))
        return 0;
    float ray[6];
    if (trq_gl_camera_pickray(x, px, py, ray) == 0)
        answer_floats(ray, 6, rv);
    return 0;
}

trq_err m_getfrustumcorner(trq_gl_camera *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    if (ac < 1 || !av || !rv)
        return TRQ_ERR_GENERIC;
    // An index outside the range is pulled in, so -3 gives corner 0 and 12 gives corner 7.
    const auto i = std::clamp<kiv_atom_long>(atom_getlong(av), 0, 7);
    // The corners are filled only while the projection is recalculated, so a pending change has to
    // be applied before they are read.
    trq_gl_camera_update_projection(x);
    answer_floats(x->corners[i], 3, rv);
    return 0;
}

void touch_dim(trq_gl_camera *x, kiv_symbol *, short, kiv_atom *)
{
    x->adapt_pending = 0;
    trq_attr_user_touch(x, S().dim);
}

void *m_try_adapt(trq_gl_camera *x)
{
    // "adapt" is not declared here: the branch never runs
    if (!trq_attr_getlong(x, S().adapt) || x->adapt_pending || !x->ob3d)
        return nullptr;
    x->adapt_pending = 1;
    kiv_atom a[2];
    atom_setlong(&a[0], trq_gl_truncate(x->ob3d->dest_width * double(x->scale)));
    atom_setlong(&a[1], trq_gl_truncate(x->ob3d->dest_height * double(x->scale)));
    object_attr_setvalueof(x, S().dim, 2, a);
    defer_low(x, reinterpret_cast<kiv_deferfn>(&touch_dim), nullptr, 0, nullptr);
    return nullptr;
}

void make_current(trq_gl_camera *x, float *vp)
{
    // The viewport comes first because it may mark the projection dirty, and pixel_viewport comes
    // last because it reads the rectangle and double-size flag set by the earlier steps.
    trq_gl_camera_calc_viewport(x);
    trq_gl_camera_update_projection(x);
    trq_gl_camera_update_view(x);
    pixel_viewport(x, vp);
}

void *m_world_to_screen(trq_gl_camera *x, float *world, float *screen)
{
    if (!world || !screen)
        return word(TRQ_ERR_INVALID_PTR);
    float vp[4], out[3];
    make_current(x, vp);
    const trq_err r = ob3d_project(world, x->view, x->projection, vp, out);
    // On failure the caller's screen values are left untouched.
    if (r == 0) {
        screen[0] = out[0];
        // The projected y counts from the bottom and the answer counts from the top;
        // m_screen_to_world applies the same flip to its input, so the two methods undo each
        // other.
        screen[1] = vp[3] - out[1];
        screen[2] = out[2];
    }
    return word(r);
}

void *m_screen_to_world(trq_gl_camera *x, float *screen, float *world)
{
    if (!world || !screen)
        return word(TRQ_ERR_INVALID_PTR);
    float vp[4];
    make_current(x, vp);
    const float in[3] = {screen[0], vp[3] - screen[1], screen[2]};
    return word(ob3d_unproject(in, x->view, x->projection, vp, world));
}

// ---- the attributes ----

// Values as floats: at most n, missing ones left as they are.
kiv_atom_long read_floats(kiv_atom_long ac, const kiv_atom *av, float *v, kiv_atom_long n)
{
    // A null atom list reads nothing, and values beyond n are ignored.
    const kiv_atom_long k = av ? std::min(ac, n) : 0;
    for (kiv_atom_long i = 0; i < k; i++)
        v[i] = float(atom_getfloat(av + i));
    return k;
}

// Forwards the message to the camera's node, when the node takes it.
void forward_to_node(trq_gl_camera *x, kiv_symbol *msg, kiv_atom_long ac, kiv_atom *av)
{
    void *node = ob3d::node_of(x->ob3d);
    // The node's own answer is not collected, so a refusal there does not reach the setter.
    if (node && trq_object_getmethod(node, msg))
        trq_object_method_typed(node, msg, ac, av, nullptr);
}

kiv_err set_lookat(trq_gl_camera *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return 0;
    // Missing values become 0 instead of keeping the old ones: "lookat 1 2" stores 1 2 0. The node
    // still receives the atoms exactly as they were given.
    float v[3] = {0, 0, 0};
    read_floats(ac, av, v, 3);
    std::memcpy(x->lookat, v, sizeof v);
    forward_to_node(x, S().lookat, ac, av);
    x->view_dirty = 1;
    return 0;
}

kiv_err set_onoff_forwarded(trq_gl_camera *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return 0;
    // One setter serves both switches and tells them apart by the attribute's name; anything but
    // tripod lands in locklook.
    kiv_symbol *name = static_cast<kiv_attr *>(attr)->name;
    // Values below 1 count as off, so 0.5 stores 0, and 3 stores 1.
    const kiv_int32 v = atom_getfloat(av) >= 1 ? 1 : 0;
    (name == S().tripod ? x->tripod : x->locklook) = v;
    forward_to_node(x, name, ac, av);
    x->view_dirty = 1;
    return 0;
}

kiv_err set_lens_angle(trq_gl_camera *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac > 0 && av) {
        const double v = atom_getfloat(av);
        // NaN, zero and negative angles become 0, and anything above 180 becomes 180. NaN needs
        // its own test because it would fail both comparisons and be stored.
        x->lens_angle = std::isnan(v) || v <= 0 ? 0.0f : v > 180 ? 180.0f : float(v);
    }
    x->projection_dirty = 1;
    return 0;
}

kiv_err set_clip(trq_gl_camera *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    if (ac > 0 && av) {
        const double v = atom_getfloat(av);
        // Shared by near_clip and far_clip: NaN and negative distances become 0, and the
        // attribute's name picks the field.
        const float clipped = std::isnan(v) || v < 0 ? 0.0f : float(v);
        (static_cast<kiv_attr *>(attr)->name == gensym("near_clip") ? x->near_clip : x->far_clip) = clipped;
    }
    x->projection_dirty = 1;
    return 0;
}

kiv_err set_projection_mode(trq_gl_camera *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    kiv_symbol *s = ac > 0 && av ? atom_getsym(av) : nullptr;
    // Any symbol other than frustum, or no argument at all, selects standard. Only a real change
    // marks the projection dirty.
    if (s != S().frustum)
        s = S().standard;
    if (s != x->projection_mode) {
        x->projection_mode = s;
        x->projection_dirty = 1;
    }
    return 0;
}

kiv_err set_frustum(trq_gl_camera *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    // A short list replaces just the leading values, so two numbers change left and right. The
    // values last only in frustum mode; in the other modes the next recalculation overwrites them
    // through record_frustum.
    read_floats(ac, av, x->frustum, 6);
    x->projection_dirty = 1;
    return 0;
}

kiv_err set_ortho(trq_gl_camera *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac > 0 && av) {
        const double v = atom_getfloat(av);
        // Below 1 gives 0 and exactly 1 gives 1; everything else gives 2, including 1.5 and NaN.
        x->ortho = v < 1 ? 0 : v == 1 ? 1 : 2;
    }
    x->projection_dirty = 1;
    return 0;
}

kiv_err set_viewport(trq_gl_camera *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    float v[4];
    // Starting from the current values lets a short list change only the leading ones. Width and
    // height are then kept at 0 or above, with NaN taken as 0.
    std::memcpy(v, x->viewport, sizeof v);
    read_floats(ac, av, v, 4);
    v[2] = std::isnan(v[2]) ? 0.0f : std::max(v[2], 0.0f);
    v[3] = std::isnan(v[3]) ? 0.0f : std::max(v[3], 0.0f);
    std::memcpy(x->viewport, v, sizeof v);
    // The new numbers are already in the units of the present mode, so a pending conversion from
    // the earlier mode must not be applied to them.
    x->vp_mode_changed = 0;
    x->projection_dirty = 1;
    return 0;
}

kiv_err set_vp_mode(trq_gl_camera *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    kiv_symbol *s = ac > 0 && av ? atom_getsym(av) : nullptr;
    if ((s != S().normalized && s != S().absolute) || s == x->vp_mode)
        return 0;
    x->vp_mode = s;
    // Toggled, not set: the values are converted only at the next viewport calculation, so
    // switching to absolute and back before then leaves them in their original units with no
    // conversion due.
    x->vp_mode_changed = !x->vp_mode_changed;
    return 0;
}

kiv_err set_drawto(trq_gl_camera *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    trq_ob3d *o = x->ob3d;
    if (!o)
        return KIV_ERR_GENERIC;
    kiv_symbol *s = ob3d::sym_or_nothing(ac, av);
    // The same name is skipped only if the camera has joined it or the name is empty. A named
    // destination that could not be joined earlier is tried again.
    if (s == o->drawto && (x->context == s || !named(s)))
        return 0;
    // The old scenegraph is left before the new name is stored and joined, so the camera is never
    // listed in two at once.
    leave_context(x);
    // Going from no name to a name ends the implicit handling, and this has to be decided while
    // the record still holds the old name.
    if (named(s) && !named(o->drawto))
        ob3d_implicit_remove(x);
    o->drawto = s;
    if (named(s)) {
        o->implicit = 0;
        join_context(x);
    }
    return 0;
}

kiv_err get_drawto(trq_gl_camera *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (kiv_err e = trq_gl_answer_atoms(ac, av, 1))
        return e;
    // Reads the name from the 3-D record and not from the context field behind the attribute, so a
    // name that has not been joined is still reported.
    atom_setsym(*av, x->ob3d && x->ob3d->drawto ? x->ob3d->drawto : S().nothing);
    return 0;
}

kiv_err get_viewproj(trq_gl_camera *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (kiv_err e = trq_gl_answer_atoms(ac, av, 16))
        return e;
    float m[16];
    // Calculated on each read from the matrices as last stored; a pending change shows up only
    // after the update functions have run.
    trq_mat4_mult(m, x->projection, x->view);
    for (int i = 0; i < 16; i++)
        atom_setfloat(*av + i, m[i]);
    return 0;
}

// Records in the override word which state the camera imposes.
kiv_err set_state(void *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    const kiv_err e = ob3d::generic_set(x, attr, ac, av);
    // Noted after the value is stored, by attribute name and argument count, and regardless of
    // whether the store reported an error.
    ob3d_state_override(x, static_cast<kiv_attr *>(attr)->name, ac);
    return e;
}

void *mark_view(trq_gl_camera *x, void *, kiv_atom_long, kiv_atom *)
{
    // Attached to the rotate, rotatexyz and position attributes, so the next view update does not
    // take its early exit.
    x->view_dirty = 1;
    return nullptr;
}

void *mark_both(trq_gl_camera *x, void *, kiv_atom_long, kiv_atom *)
{
    // Attached to enable, so both matrices are rebuilt at the next update after it is set.
    x->view_dirty = x->projection_dirty = 1;
    return nullptr;
}

// ---- life ----

void defaults(trq_gl_camera *x)
{
    // Only values other than zero are written; the rest, such as up[0] and the viewport's origin,
    // relies on the object's memory starting out zeroed.
    x->up[1] = 1;
    x->lens_angle = 45, x->near_clip = 0.1f, x->far_clip = 100;
    x->aspect = 1;
    record_frustum(x, -0.05f, 0.05f, -0.05f, 0.05f, 0.1f, 100);
    x->projection_mode = S().standard;
    for (kiv_int32 &c : x->colormask)
        c = 1;
    const kiv_int32 pix[4] = {0, 0, 320, 240};
    std::memcpy(x->viewport_pix, pix, sizeof pix);
    x->viewport[2] = x->viewport[3] = 1;
    x->vp_mode = S().normalized;
    trq_mat4_identity(x->projection);
    trq_mat4_identity(x->view);
    x->eye_position[2] = 2;
    trq_quat_identity(x->eye_orientation);
    // The identity matrices above are placeholders; both flags make the first update replace them.
    x->projection_dirty = x->view_dirty = 1;
    x->scale = 1;
}

void *camera_new(kiv_symbol *drawto)
{
    auto *x = static_cast<trq_gl_camera *>(g_class ? trq_object_alloc(g_class) : nullptr);
    if (!x)
        return nullptr;
    // Comes before ob3d_new so that setters reached during its set-up find usable values.
    defaults(x);
    if (!ob3d_new(x, drawto ? drawto : S().nothing) || !x->ob3d) {
        trq_object_free(x);
        return nullptr;
    }
    const float at[3] = {0, 0, 2};
    // Set through the attribute and not by writing a field, so the filter that marks the view
    // dirty takes part.
    trq_attr_setfloat_array(x, S().position, 3, at);
    x->ob3d->automatic = 0;
    // If the drawto setter has already joined this name, the two are equal and the camera is not
    // added a second time.
    if (x->context != x->ob3d->drawto)
        join_context(x);
    return x;
}

void *camera_free(trq_gl_camera *x)
{
    // The scenegraph was given a pointer to this camera, so the camera is taken out before its
    // record is released.
    leave_context(x);
    ob3d_free(x);
    return nullptr;
}

kiv_method meth(auto f)
{
    return reinterpret_cast<kiv_method>(f);
}

constexpr kiv_atom_long kUser = 0x08040000, kReadOnly = 0x202, kHidden = 0x08040300, kHiddenReadOnly = 0x08040302;

void *attr(const char *name, const char *type, kiv_atom_long flags, kiv_method get, kiv_method set, size_t offset)
{
    return trq_object_new_imp(gensym("trq_attr_offset"), 6, name, gensym(type), word(flags), get, set,
                              word(kiv_atom_long(offset)));
}

void *array(const char *name, const char *type, kiv_atom_long size, kiv_atom_long flags, kiv_method get,
            kiv_method set, size_t offset)
{
    // size is a number of elements, and the field at the offset must hold at least that many of
    // the named type.
    return trq_object_new_imp(gensym("trq_attr_offset_array"), 8, name, gensym(type), word(size), word(flags), get,
                              set, word(0), word(kiv_atom_long(offset)));
}

// Describes how an attribute is presented; add skips null and false members, so an empty Look
// yields a bare attribute.
struct Look {
    const char *label;
    const char *style;
    const char *values;
    bool basic;
    bool introduced;
};

void add(kiv_class *c, void *a, const char *name, const Look &look)
{
    if (!a || trq_class_addattr(c, a) != 0)
        return;
    kiv_symbol *symtype = gensym("symbol");
    // The label is handed over as one finished symbol, so spaces need no quoting. The enumvals
    // text below is parsed, which is why its entries with several words are quoted.
    if (look.label)
        class_attr_addattr_format(c, name, "label", symtype, 0, "s", gensym(look.label));
    if (look.style)
        class_attr_addattr_format(c, name, "style", symtype, 0, "s", gensym(look.style));
    if (look.values)
        class_attr_addattr_parse(c, name, "enumvals", gensym("atom"), 0, look.values);
    if (look.basic)
        class_attr_addattr_parse(c, name, "basic", gensym("long"), 0, "1");
    if (look.introduced)
        class_attr_addattr_format(c, name, "introduced", symtype, 0, "s", gensym(str_tr("7.0.0")));
}

void mark_method(kiv_class *c, const char *name, const char *flag)
{
    // Finds only a method that the class already has, so this must follow the loop that adds them;
    // an unknown name is ignored.
    if (void *mo = class_getmethod_object(c, gensym(name)))
        object_addattr_parse(mo, flag, gensym("long"), 0, "1");
}

} // namespace

// ---- the camera's state ----

trq_err trq_gl_camera_calc_viewport(trq_gl_camera *x)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    double w = 0, h = 0;
    destination(x, w, h);
    // before the first size (or with none) the viewport stays as it was
    if (!(w > 0) || !(h > 0))
        return 0;
    float *v = x->viewport;
    kiv_int32 p[4];
    auto normalized_pixels = [&](const float *n, kiv_int32 *out) {
        // Positions are truncated while sizes are rounded and kept at 1 or more. On a width of
        // 320, a size of 0.333 is 106.56 and gives 107 pixels.
        out[0] = trq_gl_truncate(w * n[0]);
        out[1] = trq_gl_truncate(h * n[1]);
        out[2] = trq_gl_truncate(std::max(1.0, w * n[2] + 0.5));
        out[3] = trq_gl_truncate(std::max(1.0, h * n[3] + 0.5));
    };
    if (x->vp_mode == S().absolute) {
        if (x->vp_mode_changed) {
            // The values are still fractions from normalized mode and are converted once: 0 0 1 1
            // on a 320 by 240 destination becomes 0 0 320 240.
            normalized_pixels(v, p);
            for (int i = 0; i < 4; i++)
                v[i] = float(p[i]);
        }
        p[0] = trq_gl_truncate(v[0]);
        p[1] = trq_gl_truncate(v[1]);
        // At least one pixel, because the pick ray divides by the width and the height.
        p[2] = std::max(1, trq_gl_truncate(v[2]));
        p[3] = std::max(1, trq_gl_truncate(v[3]));
    } else {
        if (x->vp_mode_changed) {
            // The values are still pixels from absolute mode and become fractions here: 160 on a
            // width of 320 turns into 0.5.
            v[0] = float(v[0] / w), v[2] = float(v[2] / w);
            v[1] = float(v[1] / h), v[3] = float(v[3] / h);
        }
        normalized_pixels(v, p);
    }
    // Reached only when the destination has a size. The early return leaves the flag set, so the
    // conversion waits until it can be done.
    x->vp_mode_changed = 0;
    // An unchanged rectangle does not cost a new projection.
    if (std::memcmp(p, x->viewport_pix, sizeof p) != 0) {
        std::memcpy(x->viewport_pix, p, sizeof p);
        x->projection_dirty = 1;
    }
    return 0;
}

trq_err trq_gl_camera_update_projection(trq_gl_camera *x)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    // The last aspect is the fallback when the viewport has no height or a normalized one has no
    // destination height.
    double aspect = x->aspect;
    const double vw = x->viewport[2], vh = x->viewport[3];
    double w = 0, h = 0;
    destination(x, w, h);
    if (x->double_size)
        w /= 2, h /= 2;
    if (vh > 0 && (x->vp_mode != S().normalized || h > 0)) {
        // A normalized viewport must also take in the destination's shape: 0.5 by 1 on 320 by 240
        // gives 0.5 times 1.333, or about 0.667.
        aspect = vw / vh;
        if (x->vp_mode == S().normalized)
            aspect *= w / h;
    }
    const auto a = float(aspect);
    // A resized destination can change the aspect without any setter running, so a clean flag
    // alone is not enough to skip the work.
    if (!x->projection_dirty && a == x->aspect)
        return 0;
    const float n = x->near_clip, f = x->far_clip;
    float *m = x->projection;
    trq_mat4_identity(m);
    if (x->projection_mode == S().frustum) {
        const float *fr = x->frustum;
        if (x->ortho)
            trq_mat4_ortho(m, fr[0], fr[1], fr[2], fr[3], fr[4], fr[5]);
        else
            trq_mat4_frustum(m, fr[0], fr[1], fr[2], fr[3], fr[4], fr[5]);
    } else if (x->ortho_win[0] != 0 && x->ortho_win[1] != 0) {
        // When both ortho_win sizes are set they win over ortho and the lens angle. The size is
        // centred, so 4 by 2 spans -2 to 2 and -1 to 1.
        const float hw = x->ortho_win[0] / 2, hh = x->ortho_win[1] / 2;
        trq_mat4_ortho(m, -hw, hw, -hh, hh, n, f);
        record_frustum(x, -hw, hw, -hh, hh, n, f);
    } else if (x->ortho == 0) {
        // Dividing by 360 halves the angle while converting it to radians. A lens of 45 degrees
        // with near 0.1 gives 0.1 times tan 22.5, so top is about 0.041.
        const float top = n * std::tan(x->lens_angle * kPi / 360), right = top * a;
        trq_mat4_frustum(m, -right, right, -top, top, n, f);
        record_frustum(x, -right, right, -top, top, n, f);
    } else if (x->ortho == 1) {
        // Takes the size a perspective lens would show at a distance of 2, which is about 0.83
        // either side of the centre for 45 degrees.
        const float hh = 2 * std::tan(x->lens_angle * kPi / 360), hw = hh * a;
        trq_mat4_ortho(m, -hw, hw, -hh, hh, n, f);
        record_frustum(x, -hw, hw, -hh, hh, n, f);
    } else {
        // The height is fixed at -1 to 1 and the lens angle plays no part.
        trq_mat4_ortho(m, -a, a, -1, 1, n, f);
        record_frustum(x, -a, a, -1, 1, n, f);
    }
    x->aspect = a;
    x->projection_dirty = 0;
    // Needs the final frustum values, so it follows all the branches that record them.
    corners(x);
    return 0;
}

trq_err trq_gl_camera_update_view(trq_gl_camera *x)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    float world[16];
    trq_mat4_identity(world);
    // A camera without a node keeps the identity, which places it at the origin without rotation.
    if (void *node = ob3d::node_of(x->ob3d))
        trq_object_method_imp(node, S().worldtransform, 1, world);
    const float pos[3] = {world[12], world[13], world[14]};
    float q[4];
    orientation_of(world, q);
    // The node can move without any setter of the camera running, so the pose itself is compared
    // bit by bit with the one last used.
    if (!x->view_dirty && std::memcmp(pos, x->eye_position, sizeof pos) == 0 &&
        std::memcmp(q, x->eye_orientation, sizeof q) == 0)
        return 0;
    float r[16];
    trq_mat4_identity(r);
    trq_quat_to_mat4(r, q);
    const float y[3] = {0, 1, 0};
    // The camera's up vector is the y axis turned by its orientation.
    trq_mat4_mult_vec3(x->up, r, y);
    float *v = x->view;
    trq_mat4_identity(v);
    // The view has to undo the camera's rotation, and for a pure rotation the transpose is the
    // inverse. This holds because r is made from a normalised quaternion and has no scale.
    for (int c = 0; c < 3; c++)
        for (int row = 0; row < 3; row++)
            v[4 * c + row] = r[4 * row + c];
    // Moves the world by the camera's position in the opposite direction, expressed in camera
    // axes. An unrotated camera at 0 0 2 gets v[14] = -2.
    for (int row = 0; row < 3; row++)
        v[12 + row] = -(v[row] * pos[0] + v[4 + row] * pos[1] + v[8 + row] * pos[2]);
    std::memcpy(x->eye_position, pos, sizeof pos);
    std::memcpy(x->eye_orientation, q, sizeof q);
    x->view_dirty = 0;
    return 0;
}

trq_err trq_gl_camera_pickray(trq_gl_camera *x, double px, double py, float *out)
{
    if (!x || !out)
        return TRQ_ERR_GENERIC;
    trq_gl_camera_calc_viewport(x);
    trq_gl_camera_update_projection(x);
    trq_gl_camera_update_view(x);
    const kiv_int32 *p = x->viewport_pix;
    // Maps pixels to the range -1 to 1, with y flipped because it counts from the top. In 0 0 320
    // 240 the pixel 160, 0 becomes 0, 1.
    const auto nx = float(2 * (px - p[0]) / p[2] - 1), ny = float(1 - 2 * (py - p[1]) / p[3]);
    float pv[16], inv[16];
    trq_mat4_mult(pv, x->projection, x->view);
    // The combined matrix cannot always be inverted; out is not written in that case.
    if (trq_mat4_get_inverse(inv, pv) != 0)
        return TRQ_ERR_GENERIC;
    // Depth -1 is the near plane. The second point, at depth 0, only has to give a direction, so
    // it need not lie on the far plane.
    const float a[4] = {nx, ny, -1, 1}, b[4] = {nx, ny, 0, 1};
    float ha[4], hb[4];
    multiply(ha, inv, a);
    multiply(hb, inv, b);
    // Guards the division by w that follows.
    if (std::fabs(ha[3]) < 1e-12f || std::fabs(hb[3]) < 1e-12f)
        return TRQ_ERR_GENERIC;
    const float p0[3] = {ha[0] / ha[3], ha[1] / ha[3], ha[2] / ha[3]};
    const float p1[3] = {hb[0] / hb[3], hb[1] / hb[3], hb[2] / hb[3]};
    float d[3];
    trq_vec3_sub(d, p1, p0);
    trq_vec3_normalize(d, d);
    // The ray ends far_clip units from its start, measured along the ray, so off-centre rays
    // generally stop short of the far plane.
    trq_vec3_scale(d, d, x->far_clip);
    std::memcpy(out, p0, sizeof p0);
    trq_vec3_add(out + 3, p0, d);
    return 0;
}

void trq_gl_camera_classinit()
{
    if (g_class)
        return;
    if ((g_class = trq_class_findbyname(gensym("trq_gl_camera_sketch"))))
        return;
    kiv_class *c = trq_class_new("trq_gl_camera_sketch", meth(&camera_new), meth(&camera_free),
                                 sizeof(trq_gl_camera), KIV_A_OPTSYM, 0);
    if (!c)
        return;
    // the camera's own attributes first: the 3-D record adds only what the
    // class does not already have
    using T = trq_gl_camera;
    const kiv_method none = nullptr;
    // The storage is the context field, but both accessors work on the name in the 3-D record.
    add(c, attr("drawto", "symbol", kUser, meth(&get_drawto), meth(&set_drawto), offsetof(T, context)), "drawto",
        {"Drawto", nullptr, nullptr, false, false});
    add(c, array("lookat", "float32", 3, kUser, none, meth(&set_lookat), offsetof(T, lookat)), "lookat",
        {"Lookat", nullptr, nullptr, true, false});
    add(c, attr("locklook", "long", kUser, none, meth(&set_onoff_forwarded), offsetof(T, locklook)), "locklook",
        {"Lock Look", "onoff", nullptr, false, false});
    add(c, attr("tripod", "long", kUser, none, meth(&set_onoff_forwarded), offsetof(T, tripod)), "tripod",
        {"Tripod", "onoff", nullptr, false, false});
    add(c, attr("lens_angle", "float32", kUser, none, meth(&set_lens_angle), offsetof(T, lens_angle)), "lens_angle",
        {"Lens Angle", nullptr, nullptr, true, false});
    add(c, attr("near_clip", "float32", kUser, none, meth(&set_clip), offsetof(T, near_clip)), "near_clip",
        {"Near Clip", nullptr, nullptr, false, false});
    add(c, attr("far_clip", "float32", kUser, none, meth(&set_clip), offsetof(T, far_clip)), "far_clip",
        {"Far Clip", nullptr, nullptr, false, false});
    // The offset skips four corners of three floats each, so this exposes corner 4, the right top
    // corner of the far plane.
    add(c, array("far_corner", "float32", 3, kReadOnly, none, none, offsetof(T, corners) + 4 * 3 * sizeof(float)),
        "far_corner", {"Far Corner", nullptr, nullptr, false, true});
    add(c, attr("projection_mode", "symbol", kUser, none, meth(&set_projection_mode), offsetof(T, projection_mode)),
        "projection_mode", {"Projection Mode", "enum", "standard frustum", false, false});
    add(c, array("frustum", "float32", 6, kUser, none, meth(&set_frustum), offsetof(T, frustum)), "frustum",
        {"Frustum", nullptr, nullptr, false, false});
    add(c, array("colormask", "long", 4, kUser, none, none, offsetof(T, colormask)), "colormask",
        {"Colormask", nullptr, nullptr, false, false});
    add(c, attr("ortho", "long", kUser, none, meth(&set_ortho), offsetof(T, ortho)), "ortho",
        {"Ortho", "enumindex",
         "\"Off (Perspective)\" \"Orthographic (Lens Angle)\" \"Orthographic (No Lens Angle)\"", true, false});
    add(c, array("viewport", "float32", 4, kUser, none, meth(&set_viewport), offsetof(T, viewport)), "viewport",
        {"Viewport", nullptr, nullptr, false, false});
    add(c, array("viewport_pix", "long", 4, kReadOnly, none, none, offsetof(T, viewport_pix)), "viewport_pix",
        {"Viewport Pix", nullptr, nullptr, false, false});
    add(c, attr("vp_mode", "symbol", kUser, none, meth(&set_vp_mode), offsetof(T, vp_mode)), "vp_mode",
        {"Viewport Mode", "enum", "normalized absolute", false, false});
    // Shares storage with viewport_pix and shows its last two integers, the width and height.
    add(c, array("vp_dim", "long", 2, kReadOnly, none, none, offsetof(T, viewport_pix) + 2 * sizeof(kiv_int32)),
        "vp_dim", {"Viewport Dim", nullptr, nullptr, false, false});
    add(c, attr("aspect", "float32", kReadOnly, none, none, offsetof(T, aspect)), "aspect",
        {"Aspect", nullptr, nullptr, false, false});
    add(c, array("proj_matrix", "float32", 16, kReadOnly, none, none, offsetof(T, projection)), "proj_matrix",
        {"Projection Matrix", nullptr, nullptr, false, true});
    add(c, array("view_matrix", "float32", 16, kReadOnly, none, none, offsetof(T, view)), "view_matrix",
        {"View Matrix", nullptr, nullptr, false, true});
    // The getter calculates the answer, so the matrix at this offset is not what a read returns.
    add(c, array("viewproj_matrix", "float32", 16, kReadOnly, meth(&get_viewproj), none, offsetof(T, view)),
        "viewproj_matrix", {"View Projection Matrix", nullptr, nullptr, false, true});
    add(c, attr("ctxname", "symbol", kHiddenReadOnly, meth(&get_drawto), none, offsetof(T, context)), "ctxname", {});
    add(c, array("ortho_win", "float32", 2, kHidden, none, none, offsetof(T, ortho_win)), "ortho_win", {});
    add(c, attr("rootcam", "long", kHidden, none, none, offsetof(T, rootcam)), "rootcam", {});
    add(c, array("ui_ray", "float32", 6, kHidden, none, none, offsetof(T, ui_ray)), "ui_ray", {});

    struct Method {
        kiv_method m;
        const char *name;
        bool typed;
    };
    const Method methods[] = {
        {meth(&m_nothing), "ob3d_draw", false},
        {meth(&m_nothing), "dest_closing", false},
        {meth(&m_dest_changed), "dest_changed", false},
        {meth(&m_set_projection), "set_projection", false},
        {meth(&m_set_modelview), "set_modelview", false},
        {meth(&m_calc_viewport), "calc_viewport", false},
        {meth(&m_set_viewport), "set_viewport", false},
        {meth(&m_within_viewport), "within_viewport", false},
        {meth(&m_set_ui_ray), "set_ui_ray", false},
        {meth(&m_do_erase), "do_erase", false},
        {meth(&m_register), "register", false},
        {meth(&m_calcpickray), "calcpickray", false},
        {meth(&m_getviewportray), "getviewportray", true},
        {meth(&m_getfrustumcorner), "getfrustumcorner", true},
        {meth(&m_try_adapt), "try_adapt", false},
        {meth(&m_world_to_screen), "world_to_screen", false},
        {meth(&m_screen_to_world), "screen_to_world", false},
    };
    for (const Method &m : methods) {
        trq_class_addmethod(c, m.m, m.name, KIV_A_CANT, 0);
        // The two typed methods answer through an atom and need a wrapper that supplies it.
        if (m.typed)
            trq_class_addtypedwrapper(c, m.m, m.name, KIV_A_GIMMEBACK, 0);
    }
    mark_method(c, "getfrustumcorner", "undocumented");

    ob3d_setup(c, offsetof(T, ob3d), TRQ_GL_CAMERA_OB3D_FLAGS);
    ob3d_state_attributes(c, meth(&set_state), meth(&set_state));
    // Looked up after ob3d_setup, and a name that the class does not have is skipped.
    for (const char *n : {"rotate", "rotatexyz", "position"})
        if (void *a = trq_class_attr_get(c, gensym(n)))
            trq_attr_addfilterset_proc(a, meth(&mark_view));
    if (void *a = trq_class_attr_get(c, gensym("enable")))
        trq_attr_addfilterset_proc(a, meth(&mark_both));

    if (trq_class_register(c) != 0)
        return;
    // Reached only after registration succeeds, so a failure leaves g_class null and a later call
    // starts again.
    g_class = c;
    S();
    static kiv_symbol *const interned[] = {
        gensym("up"),          gensym("lookat"),         gensym("camera"),      gensym("ortho"),
        gensym("lens_angle"),  gensym("near_clip"),      gensym("far_clip"),    gensym("getname"),
        gensym("add_cam_obj"), gensym("remove_cam_obj"), gensym("get_render_ptr"), gensym("projection"),
        gensym("modelview"),   gensym("color"),          gensym("depth"),       gensym("color_depth"),
        gensym("erase_color"), gensym("dim"),            gensym("type"),        gensym("name"),
        gensym("drawto"),      gensym("absolute"),       gensym("normalized"),  gensym("worldpos"),
        gensym("worldquat"),   gensym("trq_gl_context_view"), gensym("trq_gl_node"), gensym("standard"),
        gensym("frustum")};
    (void)interned;
}
