// The settings a bind sends to GL, seen through the recording table on the
// pixel-buffer root: filters and anisotropy, wrap modes and the border
// colour at storage creation, coordinate generation, depth comparison, the
// environment and combiner, and the texture matrix.
#include "texture_test_util.h"

using namespace textest;

namespace {

// A texture bound once (its storage made), the record emptied, then bound
// again and unbound: the calls of that second bind and its unbind.
void bind_twice(trq_gl_texture *x)
{
    // ASSERT_EQ needs a void function and leaves only this helper when it fails, so the calling
    // test goes on to its own checks with whatever was recorded up to then.
    ASSERT_EQ(trq_gl_texture_bind(x, sym("bind"), 0, nullptr), 0);
    trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
    // A first bind also makes the storage and applies some settings a second time while doing so.
    // Without this clear those calls would stand beside the second bind's, and the exact lists the
    // tests compare would not match.
    calls().clear();
    trq_gl_texture_bind(x, sym("bind"), 0, nullptr);
    trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
}

// The calls up to the first call of `fn` at or after `from`.
std::vector<Call> between(const std::vector<Call> &all, size_t from, const char *until)
{
    // The call named `until` is left out of the result. If it does not come, the copy runs to the
    // end of the record, and a `from` past the end gives an empty list.
    std::vector<Call> out;
    for (size_t i = from; i < all.size() && all[i].fn != until; i++)
        out.push_back(all[i]);
    return out;
}

// Held as double so that they compare directly with recorded arguments, where enum values and
// fractions such as 0.25 share one list.
const double kGen[] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};

// Counts single Disable calls, one for each coordinate, so switching all four off once gives 4 and
// doing it twice gives 8. The name is tested before v[0] is read, so a recorded call without
// arguments is not indexed.
int texgen_disables(const std::vector<Call> &cs)
{
    int n = 0;
    for (const Call &c : cs)
        for (double g : kGen)
            n += c.fn == "Disable" && c.v[0] == g;
    return n;
}

// A support word counts only once the table's initialised word is set. Until then the answer is
// false whatever the word holds, so a test that asks too early skips or fails instead of running
// on an unmeasured value.
bool has_word(int word)
{
    return trq_gl_support_get()->word[TRQ_GL_SUPPORT_INITIALISED] && trq_gl_support_get()->word[word];
}

} // namespace

