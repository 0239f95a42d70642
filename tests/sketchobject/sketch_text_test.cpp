// Text: the text object's buffer from atoms and char matrices, its chunk
// merging and its modes, and the sketch's text commands with the pen's
// advance, the alignments, FSAA, measuring and the picture.
#include "draw_test_util.h"

#include <kiv/kiv_jfont.h>

#include <cstdlib>
#include <cstring>

#include "font_shim.h"
#include "glsupport.h"
#include "gltext.h"
#include "text_buffer.h"
#include "text_chunks.h"
#include "texture_font.h"

using namespace objtest;

namespace {

// ---- the text buffer ----

std::vector<kiv_atom> words(std::vector<Arg> args)
{
    return atoms(args);
}

// start is taken by value, so the call edits a private copy and returns it. The atoms sit in a
// named vector because the function gets a bare pointer to them.
std::string from_atoms(std::vector<Arg> args, kiv_int32 places = 6, bool chomp = true, bool append = false,
                       std::string start = "")
{
    std::vector<kiv_atom> av = words(args);
    sketch_text_from_atoms(start, append, kiv_atom_long(av.size()), av.data(), places, chomp);
    return start;
}

TEST(TextBuffer, AtomsBecomeTextWithinTheBuffer)
{
    kivtest::ensure_kernel();
    EXPECT_EQ(from_atoms({}), " ") << "no arguments: one blank";
    // A leading "nothing" gives the same single blank as no arguments, and the word after it is
    // dropped.
    EXPECT_EQ(from_atoms({"nothing", "else"}), " ");
    EXPECT_EQ(from_atoms({"hello", kiv_atom_long(42), 2.5}), "hello 42 2.5");
    // With 3 places, 2.5 is written as 2.500 and loses its trailing zeros, while 2.0 goes from
    // 2.000 to "2." because the point is kept. 0.125 needs all three places and stays whole.
    EXPECT_EQ(from_atoms({2.5, 2.0, 0.125}, 3), "2.5 2. 0.125");
    EXPECT_EQ(from_atoms({2.5, 2.0}, 3, false), "2.500 2.000");
    EXPECT_EQ(from_atoms({2.0}, 0), "2") << "no point to keep";
    EXPECT_EQ(from_atoms({2.5}, 99, false).size(), 2u + 32u) << "places clamped to 32";
    EXPECT_EQ(from_atoms({"more"}, 6, true, true, "some"), "some more");
    // No separating blank is put in front when there is no text to append to.
    EXPECT_EQ(from_atoms({"first"}, 6, true, true, ""), "first");

    // 256 letters and the 255 blanks between them come to 511 characters, well below the length
    // limit of 1023, so it is the atom limit that stops this text.
    std::vector<Arg> many(300, Arg("a"));
    const std::string t = from_atoms(many);
    EXPECT_EQ(std::count(t.begin(), t.end(), 'a'), 256) << "the first 256 atoms";
    const std::string big(2000, 'x');
    EXPECT_EQ(from_atoms({big.c_str()}).size(), 1023u) << "cut at 1023";
    EXPECT_EQ(from_atoms({"y"}, 6, true, true, std::string(1023, 'z')).size(), 1023u) << "append stays within";
    // 1e300 has 301 digits before the point; with the point and 32 places that makes 334. Appended
    // to 900 characters and a blank it would reach 1235, so the next case is cut at 1023.
    EXPECT_EQ(from_atoms({1e300}, 32, false).size(), 334u) << "the largest double, whole";
    EXPECT_EQ(from_atoms({1e300}, 32, false, true, std::string(900, 'z')).size(), 1023u) << "cut where it passes";
}

TEST(TextBuffer, MatrixRowsBecomeLinesWithoutWritingIntoTheMatrix)
{
    // exactly the matrix's bytes, so a write or a read past them is caught
    auto exact = [](const char *bytes, size_t n) {
        auto *p = static_cast<unsigned char *>(std::malloc(n));
        std::memcpy(p, bytes, n);
        return p;
    };
    unsigned char *full = exact("abcdefgh", 8);
    EXPECT_EQ(sketch_text_from_matrix(full, 4, 2, 1, 4, 0), "abcd\nefgh");
    EXPECT_EQ(std::memcmp(full, "abcdefgh", 8), 0) << "nothing written into it";
    // The rows are "ab" with two blanks and "cd" with a tab and a zero byte. All of these count as
    // blank at the end of a row and are dropped.
    unsigned char *blanks = exact("ab  cd\t\0", 8);
    EXPECT_EQ(sketch_text_from_matrix(blanks, 4, 2, 1, 4, 0), "ab\ncd");
    // three planes, read from the last
    unsigned char *planes = exact("..a..b..c..d", 12);
    // Four cells of 3 bytes each: plane 2 lies at bytes 2, 5, 8 and 11, which hold a, b, c and d.
    EXPECT_EQ(sketch_text_from_matrix(planes, 4, 1, 3, 12, 2), "abcd");
    std::free(full);
    std::free(blanks);
    std::free(planes);

    // the largest: 1024 rows of 1024 columns with no blanks
    std::vector<unsigned char> big(size_t(1100) * 1100, 'q');
    const std::string t = sketch_text_from_matrix(big.data(), 1100, 1100, 1, 1100, 0);
    // Each of the 1024 rows gives 1024 characters and a line break, except that the last has no
    // break. The row stride stays 1100, so the columns past 1024 are skipped and don't run into
    // the next row.
    EXPECT_EQ(t.size(), size_t(1024) * 1025 - 1) << "rows and columns at most 1024";
}

// ---- the text object ----

class TextObject : public SketchTest {
protected:
    // The fixture owns what this returns: the object is listed here and freed in TearDown, so a
    // test must not free it itself.
    trq_gl_text *make_text()
    {
        auto *t = static_cast<trq_gl_text *>(trq_object_new_imp(gensym("trq_gl_text_sketch"), 1, gensym("")));
        texts_made.push_back(t);
        return t;
    }
    void TearDown() override
    {
        // The texts go first, while what the base fixture set up still stands.
        for (trq_gl_text *t : texts_made)
            trq_object_free(t);
        SketchTest::TearDown();
    }
    std::vector<trq_gl_text *> texts_made;
};

TEST_F(TextObject, TextFromAtomsAndFromAMatrixPlane)
{
    trq_gl_text *t = make_text();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->fontname, gensym("Helvetica"));
    EXPECT_EQ(t->mode, gensym("2d"));
    std::vector<kiv_atom> none;
    object_method_typed(t, gensym("text"), 0, nullptr, nullptr);
    EXPECT_EQ(trq_gl_text_drawn(t), " ");
    trq_attr_setlong(t, gensym("floatplaces"), 3);
    std::vector<kiv_atom> av = words({2.5, 2.0});
    object_method_typed(t, gensym("text"), 2, av.data(), nullptr);
    EXPECT_EQ(trq_gl_text_drawn(t), "2.5 2.");
    av = words({"more"});
    object_method_typed(t, gensym("append"), 1, av.data(), nullptr);
    EXPECT_EQ(trq_gl_text_drawn(t), "2.5 2. more");

