// Tests of the video library's matrices: shaping, plane maps, ranges, flips
// and scaling, filling by expression, still images read into a wrapper, the
// image object's named matrices, the uyvy converter and transform nodes.
#include "trqlib_test_util.h"

#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_linklist.h>

#include "../files/files_test_util.h"
#include "kiv_test_atoms.h"
#include "kiv_test_console.h"

#include <cmath>
#include <cstring>

namespace {

using namespace trqtest;

// start() runs before each test, so every body below can create library objects and look up
// symbols straight away.
struct Matrices : ::testing::Test {
    void SetUp() override { start(); }
};

// A matrix owned by the test.
struct Mx {
    // Owned by this struct: the destructor frees it, so helpers such as long_at take an Mx by
    // reference and never by value.
    void *o;
    // The info is filled with defaults before the four fields are set, so whatever the arguments
    // don't cover, such as dimcount, keeps its default. Mx() with no arguments gives one char cell
    // of four planes.
    explicit Mx(const char *type = "char", kiv_int32 planes = 4, kiv_int32 w = 1, kiv_int32 h = 1)
    {
        trq_matrix_info info;
        trq_matrix_info_default(&info);
        info.type = S(type);
        info.planecount = planes;
        info.dim[0] = w;
        info.dim[1] = h;
        o = trq_object_new_imp(S("trq_matrix"), 1, &info);
    }
    ~Mx() { trq_object_free(o); }
    // Asks the object afresh on each call, so the answer follows any reshaping done by setinfo, a
    // converter or an image.
    trq_matrix_info info() const
    {
        trq_matrix_info i{};
        trq_object_method_imp(o, S("getinfo"), 1, &i);
        return i;
    }
    unsigned char *data() const { return static_cast<unsigned char *>(trq_object_method_imp(o, S("getdata"), 0)); }
    // Finds a cell through the strides the matrix reports, not through its width. In a 5 by 3 char
    // matrix of 4 planes the strides are 4 and 20, so cell(4, 2) begins at byte 2 * 20 + 4 * 4 =
    // 56 and its plane 3 is byte 59, the last of 60.
    unsigned char *cell(int x, int y) const
    {
        trq_matrix_info i = info();
        return data() + size_t(y) * size_t(i.dimstride[1]) + size_t(x) * size_t(i.dimstride[0]);
    }
    // Copies src into this matrix. ci may be null, which asks for a plain copy of the whole source
    // scaled to this matrix's size.
    trq_err from(const Mx &src, const trq_matrix_copy_info *ci)
    {
        return trq_err(trq_object_method_imp(o, S("frommatrix"), 2, src.o, ci));
    }
    trq_err setinfo(const trq_matrix_info &i)
    {
        return trq_err(trq_object_method_imp(o, S("setinfo"), 1, &i));
    }
    // Calls exprfill through its own signature, because it takes a symbol, a count and atoms. The
    // list is taken by value so that data() is writable. -2 means the method itself is missing,
    // which keeps that apart from an error code the method returns.
    trq_err fill(std::vector<kiv_atom> av)
    {
        using fill_fn = trq_err (*)(void *, kiv_symbol *, kiv_atom_long, kiv_atom *);
        auto fn = reinterpret_cast<fill_fn>(trq_object_getmethod(o, S("exprfill")));
        return fn ? fn(o, S("exprfill"), kiv_atom_long(av.size()), av.data()) : -2;
    }
};

// Reads plane 0 of a "long" matrix. The bytes are copied out, which avoids reading char storage
// through an integer pointer.
kiv_int32 long_at(const Mx &m, int x, int y)
{
    kiv_int32 v;
    std::memcpy(&v, m.cell(x, y), 4);
    return v;
}

// Shapes a matrix through setinfo, then offers shapes that must be refused, using one marked byte
// to show whether the cells survived.
TEST_F(Matrices, DefaultsAndDerivedStrides)
{
    trq_matrix_info d;
    ASSERT_EQ(trq_matrix_info_default(&d), 0);
    EXPECT_EQ(d.type, S("char"));
    EXPECT_EQ(d.planecount, 4);
    EXPECT_EQ(d.dimcount, 2);
    Mx m;
    trq_matrix_info i = m.info();
    i.dim[0] = 5, i.dim[1] = 3, i.flags = 8;
    i.dimstride[0] = 77, i.dimstride[1] = 1; // ignored
    ASSERT_EQ(m.setinfo(i), 0);
    i = m.info();
    // Strides come from type, planes and width, not from the caller: 4 planes of 1 byte give 4,
    // and 5 such cells give 20. The 77 and 1 passed in are gone.
    EXPECT_EQ(i.dimstride[0], 4);
    EXPECT_EQ(i.dimstride[1], 20);
    EXPECT_EQ(i.flags, 8);
    // This marks the very last byte of the matrix, so a reallocation or a clear would show up in
    // the checks that follow.
    m.cell(4, 2)[3] = 99;
    // the same shape through the other message keeps the data
    ASSERT_EQ(trq_err(trq_object_method_imp(m.o, S("setinfo_ex"), 1, &i)), 0);
    EXPECT_EQ(m.cell(4, 2)[3], 99);

    // refused shapes leave the matrix as it was
    struct Case {
        const char *type;
        kiv_int32 w, h, planes;
        // Two kinds of refusal: a shape that is too large answers the out-of-memory code, while an
        // unknown type name or a plane count outside 1 to 32 answers the generic one. The float64
        // case would need 16384 * 16384 * 32 * 8 bytes, which is 64 GiB.
        trq_err want;
    } cases[] = {{"char", 16385, 1, 4, TRQ_ERR_OUT_OF_MEMORY},
                 {"float64", 16384, 16384, 32, TRQ_ERR_OUT_OF_MEMORY},
                 {"double", 2, 2, 4, TRQ_ERR_GENERIC},
                 {"char", 2, 2, 0, TRQ_ERR_GENERIC},
                 {"char", 2, 2, 33, TRQ_ERR_GENERIC}};
    for (const Case &c : cases) {
        // Each case starts from the good shape, so only the four fields set on the next line can
        // be the cause of the refusal.
        trq_matrix_info bad = i;
        bad.type = S(c.type), bad.dim[0] = c.w, bad.dim[1] = c.h, bad.planecount = c.planes;
        EXPECT_EQ(m.setinfo(bad), c.want) << c.type << " " << c.w;
        // Both the reported shape and the marked byte are checked, since a refusal must come
        // before anything in the matrix is changed.
        EXPECT_EQ(m.info().dim[0], 5);
        EXPECT_EQ(m.cell(4, 2)[3], 99);
    }
}

TEST_F(Matrices, PlaneMapTable)
{
    // The cells hold 10, 11, 12, 13 and 20, 21, 22, 23, so each plane of each cell has its own
    // value and a wrong plane can't pass for the right one.
    Mx src("char", 4, 2, 1);
    for (int x = 0; x < 2; x++)
        for (int p = 0; p < 4; p++)
            src.cell(x, 0)[p] = (unsigned char)(10 * (x + 1) + p);
    // Entry p names the source plane that feeds destination plane p. With {1, 2, 3, 0} the first
    // cell comes out as 11, 12, 13, 10.
    const kiv_int32 maps[][4] = {{3, 2, 1, 0}, {1, 2, 3, 0}, {3, 0, 1, 2}};
    for (const auto &map : maps) {
        Mx dst("char", 4, 2, 1);
        trq_matrix_copy_info ci;
        trq_matrix_copy_info_default(&ci);
        std::memcpy(ci.planemap, map, sizeof map);
        ASSERT_EQ(dst.from(src, &ci), 0);
        for (int x = 0; x < 2; x++)
            for (int p = 0; p < 4; p++)
                EXPECT_EQ(dst.cell(x, 0)[p], src.cell(x, 0)[map[p]]) << map[0] << map[1] << map[2] << map[3];
    }
    // a plane the source lacks refuses the copy
    Mx dst("char", 4, 2, 1);
    trq_matrix_copy_info ci;
    trq_matrix_copy_info_default(&ci);
    // The source has planes 0 to 3, so 4 is the first number out of range.
    ci.planemap[2] = 4;
    kivtest::ConsoleMark mark;
    EXPECT_EQ(dst.from(src, &ci), TRQ_ERR_GENERIC);
    EXPECT_TRUE(mark.has("frommatrix: plane 4"));
    // No source byte is 0, so a 0 here shows that the copy was refused before this plane was
    // written, not halfway through.
    EXPECT_EQ(dst.cell(0, 0)[0], 0);
}

// Each cell holds a number made from its own coordinates, so reading a destination cell tells
// which source cell it came from.
TEST_F(Matrices, RangesFlipClampAndScale)
{
    Mx src("long", 1, 2, 3);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 2; x++) {
            kiv_int32 v = 10 * y + x;
            std::memcpy(src.cell(x, y), &v, 4);
        }
    struct Case {
        kiv_int32 ystart, yend;
    } cases[] = {{2, 0}, {3, 0}, {1000000, -5}};
    for (const Case &c : cases) {
        Mx dst("long", 1, 2, 3);
        trq_matrix_copy_info ci;
        trq_matrix_copy_info_default(&ci);
        ci.flags = TRQ_COPY_USE_SRCDIM;
        ci.srcdimstart[0] = 0, ci.srcdimend[0] = 2; // one past the last column, clamped
        ci.srcdimstart[1] = c.ystart, ci.srcdimend[1] = c.yend;
        ASSERT_EQ(dst.from(src, &ci), 0);
        for (int y = 0; y < 3; y++)
            for (int x = 0; x < 2; x++)
                EXPECT_EQ(long_at(dst, x, y), 10 * (2 - y) + x) << c.ystart;
    }
    // a destination range writes only its cells
    Mx dst("long", 1, 4, 4);
    trq_matrix_copy_info ci;
    trq_matrix_copy_info_default(&ci);
    ci.flags = TRQ_COPY_USE_DSTDIM;
    // Columns 1 to 2 are inside the 4 by 4 matrix, and rows 3 to 9 are clamped to row 3 alone. The
    // three source rows therefore meet a single destination row, which takes source row 0.
    ci.dstdimstart[0] = 1, ci.dstdimend[0] = 2, ci.dstdimstart[1] = 3, ci.dstdimend[1] = 9;
    ASSERT_EQ(dst.from(src, &ci), 0);
    EXPECT_EQ(long_at(dst, 1, 3), 0);
    // Source cell (1, 0) holds 1 and lands at (2, 3). The two checks after it look just left of
    // the range and just above it, where nothing may be written.
    EXPECT_EQ(long_at(dst, 2, 3), 1);
    EXPECT_EQ(long_at(dst, 0, 3), 0);
    EXPECT_EQ(long_at(dst, 2, 2), 0);

