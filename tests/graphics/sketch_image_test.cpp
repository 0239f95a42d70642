// The image object by message: defaults, pixel and channel edits, copies and
// blends, flips, transposing, resampling, reading files, copies of drawing
// surfaces, refused sizes and hostile numbers.
#include <gtest/gtest.h>

#include <kiv/kiv_attr.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_path.h>

#include "../files/files_test_util.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"
#include "object_test_util.h"

#include <cmath>
#include <limits>

namespace {

using namespace graphicstest;

struct SketchImage : ::testing::Test {
    void SetUp() override { kivtest::ensure_kernel(); }
};

std::vector<double> pixel(void *o, int x, int y)
{
    return numbers(ask(o, "getpixel " + std::to_string(x) + " " + std::to_string(y)));
}

kiv_jsurface *surface_of(void *o)
{
    return static_cast<kiv_jsurface *>(object_method(o, gensym("getsurface")));
}

std::vector<kiv_atom_long> size_of(void *o)
{
    kiv_atom_long v[2] = {-9, -9};
    object_attr_getlong_array(o, gensym("size"), 2, v);
    return {v[0], v[1]};
}

// The raw bytes blue, green, red, alpha of one pixel.
std::vector<int> bytes(void *o, int x, int y)
{
    kiv_jsurface *s = surface_of(o);
    kiv_int32 stride = 0, ps = 0;
    const unsigned char *d = jgraphics_image_surface_lockpixels_readonly(
        s, 0, 0, jgraphics_image_surface_get_width(s), jgraphics_image_surface_get_height(s), &stride, &ps);
    std::vector<int> out;
    if (d) {
        const unsigned char *p = d + y * stride + x * 4;
        out = {p[0], p[1], p[2], p[3]};
        jgraphics_image_surface_unlockpixels_readonly(s, d);
    }
    return out;
}

TEST_F(SketchImage, DefaultsAndPixels)
{
    Made m("sketch_image", "");
    ASSERT_NE(m.o, nullptr);
    EXPECT_EQ(size_of(m.o), (std::vector<kiv_atom_long>{32, 32}));
    EXPECT_EQ(pixel(m.o, 0, 0), (std::vector<double>{0, 0, 0, 1}));
    EXPECT_EQ(pixel(m.o, 40, 40), (std::vector<double>{0, 0, 0, 1}));
    send(m.o, "setpixel 1 1 1 0 0");
    EXPECT_EQ(pixel(m.o, 1, 1), (std::vector<double>{1, 0, 0, 1}));
    send(m.o, "clearchannel alpha 0.5");
    EXPECT_EQ(bytes(m.o, 3, 3)[3], 127);
    send(m.o, "clearchannel purple 0.2");
    EXPECT_EQ(bytes(m.o, 3, 3)[3], 127);
    send(m.o, "clear 0 0 0 1");
    send(m.o, "setpixel 2 0 0.785 0 0");
    EXPECT_EQ(bytes(m.o, 2, 0)[2], 200);
    send(m.o, "adjustchannel red 0.5 0.1");
    EXPECT_EQ(bytes(m.o, 2, 0)[2], 125);
}

TEST_F(SketchImage, AlphaChromaExact)
{
    Made m("sketch_image", "4 4");
    send(m.o, "setpixel 1 2 0.2 0.4 0.6");
    send(m.o, "setpixel 2 2 0.2 0.4 0.61");
    send(m.o, "alphachroma 0.2 0.4 0.6 0 0");
    EXPECT_EQ(bytes(m.o, 1, 2)[3], 0);
    EXPECT_EQ(bytes(m.o, 2, 2)[3], 255);
    EXPECT_EQ(bytes(m.o, 0, 0)[3], 255);
}

TEST_F(SketchImage, CopyAndBlendPixels)
{
    Made src("sketch_image", "10 10"), dst("sketch_image", "10 10");
    for (int x = 0; x < 10; x++)
        send(src.o, "setpixel " + std::to_string(x) + " 0 " + std::to_string(x / 10.0) + " 0 0");
    Atoms a("-5 0 0 0 0 0");
    std::vector<kiv_atom> av{kivtest::atom_obj(src.o)};
    av.insert(av.end(), a.v.begin(), a.v.end());
    typedmess(dst.o, gensym("copypixels"), kiv_atom_long(av.size()), av.data());
    EXPECT_EQ(bytes(dst.o, 0, 0), bytes(src.o, 5, 0));
    EXPECT_EQ(bytes(dst.o, 4, 0), bytes(src.o, 9, 0));
    EXPECT_EQ(bytes(dst.o, 5, 0)[2], 0); // untouched

    // weight 255 counts as 256: an opaque source replaces the colour fully
    Made white("sketch_image", "2 2"), under("sketch_image", "2 2");
    send(white.o, "clear 1 1 1 1");
    send(under.o, "blendpixels", {kivtest::atom_obj(white.o)});
    EXPECT_EQ(bytes(under.o, 1, 1), (std::vector<int>{255, 255, 255, 255}));
    // not an image: nothing
    int junk = 0;
    send(under.o, "copypixels", {kivtest::atom_obj(&junk)});
    send(under.o, "copypixels 3 3");
    EXPECT_EQ(bytes(under.o, 0, 0), (std::vector<int>{255, 255, 255, 255}));
}

TEST_F(SketchImage, Channels)
{
    Made src("sketch_image", "3 3"), dst("sketch_image", "2 2");
    send(src.o, "clear 0.2 0 0 1");
    send(dst.o, "blendchannel", {kivtest::atom_obj(src.o), kivtest::atom_float(0)});
    EXPECT_EQ(bytes(dst.o, 0, 0), (std::vector<int>{0, 0, 0, 255}));
    Atoms words("green red 1");
    std::vector<kiv_atom> av{kivtest::atom_obj(src.o)};
    av.insert(av.end(), words.v.begin(), words.v.end());
    typedmess(dst.o, gensym("copychannel"), kiv_atom_long(av.size()), av.data());
    EXPECT_EQ(bytes(dst.o, 1, 1)[2], 255); // 255 - green 0
    send(dst.o, "clear");
    av[1] = kivtest::atom_sym("nothing"); // no channel: nothing
    typedmess(dst.o, gensym("copychannel"), kiv_atom_long(av.size()), av.data());
    EXPECT_EQ(bytes(dst.o, 1, 1), (std::vector<int>{0, 0, 0, 255}));
    // alpha beyond 1 is limited: the blend stays a byte
    Atoms big("1e300 red blue 0");
    std::vector<kiv_atom> bv{kivtest::atom_obj(src.o)};
    bv.insert(bv.end(), big.v.begin(), big.v.end());
    typedmess(dst.o, gensym("blendchannel"), kiv_atom_long(bv.size()), bv.data());
    EXPECT_EQ(bytes(dst.o, 0, 0)[0], 51);
}

TEST_F(SketchImage, FlipSwapScale)
{
    Made m("sketch_image", "3 2");
    send(m.o, "setpixel 0 0 1 0 0");
    send(m.o, "setpixel 2 0 0 1 0");
    send(m.o, "flip");
    EXPECT_EQ(pixel(m.o, 2, 1), (std::vector<double>{1, 0, 0, 1}));
    EXPECT_EQ(pixel(m.o, 0, 1), (std::vector<double>{0, 1, 0, 1}));
    send(m.o, "flip 0 1");
    EXPECT_EQ(pixel(m.o, 2, 0), (std::vector<double>{1, 0, 0, 1}));
    send(m.o, "swapxy");
    EXPECT_EQ(size_of(m.o), (std::vector<kiv_atom_long>{2, 3}));
    EXPECT_EQ(pixel(m.o, 0, 2), (std::vector<double>{1, 0, 0, 1}));
    EXPECT_EQ(pixel(m.o, 0, 0), (std::vector<double>{0, 1, 0, 1}));
    send(m.o, "scale 2");
    EXPECT_EQ(size_of(m.o), (std::vector<kiv_atom_long>{4, 4}));
    EXPECT_EQ(jgraphics_image_surface_get_width(surface_of(m.o)), 4);
}

TEST_F(SketchImage, RefusedSizesAndHostileNumbers)
{
    Made m("sketch_image", "");
    object_attr_setlong(m.o, gensym("size"), 0);
    ASSERT_NE(surface_of(m.o), nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(surface_of(m.o)), 1);
    {
        kivtest::ConsoleMark mark;
        object_attr_setlong(m.o, gensym("size"), -3);
        EXPECT_TRUE(mark.has("sketch_image: could not create image"));
    }
    EXPECT_EQ(surface_of(m.o), nullptr);
    kiv_err e = 0;
    EXPECT_EQ(ask(m.o, "getpixel 0 0", &e).type, KIV_A_END);
    EXPECT_EQ(e, -1);
    for (const char *msg : {"setpixel 0 0 1 1 1", "clear", "flip", "swapxy", "scale 8", "adjustchannel red 2 2",
                            "alphachroma 1 1 1 1 1", "clearchannel red 1"})
        send(m.o, msg);
    EXPECT_EQ(surface_of(m.o), nullptr);

    Made n("sketch_image", "4 4");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const char *sel : {"setpixel", "clear", "adjustchannel", "alphachroma", "scale", "flip", "getpixel"}) {
        std::vector<kiv_atom> av;
        if (std::string(sel) == "adjustchannel")
            av.push_back(kivtest::atom_sym("red"));
        for (double v : {nan, 1e300, -1e300, nan, 1e300, nan, 1e300})
            av.push_back(kivtest::atom_float(v));
        kiv_atom rv{};
        object_method_typed(n.o, gensym(sel), kiv_atom_long(av.size()), av.data(), &rv);
        if (rv.type == KIV_A_OBJ)
            object_free(rv.w.o);
    }
    EXPECT_NE(surface_of(n.o), nullptr);
}

