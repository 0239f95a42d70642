// The scenegraph: its record and client lists, the binding of a context name,
// filing and leaving clients, the release test, the implicit-context table,
// set-up, the passes with the owner's own view or through each enabled
// camera, UI dispatch, the ray test, animators, close, and the class.
#include "scenegraph.h"

#include <GL/gl.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fbo.h"
#include "gl_context.h"

namespace {

// The message, attribute and class names the scenegraph uses, kept as interned symbols so that a
// class can be compared by pointer. A name has to stand both here and in the M() list of S(): a
// field missing from that list stays null, because the struct starts zeroed.
struct Syms {
    kiv_symbol *empty, *trq_gl_node, *trq_gl_fbo_texture, *trq_gl_pass, *trq_gl_render_sketch,
        *trq_gl_context_view_sketch, *trq_gl_camera_sketch, *getparenttrqob, *automatic_implicit,
        *implicit_automatic, *update, *dest_dim, *render_ptr, *dest_changed, *dest_closing, *drawimmediate,
        *release_implicit, *scenegraph_closing, *enable, *layer, *calc_viewport, *capture, *name, *drawto,
        *hide_implicit, *getworldnode, *capture_shadowmap, *shadows, *setup, *notify_capture, *dim, *priority,
        *setup_light, *enable_light, *disable_light, *within_viewport, *get_kiv_ob, *outputmatrix, *automatic,
        *trq_world, *rootcam, *locklook, *tripod, *lens_angle, *near_clip, *far_clip, *ortho, *camera,
        *position, *lookat, *up, *anim, *vp_dim, *out_name, *try_adapt, *set_viewport, *do_erase,
        *set_ui_ray, *do_ob3d_ui, *ui_ray, *ui_priority;
};

// The table is filled on the first call and kept for the life of the program. C++ runs the
// initialiser of a function-local static once, even when several threads arrive together, so
// callers need no set-up step of their own.
const Syms &S()
{
    static const Syms s = [] {
        Syms r{};
        r.empty = gensym("");
// Uses the field's name as the symbol's text, so M(layer) becomes r.layer = gensym("layer"). A
// name without a field fails to compile. The empty symbol is set apart because its text differs
// from its field name.
#define M(n) r.n = gensym(#n);
        M(trq_gl_node) M(trq_gl_fbo_texture) M(trq_gl_pass) M(trq_gl_render_sketch) M(trq_gl_context_view_sketch)
        M(trq_gl_camera_sketch) M(getparenttrqob) M(automatic_implicit) M(implicit_automatic) M(update)
        M(dest_dim) M(render_ptr) M(dest_changed) M(dest_closing) M(drawimmediate) M(release_implicit)
        M(scenegraph_closing) M(enable) M(layer) M(calc_viewport) M(capture) M(name) M(drawto) M(hide_implicit)
        M(getworldnode) M(capture_shadowmap) M(shadows) M(setup) M(notify_capture) M(dim) M(priority)
        M(setup_light) M(enable_light) M(disable_light) M(within_viewport) M(get_kiv_ob) M(outputmatrix)
        M(automatic) M(trq_world) M(rootcam) M(locklook) M(tripod) M(lens_angle) M(near_clip) M(far_clip)
        M(ortho) M(camera) M(position) M(lookat) M(up) M(anim) M(vp_dim) M(out_name) M(try_adapt)
        M(set_viewport) M(do_erase) M(set_ui_ray) M(do_ob3d_ui) M(ui_ray) M(ui_priority)
#undef M
        return r;
    }();
    return s;
}

kiv_class *g_class = nullptr;
kiv_linklist *g_all = nullptr;       // every scenegraph
kiv_hashtab *g_implicit = nullptr;   // implicit key -> ImplicitRecord

// What one implicit context offers: the top patcher it serves and the scenegraph that objects in
// it are to draw into. The memory comes from sysmem_newptr() and is stored as a non-object, so
// unregister_implicit() frees it by hand after taking its key out.
struct ImplicitRecord {
    void *toppatcher;
    trq_gl_scenegraph *scenegraph;
};

// Packs an integer into a pointer-sized message argument. The receiving method casts it back, as
// m_setup() does with its width and height, so the result must not be dereferenced.
void *word(kiv_atom_long v)
{
    return reinterpret_cast<void *>(kiv_ptr_int(v));
}

// KIV_LL_NOFREE marks the members as borrowed: dropping one, or the whole list, leaves the object
// alive. That matters because one client can sit in the main, node and UI lists at the same time.
kiv_linklist *new_list()
{
    kiv_linklist *l = linklist_new();
    if (l)
        linklist_flags(l, KIV_LL_NOFREE);
    return l;
}

bool has(kiv_linklist *l, void *x)
{
    return linklist_objptr2index(l, x) >= 0;
}

// Appends when absent: whether it appended.
bool append_absent(kiv_linklist *l, void *x)
{
    if (has(l, x))
        return false;
    return linklist_append(l, x) >= 0;
}

bool is_class(void *x, kiv_symbol *name)
{
    return trq_object_classname(x) == name;
}

kiv_int32 layer_of(void *x)
{
    trq_ob3d *o = ob3d_get(x);
    return o ? o->layer : 0;
}

// Holds the clients' mutex for a scope. Null clients or a null mutex give a lock that does
// nothing. Scopes nest on one thread, since ui_list() holds the lock while snapshot() takes it
// again, so the mutex has to allow that.
struct Lock {
    explicit Lock(trq_gl_scenegraph_clients *c) : m(c ? c->mutex : nullptr)
    {
        if (m)
            systhread_mutex_lock(m);
    }
    ~Lock()
    {
        if (m)
            systhread_mutex_unlock(m);
    }
    kiv_mutex m;
};

// Sends a message with up to two plain arguments to every member.
struct Send {
    kiv_symbol *msg;
    long argc;
    void *a, *b;
};

kiv_atom_long send_one(void *x, void *arg)
{
    auto *s = static_cast<Send *>(arg);
    trq_object_method_imp(x, s->msg, s->argc, s->a, s->b);
    return 0;
}

// The arguments live in a Send on this stack frame, which works because linklist_funall() finishes
// its walk before it returns. A null list is skipped.
void send_all(kiv_linklist *l, kiv_symbol *msg, long argc = 0, void *a = nullptr, void *b = nullptr)
{
    if (!l)
        return;
    Send s{msg, argc, a, b};
    linklist_funall(l, &send_one, &s);
}

kiv_atom_long enabled_one(void *x, void *)
{
    return trq_attr_getlong(x, S().enable) != 0;
}

// The passes use this to choose between the owner's own view and a walk over the cameras. The root
// camera is made with enable 0, so it doesn't count as a reason to walk while it stays disabled.
void *first_enabled(kiv_linklist *l)
{
    void *found = nullptr;
    if (l)
        linklist_findfirst(l, &found, &enabled_one, nullptr);
    return found;
}

kiv_atom_long dest_check_one(void *x, void *arg)
{
    auto *sg = static_cast<trq_gl_scenegraph *>(arg);
    trq_ob3d *o = ob3d_get(x);
    // render_ptr is set before the message so that the handler already finds the new owner there,
    // and the flag is cleared after it so that one change is told once.
    if (o && o->dest_changed) {
        o->render_ptr = sg->owner;
        trq_object_method_imp(x, S().dest_changed, 0);
        o->dest_changed = 0;
    }
    return 0;
}

void dest_check_walk(trq_gl_scenegraph *sg)
{
    if (sg->clients)
        linklist_funall(sg->clients->main, &dest_check_one, sg);
}

// The kind steers the passes: 1 is a render object, 2 is a node, whose scenegraph hangs under a
// parent, and 0 covers a null owner and other classes. Tests of the form owner_kind != 1 therefore
// treat 0 like 2.
kiv_int32 owner_kind_of(void *owner)
{
    if (!owner)
        return 0;
    kiv_symbol *c = trq_object_classname(owner);
    return c == S().trq_gl_render_sketch ? 1 : c == S().trq_gl_node ? 2 : 0;
}

void unregister_implicit(trq_gl_scenegraph *sg)
{
    // A null key means nothing was registered, and the empty symbol means the owner asked to stay
    // hidden; neither has a record to free. The key ends as null in both cases, so a later
    // register_implicit() starts afresh.
    if (sg->implicit_key && sg->implicit_key != S().empty && g_implicit) {
        void *rec = nullptr;
        if (hashtab_lookup(g_implicit, sg->implicit_key, &rec) == 0 && rec) {
            hashtab_chuckkey(g_implicit, sg->implicit_key);
            sysmem_freeptr(rec);
        }
    }
    sg->implicit_key = nullptr;
}

// ---- drawing one client ----

struct DrawCtx {
    trq_gl_scenegraph *sg;
    // With filter 0 the layer is ignored. Otherwise a client must match it: filter 1 with layer 3
    // passes over a client on layer 2.
    kiv_int32 filter, layer;
};

// Refreshes one client, then sends it drawimmediate if it is automatic and enabled. The render
// pointer is refreshed even for a disabled client or a pass, which isn't drawn here, so it is
// current if the object is used later. The owner is skipped, which keeps a node from drawing
// itself.
kiv_atom_long trq_gl_scenegraph_draw_client(void *client, void *arg)
{
    auto *c = static_cast<DrawCtx *>(arg);
    trq_gl_scenegraph *sg = c->sg;
    trq_ob3d *o = ob3d_get(client);
    if (!o || client == sg->owner || (c->filter && o->layer != c->layer))
        return 0;
    if (o->dest_changed) {
        trq_object_method_imp(client, S().dest_changed, 0);
        o->dest_changed = 0;
    }
    const bool keep = (o->flags & TRQ_OB3D_KEEP_DEST_SIZE) != 0;
    if (!keep)
        trq_ob3d_set_dest_dim(o, sg->dest_width, sg->dest_height);
    o->render_ptr = sg->owner;
    if (o->automatic && o->enable && !keep && !is_class(client, S().trq_gl_pass)) {
        // Set just before the draw so that the client can read it there: a node_capture of 3 gives
        // 1, a node_capture of 2 gives 0.
        o->multi_target = sg->node_capture >= 3 ? 1 : 0;
        sg->state->current_ob3d = o;
        trq_object_method_imp(client, S().drawimmediate, 1, sg->owner);
    }
    return 0;
}

void draw_list(trq_gl_scenegraph *sg, kiv_linklist *l, kiv_int32 filter, kiv_int32 layer)
{
    DrawCtx c{sg, filter, layer};
    // The walking flag tells trq_ob3d_leave_client_list() that a walk is in progress, so a last
    // client that leaves from inside its own draw doesn't get the scenegraph freed under this
    // loop. The old value is put back rather than 0, since a draw may start a nested walk of the
    // same clients.
    const kiv_int32 was = sg->clients->walking;
    sg->clients->walking = 1;
    linklist_funall(l, &trq_gl_scenegraph_draw_client, &c);
    sg->clients->walking = was;
}

// Gives a node the current size and owner without drawing it. Unlike the draw of a client, this
// looks neither at the layer filter nor at TRQ_OB3D_KEEP_DEST_SIZE.
kiv_atom_long refresh_node(void *node, void *arg)
{
    auto *sg = static_cast<trq_gl_scenegraph *>(arg);
    trq_ob3d *o = ob3d_get(node);
    if (!o)
        return 0;
    if (o->dest_changed) {
        trq_object_method_imp(node, S().dest_changed, 0);
        o->dest_changed = 0;
    }
    trq_ob3d_set_dest_dim(o, sg->dest_width, sg->dest_height);
    o->render_ptr = sg->owner;
    return 0;
}

// Both passes begin alike: false when there is nothing to walk.
bool pass_begin(trq_gl_scenegraph *sg, bool main_pass)
{
    // A true answer leaves the mutex locked and drawing set, so the caller must reach pass_end();
    // a false one has locked nothing. A scenegraph without a name has the empty binding symbol and
    // isn't drawn.
    if (!sg->bindsym || sg->bindsym == S().empty || !sg->clients)
        return false;
    systhread_mutex_lock(sg->clients->mutex);
    sg->drawing = 1;
    // Sorting is put off until a pass needs it. Entering or leaving a list and
    // trq_gl_scenegraph_dirty_sort() just raise the flag, and the lists are put in layer order
    // here, under the mutex, before a walk starts.
    if (sg->clients->sort) {
        linklist_sort(sg->clients->main, &trq_gl_scenegraph_layer_before);
        linklist_sort(sg->clients->capture, &trq_gl_scenegraph_layer_before);
        linklist_sort(sg->clients->node, &trq_gl_scenegraph_layer_before);
        sg->clients->sort = 0;
    }
    sg->current_camera = nullptr;
    sg->cameras_drawn = 0;
    // m_draw() runs the capture pass before the main pass, so the capture pass works with the
    // value that the previous main pass read.
    if (main_pass)
        sg->node_capture = sg->owner_kind == 2 ? kiv_int32(trq_attr_getlong(sg->owner, S().capture)) : 0;
    return true;
}

void pass_end(trq_gl_scenegraph *sg)
{
    sg->current_camera = nullptr;
    sg->drawing = 0;
    systhread_mutex_unlock(sg->clients->mutex);
}

// Applies the owner's transform around its axes: apply_transform is 1 for the first call and the
// axes, then 0 for the second call, which runs after the modelview matrix has been reset to
// identity. An owner without a record or with axes off returns early and keeps its apply_transform
// as it was.
void draw_axes(trq_gl_scenegraph *sg)
{
    trq_ob3d *o = ob3d_get(sg->owner);
    if (!o || !o->axes)
        return;
    o->apply_transform = 1;
    trq_ob3d_apply_transform(o, o->flags, sg, sg->current_camera);
    trq_ob3d_axes_draw(o);
    trq_gl_matrixstate_matrixmode(sg->state, gensym("modelview"));
    trq_gl_matrixstate_loadidentity(sg->state);
    o->apply_transform = 0;
    trq_ob3d_apply_transform(o, o->flags, sg, sg->current_camera);
}

// The viewport of a render owner, from the context's registered object.
void render_viewport(trq_gl_scenegraph *sg)
{
    void *ctx = sg->name ? trq_object_findregistered(sg->name) : nullptr;
    if (!ctx) {
        trq_gl_post_error(sg, "can't find context object to set viewport");
        return;
    }
    kiv_atom_long dim[2] = {0, 0};
    // The viewport is set when the context gives both numbers of its size; a shorter answer leaves
    // the present viewport in force.
    if (trq_attr_getlong_array(ctx, S().dim, 2, dim) == 2)
        glViewport(0, 0, GLsizei(dim[0]), GLsizei(dim[1]));
}

// ---- walks that outlive what they visit ----

// A member of a list, with its serial, taken under the mutex: a walk over
// the copy skips members that left the list or went while it ran.
struct Member {
    void *x;
    uint64_t serial;
};

kiv_atom_long take_one(void *x, void *arg)
{
    static_cast<std::vector<Member> *>(arg)->push_back({x, object_serial(x)});
    return 0;
}

std::vector<Member> snapshot(kiv_linklist *l, trq_gl_scenegraph_clients *c)
{
    std::vector<Member> out;
    if (!l)
        return out;
    // The lock covers the copying alone. Unless the caller holds the mutex itself, as the passes
    // do, members may leave or be freed as soon as this returns, so still() has to be asked before
    // a copied pointer is used.
    Lock lock(c);
    linklist_funall(l, &take_one, &out);
    return out;
}

bool still(kiv_linklist *l, const Member &m)
{
    // Membership alone isn't enough, because the address of a freed client may be reused by a new
    // object that joins the same list. The serial tells the two apart.
    return l && has(l, m.x) && object_islive(m.x, m.serial);
}

kiv_int32 layer_attr(void *x)
{
    return kiv_int32(trq_attr_getlong(x, S().layer));
}

bool enabled(void *x)
{
    return trq_attr_getlong(x, S().enable) != 0;
}

// The animators, each sent "update" with the step.
void update_animators(trq_gl_scenegraph *sg, kiv_atom_long step)
{
    // An animator may remove itself or another one while it handles the message. The loop runs
    // over a copy, and still() drops those that have gone since.
    for (const Member &m : snapshot(sg->animators, sg->clients))
        if (still(sg->animators, m))
            trq_object_method_imp(m.x, S().update, 1, word(step));
}

// Finds the scenegraph that the owner's drawto names, without creating one as
// trq_gl_scenegraph_get() would. An empty drawto, a name with nothing bound to it and a scenegraph
// that names itself all give null, so callers read null as having no parent.
trq_gl_scenegraph *parent_of(trq_gl_scenegraph *sg)
{
    kiv_symbol *d = sg->owner ? trq_attr_getsym(sg->owner, S().drawto) : nullptr;
    kiv_symbol *b = d && d->name && d->name[0] ? trq_gl_scenegraph_bindsym(d) : nullptr;
    auto *p = b && b->thing ? reinterpret_cast<trq_gl_scenegraph *>(b->thing) : nullptr;
    return p != sg ? p : nullptr;
}

void set_view_from(trq_gl_scenegraph *sg, void *camera, kiv_int32 extra)
{
    trq_ob3d *o = ob3d_get(sg->owner);
    // A missing record counts as flags 0, and the extra bits are added for this call without
    // changing the record.
    trq_ob3d_draw_preamble_camera(o, (o ? o->flags : 0) | extra, sg->state, camera);
}

// A capturing camera's capture into its target: begun (push) or ended (pop).
void camera_capture(trq_gl_scenegraph *sg, void *cam, kiv_int32 count, bool begin)
{
    // Begin and end must come in pairs with the same count. Begin pushes both matrix stacks and
    // end pops them, and they do so even when trq_gl_drawinfo_setup() fails, so the stacks stay
    // balanced. A count of 1 passes the output name on; with a count of 3 the name is null.
    kiv_symbol *out = trq_attr_getsym(cam, S().out_name);
    trq_gl_drawinfo di{};
    if (begin) {
        trq_object_method_imp(cam, S().try_adapt, 0);
        trq_gl_matrixstate_push_both(sg->state);
        if (trq_gl_drawinfo_setup(cam, &di) == 0)
            trq_gl_begin_capture(&di, count == 1 ? out : nullptr, count);
        sg->state->capturing = count;
    } else {
        sg->state->capturing = 0;
        if (trq_gl_drawinfo_setup(cam, &di) == 0)
            trq_gl_end_capture(&di, count == 1 ? out : nullptr, count);
        trq_gl_matrixstate_pop_both(sg->state);
        // The notification waits until the capture has ended and the matrices are back, so that
        // listeners don't run in the middle of it.
        trq_object_notify(cam, S().capture, nullptr);
    }
}

kiv_int32 capture_count(void *cam)
{
    return kiv_int32(trq_attr_getlong(cam, S().capture));
}

// A camera of a render-owned scenegraph draws the main list.
void trq_gl_scenegraph_draw_camera(trq_gl_scenegraph *sg, void *cam, kiv_int32 filter, kiv_int32 layer)
{
    if ((filter && layer_attr(cam) != layer) || !enabled(cam))
        return;
    sg->current_camera = cam;
    trq_object_method_imp(cam, S().set_viewport, 0);
    // When the camera gives both numbers, its size replaces the scenegraph's, and draw_list()
    // hands it to the clients: with a 1280 by 720 target and a camera of 640 by 360, they get 640
    // by 360. m_draw() sets the size anew on its next call.
    kiv_atom_long dim[2] = {sg->dest_width, sg->dest_height};
    if (trq_attr_getlong_array(cam, S().vp_dim, 2, dim) == 2)
        sg->dest_width = kiv_int32(dim[0]), sg->dest_height = kiv_int32(dim[1]);
    set_view_from(sg, cam, 0);
    // The count rises before the clients draw because the scenegraphs of nodes among them read it
    // through parent_of() and stay out once it reaches 2.
    sg->cameras_drawn++;
    trq_gl_matrixstate_load_view(sg->state);
    setup_rendering(sg);
    const kiv_int32 capturing = capture_count(cam);
    if (capturing)
        camera_capture(sg, cam, 1, true);
    // The erase comes after the capture has begun, so that it falls inside the capture along with
    // the clients and axes.
    trq_object_method_imp(cam, S().do_erase, 0);
    draw_list(sg, sg->clients->main, filter, layer);
    draw_axes(sg);
    if (capturing)
        camera_capture(sg, cam, 1, false);
    // A client may have left colour channels masked. OpenGL applies the mask to clears as well as
    // draws, so a leftover one would spoil whatever follows.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Whether a camera of another owner's scenegraph draws, and its view set-up.
bool trq_gl_scenegraph_camera_begin(trq_gl_scenegraph *sg, void *cam, kiv_int32 filter, kiv_int32 layer,
                                    bool capture_test)
{
    if (!enabled(cam) || (filter && layer_attr(cam) != layer))
        return false;
    sg->current_camera = cam;
    trq_gl_scenegraph *parent = parent_of(sg);
    // Under a render owner with several cameras, a node draws during the first one alone:
    // cameras_drawn is 1 then, and the node goes ahead; during the second camera it is 2, and the
    // node stops here.
    if (parent && parent->cameras_drawn >= 2)
        return false;
    // Splits the cameras between the two passes: a capturing camera matches while capture_phase is
    // 1, a plain one while it is 0. A camera with capture 1 is thus refused in the main pass.
    if (capture_test && (capture_count(cam) != 0) != (sg->capture_phase != 0))
        return false;
    set_view_from(sg, cam, TRQ_OB3D_CAMERA_VIEW);
    if (parent && parent->state)
        trq_gl_matrixstate_set_active_from(sg->state, parent->state);
    auto *active = static_cast<trq_gl_scenegraph *>(sg->state->active);
    if (active && active->state)
        if (const float *top = trq_gl_matrixstate_modelview(sg->state))
            std::memcpy(trq_gl_matrixstate_view_matrix(active->state), top, 16 * sizeof(float));
    setup_rendering(sg);
    // Set to 1 rather than counted up, so that nodes nested below this scenegraph aren't held back
    // by the test above when this one has several cameras.
    sg->cameras_drawn = 1;
    return true;
}

// The main list through one camera of another owner's scenegraph.
void camera_main(trq_gl_scenegraph *sg, void *cam, kiv_int32 filter, kiv_int32 layer)
{
    if (!trq_gl_scenegraph_camera_begin(sg, cam, filter, layer, true))
        return;
    // The count is read once and used for both ends of the capture. If a client changed the
    // camera's capture attribute while drawing, a second reading could leave the capture open or
    // the matrix stacks unbalanced.
    const kiv_int32 n = capture_count(cam);
    if (n)
        camera_capture(sg, cam, n, true);
    trq_object_method_imp(cam, S().set_viewport, 0);
    trq_object_method_imp(cam, S().do_erase, 0);
    if (sg->owner_kind == 2 && sg->state->capturing)
        trq_object_method_imp(sg->owner, S().notify_capture, 0);
    draw_list(sg, sg->clients->main, filter, layer);
    if (n)
        camera_capture(sg, cam, n, false);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void *m_update_cameras(trq_gl_scenegraph *sg);

// Draws the capture list, which m_draw() needs done before the main list. With no enabled camera
// the owner's own view serves once; otherwise the list is drawn again for each camera that
// qualifies. Nodes are refreshed after each walk of the list, so they carry the current size and
// owner.
void capture_pass(trq_gl_scenegraph *sg, kiv_int32 filter, kiv_int32 layer)
{
    if (!pass_begin(sg, false))
        return;
    if (!first_enabled(sg->cameras)) {
        if (sg->owner_kind != 1)
            trq_ob3d_draw_preamble_camera(ob3d_get(sg->owner), 0, sg->state, nullptr);
        sg->cameras_drawn = 1;
        draw_list(sg, sg->clients->capture, filter, layer);
        linklist_funall(sg->clients->node, &refresh_node, sg);
    } else if (sg->owner_kind != 1) {
        float view[16];
        std::memcpy(view, trq_gl_matrixstate_view_matrix(sg->state), sizeof view);
        m_update_cameras(sg);
        // The cameras are copied once, after sorting, and both loops below run over that copy. The
        // first draws the capture list through the eligible cameras; the second, with
        // capture_phase raised, draws the main list through the capturing ones.
        const std::vector<Member> cams = snapshot(sg->cameras, sg->clients);
        for (const Member &m : cams)
            if (still(sg->cameras, m) && trq_gl_scenegraph_camera_begin(sg, m.x, filter, layer, false)) {
                draw_list(sg, sg->clients->capture, filter, layer);
                linklist_funall(sg->clients->node, &refresh_node, sg);
            }
        sg->capture_phase = 1;
        for (const Member &m : cams)
            if (still(sg->cameras, m))
                camera_main(sg, m.x, filter, layer);
        // The phase has to be back at 0 before main_pass() runs, which would otherwise leave out
        // its draw without cameras and take the capturing cameras a second time.
        sg->capture_phase = 0;
        std::memcpy(trq_gl_matrixstate_view_matrix(sg->state), view, sizeof view);
    } else {
        for (const Member &m : snapshot(sg->cameras, sg->clients)) {
            if (!still(sg->cameras, m) || (filter && layer_attr(m.x) != layer) || !enabled(m.x))
                continue;
            sg->current_camera = m.x;
            set_view_from(sg, m.x, 0);
            sg->cameras_drawn++;
            draw_list(sg, sg->clients->capture, filter, layer);
            linklist_funall(sg->clients->node, &refresh_node, sg);
        }
    }
    pass_end(sg);
}

// Draws the main list in one of three ways. Without an enabled camera the owner's own view serves,
// for which a render owner just sets the viewport. With cameras, a render owner goes through
// trq_gl_scenegraph_draw_camera() and other owners through camera_main(), which here leaves out
// the capturing cameras that capture_pass() has dealt with.
void main_pass(trq_gl_scenegraph *sg, kiv_int32 filter, kiv_int32 layer)
{
    if (!pass_begin(sg, true))
        return;
    if (!first_enabled(sg->cameras)) {
        if (!sg->capture_phase) {
            if (sg->owner_kind != 1)
                trq_ob3d_draw_preamble_camera(ob3d_get(sg->owner), 0, sg->state, nullptr);
            else
                render_viewport(sg);
            sg->cameras_drawn = 1;
            if (sg->owner_kind == 2 && sg->state->capturing)
                trq_object_method_imp(sg->owner, S().notify_capture, 0);
            draw_list(sg, sg->clients->main, filter, layer);
            sg->state->current_ob3d = nullptr;
            draw_axes(sg);
        }
    } else if (sg->owner_kind != 1) {
        float view[16];
        std::memcpy(view, trq_gl_matrixstate_view_matrix(sg->state), sizeof view);
        m_update_cameras(sg);
        for (const Member &m : snapshot(sg->cameras, sg->clients))
            if (still(sg->cameras, m))
                camera_main(sg, m.x, filter, layer);
        std::memcpy(trq_gl_matrixstate_view_matrix(sg->state), view, sizeof view);
        // A node's scenegraph can be drawing in the middle of its parent's walk, so the view
        // set-up is called again for the parent's own state and current camera before the parent
        // goes on to its next client.
        if (trq_gl_scenegraph *parent = parent_of(sg))
            if (parent->owner && parent->state) {
                trq_ob3d *po = ob3d_get(parent->owner);
                trq_ob3d_draw_preamble_camera(po, po ? po->flags : 0, parent->state,
                                              trq_gl_scenegraph_current_camera(parent));
            }
    } else {
        for (const Member &m : snapshot(sg->cameras, sg->clients))
            if (still(sg->cameras, m))
                trq_gl_scenegraph_draw_camera(sg, m.x, filter, layer);
    }
    pass_end(sg);
}

// ---- the class's methods ----

void *m_prepare(trq_gl_scenegraph *sg, void *owner, kiv_symbol *name)
{
    // A null owner is stored but changes nothing else: the kind and the name keep their former
    // values.
    sg->owner = owner;
    if (owner) {
        sg->owner_kind = owner_kind_of(owner);
        trq_gl_scenegraph_setname(sg, name);
    }
    return nullptr;
}

kiv_atom_long update_one(void *x, void *arg)
{
    trq_object_method_imp(x, S().update, 1, arg);
    return 0;
}

// Declared ahead because this and update_lists() call each other to go down through nested nodes.
kiv_atom_long update_node(void *node, void *arg);

void update_lists(trq_gl_scenegraph *sg, void *owner)
{
    linklist_funall(sg->update, &update_one, owner);
    if (sg->clients)
        linklist_funall(sg->clients->node, &update_node, owner);
    // The sort comes after the walk because an update handler may change a layer; the new order
    // then holds from the next walk on.
    linklist_sort(sg->update, &trq_gl_scenegraph_layer_before);
}

kiv_atom_long update_node(void *node, void *owner)
{
    // trq_gl_scenegraph_get() makes a scenegraph when the node's name has none yet, so null here
    // means an empty name or a failed creation.
    if (trq_gl_scenegraph *n = trq_gl_scenegraph_get(trq_attr_getsym(node, S().name)))
        update_lists(n, owner);
    return 0;
}

kiv_atom_long camera_transform(void *cam, void *sg)
{
    trq_ob3d_update_transform(ob3d_get(cam), sg, 0);
    return 0;
}

kiv_atom_long node_camera_transforms(void *node, void *);

void camera_transforms(trq_gl_scenegraph *sg)
{
    linklist_funall(sg->cameras, &camera_transform, sg);
    if (sg->clients)
        linklist_funall(sg->clients->node, &node_camera_transforms, nullptr);
}

kiv_atom_long node_camera_transforms(void *node, void *)
{
    if (trq_gl_scenegraph *n = trq_gl_scenegraph_get(trq_attr_getsym(node, S().name)))
        camera_transforms(n);
    return 0;
}

kiv_atom_long shadow_one(void *light, void *sg)
{
    if (trq_attr_getlong(light, S().shadows))
        trq_object_method_imp(light, S().capture_shadowmap, 1, sg);
    return 0;
}

void register_implicit(trq_gl_scenegraph *sg, void *owner, trq_ob3d *oo)
{
    // An existing key ends this at once, so a successful registration is done once, while an owner
    // that has no patcher yet is tried again at the next set-up.
    if (sg->implicit_key || !oo || !oo->patcher)
        return;
    if (trq_attr_getlong(owner, S().hide_implicit)) {
        // The empty symbol records the refusal. It isn't null, so the test above returns early
        // from now on, and hide_implicit isn't asked again until unregister_implicit() has reset
        // the key.
        sg->implicit_key = S().empty;
        return;
    }
    auto *rec = static_cast<ImplicitRecord *>(sysmem_newptr(sizeof(ImplicitRecord)));
    if (!rec)
        return;
    rec->toppatcher = jpatcher_get_toppatcher(oo->patcher);
    rec->scenegraph = sg;
    // When the owner has a world node, implicit objects are sent to that node's scenegraph rather
    // than to the owner's.
    if (void *world = trq_object_method_imp(owner, S().getworldnode, 0))
        if (trq_gl_scenegraph *w = trq_gl_scenegraph_get(trq_attr_getsym(world, S().name)))
            rec->scenegraph = w;
    char key[32];
    // The scenegraph's address, written as text, serves as the key, so two living scenegraphs
    // can't share one even when they belong to the same top patcher.
    std::snprintf(key, sizeof key, "%p", static_cast<void *>(sg));
    if (!g_implicit)
        g_implicit = hashtab_new(0);
    if (!g_implicit) {
        sysmem_freeptr(rec);
        return;
    }
    hashtab_storeflags(g_implicit, gensym(key), rec, KIV_HT_NOTOBJ);
    sg->implicit_key = gensym(key);
}

// Prepares a frame for the owner. The order matters: update handlers run before the transform
// calls, and the lights' shadow maps come after both and after the animators, so they follow this
// frame's changes. A nonzero skip leaves out updates, transforms, animators and shadows but still
// picks the camera and sets up the view.
void *m_setup(trq_gl_scenegraph *sg, void *owner, void *width, void *height, void *skip)
{
    trq_gl_report_error("trq_gl_scenegraph_setup begin");
    sg->owner = owner;
    sg->dest_width = kiv_int32(reinterpret_cast<kiv_ptr_int>(width));
    sg->dest_height = kiv_int32(reinterpret_cast<kiv_ptr_int>(height));
    const bool noskip = reinterpret_cast<kiv_ptr_int>(skip) == 0;
    trq_ob3d *oo = ob3d_get(owner);
    trq_ob3d_set_dest_dim(oo, sg->dest_width, sg->dest_height);
    trq_ob3d_set_render_ptr(oo, owner);
    sg->owner_kind = owner_kind_of(owner);
    kiv_int32 resolved = 0;
    if (sg->owner_kind == 1) {
        register_implicit(sg, owner, oo);
        resolved = ob3d_implicit_scan();
        if (!sg->root_camera)
            trq_gl_scenegraph_make_rootcam(sg, owner);
    }
    if (noskip && owner)
        update_lists(sg, owner);
    // Objects that have just been given a context may still carry a pending dest_changed, so they
    // are told now. Clearing dest_check spares m_draw() the same walk.
    if (resolved && sg->dest_check && owner) {
        dest_check_walk(sg);
        sg->dest_check = 0;
    }
    if (void *cam = trq_gl_scenegraph_current_camera(sg)) {
        trq_ob3d_set_dest_dim(ob3d_get(cam), sg->dest_width, sg->dest_height);
        trq_object_method_imp(cam, S().calc_viewport, 0);
        sg->current_camera = cam;
    }
    trq_gl_report_error("post cam");
    if (noskip && owner) {
        camera_transforms(sg);
        update_animators(sg, 1);
        trq_ob3d_update_transform(oo, sg, 0);
        // m_add_animator() raises second_update for priorities of 1000 and above. The whole list
        // is then updated twice, with step 1 before the owner's transform call and step 2 after
        // it, so an animator can tell the rounds apart by the argument.
        if (sg->second_update)
            update_animators(sg, 2);
        linklist_funall(sg->lights, &shadow_one, sg);
    }
    trq_gl_report_error("post shadows");
    // Runs while apply_transform is 0; the value becomes 1 below, and draw_axes() is what brings
    // it back to 0. The two pops undo trq_gl_matrixstate_push_both(), one for each stack, and
    // modelview is chosen last so that it stays the current mode.
    if (oo && !oo->apply_transform) {
        trq_gl_matrixstate_push_both(sg->state);
        trq_ob3d_draw_preamble_camera(oo, oo->flags, sg->state, sg->current_camera);
        trq_gl_matrixstate_load_view(sg->state);
        trq_gl_matrixstate_matrixmode(sg->state, gensym("projection"));
        trq_gl_matrixstate_pop(sg->state);
        trq_gl_matrixstate_matrixmode(sg->state, gensym("modelview"));
        trq_gl_matrixstate_pop(sg->state);
    }
    trq_gl_report_error("scenegraph ob3d_draw_preamble");
    trq_ob3d_draw_preamble(oo);
    if (oo)
        oo->apply_transform = 1;
    // Leaves no camera chosen, so that the next trq_gl_scenegraph_current_camera() looks through
    // the enabled ones again.
    sg->current_camera = nullptr;
    return nullptr;
}

void *m_update_cameras(trq_gl_scenegraph *sg);

// The parents of texture clients that pass give their matrix out.
kiv_atom_long implicit_one(void *x, void *arg)
{
    auto *sg = static_cast<trq_gl_scenegraph *>(arg);
    // An automatic parent goes straight on to the output below. Another one needs the
    // automatic_implicit mark: under a node with trq_world set it is told implicit_automatic and
    // goes on too, and elsewhere the mark is cleared, so the next draw passes it over at the
    // second test.
    if (!trq_attr_getlong(x, S().automatic)) {
        if (!trq_attr_getlong(x, S().automatic_implicit))
            return 0;
        if (sg->owner_kind == 2 && trq_attr_getlong(sg->owner, S().trq_world)) {
            trq_object_method_imp(x, S().implicit_automatic, 1, word(1));
        } else {
            trq_attr_setlong(x, S().automatic_implicit, 0);
            return 0;
        }
    }
    if (void *ob = trq_object_method_imp(x, S().get_kiv_ob, 0))
        trq_object_method_imp(ob, S().outputmatrix, 0);
    return 0;
}

void implicit_pass(trq_gl_scenegraph *sg)
{
    if (!sg->bindsym || sg->bindsym == S().empty || !sg->clients)
        return;
    Lock lock(sg->clients);
    const kiv_int32 was = sg->clients->walking;
    sg->clients->walking = 1;
    linklist_funall(sg->clients->implicit, &implicit_one, sg);
    sg->clients->walking = was;
}

// Draws one frame. The steps depend on each other: the name gives the binding symbol that the
// passes test, the size must be stored before m_update_cameras() hands it to the cameras, and the
// capture pass comes before the main pass. A null owner is refused before anything is changed.
void *m_draw(trq_gl_scenegraph *sg, void *owner, kiv_symbol *name, void *width, void *height, void *filter,
             void *layer)
{
    if (!owner)
        return reinterpret_cast<void *>(TRQ_ERR_GENERIC);
    sg->owner = owner;
    sg->owner_kind = owner_kind_of(owner);
    if (sg->owner_kind == 1)
        ob3d_implicit_scan();
    trq_gl_scenegraph_setname(sg, name);
    sg->dest_width = kiv_int32(reinterpret_cast<kiv_ptr_int>(width));
    sg->dest_height = kiv_int32(reinterpret_cast<kiv_ptr_int>(height));
    const auto f = kiv_int32(reinterpret_cast<kiv_ptr_int>(filter));
    const auto l = kiv_int32(reinterpret_cast<kiv_ptr_int>(layer));
    implicit_pass(sg);
    m_update_cameras(sg);
    // The flag starts as 1 and m_close() raises it again, so clients waiting to hear of a new
    // destination are told before the first draw into it.
    if (sg->dest_check)
        dest_check_walk(sg);
    capture_pass(sg, f, l);
    main_pass(sg, f, l);
    sg->dest_check = 0;
    return nullptr;
}

void *m_update(trq_gl_scenegraph *sg, void *owner)
{
    sg->owner = owner;
    if (!owner || !sg->clients)
        return nullptr;
    Lock lock(sg->clients);
    // The size goes out before the render pointer, so a client that reacts to the pointer has
    // already received the size that belongs to it.
    send_all(sg->clients->main, S().dest_dim, 2, word(sg->dest_width), word(sg->dest_height));
    send_all(sg->clients->capture, S().dest_dim, 2, word(sg->dest_width), word(sg->dest_height));
    send_all(sg->clients->main, S().render_ptr, 1, owner);
    send_all(sg->clients->capture, S().render_ptr, 1, owner);
    return nullptr;
}

kiv_atom_long flag_dest_changed(void *x, void *)
{
    trq_ob3d_set_dest_changed(ob3d_get(x), 1);
    return 0;
}

// Tells the clients their context goes (close and detach).
void tell_closing(trq_gl_scenegraph *sg)
{
    Lock lock(sg->clients);
    // The closing message goes out first, while the clients still have their render pointer;
    // render_ptr without an argument follows. The main clients are then marked, so that
    // dest_check_one() or the next draw tells them of their new destination.
    send_all(sg->clients->main, S().dest_closing);
    send_all(sg->clients->capture, S().dest_closing);
    send_all(sg->clients->main, S().render_ptr);
    send_all(sg->clients->capture, S().render_ptr);
    linklist_funall(sg->clients->main, &flag_dest_changed, nullptr);
}

void *m_close(trq_gl_scenegraph *sg)
{
    glcontext *before = glcontext_getcurrent();
    unregister_implicit(sg);
    trq_gl_scenegraph *root = trq_gl_scenegraph_get_root(sg);
    void *root_owner = root ? root->owner : nullptr;
    // The root owner's setup may change the current GL context, which is why the earlier one was
    // saved and is put back below. An answer of 0 counts as success; after a failure the clients
    // aren't told, and the caller gets the error.
    void *result = root_owner ? trq_object_method_imp(root_owner, S().setup, 0)
                              : reinterpret_cast<void *>(TRQ_ERR_GENERIC);
    if (!result) {
        if (sg->clients)
            tell_closing(sg);
        sg->dest_check = 1;
        sg->closing = 1;
        send_all(sg->animators, S().scenegraph_closing);
    }
    if (sg->root_camera) {
        // While closing is set, trq_gl_scenegraph_release_if_idle() does nothing, so the camera's
        // departure can't free this scenegraph in the middle of the method. The field is cleared
        // before the free, so nobody reaches a camera that is being destroyed.
        sg->closing = 1;
        void *cam = sg->root_camera;
        sg->root_camera = nullptr;
        trq_object_free(cam);
    }
    glcontext_setcurrent(before);
    sg->owner = nullptr;
    sg->owner_kind = 0;
    sg->closing = 0;
    // This has to be the last use of sg: with the owner and closing cleared, the call may free it.
    // The answer is returned from a local variable.
    trq_gl_scenegraph_release_if_idle(sg->bindsym);
    return result;
}

void *m_getstate(trq_gl_scenegraph *sg)
{
    return sg->state;
}

void *m_release_implicit(trq_gl_scenegraph *sg)
{
    if (sg->clients) {
        sg->closing = 1;
        {
            // Clients may leave the lists while they handle the message, and closing keeps the
            // scenegraph alive meanwhile. The lock ends with this inner block because the release
            // below may free the mutex along with the clients.
            Lock lock(sg->clients);
            send_all(sg->clients->main, S().release_implicit);
            send_all(sg->clients->capture, S().release_implicit);
        }
        sg->closing = 0;
    }
    sg->owner = nullptr;
    trq_gl_scenegraph_release_if_idle(trq_gl_scenegraph_bindsym(sg->name));
    return nullptr;
}

void *m_camera_count(trq_gl_scenegraph *sg)
{
    return word(linklist_getsize(sg->cameras));
}

void *m_has_active_camera(trq_gl_scenegraph *sg)
{
    return word(first_enabled(sg->cameras) ? 1 : 0);
}

struct Coord {
    void *x, *y;
};

kiv_atom_long within_one(void *cam, void *arg)
{
    auto *c = static_cast<Coord *>(arg);
    return trq_attr_getlong(cam, S().enable) && trq_object_method_imp(cam, S().within_viewport, 2, c->x, c->y);
}

void *m_get_camera_with_coord(trq_gl_scenegraph *sg, void *x, void *y)
{
    Coord c{x, y};
    void *found = nullptr;
    linklist_findfirst(sg->cameras, &found, &within_one, &c);
    return found;
}

kiv_atom_long camera_size(void *cam, void *arg)
{
    auto *sg = static_cast<trq_gl_scenegraph *>(arg);
    trq_ob3d_set_dest_dim(ob3d_get(cam), sg->dest_width, sg->dest_height);
    return 0;
}

// Orders cameras by layer, and by address within a layer, so that equal layers keep a steady order
// from frame to frame. Of two cameras on layer 0, the one at the lower address goes first, and a
// camera on layer -1 goes before both.
kiv_atom_long camera_before(void *a, void *b)
{
    const kiv_int32 la = a ? kiv_int32(trq_attr_getlong(a, S().layer)) : 0;
    const kiv_int32 lb = b ? kiv_int32(trq_attr_getlong(b, S().layer)) : 0;
    return la < lb || (la == lb && reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b));
}

void *m_update_cameras(trq_gl_scenegraph *sg)
{
    linklist_funall(sg->cameras, &camera_size, sg);
    linklist_sort(sg->cameras, &camera_before);
    return nullptr;
}

void *m_get_current_ob3d(trq_gl_scenegraph *sg)
{
    return sg->state->current_ob3d;
}

void *m_get_owner(trq_gl_scenegraph *sg)
{
    return sg->owner;
}

void *m_get_root_owner(trq_gl_scenegraph *sg)
{
    trq_gl_scenegraph *r = trq_gl_scenegraph_get_root(sg);
    return r ? r->owner : nullptr;
}

void *m_get_uicam(trq_gl_scenegraph *sg)
{
    // The answer is meant for use inside a UI handler: trq_gl_scenegraph_ui_dispatch() sets the
    // camera on its receiver for the length of one message and then clears it.
    trq_gl_scenegraph *r = trq_gl_scenegraph_get_root(sg);
    return r ? r->ui_camera : nullptr;
}

void *m_dirty_ui(trq_gl_scenegraph *sg)
{
    if (sg->clients)
        sg->clients->ui_sort = 1;
    return nullptr;
}

void *m_grab_uifocus(trq_gl_scenegraph *sg, void *x)
{
    // Focus is granted when it is free or already held by the same object. Otherwise the present
    // holder comes back, so the caller has to compare the answer with itself to know whether it
    // succeeded.
    if (sg->ui_focus && sg->ui_focus != x)
        return sg->ui_focus;
    sg->ui_focus = x;
    return x;
}

void *m_release_uifocus(trq_gl_scenegraph *sg, void *x)
{
    // Just the holder can let go. For a null or for another object the focus stays where it is and
    // the answer is an error.
    if (!x || sg->ui_focus != x)
        return reinterpret_cast<void *>(TRQ_ERR_GENERIC);
    sg->ui_focus = nullptr;
    return nullptr;
}

// ---- the ray test ----

struct Ray {
    float origin[3], dir[3];
    // The distance of the nearest hit so far. It starts at the largest float so that the first
    // real hit counts, and because the comparison is strict, a tie keeps the object found earlier.
    float best;
    void *found;
};

kiv_atom_long ray_one(void *x, void *arg)
{
    auto *r = static_cast<Ray *>(arg);
    trq_ob3d *o = ob3d_get(x);
    if (!o || (o->flags & TRQ_OB3D_NO_PICK) || !o->enable || o->transform_reset || o->matrixoutput)
        return 0;
    float t = 0;
    if (trq_ray_intersects_box(r->origin, r->dir, o->aabb, &t) && t < r->best) {
        r->best = t;
        r->found = x;
    }
    return 0;
}

void ray_walk(trq_gl_scenegraph *sg, Ray &r, int depth)
{
    // Comparing n with sg below stops a node that names its own scenegraph, but a longer loop of
    // nodes would pass that test. The depth limit ends it: the call with depth 65 returns at once.
    if (!sg->clients || depth > 64)
        return;
    Lock lock(sg->clients);
    linklist_funall(sg->clients->main, &ray_one, &r);
    for (const Member &m : snapshot(sg->clients->node, sg->clients))
        if (still(sg->clients->node, m))
            if (trq_gl_scenegraph *n = trq_gl_scenegraph_get(trq_attr_getsym(m.x, S().name)); n && n != sg)
                ray_walk(n, r, depth + 1);
}

void *m_raytest_closest(trq_gl_scenegraph *sg, const float *p0, const float *p1)
{
    if (!p0 || !p1)
        return nullptr;
    Ray r{{p0[0], p0[1], p0[2]}, {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]}, 3.4028235e38f, nullptr};
    // With a unit direction, hit distances don't depend on how far apart the two points are. From
    // (0,0,5) to (0,0,3) the difference (0,0,-2) becomes (0,0,-1). The length is lost, so the
    // second point gives a direction and not an end to the ray.
    trq_vec3_normalize(r.dir, r.dir);
    ray_walk(sg, r, 0);
    return r.found;
}

// ---- animators ----

kiv_atom_long priority_before(void *a, void *b)
{
    const kiv_atom_long pa = a ? trq_attr_getlong(a, S().priority) : 0;
    const kiv_atom_long pb = b ? trq_attr_getlong(b, S().priority) : 0;
    return pa < pb;
}

void *m_add_animator(trq_gl_scenegraph *sg, void *animator, kiv_symbol **out)
{
    trq_gl_scenegraph *root = trq_gl_scenegraph_get_root(sg);
    // Animators are kept by the root, so one can be added just when the root is a scenegraph with
    // a render owner. Under a node the animator also joins the node's own list, which keeps that
    // scenegraph from being released as idle.
    if (!animator || !root || root->owner_kind != 1 || !root->animators)
        return word(TRQ_ERR_GENERIC);
    append_absent(root->animators, animator);
    linklist_sort(root->animators, &priority_before);
    // The limit is inclusive: priority 999 leaves the flag alone, 1000 asks for the second update
    // round in m_setup().
    if (trq_attr_getlong(animator, S().priority) >= 1000)
        root->second_update = 1;
    if (out)
        *out = root->name;
    if (root != sg)
        append_absent(sg->animators, animator);
    if (root->clients) {
        Lock lock(root->clients);
        if (append_absent(root->clients->ui, animator))
            root->clients->ui_sort = 1;
    }
    return nullptr;
}

void *m_remove_animator(trq_gl_scenegraph *sg, void *animator)
{
    trq_gl_scenegraph *root = trq_gl_scenegraph_get_root(sg);
    // Both symbols are read up front because the first release may free sg. The second release
    // goes through the symbol, whose thing slot is null once its scenegraph is gone, so it needs
    // no pointer that might be stale.
    kiv_symbol *own = sg->bindsym, *top = root ? root->bindsym : nullptr;
    if (root) {
        linklist_chuckobject(root->animators, animator);
        if (root->clients) {
            Lock lock(root->clients);
            linklist_chuckobject(root->clients->ui, animator);
            root->clients->ui_sort = 1;
        }
    }
    linklist_chuckobject(sg->animators, animator);
    trq_gl_scenegraph_release_if_idle(own);
    if (top != own)
        trq_gl_scenegraph_release_if_idle(top);
    return nullptr;
}

// ---- UI ----

struct Point {
    kiv_atom_long x, y;
};

// The first enabled camera of the scenegraph whose viewport holds the point.
void *camera_at(trq_gl_scenegraph *sg, const Point &p)
{
    // Where viewports overlap, the camera earlier in the list wins. After m_update_cameras() that
    // is the one on the lower layer.
    for (const Member &m : snapshot(sg->cameras, sg->clients))
        if (still(sg->cameras, m) && enabled(m.x) &&
            trq_object_method_imp(m.x, S().within_viewport, 2, word(p.x), word(p.y)))
            return m.x;
    return nullptr;
}

void node_cameras_update(trq_gl_scenegraph *sg, int depth)
{
    if (!sg->clients || depth > 64)
        return;
    for (const Member &m : snapshot(sg->clients->node, sg->clients))
        if (still(sg->clients->node, m))
            if (trq_gl_scenegraph *n = trq_gl_scenegraph_get(trq_attr_getsym(m.x, S().name)); n && n != sg) {
                camera_transforms(n);
                node_cameras_update(n, depth + 1);
            }
}

// Orders by rising ui_priority and, for equal priorities, by falling layer, so that what is drawn
// later is asked first. With priority 0 for both, an object on layer 5 comes before one on layer
// 2; with priority 1 it would come after.
kiv_atom_long ui_before(void *a, void *b)
{
    const kiv_atom_long pa = trq_attr_getlong(a, S().ui_priority), pb = trq_attr_getlong(b, S().ui_priority);
    return pa < pb || (pa == pb && layer_of(a) > layer_of(b));
}

void trq_gl_scenegraph_ui_dispatch(trq_gl_scenegraph *receiver, void *member, const Point &p, kiv_atom *atoms)
{
    trq_ob3d *o = ob3d_get(member);
    // A member without a record or a binding, as an animator may be, counts as belonging to the
    // scenegraph whose UI list it was found in.
    trq_gl_scenegraph *own = o ? trq_gl_scenegraph_of_ob3d(member) : nullptr;
    if (!own)
        own = receiver;
    if (!own || !own->owner)
        return;
    void *cam = nullptr;
    trq_gl_scenegraph *at = own;
    // Climbs from the member's scenegraph towards the render owner until an enabled camera holds
    // the point. At a render owner the loop stops with that scenegraph still in at, so its root
    // camera can step in below. If the parents run out before that, at is null and the member gets
    // no event. The limit of 64 ends a loop of parents.
    for (int depth = 0; at && depth < 64 && !cam; depth++) {
        cam = camera_at(at, p);
        if (cam || at->owner_kind == 1)
            break;
        at = parent_of(at);
    }
    if (!cam && at && (cam = at->root_camera))
        if (trq_ob3d *co = ob3d_get(cam))
            co->drawto = at->name;
    if (!cam)
        return;
    float ray[6] = {0, 0, 0, 0, 0, 0};
    trq_attr_getfloat_array(cam, S().ui_ray, 6, ray);
    // The camera is known to the receiver just while the member handles the message, and is
    // cleared again straight after it.
    receiver->ui_camera = cam;
    trq_object_method_imp(member, S().do_ob3d_ui, 2, ray, atoms);
    receiver->ui_camera = nullptr;
}

void ui_list(trq_gl_scenegraph *sg, const Point &p, kiv_atom *atoms, int depth)
{
    if (!sg->clients || depth > 64)
        return;
    if (linklist_getsize(sg->clients->ui) > 0) {
        Lock lock(sg->clients);
        if (sg->clients->ui_sort && linklist_getsize(sg->clients->ui) > 1)
            linklist_sort(sg->clients->ui, &ui_before);
        sg->clients->ui_sort = 0;
        // The lock is held while the members handle the event, and still() passes over those that
        // leave meanwhile. Nested nodes are visited after this block, so a node's client with
        // priority -1 still comes after one of this scenegraph's own with priority 5.
        for (const Member &m : snapshot(sg->clients->ui, sg->clients))
            if (still(sg->clients->ui, m))
                trq_gl_scenegraph_ui_dispatch(sg, m.x, p, atoms);
    }
    for (const Member &m : snapshot(sg->clients->node, sg->clients))
        if (still(sg->clients->node, m))
            if (trq_gl_scenegraph *n = trq_gl_scenegraph_get(trq_attr_getsym(m.x, S().name)); n && n != sg)
                ui_list(n, p, atoms, depth + 1);
}

void *m_do_ui(trq_gl_scenegraph *sg, kiv_atom *atoms, void *count)
{
    // The first two atoms are the x and y of the point; fewer than two are ignored.
    if (!atoms || reinterpret_cast<kiv_ptr_int>(count) < 2)
        return nullptr;
    const Point p{atom_getlong(atoms), atom_getlong(atoms + 1)};
    void *cam = camera_at(sg, p);
    if (!cam)
        cam = sg->root_camera;
    // The rays have to be set before ui_list() starts, because the dispatch reads ui_ray back from
    // the camera it picks. The root camera gets one too when no enabled camera holds the point, as
    // the dispatch may fall back on it.
    if (cam)
        trq_object_method_imp(cam, S().set_ui_ray, 2, word(p.x), word(p.y));
    if (sg->clients)
        for (const Member &m : snapshot(sg->clients->node, sg->clients))
            if (still(sg->clients->node, m))
                if (trq_gl_scenegraph *n = trq_gl_scenegraph_get(trq_attr_getsym(m.x, S().name)); n && n != sg) {
                    if (void *nc = camera_at(n, p))
                        trq_object_method_imp(nc, S().set_ui_ray, 2, word(p.x), word(p.y));
                    node_cameras_update(n, 0);
                }
    ui_list(sg, p, atoms, 0);
    return nullptr;
}

void *m_new()
{
    return trq_gl_scenegraph_new();
}

void *m_free(trq_gl_scenegraph *sg)
{
    trq_gl_scenegraph_free(sg);
    return nullptr;
}

kiv_method meth(auto f)
{
    // The cast drops the signature, so the compiler doesn't check a method in the table against
    // the arguments that senders pass. When a method's parameters change, its senders have to be
    // changed by hand.
    return reinterpret_cast<kiv_method>(f);
}

// Light operations: the matrix state's active scenegraph's lights, each
// receiving the message with its position in the list.
struct LightWalk {
    kiv_symbol *msg;
    kiv_int32 n;
};

// With a message, each light receives it with its position, disabled lights included. Without one,
// the enabled lights are counted. For three lights of which the second is disabled, a message goes
// out with 0, 1 and 2 and the walk answers 3, while a count answers 2.
kiv_atom_long light_one(void *light, void *arg)
{
    auto *w = static_cast<LightWalk *>(arg);
    if (w->msg)
        trq_object_method_imp(light, w->msg, 1, word(w->n));
    else if (!trq_attr_getlong(light, S().enable))
        return 0;
    w->n++;
    return 0;
}

kiv_int32 lights_walk(trq_gl_matrixstate *ms, kiv_symbol *msg)
{
    auto *sg = ms ? static_cast<trq_gl_scenegraph *>(ms->active) : nullptr;
    if (!sg)
        return 0;
    LightWalk w{msg, 0};
    linklist_funall(sg->lights, &light_one, &w);
    return w.n;
}

kiv_atom_long implicit_of(void *rec, void *top)
{
    return static_cast<ImplicitRecord *>(rec)->toppatcher == top;
}

} // namespace

