// Drawing a 3-D object: the draw messages, the begin, preamble and end around
// the object's own geometry, the transform step, the camera's and a
// material's override of state, the debugging axes and bounds box, and the
// drawing owner GL errors are posted to.
#include <GL/gl.h>
#include <GL/glext.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fbo.h"
#include "gl_context.h"
#include "glext_table.h"
#include "ob3d_parts.h"
#include "scenegraph.h"

namespace {

using namespace ob3d;

struct DrawSyms {
    kiv_symbol *ob3d_draw, *update, *drawto, *set_projection, *set_modelview, *aspect, *projection, *modelview,
        *calc_viewport, *set_viewport, *bind, *unbind, *get_cache, *vertex, *light_position, *override_;
};

// Built on the first call, so no gensym runs while globals are being initialised; later calls
// return the same table.
const DrawSyms &D()
{
    static const DrawSyms s = [] {
        DrawSyms r{};
// Each M(n) interns the member's own spelling, which is why override_, whose symbol is "override",
// has to be filled by hand.
#define M(n) r.n = gensym(#n);
        M(ob3d_draw) M(update) M(drawto) M(set_projection) M(set_modelview) M(aspect) M(projection) M(modelview)
        M(calc_viewport) M(set_viewport) M(bind) M(unbind) M(get_cache) M(vertex) M(light_position)
#undef M
        r.override_ = gensym("override");
        return r;
    }();
    return s;
}

// The box of the object now being drawn, or null. It is one value and not a stack: set_owner
// overwrites it and clear_owner puts back null.
void *g_drawing_owner = nullptr;

// Override bits of the state the camera may impose.
enum : kiv_int32 {
    // Tested against the camera record's override_bits, so these values must agree with whatever
    // fills that field.
    kColor = 0x1, kSmooth = 0x2, kPolyMode = 0x4, kCullFace = 0x8, kPointSize = 0x10, kLineWidth = 0x20,
    kDepthEnable = 0x40, kDepthClear = 0x80, kBlendMode = 0x100, kBlendEnable = 0x200, kAntialias = 0x400,
    kTwoSided = 0x800, kLighting = 0x1000, kAutoMaterial = 0x2000, kShininess = 0x4000, kMatAmbient = 0x8000,
    kMatDiffuse = 0x10000, kMatSpecular = 0x20000, kMatEmission = 0x40000, kAxes = 0x80000, kFogParams = 0x100000,
    kFogColor = 0x200000, kFogDensity = 0x400000, kFogRange = 0x800000, kDepthWrite = 0x1000000,
};

// Null when the name is not set, when no bind symbol comes back, or when nothing is attached to
// that symbol yet.
trq_gl_scenegraph *bound(kiv_symbol *name)
{
    kiv_symbol *b = named(name) ? trq_gl_scenegraph_bindsym(name) : nullptr;
    return b && b->thing ? reinterpret_cast<trq_gl_scenegraph *>(b->thing) : nullptr;
}

// The drawing context: by the record's drawto, else by the object's.
trq_gl_scenegraph *context_of(trq_ob3d *o)
{
    if (!o)
        return nullptr;
    // A context already attached to the record's bind symbol wins, and neither drawto name is
    // looked up then.
    if (o->bindsym && o->bindsym->thing)
        return reinterpret_cast<trq_gl_scenegraph *>(o->bindsym->thing);
    if (trq_gl_scenegraph *sg = bound(o->drawto))
        return sg;
    return bound(trq_attr_getsym(o->owner, D().drawto));
}

// Like context_of, but on a miss runs ob3d_implicit_scan and looks once more. The result can still
// be null, so callers must test it. The preamble and the end use plain context_of and never
// trigger the scan.
trq_gl_scenegraph *find_context(trq_ob3d *o)
{
    trq_gl_scenegraph *sg = context_of(o);
    if (!sg) {
        ob3d_implicit_scan();
        sg = context_of(o);
    }
    return sg;
}

// The context's camera, when it is a camera other than the object.
void *camera_of(trq_gl_scenegraph *sg, trq_ob3d *o)
{
    // The object itself is left out so that a camera being drawn does not take its values from its
    // own override word.
    void *cam = sg ? trq_gl_scenegraph_current_camera(sg) : nullptr;
    return cam && cam != o->owner ? cam : nullptr;
}

bool is_node_context(trq_gl_scenegraph *sg)
{
    return sg && sg->owner && trq_object_classname(sg->owner) == S().trq_gl_node;
}

// A registered object of the class, or null.
void *registered_of(kiv_symbol *name, kiv_symbol *cls)
{
    // The class is checked as well as the name, because some other kind of object may be
    // registered under it and callers go on to use the result as a material or shader.
    void *x = named(name) ? trq_object_findregistered(name) : nullptr;
    return x && trq_object_classname(x) == cls ? x : nullptr;
}

// Where each drawn value comes from: the camera's record where its override
// word has the bit, else a material's, else the object's own.
struct Sources {
    trq_ob3d *own;
    trq_ob3d *camera;   // null without a camera
    trq_ob3d *material; // null without an overriding material
    // The camera's override word; stays 0 when there is no camera record.
    kiv_int32 bits;

