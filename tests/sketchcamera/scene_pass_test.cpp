// The scenegraph's passes through enabled cameras, a node's cameras under a
// parent that drew two, the animators and their priority rule, the closest
// hit of a ray, and UI dispatch and focus.
#include <algorithm>
#include <utility>

#include "camera_test_util.h"

using namespace camtest;
using cycletest::send;

namespace {

// Reduces the records to the order of objects and the camera each was drawn through. The camera is
// null in a pass with the root's own view.
std::vector<std::pair<int, void *>> draws()
{
    std::vector<std::pair<int, void *>> out;
    for (const Seen &s : seen())
        out.emplace_back(s.id, s.camera);
    return out;
}

// ---- animators: a priority, and the steps of "update" they were sent ----

struct Animator {
    kiv_object header;
    kiv_int32 priority;
    // On the heap because trq_object_alloc runs no constructor. make_animator creates it and
    // animator_free deletes it.
    std::vector<kiv_atom_long> *steps;
};

void *animator_update(Animator *x, void *step)
{
    // The step number travels in the pointer argument itself, so it is cast back to an integer and
    // must not be dereferenced.
    x->steps->push_back(kiv_atom_long(reinterpret_cast<kiv_ptr_int>(step)));
    return nullptr;
}

void *animator_free(Animator *x)
{
    delete x->steps;
    return nullptr;
}

Animator *make_animator(kiv_int32 priority)
{
    static kiv_class *c = [] {
        kiv_class *k = trq_class_new("skcam_animator", nullptr, reinterpret_cast<kiv_method>(&animator_free),
                                     sizeof(Animator), KIV_A_CANT, 0);
        trq_class_addmethod(k, reinterpret_cast<kiv_method>(&animator_update), "update", KIV_A_CANT, 0);
        // Makes the struct field readable as the attribute "priority" through its offset. The
        // scenegraph knows animators only as objects, so a plain C++ field would be invisible to
        // it.
        trq_class_addattr(k, trq_object_new_imp(sym("trq_attr_offset"), 6, "priority", sym("long"),
                                                word(0x08040000), nullptr, nullptr,
                                                word(kiv_atom_long(offsetof(Animator, priority)))));
        return k;
    }();
    auto *x = static_cast<Animator *>(trq_object_alloc(c));
    x->priority = priority;
    x->steps = new std::vector<kiv_atom_long>;
    return x;
}

// ---- a GL node: a client of its parent that draws its own scenegraph ----

void *node_drawimmediate(Thing *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    // The node's name is the context it draws. The lookup happens at each draw, so a name set
    // after creation works. Without a scenegraph of that name the node draws nothing. The inner
    // pass gets the node's own destination size.
    kiv_symbol *name = trq_attr_getsym(x, sym("name"));
    if (trq_gl_scenegraph *sg = trq_gl_scenegraph_get(name))
        trq_object_method_imp(sg, sym("draw"), 6, x, name, word(x->ob3d->dest_width), word(x->ob3d->dest_height),
                              word(0), word(0));
    return nullptr;
}

void *node_new(kiv_symbol *drawto)
{
    auto *x = static_cast<Thing *>(trq_object_alloc(trq_class_findbyname(sym("trq_gl_node"))));
    if (x && !ob3d_new(x, drawto)) {
        trq_object_free(x);
        return nullptr;
    }
    return x;
}

// Instances reuse the Thing layout and thing_free, but the class has no "ob3d_draw" method: its
// own "drawimmediate" starts the inner pass. The node therefore adds no record of itself to
// seen(), only the objects of its inner context do.
void ensure_node_class()
{
    if (trq_class_findbyname(sym("trq_gl_node")))
        return;
    kiv_class *c = trq_class_new("trq_gl_node", reinterpret_cast<kiv_method>(&node_new),
                                 reinterpret_cast<kiv_method>(&thing_free), sizeof(Thing), KIV_A_OPTSYM, 0);
    trq_class_addmethod(c, reinterpret_cast<kiv_method>(&node_drawimmediate), "drawimmediate", KIV_A_DEFER_LOW, 0);
    ASSERT_NE(ob3d_setup(c, offsetof(Thing, ob3d), 0), nullptr);
    ASSERT_EQ(trq_class_register(c), 0);
}

// ---- a UI client: the ray and the point it was handed ----

struct Handed {
    float ray[6];
    kiv_atom_long x, y;
};

std::vector<Handed> &handed()
{
    static std::vector<Handed> h;
    return h;
}

// A single slot shared by the UI clients: the first handler to run takes the action, whichever
// object it belongs to.
std::function<void()> &on_ui()
{
    static std::function<void()> f;
    return f;
}

void *ui_ob3d_ui(Thing *, const float *ray, const kiv_atom *atoms)
{
    // The exchange empties the slot before the call, so the action runs once and may store a new
    // one. No field of the object is read afterwards.
    if (auto f = std::exchange(on_ui(), nullptr))
        f();
    // Starts zeroed, so an event without a ray or without atoms is recorded as zeros.
    Handed h{};
    if (ray)
        std::copy(ray, ray + 6, h.ray);
    if (atoms)
        h.x = atom_getlong(atoms), h.y = atom_getlong(atoms + 1);
    handed().push_back(h);
    return nullptr;
}

void *ui_new(kiv_symbol *drawto)
{
    auto *x = static_cast<Thing *>(trq_object_alloc(trq_class_findbyname(sym("skcam_ui_thing"))));
    if (x && !ob3d_new(x, drawto)) {
        trq_object_free(x);
        return nullptr;
    }
    return x;
}

void ensure_ui_class()
{
    if (trq_class_findbyname(sym("skcam_ui_thing")))
        return;
    kiv_class *c = trq_class_new("skcam_ui_thing", reinterpret_cast<kiv_method>(&ui_new),
                                 reinterpret_cast<kiv_method>(&thing_free), sizeof(Thing), KIV_A_OPTSYM, 0);
    trq_class_addmethod(c, reinterpret_cast<kiv_method>(&ui_ob3d_ui), "ob3d_ui", KIV_A_CANT, 0);
    // UI clients draw through the same function as things, so a render pass adds them to seen()
    // too.
    trq_class_addmethod(c, reinterpret_cast<kiv_method>(&thing_ob3d_draw), "ob3d_draw", KIV_A_CANT, 0);
    ASSERT_NE(ob3d_setup(c, offsetof(Thing, ob3d), 0), nullptr);
    ASSERT_EQ(trq_class_register(c), 0);
}

} // namespace

