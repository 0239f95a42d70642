// The image object by message: defaults, pixel and channel edits, copies and
// blends, flips, transposing, resampling, reading files, copies of drawing
// surfaces, refused sizes and hostile numbers.
#include <gtest/gtest.h>

#include <kiv/kiv_attr.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_path.h>

#include "../files/files_test_util.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"
#include "object_test_util.h"

#include "graphics/context/jgraphics_internal.h"
#include "objects/graphics/sketch_image.h"
#include "kernel/objects/class_private.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace {

using namespace graphicstest;

// Drives the image object through messages and checks it at two levels: pixel gives the colour as
// the object reports it, from 0 to 1, and bytes reads the stored channels straight from the
// surface, which shows the rounding. send is for messages whose effect is read back afterwards,
// while typed calls the method itself for its result, 0 when it worked and -1 when it refused.
// Later tests replace two outside parts: FakeSketch answers for a rendering object, and Bound
// installs a small matrix library in memory, which is taken out again when the test ends.
struct SketchImage : ::testing::Test {
    void SetUp() override { kivtest::ensure_kernel(); }
};

std::vector<double> pixel(void *o, int x, int y)
{
    return numbers(ask(o, "getpixel " + std::to_string(x) + " " + std::to_string(y)));
}

// The surface stays the object's own, so callers read it and don't destroy it. It is null while
// the object has no image, as after a refused size.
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
        // Rows are stepped by the stride the lock reports and pixels by 4 bytes. The bytes are
        // copied out before the unlock, after which the pointer must not be used; if the lock
        // gives null the result is empty.
        const unsigned char *p = d + y * stride + x * 4;
        out = {p[0], p[1], p[2], p[3]};
        jgraphics_image_surface_unlockpixels_readonly(s, d);
    }
    return out;
}

// A message's method called as code calls it, for its result.
kiv_err typed(void *o, const char *sel, std::vector<kiv_atom> av)
{
    using channel_fn = kiv_err (*)(void *, kiv_symbol *, kiv_atom_long, kiv_atom *);
    // The cast fixes the argument list, so this helper suits only methods that take object,
    // selector, count and atoms.
    auto fn = reinterpret_cast<channel_fn>(object_getmethod(o, gensym(sel)));
    EXPECT_NE(fn, nullptr) << sel;
    // -2 is a value that no test expects, so a missing method can't look like success or a
    // refusal.
    return fn ? fn(o, gensym(sel), kiv_atom_long(av.size()), av.data()) : -2;
}

std::vector<kiv_atom> with(void *source, const char *words)
{
    Atoms a(words);
    std::vector<kiv_atom> av{kivtest::atom_obj(source)};
    av.insert(av.end(), a.v.begin(), a.v.end());
    return av;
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
    // Half of 200 is 100, plus 0.1 * 255 = 25.5, makes 125.5, stored as 125: the first number
    // scales and the second adds.
    EXPECT_EQ(bytes(m.o, 2, 0)[2], 125);
}

TEST_F(SketchImage, AlphaChromaExact)
{
    Made m("sketch_image", "4 4");
    send(m.o, "setpixel 1 2 0.2 0.4 0.6");
    // 0.61 * 255 is 155.55 against 153 for the 0.6 of the pixel above, so with the last two
    // numbers of alphachroma at 0 a colour this near must keep its alpha.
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
    // The first number shifts the source left by 5: column 5 lands at 0 and column 9 at 4. Column
    // 5 of the target would need source column 10, which does not exist, so it keeps its black.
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
    // The weight shows in the last bit: (255 * 255) >> 8 is 254, while (255 * 256) >> 8 gives the
    // full 255.
    EXPECT_EQ(bytes(under.o, 1, 1), (std::vector<int>{255, 255, 255, 255}));
    // not an image: nothing
    int junk = 0;
    // The address of a plain int comes in as an object atom, and the next message has no object at
    // all; both leave the white image as it was.
    send(under.o, "copypixels", {kivtest::atom_obj(&junk)});
    send(under.o, "copypixels 3 3");
    EXPECT_EQ(bytes(under.o, 0, 0), (std::vector<int>{255, 255, 255, 255}));
}