    // With bits 0x41, of(kDepthEnable) tests 0x40 and gives the camera's record, while
    // of(kCullFace) tests 0x8 and gives the object's own.
    trq_ob3d *of(kiv_int32 bit) const { return camera && (bits & bit) ? camera : own; }
    // For values a material also carries: the camera's bit wins, then the overriding material,
    // then the object.
    trq_ob3d *of_material(kiv_int32 bit) const
    {
        return camera && (bits & bit) ? camera : material ? material : own;
    }
};

Sources sources(trq_ob3d *o, trq_gl_scenegraph *sg)
{
    Sources s{o, nullptr, nullptr, 0};
    // A camera without a record leaves both camera and bits empty, so the object's own values are
    // used.
    if (void *cam = camera_of(sg, o))
        if ((s.camera = ob3d_get(cam)))
            s.bits = s.camera->override_bits;
    // Naming a material is not enough: it supplies values here only when its "override" attribute
    // is non-zero.
    if (void *m = registered_of(o->material, S().trq_gl_material))
        if (trq_attr_getlong(m, D().override_))
            s.material = ob3d_get(m);
    return s;
}

// True when a material is bound by name or imported. texture_step and ob3d_draw_end must get the
// same answer, or textures would be bound and not unbound.
bool material_in_use(const trq_ob3d *o)
{
    return (o->material_flags & (TRQ_OB3D_MATERIAL_BOUND | TRQ_OB3D_IMPORTED_MATERIAL)) != 0;
}

// ---- the matrix state ----

void mode(trq_gl_matrixstate *ms, kiv_symbol *m)
{
    trq_gl_matrixstate_matrixmode(ms, m);
}

// A height of zero or less gives 1 and so avoids the division; 640 by 480 gives about 1.33.
float aspect_of(const trq_ob3d *o)
{
    return o->dest_height > 0 ? float(o->dest_width) / float(o->dest_height) : 1.0f;
}

// An orthographic box as tall as a perspective view of the same lens angle is at distance 2.
// Dividing by 360 both halves the angle and turns it into radians: a lens of 90 gives tan(45°) =
// 1, so hh is 2, and with aspect 1.5 hw is 3.
void ortho_with_lens(trq_gl_matrixstate *ms, float lens, float aspect, float n, float f)
{
    const float hh = 2 * std::tan(lens * 3.14159265358979f / 360), hw = hh * aspect;
    trq_gl_matrixstate_ortho(ms, -hw, hw, -hh, hh, n, f);
}

// The order matters: with GL-style multiplication the scale reaches a vertex first, then the
// rotation, then the move.
void local_transform(trq_gl_matrixstate *ms, const float *pos, const float *rot, const float *scale)
{
    trq_gl_matrixstate_translate(ms, pos[0], pos[1], pos[2]);
    trq_gl_matrixstate_rotate(ms, rot[0], rot[1], rot[2], rot[3]);
    trq_gl_matrixstate_scale(ms, scale[0], scale[1], scale[2]);
}

// Steps 3 and 4 of the transform step: the object's own transform.
void own_transform(trq_ob3d *o, trq_gl_matrixstate *ms, trq_gl_scenegraph *sg)
{
    // With apply_transform 0 no matrix is touched; only view_flag is settled. The object's
    // transform_reset is used if set, otherwise the flag is taken from a context, which for an
    // owned context of a kind other than 1 is the one its owner draws to, if that is bound.
    if (!o->apply_transform) {
        kiv_int32 m = o->transform_reset;
        if (!m) {
            trq_gl_scenegraph *from = sg;
            if (sg && sg->owner_kind != 1 && sg->owner)
                if (trq_gl_scenegraph *d = bound(trq_attr_getsym(sg->owner, D().drawto)))
                    from = d;
            m = from && from->state ? from->state->view_flag : 0;
        }
        ms->view_flag = m;
        return;
    }
    // These defaults, no move, no turn and unit scale, stand when the object has no node.
    float pos[3] = {0, 0, 0}, scale[3] = {1, 1, 1}, rot[4] = {0, 0, 0, 1};
    if (void *node = node_of(o)) {
        trq_attr_getfloat_array(node, S().position, 3, pos);
        trq_attr_getfloat_array(node, gensym("scale"), 3, scale);
        trq_attr_getfloat_array(node, gensym("rotate"), 4, rot);
    }
    const float aspect = aspect_of(o);
    // The view-aligned case comes first, so it applies whatever transform_reset and view_flag say.
    // The node's own rotation is not used here; a turn about y takes its place.
    if (o->viewalign) {
        mode(ms, D().modelview);
        float copy[16];
        const float *top = trq_gl_matrixstate_modelview(ms);
        if (top)
            std::memcpy(copy, top, sizeof copy);
        else
            trq_mat4_identity(copy);
        trq_gl_matrixstate_translate(ms, pos[0], pos[1], pos[2]);
        // The heading is read from elements 8 and 10 of the modelview, its third column, and
        // turned into degrees. An identity matrix gives atan2(0, 1) = 0; equal positive elements
        // give 45.
        const float angle = std::atan2(copy[8], copy[10]) * 57.2957763671875f;
        trq_gl_matrixstate_rotate(ms, angle, 0, 1, 0);
        trq_gl_matrixstate_scale(ms, scale[0], scale[1], scale[2]);
    } else if (!o->transform_reset && !ms->view_flag) {
        // Neither a reset nor a view flag is in force, so the projection already on the stack is
        // kept.
        mode(ms, D().modelview);
        if (o->apply_transform == 2) {
            // In mode 2 the top holds the local transform alone. load_matrices tests the same
            // conditions and multiplies it onto GL's current modelview instead of loading it, so
            // the two must change together.
            trq_gl_matrixstate_loadidentity(ms);
            local_transform(ms, pos, rot, scale);
        } else {
            // The world transform already includes the node's position, rotation and scale, so
            // local_transform must not be added here.
            trq_gl_matrixstate_multmatrix(ms, o->worldtransform);
        }
    } else {
        // The object's own reset mode goes before the context's flag; at least one of them is
        // non-zero here.
        const kiv_int32 m = o->transform_reset ? o->transform_reset : ms->view_flag;
        mode(ms, D().projection);
        // This extra push is counted because ob3d_draw_end has to pop it as well as the one made
        // by ob3d_draw_begin.
        if (o->apply_transform == 2) {
            trq_gl_matrixstate_push(ms);
            o->extra_projection_pushes++;
        }
        trq_gl_matrixstate_loadidentity(ms);
        // Modes 1 and 3 keep proportions, 2 and 4 stretch to the viewport. At aspect 1.5, mode 1
        // shows x from -1.5 to 1.5 and mode 2 from -1 to 1. Any other mode leaves the projection
        // at identity.
        switch (m) {
        case 1:
            trq_gl_matrixstate_ortho(ms, -aspect, aspect, -1, 1, -100, 100);
            break;
        case 2:
            trq_gl_matrixstate_ortho(ms, -1, 1, -1, 1, -100, 100);
            break;
        case 3:
            trq_gl_matrixstate_perspective(ms, 45, aspect, 0.001f, 100);
            break;
        case 4:
            trq_gl_matrixstate_perspective(ms, 45, 1, 0.001f, 100);
            break;
        default:
            break;
        }
        // The view is dropped as well, so position, rotation and scale are read directly in the
        // space of the projection chosen above.
        mode(ms, D().modelview);
        trq_gl_matrixstate_loadidentity(ms);
        local_transform(ms, pos, rot, scale);
    }
}

// The transform step: node, camera view, own transform.
void transform_step(trq_ob3d *o, kiv_int32 flags, trq_gl_scenegraph *sg, void *camera)
{
    if (!sg || !sg->state)
        return;
    // The order is needed: own_transform multiplies by the world transform refreshed here, and
    // branches on the view_flag that the camera step sets to 0. Without TRQ_OB3D_CAMERA_VIEW the
    // matrices already on the stacks serve as the view.
    trq_ob3d_update_transform(o, sg, 0);
    if (flags & TRQ_OB3D_CAMERA_VIEW)
        trq_ob3d_draw_preamble_camera(o, flags, sg->state, camera);
    own_transform(o, sg->state, sg);
}

// Loads the context's tops into GL (step 7's second half).
void load_matrices(trq_ob3d *o, trq_gl_matrixstate *ms)
{
    if (!ms)
        return;
    // A null top leaves GL's matrix as it is. The function ends with GL_MODELVIEW as the current
    // matrix mode.
    glMatrixMode(GL_PROJECTION);
    if (const float *p = trq_gl_matrixstate_projection(ms))
        glLoadMatrixf(p);
    glMatrixMode(GL_MODELVIEW);
    if (const float *m = trq_gl_matrixstate_modelview(ms)) {
        if (o->apply_transform == 2 && !o->transform_reset && !ms->view_flag)
            glMultMatrixf(m);
        else
            glLoadMatrixf(m);
    }
    trq_gl_report_error("ob3d_draw_preamble transform");
}

// ---- the preamble's state steps ----

GLenum polygon_mode(kiv_int32 v)
{
    // Anything other than 1 and 2, negative values included, means filled.
    return v == 1 ? GL_LINE : v == 2 ? GL_POINT : GL_FILL;
}

void enable(GLenum cap, bool on)
{
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

void polygon_step(trq_ob3d *o, kiv_int32 flags, const Sources &s)
{
    if (o->inherit_poly)
        return;
    // The antialias part below has its own flag, so TRQ_OB3D_NO_POLY does not switch it off.
    if (!(flags & TRQ_OB3D_NO_POLY)) {
        const kiv_int32 *pm = s.of(kPolyMode)->poly_mode;
        glPolygonMode(GL_FRONT, polygon_mode(pm[0]));
        glPolygonMode(GL_BACK, polygon_mode(pm[1]));
        trq_gl_report_error("ob3d_draw_preamble poly_mode");
        // 0 turns culling off, 1 culls back faces, and any other value culls front faces.
        const kiv_int32 cull = s.of(kCullFace)->cull_face;
        enable(GL_CULL_FACE, cull != 0);
        if (cull)
            glCullFace(cull == 1 ? GL_BACK : GL_FRONT);
        trq_gl_report_error("ob3d_draw_preamble cull_face");
        // GL raises an error for a size or width of zero or less, hence the floor. With the floor
        // as first argument, std::max also turns a NaN into 0.001.
        glPointSize(std::max(0.001f, s.of(kPointSize)->point_size));
        glLineWidth(std::max(0.001f, s.of(kLineWidth)->line_width));
        trq_gl_report_error("ob3d_draw_preamble point+line");
    }
    if (!(flags & TRQ_OB3D_NO_ANTIALIAS)) {
        const bool on = s.of(kAntialias)->antialias != 0;
        if (on) {
            glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
            glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        }
        enable(GL_POINT_SMOOTH, on);
        enable(GL_LINE_SMOOTH, on);
        trq_gl_report_error("ob3d_draw_preamble antialias");
    }
}

void depth_step(trq_ob3d *o, kiv_int32 flags, const Sources &s)
{
    if (o->inherit_depth || (flags & TRQ_OB3D_NO_DEPTH))
        return;
    enable(GL_DEPTH_TEST, s.of(kDepthEnable)->depth_enable != 0);
    glDepthMask(s.of(kDepthWrite)->depth_write ? GL_TRUE : GL_FALSE);
    trq_gl_report_error("ob3d_draw_preamble depth");
    // GL's depth clear obeys the depth mask set just above, so it clears the buffer only when
    // depth writing is on.
    if (s.of(kDepthClear)->depth_clear) {
        glClear(GL_DEPTH_BUFFER_BIT);
        trq_gl_report_error("ob3d_draw_preamble depth_clear");
    }
}

void fog_step(trq_ob3d *o, kiv_int32 flags, const Sources &s)
{
    if (o->inherit_fog || (flags & TRQ_OB3D_NO_FOG))
        return;
    // Whether there is fog at all is the object's own choice; the camera and a material only
    // supply its values.
    if (!o->fog) {
        glDisable(GL_FOG);
    } else {
        // fog_params holds the colour in 0 to 3, the density in 4 and start and end in 5 and 6. f
        // is the base for all three, and the camera can replace each one separately: with only
        // kFogRange set, the range is the camera's and the rest stays with the material or the
        // object.
        const trq_ob3d *f = s.of_material(kFogParams);
        const float *colour = (s.camera && (s.bits & kFogColor) ? s.camera : f)->fog_params;
        const float density = (s.camera && (s.bits & kFogDensity) ? s.camera : f)->fog_params[4];
        const float *range = (s.camera && (s.bits & kFogRange) ? s.camera : f)->fog_params + 5;
        glEnable(GL_FOG);
        glHint(GL_FOG_HINT, GL_NICEST);
        glFogi(GL_FOG_MODE, GL_LINEAR);
        glFogfv(GL_FOG_COLOR, colour);
        // GL rejects a negative density, so it is raised to 0.
        glFogf(GL_FOG_DENSITY, std::max(0.0f, density));
        glFogf(GL_FOG_START, range[0]);
        glFogf(GL_FOG_END, range[1]);
    }
    trq_gl_report_error("ob3d_draw_preamble fog");
}

// Shared by colour_step and the automatic material in lighting_step, so the lit and the unlit
// colour come from the same record.
const float *colour_of(const Sources &s)
{
    return s.of_material(kColor)->color;
}

void colour_step(trq_ob3d *o, kiv_int32 flags, const Sources &s)
{
    if (o->inherit_color)
        return;
    if (!(flags & TRQ_OB3D_NO_COLOR)) {
        glColor4fv(colour_of(s));
        glShadeModel(s.of(kSmooth)->smooth_shading ? GL_SMOOTH : GL_FLAT);
        trq_gl_report_error("ob3d_draw_preamble smooth shading");
    }
    if (!(flags & TRQ_OB3D_NO_BLEND)) {
        if (s.of(kBlendEnable)->blend_enable) {
            const kiv_int32 *bm = s.of(kBlendMode)->blend_mode;
            glEnable(GL_BLEND);
            // Only the second index, the destination factor, is capped, at 9; the first is passed
            // on as it stands.
            glBlendFunc(trq_gl_blend_factor(bm[0]), trq_gl_blend_factor(std::min(bm[1], 9)));
        } else {
            glDisable(GL_BLEND);
        }
        trq_gl_report_error("ob3d_draw_preamble blend");
    }
}

void texture_step(trq_ob3d *o, kiv_int32 flags)
{
    // With a material in use no textures are bound here and no coordinates generated; program_step
    // binds the material later.
    if (o->inherit_texture || (flags & TRQ_OB3D_NO_TEXTURE) || material_in_use(o))
        return;
    // The clamp keeps the loop inside the texture array, whatever count the record holds.
    const kiv_int32 n = std::clamp(o->texture_count, 0, TRQ_OB3D_MAX_TEXTURES);
    for (kiv_int32 i = 0; i < n; i++)
        trq_gl_bind_texture(o, o->texture[i], i);
    trq_gl_report_error("ob3d_draw_preamble render multitexture");
    // ob3d_draw_end unbinds by texturecount, not texture_count, so it follows what was bound here
    // even if the attribute changes in between. A count of 0 leaves the earlier value in place.
    if (n)
        o->texturecount = n;
    if (o->tex_map >= 1 && o->tex_map <= 3) {
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        const GLint gen = o->tex_map == 1 ? GL_OBJECT_LINEAR : o->tex_map == 2 ? GL_SPHERE_MAP : GL_EYE_LINEAR;
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, gen);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, gen);
        // A sphere map works from normals and takes no planes; the two linear modes need one for
        // each of s and t.
        if (o->tex_map != 2) {
            // GL transforms an eye plane by the inverse of the modelview current at the time of
            // the call. This step runs before load_matrices, so moving it would change the result
            // in mode 3.
            const GLenum plane = o->tex_map == 1 ? GL_OBJECT_PLANE : GL_EYE_PLANE;
            glTexGenfv(GL_S, plane, o->tex_plane_s);
            glTexGenfv(GL_T, plane, o->tex_plane_t);
        }
    }
    trq_gl_report_error("ob3d_draw_preamble texture mode");
}