    // a 3-plane char matrix of 4 x 2, plane 5 read as plane 2
    trq_matrix_info info;
    trq_matrix_info_default(&info);
    info.planecount = 3;
    info.dim[0] = 4;
    info.dim[1] = 2;
    void *m = trq_object_new_imp(gensym("trq_matrix"), 1, &info);
    ASSERT_NE(m, nullptr);
    // The text object is given a name and not a pointer, so the matrix has to be registered before
    // the message is sent.
    ASSERT_EQ(trq_object_register(m, gensym("texttest_letters")), 0);
    trq_object_method_imp(m, gensym("getinfo"), 1, &info);
    auto *data = static_cast<unsigned char *>(trq_object_method_imp(m, gensym("getdata"), 0));
    const char *rows[2] = {"abcd", "ef  "};
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 4; x++) {
            unsigned char *cell = data + size_t(y) * size_t(info.dimstride[1]) + size_t(x) * size_t(info.dimstride[0]);
            // The other two planes hold fixed letters, so reading the wrong plane shows up as X or
            // Y in the text.
            cell[0] = 'X', cell[1] = 'Y', cell[2] = (unsigned char)rows[y][x];
        }
    trq_attr_setlong(t, gensym("plane"), 5);
    av = words({"texttest_letters"});
    object_method_typed(t, gensym("trq_matrix"), 1, av.data(), nullptr);
    EXPECT_EQ(trq_gl_text_drawn(t), "abcd\nef");
    EXPECT_EQ(t->columns, 4);
    EXPECT_EQ(t->rows, 2);
    // Changing the plane is enough to rebuild the text from the named matrix, with no second
    // message. The matrix must therefore still be registered at this point.
    trq_attr_setlong(t, gensym("plane"), 0);
    EXPECT_EQ(trq_gl_text_drawn(t), "XXXX\nXXXX") << "the plane is read again";
    // a matrix that is not char, and one that does not exist
    kivtest::ConsoleMark mark;
    av = words({"texttest_nowhere"});
    object_method_typed(t, gensym("trq_matrix"), 1, av.data(), nullptr);
    // An unknown name costs one console line and leaves the earlier text in place.
    EXPECT_EQ(mark.lines().size(), 1u);
    EXPECT_EQ(trq_gl_text_drawn(t), "XXXX\nXXXX");
    trq_object_unregister(m);
    trq_object_free(m);
}

