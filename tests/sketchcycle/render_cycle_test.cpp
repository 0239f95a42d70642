// The render cycle into matrix destinations: the double clear-and-present of
// a new binding, erase with trails, drawing by layer, the conversions, and a
// nested set-up.
#include <GL/gl.h>

#include <kiv/kiv_atomarray.h>

#include <cmath>

#include "atom_floats.h"
#include "cycle_test_util.h"

using namespace cycletest;

namespace {

// The starting values mark a probe that was not filled: -1 lies outside the 0 to 1 of window
// depth, so a client that was not drawn fails the depth checks.
struct Probe {
    float colour[4] = {0, 0, 0, 0};
    float depth = -1;
};

// What the frame holds at its centre while a client draws.
Probe probe_at_centre()
{
    // glReadPixels reads whatever context is current, so this is called from a client's draw
    // action, while the render has its frame set up. Pixel (32, 24) is the centre of the fixture's
    // default 64 by 48 matrix.
    Probe p;
    glReadPixels(32, 24, 1, 1, GL_RGBA, GL_FLOAT, p.colour);
    glReadPixels(32, 24, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &p.depth);
    return p;
}

// Reading frees the array the atom holds, so each answer can be read once. After that the atom may
// be filled again by the next call without a leak.
std::vector<float> point_of(const kiv_atom &rv)
{
    return floats_of(rv);
}

} // namespace

TEST_F(CycleTest, TheFirstDrawingAfterBindingClearsAndPresentsTwiceAndSwapLeavesTheEraseColour)
{
    void *m = matrix("cycle_first");
    CountPresents presents;
    trq_gl_render *r = render("cycle_first");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(presented(), 0);
    EXPECT_EQ(send(r, "drawclients"), 0);
    EXPECT_EQ(presented(), 2) << "a new binding clears and presents twice";
    EXPECT_EQ(send(r, "drawclients"), 0);
    EXPECT_EQ(presented(), 2) << "only a new binding does";
    EXPECT_EQ(send(r, "swap"), 0);
    EXPECT_EQ(presented(), 3);
    EXPECT_EQ(r->dest_width, 64);
    EXPECT_EQ(r->dest_height, 48);
    int wrong = 0;
    // Each cell is alpha, red, green, blue: the default erase colour 0.2 becomes 0.2 * 255 = 51,
    // and alpha 1 becomes 255. Counting the wrong cells gives one failure instead of up to 3072.
    for (kiv_int32 y = 0; y < 48; y++)
        for (kiv_int32 x = 0; x < 64; x++)
            if (cell(m, x, y) != std::vector<int>{255, 51, 51, 51})
                wrong++;
    EXPECT_EQ(wrong, 0) << "cell (0, 0) is " << cell(m, 0, 0)[0] << " " << cell(m, 0, 0)[1] << " "
                        << cell(m, 0, 0)[2] << " " << cell(m, 0, 0)[3];
}

