// The transform node "trq_anim_node": position, rotation, scale and anchor,
// a parent node, the world transform and relative moves.
#include "trq_internal.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using trq::meth;

// Every walk up the parents stops here.
constexpr int kMaxChain = 256;
// Radians in one degree: attributes take degrees, while the trq_quat_* calls take radians, so 90
// becomes about 1.5708.
constexpr float kDegree = 3.14159265358979f / 180.0f;

// The order of the fields matters: node_clone copies everything from position up to, but not
// including, target as one block. A field placed in that span is copied to clones, one placed
// after it is not. Of the three rotation fields only quat enters the matrix; rotate and rotatexyz
// keep the values last set and are converted into quat by their setters.
struct Node {
    kiv_object ob;
    float position[3];
    float quat[4];
    float scale[3];
    float anchor[3];
    float rotate[4];    // angle in degrees, axis
    float rotatexyz[3]; // degrees about x, y and z
    kiv_symbol *rotate_order;
    kiv_symbol *type;
    kiv_int32 animmode;
    // Nonzero while local lags behind the fields above. It covers the node's own matrix only:
    // world transforms are computed afresh on each request, so a change to a parent need not be
    // passed down to its children.
    kiv_int32 dirty;
    // Shared by all attributes of that length. node_new sets them to 3 and 4, and the setters
    // below leave them alone.
    kiv_int32 count3, count4; // (array counts the attributes write)
    Node *parent;
    // The parent is not owned. Its serial is stored with the pointer so that parent_of can tell
    // when the object is gone.
    uint64_t parent_serial;
    void *target;
    uint64_t target_serial;
    float local[16];
};

kiv_class *g_node_class = nullptr;

bool is_node(void *o)
{
    return o && !object_isnogood(o) && object_class(o) == g_node_class;
}

// Every walk reads the parent through here, so a node whose parent has been freed simply becomes a
// root.
Node *parent_of(const Node *x)
{
    return x->parent && object_islive(x->parent, x->parent_serial) ? x->parent : nullptr;
}

// Rotations about x, y and z applied in the order's letters ("xyz": x first).
void quat_from_euler(float *q, const float *deg, kiv_symbol *order)
{
    // A null order, or a name that is not three letters long, falls back to xyz.
    const char *o = order && order->name && std::strlen(order->name) == 3 ? order->name : "xyz";
    trq_quat_identity(q);
    for (int i = 0; i < 3; i++) {
        // The angle is picked by axis, not by place in the order: "zxy" with degrees 10 20 30
        // turns 30 about z, then 10 about x, then 20 about y.
        const int axis = o[i] == 'y' ? 1 : o[i] == 'z' ? 2 : 0;
        float a[3] = {0, 0, 0}, r[4];
        a[axis] = 1;
        trq_quat_from_axisangle(r, a, deg[axis] * kDegree);
        // The new rotation goes on the left because the right factor is applied first.
        trq_quat_mult(q, r, q);
    }
}

// T(position) T(anchor) R S T(-anchor).
void local_matrix(Node *x)
{
    // Each product puts the next step to be applied earlier on the right, so a point is moved by
    // -anchor, scaled, rotated, then moved back. With scale 2, no rotation, position 0 and anchor
    // 1 0 0, the point 1 0 0 stays put and 2 0 0 goes to 3 0 0.
    float r[16], t[16];
    trq_mat4_identity(r);
    trq_quat_to_mat4(r, x->quat);
    float s[16];
    trq_mat4_identity(s);
    trq_mat4_set_scale(s, x->scale[0], x->scale[1], x->scale[2]);
    trq_mat4_mult(r, r, s);
    trq_mat4_identity(t);
    trq_mat4_set_translation(t, -x->anchor[0], -x->anchor[1], -x->anchor[2]);
    trq_mat4_mult(r, r, t);
    trq_mat4_identity(t);
    trq_mat4_set_translation(t, x->position[0] + x->anchor[0], x->position[1] + x->anchor[1],
                             x->position[2] + x->anchor[2]);
    trq_mat4_mult(x->local, t, r);
    x->dirty = 0;
}

// Rebuilds the matrix whether or not the node is marked dirty.
trq_err node_update(Node *x)
{
    local_matrix(x);
    return 0;
}

