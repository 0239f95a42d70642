// The render object: creation and its defaults, deferred binding, the drawto
// setter and the once-only message, private and named context views, the
// patcher being freed, mouse notifications, and names of any length.
#include <string>

#include "cycle_test_util.h"

using namespace cycletest;

namespace {

// A stand-in offscreen texture: records what it is told and when it goes.
std::vector<std::string> &offscreen_log()
{
    // The log outlives its tests and the recorder that writes to it, so a test empties it before
    // the part it wants to record.
    static std::vector<std::string> log;
    return log;
}

void *&offscreen_render()
{
    static void *r = nullptr;
    return r;
}

// The object has no state of its own: what it is told is read after it has been freed, so the
// records are kept outside it.
struct Offscreen {
    kiv_object header;
};

// The pointer is stored to be compared later and is not followed, as its render may be gone by
// then.
void *offscreen_render_ptr(Offscreen *, void *render)
{
    offscreen_log().push_back("render_ptr");
    offscreen_render() = render;
    return nullptr;
}

// Capture messages are accepted without a log entry, so that the log shows just the order of
// "render_ptr" and "free".
void *offscreen_quiet(Offscreen *)
{
    return nullptr;
}

void *offscreen_free(Offscreen *)
{
    offscreen_log().push_back("free");
    return nullptr;
}

kiv_class *offscreen_class()
{
    static kiv_class *c = [] {
        kiv_class *k = trq_class_new("cycletest_offscreen", nullptr, reinterpret_cast<kiv_method>(&offscreen_free),
                                     sizeof(Offscreen), KIV_A_CANT, 0);
        trq_class_addmethod(k, reinterpret_cast<kiv_method>(&offscreen_render_ptr), "render_ptr", KIV_A_CANT, 0);
        for (const char *n : {"begin_capture", "end_capture"})
            trq_class_addmethod(k, reinterpret_cast<kiv_method>(&offscreen_quiet), n, KIV_A_CANT, 0);
        return k;
    }();
    return c;
}

// A stand-in scenegraph in the binding's place: counts "do_ui".
struct UiScene {
    // The header has to come first, since the object is put into a symbol as a kiv_object and
    // called back as a UiScene.
    kiv_object header;
    int do_ui;
};

void *uiscene_do_ui(UiScene *x, void *)
{
    x->do_ui++;
    return nullptr;
}

kiv_class *uiscene_class()
{
    static kiv_class *c = [] {
        kiv_class *k = trq_class_new("cycletest_uiscene", nullptr, nullptr, sizeof(UiScene), KIV_A_CANT, 0);
        trq_class_addmethod(k, reinterpret_cast<kiv_method>(&uiscene_do_ui), "do_ui", KIV_A_CANT, 0);
        return k;
    }();
    return c;
}

// The part of the console message that is the same for every destination name, so that posts can
// be counted whatever the render was looking for.
constexpr const char *kNoContext = "couldn't get context for destination";

} // namespace

TEST_F(CycleTest, ARenderStartsWithItsDefaultsAndItsBinding)
{
    matrix("object_defaults");
    trq_gl_render *r = render("object_defaults");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(trq_object_classname(r), sym("trq_gl_render_sketch"));
    // Zeros differ from the expected erase colour and attenuation, so a getter that wrote nothing
    // would be noticed.
    float erase[4] = {0, 0, 0, 0}, atten[3] = {0, 0, 0};
    EXPECT_EQ(trq_attr_getfloat_array(r, sym("erase_color"), 4, erase), 4);
    EXPECT_EQ(std::vector<float>(erase, erase + 4), (std::vector<float>{0.2f, 0.2f, 0.2f, 1.0f}));
    EXPECT_EQ(trq_attr_getfloat_array(r, sym("point_atten"), 3, atten), 3);
    EXPECT_EQ(std::vector<float>(atten, atten + 3), (std::vector<float>{1.0f, 0.0f, 0.1f}));
    EXPECT_FLOAT_EQ(float(trq_attr_getfloat(r, sym("point_fade"))), 60.0f);
    EXPECT_EQ(trq_attr_getlong(r, sym("verbose")), 1);
    EXPECT_EQ(trq_attr_getlong(r, sym("uicache")), 1);
    EXPECT_EQ(trq_attr_getlong(r, sym("high_res")), 0);
    EXPECT_EQ(trq_attr_getlong(r, sym("is_sketch")), 0);
    EXPECT_EQ(trq_attr_getlong(r, sym("hide_implicit")), 0);
    EXPECT_EQ(trq_attr_getsym(r, sym("drawto")), sym("object_defaults"));
    // The scenegraph is found through this symbol, the destination name behind a fixed prefix. It
    // is there from creation, while the context view comes with the first set-up.
    EXPECT_EQ(r->bindsym, sym("trq_r3nd3r_object_defaults"));
    EXPECT_NE(trq_gl_render_getscenegraph(r), nullptr);
    EXPECT_EQ(trq_object_method_imp(r, sym("getcontextview"), 0), nullptr) << "unbound until the first drawing";
}

