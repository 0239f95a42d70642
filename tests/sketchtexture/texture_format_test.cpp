// The texture's formats on the pixel-buffer root: the data type, pixel and
// internal format tables, the storage GL fills itself with each refusal
// text, and what the data matrix becomes for a source (element type, target
// and size, planes, code and plane map).
#include <memory>

#include "texture_test_util.h"

using namespace textest;

namespace {

const char *const kNotDepth = "trq.gl.texture: depth textures not supported by hardware!";

// Copies the first n entries of the plane map into a vector, so EXPECT_EQ can compare and print a
// whole map at once. Nothing checks n against the length of the array; the callers pass the length
// of the map they expect.
std::vector<kiv_int32> map_of(const trq_matrix_copy_info &c, int n)
{
    return std::vector<kiv_int32>(c.planemap, c.planemap + n);
}

// Keeps the result code and both structures by value, so a test can still read them after decide
// has freed the source matrix.
struct Decided {
    trq_err result;
    trq_matrix_info info;
    trq_matrix_copy_info copy;
};

// What the texture decides for a source of that information.
Decided decide(trq_gl_texture *x, const char *type, kiv_int32 planes, std::vector<kiv_int32> dims)
{
    void *m = matrix(type, planes, dims);
    Decided d;
    // The same structure goes in as the description of the source and comes out as that of the
    // data matrix, because the call gets a pointer to it.
    d.info = info_of(m);
    // The defaults have to be set before the call: a refusal can leave the copy structure
    // unwritten, and the 3-D refusal test reads planemap[0] after one.
    trq_matrix_copy_info_default(&d.copy);
    // The call also writes to the texture: the tests read colormode_code, gltarget, type and dim
    // from x afterwards, so x has to be fresh for each row.
    d.result = trq_gl_texture_matrix_format(x, m, &d.info, &d.copy);
    trq_object_free(m);
    return d;
}

} // namespace

