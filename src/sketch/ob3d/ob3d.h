// The 3-D object record every drawable GL class keeps: the class block its
// set-up leaves, the record with its attribute values, its set-up, life and
// accessors, the special setters, bounds and point transforms, material
// files, animation nodes and implicit drawing contexts.
#pragma once

#include <kiv/kiv_class.h>
#include <kiv/kiv_types.h>
#include <trqlib/trqlib.h>

struct trq_gl_matrixstate;

// Option-word bits of the class block (a set bit removes a group unless said).
inline constexpr kiv_int32 TRQ_OB3D_NO_TRANSFORM = 0x1, TRQ_OB3D_NO_POLY = 0x2, TRQ_OB3D_NO_BLEND = 0x4,
                           TRQ_OB3D_NO_TEXTURE = 0x8, TRQ_OB3D_NO_MATRIXOUTPUT = 0x10,
                           TRQ_OB3D_NO_AUTOMATIC = 0x20, TRQ_OB3D_NO_DEPTH = 0x80, TRQ_OB3D_NO_ANTIALIAS = 0x100,
                           TRQ_OB3D_NO_FOG = 0x200, TRQ_OB3D_NO_LIGHTING_MATERIAL = 0x400,
                           TRQ_OB3D_IS_LIGHT = 0x800, TRQ_OB3D_CAMERA_VIEW = 0x1000, TRQ_OB3D_NO_SCENEGRAPH = 0x2000,
                           TRQ_OB3D_NO_COLOR = 0x4000, TRQ_OB3D_NO_TEXTURE_METHOD = 0x8000,
                           TRQ_OB3D_NO_SHADER = 0x10000, TRQ_OB3D_NO_IMMEDIATE = 0x20000,
                           TRQ_OB3D_KEEP_DEST_SIZE = 0x40000, TRQ_OB3D_NO_BOUNDS = 0x80000, TRQ_OB3D_NO_PICK = 0x80000;

// Material flag bits.
inline constexpr kiv_int32 TRQ_OB3D_SHADER_BOUND = 1, TRQ_OB3D_MATERIAL_BOUND = 2, TRQ_OB3D_IMPORTED_MATERIAL = 4;

inline constexpr int TRQ_OB3D_MAX_TEXTURES = 32;

// What "this_is_the_trq_class3d" holds: where instances keep the record
// pointer, and the option word.
struct trq_ob3d_classblock {
    kiv_int32 offset;
    kiv_int32 flags;
};