TEST_F(CycleTest, ADeferredRenderHasNoBindingUntilMake)
{
    matrix("object_deferred");
    trq_gl_render *r = render("object_deferred", 1);
    // The client is made while the render has no binding. It is drawn after "make" because both
    // reach the scenegraph through the destination's name.
    client("object_deferred", 0, 5);
    EXPECT_EQ(r->bindsym, nullptr);
    EXPECT_EQ(trq_gl_render_getscenegraph(r), nullptr);
    EXPECT_EQ(send(r, "drawclients"), 0);
    EXPECT_TRUE(scenetest::drawn().ids.empty()) << "no scenegraph: nothing drawn";
    EXPECT_EQ(trq_object_method_imp(r, sym("make"), 0), nullptr);
    EXPECT_EQ(r->bindsym, sym("trq_r3nd3r_object_deferred"));
    EXPECT_EQ(send(r, "drawclients"), 0);
    EXPECT_EQ(scenetest::drawn().ids, std::vector<kiv_int32>{5});

    // Here the second atom is sent with the value 0, whereas the fixture's default of -1 leaves it
    // out. This checks that the value defers the binding and not the mere presence of the
    // argument. It shares the first render's name and so its symbol.
    trq_gl_render *now = render("object_deferred", 0);
    EXPECT_EQ(now->bindsym, sym("trq_r3nd3r_object_deferred")) << "a zero second argument binds at once";
}

