// The texture's matrix side on the pixel-buffer root: the default image in
// the data matrix and on a quad, uyvy matrices, a sub-region for upload,
// reading the texture back into a matrix, and a data matrix that cannot be
// made.
#include <cstdlib>

#include "texture_root_fixture.h"
#include "texture_test_util.h"

using namespace textest;
using TextureMatrix = OnRoot;

namespace {

kiv_atom sym_atom(const char *s)
{
    kiv_atom a;
    atom_setsym(&a, sym(s));
    return a;
}

kiv_atom long_atom(kiv_atom_long v)
{
    kiv_atom a;
    atom_setlong(&a, v);
    return a;
}

// Widens the bytes to int so that they compare with brace lists and print as numbers when a check
// fails. At least n bytes must follow p.
std::vector<int> bytes(const unsigned char *p, int n)
{
    return std::vector<int>(p, p + n);
}

// The tolerance is inclusive and applies to each value: with 2, a 130 passes for 128 and a 131
// does not. Lists of different length are never near.
bool near(const std::vector<int> &got, const std::vector<int> &want, int tolerance)
{
    if (got.size() != want.size())
        return false;
    for (size_t i = 0; i < got.size(); i++)
        if (std::abs(got[i] - want[i]) > tolerance)
            return false;
    return true;
}

// Takes the first n entries only, so a caller compares just the planes it cares about.
std::vector<kiv_int32> map_of(const trq_matrix_copy_info &c, int n)
{
    return std::vector<kiv_int32>(c.planemap, c.planemap + n);
}

} // namespace

TEST_F(TextureMatrix, TheDefaultImageIsTheCheckerScaledFrom64By64)
{
    trq_gl_texture *x = make();
    // A new texture has no data matrix; the first bind makes it and fills it with the default
    // image, which is why the bind comes before everything that is checked here.
    ASSERT_EQ(x->matrix, nullptr);
    ASSERT_EQ(trq_gl_texture_bind(x, sym("bind"), 0, nullptr), 0);
    trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
    ASSERT_NE(x->matrix, nullptr);
    const trq_matrix_info info = info_of(x->matrix);
    EXPECT_EQ(info.type, sym("char"));
    EXPECT_EQ(info.planecount, 4);
    EXPECT_EQ(info.dimcount, 2);
    EXPECT_EQ(info.dim[0], 256);
    EXPECT_EQ(info.dim[1], 256);
    EXPECT_EQ(info.flags, TRQ_MATRIX_FLAG_ENGINE);
    EXPECT_EQ(x->colormode_code, TRQ_GL_RGBA);
    // squares of 8 cells at 64 x 64 are 32 cells here; the 64 x 64 image's
    // plane 0 (1, filled last) is the data matrix's plane 3, the alpha of
    // the BGRA upload
    struct Cell {
        kiv_int32 x, y;
        int grey;
    };
    // A cell is grey when column / 32 + row / 32 is even. (31, 31) gives 0 + 0, still the first
    // square; (32, 0) gives 1 + 0 and is white; (255, 0) gives 7 + 0 and is white; (64, 64) gives
    // 2 + 2 and is grey again.
    for (const Cell &c : {Cell{0, 0, 128}, Cell{31, 31, 128}, Cell{32, 0, 255}, Cell{0, 32, 255}, Cell{32, 32, 128},
                          Cell{255, 0, 255}, Cell{64, 64, 128}})
        EXPECT_EQ(bytes(cell(x->matrix, c.x, c.y), 4), (std::vector<int>{c.grey, c.grey, c.grey, 255}))
            << c.x << "," << c.y;
    // on a quad: 8 x 8 squares of grey and white
    Probe probe;
    ASSERT_TRUE(probe.complete());
    ASSERT_EQ(probe.draw(x), 0);
    const auto px = probe.pixels();
    // Eight squares over 64 pixels make each one 8 pixels wide, so 4 and 12 are the middles of the
    // first two squares along each axis.
    const std::vector<int> a = Probe::at(px, 4, 4), b = Probe::at(px, 12, 4), c = Probe::at(px, 4, 12),
                           d = Probe::at(px, 12, 12);
    const std::vector<int> grey = {128, 128, 128, 255}, white = {255, 255, 255, 255};
    // Either colour may come first: with an even number of squares, turning the picture upside
    // down swaps the colours at the corner. The checks that follow, b with c and a with d, hold
    // the chequer pattern itself.
    EXPECT_TRUE((near(a, grey, 2) && near(b, white, 2)) || (near(a, white, 2) && near(b, grey, 2)))
        << a[0] << " " << a[3] << " / " << b[0] << " " << b[3];
    EXPECT_EQ(b, c);
    EXPECT_EQ(a, d);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    trq_object_free(x);
}