void bounds_step(trq_ob3d *o, kiv_int32 flags)
{
    if ((flags & TRQ_OB3D_NO_BOUNDS) || !o->boundcalc)
        return;
    const float *b = o->bounds;
    // Six zeros stand for bounds not yet calculated. They are worked out from the object's vertex
    // cache, and b points into the record, so values stored there are seen below.
    if (b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 0 && b[4] == 0 && b[5] == 0) {
        void *cache = trq_object_method_imp(o->owner, D().get_cache, 1, D().vertex);
        ob3d_calcbounds(o->owner, cache, nullptr);
    }
    // The box is split into centre and half size: -1 to 3 on an axis gives centre 1 and half 2.
    float c[3], h[3], world[3];
    for (int i = 0; i < 3; i++) {
        c[i] = (b[i] + b[3 + i]) / 2;
        h[i] = (b[3 + i] - b[i]) / 2;
    }
    trq_mat4_mult_vec3(world, o->worldtransform, c);
    const float *e = o->worldtransform;
    for (int i = 0; i < 3; i++) {
        // Taking absolute values of the matrix row gives the smallest axis-aligned box around the
        // turned one without moving eight corners. A box of half size 1 turned 45° about z gets
        // 0.707 + 0.707 = 1.414 on x. The translation enters through the centre only.
        const float half = std::fabs(e[i]) * h[0] + std::fabs(e[4 + i]) * h[1] + std::fabs(e[8 + i]) * h[2];
        o->aabb[i] = world[i] - half;
        o->aabb[3 + i] = world[i] + half;
    }
}