TEST_F(CameraTest, EnabledCamerasEachDrawEveryMainClientInCameraLayerOrder)
{
    matrix("skcam_passes");
    trq_gl_render *r = render("skcam_passes");
    for (int id : {1, 2, 3})
        thing("skcam_passes", id, id);
    ASSERT_EQ(send(r, "drawclients"), 0);
    seen().clear();
    ASSERT_EQ(send(r, "drawclients"), 0);
    const std::vector<std::pair<int, void *>> once = {{1, nullptr}, {2, nullptr}, {3, nullptr}};
    EXPECT_EQ(draws(), once) << "no camera enabled: each once with the owner's view";
    // The camera made first gets the higher layer. Creation order and layer order therefore
    // disagree, and the expected list can only come from sorting by layer.
    trq_gl_camera *late = camera("skcam_passes"), *early = camera("skcam_passes");
    set(late, "layer", {5});
    set(early, "layer", {2});
    seen().clear();
    ASSERT_EQ(send(r, "drawclients"), 0);
    const std::vector<std::pair<int, void *>> twice = {{1, early}, {2, early}, {3, early},
                                                       {1, late},  {2, late},  {3, late}};
    EXPECT_EQ(draws(), twice);
    set(early, "enable", {0});
    seen().clear();
    ASSERT_EQ(send(r, "drawclients"), 0);
    // Three draws are the three objects through the late camera alone.
    EXPECT_EQ(draws().size(), 3u) << "a disabled camera draws nothing";
    // the layer filter applies to the cameras too
    set(early, "enable", {1});
    seen().clear();
    kiv_atom two;
    atom_setlong(&two, 2);
    // Layer 2 holds the early camera and object 2. The late camera, on 5, and objects 1 and 3 are
    // filtered out, leaving a single draw.
    ASSERT_EQ(send(r, "drawclients", {two}), 0);
    EXPECT_EQ(draws(), (std::vector<std::pair<int, void *>>{{2, early}}));
}