TEST_F(TextObject, Modes3dAndOutlineMakeNoFontAndDrawNothing)
{
    trq_gl_text *t = make_text();
    for (const char *mode : {"3d", "outline"}) {
        SCOPED_TRACE(mode);
        // A new mark for each mode, so that lines()[0] is the first line written by this mode's
        // attempt and not one left from the mode before.
        kivtest::ConsoleMark mark;
        trq_attr_setsym(t, gensym("mode"), gensym(mode));
        EXPECT_EQ(trq_gl_text_draw(t), TRQ_ERR_GENERIC);
        EXPECT_EQ(t->font, nullptr);
        ASSERT_FALSE(mark.lines().empty());
        EXPECT_NE(mark.lines()[0].find("trq.gl.text: error creating font"), std::string::npos);
    }
    trq_attr_setsym(t, gensym("mode"), gensym("2d"));
    object_method_typed(t, gensym("text"), 0, nullptr, nullptr);
    // Back in 2d the draw has to build a font and use GL, so root's context is made current first.
    object_method(root, gensym("setcontext"));
    EXPECT_EQ(trq_gl_text_draw(t), 0);
    EXPECT_NE(t->font, nullptr);
}

TEST(TextChunks, FansAndStripsBecomeTrianglesAndShortOnesNone)
{
    kivtest::ensure_kernel();
    ASSERT_EQ(trq_init(), 0);
    // Two vertices are too few for a triangle, so the strip gives none. It is put at the head of
    // the list, which makes the merge pass over a useless chunk before it reaches the fan.
    trq_glchunk *strip = trq_glchunk_new(gensym("tri_strip"), 3, 2, 0);
    trq_glchunk *fan = trq_glchunk_new(gensym("tri_fan"), 3, 4, 0);
    ASSERT_TRUE(strip && fan);
    // Writes base + i as the x of vertex i, so a vertex can be traced to its chunk: 100 and 101
    // come from the strip, 0 to 3 from the fan. Vertices are placed by the matrix's own stride.
    auto fill = [](trq_glchunk *c, float base) {
        trq_matrix_info info{};
        trq_object_method_imp(c->m_vertex, gensym("getinfo"), 1, &info);
        auto *d = static_cast<unsigned char *>(trq_object_method_imp(c->m_vertex, gensym("getdata"), 0));
        for (kiv_int32 i = 0; i < info.dim[0]; i++) {
            float v[3] = {base + float(i), 0.5f, 0.25f};
            std::memcpy(d + size_t(i) * size_t(info.dimstride[0]), v, sizeof v);
        }
    };
    fill(strip, 100);
    fill(fan, 0);
    strip->next = fan;
    trq_glchunk *merged = sketch_text_merge_chunks(strip, nullptr);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->prim, gensym("triangles"));
    trq_matrix_info info{};
    trq_object_method_imp(merged->m_vertex, gensym("getinfo"), 1, &info);
    EXPECT_EQ(info.dim[0], 6) << "2 triangles of the fan, none of the strip";
    EXPECT_EQ(info.planecount, 8);
    auto *d = static_cast<const unsigned char *>(trq_object_method_imp(merged->m_vertex, gensym("getdata"), 0));
    // A fan of n vertices gives n - 2 triangles that all start at vertex 0. For 4 vertices these
    // are 0 1 2 and 0 2 3, written out as 6 separate vertices.
    const float order[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; i++) {
        float v[8];
        std::memcpy(v, d + size_t(i) * size_t(info.dimstride[0]), sizeof v);
        EXPECT_EQ(v[0], order[i]);
        EXPECT_EQ(v[1], 0.5f);
        EXPECT_EQ(v[3], 0.0f) << "planes past the chunk's own are 0";
        EXPECT_EQ(v[7], 0.0f);
    }
    trq_glchunk_delete(merged);
    // nothing left of short ones alone
    EXPECT_EQ(sketch_text_merge_chunks(trq_glchunk_new(gensym("tri_fan"), 3, 2, 0), nullptr), nullptr);
}