// These lookups take codes, symbols and GL enums and need no texture, so no Root is made here. The
// code and the type give the pixel format, and that format with the same type gives the internal
// format.
TEST(TextureFormats, TheStorageTablesOfCodeAndType)
{
    ensure();
    struct Row {
        kiv_int32 code;
        const char *type;
        GLenum format, internal, datatype;
    };
    // The type can change the pixel order and not just the storage. TRQ_GL_RGBA gives GL_BGRA for
    // char and long but GL_RGBA for float32. Different codes may also share a pixel format:
    // luminance and intensity both become GL_LUMINANCE, and uyvy is stored like rgb.
    const Row rows[] = {
        {TRQ_GL_RGBA, "char", GL_BGRA, GL_RGBA8, GL_UNSIGNED_BYTE},
        {TRQ_GL_RGBA, "float32", GL_RGBA, GL_RGBA32F_ARB, GL_FLOAT},
        {TRQ_GL_RGBA, "long", GL_BGRA, GL_RGBA8, GL_INT},
        {TRQ_GL_LUMINANCE, "char", GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE},
        {TRQ_GL_INTENSITY, "float32", GL_LUMINANCE, GL_LUMINANCE32F_ARB, GL_FLOAT},
        {TRQ_GL_ALPHA, "half", GL_ALPHA, GL_ALPHA16F_ARB, GL_FLOAT},
        {TRQ_GL_LUMINANCE_ALPHA, "char", GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},
        {TRQ_GL_RGB, "char", GL_RGB, GL_RGB8, GL_UNSIGNED_BYTE},
        {TRQ_GL_UYVY, "char", GL_RGB, GL_RGB8, GL_UNSIGNED_BYTE},
        {TRQ_GL_DEPTH, "float32", GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_FLOAT},
        {0, "char", GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE},
    };
    for (const Row &r : rows) {
        // The format found here feeds the internal format lookup below. For TRQ_GL_RGBA with char
        // the chain runs to GL_BGRA and then to GL_RGBA8.
        const kiv_uint32 format = trq_gl_texture_format(r.code, sym(r.type));
        EXPECT_EQ(format, r.format) << r.code << " " << r.type;
        EXPECT_EQ(trq_gl_texture_internal_format(format, sym(r.type)), r.internal) << r.code << " " << r.type;
        EXPECT_EQ(trq_gl_texture_datatype(sym(r.type)), r.datatype) << r.type;
    }
    // An unsupported pair is reported through the return value GL_INVALID_ENUM, so a caller has to
    // compare with it before giving the result to GL. For the 422 format the type decides: char is
    // stored as GL_RGB8, float32 is refused.
    EXPECT_EQ(trq_gl_texture_internal_format(GL_YCBCR_422_APPLE, sym("float32")), kiv_uint32(GL_INVALID_ENUM));
    EXPECT_EQ(trq_gl_texture_internal_format(GL_YCBCR_422_APPLE, sym("char")), kiv_uint32(GL_RGB8));
    EXPECT_EQ(trq_gl_texture_internal_format(GL_RED, sym("char")), kiv_uint32(GL_INVALID_ENUM));
    EXPECT_EQ(trq_gl_texture_planecount(GL_LUMINANCE), 1);
    EXPECT_EQ(trq_gl_texture_planecount(GL_LUMINANCE_ALPHA), 2);
    EXPECT_EQ(trq_gl_texture_planecount(GL_BGR), 3);
    EXPECT_EQ(trq_gl_texture_planecount(GL_BGRA), 4);
    // The way back from a GL type does not mirror the table above: GL_HALF_FLOAT comes back as
    // char, while GL_FLOAT comes back as float32.
    EXPECT_EQ(trq_gl_texture_matrix_type_of_gltype(GL_INT), sym("long"));
    EXPECT_EQ(trq_gl_texture_matrix_type_of_gltype(GL_FLOAT), sym("float32"));
    EXPECT_EQ(trq_gl_texture_matrix_type_of_gltype(GL_HALF_FLOAT), sym("char"));
    // This maps the texture's type word to an element type a matrix can have: float16 data is held
    // as float32, and auto counts as char.
    EXPECT_EQ(trq_gl_texture_matrix_type(sym("float16")), sym("float32"));
    EXPECT_EQ(trq_gl_texture_matrix_type(sym("auto")), sym("char"));
}

