// The frame of a box group in a view: its tint after the editing
// background, three times as opaque raised, its two layers, and a fade that
// outlives its view.
#include "../patcher/document_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_patcher.h>

#include "patcherview/sizing_testing.h"

#include <string>
#include <vector>

using namespace dtest;

namespace {

// The patcher, its surface and the frame round two of its boxes. They start null and are made by
// open, so a test picks its background before anything exists.
struct GroupFrame : DocTest {
    void *p = nullptr;
    kiv_surface_test *s = nullptr;
    kiv_groupframe_test *f = nullptr;
    void SetUp() override
    {
        DocTest::SetUp();
        kiv_surface_test_set_fadetime(0);
    }
    void TearDown() override
    {
        // Freed in the reverse of the order open makes them: the frame, then the surface it is on,
        // then the patcher.
        kiv_groupframe_test_free(f);
        kiv_surface_test_free(s);
        if (p)
            freeobject(p);
        // The fade time is a setting shared between tests, so the 200 of the last test is put back
        // to 0 here.
        kiv_surface_test_set_fadetime(0);
    }
    // bg is the inside of a JSON list, the colour's channels separated by commas, as in "1.0, 1.0,
    // 1.0, 1.0".
    void open(const char *bg)
    {
        p = from_text(document_json({box_json("a", "+ 1", 100, 100), box_json("b", "+ 2", 300, 200)}, {},
                                    std::string(", \"editing_bgcolor\" : [ ") + bg + " ]"));
        ASSERT_NE(p, nullptr);
        s = kiv_surface_test_new(p, 800, 600, 0, 0);
        std::vector<kiv_atom> a(2);
        atom_setobj(&a[0], jpatcher_getboxbyid(p, S("a")));
        atom_setobj(&a[1], jpatcher_getboxbyid(p, S("b")));
        f = kiv_groupframe_test_new(s, 2, a.data());
    }
};

// The colour is packed with alpha in the top eight bits, then red, green and blue.
unsigned alpha(unsigned argb)
{
    return argb >> 24;
}

TEST_F(GroupFrame, TheTintFollowsTheEditingBackgroundAndRaisedIsThreeTimesAsOpaque)
{
    struct {
        const char *bg;
        unsigned rgbLowered; // the colour's own channels, lowered
        bool dark;
    } cases[] = {{"1.0, 1.0, 1.0, 1.0", 0, true}, {"0.0, 0.0, 0.0, 1.0", 0, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bg);
        open(c.bg);
        const unsigned lowered = kiv_groupframe_test_colour(f);
        kiv_groupframe_test_raise(f, 1);
        const unsigned raised = kiv_groupframe_test_colour(f);
        // Opacity is stored in a byte: 0.25 of 255 is 63.75, rounded to 64, and 0.75 of 255 is
        // 191.25, rounded to 191. The factor of three is thus exact for the fractions but not for
        // the bytes.
        EXPECT_EQ(alpha(lowered), 64u); // 0.25
        EXPECT_EQ(alpha(raised), 191u); // 0.75, three times as opaque
        const unsigned red = (raised >> 16) & 0xff;
        if (c.dark)
            EXPECT_LT(red, 0x80u) << "black-tinted on white";
        else
            EXPECT_GT(red, 0x80u) << "white-tinted on black";
        // Raising changes the alpha alone; the colour channels stay as they were.
        EXPECT_EQ(raised & 0xffffff, lowered & 0xffffff);
        // painted: the frame's top edge, away from the handles
        kiv_groupframe_test_raise(f, 0);
        const unsigned pl = kiv_groupframe_test_pixel(f, 30, 5);
        kiv_groupframe_test_raise(f, 1);
        const unsigned pr = kiv_groupframe_test_pixel(f, 30, 5);
        if (c.dark) {
            EXPECT_LT((pr >> 8) & 0xff, (pl >> 8) & 0xff) << std::hex << pl << " " << pr;
            EXPECT_LT((pl >> 8) & 0xff, 0xffu) << "the lowered frame shows too";
        }
        // Run by hand so that the next background starts from nothing. The pointers are then
        // cleared, because the test framework calls TearDown again after the last case and would
        // otherwise free the same objects twice.
        TearDown();
        f = nullptr;
        s = nullptr;
        p = nullptr;
    }
}

TEST_F(GroupFrame, ShownOnTheOverlayLayerRaisedThereLoweredOnTheInspectorLayer)
{
    open("1.0, 1.0, 1.0, 1.0");
    int hl = -1;
    // The hook answers 0 for a frame on no layer, 1 for the overlay layer and 2 for the inspector
    // layer. A frame just shown goes to the overlay layer, and the later raise(f, 0) is what takes
    // it to the other.
    EXPECT_EQ(kiv_groupframe_test_layer(f, &hl), 0) << "not shown yet";
    kiv_groupframe_test_show(f);
    EXPECT_EQ(kiv_groupframe_test_layer(f, &hl), 1);
    kiv_groupframe_test_raise(f, 1);
    EXPECT_EQ(kiv_groupframe_test_layer(f, &hl), 1);
    EXPECT_EQ(hl, 1);
    kiv_groupframe_test_raise(f, 0);
    EXPECT_EQ(kiv_groupframe_test_layer(f, &hl), 2);
    EXPECT_EQ(hl, 0);
    kiv_groupframe_test_fade(f);
    EXPECT_EQ(kiv_groupframe_test_layer(f, &hl), 0) << "with no fade time it leaves at once";
}

TEST_F(GroupFrame, AFadeOutlivingItsViewAndTheViewGoingFirstAreClean)
{
    open("1.0, 1.0, 1.0, 1.0");
    kiv_groupframe_test_show(f);
    // Set after the frame is shown and before it fades, so that the fade is still running when the
    // surface is freed.
    kiv_surface_test_set_fadetime(200);
    kiv_groupframe_test_fade(f);
    // the view closes mid-fade
    kiv_surface_test_free(s);
    s = nullptr;
    // Pumping for 300 goes past the fade time of 200, so the end of the fade falls after the
    // surface has gone.
    kiv_groupframe_test_pump(300);
    // and the frame goes after its view
    kiv_groupframe_test_free(f);
    f = nullptr;
    // There is no value to compare; the test passes by getting this far.
    SUCCEED();
}

} // namespace