struct trq_ob3d {
    void *owner;                 // the object the record belongs to
    // attribute values
    kiv_int32 texturecount;
    float scalefactor;
    kiv_symbol *rotate_order;
    kiv_symbol *anim;            // the node in use
    kiv_symbol *drawto;
    kiv_int32 layer;
    kiv_symbol *animmode;
    kiv_symbol *filterclass;
    float camera[3], lookat[3], up[3];
    float lens_angle, near_clip, far_clip;
    kiv_int32 ortho;
    kiv_int32 apply_transform;
    kiv_int32 enable;
    kiv_int32 dest_width, dest_height;
    kiv_int32 viewalign;
    kiv_int32 transform_reset;
    float color[4];
    float aux_color[4];
    kiv_int32 smooth_shading;
    kiv_int32 poly_mode[2];
    kiv_int32 cull_face;
    float point_size, line_width;
    kiv_int32 depth_enable, depth_write, depth_clear;
    kiv_int32 blend_mode[2];
    kiv_int32 blend_enable;
    kiv_symbol *blend;
    kiv_int32 antialias;
    kiv_int32 fog;
    float fog_params[7];
    float light_global_ambient[4], light_ambient[4], light_diffuse[4], light_specular[4], light_position[4];
    kiv_int32 two_sided, lighting_enable, shadow_caster, auto_material;
    float shininess;
    float mat_ambient[4], mat_diffuse[4], mat_specular[4], mat_emission[4];
    kiv_symbol *matfile;
    kiv_symbol *texture[TRQ_OB3D_MAX_TEXTURES];
    kiv_int32 texture_count;
    kiv_symbol *capture[TRQ_OB3D_MAX_TEXTURES];
    kiv_int32 capture_count;
    kiv_int32 tex_map;
    float tex_plane_s[4], tex_plane_t[4];
    float texrotate;
    float texzoom[2], texanchor[2];
    kiv_int32 axes;
    kiv_symbol *shader, *material;
    kiv_int32 inherit_poly, inherit_depth, inherit_fog, inherit_color, inherit_texture, inherit_material,
        inherit_transform, inherit_all;
    kiv_int32 matrixoutput;
    kiv_int32 automatic;
    kiv_symbol *name;
    kiv_int32 boundcalc;
    float bounds[6];
    float aabb[6];
    kiv_int32 drawbounds;
    kiv_int32 override_bits;
    kiv_int32 implicit_context;
    // the rest of the record
    float worldtransform[16];
    void *outchunk;              // the output-matrix chunk
    void *chunk;                 // the object's own copy of a chunk (trq_glchunk)
    void *render_ptr;
    kiv_symbol *bindsym;         // the render identity: its context's binding symbol
    kiv_symbol *anim_request;    // the requested node's name, or null
    void *own_node;              // the object's own "trq_anim_node"
    kiv_int32 pending_rotatexyz;
    void *outlet, *box;          // given by ob3d_attach
    kiv_int32 dest_changed;      // set by the scenegraph's close, cleared after "dest_changed"
    void *patcher;               // the patcher being loaded when the object was made
    kiv_int32 implicit;          // its drawto came from a search
    void *material_object;       // made by a material import
    kiv_int32 material_flags;
    float saved_modelview[16], saved_projection[16];
    kiv_int32 ui;                // the object answers "ob3d_ui"
    void *ui_args[2];            // the last "do_ob3d_ui"
    kiv_int32 bounds_changed;
    trq_ob3d_classblock *classblock;
    // what the scenegraph's lists read
    kiv_int32 flags;             // the class's option word
    kiv_symbol *capture_name;    // the first capture target
    char multi_target;
    kiv_int32 texture_had_first; // whether the first texture entry named one (the last time)
    kiv_int32 extra_projection_pushes; // by the transform step of the draw under way
};

// ---- set-up and life ----

// Registers the methods and attributes the option word leaves and answers
// the class block (null for a null class or an offset below the header).
void *ob3d_setup(kiv_class *c, kiv_atom_long offset, kiv_atom_long flags);
// Adds the camera's state attributes with the given setters.
trq_err ob3d_state_attributes(kiv_class *c, kiv_method setter, kiv_method array_setter);
// Makes the record, hangs it on the object and gives it its defaults, own
// node, name and drawing context: the object, or null.
void *ob3d_new(void *x, kiv_symbol *drawto);
void ob3d_free(void *x);
trq_err ob3d_attach(void *x, void *box, void *outlet);
// The object's record, or null for a null object or one of a class that keeps none.
trq_ob3d *ob3d_get(void *x);
trq_ob3d *ob3d_record_of(void *x);
// The class block of the class, or null.
trq_ob3d_classblock *ob3d_classblock(kiv_class *c);
// Sets (count non-zero) or clears the attribute's bit of the override word.
trq_err ob3d_state_override(void *x, kiv_symbol *attr, kiv_atom_long count);
// The override bit of an attribute, 0 for one without.
kiv_int32 ob3d_override_bit(kiv_symbol *attr);
// Makes the object's drawing context current through its render object
// ("get_render_ptr", then "setup" to the render): the render's answer, or
// 'EROR' when the object has no live render.
trq_err ob3d_set_context(void *x);

// ---- accessors the scenegraph uses ----