TEST_F(CycleTest, EraseBelowFullAlphaBlendsTheColourAndClearsOnlyDepth)
{
    struct Row {
        float alpha;
        float colour; // expected red at the centre after the erase
    };
    // The centre starts white, so alpha 0.25 leaves 0.25 * 0.2 + 0.75 * 1.0 = 0.8. Alpha 1
    // replaces the colour with 0.2, and 1.5 has to act as full alpha: used as a blend factor it
    // would give 0.3 - 0.5 = -0.2.
    const Row rows[] = {{0.25f, 0.8f}, {1.0f, 0.2f}, {1.5f, 0.2f}};
    matrix("cycle_erase");
    trq_gl_render *r = render("cycle_erase");
    client("cycle_erase", 1, 7);
    ASSERT_EQ(send(r, "drawclients"), 0); // binds
    // the render's own state reaches GL at every set-up: without depth
    // testing the trails quad covers the nearer picture (below, with it on)
    ASSERT_EQ(trq_attr_setlong(r, sym("depth_enable"), 0), 0);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.alpha);
        // The client paints the frame white at depth 0.3, which gives the erase both a colour and
        // a depth to change. The clear depth is context state that outlasts this action, so it
        // goes back to 1.0 before anything else clears.
        scenetest::drawn().actions[7] = [] {
            glClearColor(1, 1, 1, 1);
            glClearDepth(0.3);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glClearDepth(1.0);
        };
        ASSERT_EQ(send(r, "drawclients"), 0);
        Probe white;
        // This draw checks the premise that a bound render's drawing does not erase the frame by
        // itself. The action holds a reference to a local, so it has to be replaced before the
        // next draw that follows the local's scope; the next row and the part after the loop both
        // do so first.
        scenetest::drawn().actions[7] = [&white] { white = probe_at_centre(); };
        ASSERT_EQ(send(r, "drawclients"), 0);
        EXPECT_NEAR(white.colour[0], 1.0f, 0.01f);
        EXPECT_NEAR(white.depth, 0.3f, 0.01f);
        const float erase[4] = {0.2f, 0.2f, 0.2f, row.alpha};
        ASSERT_EQ(trq_attr_setfloat_array(r, sym("erase_color"), 4, erase), 0);
        ASSERT_EQ(send(r, "erase"), 0);
        Probe after;
        scenetest::drawn().actions[7] = [&after] { after = probe_at_centre(); };
        ASSERT_EQ(send(r, "drawclients"), 0);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(after.colour[i], row.colour, 0.01f) << "component " << i;
        EXPECT_NEAR(after.depth, 1.0f, 0.001f) << "depth is cleared in every case";
        EXPECT_FLOAT_EQ(r->erase_color[3], row.alpha) << "the erase keeps the colour's alpha";
    }
    // With depth testing on, the trails quad is tested against the 0.3 that the picture left and
    // loses, so red stays 1.0 and not 0.8. Depth still ends at 1.0, so the quad has to be drawn
    // before the erase clears depth.
    ASSERT_EQ(trq_attr_setlong(r, sym("depth_enable"), 1), 0);
    scenetest::drawn().actions[7] = [] {
        glClearColor(1, 1, 1, 1);
        glClearDepth(0.3);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glClearDepth(1.0);
    };
    ASSERT_EQ(send(r, "drawclients"), 0);
    const float trail[4] = {0.2f, 0.2f, 0.2f, 0.25f};
    ASSERT_EQ(trq_attr_setfloat_array(r, sym("erase_color"), 4, trail), 0);
    ASSERT_EQ(send(r, "erase"), 0);
    Probe kept;
    scenetest::drawn().actions[7] = [&kept] { kept = probe_at_centre(); };
    ASSERT_EQ(send(r, "drawclients"), 0);
    EXPECT_NEAR(kept.colour[0], 1.0f, 0.01f) << "a picture nearer than the trails quad keeps its colour";
    EXPECT_NEAR(kept.depth, 1.0f, 0.001f);
}

TEST_F(CycleTest, DrawclientsWithALayerDrawsOnlyThatLayer)
{
    struct Row {
        std::vector<kiv_atom> atoms;
        std::vector<kiv_int32> drawn;
    };
    // Each client's id equals its layer, so the list of ids shows the layers and their order.
    // Without atoms both are drawn, lower layer first; layer 2 has no client, which is no error
    // but draws nothing.
    const Row rows[] = {{{along(3)}, {3}}, {{}, {1, 3}}, {{along(1)}, {1}}, {{along(2)}, {}}};
    matrix("cycle_layers");
    trq_gl_render *r = render("cycle_layers");
    client("cycle_layers", 1, 1);
    client("cycle_layers", 3, 3);
    for (const Row &row : rows) {
        // The ids pile up over draws, so each row starts from an empty list.
        scenetest::drawn().ids.clear();
        EXPECT_EQ(send(r, "drawclients", row.atoms), 0);
        EXPECT_EQ(scenetest::drawn().ids, row.drawn) << row.atoms.size() << " atoms";
    }
}