TEST_F(TextureMatrix, ABlackFloatDefaultImageHoldsOneInPlaneZero)
{
    trq_gl_texture *x = make();
    // The type is set before the first bind, because that bind is what makes the data matrix.
    call_setter(x, "type", "float32");
    ASSERT_EQ(trq_attr_setsym(x, sym("defaultimage"), sym("black")), 0);
    ASSERT_EQ(trq_gl_texture_bind(x, sym("bind"), 0, nullptr), 0);
    trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
    const trq_matrix_info info = info_of(x->matrix);
    EXPECT_EQ(info.type, sym("float32"));
    // The first cell, the last one and one between them stand for the whole 256 x 256 matrix. Ones
    // and zeros are exact as floats, so no tolerance is needed.
    for (auto [cx, cy] : {std::pair{0, 0}, std::pair{100, 200}, std::pair{255, 255}}) {
        const float *f = fcell(x->matrix, cx, cy);
        EXPECT_EQ(std::vector<float>(f, f + 4), (std::vector<float>{1, 0, 0, 0})) << cx << "," << cy;
    }
    EXPECT_EQ(x->glformat, kiv_int32(GL_RGBA));
    EXPECT_EQ(x->glinternal, kiv_int32(GL_RGBA32F_ARB));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    trq_object_free(x);
}

