// Drawing contexts: creation over images and views, counting, the state
// table through save and restore, the toolkit's own saves, groups and their
// surfaces, and patterns.
#include <gtest/gtest.h>

#include <kiv/kiv_jgraphics.h>

#include "graphics/context/jgraphics_internal.h"
#include "graphics_test_util.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace {

using namespace graphicstest;





TEST(Context, CreateWithoutATargetMakesAPrivateOne)
{
    // Reports which objects have been freed, by pointer, so the test can ask about a surface after
    // it is gone without touching it.
    FreedLog log;
    kiv_jgraphics *g = jgraphics_create(nullptr);
    ASSERT_NE(g, nullptr);
    kiv_jsurface *t = jgraphics_get_target(g);
    // Frees logged up to here are dropped, so the has(t) at the end can only answer for a free
    // that happened later.
    log.clear();
    EXPECT_EQ(jgraphics_image_surface_get_width(t), 1);
    EXPECT_EQ(kiv_graphics_test_surface_uses(t), 2u); // the context and its state
    // With no group pushed, the group target is the target itself.
    EXPECT_EQ(jgraphics_get_group_target(g), t);
    kiv_jsurface *d = filled(1, 1, {1, 0, 0, 1});
    jgraphics_image_surface_draw(g, d, {0, 0, 1, 1}, {0, 0, 1, 1});
    // Pixels read as 0xAARRGGBB, so opaque red is FF, FF, 00, 00.
    EXPECT_EQ(pixel(t, 0, 0), 0xFFFF0000u);
    jgraphics_destroy(g);
    EXPECT_TRUE(log.has(t));
    jgraphics_surface_destroy(d);
}

TEST(Context, ReferenceAndDestroy)
{
    kiv_jsurface *s = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 8, 8);
    kiv_jgraphics *g = jgraphics_create(s);
    EXPECT_EQ(kiv_graphics_test_surface_uses(s), 3u); // the caller's, the context's, the state's
    EXPECT_EQ(jgraphics_reference(g), g);
    jgraphics_destroy(g);
    // The create and the reference made two counts, so one destroy leaves one and the context must
    // still work for the save below.
    EXPECT_EQ(state_of(g).refs, 1u); // still usable
    jgraphics_save(g);
    EXPECT_EQ(kiv_graphics_test_surface_uses(s), 3u); // a save changes no count
    jgraphics_destroy(g); // a saved state dies with it
    EXPECT_EQ(kiv_graphics_test_surface_uses(s), 1u);
    jgraphics_surface_destroy(s);
    // Destroying a null context is allowed and does nothing.
    jgraphics_destroy(nullptr);
}

TEST(Context, ZoomScalesTheDeviceTransform)
{
    kiv_jsurface *s = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 40, 40);
    // The zoom goes into the device transform, apart from the user matrix that translate and
    // rotate change.
    kiv_jgraphics *g = jgraphics_create_zoomed(s, 2.0);
    kiv_graphics_test_state st = state_of(g);
    EXPECT_EQ(st.device.xx, 2.0);
    EXPECT_EQ(st.device.yy, 2.0);
    EXPECT_EQ(st.device.x0, 0.0);
    kiv_jsurface *d = filled(1, 1, {0, 1, 0, 1});
    // At zoom 2 the unit square at (10, 10) covers device pixels 20 and 21 on both axes. Pixel 22
    // is just past it, and pixel (10, 10) would be green if the zoom had been ignored.
    jgraphics_image_surface_draw(g, d, {0, 0, 1, 1}, {10, 10, 1, 1});
    EXPECT_EQ(pixel(s, 20, 20), 0xFF00FF00u);
    EXPECT_EQ(pixel(s, 21, 21), 0xFF00FF00u);
    EXPECT_EQ(pixel(s, 22, 22), 0u);
    EXPECT_EQ(pixel(s, 10, 10), 0u);
    jgraphics_surface_destroy(d);
    jgraphics_destroy(g);
    jgraphics_surface_destroy(s);
}