TEST_F(SketchImage, Channels)
{
    Made src("sketch_image", "3 3"), dst("sketch_image", "2 2");
    send(src.o, "clear 0.2 0 0 1");
    EXPECT_EQ(typed(dst.o, "blendchannel", {kivtest::atom_obj(src.o), kivtest::atom_float(0)}), 0);
    EXPECT_EQ(bytes(dst.o, 0, 0), (std::vector<int>{0, 0, 0, 255}));
    // Takes green from the source into red of the target; the 1 at the end inverts the value.
    EXPECT_EQ(typed(dst.o, "copychannel", with(src.o, "green red 1")), 0);
    EXPECT_EQ(bytes(dst.o, 1, 1)[2], 255); // 255 - green 0
    send(dst.o, "clear");
    // no channel, or no image as source: nothing, and -1 for the caller
    EXPECT_EQ(typed(dst.o, "copychannel", with(src.o, "nothing red 1")), -1);
    EXPECT_EQ(typed(dst.o, "blendchannel", with(src.o, "1 red purple")), -1);
    int junk = 0;
    EXPECT_EQ(typed(dst.o, "copychannel", with(&junk, "red red")), -1);
    EXPECT_EQ(typed(dst.o, "copychannel", {kivtest::atom_float(1)}), -1);
    EXPECT_EQ(bytes(dst.o, 1, 1), (std::vector<int>{0, 0, 0, 255}));
    // alpha beyond 1 is limited: the blend stays a byte
    EXPECT_EQ(typed(dst.o, "blendchannel", with(src.o, "1e300 red blue 0")), 0);
    EXPECT_EQ(bytes(dst.o, 0, 0)[0], 51);
}

// Patches send these as plain messages: they must reach the image.
TEST_F(SketchImage, ChannelMessagesFromAPatch)
{
    Made src("sketch_image", "2 2"), dst("sketch_image", "2 2");
    send(src.o, "clear 0 0.2 0 1");
    std::vector<kiv_atom> av = with(src.o, "green red 0");
    // Goes through the message dispatch instead of calling the method as typed does, so it depends
    // on how the selector was registered.
    typedmess(dst.o, gensym("copychannel"), kiv_atom_long(av.size()), av.data());
    EXPECT_EQ(bytes(dst.o, 1, 1)[2], 51); // red from green
    send(dst.o, "clear");
    av = with(src.o, "1 green blue 0");
    typedmess(dst.o, gensym("blendchannel"), kiv_atom_long(av.size()), av.data());
    EXPECT_EQ(bytes(dst.o, 0, 1)[0], 51); // blue from green
}

TEST_F(SketchImage, FlipSwapScale)
{
    Made m("sketch_image", "3 2");
    send(m.o, "setpixel 0 0 1 0 0");
    send(m.o, "setpixel 2 0 0 1 0");
    // Without numbers both axes turn: red goes from (0, 0) to (2, 1) and green from (2, 0) to (0,
    // 1).
    send(m.o, "flip");
    EXPECT_EQ(pixel(m.o, 2, 1), (std::vector<double>{1, 0, 0, 1}));
    EXPECT_EQ(pixel(m.o, 0, 1), (std::vector<double>{0, 1, 0, 1}));
    send(m.o, "flip 0 1");
    EXPECT_EQ(pixel(m.o, 2, 0), (std::vector<double>{1, 0, 0, 1}));
    // Swapping x and y turns 3 x 2 into 2 x 3 and moves red from (2, 0) to (0, 2); green at (0, 0)
    // stays.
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
    // A size of 0 is raised to 1, whereas the negative size further down is refused and leaves no
    // image.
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
    // With no surface to work on, these must do nothing; scale and clear must not bring an image
    // back either.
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
        // A result such as the pixel list is an object that belongs to the caller.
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
    // Stored premultiplied, red is about 128; dividing by alpha restores 255 apart from 8-bit
    // rounding, so a small loss is allowed.
    EXPECT_GE(b[2], 253); // straight red again, not the premultiplied half
}

