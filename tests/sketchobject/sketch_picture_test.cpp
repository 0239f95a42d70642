// The picture: "getsurface" over the target matrix with the premultiply
// pass, "swap", sizes the matrix cannot hold, the GL error report, and an
// image taken from a real sketch.
#include "picture_test_util.h"

#include "gl_context.h"
#include "glsupport.h"

#include <cmath>
#include <deque>
#include <string>

using namespace objtest;

namespace {

using SketchPicture = SketchTest;

TEST_F(SketchPicture, RedOverTheLeftHalfComesBackUprightAndPremultiplied)
{
    kiv_symbol *published = sym("###_t_sketch_###");
    for (kiv_atom_long fsaa : {0, 1}) {
        SCOPED_TRACE(fsaa);
        t_sketch *x = sketch({32, 32});
        set(x, "fsaa", {fsaa});
        // The surface has the target's size, not the sketch's: 32 x 32 without fsaa and 64 x 64
        // with it. The probes are worked out from this side and stay two pixels clear of the
        // colour edge.
        const kiv_int32 side = fsaa ? 64 : 32;
        object_method_typed(x, sym("default2d"), 0, nullptr, nullptr);
        draw_quad(x, -1, -1, 0, 1, kRedColour);
        kiv_jsurface *s = getsurface(x);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(surface_size(s), (std::vector<kiv_atom_long>{side, side}));
        EXPECT_EQ(surface_bytes(s, 2, 2), kRed);
        EXPECT_EQ(surface_bytes(s, side / 2 - 2, side - 1), kRed);
        EXPECT_EQ(surface_bytes(s, side / 2 + 2, 0), kWhite);
        EXPECT_EQ(surface_bytes(s, side - 1, side - 1), kWhite);
        EXPECT_EQ(sketch_target_getcurrent(), nullptr);
        EXPECT_EQ(published->thing, nullptr);

        // the top half colours row 0
        object_method_typed(x, sym("default2d"), 0, nullptr, nullptr);
        // The first picture is the same from top to bottom, so a vertical flip would not show in
        // it. This one fills y 0 to 1, which GL counts upwards, and must land in the first rows of
        // the surface.
        draw_quad(x, -1, 0, 1, 1, kRedColour);
        EXPECT_EQ(getsurface(x), s) << "the same surface, read anew";
        EXPECT_EQ(surface_bytes(s, side / 2, 0), kRed);
        EXPECT_EQ(surface_bytes(s, side / 2, side - 1), kWhite);
    }
}

TEST_F(SketchPicture, PremultiplyShiftsByEight)
{
    // Each colour is multiplied by alpha and shifted right by 8, so full white loses one: 255 *
    // 255 = 65025, and 65025 >> 8 = 254. In the second row 128 * 64 >> 8 = 32 and 128 * 255 >> 8 =
    // 127. Alpha is kept, and the bytes are reversed in place.
    struct Row {
        std::vector<int> cell, pixel; // alpha red green blue in; blue green red alpha out
    } const rows[] = {{{255, 255, 255, 255}, {254, 254, 254, 255}}, {{128, 255, 0, 64}, {32, 0, 127, 128}}};
    for (const Row &r : rows) {
        unsigned char p[4];
        for (int i = 0; i < 4; i++)
            p[i] = static_cast<unsigned char>(r.cell[i]);
        sketch_premultiply(p, 1, 1, 4);
        EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), r.pixel);
    }
}

TEST_F(SketchPicture, SwapLeavesThePictureInTheTargetMatrix)
{
    t_sketch *x = sketch({16, 16});
    set(x, "fsaa", {0});
    object_method_typed(x, sym("default2d"), 0, nullptr, nullptr);
    draw_quad(x, -1, -1, 1, 1, kRedColour);
    object_method(x, sym("swap"));
    EXPECT_EQ(sketch_target_getcurrent(), nullptr);
    void *m = trq_object_method_imp(x->target->matrix, sym("getmatrix"), 0);
    ASSERT_NE(m, nullptr);
    trq_matrix_info info{};
    trq_object_method_imp(m, sym("getinfo"), 1, &info);
    const auto *d = static_cast<const unsigned char *>(trq_object_method_imp(m, sym("getdata"), 0));
    ASSERT_NE(d, nullptr);
    // Row 3, cell 3, at four bytes a cell. Rows are stepped by the matrix's own stride, which may
    // be larger than the width in bytes.
    const unsigned char *c = d + size_t(3) * size_t(info.dimstride[1]) + 3 * 4;
    // Still alpha, red, green, blue at full 255: "swap" alone does not run the premultiply pass,
    // which would have given 0, 0, 254, 255.
    EXPECT_EQ((std::vector<int>{c[0], c[1], c[2], c[3]}), (std::vector<int>{255, 255, 0, 0}));
}