TEST(Context, FirstStateDefaults)
{
    // No setter is called before the snapshot, so these are the values a context starts with.
    kiv_jgraphics *g = jgraphics_create(nullptr);
    kiv_graphics_test_state st = state_of(g);
    EXPECT_EQ(st.line_width, 1.0);
    EXPECT_EQ(st.line_cap, 0);
    EXPECT_EQ(st.line_join, 0);
    EXPECT_EQ(st.fill_rule, 0);
    EXPECT_EQ(st.dash_count, 0);
    // The default source is opaque black, written as ARGB.
    EXPECT_EQ(st.source_colour, 0xFF000000u);
    ASSERT_NE(st.source, nullptr);
    EXPECT_EQ(jgraphics_pattern_get_type(st.source), KIV_JGRAPHICS_PATTERN_TYPE_SOLID);
    // The first state holds the sole reference to its source, so the pattern has no other holder
    // to outlive the context.
    EXPECT_EQ(kiv_graphics_test_pattern_refs(st.source), 1u);
    EXPECT_EQ(st.user.xx, 1.0);
    EXPECT_EQ(st.inverse.yy, 1.0);
    EXPECT_GT(st.font_height, 0.0);
    EXPECT_EQ(st.saved, 0);
    EXPECT_EQ(st.path_length, 0);
    jgraphics_destroy(g);
}

// One row per field of the state: change it after a save, check the change
// took, restore, and find the saved value back with the path untouched.
TEST(Context, EveryStateFieldComesBackOnRestore)
{
    // One surface serves every context made in the loop. Its use count must be back to 1 at the
    // end, which shows that no context, saved or current, kept a use of it.
    kiv_jsurface *s = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 50, 50);
    // The same comparison is used twice: it must fail after the change and hold after the restore.
    // A setter that does nothing therefore fails the test, where a check after the restore alone
    // would pass it.
    struct Row {
        const char *field;
        std::function<void(kiv_jgraphics *)> change;
        std::function<bool(const kiv_graphics_test_state &, const kiv_graphics_test_state &)> same;
    } rows[] = {
        {"line width", [](kiv_jgraphics *g) { jgraphics_set_line_width(g, 7.5); },
         [](auto &a, auto &b) { return a.line_width == b.line_width; }},
        {"cap", [](kiv_jgraphics *g) { jgraphics_set_line_cap(g, 2); },
         [](auto &a, auto &b) { return a.line_cap == b.line_cap; }},
        {"join", [](kiv_jgraphics *g) { jgraphics_set_line_join(g, 1); },
         [](auto &a, auto &b) { return a.line_join == b.line_join; }},
        {"fill rule", [](kiv_jgraphics *g) { jgraphics_set_fill_rule(g, 1); },
         [](auto &a, auto &b) { return a.fill_rule == b.fill_rule; }},
        {"dash",
         [](kiv_jgraphics *g) {
             // Three lengths with offset 5, so that both the count and the offset differ from
             // either starting dash: none at all, or two lengths with offset 1.
             const double d[] = {4, 2, 1};
             jgraphics_set_dash(g, d, 3, 5);
         },
         [](auto &a, auto &b) {
             // The whole array is compared, entries past dash_count included, so a restore must
             // bring back the full contents and not just the part in use.
             return a.dash_count == b.dash_count && a.dash_offset == b.dash_offset &&
                    std::memcmp(a.dashes, b.dashes, sizeof a.dashes) == 0;
         }},
        {"source", [](kiv_jgraphics *g) { jgraphics_set_source_rgba(g, 1, 0, 0, 1); },
         [](auto &a, auto &b) { return a.source == b.source && a.source_colour == b.source_colour; }},
        {"matrix",
         [](kiv_jgraphics *g) {
             // Two different operations, so the matrix has both an offset and a rotation to
             // recover.
             jgraphics_translate(g, 3, 4);
             jgraphics_rotate(g, 0.5);
         },
         [](auto &a, auto &b) {
             // The inverse is checked with the user matrix because the two must agree. Comparing
             // bytes leaves no room for rounding, so the restore has to bring back the stored
             // values and cannot undo the rotation by arithmetic.
             return std::memcmp(&a.user, &b.user, sizeof a.user) == 0 &&
                    std::memcmp(&a.inverse, &b.inverse, sizeof a.inverse) == 0;
         }},
        {"clip", [](kiv_jgraphics *g) { jgraphics_clip(g, 5, 5, 10, 10); },
         [](auto &a, auto &b) { return std::memcmp(a.clip, b.clip, sizeof a.clip) == 0; }},
        {"font", [](kiv_jgraphics *g) { kiv_graphics_test_set_font_height(g, 31); },
         [](auto &a, auto &b) { return a.font_height == b.font_height; }},
    };
    // Each row runs twice, first with no dash set and then with one already in the state that gets
    // saved.
    for (int dashed = 0; dashed < 2; dashed++)
        for (const Row &r : rows) {
            // A fresh context per row keeps one row's change out of the next row's starting state.
            kiv_jgraphics *g = jgraphics_create(s);
            if (dashed) { // a dash already in the saved state survives its change
                // In the dash row these two lengths are replaced by three, and the restore must
                // return to two.
                const double d[] = {9, 8};
                jgraphics_set_dash(g, d, 2, 1);
            }
            // Copied before the save, so later changes to the context cannot reach it.
            const kiv_graphics_test_state before = state_of(g);
            jgraphics_save(g);
            r.change(g);
            // The path is built after the save and must outlive the restore: one move and one line
            // give the length 2 checked below.
            jgraphics_move_to(g, 1, 1);
            jgraphics_line_to(g, 20, 20);
            // Without this check a change that had no effect would look like a successful restore.
            EXPECT_FALSE(r.same(before, state_of(g))) << r.field;
            jgraphics_restore(g);
            const kiv_graphics_test_state after = state_of(g);
            EXPECT_TRUE(r.same(before, after)) << r.field;
            EXPECT_EQ(after.path_length, 2) << r.field; // the path is not part of the state
            EXPECT_EQ(after.saved, 0) << r.field;
            jgraphics_destroy(g);
        }
    // Only the caller's use is left once every context is gone.
    EXPECT_EQ(kiv_graphics_test_surface_uses(s), 1u);
    jgraphics_surface_destroy(s);
}