// Each row sets its support words, calls the choice once and then checks the result code, the
// three outputs and the console. The outputs matter on refusals too, since the pixel format may
// already be written by then.
TEST(TextureFormats, StorageGlFillsAndEveryRefusalText)
{
    ensure();
    Root root;
    ASSERT_NE(root.root.rec, nullptr);
    GLint depth_bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth_bits);
    // The depth rows below were written for this depth size, for example long giving
    // GL_DEPTH_COMPONENT24, so the test stops here on a root with another one.
    ASSERT_EQ(depth_bits, 24) << "measured: the root has a 24-bit depth buffer";
    const int kFamily = TRQ_GL_SUPPORT_PIXEL_FLOAT_TARGET;
    struct Row {
        const char *colormode, *type;
        kiv_int32 code;
        std::vector<std::pair<int, kiv_int32>> words; // support words set for the row
        trq_err result;
        GLenum format, internal, datatype; // 0: left as it was
        const char *line;                  // posted once, or null for nothing
    };
    const trq_err G = TRQ_ERR_GENERIC;
    // In the refused rows the pixel format is still written while internal format and data type
    // stay untouched; the unknown colormode leaves all three alone. The float family changes the
    // outcome for one and the same type: argb half gets the data type GL_FLOAT under family 2 but
    // GL_HALF_FLOAT under family 1.
    const Row rows[] = {
        {"auto", "auto", 0, {}, 0, GL_BGRA, GL_RGBA, GL_UNSIGNED_BYTE, nullptr},
        {"argb", "float32", 0, {{kFamily, 1}}, 0, GL_RGBA, GL_RGBA32F_ARB, GL_FLOAT, nullptr},
        {"argb", "half", 0, {{kFamily, 2}}, 0, GL_RGBA, GL_RGBA16F_ARB, GL_FLOAT, nullptr},
        {"argb", "half", 0, {{kFamily, 1}}, 0, GL_RGBA, GL_RGBA16F_ARB, GL_HALF_FLOAT, nullptr},
        {"rgb", "float", 0, {{kFamily, 3}}, 0, GL_RGB, GL_FLOAT_RGB32_NV, GL_FLOAT, nullptr},
        {"rgb", "float16", 0, {{kFamily, 4}}, 0, GL_RGB, GL_RGB, GL_HALF_FLOAT, nullptr},
        {"rgb", "char", 0, {}, 0, GL_RGB, GL_RGB8, GL_UNSIGNED_BYTE, nullptr},
        {"rgb", "long", 0, {}, 0, GL_RGB, GL_RGB, GL_UNSIGNED_INT, nullptr},
        // the code's bits come before the words
        {"luminance", "char", TRQ_GL_ALPHA, {}, 0, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, nullptr},
        {"lumalpha", "long", 0, {}, 0, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_INT, nullptr},
        {"depth", "long", 0, {}, 0, GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT24, GL_UNSIGNED_INT, nullptr},
        {"depth", "char", 0, {}, G, GL_DEPTH_COMPONENT, 0, 0,
         "trq.gl.texture: 8bit char depth textures not supported by hardware"},
        {"depth", "long", 0, {{TRQ_GL_SUPPORT_TEXTURE_DEPTH, 0}}, G, GL_DEPTH_COMPONENT, 0, 0, kNotDepth},
        {"depth", "float32", 0, {}, G, GL_DEPTH_COMPONENT, 0, 0,
         "trq.gl.texture: float32 depth textures not supported by hardware!"},
        {"depth", "bogus", 0, {}, 0, GL_DEPTH_COMPONENT, 0, 0, nullptr},
        {"uyvy", "char", 0, {}, 0, GL_RGB, GL_RGB8, GL_UNSIGNED_BYTE, nullptr},
        {"uyvy", "long", 0, {}, G, GL_RGB, 0, 0, "trq.gl.texture: long uyvy textures not supported by hardware!"},
        {"uyvy", "half", 0, {}, G, GL_RGB, 0, 0, "trq.gl.texture: float16 uyvy textures not supported by hardware!"},
        {"luminance", "float32", 0, {{TRQ_GL_SUPPORT_PIXEL_FLOAT32, 0}}, G, GL_LUMINANCE, 0, 0,
         "trq.gl.texture: float luminance textures not supported by hardware!"},
        {"argb", "bogus", 0, {}, G, GL_BGRA, 0, 0, "trq.gl.texture: float rgba textures not supported by hardware!"},
        {"intensity", "float16", 0, {{kFamily, 0}}, G, GL_INTENSITY, 0, 0,
         "trq.gl.texture: float16 intensity textures not supported by hardware!"},
        {"lumalpha", "float32", 0, {{kFamily, 0}}, G, GL_LUMINANCE_ALPHA, 0, 0,
         "trq.gl.texture: float32 luminance alpha textures not supported by hardware!"},
        {"lumalpha", "half", 0, {{kFamily, 0}}, G, GL_LUMINANCE_ALPHA, 0, 0, nullptr},
        {"bogus", "char", 0, {}, G, 0, 0, 0, "trq.gl.texture: unknown texture format."},
    };
    for (const Row &r : rows) {
        // The overrides live until the end of the loop body, so they last for one row. Holding
        // them through pointers means that a growing vector moves no SupportWord.
        std::vector<std::unique_ptr<SupportWord>> words;
        for (auto [w, v] : r.words)
            words.push_back(std::make_unique<SupportWord>(w, v));
        // A start value that no row expects, so an output the call did not write can be told from
        // one it did.
        const kiv_int32 untouched = 0x7777;
        kiv_int32 internal = untouched, format = untouched, datatype = untouched;
        // Taken before the call, so that the checks below see the lines this row posts.
        kivtest::ConsoleMark mark;
        EXPECT_EQ(trq_gl_texture_choose_internal_format(sym(r.colormode), sym(r.type), &internal, &format, &datatype,
                                                        r.code),
                  r.result)
            << r.colormode << " " << r.type;
        EXPECT_EQ(format, r.format ? kiv_int32(r.format) : untouched) << r.colormode << " " << r.type;
        EXPECT_EQ(internal, r.internal ? kiv_int32(r.internal) : untouched) << r.colormode << " " << r.type;
        EXPECT_EQ(datatype, r.datatype ? kiv_int32(r.datatype) : untouched) << r.colormode << " " << r.type;
        if (r.line) {
            EXPECT_EQ(mark.count(r.line), 1) << r.colormode << " " << r.type;
        }
        // The total is compared as well as the count, because the count alone would still pass if
        // a second, different line were posted.
        EXPECT_EQ(mark.lines().size(), r.line ? 1u : 0u) << r.colormode << " " << r.type;
    }
    kiv_int32 a = 0, b = 0, c = 0;
    // The null type has to be tried while the context is still current. Once the context is
    // cleared below, a valid type gives the same error, and the two causes could not be told
    // apart.
    EXPECT_EQ(trq_gl_texture_choose_internal_format(sym("argb"), nullptr, &a, &b, &c, 0), TRQ_ERR_INVALID_PTR);
    glcontext_setcurrent(nullptr);
    EXPECT_EQ(trq_gl_texture_choose_internal_format(sym("argb"), sym("char"), &a, &b, &c, 0), TRQ_ERR_INVALID_PTR);
}