kiv_atom_long trq_gl_scenegraph_layer_before(void *a, void *b)
{
    return layer_of(a) < layer_of(b);
}

void trq_gl_scenegraph_classinit()
{
    if (g_class)
        return;
    // A class of this name that is registered already is taken over instead of being registered a
    // second time. Since g_class is then set, later calls return at the first test.
    if ((g_class = trq_class_findbyname(gensym("trq_gl_scenegraph_sketch"))))
        return;
    kiv_class *c = trq_class_new("trq_gl_scenegraph_sketch", meth(&m_new), meth(&m_free),
                                 sizeof(trq_gl_scenegraph), KIV_A_CANT, 0);
    if (!c)
        return;
    struct Entry {
        kiv_method m;
        const char *name;
    };
    const Entry entries[] = {
        {meth(&m_prepare), "prepare"},
        {meth(&m_setup), "setup"},
        {meth(&m_draw), "draw"},
        {meth(&m_update), "update"},
        {meth(&m_close), "close"},
        {meth(&m_getstate), "getstate"},
        {meth(&m_release_implicit), "release_implicit"},
        {meth(&m_camera_count), "camera_count"},
        {meth(&m_has_active_camera), "has_active_camera"},
        {meth(&m_get_camera_with_coord), "get_camera_with_coord"},
        {meth(&m_update_cameras), "update_cameras"},
        {meth(&m_get_current_ob3d), "get_current_ob3d"},
        {meth(&m_get_owner), "get_owner"},
        {meth(&m_get_root_owner), "get_root_owner"},
        {meth(&m_get_uicam), "get_uicam"},
        {meth(&m_dirty_ui), "dirty_ui"},
        {meth(&m_grab_uifocus), "grab_uifocus"},
        {meth(&m_release_uifocus), "release_uifocus"},
        {meth(&m_do_ui), "do_ui"},
        {meth(&m_raytest_closest), "raytest_closest"},
        {meth(&m_add_animator), "add_animator"},
        {meth(&m_remove_animator), "remove_animator"},
    };
    for (const Entry &e : entries)
        trq_class_addmethod(c, e.m, e.name, KIV_A_CANT, 0);
    trq_class_register(c);
    g_class = c;
}