TEST(Context, FiveSavesThenSixRestores)
{
    kiv_jgraphics *g = jgraphics_create(nullptr);
    for (int i = 1; i <= 5; i++) {
        // The width is set before the save, so level i holds width i and the restores must give 5,
        // 4, 3, 2, 1.
        jgraphics_set_line_width(g, i);
        jgraphics_save(g);
    }
    // This width is not saved, so the first restore discards it and the count of saves stays 5.
    jgraphics_set_line_width(g, 99);
    EXPECT_EQ(state_of(g).saved, 5);
    for (int i = 5; i >= 1; i--) {
        jgraphics_restore(g);
        EXPECT_EQ(jgraphics_get_line_width(g), i);
    }
    EXPECT_EQ(state_of(g).saved, 0);
    jgraphics_restore(g); // nothing saved: nothing happens
    // The extra restore leaves the width of the last real one, 1, in place.
    EXPECT_EQ(jgraphics_get_line_width(g), 1.0);
    // The context and its one remaining state hold the target, the same two uses as straight after
    // creation.
    EXPECT_EQ(kiv_graphics_test_surface_uses(jgraphics_get_target(g)), 2u);
    jgraphics_destroy(g);
}

// Saves with no change between them stand for copies that are made only
// when the state changes; each restore still brings back its own level.
TEST(Context, SavesWithoutAChangeBetweenThem)
{
    kiv_jgraphics *g = jgraphics_create(nullptr);
    kiv_jpattern *p = jgraphics_pattern_create_rgba(0, 0, 1, 1);
    jgraphics_set_line_width(g, 2);
    // Three levels with the same contents: width 2 and the default source.
    jgraphics_save(g);
    jgraphics_save(g);
    jgraphics_save(g);
    EXPECT_EQ(state_of(g).saved, 3);
    // The first change after the three saves must affect the current state alone, leaving each
    // saved level at width 2.
    jgraphics_set_line_width(g, 5);
    jgraphics_set_source(g, p);
    // The fourth level holds width 5 and source p, so the next restore must return to these and
    // not to the 2 below them.
    jgraphics_save(g);
    jgraphics_set_line_width(g, 7);
    EXPECT_EQ(state_of(g).saved, 4);
    jgraphics_restore(g);
    EXPECT_EQ(jgraphics_get_line_width(g), 5.0);
    EXPECT_EQ(state_of(g).source, p);
    // The three equal levels are undone one at a time. Each restore must take away one level, even
    // though the values it brings back look the same every time.
    for (int i = 0; i < 3; i++) {
        jgraphics_restore(g);
        EXPECT_EQ(jgraphics_get_line_width(g), 2.0);
        EXPECT_NE(state_of(g).source, p);
    }
    EXPECT_EQ(state_of(g).saved, 0);
    // The states that used p are gone, so the reference from its creation is the one left.
    EXPECT_EQ(kiv_graphics_test_pattern_refs(p), 1u);
    jgraphics_save(g); // left on the stack when the context dies
    jgraphics_save(g);
    // A change on top of the open saves makes the current state differ from the saved ones, so the
    // destroy has to clean up both.
    jgraphics_set_line_width(g, 9);
    jgraphics_destroy(g);
    jgraphics_pattern_destroy(p);
}