void disable_lights(trq_gl_matrixstate *ms)
{
    glDisable(GL_LIGHTING);
    if (trq_gl_scenegraph_disable_lights(ms) == 0)
        glDisable(GL_LIGHT0);
    glDisable(GL_NORMALIZE);
}

void lighting_step(trq_ob3d *o, kiv_int32 flags, const Sources &s, trq_gl_scenegraph *sg)
{
    // Leaves lights and material exactly as the previous drawing set them, without even switching
    // lighting off.
    if (o->inherit_material)
        return;
    trq_gl_matrixstate *ms = sg ? sg->state : nullptr;
    if (flags & TRQ_OB3D_NO_LIGHTING_MATERIAL) {
        disable_lights(ms);
        return;
    }
    const bool node = trq_object_classname(o->owner) == S().trq_gl_node;
    if ((flags & TRQ_OB3D_IS_LIGHT) || node) {
        // GL transforms a light position by the modelview current when it is set. The view matrix
        // alone is loaded so that positions are taken in world space and not in the object's.
        glMatrixMode(GL_MODELVIEW);
        if (ms)
            glLoadMatrixf(trq_gl_matrixstate_view_matrix(ms));
        // With no lights in the scenegraph GL_LIGHT0 stands in, fed from the light object itself
        // or, for a node, from its context owner's light_position.
        if (trq_gl_scenegraph_light_count(ms) == 0) {
            if (flags & TRQ_OB3D_IS_LIGHT) {
                glLightfv(GL_LIGHT0, GL_AMBIENT, o->light_ambient);
                glLightfv(GL_LIGHT0, GL_DIFFUSE, o->light_diffuse);
                glLightfv(GL_LIGHT0, GL_SPECULAR, o->light_specular);
                glLightfv(GL_LIGHT0, GL_POSITION, o->light_position);
            } else if (sg && sg->owner) {
                // The default has w = 0, which GL treats as a directional light.
                float p[4] = {1, 1, 1, 0};
                trq_attr_getfloat_array(sg->owner, D().light_position, 4, p);
                glLightfv(GL_LIGHT0, GL_POSITION, p);
            }
        } else {
            trq_gl_scenegraph_setup_lights(ms);
        }
        if (flags & TRQ_OB3D_IS_LIGHT)
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, o->light_global_ambient);
    }
    const bool lit = s.of(kLighting)->lighting_enable != 0;
    // A shader can read GL's material values while fixed lighting is off, so they are set for a
    // bound shader or material as well.
    const bool shaded = (o->material_flags & TRQ_OB3D_SHADER_BOUND) != 0 || material_in_use(o);
    if (lit || shaded) {
        if (lit) {
            glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, s.of(kTwoSided)->two_sided ? 1 : 0);
            glEnable(GL_LIGHTING);
            if (trq_gl_scenegraph_enable_lights(ms) == 0)
                glEnable(GL_LIGHT0);
            // The modelview may carry a scale, which would change the length of normals and with
            // it the brightness.
            glEnable(GL_NORMALIZE);
        }
        float shininess = 0;
        // Automatic material: the drawing colour serves as ambient and diffuse, specular and
        // emission are black, and shininess stays 0.
        if (s.of_material(kAutoMaterial)->auto_material) {
            const float black[4] = {0, 0, 0, 1};
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colour_of(s));
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, colour_of(s));
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
            glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
        } else {
            glDisable(GL_COLOR_MATERIAL);
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, s.of_material(kMatAmbient)->mat_ambient);
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, s.of_material(kMatDiffuse)->mat_diffuse);
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, s.of_material(kMatSpecular)->mat_specular);
            glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, s.of_material(kMatEmission)->mat_emission);
            const float v = s.of_material(kShininess)->shininess;
            // GL accepts 0 to 128. NaN is caught first because std::clamp would let it through.
            shininess = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 128.0f);
        }
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
        // Only the lit case ends here. An unlit object with a shader or material goes on to
        // disable_lights and keeps the material values just set.
        if (lit) {
            trq_gl_report_error("ob3d_draw_preamble render lights");
            return;
        }
    }
    disable_lights(ms);
    trq_gl_report_error("ob3d_draw_preamble render lights");
}