// The parents' transforms times the node's, at most kMaxChain deep.
trq_err node_worldtransform(Node *x, float *out)
{
    if (!out)
        return TRQ_ERR_INVALID_PTR;
    if (x->dirty)
        local_matrix(x);
    // out starts as the node's own matrix and each ancestor is multiplied on from the left,
    // nearest first, giving root x ... x parent x node. When the walk is given up as too deep, out
    // holds the product so far.
    std::memcpy(out, x->local, sizeof x->local);
    const Node *p = parent_of(x);
    for (int depth = 0; p && p != x; depth++) {
        if (depth >= kMaxChain) {
            trq_object_error(x, "worldtransform: parents nested too deep");
            return TRQ_ERR_GENERIC;
        }
        Node *q = const_cast<Node *>(p);
        if (q->dirty)
            local_matrix(q);
        trq_mat4_mult(out, q->local, out);
        p = parent_of(q);
    }
    return 0;
}

// Whether making p the parent of x closes a cycle (or a chain too long).
bool closes_cycle(const Node *x, const Node *p)
{
    // Depth 0 is p itself, so a node offered as its own parent is caught at once. Up to 256 nodes
    // from p upwards pass, the same number node_worldtransform accepts. Nodes below x are not
    // counted, so joining two chains can still exceed that limit, which is why the walk there
    // checks it too.
    for (int depth = 0; p; depth++) {
        if (p == x || depth >= kMaxChain)
            return true;
        p = parent_of(p);
    }
    return false;
}

trq_err node_anim(Node *x, void *parent)
{
    if (!parent) {
        x->parent = nullptr;
        x->parent_serial = 0;
        return 0;
    }
    // A refused parent leaves the existing link as it was. Position and rotation are not adjusted
    // on success either, so the node keeps its local state and its world transform changes with
    // the new parent.
    if (!is_node(parent)) {
        trq_object_error(x, "anim: the parent is no transform node");
        return TRQ_ERR_INVALID_OBJECT;
    }
    auto *p = static_cast<Node *>(parent);
    if (closes_cycle(x, p)) {
        trq_object_error(x, "anim: a node can't be its own parent");
        return TRQ_ERR_GENERIC;
    }
    x->parent = p;
    x->parent_serial = object_serial(p);
    return 0;
}

void *node_getanim(Node *x)
{
    return parent_of(x);
}

trq_err node_target(Node *x, void *target)
{
    // An unusable object clears the target just as null does, and the answer is still 0.
    x->target = target && !object_isnogood(target) ? target : nullptr;
    x->target_serial = x->target ? object_serial(x->target) : 0;
    return 0;
}

void *node_gettarget(Node *x)
{
    return x->target && object_islive(x->target, x->target_serial) ? x->target : nullptr;
}

trq_err node_set_type(Node *x, kiv_symbol *type)
{
    x->type = type;
    return 0;
}

trq_err node_dirty(Node *x)
{
    x->dirty = 1;
    return 0;
}

// Restores only what shapes the matrix. Parent, target, rotate_order, type and animmode survive,
// so "anim_reset" does not unlink the node.
void reset(Node *x)
{
    std::memset(x->position, 0, sizeof x->position);
    std::memset(x->anchor, 0, sizeof x->anchor);
    std::memset(x->rotatexyz, 0, sizeof x->rotatexyz);
    trq_quat_identity(x->quat);
    x->scale[0] = x->scale[1] = x->scale[2] = 1;
    x->rotate[0] = x->rotate[1] = x->rotate[2] = 0;
    // The resting rotation is 0 degrees about z. A later "rotate" with just an angle therefore
    // turns about z, because floats leaves the axis untouched.
    x->rotate[3] = 1;
    x->dirty = 1;
}

void *node_new()
{
    auto *x = static_cast<Node *>(trq_object_alloc(g_node_class));
    if (!x)
        return nullptr;
    reset(x);
    x->rotate_order = gensym("xyz");
    x->type = gensym("");
    x->count3 = 3, x->count4 = 4;
    local_matrix(x);
    return x;
}

