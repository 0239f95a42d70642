// Cached box layers in a view: their pixel sizes and the zoom cap, the
// cache answer, invalidation across views, the background layer and the
// size cap past which a box paints without a layer.
#include <gtest/gtest.h>

#include <kiv/kiv_jbox.h>
#include <kiv/kiv_object.h>

#include "box_layer_view.h"
#include "box_test_view.h"
#include "boxes/box_paint.h"
#include "graphics/context/jgraphics_shared.h"
#include "graphics_test_util.h"
#include "kiv_test_env.h"

#include <cmath>
#include <limits>

namespace {

using namespace graphicstest;

// Starts, ends, paints, invalidates and removes named layers of boxes in a fresh patcher, then
// checks the layer entry, its surface size or the pixels of the view's image. A start hands out a
// context only when the layer has to be drawn again, and the tests end each such context before
// they paint the layer or ask for it again. A null answer therefore means either a good cache or a
// surface that could not be made, and the entry's surface tells the two apart.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

struct Layers : ::testing::Test {
    void *p = nullptr;
    void SetUp() override
    {
        // The kernel has to be up before a patcher can be made.
        kivtest::ensure_kernel();
        p = kivtest::new_patcher();
        ASSERT_NE(p, nullptr);
    }
    void TearDown() override { freeobject(p); }
    kiv_jbox *box(double w, double h)
    {
        char text[160];
        // Seventeen significant digits bring a double back unchanged from text, so a size such as
        // 16385 or 0.5 reaches the box exactly.
        std::snprintf(text, sizeof text, "@kivclass newobj @text \"t\" @patching_rect 0 0 %.17g %.17g", w, h);
        auto *b = static_cast<kiv_jbox *>(box_from(p, text));
        EXPECT_NE(b, nullptr);
        return b;
    }
};

void fill_red(kiv_jgraphics *g)
{
    jgraphics_set_source_rgba(g, 1, 0, 0, 1);
    jgraphics_paint(g);
}

// At zoom 6 the layer is drawn at 4, so 100 x 20 units become 400 x 80 pixels, while the entry
// still records the view's 6.
TEST_F(Layers, AboveZoomFourTheLayerKeepsZoomFourAndIsScaledBack)
{
    kiv_jbox *b = box(100, 20);
    LayerCanvas c(p, 200, 60, 6.0);
    // Width and height 0 stand for the box's own size, here 100 x 20.
    kiv_jgraphics *lg = jbox_start_layer(b, c.view, S("mine"), 0, 0);
    ASSERT_NE(lg, nullptr);
    kiv::boxes::BoxLayer *l = c.view->find(b, "mine");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(l->surface), 400);
    EXPECT_EQ(jgraphics_image_surface_get_height(l->surface), 80);
    EXPECT_EQ(l->effzoom, 4.0);
    EXPECT_EQ(l->zoom, 6.0);
    fill_red(lg);
    EXPECT_EQ(jbox_end_layer(b, c.view, S("mine")), 0);
    // The first end gave up the layer's context, so a second one is an error and not a silent
    // success.
    EXPECT_EQ(jbox_end_layer(b, c.view, S("mine")), KIV_ERR_GENERIC); // no context left
    // painted back into 100 x 20 units of the (unzoomed) view context
    ASSERT_EQ(jbox_paint_layer(b, c.view, S("mine"), 0, 0), 0);
    EXPECT_EQ(pixel(c.surface, 0, 0), 0xffff0000u);
    EXPECT_EQ(pixel(c.surface, 99, 19), 0xffff0000u);
    // Painted without scaling back, the 400 x 80 layer would cover this pixel and the one below
    // the box.
    EXPECT_EQ(pixel(c.surface, 101, 10) >> 24, 0u);
    EXPECT_EQ(pixel(c.surface, 50, 21) >> 24, 0u);
}

// The size is units times capped zoom times device scale, with the fraction dropped: 30 x 10 at
// scale 2 gives 60 x 20, 33 x 9 at zoom 0.5 gives 16.5 x 4.5 and so 16 x 4, and 10 at zoom 8
// counts as zoom 4 and gives 40.
TEST_F(Layers, PixelSizesFollowZoomAndDeviceScale)
{
    struct Case {
        double zoom, scale, w, h;
        int pw, ph;
    } cases[] = {
        {1.0, 1.0, 100, 20, 100, 20}, {2.0, 1.0, 100, 20, 200, 40}, {1.0, 2.0, 30, 10, 60, 20},
        {0.5, 1.0, 33, 9, 16, 4},     {8.0, 1.0, 10, 10, 40, 40},
    };
    for (const Case &k : cases) {
        kiv_jbox *b = box(k.w, k.h);
        LayerCanvas c(p, 10, 10, k.zoom);
        // Set before the start, which is when the surface gets its size.
        c.view->devicescale = k.scale;
        ASSERT_NE(jbox_start_layer(b, c.view, S("l"), 0, 0), nullptr) << k.zoom;
        kiv::boxes::BoxLayer *l = c.view->find(b, "l");
        EXPECT_EQ(jgraphics_image_surface_get_width(l->surface), k.pw) << k.zoom << " " << k.scale;
        EXPECT_EQ(jgraphics_image_surface_get_height(l->surface), k.ph) << k.zoom << " " << k.scale;
        jbox_end_layer(b, c.view, S("l"));
        freeobject(b);
    }
}