    Mx big("long", 1, 640, 480), half("long", 1, 320, 240);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            // The factor 1000 is larger than any column number, so row and column can both be read
            // back from the value.
            kiv_int32 v = 1000 * y + x;
            std::memcpy(big.cell(x, y), &v, 4);
        }
    ASSERT_EQ(half.from(big, nullptr), 0);
    // Halving picks cells and doesn't average them: half(x, y) is big(2x, 2y). The corner (319,
    // 239) must read 478 * 1000 + 638 = 478638.
    for (int y : {0, 1, 120, 239})
        for (int x : {0, 1, 160, 319})
            EXPECT_EQ(long_at(half, x, y), 1000 * 2 * y + 2 * x);
}

TEST_F(Matrices, CheckerExpression)
{
    // An exclusive or of two tests, written with the operators the expression language has. For a
    // side of 64 the period is 16 and the half period 8, so the value is 1 where exactly one of x
    // % 16 and y % 16 is 8 or more. Adding 0.5 gives 1.5 there and 0.5 elsewhere.
    const char *checker = "((((cell[0]%(dim[0]/4))>=(dim[0]/8))||((cell[1]%(dim[1]/4))>=(dim[1]/8)))&&"
                          "(((cell[0]%(dim[0]/4))<(dim[0]/8))||((cell[1]%(dim[1]/4))<(dim[1]/8))))+0.5";
    Mx f("float32", 1, 64, 64);
    ASSERT_EQ(f.fill({kivtest::atom_sym(checker)}), 0);
    auto at = [&](int x, int y) {
        float v;
        std::memcpy(&v, f.cell(x, y), 4);
        return v;
    };
    EXPECT_EQ(at(7, 0), 0.5f);
    // At (8, 0) only the x test holds, which gives 1 + 0.5. At (8, 8) both hold, the second half
    // of the expression fails, and 0.5 is left.
    EXPECT_EQ(at(8, 0), 1.5f);
    EXPECT_EQ(at(8, 8), 0.5f);
    EXPECT_EQ(at(0, 8), 1.5f);

    Mx c("char", 4, 64, 64);
    ASSERT_EQ(c.fill({kivtest::atom_sym(checker)}), 0);
    // A leading integer atom selects the plane to fill, so only plane 0 changes here. The fill
    // before it had no plane number and went to all four.
    ASSERT_EQ(c.fill({kivtest::atom_long(0), kivtest::atom_sym("1.")}), 0);
    // In a char matrix 0.5 becomes 128 of 255, and 1.5 is clamped to 255. Plane 0 shows 255 from
    // the second fill, the other three still show the checker.
    EXPECT_EQ((std::vector<int>(c.cell(7, 0), c.cell(7, 0) + 4)), (std::vector<int>{255, 128, 128, 128}));
    EXPECT_EQ((std::vector<int>(c.cell(8, 0), c.cell(8, 0) + 4)), (std::vector<int>{255, 255, 255, 255}));
    // A float atom is taken as a constant value, unlike an integer atom in front, which is a plane
    // number.
    ASSERT_EQ(c.fill({kivtest::atom_float(0.0)}), 0);
    EXPECT_EQ(c.cell(8, 0)[0], 0);

    struct Case {
        const char *text;
        // The value expected when ok is true. Division by zero is not an error: 7 / 0 evaluates to
        // 0. Empty text, an unfinished or unclosed term, leftover text after a whole expression,
        // and an index that is out of range or fractional are errors.
        double want;
        bool ok;
    } cases[] = {{"1 + 2 * 3", 7, true},     {"-(2 - 5) % 2", 1, true}, {"7 / 0", 0, true},
                 {"dim[1] - cell[1]", 3, true}, {"!0 && 2 >= 2", 1, true}, {"3 != 3 || 1 < 0", 0, true},
                 {"", 0, false},             {"1 +", 0, false},         {"cell[40]", 0, false},
                 {"(1", 0, false},           {"2 3", 0, false},         {"cell[0.5]", 0, false}};
    const kiv_int32 cell[2] = {4, 1}, dim[2] = {8, 4};
    for (const Case &k : cases) {
        // Starts at a value no case expects, so a call that answers 0 without storing a result
        // fails the comparison, even where 0 is wanted.
        double v = -99;
        EXPECT_EQ(trq_expr_eval(k.text, cell, dim, 2, &v) == 0, k.ok) << k.text;
        if (k.ok) {
            EXPECT_EQ(v, k.want) << k.text;
        }
    }
    double v = 0;
    // Very deep nesting and very long text must come back as an error code. The evaluator has to
    // keep a bound on both when it is changed.
    EXPECT_NE(trq_expr_eval((std::string(200, '(') + "1" + std::string(200, ')')).c_str(), cell, dim, 2, &v), 0);
    EXPECT_NE(trq_expr_eval(std::string(5000, '1').c_str(), cell, dim, 2, &v), 0);
    kivtest::ConsoleMark mark;
    EXPECT_EQ(c.fill({kivtest::atom_sym("cell[")}), TRQ_ERR_GENERIC);
    EXPECT_TRUE(mark.has("exprfill: can't read"));
}