TEST(Context, SaveAndRestoreReachTheToolkitOnlyWhenNeeded)
{
    kiv_graphics_test_image *view = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, 30, 30);
    // The null transform means none is applied, so user and device coordinates agree here.
    kiv_jgraphics *g = jgraphics_create_for_view(kiv_graphics_test_image_graphics(view), nullptr, 30, 30);
    int saves = 0, restores = 0;
    for (int i = 0; i < 10; i++) {
        jgraphics_save(g);
        jgraphics_restore(g);
    }
    // The counts come from the renderer behind the view, so they show what reached the toolkit and
    // not what the context recorded for itself.
    kiv_graphics_test_image_renderer_counts(view, &saves, &restores);
    EXPECT_EQ(saves, 0); // a save undone at once never reaches the renderer
    EXPECT_EQ(restores, 0);

    // Nested saves: the toolkit's stack stays in step with ours.
    for (int i = 0; i < 10; i++)
        jgraphics_save(g);
    // One restore more than there were saves. The eleventh finds nothing saved and must not be
    // passed on, or the renderer would count more restores than saves.
    for (int i = 0; i < 11; i++)
        jgraphics_restore(g);
    kiv_graphics_test_image_renderer_counts(view, &saves, &restores);
    // How many saves reached the renderer is left open; what matters is that each was matched by a
    // restore.
    EXPECT_EQ(saves, restores);
    EXPECT_EQ(state_of(g).saved, 0);

    // The counts are running totals for the image, so the checks below are relative to this one.
    const int before = saves;
    jgraphics_save(g);
    // Clipping changes the renderer's own state, so the pending save has to reach it first;
    // otherwise it would have no earlier clip to go back to. clip[2] goes from 30 to 5 and, after
    // the restore, back to 30.
    jgraphics_clip(g, 0, 0, 5, 5);
    EXPECT_EQ(state_of(g).clip[2], 5);
    jgraphics_restore(g);
    kiv_graphics_test_image_renderer_counts(view, &saves, &restores);
    EXPECT_EQ(saves, before + 1);
    EXPECT_EQ(restores, before + 1);
    EXPECT_EQ(state_of(g).clip[2], 30);
    jgraphics_destroy(g);
    kiv_graphics_test_image_free(view);
}

TEST(Context, AViewContextDrawsThroughItsTransform)
{
    kiv_graphics_test_image *view = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, 60, 60);
    // Laid out in rows: device x is 2x + 5 and device y is 2y + 7.
    const float t[6] = {2, 0, 5, 0, 2, 7};
    kiv_jgraphics *g = jgraphics_create_for_view(kiv_graphics_test_image_graphics(view), t, 25, 25);
    kiv_jsurface *target = jgraphics_get_target(g);
    EXPECT_EQ(jgraphics_image_surface_get_width(target), 0); // a view surface has no image
    EXPECT_EQ(kiv_graphics_test_surface_uses(target), 2u);
    kiv_jsurface *d = filled(1, 1, {0, 0, 1, 1});
    // The point (10, 10) lands on (25, 27), and the doubled unit square reaches (26, 28). Pixel
    // (10, 10) stays clear, which it would not if the transform were skipped.
    jgraphics_image_surface_draw(g, d, {0, 0, 1, 1}, {10, 10, 1, 1});
    EXPECT_EQ(kiv_graphics_test_image_pixel(view, 25, 27), 0xFF0000FFu);
    EXPECT_EQ(kiv_graphics_test_image_pixel(view, 26, 28), 0xFF0000FFu);
    EXPECT_EQ(kiv_graphics_test_image_pixel(view, 10, 10), 0u);
    jgraphics_surface_destroy(d);
    jgraphics_destroy(g);
    kiv_graphics_test_image_free(view); // the view's graphics object was not deleted with the context
}