TEST_F(CycleTest, DrawtoRebindsReArmsTheOnceOnlyMessageAndNothingMakesItImplicit)
{
    // The patcher is needed for the message to appear at all: a render made without one fails
    // silently.
    auto *p = keep(static_cast<Patcher *>(trq_object_alloc(patcher_class())));
    trq_gl_render *r = nullptr;
    {
        // "#P" has to name the patcher just while the render is created; leaving the scope puts
        // the former value back.
        Loading loading(p);
        r = render("object_nowhere");
    }
    kivtest::ConsoleMark mark;
    EXPECT_EQ(send(r, "drawclients"), 0) << "a public message answers 0 after its steps";
    // The second failed attempt on one binding. The set-up function gives the error code that the
    // public message above does not pass on.
    EXPECT_EQ(trq_gl_render_setup(r), TRQ_ERR_GENERIC);
    EXPECT_EQ(mark.count(kNoContext), 1) << "once for two attempts";
    EXPECT_TRUE(mark.has("trq.gl.render: couldn't get context for destination object_nowhere!"));
    // Setting drawto counts as a new binding even with an unchanged name, so the next two attempts
    // add one post between them and the total goes from 1 to 2.
    EXPECT_EQ(set_drawto(r, {asym("object_nowhere")}), 0);
    EXPECT_EQ(trq_gl_render_setup(r), TRQ_ERR_GENERIC);
    EXPECT_EQ(trq_gl_render_setup(r), TRQ_ERR_GENERIC);
    EXPECT_EQ(mark.count(kNoContext), 2) << "the same name again re-arms it";

    // the same name again on a bound render finishes and binds again
    matrix("object_again");
    r = render("object_nothing_yet");
    EXPECT_EQ(set_drawto(r, {asym("object_again")}), 0);
    EXPECT_EQ(trq_attr_getlong(r, sym("implicit_context")), 0);
    ASSERT_EQ(trq_gl_render_setup(r), 0);
    void *first = trq_object_method_imp(r, sym("getcontextview"), 0);
    ASSERT_NE(first, nullptr);
    // Taken while the render is bound, so the count includes its private view. Finishing the
    // binding drops it by one and the next set-up brings it back.
    const kiv_atom_long views = trq_gl_context_view_count();
    EXPECT_EQ(set_drawto(r, {asym("object_again")}), 0);
    EXPECT_EQ(trq_object_method_imp(r, sym("getcontextview"), 0), nullptr) << "finished";
    EXPECT_EQ(trq_gl_context_view_count(), views - 1);
    ASSERT_EQ(trq_gl_render_setup(r), 0);
    // The new view is not compared with the first one, since it may be allocated at the same
    // address.
    EXPECT_NE(trq_object_method_imp(r, sym("getcontextview"), 0), nullptr) << "found again at the next set-up";
    EXPECT_EQ(trq_gl_context_view_count(), views);

    // An empty drawto makes the render implicit. Its symbol is then plain "nothing" without the
    // prefix, and the private view of the former binding goes with it.
    EXPECT_EQ(set_drawto(r, {}), 0);
    EXPECT_EQ(trq_attr_getsym(r, sym("drawto")), sym("nothing"));
    EXPECT_EQ(trq_attr_getlong(r, sym("implicit_context")), 1);
    EXPECT_EQ(r->bindsym, sym("nothing"));
    EXPECT_EQ(trq_gl_context_view_count(), views - 1);
}

TEST_F(CycleTest, AMatrixDestinationMakesOnePrivateViewToldFirstAndFreedWithTheBinding)
{
    // Both ways of ending a binding have to release the view and its texture in the same order.
    for (const bool by_free : {false, true}) {
        SCOPED_TRACE(by_free ? "the render is freed" : "the destination changes");
        // Neither the matrix nor the render is given to the fixture, because each round frees both
        // itself and the next round registers the same name again.
        void *m = make_matrix(sym("object_private"), 64, 48);
        const kiv_atom_long before = trq_gl_context_view_count();
        trq_gl_render *r = make_render(sym("object_private"));
        ASSERT_EQ(send(r, "drawclients"), 0);
        EXPECT_EQ(trq_gl_context_view_count(), before + 1);
        ASSERT_EQ(send(r, "swap"), 0);
        EXPECT_EQ(trq_gl_context_view_count(), before + 1) << "exactly one";
        void *view = trq_object_method_imp(r, sym("getcontextview"), 0);
        ASSERT_NE(view, nullptr);
        // The view was made for this matrix and has it as its target.
        EXPECT_EQ(trq_object_method_imp(view, sym("gettarget"), 0), m);
        void *tex = trq_object_method_imp(r, sym("getoffscreentex"), 0);
        ASSERT_NE(tex, nullptr);
        EXPECT_EQ(trq_object_method_imp(tex, sym("get_render_ptr"), 0), r) << "told at the binding";

        // a recorder in the texture's place shows the order at the release
        void *recorder = trq_object_alloc(offscreen_class());
        // The setter hands over the recorder, which the render frees with the binding. The texture
        // it replaces is no longer the render's, so the test frees it below.
        trq_object_method_imp(r, sym("setoffscreentex"), 1, recorder);
        EXPECT_EQ(trq_object_method_imp(r, sym("getoffscreentex"), 0), recorder);
        trq_object_free(tex);
        // Drops what installing the recorder may have logged, so that just the release is
        // compared.
        offscreen_log().clear();
        offscreen_render() = nullptr;
        if (by_free) {
            trq_object_free(r);
        } else {
            EXPECT_EQ(set_drawto(r, {asym("object_elsewhere")}), 0);
            EXPECT_EQ(trq_object_method_imp(r, sym("getcontextview"), 0), nullptr);
        }
        // The texture is told its render once more before it is freed. In the other order the
        // message would go to a freed object.
        EXPECT_EQ(offscreen_log(), (std::vector<std::string>{"render_ptr", "free"}));
        // In the round that frees the render, r is stale here and serves as an address to compare,
        // nothing more.
        EXPECT_EQ(offscreen_render(), static_cast<void *>(r));
        EXPECT_EQ(trq_gl_context_view_count(), before);
        // The other round has already freed the render, and a second free must not follow. The
        // matrix goes last, after the render that drew into it.
        if (!by_free)
            trq_object_free(r);
        trq_object_free(m);
    }
}