TEST_F(Matrices, ImportStillImagesNotMovies)
{
    filestest::TempDir dir;
    kiv_jsurface *s = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 3, 2);
    ASSERT_NE(s, nullptr);
    // The two pixels test different things: an opaque yellow checks the channel order, and a
    // half-transparent orange checks that colours come out free of their alpha.
    jgraphics_image_surface_set_pixel(s, 0, 0, kiv_jrgba{1, 0, 0, 1});
    jgraphics_image_surface_set_pixel(s, 1, 0, kiv_jrgba{1, 0.4, 0, 0.5});
    ASSERT_EQ(jgraphics_image_surface_writepng(s, "picture.png", dir.id(), 0), 0);
    jgraphics_surface_destroy(s);
    dir.write("clip.mov", "not really a movie");

    void *w = trq_object_new_imp(S("trq_matrix_wrapper"), 0);
    ASSERT_NE(w, nullptr);
    // The wrapper is given a registered name on creation; the symbol is kept here because it is
    // looked up again after the wrapper is gone.
    kiv_symbol *name = trq_attr_getsym(w, S("name"));
    EXPECT_EQ(trq_object_findregistered(name), w);
    const std::string png = dir.dir() + "/picture.png";
    kiv_atom a = kivtest::atom_sym(png.c_str()), rv{};
    ASSERT_EQ(trq_object_method_typed(w, S("importmovie"), 1, &a, &rv), 0);
    EXPECT_EQ(atom_getlong(&rv), 0);
    // The matrix belongs to the wrapper. It is borrowed here and must not be freed by the test.
    void *m = trq_object_method_imp(w, S("getmatrix"), 0);
    trq_matrix_info i{};
    trq_object_method_imp(m, S("getinfo"), 1, &i);
    EXPECT_EQ(i.dim[0], 3);
    EXPECT_EQ(i.dim[1], 2);
    EXPECT_EQ(i.planecount, 4);
    kiv_atom_long dim[2] = {};
    EXPECT_EQ(trq_attr_getlong_array(w, S("dim"), 2, dim), 2);
    EXPECT_EQ(dim[0], 3);
    auto *d = static_cast<unsigned char *>(trq_object_method_imp(m, S("getdata"), 0));
    // Bytes run alpha, red, green, blue, so opaque yellow reads 255, 255, 255 less its blue, as
    // the image call gave it: red 1, green 0 and blue 0 end as 255, 255, 0, 0.
    EXPECT_EQ((std::vector<int>(d, d + 4)), (std::vector<int>{255, 255, 0, 0}));
    EXPECT_NEAR(d[4], 128, 1);
    // straight red, not the premultiplied half (within the rounding of the
    // premultiplied bytes the file went through twice)
    EXPECT_GE(d[5], 248);
    // Green was 0.4, so the straight value is 0.4 * 255 = 102; a premultiplied one would be near
    // 51, well outside the tolerance.
    EXPECT_NEAR(d[6], 102, 4);

    kivtest::ConsoleMark mark;
    const std::string mov = dir.dir() + "/clip.mov";
    a = kivtest::atom_sym(mov.c_str());
    EXPECT_EQ(trq_object_method_typed(w, S("importmovie"), 1, &a, &rv), TRQ_ERR_GENERIC);
    EXPECT_TRUE(mark.has("movies are not read"));
    a = kivtest::atom_sym("no_such_picture.png");
    EXPECT_EQ(trq_object_method_typed(w, S("importmovie"), 1, &a, &rv), TRQ_ERR_GENERIC);
    EXPECT_TRUE(mark.has("can't read no_such_picture.png"));
    trq_object_method_imp(m, S("getinfo"), 1, &i);
    EXPECT_EQ(i.dim[0], 3); // the image stays

    const kiv_atom_long wh[2] = {7, 5};
    // Setting dim on the wrapper reshapes the matrix it holds, and the pointer fetched earlier
    // still refers to that matrix.
    trq_attr_setlong_array(w, S("dim"), 2, wh);
    trq_object_method_imp(m, S("getinfo"), 1, &i);
    EXPECT_EQ(i.dim[0], 7);
    EXPECT_EQ(i.dim[1], 5);
    trq_object_free(w);
    EXPECT_EQ(trq_object_findregistered(name), nullptr);
}