// The shader or material to bind, by the material flags, with its label.
void *bound_program(trq_ob3d *o, const char *&label)
{
    label = "ob3d_draw_preamble material";
    // An imported material goes before a bound one, and that before a shader. Both program_step
    // and ob3d_draw_end ask here, so flags and names must stay the same between them for unbind to
    // reach what was bound. Null means nothing to bind, or a name that no longer leads to an
    // object of the right class.
    if (o->material_flags & TRQ_OB3D_IMPORTED_MATERIAL)
        return o->material_object;
    if (o->material_flags & TRQ_OB3D_MATERIAL_BOUND)
        return registered_of(o->material, S().trq_gl_material);
    if (o->material_flags & TRQ_OB3D_SHADER_BOUND) {
        label = "ob3d_draw_preamble shader";
        return registered_of(o->shader, S().trq_gl_shader);
    }
    return nullptr;
}

void program_step(trq_ob3d *o)
{
    const char *label = nullptr;
    void *p = bound_program(o, label);
    if (!p)
        return;
    kiv_atom a;
    atom_setobj(&a, o->owner);
    trq_object_method_typed(p, D().bind, 1, &a, nullptr);
    trq_gl_report_error(label);
}

// ---- the end's debugging shapes ----

void square_at(int axis, float at)
{
    // A square of side 0.02 across the axis. The corners run (-d,-d), (d,-d), (d,d), (-d,d), each
    // differing from the last in one coordinate, so the loop does not cross itself.
    const float d = 0.01f;
    glBegin(GL_LINE_LOOP);
    for (int k = 0; k < 4; k++) {
        float v[3] = {0, 0, 0};
        v[axis] = at;
        v[(axis + 1) % 3] = (k == 0 || k == 3) ? -d : d;
        v[(axis + 2) % 3] = (k < 2) ? -d : d;
        glVertex3fv(v);
    }
    glEnd();
}

// Draws the twelve edges, four along each axis, in the object's own space. Lighting and 2-D
// texturing are left off and the colour white afterwards.
void bounds_box(const float *b)
{
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    const float *lo = b, *hi = b + 3;
    glBegin(GL_LINES);
    for (int axis = 0; axis < 3; axis++)
        for (int k = 0; k < 4; k++) {
            float p[3], q[3];
            // The two bits of k pick the low or high side on the other two axes. For axis 0 and k
            // = 2 the edge runs along x at low y and high z.
            const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
            p[axis] = lo[axis], q[axis] = hi[axis];
            p[a1] = q[a1] = (k & 1) ? hi[a1] : lo[a1];
            p[a2] = q[a2] = (k & 2) ? hi[a2] : lo[a2];
            glVertex3fv(p);
            glVertex3fv(q);
        }
    glEnd();
}

void set_owner(trq_ob3d *o)
{
    // An object without a box leaves the current owner alone, both here and in clear_owner.
    if (o->box)
        g_drawing_owner = o->box;
}

void clear_owner(trq_ob3d *o)
{
    if (o->box)
        g_drawing_owner = nullptr;
}