void *node_clone(Node *x)
{
    auto *c = static_cast<Node *>(node_new());
    if (!c)
        return nullptr;
    // The copy starts after the object header, so the clone keeps the identity node_new gave it.
    // Parent and serial travel together; target stays empty, and local is rebuilt on demand
    // through the dirty mark.
    const size_t from = offsetof(Node, position), to = offsetof(Node, target);
    std::memcpy(reinterpret_cast<char *>(c) + from, reinterpret_cast<const char *>(x) + from, to - from);
    c->dirty = 1;
    return c;
}

// Values not supplied keep what the caller put in v: 0 for moves and turns, 1 for growth. So
// "anim_grow 2" doubles x and leaves y and z.
void three(kiv_atom_long ac, const kiv_atom *av, float *v)
{
    for (kiv_atom_long i = 0; i < 3 && i < ac; i++)
        v[i] = float(atom_getfloat(av + i));
}

// ---- relative moves ----

kiv_err node_anim_move(Node *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    float d[3] = {0, 0, 0};
    three(ac, av, d);
    // Position is the outermost step of the local matrix, so the move runs along the parent's axes
    // however the node itself is turned.
    trq_vec3_add(x->position, x->position, d);
    x->dirty = 1;
    return 0;
}

kiv_err node_anim_turn(Node *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    float d[3] = {0, 0, 0}, q[4];
    three(ac, av, d);
    quat_from_euler(q, d, x->rotate_order);
    // The new turn is the right factor and is applied before the existing rotation, so it turns
    // the node about its own axes. Normalising afterwards keeps rounding errors from building up
    // over many small turns.
    trq_quat_mult(x->quat, x->quat, q);
    trq_quat_normalize(x->quat, x->quat);
    x->dirty = 1;
    return 0;
}

kiv_err node_anim_grow(Node *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    float d[3] = {1, 1, 1};
    three(ac, av, d);
    for (int i = 0; i < 3; i++)
        x->scale[i] *= d[i];
    x->dirty = 1;
    return 0;
}

kiv_err node_anim_reset(Node *x)
{
    reset(x);
    return 0;
}

// ---- attributes ----

void floats(kiv_atom_long ac, const kiv_atom *av, float *v, int n)
{
    // A short list changes only the leading elements; the others keep their present values.
    for (int i = 0; i < n && i < ac; i++)
        v[i] = float(atom_getfloat(av + i));
}

// The setters exist to mark the node dirty: with a null setter the field would be written directly
// and local would stay stale.
kiv_err set_position(Node *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    floats(ac, av, x->position, 3);
    x->dirty = 1;
    return 0;
}

kiv_err set_scale(Node *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    floats(ac, av, x->scale, 3);
    x->dirty = 1;
    return 0;
}

kiv_err set_anchor(Node *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    floats(ac, av, x->anchor, 3);
    x->dirty = 1;
    return 0;
}

kiv_err set_quat(Node *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    floats(ac, av, x->quat, 4);
    // The stored value is the normalised one, so setting 0 0 0 2 reads back as 0 0 0 1.
    trq_quat_normalize(x->quat, x->quat);
    x->dirty = 1;
    return 0;
}

kiv_err set_rotate(Node *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    floats(ac, av, x->rotate, 4);
    trq_quat_from_axisangle(x->quat, x->rotate + 1, x->rotate[0] * kDegree);
    x->dirty = 1;
    return 0;
}

kiv_err set_rotatexyz(Node *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    floats(ac, av, x->rotatexyz, 3);
    quat_from_euler(x->quat, x->rotatexyz, x->rotate_order);
    x->dirty = 1;
    return 0;
}

kiv_err set_rotate_order(Node *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    static const char *const orders[] = {"xyz", "xzy", "yxz", "yzx", "zxy", "zyx"};
    kiv_symbol *s = ac > 0 ? atom_getsym(av) : nullptr;
    // Symbols are unique per name, so comparing pointers is enough. An empty message leaves s null
    // and matches nothing.
    for (const char *o : orders)
        if (s == gensym(o)) {
            x->rotate_order = s;
            // The stored angles are reinterpreted in the new order, which replaces a rotation
            // given through quat, rotate or "anim_turn".
            quat_from_euler(x->quat, x->rotatexyz, s);
            x->dirty = 1;
            return 0;
        }
    trq_object_error(x, "rotate_order: xyz, xzy, yxz, yzx, zxy or zyx");
    return 0;
}

