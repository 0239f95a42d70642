// The 3-D object's animation nodes: the "anim" setter, attaching to a
// requested node at draw, adopting the render's node as the topmost parent,
// and the commands forwarded to the node.
#include <kiv/kiv_attr.h>
#include <kiv/kiv_object.h>

#include <cstring>
#include <initializer_list>

#include "ob3d_parts.h"
#include "scenegraph.h"

namespace {

using namespace ob3d;

// The longest parent chain the adoption walks.
constexpr int kMaxChain = 256;

// Reads at most four floats and passes on exactly as many as the attribute gave. A count of zero
// or below leaves the receiver's value as it was.
void copy_floats(void *from, void *to, kiv_symbol *name)
{
    float v[4];
    const kiv_atom_long n = trq_attr_getfloat_array(from, name, 4, v);
    if (n > 0)
        trq_attr_setfloat_array(to, name, n, v);
}

// The receiving node takes over the giving node's local transform.
void take_transform(void *from, void *to)
{
    if (!from || !to || from == to)
        return;
    // Dirty is sent once, after all four attributes are in place, so the receiver is marked with
    // its complete new transform.
    for (const char *n : {"position", "quat", "scale", "anchor"})
        copy_floats(from, to, gensym(n));
    trq_object_method_imp(to, S().dirty, 0);
}

void post_error(trq_ob3d *o, const char *fmt, kiv_symbol *name)
{
    // A null name prints as an empty string, which lets a caller with no %s in its format pass
    // null.
    trq_object_error(o->owner, fmt, name ? name->name : "");
}

kiv_symbol *own_name(trq_ob3d *o)
{
    return o->own_node ? trq_object_findregisteredbyptr(o->own_node) : nullptr;
}

// Back to the own node: it names itself in "anim" and targets the object.
void fall_back(trq_ob3d *o)
{
    // Clearing the request at the end stops the next attach from trying the same node and posting
    // the same error on every draw.
    o->anim = own_name(o);
    if (o->own_node) {
        trq_object_method_imp(o->own_node, S().target, 1, o->owner);
        trq_object_method_imp(o->own_node, S().dirty, 0);
    }
    o->anim_request = nullptr;
}

kiv_atom_long animmode_index(kiv_symbol *s)
{
    // Local gives 0 and world gives 2. Any other symbol, null included, counts as parent and gives
    // 1.
    return s == S().local ? 0 : s == S().world ? 2 : 1;
}

} // namespace

namespace ob3d {

bool is_anim_node(void *node)
{
    return node && trq_object_classname(node) == S().trq_anim_node;
}

// A node named in anim counts only while it is registered, has the right class and still targets
// this object. If it was freed or retargeted, the own node answers instead, so the result can be
// null only for a null record or a missing own node.
void *node_of(trq_ob3d *o)
{
    if (!o)
        return nullptr;
    if (o->anim && o->anim != own_name(o)) {
        void *n = trq_object_findregistered(o->anim);
        if (is_anim_node(n) && trq_object_method_imp(n, S().gettarget, 0) == o->owner)
            return n;
    }
    return o->own_node;
}

// Mostly records a wish: a new name goes into anim_request, and ob3d_anim_attach does the
// attaching. Until then the node in use stays as it is.
kiv_err set_anim(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    trq_ob3d *o = ob3d_get(x);
    if (!o)
        return KIV_ERR_INVALID_PTR;
    kiv_symbol *s = sym_or_nothing(ac, av);
    // anim equals anim_request only once the request has been attached. Letting go then hands the
    // external node's transform to the own node, so the object keeps its place. A request not yet
    // attached has nothing to give back.
    if (s == S().nothing && o->anim_request && o->anim == o->anim_request) {
        void *ext = trq_object_findregistered(o->anim_request);
        if (is_anim_node(ext)) {
            trq_object_method_imp(ext, S().target, 1, nullptr);
            take_transform(ext, o->own_node);
        }
        o->anim = own_name(o);
        if (o->own_node)
            trq_object_method_imp(o->own_node, S().target, 1, x);
    }
    o->anim_request = s == S().nothing ? nullptr : s;
    return 0;
}

trq_err m_anim_command(void *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    trq_ob3d *o = ob3d_get(x);
    void *node = node_of(o);
    if (!node)
        return TRQ_ERR_INVALID_PTR;
    // The mode is written to the node before every command, so the node acts under the object's
    // current animmode.
    trq_attr_setlong(node, S().animmode, animmode_index(o->animmode));
    // These two go to the node as direct calls without arguments. Every other command keeps its
    // atoms and is sent as a typed message.
    if (s == gensym("update_node"))
        return reinterpret_cast<trq_err>(trq_object_method_imp(node, S().update, 0));
    if (s == gensym("anim_reset"))
        return reinterpret_cast<trq_err>(trq_object_method_imp(node, s, 0));
    return trq_object_method_typed(node, s, ac, av, nullptr);
}

trq_err m_anim_resettointernal(void *x)
{
    trq_ob3d *o = ob3d_get(x);
    if (!o)
        return TRQ_ERR_INVALID_PTR;
    // Setting anim to nothing runs the setter, which clears anim_request, so the name is saved
    // first and put back after. The object is on its own node until the next ob3d_anim_attach
    // takes the requested one again.
    if (kiv_symbol *req = o->anim_request) {
        kiv_atom a;
        atom_setsym(&a, S().nothing);
        object_attr_setvalueof(x, S().anim, 1, &a);
        o->anim_request = req;
    }
    return 0;
}

} // namespace ob3d