TEST_F(Layers, AGoodLayerAnswersNullUntilInvalidatedOrResized)
{
    kiv_jbox *b = box(40, 20);
    LayerCanvas c(p, 10, 10);
    ASSERT_NE(jbox_start_layer(b, c.view, S("l"), 0, 0), nullptr);
    jbox_end_layer(b, c.view, S("l"));
    EXPECT_EQ(jbox_start_layer(b, c.view, S("l"), 0, 0), nullptr); // the cache is good
    // The explicit 40 x 20 equals the box's own size used above, so the cache still holds.
    EXPECT_EQ(jbox_start_layer(b, c.view, S("l"), 40, 20), nullptr);
    EXPECT_NE(jbox_start_layer(b, c.view, S("l"), 41, 20), nullptr); // another size
    jbox_end_layer(b, c.view, S("l"));
    EXPECT_EQ(jbox_invalidate_layer(b, c.view, S("l")), 0);
    // The size is the same as before, so only the invalidation can have caused this new context.
    EXPECT_NE(jbox_start_layer(b, c.view, S("l"), 41, 20), nullptr);
    jbox_end_layer(b, c.view, S("l"));
    // the layer's own "invalidate" message
    object_method(c.view->find(b, "l"), S("invalidate"));
    EXPECT_NE(jbox_start_layer(b, c.view, S("l"), 41, 20), nullptr);
    jbox_end_layer(b, c.view, S("l"));
    // removing deletes the entry; invalidating a missing layer answers -1
    EXPECT_EQ(jbox_remove_layer(b, c.view, S("l")), 0);
    EXPECT_EQ(c.view->find(b, "l"), nullptr);
    // The view still has a table for the box; it is the layer in it that is gone.
    EXPECT_EQ(jbox_invalidate_layer(b, c.view, S("l")), KIV_ERR_GENERIC);
    // null arguments
    EXPECT_EQ(jbox_start_layer(nullptr, c.view, S("l"), 0, 0), nullptr);
    EXPECT_EQ(jbox_start_layer(b, nullptr, S("l"), 0, 0), nullptr);
    EXPECT_EQ(jbox_start_layer(b, c.view, nullptr, 0, 0), nullptr);
    EXPECT_EQ(jbox_paint_layer(b, c.view, S("none"), 0, 0), KIV_ERR_GENERIC);
    EXPECT_EQ(jbox_invalidate_layer(nullptr, c.view, S("l")), KIV_ERR_GENERIC);
}

TEST_F(Layers, InvalidationWithoutAViewReachesEveryView)
{
    kiv_jbox *b = box(40, 20);
    // The second canvas is appended behind the first and becomes its nextview, so a call without a
    // view has two to reach.
    LayerCanvas one(p, 10, 10), two(p, 10, 10, 2.0);
    ASSERT_EQ(jpatcher_get_firstview(p), one.view);
    for (LayerCanvas *c : {&one, &two}) {
        ASSERT_NE(jbox_start_layer(b, c->view, S("l"), 0, 0), nullptr);
        jbox_end_layer(b, c->view, S("l"));
        EXPECT_EQ(c->view->find(b, "l")->invalid, 0);
    }
    EXPECT_EQ(jbox_invalidate_layer(b, nullptr, S("l")), 0);
    EXPECT_EQ(one.view->find(b, "l")->invalid, 1);
    EXPECT_EQ(two.view->find(b, "l")->invalid, 1);
    // a null name invalidates every layer of the box in every view
    for (LayerCanvas *c : {&one, &two}) {
        // Redraws both layers so they are good again; otherwise the flags left by the first
        // invalidation would satisfy the checks below.
        jbox_start_layer(b, c->view, S("l"), 0, 0);
        jbox_end_layer(b, c->view, S("l"));
    }
    jbox_invalidate_layer(b, nullptr, nullptr);
    EXPECT_EQ(one.view->find(b, "l")->invalid, 1);
    EXPECT_EQ(two.view->find(b, "l")->invalid, 1);
    // Removal without a view also reaches both tables.
    jbox_remove_layer(b, nullptr, S("l"));
    EXPECT_EQ(one.view->find(b, "l"), nullptr);
    EXPECT_EQ(two.view->find(b, "l"), nullptr);
}