// ---- the image object's named matrices ----

void *image(const char *args)
{
    // The text is parsed into atoms, so "3 2" arrives as two creation arguments, the width and the
    // height. The caller frees the object.
    kivtest::Atoms a(args);
    return object_new_typed(gensym("nobox"), gensym("sketch_image"), kiv_atom_long(a.v.size()), a.v.data());
}

// Sends a message that takes one name. -2 stands for a missing method, so it can't be confused
// with the -1 the method answers for a name that is no matrix.
kiv_err named(void *o, const char *sel, const char *name)
{
    using fn_t = kiv_err (*)(void *, kiv_symbol *, kiv_atom_long, kiv_atom *);
    auto fn = reinterpret_cast<fn_t>(object_getmethod(o, gensym(sel)));
    kiv_atom a = kivtest::atom_sym(name);
    return fn ? fn(o, gensym(sel), 1, &a) : -2;
}

// Answers red, green, blue, alpha on a 0 to 255 scale, while the matrices put alpha first.
// Rounding lets two pixels be compared for equality.
std::vector<double> pixel(void *o, int x, int y)
{
    kiv_jsurface *s = static_cast<kiv_jsurface *>(object_method(o, gensym("getsurface")));
    kiv_jrgba c{};
    jgraphics_image_surface_get_pixel(s, x, y, &c);
    return {std::round(c.red * 255), std::round(c.green * 255), std::round(c.blue * 255), std::round(c.alpha * 255)};
}