trq_gl_scenegraph_clients *trq_gl_scenegraph_clients_new()
{
    auto *c = static_cast<trq_gl_scenegraph_clients *>(sysmem_newptr(sizeof(trq_gl_scenegraph_clients)));
    if (!c)
        return nullptr;
    // Zeroing first means that the mutex is null if its creation fails and leaves it untouched;
    // Lock and clients_free() both test for that.
    std::memset(c, 0, sizeof *c);
    c->node = new_list();
    c->capture = new_list();
    c->main = new_list();
    c->ui = new_list();
    c->implicit = new_list();
    // The passes hold this mutex while snapshot() and a client that enters or leaves take it again
    // on the same thread, so a kind that can't be nested would deadlock there.
    systhread_mutex_new(&c->mutex, 2);
    return c;
}

namespace {

void clients_free(trq_gl_scenegraph_clients *c)
{
    if (!c)
        return;
    for (kiv_linklist *l : {c->node, c->capture, c->main, c->ui, c->implicit})
        if (l)
            linklist_chuck(l);
    if (c->mutex)
        systhread_mutex_free(c->mutex);
    sysmem_freeptr(c);
}

} // namespace

trq_gl_scenegraph *trq_gl_scenegraph_new()
{
    trq_gl_scenegraph_classinit();
    auto *sg = static_cast<trq_gl_scenegraph *>(g_class ? trq_object_alloc(g_class) : nullptr);
    if (!sg)
        return nullptr;
    sg->clients = trq_gl_scenegraph_clients_new();
    sg->update = new_list();
    sg->lights = new_list();
    sg->cameras = new_list();
    sg->animators = new_list();
    sg->state = trq_gl_matrixstate_new(sg);
    // A new scenegraph starts with a destination check pending and with the empty name. The passes
    // refuse to run until trq_gl_scenegraph_setname() has given it a binding symbol.
    sg->dest_check = 1;
    sg->name = S().empty;
    sg->bindsym = S().empty;
    sg->implicit_key = nullptr;
    if (!g_all)
        g_all = new_list();
    if (g_all)
        linklist_append(g_all, sg);
    return sg;
}

