// The scenegraph: binding by name, the release test, filing and leaving,
// the draw pass in layer order while clients leave or free one another, the
// layer filter, long names, and the plain messages.
#include "scene_test_util.h"

#include <cstring>
#include <string>

using namespace scenetest;

namespace {

class Scenegraph : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensure_classes();
        // The draw record outlives a test, and its actions hold raw client pointers, so it is
        // cleared on both sides of each test.
        drawn() = Drawn{};
    }
    void TearDown() override { drawn() = Drawn{}; }

    // A name no other test uses.
    static kiv_symbol *fresh_name(const char *base)
    {
        static int n = 0;
        return gensym((std::string(base) + "_" + std::to_string(++n)).c_str());
    }
};

} // namespace

TEST_F(Scenegraph, AContextsScenegraphIsBoundToItsSymbolOnLookupAndFreedWhenIdle)
{
    kiv_symbol *name = fresh_name("ctx");
    // Looking up the bind symbol creates no scenegraph: its thing is still null further down,
    // until the get call fills it.
    kiv_symbol *b = trq_gl_scenegraph_bindsym(name);
    ASSERT_NE(b, nullptr);
    // The bind symbol is the context name behind a fixed prefix, which keeps the slot apart from
    // whatever is bound to the plain name.
    EXPECT_EQ(std::string(b->name), std::string("trq_r3nd3r_") + name->name);
    EXPECT_EQ(trq_gl_scenegraph_bindsym(gensym("")), nullptr);
    EXPECT_EQ(trq_gl_scenegraph_bindsym(nullptr), nullptr);
    EXPECT_EQ(trq_gl_scenegraph_get(gensym("")), nullptr);
    EXPECT_EQ(b->thing, nullptr);

    trq_gl_scenegraph *sg = trq_gl_scenegraph_get(name);
    ASSERT_NE(sg, nullptr);
    // The slot is the only registry: a second get finds the scenegraph through the symbol's thing
    // instead of making another.
    EXPECT_EQ(reinterpret_cast<void *>(b->thing), sg);
    EXPECT_EQ(trq_gl_scenegraph_get(name), sg) << "one scenegraph per name";
    EXPECT_EQ(sg->name, name);
    EXPECT_EQ(sg->bindsym, b);
    EXPECT_EQ(trq_object_classname(sg), gensym("trq_gl_scenegraph_sketch"));
    EXPECT_EQ(trq_object_method_imp(sg, gensym("getstate"), 0), static_cast<void *>(sg->state));
    EXPECT_EQ(sg->state->owner, sg);
    EXPECT_EQ(sg->dest_check, 1);

    Client *c = make_client(name, 0, 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(trq_gl_scenegraph_of_ob3d(c), sg);
    EXPECT_EQ(linklist_getsize(sg->clients->main), 1);

    void *owner = owner_new();
    // "prepare" records the owner without drawing. From here the scenegraph has two things keeping
    // it, the client and the owner.
    trq_object_method_imp(sg, gensym("prepare"), 2, owner, name);
    EXPECT_EQ(trq_object_method_imp(sg, gensym("get_owner"), 0), owner);
    trq_object_free(c);
    EXPECT_EQ(reinterpret_cast<void *>(b->thing), sg) << "an owner keeps it";
    // With the client already gone, no later departure will trigger the release, so once the owner
    // is cleared the idle test is called directly.
    trq_object_method_imp(sg, gensym("prepare"), 2, nullptr, name);
    trq_gl_scenegraph_release_if_idle(b);
    EXPECT_EQ(b->thing, nullptr) << "no clients, no owner: freed";
    trq_object_free(owner);
}

TEST_F(Scenegraph, TheLastClientLeavingFreesTheScenegraphAndAnEmptySlotIsReported)
{
    kiv_symbol *name = fresh_name("leave");
    Client *a = make_client(name, 0, 1), *b = make_client(name, 0, 2);
    kiv_symbol *slot = trq_gl_scenegraph_bindsym(name);
    ASSERT_NE(slot->thing, nullptr);
    // The scenegraph has no owner in this test, so the number of clients alone decides when it
    // goes.
    trq_object_free(a);
    EXPECT_NE(slot->thing, nullptr) << "one client left";
    trq_object_free(b);
    EXPECT_EQ(slot->thing, nullptr);

    // A zeroed record that was never filed, given with a slot whose scenegraph is gone. The call
    // must report this and return an error instead of following the null thing.
    trq_ob3d o{};
    kivtest::ConsoleMark mark;
    EXPECT_NE(trq_gl_scenegraph_client_remove(&o, slot), 0);
    EXPECT_TRUE(mark.has("trq_gl_scenegraph: client remove from empty list!"));
    kivtest::ConsoleMark mark2;
    // The same check one level down, where the client lists themselves are null.
    EXPECT_EQ(trq_ob3d_leave_client_list(&o, nullptr), -1);
    EXPECT_TRUE(mark2.has("trq_ob3d_leave_client_list: client remove from empty list!"));
}

TEST_F(Scenegraph, FilingPutsCapturingClientsInTheCaptureListAndUiClientsInTheUiList)
{
    kiv_symbol *name = fresh_name("file");
    Client *c = make_client(name, 0, 1);
    trq_gl_scenegraph *sg = trq_gl_scenegraph_get(name);
    trq_gl_scenegraph_clients *l = sg->clients;
    EXPECT_EQ(linklist_getsize(l->main), 1);
    EXPECT_EQ(linklist_getsize(l->capture), 0);
    EXPECT_EQ(l->sort, 1);
    // Cleared so that the 1 expected after refiling can only come from the enter call.
    l->sort = 0;
    c->ob3d->capture_name = gensym("tex");
    c->ob3d->capture_count = 1;
    c->ob3d->ui = 1;
    // Entering again refiles the client by its present fields: a capture target moves it from main
    // to capture, while ui adds it to a further list. It is therefore in two lists at once.
    trq_ob3d_enter_client_list(c->ob3d, l);
    EXPECT_EQ(linklist_getsize(l->main), 0);
    EXPECT_EQ(linklist_getsize(l->capture), 1);
    EXPECT_EQ(linklist_getsize(l->ui), 1);
    EXPECT_EQ(l->sort, 1);
    EXPECT_EQ(l->ui_sort, 1);
    trq_ob3d_enter_client_list(c->ob3d, l);
    EXPECT_EQ(linklist_getsize(l->capture), 1) << "filed once";
    l->sort = l->ui_sort = 0;
    trq_gl_scenegraph_dirty_sort(l);
    EXPECT_EQ(l->sort, 1);
    EXPECT_EQ(l->ui_sort, 1);
    // Freeing has to take the client out of both the capture and the ui list. The empty slot
    // afterwards shows that no client was still counted.
    trq_object_free(c);
    EXPECT_EQ(trq_gl_scenegraph_bindsym(name)->thing, nullptr);
}

TEST_F(Scenegraph, ClientsAreDrawnInAscendingLayerWhileOneLeavesDuringThePass)
{
    kiv_symbol *name = fresh_name("order");
    struct Made {
        kiv_int32 layer, id;
    };
    // Created out of layer order, with each id ten times the layer, so ids in ascending order can
    // only come from sorting and not from the order of creation.
    const Made made[] = {{3, 30}, {1, 10}, {4, 40}, {0, 0}, {2, 20}};
    std::vector<Client *> clients;
    for (const Made &s : made)
        clients.push_back(make_client(name, s.layer, s.id));
    trq_gl_scenegraph *sg = trq_gl_scenegraph_get(name);
    void *owner = owner_new();
    Client *leaver = clients[1]; // layer 1
    // The client leaves from inside its own draw, while the list is being walked. Clearing bindsym
    // keeps client_free from removing it a second time at the end of the test.
    drawn().actions[10] = [leaver] {
        trq_gl_scenegraph_client_remove(leaver->ob3d, leaver->ob3d->bindsym);
        leaver->ob3d->bindsym = nullptr;
    };
    draw(sg, owner, name);
    EXPECT_EQ(drawn().ids, (std::vector<kiv_int32>{0, 10, 20, 30, 40})) << "none skipped";
    // Both markers must be back at 0 after the pass, even though a client left in the middle of
    // it.
    EXPECT_EQ(sg->drawing, 0);
    EXPECT_EQ(sg->clients->walking, 0);
    EXPECT_EQ(linklist_getsize(sg->clients->main), 4);
    // This covers all five, including the one that left during its own draw.
    for (Client *c : clients)
        EXPECT_EQ(c->ob3d->dest_width, 64) << "each got the size when drawn";
    EXPECT_EQ(clients[0]->ob3d->render_ptr, owner);
    drawn().ids.clear();
    // The action ran once and was erased, so this pass is a plain one over the four that remain.
    draw(sg, owner, name);
    EXPECT_EQ(drawn().ids, (std::vector<kiv_int32>{0, 20, 30, 40})) << "the one that left";

    drawn().ids.clear();
    // The flag is on with layer 3, and 30 is the id filed in that layer.
    draw(sg, owner, name, true, 3);
    EXPECT_EQ(drawn().ids, (std::vector<kiv_int32>{30})) << "the layer filter";

    // The owner is dropped first, so that the last client to be freed also frees the scenegraph.
    // One client has already left, and freeing it only releases its own memory.
    trq_object_method_imp(sg, gensym("prepare"), 2, nullptr, name);
    for (Client *c : clients)
        trq_object_free(c);
    EXPECT_EQ(trq_gl_scenegraph_bindsym(name)->thing, nullptr);
    trq_object_free(owner);
}

TEST_F(Scenegraph, AClientWhoseDrawFreesTheNextOneLeavesTheRestDrawn)
{
    kiv_symbol *name = fresh_name("freeing");
    std::vector<Client *> clients;
    for (kiv_int32 i = 0; i < 5; i++)
        clients.push_back(make_client(name, i, i));
    trq_gl_scenegraph *sg = trq_gl_scenegraph_get(name);
    void *owner = owner_new();
    // Client 2 is next in line while client 1 draws. A walk that had fetched its next entry before
    // the draw would go on to a freed client; the pass must instead continue with 3 and 4.
    Client *victim = clients[2];
    drawn().actions[1] = [victim] { trq_object_free(victim); };
    draw(sg, owner, name);
    EXPECT_EQ(drawn().ids, (std::vector<kiv_int32>{0, 1, 3, 4})) << "the freed one is not drawn";
    EXPECT_EQ(linklist_getsize(sg->clients->main), 4);
    // the freeing of the last but one while the first is drawn, and of the one drawn
    drawn().ids.clear();
    // Now the tail of the list goes while the head is drawn. Clients 1 and 3 must still follow,
    // and the pass must end without reaching the freed one: 0, 1, 3.
    Client *last = clients[4];
    drawn().actions[0] = [last] { trq_object_free(last); };
    draw(sg, owner, name);
    EXPECT_EQ(drawn().ids, (std::vector<kiv_int32>{0, 1, 3}));
    trq_object_method_imp(sg, gensym("prepare"), 2, nullptr, name);
    // Clients 2 and 4 were freed by the actions, so just the other three are left to free.
    for (Client *c : {clients[0], clients[1], clients[3]})
        trq_object_free(c);
    EXPECT_EQ(trq_gl_scenegraph_bindsym(name)->thing, nullptr);
    trq_object_free(owner);
}

TEST_F(Scenegraph, AClientThatFreesItselfWhileDrawnIsNotTouchedAgain)
{
    kiv_symbol *name = fresh_name("self");
    Client *a = make_client(name, 0, 0), *b = make_client(name, 1, 1), *c = make_client(name, 2, 2);
    trq_gl_scenegraph *sg = trq_gl_scenegraph_get(name);
    void *owner = owner_new();
    // The client is freed while its own draw method is still on the call stack. Its id is recorded
    // before the action runs, so 1 appears in the list, and neither the method nor the pass may
    // use the client afterwards.
    drawn().actions[1] = [b] { trq_object_free(b); };
    draw(sg, owner, name);
    EXPECT_EQ(drawn().ids, (std::vector<kiv_int32>{0, 1, 2}));
    EXPECT_EQ(linklist_getsize(sg->clients->main), 2);
    trq_object_method_imp(sg, gensym("prepare"), 2, nullptr, name);
    trq_object_free(a);
    trq_object_free(c);
    EXPECT_EQ(trq_gl_scenegraph_bindsym(name)->thing, nullptr);
    trq_object_free(owner);
}

TEST_F(Scenegraph, TwoLongNamesDifferingInTheirLastCharacterGetTwoScenegraphs)
{
    // The names are 300 characters long and differ only in the last one. Were the bind name cut
    // off at any shorter length, both would share one symbol and so one scenegraph.
    const std::string stem(299, 'n');
    kiv_symbol *n1 = gensym((stem + "a").c_str()), *n2 = gensym((stem + "b").c_str());
    trq_gl_scenegraph *s1 = trq_gl_scenegraph_get(n1), *s2 = trq_gl_scenegraph_get(n2);
    ASSERT_NE(s1, nullptr);
    ASSERT_NE(s2, nullptr);
    EXPECT_NE(s1, s2);
    EXPECT_EQ(std::string(s1->bindsym->name), "trq_r3nd3r_" + stem + "a");
    // 11 characters of prefix, 299 of stem and 1 letter make 311.
    EXPECT_EQ(std::strlen(s2->bindsym->name), 311u);
    // These scenegraphs never had a client or an owner, so nothing else would trigger their
    // release.
    trq_gl_scenegraph_release_if_idle(s1->bindsym);
    trq_gl_scenegraph_release_if_idle(s2->bindsym);
    EXPECT_EQ(trq_gl_scenegraph_bindsym(n1)->thing, nullptr);
}

TEST_F(Scenegraph, DrawWithoutAnOwnerFailsAndTheUiFocusHasOneHolder)
{
    kiv_symbol *name = fresh_name("msgs");
    Client *c = make_client(name, 0, 7);
    trq_gl_scenegraph *sg = trq_gl_scenegraph_get(name);
    // The error code comes back as the pointer-sized result of the message, hence the cast. The
    // pass stops before any client is drawn.
    EXPECT_EQ(trq_object_method_imp(sg, gensym("draw"), 6, nullptr, name, word(1), word(1), word(0), word(0)),
              reinterpret_cast<void *>(TRQ_ERR_GENERIC));
    EXPECT_TRUE(drawn().ids.empty());
    int first = 0, second = 0;
    // A grab answers the holder after the call: the caller's own pointer means success, another
    // pointer means that the focus is taken. A release answers null only to the holder, and after
    // it the second caller can grab.
    EXPECT_EQ(trq_object_method_imp(sg, gensym("grab_uifocus"), 1, &first), &first);
    EXPECT_EQ(trq_object_method_imp(sg, gensym("grab_uifocus"), 1, &second), &first);
    EXPECT_NE(trq_object_method_imp(sg, gensym("release_uifocus"), 1, &second), nullptr);
    EXPECT_EQ(trq_object_method_imp(sg, gensym("release_uifocus"), 1, &first), nullptr);
    EXPECT_EQ(trq_object_method_imp(sg, gensym("grab_uifocus"), 1, &second), &second);
    sg->clients->ui_sort = 0;
    trq_object_method_imp(sg, gensym("dirty_ui"), 0);
    EXPECT_EQ(sg->clients->ui_sort, 1);
    // A count of 0 and a false answer both come back as a null pointer, because messages return a
    // pointer-sized value.
    EXPECT_EQ(trq_object_method_imp(sg, gensym("camera_count"), 0), nullptr);
    EXPECT_EQ(trq_object_method_imp(sg, gensym("has_active_camera"), 0), nullptr);
    EXPECT_EQ(trq_gl_scenegraph_current_camera(sg), nullptr) << "no camera and no root camera yet";
    kivtest::ConsoleMark mark;
    EXPECT_NE(setup_rendering(sg), 0);
    EXPECT_TRUE(mark.has("trq.gl.scenegraph: setup_rendering, invalid owner"));
    // The failed draw and the failed set-up left no owner behind, so the departure of the only
    // client frees the scenegraph.
    trq_object_free(c);
    EXPECT_EQ(trq_gl_scenegraph_bindsym(name)->thing, nullptr);
}

TEST_F(Scenegraph, SetUpWithAnOwnerSetsItsSizeAndReleaseImplicitLetsItGo)
{
    kiv_symbol *name = fresh_name("setup");
    Client *c = make_client(name, 0, 7);
    trq_gl_scenegraph *sg = trq_gl_scenegraph_get(name);
    void *owner = owner_new();
    // Unlike "prepare", "setup" also takes a size, which is kept in dest_width and dest_height.
    trq_object_method_imp(sg, gensym("setup"), 4, owner, word(320), word(240), word(0));
    EXPECT_EQ(sg->owner, owner);
    EXPECT_EQ(sg->owner_kind, 0);
    EXPECT_EQ(sg->dest_width, 320);
    EXPECT_EQ(sg->dest_height, 240);
    EXPECT_EQ(sg->current_camera, nullptr);
    // The set-up pushes on both stacks; a size of 1 means that only the bottom entries remain, so
    // repeated set-ups don't make the stacks grow.
    EXPECT_EQ(linklist_getsize(sg->state->projection), 1) << "the set-up's pushes are popped";
    EXPECT_EQ(linklist_getsize(sg->state->modelview), 1);
    EXPECT_EQ(setup_rendering(sg), 0);
    trq_object_free(c);
    kiv_symbol *slot = trq_gl_scenegraph_bindsym(name);
    EXPECT_NE(slot->thing, nullptr) << "kept by its owner";
    // With no clients left, the owner is the last thing keeping the scenegraph. Letting it go
    // frees the scenegraph within this same message, so sg must not be used afterwards.
    trq_object_method_imp(sg, gensym("release_implicit"), 0);
    EXPECT_EQ(slot->thing, nullptr);
    trq_object_free(owner);
}

namespace {

// The parent of a texture client: whether it runs by itself, whether the
// scenegraph runs it, and what it was told.
struct Parent {
    kiv_object header;
    kiv_int32 automatic, automatic_implicit;
    kiv_int32 outputs, implicit_told;
};

// The parent answers itself, so one test object serves both as the wrapper and as the object
// behind it.
void *parent_get_kiv_ob(Parent *p)
{
    return p;
}

void *parent_outputmatrix(Parent *p)
{
    p->outputs++;
    return nullptr;
}

void *parent_implicit_automatic(Parent *p)
{
    p->implicit_told++;
    return nullptr;
}

// Builds a long attribute over a struct field. The byte offset travels as a pointer-sized
// argument, so the field has to be a 32-bit member of the struct registered with it.
void *long_attr(const char *name, size_t offset)
{
    return trq_object_new_imp(gensym("trq_attr_offset"), 6, name, gensym("long"), word(0x08040000), nullptr,
                              nullptr, reinterpret_cast<void *>(offset));
}

// A texture client: a 3-D client of the texture class name, with a parent.
struct TexClient {
    kiv_object header;
    trq_ob3d *ob3d;
    Parent *parent;
};

void *texclient_parent(TexClient *t)
{
    return t->parent;
}

void ensure_texture_classes()
{
    // Both classes are registered together, so finding the first is enough to know that the second
    // exists.
    if (trq_class_findbyname(gensym("sktest_parent")))
        return;
    kiv_class *p = trq_class_new("sktest_parent", reinterpret_cast<kiv_method>(+[]() -> void * {
                                     return trq_object_alloc(trq_class_findbyname(gensym("sktest_parent")));
                                 }),
                                 nullptr, sizeof(Parent), KIV_A_CANT, 0);
    trq_class_addmethod(p, reinterpret_cast<kiv_method>(&parent_get_kiv_ob), "get_kiv_ob", KIV_A_CANT, 0);
    trq_class_addmethod(p, reinterpret_cast<kiv_method>(&parent_outputmatrix), "outputmatrix", KIV_A_CANT, 0);
    trq_class_addmethod(p, reinterpret_cast<kiv_method>(&parent_implicit_automatic), "implicit_automatic",
                        KIV_A_CANT, 0);
    trq_class_addattr(p, long_attr("automatic", offsetof(Parent, automatic)));
    trq_class_addattr(p, long_attr("automatic_implicit", offsetof(Parent, automatic_implicit)));
    trq_class_register(p);
    kiv_class *t = trq_class_new("trq_gl_fbo_texture", reinterpret_cast<kiv_method>(+[]() -> void * {
                                     return trq_object_alloc(trq_class_findbyname(gensym("trq_gl_fbo_texture")));
                                 }),
                                 nullptr, sizeof(TexClient), KIV_A_CANT, 0);
    trq_class_addmethod(t, reinterpret_cast<kiv_method>(&texclient_parent), "getparenttrqob", KIV_A_CANT, 0);
    trq_class_register(t);
    ob3d_setup(t, offsetof(TexClient, ob3d), 0);
}

} // namespace

TEST_F(Scenegraph, TextureClientsFileTheirParentsWhichTheDrawLetsGiveTheirMatrixOut)
{
    ensure_texture_classes();
    kiv_symbol *name = fresh_name("implicit");
    struct Case {
        kiv_int32 automatic, automatic_implicit;
        kiv_int32 outputs, automatic_implicit_after;
    };
    // The columns are automatic and automatic_implicit before the draw, then the outputs and the
    // implicit flag expected after it. An automatic parent gives its matrix out once. A parent
    // with only the implicit flag gives none, but its flag is cleared. With both at 0 nothing
    // happens.
    const Case cases[] = {{1, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}};
    void *owner = owner_new();
    for (const Case &c : cases) {
        auto *parent = static_cast<Parent *>(trq_object_new_imp(gensym("sktest_parent"), 0));
        auto *tex = static_cast<TexClient *>(trq_object_new_imp(gensym("trq_gl_fbo_texture"), 0));
        // The record lives for one round only, so it has to leave the scenegraph's lists before
        // the round ends.
        trq_ob3d o{};
        o.owner = tex;
        o.drawto = name;
        tex->ob3d = &o;
        tex->parent = parent;
        kiv_symbol *slot = trq_gl_scenegraph_bindsym(name);
        // Adding to an empty slot creates the scenegraph, which is why the next line can read it
        // from the slot without a get call.
        trq_gl_scenegraph_client_add(&o, slot);
        auto *sg = reinterpret_cast<trq_gl_scenegraph *>(slot->thing);
        EXPECT_EQ(linklist_getsize(sg->clients->implicit), 1);
        EXPECT_EQ(parent->automatic_implicit, 1) << "filing marks the parent";
        // Set after filing, because filing itself sets automatic_implicit to 1 and would overwrite
        // the value of the case.
        parent->automatic = c.automatic;
        parent->automatic_implicit = c.automatic_implicit;
        draw(sg, owner, name);
        EXPECT_EQ(parent->outputs, c.outputs);
        EXPECT_EQ(parent->automatic_implicit, c.automatic_implicit_after);
        trq_object_method_imp(sg, gensym("prepare"), 2, nullptr, name);
        // Leaving calls the parent through the texture client, so both objects must still be alive
        // here; they are freed afterwards. The owner was cleared just before, so this removal also
        // frees the scenegraph.
        trq_gl_scenegraph_client_remove(&o, slot);
        EXPECT_EQ(parent->implicit_told, 1) << "leaving tells the parent";
        EXPECT_EQ(slot->thing, nullptr);
        trq_object_free(tex);
        trq_object_free(parent);
    }
    trq_object_free(owner);
}

TEST_F(Scenegraph, UpdateTellsTheClientsTheSizeAndOwnerAndCloseTellsThemTheContextGoes)
{
    kiv_symbol *name = fresh_name("close");
    Client *a = make_client(name, 0, 1), *b = make_client(name, 1, 2);
    b->ob3d->capture_name = gensym("target");
    b->ob3d->capture_count = 1;
    trq_gl_scenegraph *sg = trq_gl_scenegraph_get(name);
    // The capture fields were set after the client was filed in main at creation, and it takes a
    // new filing to move it to the capture list.
    trq_ob3d_enter_client_list(b->ob3d, sg->clients);
    ASSERT_EQ(linklist_getsize(sg->clients->capture), 1);
    void *owner = owner_new();
    trq_object_method_imp(sg, gensym("setup"), 4, owner, word(32), word(16), word(1));
    // "update" passes on the size and owner kept by "setup", and must reach the main and the
    // capture lists alike.
    trq_object_method_imp(sg, gensym("update"), 1, owner);
    for (Client *c : {a, b}) {
        EXPECT_EQ(c->dim[0], 32) << c->id;
        EXPECT_EQ(c->dim[1], 16) << c->id;
        EXPECT_EQ(c->render, owner) << c->id;
    }
    // the owner answers "setup" with nothing: the root's set-up succeeds
    EXPECT_EQ(trq_object_method_imp(sg, gensym("close"), 0), nullptr);
    for (Client *c : {a, b}) {
        EXPECT_EQ(c->closing, 1) << c->id;
        // The client last stored the owner here, so null shows that a second "render_ptr" arrived
        // and took the old pointer away.
        EXPECT_EQ(c->render, nullptr) << c->id << ": render_ptr without argument";
    }
    // This flag stays set until the next draw passes the change on, whereas "dest_closing" has
    // already gone out to both lists.
    EXPECT_EQ(a->ob3d->dest_changed, 1) << "main clients are flagged";
    EXPECT_EQ(b->ob3d->dest_changed, 0);
    EXPECT_EQ(sg->owner, nullptr);
    EXPECT_EQ(sg->closing, 0);
    EXPECT_EQ(sg->dest_check, 1);
    EXPECT_EQ(trq_gl_scenegraph_bindsym(name)->thing, &sg->header) << "clients keep it";

    // the next draw gives the flagged client "dest_changed" once
    draw(sg, owner, name);
    EXPECT_EQ(a->dest_changes, 1);
    EXPECT_EQ(a->ob3d->dest_changed, 0);
    EXPECT_EQ(sg->dest_check, 0);

    // Detaching announces the closing again, hence the count of 2, and also sends
    // "release_implicit" to each client. The scenegraph itself survives, because its two clients
    // are still filed.
    EXPECT_EQ(trq_gl_scenegraph_detach(sg), 0);
    EXPECT_EQ(a->closing, 2);
    EXPECT_EQ(a->released, 1);
    EXPECT_EQ(b->released, 1);
    EXPECT_EQ(sg->owner, nullptr);
    trq_object_free(a);
    trq_object_free(b);
    EXPECT_EQ(trq_gl_scenegraph_bindsym(name)->thing, nullptr);
    trq_object_free(owner);
}