TEST_F(Matrices, ImageNamedMatricesThroughTheLibrary)
{
    void *img = image("3 2");
    ASSERT_NE(img, nullptr);
    kivtest::Atoms px("2 1 1 0.4 0 0.2");
    typedmess(img, gensym("setpixel"), kiv_atom_long(px.v.size()), px.v.data());

    // Deliberately the wrong size: tonamedmatrix has to reshape it to the image's 3 by 2 before
    // writing.
    Mx m("char", 4, 1, 1);
    ASSERT_EQ(trq_object_register(m.o, S("trqtest_frames")), 0);
    EXPECT_EQ(named(img, "tonamedmatrix", "trqtest_frames"), 0);
    trq_matrix_info i = m.info();
    EXPECT_EQ(i.dim[0], 3);
    EXPECT_EQ(i.dim[1], 2);
    // The pixel was set to 1, 0.4, 0 with alpha 0.2. Alpha comes first as 0.2 * 255 = 51, and the
    // colours are straight: 255, 102, 0.
    EXPECT_EQ((std::vector<int>(m.cell(2, 1), m.cell(2, 1) + 4)), (std::vector<int>{51, 255, 102, 0}));

    void *back = image("9 9");
    EXPECT_EQ(named(back, "fromnamedmatrix", "trqtest_frames"), 0);
    // Cell (2, 1) must land on pixel (2, 1). Stretched over the 9 by 9 image it would appear
    // elsewhere, so this also shows that the cells are taken one to one.
    EXPECT_EQ(pixel(back, 2, 1), pixel(img, 2, 1));
    EXPECT_EQ(pixel(back, 0, 0), pixel(img, 0, 0));

    // a wrapper answers its matrix; a name of another class answers -1
    void *w = trq_object_new_imp(S("trq_matrix_wrapper"), 0);
    EXPECT_EQ(named(img, "tonamedmatrix", trq_attr_getsym(w, S("name"))->name), 0);
    Thing *t = new_thing();
    ASSERT_EQ(trq_object_register(t, S("trqtest_notamatrix")), 0);
    EXPECT_EQ(named(img, "tonamedmatrix", "trqtest_notamatrix"), -1);
    EXPECT_EQ(named(back, "fromnamedmatrix", "trqtest_notamatrix"), -1);
    trq_object_free(t);
    trq_object_free(w);
    // The name is taken back while the matrix is alive; m's destructor frees it at the end of the
    // scope.
    trq_object_unregister(m.o);
    object_free(back);
    object_free(img);
}