void trq_gl_scenegraph_free(trq_gl_scenegraph *sg)
{
    if (!sg)
        return;
    if (g_all)
        linklist_chuckobject(g_all, sg);
    unregister_implicit(sg);
    clients_free(sg->clients);
    sg->clients = nullptr;
    for (kiv_linklist **l : {&sg->update, &sg->lights, &sg->cameras, &sg->animators})
        if (*l) {
            linklist_chuck(*l);
            *l = nullptr;
        }
    trq_gl_matrixstate_free(sg->state);
    sg->state = nullptr;
    // the root camera leaves a context that is going
    sg->closing = 1;
    // The camera goes last, when the lists and state are already null, so whatever it calls while
    // it leaves has to cope with that, as trq_gl_scenegraph_camera_remove() does with its null
    // test. The closing flag set above keeps trq_gl_scenegraph_release_if_idle() from freeing this
    // scenegraph a second time.
    if (void *cam = sg->root_camera) {
        sg->root_camera = nullptr;
        trq_object_free(cam);
    }
}

trq_err trq_gl_scenegraph_setname(trq_gl_scenegraph *sg, kiv_symbol *name)
{
    if (!sg)
        return TRQ_ERR_INVALID_PTR;
    // Changes just what the scenegraph holds as its name and binding symbol. The symbol's thing
    // slot isn't touched here; trq_gl_scenegraph_get() and trq_gl_scenegraph_client_add() fill it
    // when they create a scenegraph.
    sg->name = name ? name : S().empty;
    kiv_symbol *b = trq_gl_scenegraph_bindsym(sg->name);
    sg->bindsym = b ? b : S().empty;
    return 0;
}