// ---- the text commands ----

using SketchText = SketchTest;

// A borrower has no text object of its own and draws with the one of its root. An attribute set
// through one sketch therefore stays in force for the others until it is changed back.
void *text_object(t_sketch *x)
{
    return x->target->root_flag ? x->target->text : x->target->root->text;
}

// Measures with the host's graphics, independently of the sketch's own text drawing, and so
// supplies the expected widths for the tests below.
double host_width(const char *font, double size, const char *text)
{
    kiv_jgraphics *g = jgraphics_create(nullptr);
    jgraphics_select_font_face(g, font, 0, 0);
    jgraphics_set_font_size(g, size);
    double w = 0, h = 0;
    jgraphics_text_measure(g, text, &w, &h);
    jgraphics_destroy(g);
    return w;
}

// The pen is kept in world coordinates while text widths are in pixels, so the pen is converted
// before the two are compared.
std::vector<double> screen_pen(t_sketch *x)
{
    Answer a = ask(x, "worldtoscreen", {x->pen[0], x->pen[1], x->pen[2]});
    return a.v;
}

TEST_F(SketchText, FontSizeAndAlignmentAreKept)
{
    t_sketch *x = sketch({16, 16});
    EXPECT_EQ(x->fontname, sym("Arial"));
    EXPECT_EQ(x->fontsize, 9.0f);
    EXPECT_EQ(x->halign, sym("left"));
    EXPECT_EQ(x->valign, sym("bottom"));
    send(x, "font", {"Courier"});
    EXPECT_EQ(x->fontname, sym("Courier"));
    send(x, "font");
    EXPECT_EQ(x->fontname, sym("Arial"));
    // Courier is selected again first, so that falling back to Arial for "Sans Serif" is a visible
    // change.
    send(x, "font", {"Courier"});
    send(x, "font", {"Sans Serif"});
    EXPECT_EQ(x->fontname, sym("Arial"));
    // Sizes below 1 are raised to 1, so 0.5 and -4 both give 1, while 1.5 keeps its fraction. The
    // empty list follows a size of 1, which makes its 9 a real return to the default.
    for (auto [arg, want] : std::vector<std::pair<std::vector<Arg>, float>>{
             {{0.5}, 1.0f}, {{}, 9.0f}, {{12.0}, 12.0f}, {{1.0}, 1.0f}, {{-4.0}, 1.0f}, {{1.5}, 1.5f}}) {
        send(x, "fontsize", arg);
        EXPECT_EQ(x->fontsize, want);
    }
    send(x, "textalign", {"center"});
    EXPECT_EQ(x->halign, sym("center"));
    EXPECT_EQ(x->valign, sym("bottom")) << "only the horizontal one";
    send(x, "textalign", {"right", "top"});
    EXPECT_EQ(x->halign, sym("right"));
    EXPECT_EQ(x->valign, sym("top"));
}