// Each row is compared as an exact list, so the order matters as well as the values: mipmap
// generation where there is any, then the magnifying filter, then the minifying one.
TEST(TextureBind, FiltersFollowFilterMipmapAndRectangle)
{
    ensure();
    Root root;
    ASSERT_NE(root.root.rec, nullptr);
    // Asserted where other tests skip: a row below needs the rectangle target, and its expected
    // calls would mean nothing without it.
    ASSERT_TRUE(has_word(TRQ_GL_SUPPORT_TEXTURE_RECT)) << "measured: llvmpipe has rectangle textures";
    // rectangle 1 binds on the rectangle target, rectangle 0 on the 2-D one
    const double T = GL_TEXTURE_2D, R = GL_TEXTURE_RECTANGLE;
    struct Row {
        const char *filter, *mipmap, *rectangle;
        std::vector<Call> expected;
    };
    // With mipmaps on, the minifying filter follows the mipmap word and not the filter word:
    // "none" with "bilinear" magnifies with GL_NEAREST but minifies with GL_LINEAR_MIPMAP_NEAREST.
    // Rectangle textures cannot have mipmaps in GL, so "trilinear" there sends no
    // GL_GENERATE_MIPMAP and the minifying filter falls back to the filter word.
    const Row rows[] = {
        {"nearest", "trilinear", "0",
         {{"TexParameteri", {T, GL_GENERATE_MIPMAP, GL_TRUE}},
          {"TexParameteri", {T, GL_TEXTURE_MAG_FILTER, GL_NEAREST}},
          {"TexParameteri", {T, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR}}}},
        {"nearest", "trilinear", "1",
         {{"TexParameteri", {R, GL_TEXTURE_MAG_FILTER, GL_NEAREST}},
          {"TexParameteri", {R, GL_TEXTURE_MIN_FILTER, GL_NEAREST}}}},
        {"none", "bilinear", "0",
         {{"TexParameteri", {T, GL_GENERATE_MIPMAP, GL_TRUE}},
          {"TexParameteri", {T, GL_TEXTURE_MAG_FILTER, GL_NEAREST}},
          {"TexParameteri", {T, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST}}}},
        {"linear", "none", "0",
         {{"TexParameteri", {T, GL_TEXTURE_MAG_FILTER, GL_LINEAR}},
          {"TexParameteri", {T, GL_TEXTURE_MIN_FILTER, GL_LINEAR}}}},
    };
    for (const Row &r : rows) {
        trq_gl_texture *x = make();
        call_setter(x, "filter", r.filter);
        call_setter(x, "mipmap", r.mipmap);
        call_setter(x, "rectangle", r.rectangle);
        Recording recording;
        bind_twice(x);
        // Only these three parameter names are picked out of the record, so wrap modes and other
        // TexParameteri calls of the same bind do not disturb the comparison.
        EXPECT_EQ(recorded("TexParameteri", {GL_GENERATE_MIPMAP, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_MIN_FILTER}),
                  r.expected)
            << r.filter << " " << r.mipmap << " rectangle " << r.rectangle;
        trq_object_free(x);
    }
}

// The level sent is the largest power of two not above the value set, and the support word decides
// whether one is sent at all. The word is forced for each row, so both cases run on one driver.
TEST(TextureBind, AnisotropyLevelsAndTheirSupportWord)
{
    ensure();
    Root root;
    ASSERT_NE(root.root.rec, nullptr);
    if (!has_word(TRQ_GL_SUPPORT_TEXTURE_ANISOTROPIC))
        GTEST_SKIP() << "the driver has no anisotropic filtering";
    struct Row {
        const char *anisotropy;
        bool word;
        double level; // 0: none set
    };
    // 12 lies between 8 and 16 and gives 8; 3 gives 2, 7 gives 4, while 1 and 16 are powers
    // already and stay. 0 sends nothing, and with the word at 0 neither 12 nor 40 sends anything,
    // nor do they post a console line.
    const Row rows[] = {{"12", true, 8}, {"3", true, 2}, {"0", true, 0},  {"16", true, 16},
                        {"1", true, 1},  {"7", true, 4}, {"12", false, 0}, {"40", false, 0}};
    for (const Row &r : rows) {
        // Declared before the texture is made, so the row's value covers the whole life of the
        // texture: its making, its setter, both binds and its freeing.
        SupportWord word(TRQ_GL_SUPPORT_TEXTURE_ANISOTROPIC, r.word ? 1 : 0);
        trq_gl_texture *x = make();
        call_setter(x, "anisotropy", r.anisotropy);
        Recording recording;
        kivtest::ConsoleMark mark;
        bind_twice(x);
        // Left empty when the level is 0, so the comparison demands that no call goes out. A call
        // carrying 0 would fail the row, and GL itself refuses an anisotropy below 1.
        std::vector<Call> expected;
        // made with rectangle 1: the rectangle target
        if (r.level > 0)
            expected.push_back({"TexParameterf", {GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAX_ANISOTROPY_EXT, r.level}});
        EXPECT_EQ(recorded("TexParameterf", {GL_TEXTURE_MAX_ANISOTROPY_EXT}), expected)
            << r.anisotropy << " word " << r.word;
        // The message after << is evaluated only when the check fails, which means there is at
        // least one line, so lines()[0] exists whenever it is read.
        EXPECT_TRUE(mark.lines().empty()) << mark.lines()[0];
        trq_object_free(x);
    }
}