// The cap counts pixels after zoom: 4096 units at zoom 4 are exactly 16384 and pass, 4097 are
// 16388 and fail. Half a unit at zoom 1 leaves no whole pixel, so it makes no surface either.
TEST_F(Layers, SizesPastTheCapOrNotANumberMakeNoSurface)
{
    // NaN compares false with any bound, so a plain "larger than the cap" test would let it
    // through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double zoom, w, h;
        bool made;
    } cases[] = {
        {1.0, 16384, 2, true}, {1.0, 16385, 2, false}, {4.0, 4096, 2, true}, {4.0, 4097, 2, false},
        {1.0, 1e6, 20, false}, {8.0, 1e6, 20, false}, {1.0, 1e300, 1e300, false}, {1.0, nan, 20, false},
        {1.0, 20, inf, false}, {1.0, -5, 20, false}, {1.0, 0.5, 20, false},
    };
    kiv_jbox *b = box(10, 10);
    for (const Case &k : cases) {
        LayerCanvas c(p, 10, 10, k.zoom);
        kiv_jgraphics *lg = jbox_start_layer(b, c.view, S("l"), k.w, k.h);
        EXPECT_EQ(lg != nullptr, k.made) << k.w << " x " << k.h << " at " << k.zoom;
        kiv::boxes::BoxLayer *l = c.view->find(b, "l");
        // The entry exists even when no surface was made; only its surface pointer is null.
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->surface != nullptr, k.made);
        if (lg)
            jbox_end_layer(b, c.view, S("l"));
        else
            EXPECT_EQ(jbox_paint_layer(b, c.view, S("l"), 0, 0), KIV_ERR_GENERIC);
    }
    // the cap is the surfaces' own
    const kiv_int32 cap = jgraphics_image_surface_get_size_cap();
    // The cap is global to all image surfaces and is put back at the end. The checks in between
    // are EXPECTs, so a failure does not skip that.
    jgraphics_image_surface_set_size_cap(100);
    LayerCanvas c(p, 10, 10);
    EXPECT_EQ(jbox_start_layer(b, c.view, S("l"), 101, 2), nullptr);
    // The refusal just before does not stick: the same layer gets its surface once the size fits.
    EXPECT_NE(jbox_start_layer(b, c.view, S("l"), 100, 2), nullptr);
    jbox_end_layer(b, c.view, S("l"));
    jgraphics_image_surface_set_size_cap(cap);
}

TEST_F(Layers, TheBackgroundLayerComesOnlyWithAVisibleFill)
{
    struct Case {
        double alpha;
        bool layer;
    } cases[] = {{1.0, true}, {0.5, true}, {0.0, false}};
    for (const Case &k : cases) {
        kiv_jbox *b = box(40, 20);
        // With background drawing switched on, the alpha of the fill is all that differs between
        // the cases.
        b->b_drawsbackground = 1;
        kiv_jrgba bg{0, 0, 1, k.alpha};
        object_attr_setcolor(b, S("bgcolor"), &bg);
        LayerCanvas c(p, 60, 40);
        kiv::boxes::BoxPaintState st;
        kiv::boxes::box_paint_in_view(b, c.view, c.view->g, st);
        // The lookup adds no entry, so a null here means that painting never asked for a
        // background layer.
        EXPECT_EQ(c.view->find(b, "#bglayer") != nullptr, k.layer) << k.alpha;
        freeobject(b);
    }
}

TEST_F(Layers, ABoxTooLargeForALayerPaintsItsBackgroundDirectly)
{
    // A million pixels wide at zoom 1 is far past the surface cap, while the part inside the 60 x
    // 40 image can still be drawn.
    kiv_jbox *b = box(1e6, 20);
    b->b_drawsbackground = 1;
    kiv_jrgba bg{0, 1, 0, 1};
    object_attr_setcolor(b, S("bgcolor"), &bg);
    LayerCanvas c(p, 60, 40);
    kiv::boxes::BoxPaintState st;
    kiv::boxes::box_paint_in_view(b, c.view, c.view->g, st);
    kiv::boxes::BoxLayer *l = c.view->find(b, "#bglayer");
    ASSERT_NE(l, nullptr);
    // The start was tried and failed, which is the condition for painting straight into the view.
    EXPECT_EQ(l->surface, nullptr);
    // the object box paints its own fill in "bgcolor" over the background
    EXPECT_EQ(pixel(c.surface, 30, 10) & 0x00ff00u, 0x00ff00u);
}

} // namespace