// A "rotatexyz" that arrived before a render was known.
void apply_pending_rotatexyz(trq_ob3d *o)
{
    // Without a render the request stays pending and is tried again at the next draw.
    if (!o->pending_rotatexyz || !o->render_ptr)
        return;
    // Cleared before the node is looked up, so the request is used up even when there is no node.
    o->pending_rotatexyz = 0;
    void *node = node_of(o);
    if (!node)
        return;
    float xyz[3] = {0, 0, 0}, quat[4] = {0, 0, 0, 1};
    // The angles are read before the quaternion and the rotation order are written, and set again
    // last, so that they are applied under the render's order.
    trq_attr_getfloat_array(node, S().rotatexyz, 3, xyz);
    trq_attr_getfloat_array(node, gensym("quat"), 4, quat);
    trq_attr_setfloat_array(node, gensym("quat"), 4, quat);
    if (kiv_symbol *order = trq_attr_getsym(o->render_ptr, S().rotate_order); named(order) && order != S().auto_)
        trq_attr_setsym(node, S().rotate_order, order);
    kiv_atom a[3];
    for (int i = 0; i < 3; i++)
        atom_setfloat(&a[i], xyz[i]);
    object_attr_setvalueof(o->owner, S().rotatexyz, 3, a);
}

void capture(trq_ob3d *o, bool begin)
{
    const kiv_int32 n = std::clamp(o->capture_count, 0, TRQ_OB3D_MAX_TEXTURES);
    // One capture goes by its name, several by a null name and the count. Begin and end both work
    // this out here, so the count must not change during a draw.
    if (n < 1 || !named(o->capture[0]))
        return;
    trq_gl_drawinfo di{};
    if (trq_gl_drawinfo_setup(o->owner, &di) != 0)
        return;
    kiv_symbol *name = n == 1 ? o->capture[0] : nullptr;
    if (begin) {
        trq_gl_begin_capture(&di, name, n);
        trq_gl_report_error("ob3d_draw_begin capture");
    } else {
        trq_gl_end_capture(&di, name, n);
        trq_gl_report_error("ob3d_draw_end capture");
    }
}

trq_err begin_or_fail(trq_ob3d *o, kiv_int32 flag)
{
    const trq_err e = ob3d_draw_begin(o, flag);
    // ob3d_draw_begin sets the drawing owner before it can fail, and after a failure ob3d_draw_end
    // is not called to clear it.
    if (e)
        clear_owner(o);
    return e;
}

// ---- the draw messages ----

trq_err m_draw(void *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    trq_ob3d *o = ob3d_get(x);
    // A disabled object, or one kept out of the scenegraph, is skipped without an error.
    if (!o || !o->owner || !o->enable || (o->flags & TRQ_OB3D_NO_SCENEGRAPH))
        return 0;
    apply_pending_rotatexyz(o);
    // Matrix output needs no GL state, so begin and end are left out. The object is only marked as
    // current in the context while its ob3d_draw runs.
    if (o->matrixoutput) {
        trq_gl_scenegraph *sg = find_context(o);
        if (!sg) {
            trq_gl_post_error(x, "ob3d has no scenegraph");
            return TRQ_ERR_GENERIC;
        }
        if (sg->state)
            sg->state->current_ob3d = o;
        trq_object_method_imp(x, D().ob3d_draw, 0);
        if (sg->state)
            sg->state->current_ob3d = nullptr;
        return 0;
    }
    // The node is brought up to date before the begin, whose transform step reads the world
    // transform from it.
    if (void *node = node_of(o))
        trq_object_method_imp(node, D().update, 0);
    if (trq_err e = begin_or_fail(o, 1))
        return e;
    trq_object_method_imp(x, D().ob3d_draw, 0);
    return ob3d_draw_end(o, 1);
}

trq_err m_drawimmediate(void *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    trq_ob3d *o = ob3d_get(x);
    if (!o || !o->owner || !o->enable)
        return 0;
    apply_pending_rotatexyz(o);
    // Unlike m_draw this ignores TRQ_OB3D_NO_SCENEGRAPH. It passes 0 to begin, so no camera view
    // is set up and the matrices already in force are used.
    const bool framed = !o->matrixoutput && !(o->flags & TRQ_OB3D_NO_IMMEDIATE);
    if (framed)
        if (trq_err e = begin_or_fail(o, 0))
            return e;
    trq_object_method_imp(x, D().ob3d_draw, 0);
    return framed ? ob3d_draw_end(o, 0) : 0;
}

trq_err m_drawraw(void *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    trq_ob3d *o = ob3d_get(x);
    if (!o)
        return 0;
    // Draws the bare geometry into whatever GL state the caller has set up, with no begin or end
    // and no test of enable; only the owner for GL errors is kept.
    set_owner(o);
    trq_object_method_imp(x, D().ob3d_draw, 0);
    clear_owner(o);
    return 0;
}

} // namespace

// Null between draws, so callers must be ready for that.
void *ob3d_drawing_owner()
{
    return g_drawing_owner;
}

