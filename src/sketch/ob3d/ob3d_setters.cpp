// The 3-D object's special setters: drawing context, name, colour, blending,
// textures and their planes, shader and material, bounds, the transform
// attributes kept in the animation node, and the camera group.
#include <kiv/kiv_attr.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_sysmem.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "ob3d_parts.h"
#include "scenegraph.h"

namespace {

using namespace ob3d;

kiv_symbol *attr_name(void *attr)
{
    return attr ? static_cast<kiv_attr *>(attr)->name : nullptr;
}

// Reports a change made behind an attribute's own setter. Classes without that attribute are
// skipped.
void touch(void *x, kiv_symbol *name)
{
    if (class_attr_get(object_class(x), name))
        object_attr_touch(x, name);
}

// Sends a message the object may lack without the kernel's complaint.
void send_if_known(void *x, kiv_symbol *s)
{
    if (trq_object_getmethod(x, s))
        trq_object_method_imp(x, s, 0);
}

// One named blend and the two values it stands for in blend_mode.
struct BlendPair {
    const char *name;
    kiv_int32 src, dst;
};

// Each pair occurs once, so set_blend_mode can find the name from the numbers as surely as
// set_blend finds the numbers from the name. A new entry must keep that.
const BlendPair kBlends[] = {{"add", 1, 1},        {"multiply", 2, 0},   {"screen", 4, 1},   {"exclusion", 4, 5},
                             {"coloradd", 3, 1},   {"colorblend", 3, 4}, {"alphaadd", 6, 1}, {"alphablend", 6, 7}};

// Null when the object has no bindsym or the symbol holds nothing, so callers have to expect an
// object without a scene graph.
trq_gl_scenegraph *scenegraph_of(trq_ob3d *o)
{
    return o && o->bindsym && o->bindsym->thing ? reinterpret_cast<trq_gl_scenegraph *>(o->bindsym->thing)
                                                : nullptr;
}

// A named shader or material sets its bound flag and stops the imported
// material; "nothing" clears the flag. True when s is bound.
bool mark_bound(trq_ob3d *o, kiv_int32 flag, kiv_symbol *s)
{
    if (s == S().nothing) {
        o->material_flags &= ~flag;
        return false;
    }
    o->material_flags |= flag;
    o->material_flags &= ~TRQ_OB3D_IMPORTED_MATERIAL;
    return true;
}

} // namespace