TEST_F(SketchPicture, ASizeChangeMakesANewSurfaceOfTheNewSize)
{
    t_sketch *x = sketch({32, 32});
    set(x, "size", {100, 100});
    kiv_jsurface *s = getsurface(x);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(surface_size(s), (std::vector<kiv_atom_long>{200, 200}));
    // With no change between the calls the same surface is answered again; only a new size asks
    // for another one, here 200 x 200 and then 100 x 120.
    EXPECT_EQ(getsurface(x), s);
    set(x, "size", {50, 60});
    kiv_jsurface *t = getsurface(x);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(surface_size(t), (std::vector<kiv_atom_long>{100, 120}));
}

TEST_F(SketchPicture, SizesTheMatrixCannotHoldGiveNoLargerSurface)
{
    trq_gl_support *caps = trq_gl_support_get();
    struct Lowered {
        kiv_int32 *word, was;
        explicit Lowered(kiv_int32 *w) : word(w), was(*w) { *w = 512; }
        ~Lowered() { *word = was; }
    } lowered(&caps->word[TRQ_GL_SUPPORT_TEXTURE_MAX_SIZE]);
    // {100, 1000}: a row that fits the stride over more rows than the matrix has
    const std::vector<kiv_atom_long> sizes[] = {{0, 0},       {-5, 10},    {100000, 100000},
                                                {1000, 1000}, {100, 1000}, {300, 2}};
    t_sketch *x = sketch({32, 32});
    for (const std::vector<kiv_atom_long> &size : sizes) {
        SCOPED_TRACE(::testing::PrintToString(size));
        set(x, "size", size);
        const std::vector<kiv_atom_long> dim = target_dim(x);
        // No surface at all is an accepted answer for these sizes. If there is one, it must not
        // exceed the target in either direction and must hold the cleared white.
        if (kiv_jsurface *s = getsurface(x)) {
            EXPECT_LE(jgraphics_image_surface_get_width(s), dim[0]);
            EXPECT_LE(jgraphics_image_surface_get_height(s), dim[1]);
            EXPECT_EQ(surface_bytes(s, 0, 0), kWhite);
        }
        set(x, "size", {50, 60});
        // Each odd size is followed by an ordinary one, so a refused or limited surface must not
        // spoil the next. Doubled, 50 x 60 stays below the lowered limit of 512.
        kiv_jsurface *ok = getsurface(x);
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(surface_size(ok), (std::vector<kiv_atom_long>{100, 120}));
    }
    // a zero size frames a finite projection
    set(x, "size", {0, 0});
    object_method_typed(x, sym("default2d"), 0, nullptr, nullptr);
    // A width to height ratio taken from a zero size would put infinities or NaNs into this
    // matrix, and they would spread to whatever is drawn through it.
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    for (GLfloat v : projection)
        EXPECT_TRUE(std::isfinite(v));
}

// GL errors handed to the report one at a time.
std::deque<unsigned int> &queued()
{
    // The error hook is a plain function pointer and carries no state, so the queue has to be
    // reachable from next_error and the tests alike. It outlives each test, which is why they
    // clear it.
    static std::deque<unsigned int> q;
    return q;
}

// Takes the place of glGetError: each call removes one error, and 0 (GL_NO_ERROR) says that none
// is left.
unsigned int next_error()
{
    if (queued().empty())
        return 0;
    const unsigned int e = queued().front();
    queued().pop_front();
    return e;
}

TEST_F(SketchPicture, GlErrorsArePostedAfterThePrefixOneAtATime)
{
    const std::string longlabel(2000, 'q');
    // A code without a text is given in decimal and hex: 0x506 is 1286. A null label drops the
    // dash part. The long label shows the prefix cut at 511 characters, so its own colon is lost
    // and only the one before "GL Error" remains.
    struct Row {
        unsigned int code;
        const char *label;
        std::string text;
    } const rows[] = {
        {0x506, "fog", "sketch - fog:: GL Error: 1286, hex 506"},
        {GL_INVALID_VALUE, nullptr, "sketch: : GL Error: Invalid value"},
        {GL_STACK_UNDERFLOW, "texture", "sketch - texture:: GL Error: Stack underflow"},
        {GL_INVALID_ENUM, longlabel.c_str(),
         ("sketch - " + longlabel).substr(0, 511) + ": GL Error: Invalid enumeration"},
    };
    // The hook is global and must be put back below. Only EXPECT checks stand in between, so a
    // failing one still reaches that line.
    trq_gl_geterror_fn was = trq_gl_set_geterror(&next_error);
    for (const Row &r : rows) {
        // Two errors are queued for one report: it may post and remove only the first.
        queued() = {r.code, GL_OUT_OF_MEMORY};
        kivtest::ConsoleMark mark;
        sketch_glerror_report(nullptr, r.label);
        EXPECT_EQ(mark.lines(), (std::vector<std::string>{r.text}));
        EXPECT_EQ(queued().size(), 1u) << "the next error stays queued";
    }
    // The last row leaves its out-of-memory error behind; without this the quiet case would report
    // it.
    queued().clear();
    kivtest::ConsoleMark quiet;
    sketch_glerror_report(nullptr, "fog");
    EXPECT_TRUE(quiet.lines().empty());
    trq_gl_set_geterror(was);
}