// Three parts: rows that watch a first bind and then a second, a border mode chosen after the
// storage exists, and the wrap function called on its own for a 3-D target.
TEST(TextureBind, WrapModesAndTheBorderColourGoOutWithTheStorage)
{
    ensure();
    Root root;
    ASSERT_NE(root.root.rec, nullptr);
    // rectangle 0 binds on the 2-D target, rectangle 1 (the default) on the rectangle one
    const double T = GL_TEXTURE_2D, R = GL_TEXTURE_RECTANGLE;
    // The r coordinate is asked for in each row although none expects it, so a GL_TEXTURE_WRAP_R
    // sent for a 2-D or rectangle texture would fail the comparison.
    const std::vector<double> wraps = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R};
    struct Row {
        const char *wrap, *rectangle;
        std::vector<Call> expected;
        // True when a wrap word is clampborder. One colour call is then expected for the whole
        // texture, even if just one of its coordinates uses the border.
        bool border;
        int clamp_lines;
    };
    // A single word sets both s and t, as "clampedge" shows. GL does not allow repeat on rectangle
    // textures, so "repeat" becomes GL_CLAMP there, with two console lines, one for s and one for
    // t, while the 2-D target keeps GL_REPEAT and posts none.
    const Row rows[] = {
        {"clampborder clampedge", "0",
         {{"TexParameteri", {T, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER}},
          {"TexParameteri", {T, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE}}},
         true, 0},
        {"clampedge", "0",
         {{"TexParameteri", {T, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE}},
          {"TexParameteri", {T, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE}}},
         false, 0},
        // one line for each word turned into clamp
        {"repeat", "1",
         {{"TexParameteri", {R, GL_TEXTURE_WRAP_S, GL_CLAMP}}, {"TexParameteri", {R, GL_TEXTURE_WRAP_T, GL_CLAMP}}},
         false, 2},
        {"repeat", "0",
         {{"TexParameteri", {T, GL_TEXTURE_WRAP_S, GL_REPEAT}}, {"TexParameteri", {T, GL_TEXTURE_WRAP_T, GL_REPEAT}}},
         false, 0},
    };
    for (const Row &r : rows) {
        trq_gl_texture *x = make();
        call_setter(x, "rectangle", r.rectangle);
        call_setter(x, "wrap", r.wrap);
        // Recording starts before the first bind, with no use of bind_twice, because the calls
        // wanted here belong to the storage creation that bind_twice throws away.
        Recording recording;
        kivtest::ConsoleMark mark;
        ASSERT_EQ(trq_gl_texture_bind(x, sym("bind"), 0, nullptr), 0);
        trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
        EXPECT_EQ(recorded("TexParameteri", wraps), r.expected) << r.wrap << " rectangle " << r.rectangle;
        EXPECT_EQ(recorded("TexParameterfv", {GL_TEXTURE_BORDER_COLOR}).size(), r.border ? 1u : 0u) << r.wrap;
        EXPECT_EQ(mark.count("wrap mode, reverting to 'clamp'"), r.clamp_lines) << r.wrap;
        // not sent again at a bind that makes no storage
        calls().clear();
        trq_gl_texture_bind(x, sym("bind"), 0, nullptr);
        trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
        EXPECT_TRUE(recorded("TexParameteri", wraps).empty()) << r.wrap;
        EXPECT_TRUE(recorded("TexParameterfv", {GL_TEXTURE_BORDER_COLOR}).empty()) << r.wrap;
        trq_object_free(x);
    }
    // a border mode set after the storage was made: the colour goes out at
    // the next creation
    trq_gl_texture *x = make();
    call_setter(x, "bordercolor", "1 0.5 0.25 1");
    ASSERT_EQ(trq_gl_texture_bind(x, sym("bind"), 0, nullptr), 0);
    trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
    // Setting the mode after a bind has to bring on a new storage creation. The rows above show
    // that a plain second bind sends neither wrap modes nor colour, so without it the colour would
    // not reach GL.
    call_setter(x, "wrap", "clampborder clampedge");
    {
        Recording recording;
        trq_gl_texture_bind(x, sym("bind"), 0, nullptr);
        trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
        // The target is the rectangle one, as this texture keeps the default it was made with. 1,
        // 0.5 and 0.25 are exact in binary, so they compare equal even after passing through
        // float.
        EXPECT_EQ(recorded("TexParameterfv", {GL_TEXTURE_BORDER_COLOR}),
                  (std::vector<Call>{{"TexParameterfv", {R, GL_TEXTURE_BORDER_COLOR, 1, 0.5, 0.25, 1}}}));
    }
    // a 3-D texture sends r too
    x->gltarget = GL_TEXTURE_3D;
    // The third word is the r mode. The target is changed by hand first, because it decides
    // whether r is sent.
    call_setter(x, "wrap", "repeat clamp mirroredrepeat");
    call_setter(x, "rectangle", "0");
    {
        Recording recording;
        // Called directly, so the three sends are checked without a bind and without making any
        // 3-D storage.
        EXPECT_EQ(trq_gl_texture_apply_wrap(x), 0);
        const double T3 = GL_TEXTURE_3D;
        EXPECT_EQ(recorded("TexParameteri", wraps),
                  (std::vector<Call>{{"TexParameteri", {T3, GL_TEXTURE_WRAP_S, GL_REPEAT}},
                                     {"TexParameteri", {T3, GL_TEXTURE_WRAP_T, GL_CLAMP}},
                                     {"TexParameteri", {T3, GL_TEXTURE_WRAP_R, GL_MIRRORED_REPEAT}}}));
        // The same texture used clampborder a few lines up. None of the three new modes is a
        // border mode, so the flag has to be 0 after they are applied.
        EXPECT_EQ(x->border_in_use, 0);
    }
    // Put back before the free, so that the texture is released with the target its storage was
    // made for.
    x->gltarget = GL_TEXTURE_RECTANGLE;
    trq_object_free(x);
}