TEST(Context, GroupsTakeTheTargetsSizeInDevicePixels)
{
    // An image target: the image's size (a 1 x 1 group would lose the drawing).
    kiv_jsurface *s = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 200, 200);
    kiv_jgraphics *g = jgraphics_create_zoomed(s, 2.0);
    jgraphics_push_group(g);
    kiv_jsurface *grp = jgraphics_get_group_target(g);
    EXPECT_NE(grp, s);
    // The image's size is already in device pixels, so the zoom must not be applied again; that
    // would give 400.
    EXPECT_EQ(jgraphics_image_surface_get_width(grp), 200);
    EXPECT_EQ(jgraphics_image_surface_get_height(grp), 200);
    // Pushing a group redirects drawing but leaves the target as it was.
    EXPECT_EQ(jgraphics_get_target(g), s);
    // The surface comes back with a use that belongs to the caller, who has to destroy it.
    kiv_jsurface *back = jgraphics_pop_group_surface(g);
    EXPECT_EQ(back, grp);
    EXPECT_EQ(jgraphics_get_group_target(g), s);
    jgraphics_surface_destroy(back);
    jgraphics_destroy(g);
    jgraphics_surface_destroy(s);

    // A view: its logical size through the device transform, at least 1 x 1.
    struct Case {
        // Logical w and h times the scale, rounded to the nearest pixel, give gw and gh: 100 at
        // scale 2 is 200, 10.5 becomes 11 and 3.2 becomes 3. Zero, negative and NaN sizes become
        // 1, and 1e12 is held at 16384.
        float scale;
        double w, h;
        int gw, gh;
    } cases[] = {{2, 100, 100, 200, 200}, {1, 10.5, 3.2, 11, 3}, {1, 0, -5, 1, 1}, {1, 1e12, 5, 16384, 5}, {1, NAN, 7, 1, 1}};
    // The image is only 10 x 10, so the group sizes expected below can come only from the w and h
    // given to each context.
    kiv_graphics_test_image *view = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, 10, 10);
    for (const Case &c : cases) {
        const float t[6] = {c.scale, 0, 0, 0, c.scale, 0};
        kiv_jgraphics *v = jgraphics_create_for_view(kiv_graphics_test_image_graphics(view), t, c.w, c.h);
        jgraphics_push_group(v);
        kiv_jsurface *vg = jgraphics_get_group_target(v);
        EXPECT_EQ(jgraphics_image_surface_get_width(vg), c.gw) << c.w;
        EXPECT_EQ(jgraphics_image_surface_get_height(vg), c.gh) << c.h;
        // The popped pattern holds the group surface, so destroying it on the spot releases both.
        jgraphics_pattern_destroy(jgraphics_pop_group(v));
        jgraphics_destroy(v);
    }
    kiv_graphics_test_image_free(view);
}