// Arguments must follow the descriptor's fixed order and each fill a pointer-size word, hence the
// casts of the integers. The null is the getter, so reads come straight from the field.
void *float_array(const char *name, int n, kiv_method set, size_t count, size_t field)
{
    return trq_object_new_imp(gensym("trq_attr_offset_array"), 8, name, gensym("float32"),
                              reinterpret_cast<void *>(kiv_ptr_int(n)), reinterpret_cast<void *>(kiv_ptr_int(0x08040000)),
                              nullptr, set, reinterpret_cast<void *>(count), reinterpret_cast<void *>(field));
}

void *plain_attr(const char *name, const char *type, kiv_method set, size_t field)
{
    return trq_object_new_imp(gensym("trq_attr_offset"), 6, name, gensym(type),
                              reinterpret_cast<void *>(kiv_ptr_int(0x08040000)), nullptr, set,
                              reinterpret_cast<void *>(field));
}

} // namespace

namespace trq {

trq_err anim_node_class_init()
{
    // Repeated calls do nothing, and a class already registered under the name is adopted.
    if (g_node_class || (g_node_class = trq_class_findbyname(gensym("trq_anim_node"))))
        return 0;
    // No free method is given because a node owns nothing beyond its own memory.
    kiv_class *c = trq_class_new("trq_anim_node", meth(node_new), nullptr, sizeof(Node), KIV_A_CANT, 0);
    if (!c)
        return TRQ_ERR_OUT_OF_MEMORY;
    trq_class_addmethod(c, meth(node_worldtransform), "worldtransform", KIV_A_CANT, 0);
    trq_class_addmethod(c, meth(node_anim), "anim", KIV_A_CANT, 0);
    trq_class_addmethod(c, meth(node_getanim), "getanim", KIV_A_CANT, 0);
    trq_class_addmethod(c, meth(node_target), "target", KIV_A_CANT, 0);
    trq_class_addmethod(c, meth(node_gettarget), "gettarget", KIV_A_CANT, 0);
    trq_class_addmethod(c, meth(node_set_type), "set_type", KIV_A_CANT, 0);
    trq_class_addmethod(c, meth(node_clone), "clone", KIV_A_CANT, 0);
    trq_class_addmethod(c, meth(node_dirty), "dirty", KIV_A_CANT, 0);
    trq_class_addmethod(c, meth(node_update), "update", KIV_A_CANT, 0);
    trq_class_addmethod(c, meth(node_anim_move), "anim_move", KIV_A_GIMME, 0);
    trq_class_addmethod(c, meth(node_anim_turn), "anim_turn", KIV_A_GIMME, 0);
    trq_class_addmethod(c, meth(node_anim_grow), "anim_grow", KIV_A_GIMME, 0);
    trq_class_addmethod(c, meth(node_anim_reset), "anim_reset", KIV_A_CANT, 0);
    const size_t c3 = offsetof(Node, count3), c4 = offsetof(Node, count4);
    trq_class_addattr(c, float_array("position", 3, meth(set_position), c3, offsetof(Node, position)));
    trq_class_addattr(c, float_array("scale", 3, meth(set_scale), c3, offsetof(Node, scale)));
    trq_class_addattr(c, float_array("anchor", 3, meth(set_anchor), c3, offsetof(Node, anchor)));
    trq_class_addattr(c, float_array("quat", 4, meth(set_quat), c4, offsetof(Node, quat)));
    trq_class_addattr(c, float_array("rotate", 4, meth(set_rotate), c4, offsetof(Node, rotate)));
    trq_class_addattr(c, float_array("rotatexyz", 3, meth(set_rotatexyz), c3, offsetof(Node, rotatexyz)));
    trq_class_addattr(c, plain_attr("rotate_order", "symbol", meth(set_rotate_order), offsetof(Node, rotate_order)));
    // Neither animmode nor type affects the matrix, so the plain field write is enough.
    trq_class_addattr(c, plain_attr("animmode", "long", nullptr, offsetof(Node, animmode)));
    trq_class_addattr(c, plain_attr("type", "symbol", nullptr, offsetof(Node, type)));
    // The global is set only once registration succeeds; after a failure it stays null and a later
    // call starts over.
    if (trq_err e = trq_class_register(c)) {
        class_free(c);
        return e;
    }
    g_node_class = c;
    return 0;
}

} // namespace trq
