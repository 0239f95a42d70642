// What the 3-D object's files share: their symbols, the record's symbol
// helpers and the special setters' entry points.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_symbol.h>

#include "ob3d.h"

namespace ob3d {

struct Syms {
    kiv_symbol *nothing, *none, *empty, *name, *drawto, *anim, *target, *set_type, *clone, *dirty, *update, *setup,
        *dest_closing, *render_ptr, *rebuild_geometry, *texture, *color, *gl_color, *mat_diffuse, *blend,
        *blend_mode, *lighting_enable, *auto_material, *fog, *shader, *material, *override_, *get_cache, *vertex,
        *rotate_order, *rotatexyz, *position, *lookat, *up, *camera, *animmode, *parent, *local, *world, *getinfo,
        *getdata, *lock, *float32, *implicit_context, *trq_anim_node, *trq_gl_render_sketch, *trq_gl_node,
        *trq_gl_material, *trq_gl_shader, *worldtransform, *getanim, *gettarget, *ob3d_ui, *scalefactor,
        *get_description, *filename, *matfile, *shininess, *fog_params, *mat_emission, *mat_ambient, *mat_specular,
        *reset_generator, *diffuse_model, *specular_model, *heightmap_mode, *params, *textures, *param,
        *set_textures, *generate, *import_material, *hide_implicit, *trq_world, *trq_window, *trq_pwindow,
        *parentpatcher, *get_render_ptr, *auto_, *default_, *filterclass, *capture, *class_trq_matrix;
};

const Syms &S();

inline kiv_symbol *sym_or_nothing(kiv_atom_long ac, const kiv_atom *av)
{
    kiv_symbol *s = ac > 0 && av && av->type == KIV_A_SYM ? av->w.s : nullptr;
    return s ? s : S().nothing;
}

inline bool named(kiv_symbol *s)
{
    return s && s != S().nothing && s != S().none && s != S().empty && s->name && s->name[0];
}

// The special setters, registered by the attribute table.
kiv_err set_drawto(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
kiv_err set_name(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
kiv_err set_color(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
kiv_err set_gl_color(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
kiv_err set_blend_mode(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
kiv_err set_blend(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
kiv_err set_texture(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
kiv_err set_capture(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
kiv_err set_texplanes(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
kiv_err set_shader(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
kiv_err set_material(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
kiv_err set_boundcalc(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
kiv_err set_bounds(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
kiv_err set_rotatexyz(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
kiv_err set_camera_group(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
kiv_err set_layer(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
kiv_err set_filterclass(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
kiv_err set_shininess(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
kiv_err set_node_attr(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
kiv_err get_node_attr(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av);
kiv_err get_scalefactor(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av);
kiv_err set_anim(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
kiv_err set_matfile(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);

// Adds "draw", "drawraw" and "drawimmediate" through the set-up's adder.
void add_draw_methods(kiv_class *c, void (*add)(kiv_class *, kiv_method, const char *, int));
// "ob3d_chunk_notify": the output chunks' atoms out of the object's outlet.
void *m_chunk_notify(void *x);

// The generic accessors: values in the record at the descriptor's offset.
kiv_err generic_get(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av);
kiv_err generic_set(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);

// Methods registered by the set-up.
trq_err m_export_material(void *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
trq_err m_import_material(void *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
trq_err m_anim_command(void *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
trq_err m_anim_resettointernal(void *x);
trq_err m_calcbounds(void *x, void *matrices, void *chunk);

// The node in use: the external one named by "anim" when it is a live node
// the object targets, else the own node.
void *node_of(trq_ob3d *o);
// Whether the object is a node of the library's class.
bool is_anim_node(void *node);

// The owner's box, else the owner (posts of material files go there).
void *post_target(trq_ob3d *o);

} // namespace ob3d