TEST_F(CameraTest, ACameraOrUiClientFreedWhileTheListsAreWalkedIsNeverReached)
{
    ASSERT_NO_FATAL_FAILURE(ensure_ui_class());
    matrix("skcam_freed");
    trq_gl_render *r = render("skcam_freed");
    thing("skcam_freed", 1);
    trq_gl_camera *first = camera("skcam_freed");
    // Not passed to keep(), because the draw action frees it and the fixture must not free it
    // again. The same goes for the UI client b below.
    auto *second = static_cast<trq_gl_camera *>(trq_object_new_imp(sym("trq_gl_camera_sketch"), 1,
                                                                    sym("skcam_freed")));
    set(second, "layer", {1});
    ASSERT_EQ(send(r, "drawclients"), 0);
    seen().clear();
    // Fires while object 1 is drawn through the first camera. The second, on layer 1, is still
    // ahead in the walk at that moment, which is the case under test.
    on_draw()[1] = [second] { trq_object_free(second); };
    ASSERT_EQ(send(r, "drawclients"), 0);
    EXPECT_EQ(draws(), (std::vector<std::pair<int, void *>>{{1, first}})) << "the freed camera draws nothing";
    seen().clear();
    ASSERT_EQ(send(r, "drawclients"), 0);
    EXPECT_EQ(draws().size(), 1u);
    // a UI client freed by another's handler
    auto *a = keep(static_cast<Thing *>(trq_object_new_imp(sym("skcam_ui_thing"), 1, sym("skcam_freed"))));
    auto *b = static_cast<Thing *>(trq_object_new_imp(sym("skcam_ui_thing"), 1, sym("skcam_freed")));
    ASSERT_TRUE(a && b);
    set(a, "layer", {2});
    handed().clear();
    // Client a, on layer 2, has to be called before b for this to work. Were b first, it would
    // free itself and a would still get the event, giving two records where one is expected.
    on_ui() = [b] { trq_object_free(b); };
    kiv_atom at[2];
    atom_setlong(&at[0], 10);
    atom_setlong(&at[1], 10);
    trq_object_method_imp(trq_gl_render_getscenegraph(r), sym("do_ui"), 2, at, word(2));
    EXPECT_EQ(handed().size(), 1u) << "the client freed by the first handler is not handed the event";
}

TEST_F(CameraTest, ANodesCamerasAreNotUsedWhenItsParentHasDrawnTwo)
{
    ASSERT_NO_FATAL_FAILURE(ensure_node_class());
    matrix("skcam_parent");
    trq_gl_render *r = render("skcam_parent");
    thing("skcam_parent", 1, 0);
    void *node = keep(trq_object_new_imp(sym("trq_gl_node"), 1, sym("skcam_parent")));
    ASSERT_NE(node, nullptr);
    set(node, "layer", {1});
    ASSERT_EQ(set_sym(node, "name", "skcam_inner"), 0);
    // An enabled camera and one object inside the node's context. Each inner pass that is drawn
    // through this camera therefore adds exactly one record with id 9.
    camera("skcam_inner");
    thing("skcam_inner", 9);
    trq_gl_camera *first = camera("skcam_parent");
    ASSERT_EQ(send(r, "drawclients"), 0);
    struct Row {
        const char *what;
        int parent_cameras;
        size_t parent_draws, inner_draws;
    };
    trq_gl_camera *second = nullptr;
    // The parent draws its clients once for each of its cameras, so with two cameras object 1 is
    // seen twice and the node is asked to draw twice. The inner count has to stay at 1: the second
    // request must not go through the inner camera again.
    for (const Row &row : {Row{"one parent camera", 1, 1, 1}, Row{"two parent cameras", 2, 2, 1}}) {
        SCOPED_TRACE(row.what);
        if (row.parent_cameras == 2) {
            second = camera("skcam_parent");
            set(second, "layer", {3});
        }
        seen().clear();
        ASSERT_EQ(send(r, "drawclients"), 0);
        size_t parent = 0, inner = 0;
        // The conditional picks which counter to increment: id 1 belongs to the parent, the rest
        // to the node's context.
        for (const Seen &s : seen())
            (s.id == 1 ? parent : inner)++;
        EXPECT_EQ(parent, row.parent_draws);
        EXPECT_EQ(inner, row.inner_draws) << "under the parent's first camera only";
    }
    EXPECT_NE(first, second);
}