kiv_symbol *trq_gl_scenegraph_bindsym(kiv_symbol *name)
{
    if (!name || !name->name || !name->name[0])
        return nullptr;
    // The prefix gives the scenegraph a symbol of its own, so that the thing slot of the plain
    // name stays free for other uses. The name "foo" is bound under "trq_r3nd3r_foo".
    std::string text = "trq_r3nd3r_";
    text += name->name;
    return gensym(text.c_str());
}

trq_gl_scenegraph *trq_gl_scenegraph_get(kiv_symbol *name)
{
    kiv_symbol *b = trq_gl_scenegraph_bindsym(name);
    if (!b)
        return nullptr;
    if (b->thing)
        return reinterpret_cast<trq_gl_scenegraph *>(b->thing);
    trq_gl_scenegraph *sg = trq_gl_scenegraph_new();
    if (!sg)
        return nullptr;
    // The slot holds the address of the header, and readers cast it back to the scenegraph, so
    // header has to remain the first member of the struct.
    b->thing = &sg->header;
    trq_gl_scenegraph_setname(sg, name);
    return sg;
}

trq_gl_scenegraph *trq_gl_scenegraph_get_root(trq_gl_scenegraph *sg)
{
    // a node's scenegraph hangs under the one its owner draws into
    for (int depth = 0; sg && depth < 256; depth++) {
        // Just a node with an owner has somewhere to climb to; another kind, or a node whose owner
        // isn't bound, is its own root. The limit of 256 ends a loop of nodes and answers with the
        // scenegraph reached by then.
        if (sg->owner_kind != 2 || !sg->owner)
            return sg;
        trq_gl_scenegraph *parent = trq_gl_scenegraph_of_ob3d(sg->owner);
        if (!parent || parent == sg)
            return sg;
        sg = parent;
    }
    return sg;
}