// Counts the enables and disables of the four generation switches in the bind and in the unbind
// separately, over two rounds, since the first bind applies them twice.
TEST(TextureBind, CoordinateGenerationAtBindAndUnbind)
{
    ensure();
    Root root;
    ASSERT_NE(root.root.rec, nullptr);
    struct Row {
        const char *texgen; // null: the empty symbol, as made
        int at_bind, at_unbind;
        int enables;
    };
    // Enables follow the mode: three coordinates for objectspace, two for environment, four for
    // projected. The unbind switches off all four however many were on, so objectspace has 3
    // enables and 4 disables. The empty symbol is the one row whose unbind sends none, whereas
    // "none" sends four at both ends.
    const Row rows[] = {{nullptr, 4, 0, 0}, {"none", 4, 4, 0}, {"objectspace", 0, 4, 3}, {"environment", 0, 4, 2},
                        {"projected", 0, 4, 4}};
    for (const Row &r : rows) {
        trq_gl_texture *x = make();
        if (r.texgen)
            call_setter(x, "texgen", r.texgen);
        Recording recording;
        // every bind, not only the first
        for (int round = 0; round < 2; round++) {
            // Each round counts from an empty record; otherwise the second round would include the
            // calls of the first.
            calls().clear();
            ASSERT_EQ(trq_gl_texture_bind(x, sym("bind"), 0, nullptr), 0);
            // The record keeps growing through the unbind, so its length here is the dividing
            // point: calls before this index belong to the bind, those from it on to the unbind.
            const size_t bound = calls().size();
            std::vector<Call> bind_calls = calls();
            int enables = 0;
            for (const Call &c : bind_calls)
                for (double g : kGen)
                    enables += c.fn == "Enable" && c.v[0] == g;
            trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
            const std::vector<Call> unbind_calls(calls().begin() + long(bound), calls().end());
            const char *name = r.texgen ? r.texgen : "(empty)";
            // the first bind makes the storage, which applies them too
            const int times = round == 0 ? 2 : 1;
            // For "none" the first round gives 4 * 2 = 8 disables at bind and the second gives 4.
            // For objectspace the enables go from 6 to 3. The unbind count is not multiplied, as
            // it does not depend on the storage.
            EXPECT_EQ(texgen_disables(bind_calls), r.at_bind * times) << name << " round " << round;
            EXPECT_EQ(texgen_disables(unbind_calls), r.at_unbind) << name << " round " << round;
            EXPECT_EQ(enables, r.enables * times) << name << " round " << round;
        }
        trq_object_free(x);
    }
}

