// Surfaces shared by file: one surface per name and path id while it lives,
// loaded again once its last use is gone.
#include <gtest/gtest.h>

#include <kiv/kiv_jgraphics.h>

#include "../files/files_test_util.h"
#include "graphics_test_util.h"
#include "image_test_util.h"

namespace {

using namespace graphicstest;

TEST(ReferencedSurface, OneSurfacePerNameAndPathWhileItLives)
{
    kivtest::ensure_kernel();
    filestest::TempDir tmp;
    const short path = tmp.id();
    tmp.write("pic.png", slurp(fixture("rgb24.png")));
    tmp.write("other.png", slurp(fixture("rgba.png")));
    FreedLog log;

    kiv_jsurface *a = jgraphics_image_surface_create_referenced("pic.png", path);
    kiv_jsurface *b = jgraphics_image_surface_create_referenced("pic.png", path);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(kiv_graphics_test_surface_uses(a), 2u);
    // another name, or the same name in another folder, is another surface
    kiv_jsurface *c = jgraphics_image_surface_create_referenced("other.png", path);
    EXPECT_NE(c, a);
    EXPECT_EQ(jgraphics_image_surface_create_referenced("pic.png", folder_id(fixture_folder())), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_referenced("missing.png", path), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_referenced(nullptr, path), nullptr);

    log.clear();
    jgraphics_surface_destroy(a);
    EXPECT_FALSE(log.has(a));
    jgraphics_surface_destroy(b);
    EXPECT_TRUE(log.has(a));

    // the third load reads the file again: it now holds another picture
    tmp.write("pic.png", slurp(fixture("palette.gif")));
    kiv_jsurface *d = jgraphics_image_surface_create_referenced("pic.png", path);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(kiv_graphics_test_surface_uses(d), 1u);
    EXPECT_EQ(pixel(d, 0, 0), 0xffff0000u);
    // a surface made from the file directly is not shared
    kiv_jsurface *e = jgraphics_image_surface_create_from_file("pic.png", path);
    EXPECT_NE(e, d);
    EXPECT_EQ(jgraphics_image_surface_create_referenced("pic.png", path), d);
    EXPECT_EQ(kiv_graphics_test_surface_uses(d), 2u);
    for (kiv_jsurface *s : {c, d, d, e})
        jgraphics_surface_destroy(s);
}

} // namespace