TEST_F(SketchText, LeftTextAdvancesThePenByTheMeasuredWidth)
{
    for (int fsaa : {0, 1}) {
        SCOPED_TRACE(fsaa);
        t_sketch *x = sketch({200, 100});
        set(x, "fsaa", {fsaa});
        send(x, "default2d");
        // At 200 by 100 the view spans -2 to 2 across, so -1.5 lies at column 25 and leaves room
        // for both words.
        send(x, "moveto", {-1.5, 0.0});
        const std::vector<double> start = screen_pen(x);
        ASSERT_EQ(start.size(), 3u);
        send(x, "text", {"Hello"});
        const std::vector<double> after = screen_pen(x);
        EXPECT_NEAR(after[0], start[0] + host_width("Arial", 9, "Hello"), 1.0) << "in unscaled screen pixels";
        EXPECT_NEAR(after[1], start[1], 1e-3);
        void *t = text_object(x);
        // With FSAA on, the text object works in a picture of double size: dest_dim becomes 400 by
        // 200, the font size 18 and the start position twice the pen's. The pen's advance stays in
        // unscaled pixels, so the expected width above is the same in both passes.
        const double scale = fsaa ? 2 : 1;
        kiv_atom_long dim[2] = {0, 0};
        trq_attr_getlong_array(t, sym("dest_dim"), 2, dim);
        EXPECT_EQ(dim[0], kiv_atom_long(200 * scale));
        EXPECT_EQ(dim[1], kiv_atom_long(100 * scale));
        float over[3] = {0, 0, 0};
        trq_attr_getfloat_array(t, sym("screen_override"), 3, over);
        EXPECT_NEAR(over[0], start[0] * scale, 1.0);
        EXPECT_NEAR(over[1], start[1] * scale, 1.0);
        EXPECT_EQ(trq_attr_getlong(t, sym("fontsize")), kiv_atom_long(9 * scale));
        EXPECT_EQ(trq_attr_getsym(t, sym("fontname")), sym("Arial"));
        EXPECT_EQ(trq_attr_getlong(t, sym("align")), 0);
        // the second starts where the host measures the first to end
        send(x, "text", {"World"});
        EXPECT_NEAR(screen_pen(x)[0], after[0] + host_width("Arial", 9, "World"), 1.0);
        drop(x);
    }
}

TEST_F(SketchText, RightAndCenterKeepThePenAndTopHangsByTheAscent)
{
    t_sketch *x = sketch({200, 100});
    set(x, "fsaa", {0});
    send(x, "default2d");
    send(x, "moveto", {0.0, 0.0});
    for (const char *h : {"right", "center"}) {
        SCOPED_TRACE(h);
        send(x, "textalign", {h});
        const std::vector<float> before = pen(x);
        send(x, "text", {"Hello"});
        // For these alignments the pen is the anchor and not the start of the text, so it must
        // come back exactly equal. The text object's align codes are 0 for left, 1 for center and
        // 2 for right.
        EXPECT_EQ(pen(x), before);
        EXPECT_EQ(trq_attr_getlong(text_object(x), sym("align")), std::string(h) == "right" ? 2 : 1);
    }
    send(x, "textalign", {"left", "top"});
    const std::vector<double> start = screen_pen(x);
    send(x, "text", {"Hello"});
    kiv_jgraphics *g = jgraphics_create(nullptr);
    jgraphics_select_font_face(g, "Arial", 0, 0);
    jgraphics_set_font_size(g, 9);
    kiv_jfont_extents_info e{};
    jgraphics_font_extents(g, &e);
    jgraphics_destroy(g);
    float over[3] = {0, 0, 0};
    trq_attr_getfloat_array(text_object(x), sym("screen_override"), 3, over);
    // Screen y grows downwards and the override gives the baseline, so adding the ascent puts the
    // top of the letters at the pen.
    EXPECT_NEAR(over[1], start[1] + e.ascent, 1e-3) << "hangs below the pen by the ascent";
    send(x, "textalign", {"left", "center"});
    send(x, "text", {"Hello"});
    trq_attr_getfloat_array(text_object(x), sym("screen_override"), 3, over);
    // Left text moves the pen sideways only, so start[1] still holds. With an ascent of 8 and a
    // descent of 2 the baseline lies 5 - 2 = 3 below the pen, and the letters reach from 5 above
    // it to 5 below.
    EXPECT_NEAR(over[1], start[1] + (e.ascent + e.descent) * 0.5 - e.descent, 1e-3);
}