namespace ob3d {

// Moves the object from one context to another: leave the old scene graph, store the name, drop
// the old renderer, then join the new graph or queue for a search. Setting the current name again
// does nothing.
kiv_err set_drawto(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    trq_ob3d *o = ob3d_get(x);
    if (!o)
        return KIV_ERR_INVALID_PTR;
    kiv_symbol *s = sym_or_nothing(ac, av);
    if (s == o->drawto)
        return 0;
    // Only an object without a context can be waiting, so only then is it taken off the list.
    // During a scan this call merely notes the removal.
    if (o->drawto == S().nothing || !o->drawto)
        ob3d_implicit_remove(x);
    // The old binding is undone while bindsym and render_ptr still describe it. dest_closing is
    // sent only if the renderer's setup returns null.
    if (o->bindsym) {
        void *render = o->render_ptr;
        if (render && !trq_object_method_imp(render, S().setup, 0))
            send_if_known(x, S().dest_closing);
        trq_gl_scenegraph_client_remove(o, o->bindsym);
        o->bindsym = nullptr;
    }
    o->drawto = s;
    // The private material of an import has to draw in the same context as its object.
    if (o->material_object)
        trq_attr_setsym(o->material_object, S().drawto, s);
    // The pointer belongs to the old context, so it is cleared and an object with a render_ptr
    // method is told so with null.
    o->render_ptr = nullptr;
    if (trq_object_getmethod(x, S().render_ptr))
        trq_object_method_imp(x, S().render_ptr, 1, nullptr);
    if (named(s)) {
        if (kiv_symbol *b = trq_gl_scenegraph_bindsym(s))
            trq_gl_scenegraph_client_add(o, b);
        // A named context counts as chosen explicitly until the caller says otherwise; the
        // implicit search sets the mark again after this setter returns.
        o->implicit = 0;
    } else {
        ob3d_implicit_wait(x);
    }
    if (void *node = node_of(o))
        trq_object_method_imp(node, S().dirty, 0);
    return 0;
}

// Registers the object under a new name and moves its box along. Null, empty or unchanged names
// are ignored with 0, and a name held by another object is refused before anything is altered.
kiv_err set_name(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    trq_ob3d *o = ob3d_get(x);
    if (!o)
        return KIV_ERR_INVALID_PTR;
    kiv_symbol *s = ac > 0 ? atom_getsym(av) : nullptr;
    if (!s || s == S().empty || s == o->name)
        return 0;
    void *holder = trq_object_findregistered(s);
    if (holder && holder != x) {
        trq_object_error(x, "name %s already in use. ob3d does not allow multiple bindings", s->name);
        return KIV_ERR_GENERIC;
    }
    // The box is detached while o->name still holds the old name; after the change that name would
    // be lost.
    if (o->box && o->name)
        trq_object_detach(o->name, o->box);
    // The old name is given up only if it is really registered to this object, so that another
    // holder's entry is not touched.
    if (o->name && trq_object_findregistered(o->name) == x)
        trq_object_unregister(x);
    if (trq_object_register(x, s) != 0) {
        // taken in between: keep the old name
        if (o->name)
            trq_object_register(x, o->name);
        trq_object_error(x, "name %s already in use. ob3d does not allow multiple bindings", s->name);
        return KIV_ERR_GENERIC;
    }
    o->name = s;
    if (o->box) {
        trq_object_attach(s, o->box);
        kiv_trq_obex_trqob_set(o->box, x);
    }
    void *node = node_of(o);
    // A node in use that isn't the object's own is first sent a null target and then the object
    // again, while the own node is simply given the object.
    if (node && node != o->own_node) {
        trq_object_method_imp(node, S().target, 1, nullptr);
        trq_object_method_imp(node, S().target, 1, x);
    } else if (o->own_node) {
        trq_object_method_imp(o->own_node, S().target, 1, x);
    }
    return 0;
}

// Missing components become 0, alpha included: "0.5 0.2" stores 0.5 0.2 0 0. The diffuse material
// colour takes the same four values, and both dependent attributes are reported as changed.
kiv_err set_color(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    trq_ob3d *o = ob3d_get(x);
    if (!o)
        return KIV_ERR_INVALID_PTR;
    float c[4] = {0, 0, 0, 0};
    for (kiv_atom_long i = 0; i < 4 && i < ac; i++)
        c[i] = float(atom_getfloat(av + i));
    std::memcpy(o->color, c, sizeof c);
    std::memcpy(o->mat_diffuse, c, sizeof c);
    touch(x, S().mat_diffuse);
    touch(x, S().gl_color);
    return 0;
}

// Goes through the color attribute, so the two names can't hold different values.
kiv_err set_gl_color(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    return object_attr_setvalueof(x, S().color, ac, av);
}

// Stores the numbers first, then looks up their name: 6 and 7 give "alphablend", while a pair
// outside the table such as 0 and 0 gives "nothing". The name is written directly, so set_blend
// does not run in return.
kiv_err set_blend_mode(void *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    trq_ob3d *o = ob3d_get(x);
    if (!o)
        return KIV_ERR_INVALID_PTR;
    if (kiv_err e = generic_set(x, attr, ac, av))
        return e;
    kiv_symbol *name = S().nothing;
    for (const BlendPair &b : kBlends)
        if (b.src == o->blend_mode[0] && b.dst == o->blend_mode[1])
            name = gensym(b.name);
    if (name != o->blend) {
        o->blend = name;
        touch(x, S().blend);
    }
    return 0;
}

// The reverse of set_blend_mode. A name outside the table sets blend to "nothing" and leaves the
// numbers in blend_mode as they were.
kiv_err set_blend(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    trq_ob3d *o = ob3d_get(x);
    if (!o)
        return KIV_ERR_INVALID_PTR;
    kiv_symbol *s = sym_or_nothing(ac, av);
    for (const BlendPair &b : kBlends)
        if (s == gensym(b.name)) {
            o->blend = s;
            // blend_mode is reported only when a number really changes, which spares its listeners
            // repeated settings.
            if (o->blend_mode[0] != b.src || o->blend_mode[1] != b.dst) {
                o->blend_mode[0] = b.src;
                o->blend_mode[1] = b.dst;
                touch(x, S().blend_mode);
            }
            return 0;
        }
    o->blend = S().nothing;
    return 0;
}

kiv_err set_texture(void *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    trq_ob3d *o = ob3d_get(x);
    if (!o)
        return KIV_ERR_INVALID_PTR;
    if (kiv_err e = generic_set(x, attr, ac, av))
        return e;
    // The geometry is rebuilt when the number of textures changes or the first one appears or
    // disappears. Replacing one named texture by another needs no rebuild.
    const kiv_int32 has_first = o->texture_count > 0 && named(o->texture[0]) ? 1 : 0;
    if (o->texture_count != o->texturecount || has_first != o->texture_had_first)
        send_if_known(x, S().rebuild_geometry);
    // Kept for the next call's comparison, so these must be written after the test above.
    o->texture_had_first = has_first;
    o->texturecount = o->texture_count;
    return 0;
}

kiv_err set_capture(void *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    trq_ob3d *o = ob3d_get(x);
    if (!o)
        return KIV_ERR_INVALID_PTR;
    if (kiv_err e = generic_set(x, attr, ac, av))
        return e;
    // The first entry alone decides whether the object captures; null means that it does not.
    o->capture_name = o->capture_count > 0 && named(o->capture[0]) ? o->capture[0] : nullptr;
    // capture_name must be set by now, since refiling depends on it. An object that wasn't in the
    // list is not entered.
    if (trq_gl_scenegraph *sg = scenegraph_of(o)) {
        // file it again: capturing objects keep a list of their own
        if (trq_ob3d_leave_client_list(o, sg->clients) >= 0)
            trq_ob3d_enter_client_list(o, sg->clients);
    }
    return 0;
}

// Derives the s and t texture planes from rotation, zoom and anchor. The angle goes straight into
// cos and sin, so it is in radians.
kiv_err set_texplanes(void *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    trq_ob3d *o = ob3d_get(x);
    if (!o)
        return KIV_ERR_INVALID_PTR;
    if (kiv_err e = generic_set(x, attr, ac, av))
        return e;
    const float r = o->texrotate, zx = o->texzoom[0], zy = o->texzoom[1];
    const float c = std::cos(r), s = std::sin(r);
    // a zoom of 0 would divide by 0: the planes then keep their scale part
    if (zx != 0) {
        // With no rotation and a zoom of 1 the s plane begins 0.5, 0 and the t plane 0, 0.5; a
        // zoom of 2 halves that to 0.25.
        o->tex_plane_s[0] = c / (2 * zx);
        o->tex_plane_s[1] = -s / (2 * zx);
    }
    if (zy != 0) {
        o->tex_plane_t[0] = s / (2 * zy);
        o->tex_plane_t[1] = c / (2 * zy);
    }
    // The anchor is the planes' constant part and is stored even if a zoom is 0. Index 2 is not
    // written here.
    o->tex_plane_s[3] = o->texanchor[0];
    o->tex_plane_t[3] = o->texanchor[1];
    return 0;
}

// Stores the name without looking for a shader of that name. A bound shader also ends the use of
// an imported material, through mark_bound.
kiv_err set_shader(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    trq_ob3d *o = ob3d_get(x);
    if (!o)
        return KIV_ERR_INVALID_PTR;
    kiv_symbol *s = sym_or_nothing(ac, av);
    o->shader = s;
    mark_bound(o, TRQ_OB3D_SHADER_BOUND, s);
    return 0;
}

kiv_err set_material(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    trq_ob3d *o = ob3d_get(x);
    if (!o)
        return KIV_ERR_INVALID_PTR;
    kiv_symbol *s = sym_or_nothing(ac, av);
    o->material = s;
    // Binding a material turns on lighting and fog and turns off auto_material. Going back to
    // "nothing" leaves these three as they are.
    if (mark_bound(o, TRQ_OB3D_MATERIAL_BOUND, s)) {
        trq_attr_setlong(x, S().lighting_enable, 1);
        trq_attr_setlong(x, S().auto_material, 0);
        trq_attr_setlong(x, S().fog, 1);
    }
    return 0;
}

// Values of 1 and above switch it on; 0 and negative ones switch it off.
kiv_err set_boundcalc(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    trq_ob3d *o = ob3d_get(x);
    if (!o)
        return KIV_ERR_INVALID_PTR;
    const kiv_atom_long v = ac > 0 ? atom_getlong(av) : 0;
    const kiv_int32 was = o->boundcalc;
    o->boundcalc = v >= 1 ? 1 : 0;
    // Only the change from off to on computes bounds at once, from the object's vertex cache if it
    // has one.
    if (o->boundcalc && !was && trq_object_getmethod(x, S().get_cache)) {
        void *cache = trq_object_method_imp(x, S().get_cache, 1, S().vertex);
        if (cache)
            m_calcbounds(x, nullptr, cache);
    }
    return 0;
}

kiv_err set_bounds(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    trq_ob3d *o = ob3d_get(x);
    if (!o)
        return KIV_ERR_INVALID_PTR;
    // Fewer than six values fill up with 0 instead of keeping the old bounds.
    for (kiv_atom_long i = 0; i < 6; i++)
        o->bounds[i] = i < ac ? float(atom_getfloat(av + i)) : 0.0f;
    o->bounds_changed = 1;
    return 0;
}

// A new layer changes the drawing order, so the client list is marked for sorting. Setting the
// same layer again avoids that work, and an unbound object has no list to sort.
kiv_err set_layer(void *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    trq_ob3d *o = ob3d_get(x);
    if (!o)
        return KIV_ERR_INVALID_PTR;
    const kiv_int32 was = o->layer;
    if (kiv_err e = generic_set(x, attr, ac, av))
        return e;
    if (o->layer != was)
        if (trq_gl_scenegraph *sg = scenegraph_of(o))
            trq_gl_scenegraph_dirty_sort(sg->clients);
    return 0;
}

kiv_err set_filterclass(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    trq_ob3d *o = ob3d_get(x);
    if (!o)
        return KIV_ERR_INVALID_PTR;
    kiv_symbol *s = sym_or_nothing(ac, av);
    // No name, or "nothing", means the default filter class, so the field never holds "nothing"
    // after this setter.
    o->filterclass = s == S().nothing ? S().default_ : s;
    return 0;
}

kiv_err set_shininess(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    trq_ob3d *o = ob3d_get(x);
    if (!o)
        return KIV_ERR_INVALID_PTR;
    const double v = ac > 0 ? atom_getfloat(av) : 0.0;
    // NaN needs its own test, as std::clamp would hand it through. Otherwise 300 becomes 255 and
    // -5 becomes 0.
    o->shininess = std::isnan(v) ? 0.0f : float(std::clamp(v, 0.0, 255.0));
    return 0;
}

// The value lives in the node, not in the object's record: the setter forwards to the node's
// attribute of the same name. Without a node it fails and nothing is stored.
kiv_err set_node_attr(void *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    trq_ob3d *o = ob3d_get(x);
    void *node = node_of(o);
    if (!node)
        return KIV_ERR_GENERIC;
    return object_attr_setvalueof(node, attr_name(attr), ac, av);
}

// Reads from the same node that set_node_attr writes to, so an external node's values show through
// the object.
kiv_err get_node_attr(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av)
{
    trq_ob3d *o = ob3d_get(x);
    void *node = node_of(o);
    if (!node)
        return KIV_ERR_GENERIC;
    return object_attr_getvalueof(node, attr_name(attr), ac, av);
}

// The three angles mean something only together with a rotation order, so the renderer's order is
// given to the node before the angles are.
kiv_err set_rotatexyz(void *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    trq_ob3d *o = ob3d_get(x);
    void *node = node_of(o);
    if (!node)
        return KIV_ERR_GENERIC;
    if (o->render_ptr) {
        kiv_symbol *order = trq_attr_getsym(o->render_ptr, S().rotate_order);
        if (named(order) && order != S().auto_)
            trq_attr_setsym(node, S().rotate_order, order);
    } else {
        // With no renderer yet its order is unknown. The angles are still set below, and this flag
        // records that they were set without it.
        o->pending_rotatexyz = 1;
    }
    return object_attr_setvalueof(node, attr_name(attr), ac, av);
}

// Stores the value in the object and also moves the scene graph's current camera. Without a scene
// graph or camera only the stored value changes.
kiv_err set_camera_group(void *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    trq_ob3d *o = ob3d_get(x);
    if (!o)
        return KIV_ERR_INVALID_PTR;
    generic_set(x, attr, ac, av);
    trq_gl_scenegraph *sg = scenegraph_of(o);
    void *cam = sg ? trq_gl_scenegraph_current_camera(sg) : nullptr;
    // If the object is itself the current camera, forwarding would set its own attributes from
    // within its setter.
    if (!cam || cam == x)
        return 0;
    // The attribute's name picks the target: "camera" becomes the camera's position, "lookat"
    // keeps its name, and anything else goes to the up attribute of the camera's node.
    kiv_symbol *n = attr_name(attr);
    if (n == S().camera)
        object_attr_setvalueof(cam, S().position, ac, av);
    else if (n == S().lookat)
        object_attr_setvalueof(cam, S().lookat, ac, av);
    else if (void *node = node_of(ob3d_get(cam)))
        object_attr_setvalueof(node, S().up, ac, av);
    return 0;
}

// Gives the scale factor of the context view the object draws to, or 1.0 when the context is
// unnamed, not registered or of another class.
kiv_err get_scalefactor(void *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    trq_ob3d *o = ob3d_get(x);
    if (!ac || !av)
        return KIV_ERR_INVALID_PTR;
    double f = 1.0;
    void *view = o && named(o->drawto) ? trq_object_findregistered(o->drawto) : nullptr;
    if (view && trq_object_classname(view) == gensym("trq_gl_context_view_sketch"))
        f = trq_attr_getfloat(view, S().scalefactor);
    // Uses the caller's atoms if there is room for at least one; otherwise it allocates one, which
    // passes to the caller. Afterwards the count is 1 in both cases.
    if (*ac <= 0 || !*av) {
        *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom)));
        if (!*av)
            return KIV_ERR_OUT_OF_MEM;
    }
    *ac = 1;
    atom_setfloat(*av, f);
    return 0;
}

} // namespace ob3d