trq_err ob3d_anim_attach(trq_ob3d *o)
{
    if (!o)
        return TRQ_ERR_INVALID_PTR;
    kiv_symbol *req = o->anim_request;
    if (!req)
        return 0;
    void *x = o->owner;
    void *node = trq_object_findregistered(req);
    // A missing node is an error but keeps the request, unlike the failures below, so a node
    // registered later is picked up by a later call.
    if (!node) {
        post_error(o, "trq.anim.node %s not found", req);
        return TRQ_ERR_GENERIC;
    }
    if (!is_anim_node(node)) {
        post_error(o, "%s exists and is not an trq.anim.node", req);
        fall_back(o);
        return TRQ_ERR_GENERIC;
    }
    void *target = trq_object_method_imp(node, S().gettarget, 0);
    // Already attached, the usual case on repeated draws: only the name in use is refreshed, and
    // no transform is copied over the node's own.
    if (target == x) {
        o->anim = req;
        return 0;
    }
    if (target) {
        post_error(o, "trq.anim.node does not allow multiple ob3d attachments", nullptr);
        fall_back(o);
        return TRQ_ERR_GENERIC;
    }
    // The previous node must be found before anim changes, because node_of looks it up through
    // anim. It is released only if it is an external one; the own node keeps its target.
    void *previous = node_of(o);
    trq_object_method_imp(node, S().target, 1, x);
    if (previous && previous != o->own_node && previous != node)
        trq_object_method_imp(previous, S().target, 1, nullptr);
    o->anim = req;
    take_transform(o->own_node, node);
    // take_transform returns early when there is no own node, so the node is marked dirty here in
    // any case.
    trq_object_method_imp(node, S().dirty, 0);
    return 0;
}

// The node's chain of parents is walked to its topmost node, at most
// kMaxChain links and never through a node met before: a chain that reaches
// the render's node, or loops, adopts nothing.
trq_err ob3d_anim_adopt(trq_ob3d *o, void *scenegraph)
{
    auto *sg = static_cast<trq_gl_scenegraph *>(scenegraph);
    if (!o || !sg)
        return TRQ_ERR_INVALID_PTR;
    // A null animmode is treated as parent, matching animmode_index. Local and world objects adopt
    // nothing.
    if (o->animmode && o->animmode != S().parent)
        return 0;
    void *render = sg->owner_kind == 1 ? sg->owner : nullptr;
    void *render_node = render ? node_of(ob3d_get(render)) : nullptr;
    void *node = node_of(o);
    if (!render_node || !node || node == render_node)
        return 0;
    // Nodes already visited, compared one by one to detect a loop. The count is tested before each
    // store, which keeps the index inside the array.
    void *seen[kMaxChain];
    int count = 0;
    void *top = node;
    for (;;) {
        for (int i = 0; i < count; i++)
            if (seen[i] == top)
                return 0;
        if (count == kMaxChain)
            return 0;
        seen[count++] = top;
        void *parent = trq_object_method_imp(top, S().getanim, 0);
        if (!parent)
            break;
        if (parent == render_node)
            return 0;
        if (!is_anim_node(parent)) {
            trq_object_error(o->owner, "ob3d_draw_preamble: invalid node pointer");
            return TRQ_ERR_GENERIC;
        }
        top = parent;
    }
    // Linking the topmost node brings the whole chain under the render's node. With A under B and
    // B without a parent, B gets the render's node; the next call walks A, B, finds that node as
    // parent and returns 0 without linking again.
    if (trq_object_method_imp(top, S().anim, 1, render_node))
        return TRQ_ERR_GENERIC;
    trq_object_method_imp(node, S().update, 0);
    return 0;
}