TEST_F(TextureMatrix, AUyvyMatrixIsConvertedNotCopied)
{
    trq_gl_texture *x = make();
    call_setter(x, "colormode", "uyvy");
    // the new colormode's reset is carried out at the next bind
    ASSERT_EQ(trq_gl_texture_bind(x, sym("bind"), 0, nullptr), 0);
    trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
    // A uyvy cell carries two pixels that share their colour values, so 320 cells across become
    // 640 pixels.
    void *m = matrix("char", 4, {320, 240});
    for (kiv_int32 y = 0; y < 240; y++)
        for (kiv_int32 cx = 0; cx < 320; cx++) {
            unsigned char *p = cell(m, cx, y);
            // The planes are U, Y, V, Y. Chroma of 128 is neutral, and luma 235 and 16 are the
            // white and black of video range, which the conversion must stretch to 255 and 0. A
            // plain copy would leave 128, 235, 128, 16 in cell (0, 0).
            p[0] = 128, p[1] = 235, p[2] = 128, p[3] = 16; // white, then black
        }
    ASSERT_EQ(send(x, "trq_matrix", {obj_atom(m)}), 0);
    EXPECT_EQ(x->colormode_code, TRQ_GL_UYVY);
    EXPECT_NE(x->convert_object, nullptr);
    EXPECT_EQ(trq_attr_getlong(x->convert_object, sym("noalpha")), 1);
    const trq_matrix_info info = info_of(x->matrix);
    EXPECT_EQ(info.dim[0], 640) << "two pixels a cell";
    EXPECT_EQ(info.dim[1], 240);
    EXPECT_EQ(bytes(cell(x->matrix, 0, 0), 4), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(bytes(cell(x->matrix, 1, 0), 4), (std::vector<int>{255, 0, 0, 0}));
    // The size went from the default 256 x 256 to 640 x 240, so the next bind has to make new
    // storage.
    EXPECT_EQ(x->rebuild, 1);
    // The mark is placed after the load, so only what the bind prints is counted.
    kivtest::ConsoleMark mark;
    ASSERT_EQ(trq_gl_texture_bind(x, sym("bind"), 0, nullptr), 0);
    trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
    EXPECT_EQ(x->glformat, kiv_int32(GL_RGB));
    EXPECT_EQ(x->width, 640);
    // The message after << is evaluated only when the check fails, so lines()[0] is not reached on
    // an empty list.
    EXPECT_TRUE(mark.lines().empty()) << mark.lines()[0];
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    trq_object_free(x);
    trq_object_free(m);
}

TEST_F(TextureMatrix, ASubRegionTakesTheDestinationRangeAndUploadsThere)
{
    trq_gl_texture *x = make();
    // This first bind makes the full-size texture. Without it the later bind would have to create
    // storage, and the check that no TexImage2D is called could not hold.
    ASSERT_EQ(trq_gl_texture_bind(x, sym("bind"), 0, nullptr), 0);
    trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
    void *m = quadrant_matrix(200, 100, {255, 255, 0, 0}, {255, 0, 255, 0});
    // The subtex_matrix message takes a name, so the source has to be registered under one.
    ASSERT_EQ(trq_object_register(m, sym("texture_test_subtex_source")), 0);
    trq_attr_setlong(x, sym("usedstdim"), 1);
    // Both ends are included: 10 to 109 is 100 columns and 10 to 59 is 50 rows, the dimensions
    // checked on the sub-region matrix.
    const kiv_atom_long start[3] = {10, 10, 0}, end[3] = {109, 59, 0};
    trq_attr_setlong_array(x, sym("dstdimstart"), 3, start);
    trq_attr_setlong_array(x, sym("dstdimend"), 3, end);
    ASSERT_EQ(send(x, "subtex_matrix", {sym_atom("texture_test_subtex_source")}), 0);
    const trq_matrix_info sub = info_of(x->subtex_matrix);
    EXPECT_EQ(sub.dimcount, 2);
    EXPECT_EQ(sub.dim[0], 100);
    EXPECT_EQ(sub.dim[1], 50);
    EXPECT_EQ(x->unpack_row_length, 100);
    EXPECT_EQ(x->unpack_alignment, 1);
    EXPECT_EQ(x->subtex_pending, 1);
    EXPECT_EQ(x->data_pending, 1);
    // the source's top-left corner is the region's
    EXPECT_EQ(bytes(cell(x->subtex_matrix, 0, 0), 4), (std::vector<int>{0, 0, 255, 255}));
    {
        // The recording starts after the message was handled, so the record holds the calls of the
        // bind and unbind alone.
        Recording recording;
        ASSERT_EQ(trq_gl_texture_bind(x, sym("bind"), 0, nullptr), 0);
        trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
        // The values are target, x offset, y offset, width and height, in the order the recording
        // table stores them. The offset comes from dstdimstart.
        EXPECT_EQ(recorded("TexSubImage2D"),
                  (std::vector<Call>{{"TexSubImage2D", {GL_TEXTURE_RECTANGLE, 10, 10, 100, 50}}}));
        // A full upload would mean that the storage was made again and the rest of the picture
        // replaced.
        EXPECT_TRUE(recorded("TexImage2D").empty());
    }
    EXPECT_EQ(x->subtex_pending, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // an unknown name
    kivtest::ConsoleMark mark;
    EXPECT_EQ(send(x, "subtex_matrix", {sym_atom("texture_test_no_such_matrix")}), TRQ_ERR_GENERIC);
    EXPECT_EQ(mark.count("trq.gl.texture: couldn't get matrix object!"), 1);
    trq_object_free(x);
    trq_object_free(m);
}

TEST_F(TextureMatrix, ToMatrixReadsTheTextureBackUpright)
{
    trq_gl_texture *x = make();
    void *m = quadrant_matrix(64, 64, {255, 255, 0, 0}, {255, 0, 0, 255});
    ASSERT_EQ(send(x, "trq_matrix", {obj_atom(m)}), 0);
    void *dest = matrix("char", 4, {64, 64});
    {
        // before any bind and without a render: no context to read in
        kivtest::ConsoleMark mark;
        EXPECT_EQ(send(x, "tomatrix", {obj_atom(dest)}), TRQ_ERR_GENERIC);
        EXPECT_EQ(mark.count("error setting context during matrix readback"), 1);
        EXPECT_EQ(bytes(cell(dest, 0, 0), 4), (std::vector<int>{0, 0, 0, 0})) << "left as it was";
    }
    // The texture is freed in the body and this render at the end of the scope, so the texture
    // does not outlive the render it was given.
    GivenRender render(x, root->root.rec);
    struct Row {
        std::vector<kiv_atom> args;
        int setups; // the render's "setup" calls
    };
    // The second argument is the adapt choice and the third says whether to set up the context.
    // Left out, the setup is done once; a 0 skips it, which works here because the root is already
    // current.
    const Row rows[] = {{{obj_atom(dest)}, 1}, {{obj_atom(dest), long_atom(0)}, 1},
                        {{obj_atom(dest), long_atom(0), long_atom(0)}, 0}};
    for (const Row &r : rows) {
        // Clearing 64 * 64 * 4 bytes keeps the previous row's result from passing as this one's.
        std::fill(cell(dest, 0, 0), cell(dest, 0, 0) + 64 * 64 * 4, 0);
        render.r->setups = 0;
        kivtest::ConsoleMark mark;
        ASSERT_EQ(send(x, "tomatrix", r.args), 0) << r.args.size() << " arguments";
        EXPECT_EQ(render.r->setups, r.setups) << r.args.size() << " arguments";
        // (0, 0) and (31, 31) are the first and last cells of the red quadrant, (32, 0) is the
        // first one to its right and (0, 63) is the bottom row. A picture read back upside down
        // would put blue at (0, 0).
        EXPECT_EQ(bytes(cell(dest, 0, 0), 4), (std::vector<int>{255, 255, 0, 0})) << r.args.size();
        EXPECT_EQ(bytes(cell(dest, 31, 31), 4), (std::vector<int>{255, 255, 0, 0})) << r.args.size();
        EXPECT_EQ(bytes(cell(dest, 32, 0), 4), (std::vector<int>{255, 0, 0, 255})) << r.args.size();
        EXPECT_EQ(bytes(cell(dest, 0, 63), 4), (std::vector<int>{255, 0, 0, 255})) << r.args.size();
        EXPECT_TRUE(mark.lines().empty()) << mark.lines()[0];
    }
    EXPECT_EQ(send(x, "tomatrix", {}), TRQ_ERR_GENERIC);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    trq_object_free(x);
    trq_object_free(m);
    trq_object_free(dest);
}

TEST_F(TextureMatrix, ToMatrixOfALuminanceTextureSpreadsOrAdaptsThePlanes)
{
    trq_gl_texture *x = make();
    call_setter(x, "colormode", "luminance");
    // Binding once carries out the reset that the new colormode asked for, before the matrix is
    // loaded.
    ASSERT_EQ(trq_gl_texture_bind(x, sym("bind"), 0, nullptr), 0);
    trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
    void *m = matrix("char", 1, {16, 16});
    // The one plane of each of the 16 x 16 cells is set to 200, the value looked for in the
    // staging matrix at the end.
    std::fill(cell(m, 0, 0), cell(m, 0, 0) + 16 * 16, 200);
    ASSERT_EQ(send(x, "trq_matrix", {obj_atom(m)}), 0);
    ASSERT_EQ(trq_gl_texture_bind(x, sym("bind"), 0, nullptr), 0);
    trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
    ASSERT_EQ(x->glformat, kiv_int32(GL_LUMINANCE));
    trq_matrix_info four;
    trq_matrix_info_default(&four);
    four.dim[0] = four.dim[1] = 16;
    struct Row {
        kiv_atom_long adapt;
        std::vector<kiv_int32> map;
        size_t shapes; // the destination re-shaped (adapting)
    };
    // Without adapting, the destination keeps its shape and the single plane is spread by the map
    // 0 0 1 2. With adapting, the destination is first asked to take one plane, and the map starts
    // 0 1 2.
    const Row rows[] = {{0, {0, 0, 1, 2}, 0}, {1, {0, 1, 2}, 1}};
    for (const Row &r : rows) {
        FakeMatrix *dest = fake_matrix(four, 16 * 16 * 4);
        ASSERT_EQ(send(x, "tomatrix", {obj_atom(dest), long_atom(r.adapt), long_atom(0)}), 0) << r.adapt;
        ASSERT_EQ(dest->copies->size(), 1u) << r.adapt;
        EXPECT_EQ(map_of(dest->copies->front(), int(r.map.size())), r.map) << r.adapt;
        EXPECT_EQ(dest->copies->front().flags, 0);
        ASSERT_EQ(dest->shapes->size(), r.shapes) << r.adapt;
        if (r.shapes) {
            EXPECT_EQ(dest->shapes->front().planecount, 1);
            EXPECT_EQ(dest->shapes->front().dim[0], 16);
        }
        trq_object_free(dest);
    }
    // the staging matrix holds what GL read
    void *staging = trq_object_method_imp(x->tomatrix_object, sym("getmatrix"), 0);
    ASSERT_NE(staging, nullptr);
    EXPECT_EQ(info_of(staging).planecount, 1);
    EXPECT_EQ(*cell(staging, 5, 5), 200);
    trq_object_free(x);
    trq_object_free(m);
}

TEST_F(TextureMatrix, ADataMatrixThatCannotBeMadeIsAnErrorAndNothingIsCopied)
{
    void *m = quadrant_matrix(8, 8, {255, 255, 0, 0}, {255, 0, 0, 255});
    const char *line = "trq.gl.texture: unable to create cache: out of memory!";
    {
        // loading into a texture that has no data matrix yet
        trq_gl_texture *x = make();
        // A new texture starts with data_pending at 1. Both flags are cleared so that a 0
        // afterwards shows that the failed load raised neither.
        x->rebuild = 0;
        x->data_pending = 0;
        kivtest::ConsoleMark mark;
        trq_matrix_fail_next_makes(1);
        EXPECT_EQ(send(x, "trq_matrix", {obj_atom(m)}), TRQ_ERR_GENERIC);
        // Taking the count back to 0 keeps a failure that was not used up from hitting a later
        // make.
        trq_matrix_fail_next_makes(0);
        EXPECT_EQ(mark.count(line), 1);
        EXPECT_EQ(mark.lines().size(), 1u);
        EXPECT_EQ(x->matrix, nullptr);
        EXPECT_EQ(x->rebuild, 0);
        EXPECT_EQ(x->data_pending, 0);
        // A load that went through would have answered the source's 8 x 8 here.
        EXPECT_EQ(value(x, "dim"), "256 256 0") << "nothing decided";
        trq_object_free(x);
    }
    {
        // "clear" makes it anew
        trq_gl_texture *x = make();
        kivtest::ConsoleMark mark;
        trq_matrix_fail_next_makes(1);
        // The untyped call answers a pointer, so the error code is cast back out of it.
        EXPECT_EQ(reinterpret_cast<trq_err>(trq_object_method_imp(x, sym("clear"), 0)), TRQ_ERR_GENERIC);
        trq_matrix_fail_next_makes(0);
        EXPECT_EQ(mark.count(line), 1);
        EXPECT_EQ(x->matrix, nullptr);
        // and the next time it can
        EXPECT_EQ(reinterpret_cast<trq_err>(trq_object_method_imp(x, sym("clear"), 0)), 0);
        EXPECT_NE(x->matrix, nullptr);
        trq_object_free(x);
    }
    trq_object_free(m);
}