// Follows a source matrix to the data matrix the texture will upload from. With adapt on, the
// source's element type and plane count steer the outcome; with adapt off, the texture's own words
// do.
TEST(TextureFormats, PlaneMapsCodesAndElementTypesOfTheDataMatrix)
{
    ensure();
    Root root;
    ASSERT_NE(root.root.rec, nullptr);
    struct Row {
        const char *colormode, *type, *adapt; // the texture's
        const char *source;                   // the source's element type
        kiv_int32 planes;
        std::vector<std::pair<int, kiv_int32>> words;
        const char *element; // the data matrix's
        kiv_int32 out_planes, code;
        std::vector<kiv_int32> map;
        const char *type_after; // the texture's type afterwards
    };
    // Entry i of a map is the source plane that feeds component i. Planes of an argb source run
    // alpha, red, green, blue, so GL_BGRA order for char reads {3, 2, 1, 0} and GL_RGBA order for
    // float32 reads {1, 2, 3, 0}. An rgb texture skips the alpha plane of a four-plane source with
    // {1, 2, 3}, but takes three planes as they come with {0, 1, 2}.
    const Row rows[] = {
        {"auto", "auto", "1", "char", 4, {}, "char", 4, TRQ_GL_RGBA, {3, 2, 1, 0}, "char"},
        {"auto", "auto", "1", "float32", 4, {}, "float32", 4, TRQ_GL_RGBA, {1, 2, 3, 0}, "float32"},
        {"rgb", "auto", "1", "char", 4, {}, "char", 3, TRQ_GL_RGB, {1, 2, 3}, "char"},
        {"rgb", "auto", "1", "char", 3, {}, "char", 3, TRQ_GL_RGB, {0, 1, 2}, "char"},
        {"auto", "auto", "1", "char", 1, {}, "char", 1, TRQ_GL_LUMINANCE, {0}, "char"},
        {"auto", "auto", "1", "long", 2, {}, "long", 2, TRQ_GL_LUMINANCE_ALPHA, {0, 1}, "char"},
        {"auto", "auto", "1", "char", 6, {}, "char", 4, TRQ_GL_RGBA, {3, 2, 1, 0}, "char"},
        {"uyvy", "char", "0", "char", 4, {}, "char", 3, TRQ_GL_UYVY, {0, 1, 2, 3}, "char"},
        {"lumalpha", "char", "0", "char", 4, {}, "char", 2, TRQ_GL_LUMINANCE_ALPHA, {0, 1}, "char"},
        {"alpha", "char", "0", "char", 4, {}, "char", 1, TRQ_GL_ALPHA, {0}, "char"},
        // no float textures: float data becomes char
        {"auto",
         "auto",
         "1",
         "float64",
         4,
         {{TRQ_GL_SUPPORT_PIXEL_FLOAT32, 0}, {TRQ_GL_SUPPORT_PIXEL_FLOAT16, 0}},
         "char",
         4,
         TRQ_GL_RGBA,
         {3, 2, 1, 0},
         "char"},
        // without adapting, the type word decides
        {"argb", "float16", "0", "char", 4, {}, "float32", 4, TRQ_GL_RGBA, {1, 2, 3, 0}, "float16"},
        {"argb", "long", "0", "float32", 4, {}, "long", 4, TRQ_GL_RGBA, {3, 2, 1, 0}, "long"},
    };
    for (const Row &r : rows) {
        std::vector<std::unique_ptr<SupportWord>> words;
        for (auto [w, v] : r.words)
            words.push_back(std::make_unique<SupportWord>(w, v));
        trq_gl_texture *x = make();
        call_setter(x, "colormode", r.colormode);
        call_setter(x, "type", r.type);
        call_setter(x, "adapt", r.adapt);
        // The same size as the source given to decide, so that in this table the element types and
        // planes vary and the size does not.
        call_setter(x, "dim", "16 8");
        const Decided d = decide(x, r.source, r.planes, {16, 8});
        const std::string what = std::string(r.colormode) + " " + r.type + " adapt " + r.adapt + " from " +
                                 r.source + " x" + std::to_string(r.planes);
        EXPECT_EQ(d.result, 0) << what;
        EXPECT_EQ(d.info.type, sym(r.element)) << what;
        EXPECT_EQ(d.info.planecount, r.out_planes) << what;
        EXPECT_EQ(x->colormode_code, r.code) << what;
        // Compares as many entries as the row lists; what lies behind them in the plane map is not
        // looked at.
        EXPECT_EQ(map_of(d.copy, int(r.map.size())), r.map) << what;
        // The type word and the element type can differ: two planes of long make a long data
        // matrix while the texture's type reads char.
        EXPECT_EQ(value(x, "type"), r.type_after) << what;
        if (std::string(r.colormode) == "uyvy") {
            // One four-plane uyvy cell carries two pixels, so 16 cells across become 32 pixels.
            EXPECT_EQ(d.info.dim[0], 32) << "the first dimension doubles";
        }
        trq_object_free(x);
    }
    // argb char data conforming keeps its own plane order
    trq_gl_texture *x = make();
    // With this flag the four char planes stay at {0, 1, 2, 3}, where the first row of the table,
    // with colormode auto, expects {3, 2, 1, 0}.
    x->regular_planemap = 1;
    call_setter(x, "colormode", "argb");
    EXPECT_EQ(map_of(decide(x, "char", 4, {4, 4}).copy, 4), (std::vector<kiv_int32>{0, 1, 2, 3}));
    trq_object_free(x);
}