TEST_F(SketchImage, ReadFiles)
{
    filestest::TempDir dir;
    Made red("sketch_image", "5 3");
    send(red.o, "clear 1 0 0 1");
    const short id = dir.id();
    ASSERT_EQ(jgraphics_image_surface_writepng(surface_of(red.o), "redsheet.png", id, 0), 0);

    Made m("sketch_image", "2 2");
    send(m.o, "setpixel 0 0 0 1 0");
    {
        kivtest::ConsoleMark mark;
        send(m.o, "read no_such_picture.png");
        EXPECT_TRUE(mark.has("sketch_image: can't find file no_such_picture.png"));
    }
    EXPECT_EQ(pixel(m.o, 0, 0), (std::vector<double>{0, 1, 0, 1}));
    std::string full = dir.dir() + "/redsheet.png";
    send(m.o, "read", {kivtest::atom_sym(full.c_str())});
    EXPECT_EQ(size_of(m.o), (std::vector<kiv_atom_long>{5, 3}));
    EXPECT_EQ(pixel(m.o, 4, 2), (std::vector<double>{1, 0, 0, 1}));
    // an over-long name is refused, not copied
    send(m.o, "read", {kivtest::atom_sym(std::string(5000, 'a').c_str())});
    EXPECT_EQ(size_of(m.o), (std::vector<kiv_atom_long>{5, 3}));
}