// On success the matrix stacks, the depth count, the capture and the drawing owner are left open,
// and ob3d_draw_end must follow to close them.
trq_err ob3d_draw_begin(trq_ob3d *o, kiv_int32 scenegraph)
{
    if (!o)
        return TRQ_ERR_INVALID_PTR;
    trq_gl_scenegraph *sg = find_context(o);
    if (!sg) {
        trq_gl_post_error(o->owner, "ob3d has no scenegraph");
        return TRQ_ERR_GENERIC;
    }
    if (sg->state)
        sg->state->current_ob3d = o;
    set_owner(o);
    // The camera bit is set in the record for this call only, so each return after it is set has
    // to put these flags back.
    const kiv_int32 flags = o->flags;
    void *camera = nullptr;
    if (scenegraph) {
        o->flags |= TRQ_OB3D_CAMERA_VIEW;
        camera = camera_of(sg, o);
        // In a GL node's context the render set-up and the camera's viewport are skipped, but the
        // camera bit stays set, so the transform step still applies the camera's view.
        if (sg->state && is_node_context(sg))
            scenegraph = 0;
    }
    // The render is looked up only when first needed; drawing cannot go on without it.
    if (!o->render_ptr)
        ob3d_setup_render(o->owner);
    if (!o->render_ptr) {
        o->flags = flags;
        return TRQ_ERR_GENERIC;
    }
    if (scenegraph)
        if (trq_err e = reinterpret_cast<trq_err>(trq_object_method_imp(o->render_ptr, S().setup, 0))) {
            o->flags = flags;
            return e;
        }
    capture(o, true);
    // a context of a GL node would take its parent's matrices here; none is
    // made by this engine, and the scene-graph flag is dropped for one above
    if (scenegraph && camera) {
        // The destination size goes in first, since the camera's viewport is calculated next and
        // then set.
        trq_ob3d_set_dest_dim(ob3d_get(camera), sg->dest_width, sg->dest_height);
        trq_object_method_imp(camera, D().calc_viewport, 0);
        trq_object_method_imp(camera, D().set_viewport, 0);
    }
    trq_err result = 0;
    if (glcontext_getcurrent()) {
        // A default normal for geometry that sends none of its own.
        glNormal3f(0, 1, 0);
        // ob3d_draw_end pops under the same test of inherit_transform and state; changing one side
        // alone would unbalance the stacks.
        if (!o->inherit_transform && sg->state)
            trq_gl_matrixstate_push_both(sg->state);
        // Must be zero before the preamble, whose transform step counts its additional projection
        // pushes here.
        o->extra_projection_pushes = 0;
        if (sg->state)
            trq_gl_matrixstate_depth_inc(sg->state);
        ob3d_draw_preamble(o);
        trq_gl_report_error("ob3d_draw_begin preamble");
    } else {
        trq_gl_post_error(o->owner, "ob3d_draw_begin: no context");
        result = TRQ_ERR_GENERIC;
    }
    o->flags = flags;
    return result;
}

trq_err ob3d_draw_preamble(trq_ob3d *o)
{
    if (!o)
        return TRQ_ERR_INVALID_PTR;
    // An object that inherits everything draws in the GL state it finds, matrices included.
    if (o->inherit_all)
        return 0;
    const kiv_int32 flags = o->flags;
    trq_gl_scenegraph *sg = context_of(o);
    trq_gl_report_error("ob3d_draw_preamble initial");
    const Sources s = sources(o, sg);
    // The order of the steps matters. bounds_step needs the world transform refreshed by
    // transform_step; lighting_step may replace the modelview, so it follows load_matrices; the
    // material or shader is bound last, over the finished fixed state.
    polygon_step(o, flags, s);
    depth_step(o, flags, s);
    fog_step(o, flags, s);
    colour_step(o, flags, s);
    texture_step(o, flags);
    if (!o->inherit_transform)
        transform_step(o, flags, sg, camera_of(sg, o));
    // Also done with inherit_transform: the stacks are then left unchanged, but their tops are
    // still loaded into GL.
    load_matrices(o, sg ? sg->state : nullptr);
    bounds_step(o, flags);
    lighting_step(o, flags, s, sg);
    program_step(o);
    return 0;
}

trq_err ob3d_draw_end(trq_ob3d *o, kiv_int32)
{
    if (!o)
        return TRQ_ERR_INVALID_PTR;
    if (!glcontext_getcurrent()) {
        trq_gl_post_error(o->owner, "ob3d_draw_end: no context");
        return TRQ_ERR_GENERIC;
    }
    const kiv_int32 flags = o->flags;
    trq_gl_scenegraph *sg = context_of(o);
    const Sources s = sources(o, sg);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (!(flags & TRQ_OB3D_NO_POLY) && s.of(kCullFace)->cull_face)
        glDisable(GL_CULL_FACE);
    if (!(flags & TRQ_OB3D_NO_TEXTURE) && !material_in_use(o)) {
        // Counts what texture_step recorded as bound.
        const kiv_int32 n = std::clamp(o->texturecount, 0, TRQ_OB3D_MAX_TEXTURES);
        for (kiv_int32 i = 0; i < n; i++) {
            trq_gl_unbind_texture(o, o->texture[i], i);
            trq_gl_report_error("ob3d_draw_end texture");
        }
    }
    // Selects texture unit 0 again, so that later single-texture calls do not reach another unit.
    if (trq_gl_support_get()->word[TRQ_GL_SUPPORT_MULTITEXTURE])
        glext_proc<glext_slot::glActiveTextureARB>()(GL_TEXTURE0);
    const char *label = nullptr;
    if (void *p = bound_program(o, label)) {
        kiv_atom a;
        atom_setobj(&a, o->owner);
        trq_object_method_typed(p, D().unbind, 1, &a, nullptr);
        trq_gl_report_error(o->material_flags & (TRQ_OB3D_MATERIAL_BOUND | TRQ_OB3D_IMPORTED_MATERIAL)
                                ? "ob3d_draw_end material"
                                : "ob3d_draw_end shader");
    }
    if (o->tex_map) {
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
    }
    // The axes and the box come after the unbind, so no shader affects them, and before the pop,
    // so they appear in the object's own space.
    if (s.of(kAxes)->axes)
        trq_ob3d_axes_draw(o);
    if (o->drawbounds)
        bounds_box(o->bounds);
    trq_gl_matrixstate *ms = sg ? sg->state : nullptr;
    if (!o->inherit_transform && ms) {
        // Saved before the pops below, after which the matrices this object was drawn with are no
        // longer on top.
        if (const float *p = trq_gl_matrixstate_projection(ms))
            std::memcpy(o->saved_projection, p, sizeof o->saved_projection);
        if (const float *m = trq_gl_matrixstate_modelview(ms))
            std::memcpy(o->saved_modelview, m, sizeof o->saved_modelview);
        // The loop runs once more than the count: with one extra push, i = 0 and 1 give two pops;
        // with none, a single one.
        mode(ms, D().projection);
        // as many times as the transform step pushed, and the begin's once
        for (kiv_int32 i = 0; i <= o->extra_projection_pushes; i++)
            trq_gl_matrixstate_pop(ms);
        mode(ms, D().modelview);
        trq_gl_matrixstate_pop(ms);
        trq_gl_report_error("ob3d_draw_end popmatrix");
    }
    o->extra_projection_pushes = 0;
    // Ended after the debugging shapes, so they are part of the captured picture.
    capture(o, false);
    if (ms)
        trq_gl_matrixstate_depth_dec(ms);
    clear_owner(o);
    return 0;
}