// ---- uyvy ----

TEST_F(Matrices, UyvyPairToArgb)
{
    // One input cell of four bytes carries two pixels that share u and v, so the converter must
    // widen the output from 1 to 2.
    Mx in("char", 4, 1, 1), out("char", 4, 1, 1);
    const int u = 90, y0 = 81, v = 200, y1 = 235;
    unsigned char *p = in.cell(0, 0);
    p[0] = u, p[1] = y0, p[2] = v, p[3] = y1;
    void *conv = trq_object_new_imp(S("trq_uyvy2argb"), 0);
    ASSERT_NE(conv, nullptr);
    trq_attr_setlong(conv, S("noalpha"), 1);
    ASSERT_EQ(trq_err(trq_object_method_imp(conv, S("matrix_calc"), 2, in.o, out.o)), 0);
    EXPECT_EQ(out.info().dim[0], 2);
    for (int k = 0; k < 2; k++) {
        // Video-range luma starts at 16 and chroma is centred on 128. For the first pixel y is
        // 1.164 * 65 = 75.66, cb is -38 and cr is 72, giving about 190.6 for red and 32.0 for
        // green, while blue falls just below 0 and is clamped.
        const double y = 1.164 * ((k ? y1 : y0) - 16), cb = u - 128, cr = v - 128;
        auto clamp = [](double c) { return std::min(255.0, std::max(0.0, c)); };
        const double r = clamp(y + 1.596 * cr), g = clamp(y - 0.391 * cb - 0.813 * cr), b = clamp(y + 2.018 * cb);
        const unsigned char *c = out.cell(k, 0);
        EXPECT_EQ(c[0], 255);
        // The margin of 1.5 leaves room for a converter that works in rounded or integer steps.
        EXPECT_NEAR(c[1], r, 1.5) << k;
        EXPECT_NEAR(c[2], g, 1.5) << k;
        EXPECT_NEAR(c[3], b, 1.5) << k;
    }
    trq_object_free(conv);
}

// ---- transform nodes ----

std::vector<float> origin_in_world(void *node)
{
    // Follows the node's origin through its whole chain of parents. The check inside doesn't stop
    // the caller, so it also serves as a plain test that the walk ends with 0.
    float m[16], o[3] = {0, 0, 0}, out[3];
    EXPECT_EQ(trq_err(trq_object_method_imp(node, S("worldtransform"), 1, m)), 0);
    trq_mat4_mult_vec3(out, m, o);
    return {out[0], out[1], out[2]};
}