TEST(Context, DrawingInAGroupLandsInItsSurfaceAtTheSamePlace)
{
    FreedLog log;
    ImageContext c(200, 200);
    kiv_jsurface *s = c.surface;
    kiv_jgraphics *g = c.g;
    // Moved before the push, so the group must take over the translation for drawing to land in
    // the same place.
    jgraphics_translate(g, 30, 40);
    jgraphics_push_group(g);
    kiv_jsurface *grp = jgraphics_get_group_target(g);
    // Cleared here so that later answers about the group surface and the pattern cover only frees
    // made from now on.
    log.clear();
    EXPECT_EQ(kiv_graphics_test_surface_uses(grp), 1u); // the group state's
    kiv_jsurface *d = filled(1, 1, {1, 0, 0, 1});
    // With the translation the square covers device pixels 180 to 183 across and 190 to 193 down,
    // in the group as it would on the target.
    jgraphics_image_surface_draw(g, d, {0, 0, 1, 1}, {150, 150, 4, 4});
    EXPECT_EQ(pixel(s, 181, 191), 0u); // not on the target
    // The pop ends the group and hands its surface over to the pattern, so the surface's count
    // stays at 1 with a new holder.
    kiv_jpattern *p = jgraphics_pop_group(g);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(jgraphics_pattern_get_type(p), KIV_JGRAPHICS_PATTERN_TYPE_SURFACE);
    EXPECT_EQ(jgraphics_pattern_get_extend(p), KIV_JGRAPHICS_EXTEND_NONE);
    EXPECT_EQ(jgraphics_pattern_get_surface(p), grp);
    EXPECT_FALSE(log.has(grp)); // the pattern keeps the group surface alive
    EXPECT_EQ(kiv_graphics_test_surface_uses(grp), 1u);
    EXPECT_EQ(pixel(grp, 181, 191), 0xFFFF0000u);
    kiv_jmatrix m;
    jgraphics_pattern_get_matrix(p, &m); // the restored state's user matrix
    // The pattern starts with the translation in force outside the group, so using it there puts
    // the pixels back where they were drawn.
    EXPECT_EQ(m.x0, 30.0);
    EXPECT_EQ(m.y0, 40.0);

    // The group's pixels painted elsewhere are the drawing.
    kiv_graphics_test_image *img = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, 200, 200);
    // A null matrix must be accepted. The identity set next means the painting below does not
    // depend on what null did.
    jgraphics_pattern_set_matrix(p, nullptr);
    kiv_jmatrix identity;
    jgraphics_matrix_init_identity(&identity);
    jgraphics_pattern_set_matrix(p, &identity);
    // Under the identity each group pixel falls on the image pixel with the same coordinates, so
    // the square ends at 183 and column 184 is clear.
    kiv_graphics_test_paint_pattern(img, p, 1.0);
    EXPECT_EQ(kiv_graphics_test_image_pixel(img, 180, 190), 0xFFFF0000u);
    EXPECT_EQ(kiv_graphics_test_image_pixel(img, 183, 193), 0xFFFF0000u);
    EXPECT_EQ(kiv_graphics_test_image_pixel(img, 184, 190), 0u);
    kiv_graphics_test_image_free(img);

    // The pattern was the last holder of the group surface, so this one call must free both.
    jgraphics_pattern_destroy(p);
    EXPECT_TRUE(log.has(p));
    EXPECT_TRUE(log.has(grp));
    // The caller's, the context's and the state's uses: the group has left none behind.
    EXPECT_EQ(kiv_graphics_test_surface_uses(s), 3u);
    jgraphics_surface_destroy(d);
}

TEST(Context, NestedGroupsAndAPopWithoutAPush)
{
    kiv_jsurface *s = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 16, 16);
    kiv_jgraphics *g = jgraphics_create(s);
    jgraphics_push_group(g);
    kiv_jsurface *outer = jgraphics_get_group_target(g);
    jgraphics_push_group(g);
    EXPECT_NE(jgraphics_get_group_target(g), outer);
    // Each push saves the state once, so two open groups count as two saves.
    EXPECT_EQ(state_of(g).saved, 2);
    // Popping the inner group must bring back the outer one as the place to draw, not the target.
    jgraphics_surface_destroy(jgraphics_pop_group_surface(g));
    EXPECT_EQ(jgraphics_get_group_target(g), outer);
    jgraphics_pattern_destroy(jgraphics_pop_group(g));
    EXPECT_EQ(jgraphics_get_group_target(g), s);
    // Never pushed: the pop takes the target as the group and restores nothing.
    kiv_jpattern *p = jgraphics_pop_group(g);
    // Here the pattern refers to the caller's own surface. It must take a use of its own, or
    // destroying the pattern would free a surface still being drawn on.
    EXPECT_EQ(jgraphics_pattern_get_surface(p), s);
    jgraphics_pattern_destroy(p);
    kiv_jsurface *t = jgraphics_pop_group_surface(g);
    EXPECT_EQ(t, s);
    // Gives back the use the pop added; the count checked next shows that the two unmatched pops
    // balanced.
    jgraphics_surface_destroy(t);
    EXPECT_EQ(kiv_graphics_test_surface_uses(s), 3u);
    // Left open when the context dies: freed with it.
    jgraphics_push_group(g);
    // The open group holds a saved state and a surface. Both go with the context, leaving the
    // caller's use of the target.
    jgraphics_destroy(g);
    EXPECT_EQ(kiv_graphics_test_surface_uses(s), 1u);
    jgraphics_surface_destroy(s);
}