TEST(TextureBind, ACompareModeItsMapRefusesSendsNothingForIt)
{
    ensure();
    Root root;
    ASSERT_NE(root.root.rec, nullptr);
    if (!has_word(TRQ_GL_SUPPORT_TEXTURE_SHADOW))
        GTEST_SKIP() << "the driver has no depth comparison";
    trq_gl_texture *x = make();
    ASSERT_EQ(trq_gl_texture_bind(x, sym("bind"), 0, nullptr), 0);
    trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
    kiv_atom a;
    atom_setsym(&a, sym("bogus"));
    // The attribute takes any symbol and keeps it, as the next line confirms. The word is judged
    // at bind, so a result of 0 here does not mean that the mode is valid.
    ASSERT_EQ(object_attr_setvalueof(x, sym("compare_mode"), 1, &a), 0);
    EXPECT_EQ(value(x, "compare_mode"), "bogus");
    // GL keeps an error until it is read, and one read may leave others waiting. Emptying them
    // here means the check after the bind sees only errors of that bind.
    while (glGetError() != GL_NO_ERROR) {
    }
    Recording recording;
    kivtest::ConsoleMark mark;
    ASSERT_EQ(trq_gl_texture_bind(x, sym("bind"), 0, nullptr), 0);
    EXPECT_EQ(mark.count("trq.gl.texture: invalid compare mode 'bogus'"), 1);
    EXPECT_EQ(mark.lines().size(), 1u) << mark.lines().back();
    const double T = GL_TEXTURE_RECTANGLE; // made with rectangle 1
    // GL_TEXTURE_COMPARE_MODE is among the names asked for but absent from the expected list. That
    // shows the refused mode was not sent, while the compare function and the depth mode still
    // went out.
    EXPECT_EQ(recorded("TexParameteri", {GL_TEXTURE_COMPARE_MODE, GL_TEXTURE_COMPARE_FUNC, GL_DEPTH_TEXTURE_MODE}),
              (std::vector<Call>{{"TexParameteri", {T, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL}},
                                 {"TexParameteri", {T, GL_DEPTH_TEXTURE_MODE, GL_LUMINANCE}}}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
    trq_object_free(x);
}

TEST(TextureBind, EnvironmentAndCombiner)
{
    ensure();
    Root root;
    ASSERT_NE(root.root.rec, nullptr);
    if (!has_word(TRQ_GL_SUPPORT_TEXTURE_ENV) || !has_word(TRQ_GL_SUPPORT_TEXTURE_ENV_COMBINE))
        GTEST_SKIP() << "the driver has no combiner";
    const double E = GL_TEXTURE_ENV;
    struct Row {
        const char *apply, *weight;
        bool combine_word;
        std::vector<Call> expected; // the TexEnvi calls
        const char *line;           // a console line expected once, or null for none
    };
    // A refused or unsupported mode does not fail the bind, which still returns 0; it leaves out
    // the TexEnvi calls and posts a line. In the last row the RGB scale of 3 is sent and refused
    // by GL, and the alpha scale of 2 still follows, so one bad weight does not stop the rest.
    const Row rows[] = {
        {"decal", "1 1", true, {{"TexEnvi", {E, GL_TEXTURE_ENV_MODE, GL_DECAL}}}, nullptr},
        // refused at bind (never checked when set): no mode is sent
        {"bogus", "1 1", true, {}, "trq.gl.texture: invalid apply mode 'bogus'"},
        {"combine", "1 1", false, {}, "trq.gl.texture: apply mode 'combine' not supported by hardware"},
        {"combine",
         "3 2",
         true,
         {{"TexEnvi", {E, GL_TEXTURE_ENV_MODE, GL_COMBINE}},
          {"TexEnvi", {E, GL_COMBINE_RGB, GL_REPLACE}},
          {"TexEnvi", {E, GL_COMBINE_ALPHA, GL_REPLACE}},
          {"TexEnvi", {E, GL_SOURCE0_RGB, GL_TEXTURE}},
          {"TexEnvi", {E, GL_SOURCE1_RGB, GL_TEXTURE}},
          {"TexEnvi", {E, GL_SOURCE2_RGB, GL_TEXTURE}},
          {"TexEnvi", {E, GL_SOURCE0_ALPHA, GL_PRIMARY_COLOR}},
          {"TexEnvi", {E, GL_SOURCE1_ALPHA, GL_PRIMARY_COLOR}},
          {"TexEnvi", {E, GL_SOURCE2_ALPHA, GL_PRIMARY_COLOR}},
          {"TexEnvi", {E, GL_OPERAND0_RGB, GL_SRC_COLOR}},
          {"TexEnvi", {E, GL_OPERAND1_RGB, GL_SRC_COLOR}},
          {"TexEnvi", {E, GL_OPERAND2_RGB, GL_SRC_COLOR}},
          {"TexEnvi", {E, GL_OPERAND0_ALPHA, GL_SRC_ALPHA}},
          {"TexEnvi", {E, GL_OPERAND1_ALPHA, GL_SRC_ALPHA}},
          {"TexEnvi", {E, GL_OPERAND2_ALPHA, GL_SRC_ALPHA}},
          {"TexEnvi", {E, GL_RGB_SCALE, 3}},
          {"TexEnvi", {E, GL_ALPHA_SCALE, 2}}},
         // GL takes 1, 2 and 4 only: its own error is posted
         "trq.gl.texture: Setting combine RGB scale."},
    };
    for (const Row &r : rows) {
        SupportWord word(TRQ_GL_SUPPORT_TEXTURE_ENV_COMBINE, r.combine_word ? 1 : 0);
        trq_gl_texture *x = make();
        call_setter(x, "apply", r.apply);
        call_setter(x, "weight", r.weight);
        call_setter(x, "blendcolor", "0.25 0.5 0.75 1");
        // This first bind comes before the recording and the console mark. A refused mode is
        // reported at bind, so its line would otherwise be counted twice.
        ASSERT_EQ(trq_gl_texture_bind(x, sym("bind"), 0, nullptr), 0);
        trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
        Recording recording;
        kivtest::ConsoleMark mark;
        ASSERT_EQ(trq_gl_texture_bind(x, sym("bind"), 0, nullptr), 0);
        EXPECT_EQ(recorded("TexEnvi"), r.expected) << r.apply << " combine word " << r.combine_word;
        // The environment colour goes out in each row, even where the apply mode itself was
        // refused.
        EXPECT_EQ(recorded("TexEnvfv"),
                  (std::vector<Call>{{"TexEnvfv", {E, GL_TEXTURE_ENV_COLOR, 0.25, 0.5, 0.75, 1}}}))
            << r.apply;
        if (r.line) {
            EXPECT_EQ(mark.count(r.line), 1) << r.apply;
        } else {
            EXPECT_TRUE(mark.lines().empty()) << r.apply << ": " << mark.lines()[0];
        }
        // This holds for the row with scale 3 too: the bind has already read GL's error to post
        // its console line, so none is left for the caller.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << r.apply;
        trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
        trq_object_free(x);
    }
}

TEST(TextureBind, TheTextureMatrixFlipsOnlyWhatIsNotCaptured)
{
    ensure();
    Root root;
    ASSERT_NE(root.root.rec, nullptr);
    struct Row {
        const char *flip, *autoscale, *rectangle;
        kiv_int32 capturing;
        bool uniform; // the driver addresses rectangle textures 0..1
        std::vector<Call> expected;
    };
    // GL applies the last call to the coordinate first. Scale (1, -1, 1) then translate (0, -1, 0)
    // turns t into -(t - 1) = 1 - t, so 0 and 1 change places. With rectangle texels, -32 * (t -
    // 1) takes t = 0.25 to 24. With autoscale 0 the translate, the three rotates and the scale all
    // go out, and the flip shows as negative x and y scales unless the texture is capturing.
    const Row rows[] = {
        {"1", "1", "0", 0, true, {{"Scalef", {1, -1, 1}}, {"Translatef", {0, -1, 0}}}},
        {"1", "1", "0", 1, true, {}},
        {"1", "1", "0", 2, true, {}},
        {"0", "1", "0", 0, true, {}},
        {"1", "1", "1", 0, false, {{"Scalef", {64, -32, 1}}, {"Translatef", {0, -1, 0}}}},
        {"0", "1", "1", 0, false, {{"Scalef", {64, 32, 1}}}},
        {"1", "0", "0", 0, true,
         {{"Translatef", {0, 0, 0}},
          {"Rotatef", {0, 1, 0, 0}},
          {"Rotatef", {0, 0, 1, 0}},
          {"Rotatef", {0, 0, 0, 1}},
          {"Scalef", {-1, -1, 1}}}},
        {"1", "0", "0", 3, true,
         {{"Translatef", {0, 0, 0}},
          {"Rotatef", {0, 1, 0, 0}},
          {"Rotatef", {0, 0, 1, 0}},
          {"Rotatef", {0, 0, 0, 1}},
          {"Scalef", {1, 1, 1}}}},
    };
    for (const Row &r : rows) {
        SupportWord word(TRQ_GL_SUPPORT_TEXTURE_RECT_UNIFORM, r.uniform ? 1 : 0);
        trq_gl_texture *x = make();
        // The sides differ so that width and height changing places in the scale would show.
        call_setter(x, "dim", "64 32");
        call_setter(x, "flip", r.flip);
        call_setter(x, "autoscale", r.autoscale);
        call_setter(x, "rectangle", r.rectangle);
        ASSERT_EQ(trq_gl_texture_bind(x, sym("bind"), 0, nullptr), 0);
        trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
        // Set by hand after the storage is made, so the next bind sees the capture state without a
        // capture having run.
        x->capturing = r.capturing;
        // a finished capture asks its readback at bind
        if (r.capturing == 2)
            x->readback = trq_object_new_imp(sym("trq_gl_readback_sketch"), 0);
        Recording recording;
        ASSERT_EQ(trq_gl_texture_bind(x, sym("bind"), 0, nullptr), 0);
        // from the texture matrix's identity to the return to the model view
        size_t start = 0;
        // Stops on the identity call itself. The comparison starts one past it, so neither
        // LoadIdentity nor the closing MatrixMode appears in the expected lists.
        while (start < calls().size() && calls()[start].fn != "LoadIdentity")
            start++;
        EXPECT_EQ(between(calls(), start + 1, "MatrixMode"), r.expected)
            << "flip " << r.flip << " autoscale " << r.autoscale << " rectangle " << r.rectangle << " capturing "
            << r.capturing;
        // Cleared before the unbind, so that neither the unbind nor the free acts on a capture
        // that was not begun.
        x->capturing = 0;
        trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
        trq_object_free(x);
    }
}