TEST_F(Matrices, NodeWorldTransformAndCycles)
{
    void *parent = trq_object_new_imp(S("trq_anim_node"), 0), *child = trq_object_new_imp(S("trq_anim_node"), 0);
    ASSERT_NE(parent, nullptr);
    const float one[3] = {1, 0, 0}, turn[3] = {30, 45, 60};
    trq_attr_setfloat_array(parent, S("position"), 3, one);
    trq_attr_setfloat_array(child, S("rotatexyz"), 3, turn);
    ASSERT_EQ(trq_err(trq_object_method_imp(child, S("anim"), 1, parent)), 0);
    // Turning the child about its own origin can't move that origin, so in every rotation order
    // the answer is the parent's position, (1, 0, 0).
    for (const char *order : {"xyz", "xzy", "yxz", "yzx", "zxy", "zyx"}) {
        trq_attr_setsym(child, S("rotate_order"), S(order));
        trq_attr_setsym(parent, S("rotate_order"), S(order));
        const std::vector<float> p = origin_in_world(child);
        EXPECT_NEAR(p[0], 1, 1e-6) << order;
        EXPECT_NEAR(p[1], 0, 1e-6) << order;
        EXPECT_NEAR(p[2], 0, 1e-6) << order;
    }
    // a point off the origin turns with the child, then moves with the parent
    const float ninety[3] = {0, 0, 90}, unit[3] = {0, 0, 0}, anchor[3] = {1, 0, 0};
    trq_attr_setsym(child, S("rotate_order"), S("xyz"));
    trq_attr_setfloat_array(child, S("rotatexyz"), 3, ninety);
    trq_attr_setfloat_array(child, S("anchor"), 3, anchor);
    std::vector<float> p = origin_in_world(child); // (0,0) about (1,0) by 90 degrees: (1,-1), then +1 in x
    // Relative to the anchor the origin is (-1, 0), which a quarter turn takes to (0, -1). Adding
    // the anchor back gives (1, -1), and the parent's step makes x 2.
    EXPECT_NEAR(p[0], 2, 1e-5);
    EXPECT_NEAR(p[1], -1, 1e-5);
    // The array holds three zeros, so this removes the anchor and the later origin checks are free
    // of it.
    trq_attr_setfloat_array(child, S("anchor"), 3, unit);

    kivtest::ConsoleMark mark;
    // child already hangs from parent, so this would close a ring and no walk up the parents would
    // end. The refusal must leave parent without a parent, as checked below.
    EXPECT_EQ(trq_err(trq_object_method_imp(parent, S("anim"), 1, child)), TRQ_ERR_GENERIC);
    EXPECT_EQ(trq_err(trq_object_method_imp(parent, S("anim"), 1, parent)), TRQ_ERR_GENERIC);
    EXPECT_TRUE(mark.has("can't be its own parent"));
    EXPECT_EQ(trq_object_method_imp(parent, S("getanim"), 0), nullptr);
    origin_in_world(parent);
    origin_in_world(child);

    // a chain longer than any walk is refused at its end
    std::vector<void *> chain{parent};
    for (int k = 0; k < 300; k++) {
        void *n = trq_object_new_imp(S("trq_anim_node"), 0);
        trq_err e = trq_err(trq_object_method_imp(n, S("anim"), 1, chain.back()));
        // The node is stored before the result is looked at, so a refused node is freed with the
        // rest.
        chain.push_back(n);
        if (e != 0) {
            EXPECT_GE(k, 250);
            break;
        }
    }
    // If no node had been refused the vector would hold 301 entries, so this fails unless the loop
    // ended early.
    EXPECT_LT(chain.size(), 300u);
    // a freed parent is no parent
    void *clone = trq_object_method_imp(child, S("clone"), 0);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(trq_object_method_imp(clone, S("getanim"), 0), parent);
    // Frees from the far end down to entry 0, which is parent itself. child isn't in the chain,
    // and it outlives its parent here.
    for (size_t k = chain.size(); k-- > 0;)
        trq_object_free(chain[k]);
    EXPECT_EQ(trq_object_method_imp(child, S("getanim"), 0), nullptr);
    p = origin_in_world(child);
    EXPECT_NEAR(p[0], 0, 1e-6);
    trq_object_free(clone);
    trq_object_free(child);
}

} // namespace

// ---- GL chunks and lists ----

namespace {

// Points into the matrix's own storage, so it is only good while that matrix lives. The matrix
// must hold float32 cells.
float *floats_of(void *m)
{
    return static_cast<float *>(trq_object_method_imp(m, S("getdata"), 0));
}

TEST_F(Matrices, ChunksCopyDeepAndDeleteOnce)
{
    trq_glchunk *a = trq_glchunk_new(S("tri_grid"), 12, 3, 6);
    ASSERT_NE(a, nullptr);
    a->m_flags = 4;
    a->next = trq_glchunk_new(S("line_strip"), 3, 2, 0);
    ASSERT_NE(a->next, nullptr);
    // 12 times 3 floats, so index 35 used below is the last one.
    for (int k = 0; k < 36; k++)
        floats_of(a->m_vertex)[k] = float(k);
    static_cast<kiv_int32 *>(trq_object_method_imp(a->m_index, S("getdata"), 0))[5] = 2;
    floats_of(a->next->m_vertex)[4] = 7;

    trq_glchunk *c = trq_glchunk_copy(a);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->prim, S("tri_grid"));
    EXPECT_EQ(c->m_flags, 4);
    EXPECT_NE(c->m_vertex, a->m_vertex);
    EXPECT_EQ(c->m_vertex_name, nullptr);
    EXPECT_EQ(floats_of(c->m_vertex)[35], 35.0f);
    EXPECT_EQ(static_cast<kiv_int32 *>(trq_object_method_imp(c->m_index, S("getdata"), 0))[5], 2);
    // Changes the source after copying: the copy must still read 35, which proves that the cells
    // and not just the matrix object were duplicated.
    floats_of(a->m_vertex)[35] = -1;
    EXPECT_EQ(floats_of(c->m_vertex)[35], 35.0f);
    ASSERT_NE(c->next, nullptr);
    EXPECT_EQ(c->next->prim, S("line_strip"));
    EXPECT_EQ(c->next->m_index, nullptr);
    EXPECT_EQ(floats_of(c->next->m_vertex)[4], 7.0f);
    EXPECT_EQ(c->next->next, nullptr);
    trq_glchunk_delete(c);