TEST_F(SketchText, GettextinfoMeasuresWithTheLastTextsFontAndSize)
{
    t_sketch *x = sketch({64, 64});
    Answer a = ask(x, "gettextinfo", {});
    kiv_atom word;
    atom_setsym(&word, sym("Hello"));
    kiv_atom rv;
    atom_setlong(&rv, -1);
    // rv is reset to a number before the call, so an answer that never comes leaves a non-object
    // atom and an empty result. The atom array that does come belongs to the caller; its values
    // are copied before it is freed, because list points into it.
    auto info = [&](t_sketch *s) {
        atom_setlong(&rv, -1);
        object_method_typed(s, sym("gettextinfo"), 1, &word, &rv);
        std::vector<kiv_atom_long> v;
        if (atom_gettype(&rv) == KIV_A_OBJ) {
            auto *arr = static_cast<kiv_atomarray *>(atom_getobj(&rv));
            kiv_atom_long ac = 0;
            kiv_atom *list = nullptr;
            atomarray_getatoms(arr, &ac, &list);
            for (kiv_atom_long i = 0; i < ac; i++)
                v.push_back(atom_getlong(list + i));
            object_free(arr);
        }
        return v;
    };
    // the interface's default size before any text
    kiv_jgraphics *g = jgraphics_create(nullptr);
    jgraphics_select_font_face(g, "Arial", 0, 0);
    double w = 0, h = 0;
    jgraphics_text_measure(g, "Hello", &w, &h);
    jgraphics_destroy(g);
    EXPECT_EQ(info(x), (std::vector<kiv_atom_long>{kiv_atom_long(w), kiv_atom_long(h)}));
    send(x, "fontsize", {30.0});
    // Setting fontsize alone changes nothing here: the new size reaches the measuring when a text
    // is drawn, which is why the "x" below comes first.
    EXPECT_EQ(info(x), (std::vector<kiv_atom_long>{kiv_atom_long(w), kiv_atom_long(h)})) << "nothing selected yet";
    send(x, "default2d");
    send(x, "text", {"x"});
    const std::vector<kiv_atom_long> big = info(x);
    ASSERT_EQ(big.size(), 2u);
    EXPECT_EQ(big[0], kiv_atom_long(host_width("Arial", 30, "Hello")));
    EXPECT_GT(big[1], kiv_atom_long(h));
    // no result atom: nothing answered, nothing leaked
    object_method_typed(x, sym("gettextinfo"), 1, &word, nullptr);
}

TEST_F(SketchText, HelloShowsRightOfThePenAndNothingLeft)
{
    t_sketch *x = sketch({64, 32});
    set(x, "fsaa", {0});
    send(x, "default2d");
    // The view spans -2 to 2 across 64 columns, so -1.0 is (2 - 1) / 4 * 64 = 16. Downwards, (1 +
    // 0.2) / 2 * 32 = 19.2 gives the row.
    send(x, "moveto", {-1.0, -0.2}); // column 16, row 19
    send(x, "text", {"Hello"});
    kiv_jsurface *s = getsurface(x);
    ASSERT_NE(s, nullptr);
    int right = 0, left = 0;
    for (kiv_int32 py = 0; py < 32; py++)
        for (kiv_int32 px = 0; px < 64; px++) {
            const bool dark = surface_bytes(s, px, py)[2] < 128;
            (px >= 16 ? right : left) += dark;
        }
    EXPECT_GT(right, 20);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // in mode 3d the text object draws nothing
    void *t = text_object(x);
    kivtest::ConsoleMark mark;
    // The text object is the root's shared one, so the mode is set back to 2d at the end of the
    // test.
    trq_attr_setsym(t, sym("mode"), sym("3d"));
    send(x, "default2d");
    send(x, "text", {"Hello"});
    s = getsurface(x);
    for (kiv_int32 py = 0; py < 32; py++)
        for (kiv_int32 px = 0; px < 64; px++)
            ASSERT_EQ(surface_bytes(s, px, py), kWhite);
    EXPECT_EQ(trq_gl_text_draw(static_cast<trq_gl_text *>(t)), TRQ_ERR_GENERIC) << "'EROR'";
    trq_attr_setsym(t, sym("mode"), sym("2d"));
}

TEST_F(SketchText, AGiantSizeStillDrawsWithinTheLargestTexture)
{
    trq_gl_support *caps = trq_gl_support_get();
    const kiv_int32 was = caps->word[TRQ_GL_SUPPORT_TEXTURE_MAX_SIZE];
    // The limits are shared, so the old value is kept and put back below. The lower limit has to
    // be in place before the text is drawn, because the font's texture is sized then.
    caps->word[TRQ_GL_SUPPORT_TEXTURE_MAX_SIZE] = 256;
    t_sketch *x = sketch({64, 32});
    send(x, "default2d");
    send(x, "fontsize", {1000.0});
    send(x, "text", {"Hello"});
    auto *t = static_cast<trq_gl_text *>(text_object(x));
    ASSERT_NE(t->font, nullptr);
    EXPECT_EQ(sketch_texture_font_face(t->font)->square, 256);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    caps->word[TRQ_GL_SUPPORT_TEXTURE_MAX_SIZE] = was;
    // Draws once more at the default size with the real limit, so that the shared text object
    // isn't left with the giant font made under the limit of 256.
    send(x, "fontsize");
    send(x, "text", {"x"});
}

} // namespace