TEST_F(CameraTest, AnAnimatorAtPriority1000GivesEveryAnimatorASecondUpdate)
{
    matrix("skcam_anim");
    trq_gl_render *r = render("skcam_anim");
    thing("skcam_anim", 1);
    ASSERT_EQ(send(r, "drawclients"), 0);
    trq_gl_scenegraph *sg = trq_gl_render_getscenegraph(r);
    // The priorities sit on either side of the limit. With 999 alone a pass sends step 1 only.
    // Once 1000 has joined, both animators get steps 1 and 2, including the low one.
    Animator *low = keep(make_animator(999)), *high = keep(make_animator(1000));
    kiv_symbol *out = nullptr;
    ASSERT_EQ(trq_object_method_imp(sg, sym("add_animator"), 2, low, &out), nullptr);
    EXPECT_EQ(out, sym("skcam_anim")) << "the root's context name";
    ASSERT_EQ(send(r, "drawclients"), 0);
    EXPECT_EQ(*low->steps, (std::vector<kiv_atom_long>{1}));
    ASSERT_EQ(trq_object_method_imp(sg, sym("add_animator"), 2, high, &out), nullptr);
    low->steps->clear();
    ASSERT_EQ(send(r, "drawclients"), 0);
    EXPECT_EQ(*low->steps, (std::vector<kiv_atom_long>{1, 2}));
    EXPECT_EQ(*high->steps, (std::vector<kiv_atom_long>{1, 2}));
    EXPECT_EQ(linklist_getindex(sg->animators, 0), low) << "in priority order";
    EXPECT_EQ(trq_object_method_imp(sg, sym("remove_animator"), 1, high), nullptr);
    EXPECT_EQ(linklist_getsize(sg->animators), 1);
    // an animator freed without leaving the list is not reached
    Animator *doomed = make_animator(5);
    // Priority 5 sorts ahead of 999, so the walk meets the freed animator's place before it
    // reaches low. The steps low receives show that the walk got past it.
    ASSERT_EQ(trq_object_method_imp(sg, sym("add_animator"), 2, doomed, &out), nullptr);
    trq_object_free(doomed);
    low->steps->clear();
    ASSERT_EQ(send(r, "drawclients"), 0);
    // Both steps are still expected although high has left the list: removing it does not bring
    // back the single update.
    EXPECT_EQ(*low->steps, (std::vector<kiv_atom_long>{1, 2}));
    trq_object_method_imp(sg, sym("remove_animator"), 1, doomed);
    trq_object_method_imp(sg, sym("remove_animator"), 1, low);
    // no render-owned root: refused
    trq_gl_scenegraph *alone = trq_gl_scenegraph_get(sym("skcam_anim_alone"));
    // This scenegraph has a context name but no render behind it, so the call must answer an error
    // code and not take the animator.
    EXPECT_EQ(trq_object_method_imp(alone, sym("add_animator"), 2, low, &out), word(TRQ_ERR_GENERIC));
    trq_gl_scenegraph_release_if_idle(trq_gl_scenegraph_bindsym(sym("skcam_anim_alone")));
}