// An image taken from a real sketch, as the host's image class takes it.
TEST_F(SketchPicture, AnImageMadeFromASketchHasItsPicture)
{
    for (kiv_atom_long fsaa : {0, 1}) {
        SCOPED_TRACE(fsaa);
        t_sketch *x = sketch({32, 32});
        set(x, "fsaa", {fsaa});
        object_method_typed(x, sym("default2d"), 0, nullptr, nullptr);
        draw_quad(x, -1, -1, 0, 1, kRedColour);
        kiv_atom from;
        atom_setobj(&from, x);
        void *image = object_new_typed(sym("nobox"), sym("sketch_image"), 1, &from);
        ASSERT_NE(image, nullptr);
        // The image takes the sketch's nominal size even when the target is doubled, so the probes
        // are the same in both passes.
        EXPECT_EQ(get(image, "size"), (std::vector<kiv_atom_long>{32, 32}));
        auto *s = static_cast<kiv_jsurface *>(object_method(image, sym("getsurface")));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(surface_bytes(s, 4, 10), kRed);
        EXPECT_EQ(surface_bytes(s, 27, 10), kWhite);

        // a copy is opaque
        kiv_atom size[2];
        atom_setlong(&size[0], 32);
        atom_setlong(&size[1], 32);
        void *copy = object_new_typed(sym("nobox"), sym("sketch_image"), 2, size);
        ASSERT_NE(copy, nullptr);
        object_method_typed(copy, sym("copypixels"), 1, &from, nullptr);
        auto *c = static_cast<kiv_jsurface *>(object_method(copy, sym("getsurface")));
        EXPECT_EQ(surface_bytes(c, 4, 10), kRed);
        // Index 3 is alpha, the last byte of a surface pixel.
        EXPECT_EQ(surface_bytes(c, 27, 10)[3], 255);
        object_free(copy);
        object_free(image);
    }
}

TEST_F(SketchPicture, ASetUpReportsEachLabelledStep)
{
    t_sketch *x = sketch({16, 16});
    // The context is set up before the fake error source goes in, so every line collected below
    // comes from "default3d".
    object_method_typed(x, sym("setcontext"), 0, nullptr, nullptr);
    trq_gl_geterror_fn was = trq_gl_set_geterror(&next_error);
    // One error for each of the seven labels. A report takes just one, so a step left out or moved
    // shows as a missing or misplaced line in the exact comparison.
    queued() = std::deque<unsigned int>(7, GL_INVALID_OPERATION);
    kivtest::ConsoleMark mark;
    object_method_typed(x, sym("default3d"), 0, nullptr, nullptr);
    trq_gl_set_geterror(was);
    queued().clear();
    std::vector<std::string> expect;
    for (const char *label : {"sketch poly_mode", "pointsize/linewidth", "depthtest", "fog", "texture",
                              "lighting/shading", "camera/view/lookat"})
        expect.push_back(std::string("sketch - ") + label + ":: GL Error: Invalid operation");
    EXPECT_EQ(mark.lines(), expect);
}

// Runs the tests without a root, so a new sketch has no target to borrow from. The flag is set in
// the constructor because gtest runs that before SetUp.
class NoTarget : public SketchTest {
protected:
    NoTarget() { with_root = false; }
};

TEST_F(NoTarget, WithoutATargetThereIsNoPictureAndNoAnswer)
{
    t_sketch *y = sketch({16, 16});
    ASSERT_EQ(y->target, nullptr);
    kivtest::ConsoleMark mark;
    EXPECT_EQ(getsurface(y), nullptr);
    object_method(y, sym("swap"));
    object_method_typed(y, sym("ortho3d"), 0, nullptr, nullptr);
    // The mode is stored although nothing could be drawn, while the coordinate questions below
    // fail with -1 and zeroed answers. None of it posts to the console.
    EXPECT_EQ(y->defaultmode, 2);
    for (const char *q : {"worldtoscreen", "screentoworld"}) {
        Answer a = ask(y, q, {1, 2, 3});
        EXPECT_EQ(a.err, -1) << q;
        EXPECT_EQ(a.v, (std::vector<double>{0, 0, 0})) << q;
    }
    EXPECT_EQ(ask(y, "depthatpixel", {1, 1}).v, (std::vector<double>{0}));
    EXPECT_TRUE(mark.lines().empty());
}

} // namespace