// ---- the view set-up and preamble steps the scenegraph calls ----

trq_err trq_ob3d_draw_preamble_camera(trq_ob3d *o, kiv_int32, trq_gl_matrixstate *ms, void *camera)
{
    // an owner without a record has no view of its own to set up
    if (!o)
        return 0;
    if (!ms)
        return TRQ_ERR_INVALID_PTR;
    // Another camera fills both stacks through its own methods; otherwise the view is built from
    // this record's lens, clip and lookat values.
    if (camera && camera != o->owner) {
        trq_object_method_imp(camera, D().set_projection, 0);
        trq_object_method_imp(camera, D().set_modelview, 0);
        trq_attr_getfloat(camera, D().aspect);
    } else {
        const float aspect = aspect_of(o);
        mode(ms, D().projection);
        trq_gl_matrixstate_loadidentity(ms);
        // 0 is perspective, 2 an orthographic box two units high, and any other value an
        // orthographic box sized by the lens angle.
        if (o->ortho == 0)
            trq_gl_matrixstate_perspective(ms, o->lens_angle, aspect, o->near_clip, o->far_clip);
        else if (o->ortho == 2)
            trq_gl_matrixstate_ortho(ms, -aspect, aspect, -1, 1, o->near_clip, o->far_clip);
        else
            ortho_with_lens(ms, o->lens_angle, aspect, o->near_clip, o->far_clip);
        mode(ms, D().modelview);
        trq_gl_matrixstate_loadidentity(ms);
        trq_gl_matrixstate_lookat(ms, o->camera, o->lookat, o->up);
    }
    // Marks that a camera view is in force. own_transform and load_matrices test for 0 to decide
    // whether the world transform goes on top of it.
    ms->view_flag = 0;
    trq_gl_report_error("ob3d_draw_preamble camera");
    return 0;
}

trq_err trq_ob3d_draw_preamble_render(trq_ob3d *o, kiv_int32 flags, void *scenegraph, void *, void *, void *)
{
    auto *sg = static_cast<trq_gl_scenegraph *>(scenegraph);
    if (!o || !sg)
        return TRQ_ERR_INVALID_PTR;
    // Matrices go first because lighting_step may load the view matrix over the modelview to place
    // lights.
    load_matrices(o, sg->state);
    lighting_step(o, flags, sources(o, sg), sg);
    return 0;
}

trq_err trq_ob3d_draw_preamble(trq_ob3d *o)
{
    return ob3d_draw_preamble(o);
}

trq_err trq_ob3d_update_transform(trq_ob3d *o, void *scenegraph, kiv_int32 force)
{
    if (!o)
        return TRQ_ERR_INVALID_PTR;
    // The node is updated when forced, as the transformed matrix output does, or when a newly
    // requested anim was attached; a failed attach does not count as a change.
    bool changed = force != 0;
    if (o->anim_request && o->anim != o->anim_request)
        changed = ob3d_anim_attach(o) == 0 || changed;
    if (scenegraph)
        ob3d_anim_adopt(o, scenegraph);
    void *node = node_of(o);
    // Without a node the record's world transform keeps its last values.
    if (!node)
        return TRQ_ERR_GENERIC;
    if (changed)
        trq_object_method_imp(node, D().update, 0);
    // The node writes straight into the record's matrix, which own_transform and bounds_step then
    // read.
    trq_object_method_imp(node, S().worldtransform, 1, o->worldtransform);
    return 0;
}

trq_err trq_ob3d_apply_transform(trq_ob3d *o, kiv_int32 flags, void *scenegraph, void *camera)
{
    auto *sg = static_cast<trq_gl_scenegraph *>(scenegraph);
    if (!o || !sg || !sg->state)
        return TRQ_ERR_INVALID_PTR;
    if (o->inherit_transform)
        return 0;
    trq_ob3d_update_transform(o, sg, 0);
    // Unlike transform_step, this applies the camera view without looking at TRQ_OB3D_CAMERA_VIEW
    // in the flags.
    trq_ob3d_draw_preamble_camera(o, flags, sg->state, camera);
    own_transform(o, sg->state, sg);
    return 0;
}

trq_err trq_ob3d_axes_draw(trq_ob3d *o)
{
    if (!o)
        return TRQ_ERR_INVALID_PTR;
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    // GL clamps colour components above 1, so these come out as full red, green and blue for x, y
    // and z.
    const float colours[3][3] = {{4, 0, 0}, {0, 4, 0}, {0, 0, 4}};
    for (int axis = 0; axis < 3; axis++) {
        glColor3fv(colours[axis]);
        float tip[3] = {0, 0, 0};
        tip[axis] = 4;
        glBegin(GL_LINES);
        glVertex3f(0, 0, 0);
        glVertex3fv(tip);
        glEnd();
        // Marks at 1, 2, 3 and 4 show the unit length along an axis four units long.
        for (int at = 1; at <= 4; at++)
            square_at(axis, float(at));
    }
    trq_gl_report_error("ob3d_draw_end axes");
    return 0;
}

namespace ob3d {

void add_draw_methods(kiv_class *c, void (*add)(kiv_class *, kiv_method, const char *, int))
{
    // The handlers share one signature, object, symbol, count and atoms, to suit the message type
    // they are registered under, though the last three arguments are not used.
    add(c, reinterpret_cast<kiv_method>(&m_draw), "draw", KIV_A_DEFER_LOW);
    add(c, reinterpret_cast<kiv_method>(&m_drawraw), "drawraw", KIV_A_DEFER_LOW);
    add(c, reinterpret_cast<kiv_method>(&m_drawimmediate), "drawimmediate", KIV_A_DEFER_LOW);
}

} // namespace ob3d