TEST_F(CycleTest, AnUnknownDestinationIsQuietWhileItsPatcherIsBeingFreed)
{
    struct Row {
        char freeing;
        int posts;
    };
    // A patcher that answers "getfreed" with 1 silences the message, and one that answers 0 lets
    // it through once for the two attempts. The error code is the same in both cases.
    for (const Row row : {Row{1, 0}, Row{0, 1}}) {
        auto *p = keep(static_cast<Patcher *>(trq_object_alloc(patcher_class())));
        p->freeing = row.freeing;
        trq_gl_render *r = nullptr;
        {
            Loading loading(p);
            r = render("object_unknown");
        }
        kivtest::ConsoleMark mark;
        EXPECT_EQ(trq_gl_render_setup(r), TRQ_ERR_GENERIC);
        EXPECT_EQ(trq_gl_render_setup(r), TRQ_ERR_GENERIC);
        EXPECT_EQ(mark.count(kNoContext), row.posts) << "freeing " << int(row.freeing);
    }
    // without a patcher, or once it is gone: the error code, and nothing posted
    trq_gl_render *alone = render("object_unknown");
    trq_gl_render *orphan = nullptr;
    {
        // This patcher is not kept, since it is freed here by hand. That happens after the render
        // has been created with it, so the render must not ask the dead patcher at its later
        // set-up. Leaving the scope touches just the symbol.
        auto *gone = static_cast<Patcher *>(trq_object_alloc(patcher_class()));
        Loading loading(gone);
        orphan = render("object_unknown");
        trq_object_free(gone);
    }
    kivtest::ConsoleMark mark;
    EXPECT_EQ(trq_gl_render_setup(alone), TRQ_ERR_GENERIC);
    EXPECT_EQ(trq_gl_render_setup(orphan), TRQ_ERR_GENERIC);
    EXPECT_EQ(mark.count(kNoContext), 0);
}

TEST_F(CycleTest, AnObjectOfAnotherClassIsNoContextAtEveryAttempt)
{
    auto *p = keep(static_cast<Patcher *>(trq_object_alloc(patcher_class())));
    // The name does lead to an object, but to one that is neither a view nor a matrix.
    ASSERT_EQ(trq_object_register(p, sym("object_not_a_view")), 0);
    trq_gl_render *r = render("object_not_a_view");
    kivtest::ConsoleMark mark;
    EXPECT_EQ(trq_gl_render_setup(r), TRQ_ERR_GENERIC);
    EXPECT_EQ(trq_gl_render_setup(r), TRQ_ERR_GENERIC);
    // Unlike the message for a name that leads nowhere, this one is not held back after the first
    // time: two attempts post it twice.
    EXPECT_EQ(mark.count("trq.gl.render: object_not_a_view is not a valid context, it is a cycletest_patcher"), 2);
    EXPECT_EQ(trq_object_method_imp(r, sym("getcontextview"), 0), nullptr);
}