TEST_F(SketchImage, NamedMatricesUnbound)
{
    Made m("sketch_image", "2 2");
    Atoms a("somematrix");
    // This holds in whatever order the tests run, because Bound takes its library out again when
    // it goes.
    EXPECT_EQ(typed(m.o, "tonamedmatrix", a.v), -1);
    EXPECT_EQ(typed(m.o, "fromnamedmatrix", a.v), -1);
}

} // namespace

// ---- a rendering object as a source, and named matrices through a binding ----

namespace {

// Stands in for the OpenGL drawing object: answers its rendered surface and
// says whether it renders at double size.
struct FakeSketch {
    kiv_object ob;
    void *obex;
    // Borrowed: the class has no free method, so the test destroys the surface itself.
    kiv_jsurface *surface;
    kiv_atom_long fsaa;
};

void *fake_sketch_surface(FakeSketch *x)
{
    return x->surface;
}

FakeSketch *new_fake_sketch(kiv_jsurface *s, bool fsaa)
{
    // Built on the first call only, so that the class is registered once however many objects are
    // made.
    static kiv_class *c = [] {
        kiv_class *k = class_new("sketch", nullptr, nullptr, sizeof(FakeSketch), nullptr, 0);
        class_obexoffset_set(k, offsetof(FakeSketch, obex));
        class_addmethod(k, kmeth(fake_sketch_surface), "getsurface", KIV_A_CANT, 0);
        class_addattr(k, attr_offset_new("fsaa", gensym("long"), 0, nullptr, nullptr, offsetof(FakeSketch, fsaa)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *x = static_cast<FakeSketch *>(object_alloc(c));
    x->surface = s;
    x->fsaa = fsaa ? 1 : 0;
    return x;
}

// A 4 x 4 premultiplied-free surface whose pixel (x, y) has blue 10x + 40y,
// green 100, red 200 and alpha 128.
kiv_jsurface *ramp()
{
    kiv_jsurface *s = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 4, 4);
    kiv_int32 stride = 0, ps = 0;
    unsigned char *d = jgraphics_image_surface_lockpixels(s, 0, 0, 4, 4, &stride, &ps);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) {
            unsigned char *p = d + y * stride + x * 4;
            // The blue values run from 0 to 150 and no two pixels share one, so a check on blue
            // shows which pixel was read.
            p[0] = (unsigned char)(10 * x + 40 * y), p[1] = 100, p[2] = 200, p[3] = 128;
        }
    jgraphics_image_surface_unlockpixels(s, d);
    return s;
}

TEST_F(SketchImage, RenderingObjectAsSource)
{
    kiv_jsurface *s = ramp();
    FakeSketch *plain = new_fake_sketch(s, false), *fsaa = new_fake_sketch(s, true);
    // copies take the colour with a constant alpha: opaque for a copy
    Made dst("sketch_image", "4 4");
    send(dst.o, "copypixels", {kivtest::atom_obj(plain)});
    EXPECT_EQ(bytes(dst.o, 1, 2), (std::vector<int>{90, 100, 200, 255}));
    // at double size each pixel is the average of a 2 x 2 block
    Made half("sketch_image", "4 4");
    send(half.o, "copypixels", {kivtest::atom_obj(fsaa)});
    // Pixel (1, 0) covers source columns 2 and 3 of rows 0 and 1, whose blues average 180 / 4 =
    // 45.
    EXPECT_EQ(bytes(half.o, 1, 0), (std::vector<int>{(20 + 30 + 60 + 70) / 4, 100, 200, 255}));
    EXPECT_EQ(bytes(half.o, 2, 0), (std::vector<int>{0, 0, 0, 255})); // beyond the halved source
    // a blend weighs by the given alpha alone: 0.5 gives 127 of 256
    Made under("sketch_image", "4 4");
    send(under.o, "blendpixels", {kivtest::atom_obj(plain), kivtest::atom_float(0.5)});
    // 0.5 * 255 is cut to 127, and 200 * 127 / 256 over black gives 99.
    EXPECT_EQ(bytes(under.o, 0, 0)[2], (200 * 127) >> 8);
    EXPECT_EQ(bytes(under.o, 0, 0)[3], 255);
    // channels from it, and an image made from it (halved, its own alpha)
    EXPECT_EQ(typed(under.o, "copychannel", with(plain, "blue green")), 0);
    EXPECT_EQ(bytes(under.o, 3, 3)[1], 150);
    Made made("sketch_image", {kivtest::atom_obj(fsaa)});
    EXPECT_EQ(size_of(made.o), (std::vector<kiv_atom_long>{2, 2}));
    EXPECT_EQ(bytes(made.o, 1, 1), (std::vector<int>{(100 + 110 + 140 + 150) / 4, 100, 200, 128}));
    freeobject(plain);
    freeobject(fsaa);
    jgraphics_surface_destroy(s);
}

// A named matrix of the test binding.
struct TestMatrix {
    unsigned char info[kSketchImageMatrixInfoSize] = {};
    std::vector<unsigned char> data;
    bool fixed = false; // "setinfo" does not take
    long lock = 0;
    void set32(size_t at, int32_t v) { std::memcpy(info + at, &v, 4); }
    void shape(kiv_symbol *type, int w, int h, int planes, int rowstride)
    {
        std::memcpy(info + 8, &type, sizeof type);
        // Width and height sit at offsets 24 and 28, the row stride at 156 and the planes at 280;
        // matrix_method reads and writes the same offsets, so they must change together.
        set32(20, 2), set32(24, w), set32(28, h), set32(152, 4), set32(156, rowstride), set32(280, planes);
        data.assign(size_t(rowstride) * size_t(h), 0);
    }
};

std::map<std::string, TestMatrix> &matrices()
{
    // Entries of a std::map keep their address when others are added, so the pointers handed out
    // by matrix_find stay valid until the map is cleared.
    static std::map<std::string, TestMatrix> m;
    return m;
}

void *matrix_find(kiv_symbol *name)
{
    auto it = matrices().find(name->name);
    return it == matrices().end() ? nullptr : &it->second;
}

void *matrix_method(void *m, kiv_symbol *sel, void *arg)
{
    auto *t = static_cast<TestMatrix *>(m);
    const std::string s = sel->name;
    if (s == "getinfo")
        std::memcpy(arg, t->info, sizeof t->info);
    else if (s == "setinfo" && !t->fixed) {
        std::memcpy(t->info, arg, sizeof t->info);
        int32_t w, h;
        std::memcpy(&w, t->info + 24, 4);
        std::memcpy(&h, t->info + 28, 4);
        // Row stride and planes are worked out here, whatever the caller asked for: a 3 x 2 matrix
        // gets rows of 12 bytes and 24 bytes of data.
        t->set32(152, 4);
        t->set32(156, w * 4);
        t->set32(280, 4);
        t->data.assign(size_t(w) * size_t(h) * 4, 0);
    } else if (s == "getdata")
        return t->data.empty() ? nullptr : t->data.data();
    else if (s == "lock") {
        const long was = t->lock;
        // Stores the new lock and returns the old one, which lets the caller put it back
        // afterwards.
        t->lock = long(reinterpret_cast<kiv_ptr_int>(arg));
        return reinterpret_cast<void *>(kiv_ptr_int(was));
    }
    // setinfo ends here whether it was taken or not, so a caller learns the real shape only by
    // asking for the info again.
    return nullptr;
}

struct Bound {
    SketchImageMatrixCalls calls{matrix_find, matrix_method};
    Bound() { sketch_image_matrix_library_bind(&calls); }
    ~Bound()
    {
        // Unbinds before the matrices go, so that no bound call can meet a cleared map.
        sketch_image_matrix_library_bind(nullptr);
        matrices().clear();
    }
};

TEST_F(SketchImage, NamedMatricesRoundTrip)
{
    Bound bound;
    TestMatrix &m = matrices()["frames"];
    m.shape(gensym("long"), 1, 1, 1, 4);
    Made img("sketch_image", "3 2");
    send(img.o, "setpixel 2 1 1 0.4 0 0.2");
    EXPECT_EQ(typed(img.o, "tonamedmatrix", Atoms("frames").v), 0);
    EXPECT_EQ(m.lock, 0); // given back
    ASSERT_EQ(m.data.size(), 24u);
    // Pixel (2, 1) is one row of 12 bytes and two elements of 4 further on, at byte 20.
    const unsigned char *e = m.data.data() + 1 * 12 + 2 * 4;
    // Alpha 0.2 is 51, red 1 is 255, green 0.4 is 102: the matrix holds alpha first, the surface
    // blue first.
    EXPECT_EQ((std::vector<int>{e[0], e[1], e[2], e[3]}), (std::vector<int>{51, 255, 102, 0})); // a r g b
    Made back("sketch_image", "9 9");
    EXPECT_EQ(typed(back.o, "fromnamedmatrix", Atoms("frames").v), 0);
    EXPECT_EQ(size_of(back.o), (std::vector<kiv_atom_long>{3, 2}));
    EXPECT_EQ(bytes(back.o, 2, 1), bytes(img.o, 2, 1));
    EXPECT_EQ(bytes(back.o, 0, 0), bytes(img.o, 0, 0));
    EXPECT_EQ(typed(back.o, "fromnamedmatrix", Atoms("nosuchmatrix").v), -1);
}

TEST_F(SketchImage, NamedMatricesThatDoNotFit)
{
    Bound bound;
    // a matrix keeping its own 2 x 2 shape: only the overlap is written
    TestMatrix &small = matrices()["small"];
    small.shape(gensym("char"), 2, 2, 4, 8);
    small.fixed = true;
    Made img("sketch_image", "5 5");
    send(img.o, "clear 1 1 1 1");
    EXPECT_EQ(typed(img.o, "tonamedmatrix", Atoms("small").v), 0);
    EXPECT_EQ(small.data, std::vector<unsigned char>(16, 255));
    // rows closer than a row of elements, another type, other planes: refused
    struct Case {
        const char *type;
        int planes, rowstride;
    } cases[] = {{"char", 4, 4}, {"float32", 4, 8}, {"char", 3, 8}};
    // Two elements of 4 planes need 8 bytes a row, so a stride of 4 is too small; the other two
    // cases fail by type and by plane count.
    for (const Case &c : cases) {
        TestMatrix &bad = matrices()["bad"];
        bad.shape(gensym(c.type), 2, 2, c.planes, c.rowstride);
        bad.fixed = true;
        EXPECT_EQ(typed(img.o, "fromnamedmatrix", Atoms("bad").v), -1) << c.type << c.planes << c.rowstride;
        EXPECT_EQ(typed(img.o, "tonamedmatrix", Atoms("bad").v), -1);
        EXPECT_EQ(size_of(img.o), (std::vector<kiv_atom_long>{5, 5}));
    }
    // a matrix larger than any image: the image stays
    TestMatrix &huge = matrices()["huge"];
    // Only 4 bytes of data are allocated while the info claims a width of the size cap plus 1, so
    // the pixels must not be read before the size is refused. The stride matches that width, which
    // leaves the size as the only reason.
    huge.shape(gensym("char"), 1, 1, 4, 4);
    const int side = jgraphics_image_surface_get_size_cap() + 1;
    huge.set32(24, side);
    huge.set32(156, side * 4);
    huge.fixed = true;
    kivtest::ConsoleMark mark;
    EXPECT_EQ(typed(img.o, "fromnamedmatrix", Atoms("huge").v), -1);
    EXPECT_TRUE(mark.has("sketch_image: could not create image"));
    // Unlike a refused size attribute, a refused import keeps the image that was there.
    EXPECT_EQ(size_of(img.o), (std::vector<kiv_atom_long>{5, 5}));
    EXPECT_NE(surface_of(img.o), nullptr);
    EXPECT_EQ(huge.lock, 0);
}

} // namespace