trq_gl_scenegraph *trq_gl_scenegraph_get_root_of(void *object)
{
    trq_ob3d *o = ob3d_get(object);
    kiv_symbol *b = o ? o->bindsym : nullptr;
    // An object that isn't bound yet is looked up by its drawto name. This reads the slot
    // directly, so asking for a root doesn't create a scenegraph as trq_gl_scenegraph_get() would.
    if (!b || !b->thing) {
        kiv_symbol *d = o ? o->drawto : nullptr;
        b = trq_gl_scenegraph_bindsym(d);
        if (!b || !b->thing)
            return nullptr;
    }
    return trq_gl_scenegraph_get_root(reinterpret_cast<trq_gl_scenegraph *>(b->thing));
}

trq_gl_scenegraph *trq_gl_scenegraph_of_ob3d(void *object)
{
    trq_ob3d *o = ob3d_get(object);
    if (!o || !o->bindsym)
        return nullptr;
    return reinterpret_cast<trq_gl_scenegraph *>(o->bindsym->thing);
}

kiv_int32 trq_ob3d_enter_client_list(trq_ob3d *o, trq_gl_scenegraph_clients *c)
{
    if (!o || !c)
        return -1;
    void *x = o->owner;
    Lock lock(c);
    // An object is on the main list or the capture list, not on both. Entering again after its
    // capture state has changed moves it: an object on main that now captures is taken off main
    // and appended to capture. A repeat without a change appends nothing, so it doesn't ask for a
    // new sort.
    if (trq_ob3d_is_capturing(o)) {
        linklist_chuckobject(c->main, x);
        if (append_absent(c->capture, x))
            c->sort = 1;
    } else {
        linklist_chuckobject(c->capture, x);
        if (append_absent(c->main, x))
            c->sort = 1;
    }
    kiv_symbol *cls = trq_object_classname(x);
    if (cls == S().trq_gl_node) {
        if (append_absent(c->node, x))
            c->sort = 1;
    } else if (cls == S().trq_gl_fbo_texture) {
        if (void *parent = trq_object_method_imp(x, S().getparenttrqob, 0)) {
            // The list holds the texture's parent, not the texture, because implicit_pass() asks
            // the parent for its matrix. Two textures with the same parent make one entry.
            append_absent(c->implicit, parent);
            trq_attr_setlong(parent, S().automatic_implicit, 1);
        }
    }
    if (o->ui && append_absent(c->ui, x))
        c->ui_sort = 1;
    return 0;
}