TEST_F(CycleTest, ANamedViewIsBoundByNameGetsItsSharedContextAndOutlivesTheRender)
{
    void *m = matrix("object_named_matrix", 8, 6);
    void *view = keep(trq_object_new_imp(sym("trq_gl_context_view_sketch"), 0));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(trq_object_method_imp(view, sym("attach"), 1, m), nullptr);
    ASSERT_EQ(trq_object_register(view, sym("object_named_view")), 0);
    trq_object_method_imp(view, sym("set_frame"), 4, word(0), word(0), word(8), word(6));
    // Some name other than "nothing", so that the change made by the binding can be seen.
    ASSERT_EQ(trq_attr_setsym(view, sym("shared_context"), sym("object_elsewhere")), 0);
    const kiv_atom_long views = trq_gl_context_view_count();
    // Made without the fixture's keep, because the test frees this render itself to see that the
    // view outlives it.
    trq_gl_render *r = make_render(sym("object_named_view"));
    ASSERT_EQ(send(r, "drawclients"), 0);
    EXPECT_EQ(trq_object_method_imp(r, sym("getcontextview"), 0), view);
    // The render was given a view and not a matrix, so it holds no destination matrix although the
    // view draws into one.
    EXPECT_EQ(r->dest_matrix, nullptr);
    EXPECT_EQ(trq_gl_context_view_count(), views) << "no view of its own";
    EXPECT_EQ(trq_attr_getsym(view, sym("shared_context")), sym("nothing")) << "set at the first binding";
    EXPECT_EQ(r->dest_width, 8) << "the size is the view's frame";
    EXPECT_EQ(r->dest_height, 6);

    // mouse events: only "mouse" and "mouseidle" reach the scenegraph
    struct Row {
        const char *event;
        int reached;
    };
    const Row rows[] = {{"mouse", 1}, {"mouseidle", 1}, {"mousewheel", 0}, {"keydown", 0}, {"mousedrag", 0}};
    auto *scene = static_cast<UiScene *>(trq_object_alloc(uiscene_class()));
    // The real scenegraph is remembered because the symbol is the path by which mouse events reach
    // it. Putting the counter in its place shows what the render passes on.
    kiv_object *real = r->bindsym->thing;
    r->bindsym->thing = &scene->header;
    for (const Row &row : rows) {
        // Reset for each row, so the expected number is that of one event alone.
        scene->do_ui = 0;
        trq_object_method_imp(view, sym("handle_mouse"), 4, sym(row.event), word(1), word(0), word(0));
        EXPECT_EQ(scene->do_ui, row.reached) << row.event;
    }
    // Restored before the counter is freed, or the symbol would point at a freed object when the
    // render is released.
    r->bindsym->thing = real;
    trq_object_free(scene);

    trq_object_free(r);
    EXPECT_EQ(trq_gl_context_view_count(), views);
    EXPECT_EQ(trq_object_findregistered(sym("object_named_view")), view) << "never freed by the render";
}

TEST_F(CycleTest, ADestinationNameOfAnyLengthHasAScenegraphOfItsOwn)
{
    // With the prefix of 11 characters, the two bound names agree in their first 302 characters
    // and differ after that. If a buffer cut them there or earlier, both renders would share one
    // scenegraph and each would draw the other's client.
    const std::string stem(290, 'n');
    const std::string a = stem + "_first_name", b = stem + "_other_name";
    ASSERT_GT(a.size(), 300u);
    matrix(sym(a.c_str()));
    matrix(sym(b.c_str()));
    trq_gl_render *ra = render(a.c_str());
    trq_gl_render *rb = render(b.c_str());
    client(a.c_str(), 0, 1);
    client(b.c_str(), 0, 2);
    EXPECT_EQ(std::string(ra->bindsym->name), "trq_r3nd3r_" + a);
    EXPECT_NE(trq_gl_render_getscenegraph(ra), trq_gl_render_getscenegraph(rb));
    EXPECT_EQ(send(ra, "drawclients"), 0);
    EXPECT_EQ(scenetest::drawn().ids, std::vector<kiv_int32>{1});
    // Without this the first render's client would still be in the list compared below.
    scenetest::drawn().ids.clear();
    EXPECT_EQ(send(rb, "drawclients"), 0);
    EXPECT_EQ(scenetest::drawn().ids, std::vector<kiv_int32>{2});
}