TEST_F(CycleTest, TheConversionsUseTheOriginAndItsWindowDepth)
{
    matrix("cycle_convert");
    trq_gl_render *r = render("cycle_convert");
    kiv_atom rv{};
    ASSERT_EQ(trq_object_method_typed(r, sym("worldtoscreen"), 0, nullptr, &rv), 0);
    const std::vector<float> origin = point_of(rv);
    ASSERT_EQ(origin.size(), 3u);
    EXPECT_NEAR(origin[0], 32.0f, 0.01f) << "the origin is at the viewport's centre";
    EXPECT_NEAR(origin[1], 24.0f, 0.01f);

    // Two atoms leave z out and three give it. Passing the origin's window depth as the third must
    // lead to the same world point.
    kiv_atom xy[2] = {afloat(10), afloat(20)};
    ASSERT_EQ(trq_object_method_typed(r, sym("screentoworld"), 2, xy, &rv), 0);
    const std::vector<float> world = point_of(rv);
    kiv_atom xyz[3] = {afloat(10), afloat(20), afloat(origin[2])};
    ASSERT_EQ(trq_object_method_typed(r, sym("screentoworld"), 3, xyz, &rv), 0);
    const std::vector<float> given = point_of(rv);
    ASSERT_EQ(world.size(), 3u);
    ASSERT_EQ(given.size(), 3u);
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(world[i], given[i], 1e-4f) << "a missing z is the origin's depth, component " << i;

    // The way back: the world point found for screen (10, 20) has to return to (10, 20) at the
    // origin's depth.
    kiv_atom back[3] = {afloat(world[0]), afloat(world[1]), afloat(world[2])};
    ASSERT_EQ(trq_object_method_typed(r, sym("worldtoscreen"), 3, back, &rv), 0);
    const std::vector<float> screen = point_of(rv);
    ASSERT_EQ(screen.size(), 3u);
    EXPECT_NEAR(screen[0], 10.0f, 0.01f);
    EXPECT_NEAR(screen[1], 20.0f, 0.01f);
    EXPECT_NEAR(screen[2], origin[2], 1e-4f);

    // no destination: the entry fails and nothing is answered
    trq_gl_render *lost = render("cycle_convert_nowhere");
    // The atom starts empty, so an answer written in spite of the failure would show in its type.
    // Both functions are called directly, so that their own error code is what gets compared.
    kiv_atom none{};
    EXPECT_EQ(trq_gl_render_worldtoscreen(lost, sym("worldtoscreen"), 0, nullptr, &none), trq_err(-1));
    EXPECT_EQ(trq_gl_render_screentoworld(lost, sym("screentoworld"), 0, nullptr, &none), trq_err(-1));
    EXPECT_EQ(atom_gettype(&none), KIV_A_END) << "no answer";
}

TEST_F(CycleTest, ANestedSetupFromANotificationAnswersZeroAndDoesNothing)
{
    matrix("cycle_nested");
    CountPresents presents;
    trq_gl_render *r = render("cycle_nested");
    // Kept after the render, the observer is freed before it, as TearDown goes through the list
    // backwards. Its action refers to locals of this test and must not run once the test body has
    // ended.
    Observer *o = keep(observe(r));
    // An error code to begin with, so the later check for null fails if the nested call was not
    // made. The -1 counts serve the same end.
    void *nested = reinterpret_cast<void *>(TRQ_ERR_GENERIC);
    int presented_before = -1, presented_after = -1;
    (*o->on)["init"] = [&] {
        presented_before = presented();
        nested = trq_object_method_imp(r, sym("setup"), 0);
        presented_after = presented();
    };
    EXPECT_EQ(trq_object_method_imp(r, sym("setup"), 0), nullptr);
    EXPECT_EQ((*o->told)["init"], 1) << "a new binding tells init once";
    EXPECT_EQ(nested, nullptr);
    // Both presentations are already made when "init" is told, so the observer sees a binding that
    // has been cleared.
    EXPECT_EQ(presented_before, 2);
    EXPECT_EQ(presented_after, 2) << "the nested set-up presents nothing";
    EXPECT_EQ(r->in_setup, 0);
    EXPECT_EQ(trq_object_method_imp(r, sym("setup"), 0), nullptr);
    EXPECT_EQ((*o->told)["init"], 1) << "a bound render tells init no more";
    EXPECT_EQ(presented(), 2);
}