TEST_F(SketchImage, CopiesOfImagesAndDrawingSurfaces)
{
    Made src("sketch_image", "3 3");
    send(src.o, "setpixel 2 2 0 0 1");
    Made copy("sketch_image", {kivtest::atom_obj(src.o)});
    EXPECT_EQ(size_of(copy.o), (std::vector<kiv_atom_long>{3, 3}));
    EXPECT_EQ(pixel(copy.o, 2, 2), (std::vector<double>{0, 0, 1, 1}));

    Made mg("mgraphics", "4 4");
    send(mg.o, "set_source_rgba 1 0 0 0.5");
    send(mg.o, "paint");
    Made un("sketch_image", {kivtest::atom_obj(mg.o)});
    EXPECT_EQ(size_of(un.o), (std::vector<kiv_atom_long>{4, 4}));
    const std::vector<int> b = bytes(un.o, 1, 1);
    ASSERT_EQ(b.size(), 4u);
    EXPECT_NEAR(b[3], 128, 1);
    EXPECT_GE(b[2], 253); // straight red again, not the premultiplied half
}

TEST_F(SketchImage, NamedMatricesUnbound)
{
    Made m("sketch_image", "2 2");
    Atoms a("somematrix");
    EXPECT_EQ(object_method_typed(m.o, gensym("tonamedmatrix"), 1, a.v.data(), nullptr), -1);
    EXPECT_EQ(object_method_typed(m.o, gensym("fromnamedmatrix"), 1, a.v.data(), nullptr), -1);
}

} // namespace