kiv_int32 trq_ob3d_leave_client_list(trq_ob3d *o, trq_gl_scenegraph_clients *c)
{
    if (!c) {
        object_error(o ? o->owner : nullptr, "trq_ob3d_leave_client_list: client remove from empty list!");
        return -1;
    }
    if (!o)
        return -1;
    void *x = o->owner;
    Lock lock(c);
    // The object is taken off both lists whatever its capture state is now, since that may have
    // changed since it entered. An answer of 0 from linklist_chuckobject() is read as having
    // removed something.
    if (linklist_chuckobject(c->capture, x) == 0)
        c->sort = 1;
    if (linklist_chuckobject(c->main, x) == 0)
        c->sort = 1;
    if (linklist_chuckobject(c->node, x) == 0) {
        c->sort = 1;
    } else if (trq_object_classname(x) == S().trq_gl_fbo_texture) {
        if (void *parent = trq_object_method_imp(x, S().getparenttrqob, 0)) {
            linklist_chuckobject(c->implicit, parent);
            trq_object_method_imp(parent, S().implicit_automatic, 0);
        }
    }
    if (o->ui && linklist_chuckobject(c->ui, x) == 0)
        c->ui_sort = 1;
    // Answers how many clients are left, where 0 tells the caller that the scenegraph may be
    // released. During a walk an empty result is reported as 1, because freeing the lists then
    // would pull them from under draw_list() or implicit_pass(). The node list isn't counted, as
    // nodes are also on one of these two.
    const kiv_int32 left = linklist_getsize(c->capture) + linklist_getsize(c->main);
    return left == 0 && c->walking ? 1 : left;
}