TEST(Pattern, SolidPatternsAndTheirFill)
{
    FreedLog log;
    kiv_jpattern *p = jgraphics_pattern_create_rgba(0, 1, 0, 1);
    log.clear();
    EXPECT_EQ(jgraphics_pattern_get_type(p), KIV_JGRAPHICS_PATTERN_TYPE_SOLID);
    EXPECT_EQ(jgraphics_pattern_get_surface(p), nullptr);
    EXPECT_EQ(jgraphics_pattern_get_extend(p), KIV_JGRAPHICS_EXTEND_NONE);
    // A solid fill looks the same under any extend mode, but the setting is still stored and read
    // back.
    jgraphics_pattern_set_extend(p, KIV_JGRAPHICS_EXTEND_REFLECT);
    EXPECT_EQ(jgraphics_pattern_get_extend(p), KIV_JGRAPHICS_EXTEND_REFLECT);
    kiv_jmatrix m;
    // Six different roles with distinct non-zero scales and offsets, so entries swapped in storage
    // would show in the comparison.
    jgraphics_matrix_init(&m, 2, 0, 0, 3, 4, 5);
    jgraphics_pattern_set_matrix(p, &m);
    kiv_jmatrix back;
    jgraphics_pattern_get_matrix(p, &back);
    EXPECT_EQ(std::memcmp(&m, &back, sizeof m), 0);

    kiv_graphics_test_image *img = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, 4, 4);
    kiv_graphics_test_paint_pattern(img, p, 0.5);
    EXPECT_EQ(kiv_graphics_test_image_pixel(img, 2, 2) >> 24, 127u); // alpha 255 x 0.5, truncated
    // Painted over the half-transparent result in the same image; being opaque, it must replace it
    // completely.
    kiv_graphics_test_paint_pattern(img, p, 1.0);
    EXPECT_EQ(kiv_graphics_test_image_pixel(img, 2, 2), 0xFF00FF00u);
    kiv_graphics_test_image_free(img);

    // Returns the same pattern with its count raised, so it takes two destroys to free it: the
    // first must leave it alive.
    EXPECT_EQ(jgraphics_pattern_reference(p), p);
    EXPECT_EQ(kiv_graphics_test_pattern_refs(p), 2u);
    jgraphics_pattern_destroy(p);
    EXPECT_FALSE(log.has(p));
    jgraphics_pattern_destroy(p);
    EXPECT_TRUE(log.has(p));
    jgraphics_pattern_destroy(nullptr);
    // With no surface there is nothing to wrap, so no pattern is made.
    EXPECT_EQ(jgraphics_pattern_create_for_surface(nullptr), nullptr);
}

TEST(Pattern, ASourceHeldByStatesLivesUntilTheLastLetsGo)
{
    FreedLog log;
    kiv_jgraphics *g = jgraphics_create(nullptr);
    kiv_jpattern *p = jgraphics_pattern_create_rgba(1, 1, 0, 1);
    kiv_jpattern *q = jgraphics_pattern_create_rgba(0, 1, 1, 1);
    log.clear();
    // The state adds its own reference to the caller's, which makes 2, so the caller may let go of
    // p while it is in use.
    jgraphics_set_source(g, p);
    EXPECT_EQ(kiv_graphics_test_pattern_refs(p), 2u);
    jgraphics_save(g);
    EXPECT_EQ(kiv_graphics_test_pattern_refs(p), 2u); // a save changes no count
    jgraphics_pattern_destroy(p);
    jgraphics_set_source(g, q); // the saved state still holds p
    // The caller has now released both patterns: p lives through the saved state and q through the
    // current one.
    jgraphics_pattern_destroy(q);
    EXPECT_FALSE(log.has(p));
    EXPECT_EQ(state_of(g).source, q);
    // Dropping the current state releases the last reference to q, while p becomes the current
    // source again.
    jgraphics_restore(g); // the state that held q is gone
    EXPECT_TRUE(log.has(q));
    EXPECT_FALSE(log.has(p));
    EXPECT_EQ(state_of(g).source, p);
    EXPECT_EQ(kiv_graphics_test_pattern_refs(p), 1u);
    // The remaining state holds the last reference to p, so p is freed together with the context.
    jgraphics_destroy(g);
    EXPECT_TRUE(log.has(p));
}

} // namespace