    a->next->next = a; // a loop: copied and freed once each
    trq_glchunk *loop = trq_glchunk_copy(a);
    ASSERT_NE(loop, nullptr);
    // The copy of a ring is a straight list of two, so it ends in null and can be walked normally.
    EXPECT_EQ(loop->next->next, nullptr);
    trq_glchunk_delete(loop);
    // Deleting the head frees the chunk behind it too; a->next must not be deleted separately.
    trq_glchunk_delete(a);
    EXPECT_EQ(trq_glchunk_copy(nullptr), nullptr);
    EXPECT_EQ(trq_glchunk_new(S("points"), 3, TRQ_MATRIX_MAX_SIDE + 1, 0), nullptr);
}

TEST_F(Matrices, ListsByName)
{
    auto *l = static_cast<kiv_linklist *>(trq_object_new_imp(S("trq_linklist"), 0));
    ASSERT_NE(l, nullptr);
    Mx m;
    linklist_append(l, m.o);
    EXPECT_EQ(linklist_getsize(l), 1);
    EXPECT_EQ(linklist_getindex(l, 0), m.o);
    // Drops the list and leaves its items alone. The matrix must still answer its class message
    // afterwards, and m frees it.
    linklist_chuck(l);
    EXPECT_EQ(trq_object_method_imp(m.o, S("class_trq_matrix"), 0), W(1));
}

} // namespace

namespace {

// Returns nothing because a fatal gtest assertion needs a void function. A missing method ends
// only this helper, and the method's own result is dropped.
void message(void *o, const char *sel, std::vector<kiv_atom> av)
{
    using fn_t = kiv_err (*)(void *, kiv_symbol *, kiv_atom_long, kiv_atom *);
    auto fn = reinterpret_cast<fn_t>(trq_object_getmethod(o, S(sel)));
    ASSERT_NE(fn, nullptr) << sel;
    fn(o, S(sel), kiv_atom_long(av.size()), av.data());
}

TEST_F(Matrices, NodeRelativeMoves)
{
    void *n = trq_object_new_imp(S("trq_anim_node"), 0);
    using kivtest::atom_float;
    message(n, "anim_move", {atom_float(1), atom_float(2), atom_float(3)});
    message(n, "anim_turn", {atom_float(0), atom_float(0), atom_float(90)});
    message(n, "anim_grow", {atom_float(2), atom_float(2), atom_float(2)});
    float m[16], v[3] = {1, 0, 0}, out[3];
    trq_object_method_imp(n, S("worldtransform"), 1, m);
    trq_mat4_mult_vec3(out, m, v);
    EXPECT_NEAR(out[0], 1, 1e-5);
    // Scale comes first, then turn, then move: (1, 0, 0) grows to (2, 0, 0), a quarter turn about
    // z makes it (0, 2, 0), and the move by (1, 2, 3) gives (1, 4, 3).
    EXPECT_NEAR(out[1], 4, 1e-5);
    EXPECT_NEAR(out[2], 3, 1e-5);
    float pos[3] = {};
    EXPECT_EQ(trq_attr_getfloat_array(n, S("position"), 3, pos), 3);
    EXPECT_EQ(pos[1], 2.0f);
    trq_object_method_imp(n, S("anim_reset"), 0);
    trq_object_method_imp(n, S("worldtransform"), 1, m);
    trq_mat4_mult_vec3(out, m, v);
    // After the reset the point comes back unchanged, so position, rotation and scale have all
    // returned to neutral.
    EXPECT_NEAR(out[0], 1, 1e-6);
    EXPECT_NEAR(out[1], 0, 1e-6);
    trq_object_free(n);
}

TEST_F(Matrices, HalfFloats)
{
    // Called before any conversion, since the decoding calls below follow it.
    ASSERT_EQ(trq_half_init(), 0);
    struct Case {
        unsigned short h;
        // Chosen at the edges of the format: 0x0001 is the smallest subnormal, 2 to the power -24,
        // and 0x7BFF the largest finite value, 65504.
        float want;
    } cases[] = {{0x3C00, 1.0f}, {0xC000, -2.0f}, {0x0001, std::ldexp(1.0f, -24)}, {0x7BFF, 65504.0f}, {0, 0.0f}};
    for (const Case &c : cases)
        EXPECT_EQ(trq_half_to_float(c.h), c.want) << c.h;
    EXPECT_TRUE(std::isinf(trq_half_to_float(0x7C00)));
    // An exponent of all ones with a nonzero fraction is NaN, which never equals itself, so it
    // needs isnan instead of a comparison.
    EXPECT_TRUE(std::isnan(trq_half_to_float(0x7E00)));
}

} // namespace