trq_err trq_gl_scenegraph_client_add(trq_ob3d *o, kiv_symbol *bindsym)
{
    if (!o || !bindsym)
        return TRQ_ERR_INVALID_PTR;
    // The first client to use a binding symbol creates its scenegraph and names it after the
    // client's own drawto.
    if (!bindsym->thing) {
        trq_gl_scenegraph *sg = trq_gl_scenegraph_new();
        if (!sg)
            return TRQ_ERR_OUT_OF_MEMORY;
        bindsym->thing = &sg->header;
        trq_gl_scenegraph_setname(sg, o->drawto);
    }
    auto *sg = reinterpret_cast<trq_gl_scenegraph *>(bindsym->thing);
    o->bindsym = bindsym;
    return trq_ob3d_enter_client_list(o, sg->clients) < 0 ? TRQ_ERR_GENERIC : 0;
}

trq_err trq_gl_scenegraph_client_remove(trq_ob3d *o, kiv_symbol *bindsym)
{
    if (!bindsym || !bindsym->thing) {
        object_error(o ? o->owner : nullptr, "trq_gl_scenegraph: client remove from empty list!");
        return TRQ_ERR_GENERIC;
    }
    auto *sg = reinterpret_cast<trq_gl_scenegraph *>(bindsym->thing);
    // Just an exact 0 leads to a release: -1 reports an error, and a positive number means that
    // clients remain or that a walk is under way.
    if (trq_ob3d_leave_client_list(o, sg->clients) == 0)
        trq_gl_scenegraph_release_if_idle(bindsym);
    return 0;
}

trq_err trq_gl_scenegraph_release_if_idle(kiv_symbol *bindsym)
{
    if (!bindsym || !bindsym->thing)
        return 0;
    auto *sg = reinterpret_cast<trq_gl_scenegraph *>(bindsym->thing);
    const bool lists_empty = !sg->clients || (linklist_getsize(sg->clients->capture) == 0 &&
                                              linklist_getsize(sg->clients->main) == 0);
    // Clients, animators and an owner each keep a scenegraph alive, and closing protects one that
    // is being taken down by its own methods. Callers must not use their pointer after this call
    // unless they know that one of these still holds.
    if (lists_empty && linklist_getsize(sg->animators) == 0 && !sg->closing && !sg->owner) {
        // The slot is emptied before the free, so that whatever the free sets off finds no
        // scenegraph under this name.
        bindsym->thing = nullptr;
        trq_object_free(sg);
    }
    return 0;
}

trq_err trq_gl_scenegraph_camera_add(trq_gl_scenegraph *sg, void *camera)
{
    if (!sg || !camera)
        return TRQ_ERR_INVALID_PTR;
    append_absent(sg->cameras, camera);
    return 0;
}

trq_err trq_gl_scenegraph_camera_remove(trq_gl_scenegraph *sg, void *camera)
{
    if (!sg || !camera)
        return TRQ_ERR_INVALID_PTR;
    if (sg->cameras)
        linklist_chuckobject(sg->cameras, camera);
    return 0;
}

trq_err trq_gl_scenegraph_dirty_sort(trq_gl_scenegraph_clients *c)
{
    if (!c)
        return TRQ_ERR_INVALID_PTR;
    Lock lock(c);
    c->sort = 1;
    c->ui_sort = 1;
    return 0;
}

void *trq_gl_scenegraph_current_camera(trq_gl_scenegraph *sg)
{
    if (!sg)
        return nullptr;
    // The camera being drawn comes first, so that code called during a pass sees the right one.
    // Next comes the first enabled camera, and the root camera serves when there is none; the
    // answer is null if that doesn't exist either.
    if (sg->current_camera)
        return sg->current_camera;
    if (void *cam = first_enabled(sg->cameras))
        return cam;
    return sg->root_camera;
}

kiv_symbol *trq_gl_scenegraph_implicit_context(void *patcher)
{
    if (!patcher || !g_implicit)
        return nullptr;
    void *top = jpatcher_get_toppatcher(patcher);
    void *rec = nullptr;
    // Matches on the top patcher, so an object in a nested patcher finds the context registered
    // for the whole. The pointer stays null when nothing matches.
    hashtab_findfirst(g_implicit, &rec, &implicit_of, top);
    return rec ? static_cast<ImplicitRecord *>(rec)->scenegraph->name : nullptr;
}

trq_err trq_gl_scenegraph_detach(trq_gl_scenegraph *sg)
{
    if (!sg)
        return TRQ_ERR_INVALID_PTR;
    // Animators may remove themselves while they handle the message, which ends in a release test;
    // closing makes that test do nothing until the walk is over.
    sg->closing = 1;
    send_all(sg->animators, S().scenegraph_closing);
    sg->closing = 0;
    if (sg->clients) {
        glcontext *before = glcontext_getcurrent();
        trq_gl_scenegraph *root = trq_gl_scenegraph_get_root(sg);
        // The clients hear of the closing just when the root's setup succeeds. The render pointers
        // are withdrawn below in either case, so that no client on the two lists is left with the
        // old owner.
        if (root && root->owner && !trq_object_method_imp(root->owner, S().setup, 0)) {
            tell_closing(sg);
            glcontext_setcurrent(before);
        }
        Lock lock(sg->clients);
        send_all(sg->clients->main, S().render_ptr);
        send_all(sg->clients->capture, S().render_ptr);
    }
    sg->owner = nullptr;
    // The release test inside may free sg, so nothing may use it after this call.
    return trq_err(reinterpret_cast<kiv_ptr_int>(m_release_implicit(sg)));
}

kiv_int32 trq_gl_scenegraph_setup_lights(trq_gl_matrixstate *ms)
{
    return lights_walk(ms, S().setup_light);
}

kiv_int32 trq_gl_scenegraph_enable_lights(trq_gl_matrixstate *ms)
{
    return lights_walk(ms, S().enable_light);
}

kiv_int32 trq_gl_scenegraph_disable_lights(trq_gl_matrixstate *ms)
{
    return lights_walk(ms, S().disable_light);
}

kiv_int32 trq_gl_scenegraph_light_count(trq_gl_matrixstate *ms)
{
    return lights_walk(ms, nullptr);
}

trq_err setup_rendering(trq_gl_scenegraph *sg)
{
    auto *active = sg && sg->state ? static_cast<trq_gl_scenegraph *>(sg->state->active) : nullptr;
    // Two owners are needed: this scenegraph's, and that of the active one, whose flags and camera
    // decide the view. They differ when a node is drawn inside another context. Without either,
    // the error is posted and the state isn't touched.
    if (!sg || !sg->owner || !active || !active->owner) {
        trq_gl_post_error(sg, "trq.gl.scenegraph: setup_rendering, invalid owner");
        return TRQ_ERR_GENERIC;
    }
    trq_ob3d *o = ob3d_get(active->owner);
    return trq_ob3d_draw_preamble_camera(o, o ? o->flags : 0, sg->state, trq_gl_scenegraph_current_camera(active));
}

void *trq_gl_scenegraph_make_rootcam(trq_gl_scenegraph *sg, void *render)
{
    // The camera class may not be registered, in which case the scenegraph goes without a root
    // camera. m_setup() then tries again at the next frame, because root_camera is still null.
    if (!sg || !render || !trq_class_findbyname(S().trq_gl_camera_sketch))
        return nullptr;
    void *cam = trq_object_new_imp(S().trq_gl_camera_sketch, 1, sg->name);
    if (!cam)
        return nullptr;
    sg->root_camera = cam;
    // Left disabled so that the passes don't walk it as an ordinary camera;
    // trq_gl_scenegraph_current_camera() falls back on it when no other is enabled.
    trq_attr_setlong(cam, S().enable, 0);
    trq_attr_setlong(cam, S().rootcam, 1);
    trq_attr_setlong(cam, S().locklook, 1);
    trq_attr_setlong(cam, S().tripod, 1);
    // The lens, clip planes, projection kind and position are copied from the render object once,
    // at creation, so this code doesn't carry its later changes over.
    trq_attr_setfloat(cam, S().lens_angle, trq_attr_getfloat(render, S().lens_angle));
    trq_attr_setfloat(cam, S().near_clip, trq_attr_getfloat(render, S().near_clip));
    trq_attr_setfloat(cam, S().far_clip, trq_attr_getfloat(render, S().far_clip));
    trq_attr_setlong(cam, S().ortho, trq_attr_getlong(render, S().ortho));
    float v[3] = {0, 0, 0};
    trq_attr_getfloat_array(render, S().camera, 3, v);
    trq_attr_setfloat_array(cam, S().position, 3, v);
    trq_attr_getfloat_array(render, S().lookat, 3, v);
    trq_attr_setfloat_array(cam, S().lookat, 3, v);
    kiv_symbol *anim = trq_attr_getsym(cam, S().anim);
    if (anim && anim->thing) {
        // The up vector goes to the camera's anim object, when there is one, and not to the camera
        // itself. The positive y axis serves as the default if the render object's attribute fills
        // nothing in.
        float up[3] = {0, 1, 0};
        trq_attr_getfloat_array(render, S().up, 3, up);
        trq_attr_setfloat_array(anim->thing, S().up, 3, up);
        trq_object_method_imp(anim->thing, S().update, 0);
    }
    return cam;
}