void *trq_ob3d_owner(trq_ob3d *ob3d);
// 1 when its capture name is set and its capture count is above 0.
kiv_int32 trq_ob3d_is_capturing(trq_ob3d *ob3d);
void trq_ob3d_set_dest_dim(trq_ob3d *ob3d, kiv_int32 width, kiv_int32 height);
void trq_ob3d_set_render_ptr(trq_ob3d *ob3d, void *render);
kiv_int32 trq_ob3d_get_dest_changed(trq_ob3d *ob3d);
void trq_ob3d_set_dest_changed(trq_ob3d *ob3d, kiv_int32 value);

// ---- drawing ----

// The GL state before the object's own geometry (begin runs the preamble),
// and after it; the flag says the draw goes through the scene graph. 0, or
// 'EROR' after a post (no context, no GL context current).
trq_err ob3d_draw_begin(trq_ob3d *ob3d, kiv_int32 scenegraph);
trq_err ob3d_draw_preamble(trq_ob3d *ob3d);
trq_err ob3d_draw_end(trq_ob3d *ob3d, kiv_int32 scenegraph);
// Draws a chunk as "matrixoutput" says: through the render, or out as
// matrices (with the world transform applied in mode 2).
trq_err ob3d_draw_chunk(trq_ob3d *ob3d, trq_glchunk *chunk);
// The box of the 3-D object being drawn, GL errors are posted to; or null.
void *ob3d_drawing_owner();

// The view set-up and draw preambles the scenegraph's set-up and passes call.
trq_err trq_ob3d_draw_preamble_camera(trq_ob3d *ob3d, kiv_int32 flags, trq_gl_matrixstate *ms, void *camera);
trq_err trq_ob3d_draw_preamble_render(trq_ob3d *ob3d, kiv_int32 flags, void *scenegraph, void *, void *, void *);
trq_err trq_ob3d_draw_preamble(trq_ob3d *ob3d);
trq_err trq_ob3d_update_transform(trq_ob3d *ob3d, void *scenegraph, kiv_int32 force);
trq_err trq_ob3d_apply_transform(trq_ob3d *ob3d, kiv_int32 flags, void *scenegraph, void *camera);
trq_err trq_ob3d_axes_draw(trq_ob3d *ob3d);

// ---- bounds and point transforms ----

// "calcbounds" over a list of matrices (a linklist) or a chunk.
trq_err ob3d_calcbounds(void *x, void *matrices, void *chunk);
// Window point of a world point (projection) and back (unprojection); the
// viewport is vx, vy, vw, vh. 0, or 'EROR' with (0, 0, 0).
trq_err ob3d_project(const float *world, const float *modelview, const float *projection, const float *viewport,
                     float *out);
trq_err ob3d_unproject(const float *window, const float *modelview, const float *projection, const float *viewport,
                       float *out);
trq_err ob3d_world_to_screen_at(void *x, float *point);
trq_err ob3d_screen_to_world_at(void *x, float *point);

// ---- animation nodes ----

trq_err ob3d_anim_attach(trq_ob3d *ob3d);
trq_err ob3d_anim_adopt(trq_ob3d *ob3d, void *scenegraph);

// ---- implicit drawing contexts ----

void ob3d_implicit_wait(void *x);
void ob3d_implicit_remove(void *x);
// 1 when some waiting object found a context, else 0; at most once every 15 ms.
kiv_int32 ob3d_implicit_scan();
trq_err ob3d_release_implicit(void *x);
kiv_symbol *ob3d_find_window_name(void *x);
kiv_int32 ob3d_setup_render(void *x);
// Gives a node's name to the "trq.gl." objects of its patcher's subpatchers.
void ob3d_implicit_pushdown(void *patcher, void *node, kiv_symbol *name);
// Whether the patcher holds a render box drawing to the name (or "nothing").
kiv_int32 ob3d_implicit_has_render(void *patcher, kiv_symbol *name);
// The number of objects waiting.
kiv_atom_long ob3d_implicit_waiting();