// The number of dimensions, the rectangle attribute and the texture_rect word together pick the
// target, and the target settles whether sizes are rounded. Adapting takes the dimensions from the
// source; otherwise they come from the texture's dim.
TEST(TextureFormats, TargetAndSizeOfTheDataMatrix)
{
    ensure();
    Root root;
    ASSERT_NE(root.root.rec, nullptr);
    // The rows name GL_TEXTURE_RECTANGLE outright, so they hold only where the support table
    // reports that same target.
    ASSERT_EQ(trq_gl_support_get()->word[TRQ_GL_SUPPORT_TEXTURE_RECT_TARGET], GL_TEXTURE_RECTANGLE)
        << "measured: llvmpipe has rectangle textures on their own target";
    struct Row {
        const char *adapt, *rectangle, *dim;
        std::vector<kiv_int32> source;
        int rect_word; // texture_rect for the row
        GLenum target;
        std::vector<kiv_int32> out; // the data matrix's dimensions
        const char *dim_after;
    };
    // On 2-D and 3-D targets a size goes up to the next power of two: 640 by 480 becomes 1024 by
    // 512, and 5 6 7 becomes 8 8 8. A rectangle keeps 640 by 480, and the 1-D row keeps 300.
    // Without adapting, dim stays at 100 50 although the data matrix is 128 by 64, so the two must
    // not be taken for the same thing.
    const Row rows[] = {
        {"1", "0", "256 256", {640, 480}, 1, GL_TEXTURE_2D, {1024, 512}, "1024 512 0"},
        {"1", "1", "256 256", {640, 480}, 1, GL_TEXTURE_RECTANGLE, {640, 480}, "640 480 0"},
        {"1", "1", "256 256", {640, 480}, 0, GL_TEXTURE_2D, {1024, 512}, "1024 512 0"},
        {"1", "1", "256 256", {300}, 1, GL_TEXTURE_1D, {300}, "300 0 0"},
        {"1", "1", "256 256", {5, 6, 7}, 1, GL_TEXTURE_3D, {8, 8, 8}, "8 8 8"},
        // more than three dimensions: the first three count
        {"1", "1", "256 256", {5, 6, 7, 2}, 1, GL_TEXTURE_3D, {8, 8, 8}, "8 8 8"},
        {"0", "0", "100 50", {640, 480}, 1, GL_TEXTURE_2D, {128, 64}, "100 50 0"},
        {"0", "1", "100 50", {640, 480}, 1, GL_TEXTURE_RECTANGLE, {100, 50}, "100 50 0"},
        {"0", "1", "100 50 3", {640, 480}, 1, GL_TEXTURE_3D, {128, 64, 4}, "100 50 3"},
        // one value: no height, a 1-D texture whose data keeps the source's size
        {"0", "1", "100", {640, 480}, 1, GL_TEXTURE_1D, {640, 480}, "100 0 0"},
    };
    for (const Row &r : rows) {
        SupportWord rect(TRQ_GL_SUPPORT_TEXTURE_RECT, r.rect_word);
        trq_gl_texture *x = make();
        // No bind runs in this test, so the support table is given to the texture by hand, before
        // the setters and the decision.
        x->support = trq_gl_support_get();
        call_setter(x, "adapt", r.adapt);
        call_setter(x, "rectangle", r.rectangle);
        call_setter(x, "dim", r.dim);
        const Decided d = decide(x, "char", 4, r.source);
        const std::string what = std::string("adapt ") + r.adapt + " rectangle " + r.rectangle + " dim " + r.dim +
                                 " from " + std::to_string(r.source.size()) + " dims";
        EXPECT_EQ(d.result, 0) << what;
        EXPECT_EQ(x->gltarget, kiv_int32(r.target)) << what;
        // Comparing vectors checks dimcount as well as the sizes: a source of four dimensions has
        // to come out with exactly three.
        EXPECT_EQ(std::vector<kiv_int32>(d.info.dim, d.info.dim + d.info.dimcount), r.out) << what;
        EXPECT_EQ(value(x, "dim"), r.dim_after) << what;
        trq_object_free(x);
    }
    // no 3-D textures: refused against the texture, nothing decided
    SupportWord no3d(TRQ_GL_SUPPORT_TEXTURE_3D, 0);
    trq_gl_texture *x = make();
    x->support = trq_gl_support_get();
    kivtest::ConsoleMark mark;
    const Decided d = decide(x, "char", 4, {4, 4, 4});
    EXPECT_EQ(d.result, TRQ_ERR_GENERIC);
    EXPECT_EQ(mark.count("trq.gl.texture: 3D textures not supported by hardware"), 1);
    // Four char planes would otherwise put 3 in the first entry, so 0 shows that the default set
    // in decide is still there.
    EXPECT_EQ(d.copy.planemap[0], 0) << "the plane map is not written";
    trq_object_free(x);
}