TEST_F(CycleTest, WhatTheViewAndTheMatrixTellChangesTheBinding)
{
    struct Row {
        const char *message;
        bool keeps_view;
        int presents; // presentations the message itself makes
    };
    // "clearbuffers" and "reshape" clear and present twice and keep the binding, and "swap"
    // changes nothing here. The last two make the render let go of the view but not of its name,
    // so it can find the view again.
    const Row rows[] = {{"clearbuffers", true, 2}, {"reshape", true, 2}, {"swap", true, 0},
                        {"dest_closing", false, 0}, {"willfree", false, 0}};
    void *m = matrix("object_told_matrix", 8, 6);
    void *view = keep(trq_object_new_imp(sym("trq_gl_context_view_sketch"), 0));
    ASSERT_EQ(trq_object_method_imp(view, sym("attach"), 1, m), nullptr);
    ASSERT_EQ(trq_object_register(view, sym("object_told")), 0);
    trq_gl_render *r = render("object_told");
    CountPresents presents;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.message);
        // Binds again after a row that dropped the view, and otherwise finds the binding in place.
        // The view is still registered, so the explicit name finds it.
        ASSERT_EQ(trq_gl_render_setup(r), 0);
        ASSERT_EQ(trq_object_method_imp(r, sym("getcontextview"), 0), view);
        // Set to zero after the set-up, since a new binding presents twice by itself and would be
        // counted with the message.
        presented() = 0;
        // The view is merely said to be going and is not freed, which is why "willfree" can be
        // sent and the view still be found afterwards.
        trq_object_notify(view, sym(row.message), nullptr);
        EXPECT_EQ(presented(), row.presents);
        EXPECT_EQ(trq_object_method_imp(r, sym("getcontextview"), 0) == view, row.keeps_view);
        EXPECT_EQ(trq_attr_getsym(r, sym("drawto")), sym("object_told")) << "an explicit name stays";
    }
    EXPECT_EQ(trq_object_findregistered(sym("object_told")), view);

    // the matrix of a private view asks for a reshape at the next set-up
    trq_gl_render *own = render("object_told_matrix");
    ASSERT_EQ(trq_gl_render_setup(own), 0);
    // The notice itself just sets a flag; the work waits for the next set-up, which clears the
    // flag again.
    trq_object_notify(m, sym("rebuilding"), nullptr);
    EXPECT_EQ(own->rebuild, 1);
    ASSERT_EQ(trq_gl_render_setup(own), 0);
    EXPECT_EQ(own->rebuild, 0);
}

TEST_F(CycleTest, HighResReachesTheViewAndUpdateclientsReachesTheClients)
{
    void *m = matrix("object_hires_matrix", 8, 6);
    void *view = keep(trq_object_new_imp(sym("trq_gl_context_view_sketch"), 0));
    ASSERT_EQ(trq_object_method_imp(view, sym("attach"), 1, m), nullptr);
    ASSERT_EQ(trq_object_register(view, sym("object_hires")), 0);
    trq_gl_render *r = render("object_hires");
    scenetest::Client *c = client("object_hires", 0, 4);
    ASSERT_EQ(trq_gl_render_setup(r), 0);
    // The render's default of 0 is passed to the view when it binds. Once bound, setting the
    // attribute reaches the view at once, without another set-up.
    EXPECT_EQ(trq_attr_getlong(view, sym("allow_hi_res")), 0) << "given at the binding";
    EXPECT_EQ(trq_attr_setlong(r, sym("high_res"), 1), 0);
    EXPECT_EQ(trq_attr_getlong(r, sym("high_res")), 1);
    EXPECT_EQ(trq_attr_getlong(view, sym("allow_hi_res")), 1);

    // The clients are handed the render and the size of its destination, so the render has to be
    // bound first for that size to be known.
    EXPECT_EQ(send(r, "updateclients"), 0);
    EXPECT_EQ(c->render, static_cast<void *>(r));
    EXPECT_EQ(c->dim[0], r->dest_width);
    EXPECT_EQ(c->dim[1], r->dest_height);
}