TEST_F(CameraTest, TheClosestRayHitSkipsDisabledAndMatrixOutputObjectsAndKeepsTheFirstOfEqualOnes)
{
    matrix("skcam_ray");
    trq_gl_render *r = render("skcam_ray");
    ASSERT_EQ(send(r, "drawclients"), 0);
    trq_gl_scenegraph *sg = trq_gl_render_getscenegraph(r);
    struct Row {
        int id;
        float z;        // the box's near face along -z
        const char *off; // an attribute set to 1 (or "enable" to 0), or null
    };
    const Row rows[] = {{1, -5, nullptr}, {2, -2, "enable"}, {3, -3, "matrixoutput"}, {4, -5, nullptr},
                        {5, -8, nullptr}};
    std::vector<Thing *> things;
    for (const Row &row : rows) {
        Thing *t = thing("skcam_ray", row.id, row.id);
        // Lowest corner first, then highest: z -5 gives a box from -6 to -5. Seen from the origin,
        // the near faces are at 5, 2, 3, 5 and 8. The ones at 2 and 3 are ruled out, so objects 1
        // and 4 tie at 5.
        const float box[6] = {-1, -1, row.z - 1, 1, 1, row.z};
        // The bounds are written straight into the record, as these things draw nothing that could
        // supply them.
        std::copy(box, box + 6, t->ob3d->aabb);
        // Compared as a std::string, since comparing the char pointers would compare addresses.
        // "enable" is switched to 0, another attribute to 1.
        if (row.off)
            set(t, row.off, {std::string(row.off) == "enable" ? 0.0 : 1.0});
        things.push_back(t);
    }
    ASSERT_EQ(send(r, "drawclients"), 0); // sorts the main list by layer
    // The missing ray moves 5 units sideways for each unit of depth. At the nearest face, z -2, it
    // is already at x 10, far outside boxes that end at x 1.
    const float p0[3] = {0, 0, 0}, p1[3] = {0, 0, -10}, miss[3] = {50, 0, -10};
    EXPECT_EQ(trq_object_method_imp(sg, sym("raytest_closest"), 2, p0, p1), things[0])
        << "the first of two at one distance; the nearer ones are disabled or give matrices out";
    EXPECT_EQ(trq_object_method_imp(sg, sym("raytest_closest"), 2, p0, miss), nullptr);
}

TEST_F(CameraTest, UiGoesToTheFirstEnabledCameraHoldingThePointAndFocusHasOneHolder)
{
    ASSERT_NO_FATAL_FAILURE(ensure_ui_class());
    matrix("skcam_ui");
    trq_gl_render *r = render("skcam_ui");
    auto *ui = keep(static_cast<Thing *>(trq_object_new_imp(sym("skcam_ui_thing"), 1, sym("skcam_ui"))));
    ASSERT_NE(ui, nullptr);
    // Each camera takes half of the 64 cells, left 0 to 32 and right from 32 on. The left one
    // comes first by layer, so the point at x 40 shows that a camera not holding it is passed
    // over.
    trq_gl_camera *left = camera("skcam_ui"), *right = camera("skcam_ui");
    set(left, "viewport", {0, 0, 0.5, 1});
    set(right, "viewport", {0.5, 0, 0.5, 1});
    set(right, "layer", {1});
    ASSERT_EQ(send(r, "drawclients"), 0);
    ASSERT_EQ(send(r, "drawclients"), 0);
    trq_gl_scenegraph *sg = trq_gl_render_getscenegraph(r);
    handed().clear();
    kiv_atom at[2];
    atom_setlong(&at[0], 40);
    atom_setlong(&at[1], 10);
    trq_object_method_imp(sg, sym("do_ui"), 2, at, word(2));
    const std::vector<float> lray = float_attr(left, "ui_ray", 6), rray = float_attr(right, "ui_ray", 6);
    // Real zeros written by the attribute: had it written nothing, float_attr would return its
    // -12345 filler.
    EXPECT_EQ(lray, std::vector<float>(6, 0.0f)) << "the left camera does not hold x 40";
    EXPECT_NE(rray, std::vector<float>(6, 0.0f));
    ASSERT_EQ(handed().size(), 1u);
    EXPECT_EQ(std::vector<float>(handed()[0].ray, handed()[0].ray + 6), rray) << "the client gets that ray";
    EXPECT_EQ(handed()[0].x, 40);
    EXPECT_EQ(handed()[0].y, 10);
    // focus
    int a = 0, b = 0;
    // Only the addresses of a and b matter, as identities of two would-be holders. Grabbing
    // answers whoever holds the focus afterwards, so getting one's own address back means success.
    EXPECT_EQ(trq_object_method_imp(sg, sym("grab_uifocus"), 1, &a), &a);
    EXPECT_EQ(trq_object_method_imp(sg, sym("grab_uifocus"), 1, &b), &a) << "the holder answers";
    EXPECT_EQ(trq_object_method_imp(sg, sym("release_uifocus"), 1, &b), word(TRQ_ERR_GENERIC));
    EXPECT_EQ(trq_object_method_imp(sg, sym("release_uifocus"), 1, &a), nullptr);
    EXPECT_EQ(trq_object_method_imp(sg, sym("grab_uifocus"), 1, &b), &b);
    // The focus is given back so that the scenegraph does not keep the address of a local variable
    // after the test.
    trq_object_method_imp(sg, sym("release_uifocus"), 1, &b);
}
