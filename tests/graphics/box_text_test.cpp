// Box text with real fonts (DejaVu Sans): the text field's layout breaks
// lines where its measurement did, the width rules of "reline" and
// "bfixwidth", line breaks at the ends, the measurement cache, the empty
// text's colour, growth to the view while editing, and font scaling.
#include <gtest/gtest.h>

#include <kiv/kiv_jbox.h>
#include <kiv/kiv_jfont.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_preferences.h>

#include "box_layer_view.h"
#include "box_test_view.h"
#include "boxes/box_seams.h"
#include "graphics/colours/jcolor.h"
#include "graphics_test_util.h"
#include "kiv_test_env.h"
#include "kiv_test_save.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace graphicstest;

// Measures and lays out the text of object boxes through their text field, mostly by sending it
// messages and reading back line counts, heights and box widths. Line breaks depend on the fonts
// installed, so the tests compare one measurement with another, or search for the width where a
// text wraps, rather than expect fixed pixel widths. Some replace the global text measurer or box
// views with local objects, and these must be uninstalled before they go out of scope. A view set
// as the edit view must likewise be cleared before its canvas goes.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// Counts the measurements that reach the installed measurer.
struct CountingMeasurer final : kiv::boxes::TextMeasurer {
    // The wrapped measurer is not owned; the test also uses this reference to install it again.
    kiv::boxes::TextMeasurer &inner;
    int measures = 0;
    explicit CountingMeasurer(kiv::boxes::TextMeasurer &m) : inner(m) {}
    void measure(const kiv::boxes::FontSpec &font, const char *text, double wrap, double *width, double *height,
                 long *lines) override
    {
        measures++;
        inner.measure(font, text, wrap, width, height, lines);
    }
    // Passed on without counting, so that a lookup of the character size does not look like a text
    // measurement.
    void charsize(const kiv::boxes::FontSpec &font, double *width, double *height) override
    {
        inner.charsize(font, width, height);
    }
};

// Every patcher is shown in one view.
struct Shown final : kiv::boxes::BoxViews {
    // Any patcher counts as visible, whatever canvases exist.
    long visible_views(void *) override { return 1; }
    void request_redraw(void *) override {}
};

struct BoxText : ::testing::Test {
    void *p = nullptr;
    void SetUp() override
    {
        kivtest::ensure_kernel();
        p = kivtest::new_patcher();
        ASSERT_NE(p, nullptr);
    }
    void TearDown() override { freeobject(p); }
    // An object box in DejaVu Sans 12 of the given width.
    kiv_jbox *box(double w, double h = 22)
    {
        // Font and size are written into the box, so results do not depend on the default font
        // settings.
        const std::string text = "@kivclass newobj @text \"t\" @fontname \"DejaVu Sans\" @fontsize 12 "
                                 "@patching_rect 0 0 " +
                                 std::to_string(w) + " " + std::to_string(h);
        auto *b = static_cast<kiv_jbox *>(box_from(p, text.c_str()));
        EXPECT_NE(b, nullptr);
        return b;
    }
    static void settext(kiv_jbox *b, const char *text)
    {
        // The text goes straight to the field; the cast is there because message arguments are
        // untyped pointers.
        object_method(b->b_textfield, S("settext"), const_cast<char *>(text));
    }
    static void set_width(kiv_jbox *b, double w)
    {
        kiv_rect r = b->b_patching_rect;
        r.width = w;
        // Goes through the attribute instead of writing the field, so whatever the box does on a
        // change of its rectangle happens too.
        object_attr_set_rect(b, S("patching_rect"), &r);
    }
    static kiv_atom_long lines_at(kiv_jbox *b, double w)
    {
        // The message takes the sizes by address and may change them, so local copies keep the
        // caller's width intact.
        double width = w, height = 22, mw = 0, mh = 0;
        kiv_atom_long n = 0;
        object_method(b->b_textfield, S("getlayoutinfo"), reinterpret_cast<void *>(1), &width, &height, &n, &mw, &mh);
        return n;
    }
    // The same message as in lines_at, but here the height written back is the result, which is
    // why it starts at 0.
    static double height_of(kiv_jbox *b, double w)
    {
        double width = w, height = 0, mw = 0, mh = 0;
        kiv_atom_long n = 0;
        object_method(b->b_textfield, S("getlayoutinfo"), reinterpret_cast<void *>(1), &width, &height, &n, &mw, &mh);
        return height;
    }
};

TEST_F(BoxText, TheLayoutBreaksLinesWhereTheMeasurementDid)
{
    // The texts cover a word too long for the narrow widths, a line break of its own, single
    // letters with many places to break, and characters of more than one byte in UTF-8.
    const char *texts[] = {"metro 500",
                           "the quick brown fox jumps over the lazy dog",
                           "averyveryverylongwordwithoutanyblanks and more",
                           "a b c d e f g h i j k l m n o p q r s t u v w x y z",
                           "line one\nline two which is longer than the first",
                           "über größe straße ÄÖÜ äöü"};
    const double widths[] = {40, 60, 90, 140, 220, 400};
    LayerCanvas c(p, 10, 10);
    int multi = 0;
    for (const char *t : texts) {
        for (double w : widths) {
            kiv_jbox *b = box(w);
            settext(b, t);
            set_width(b, w);
            // Read back after the change, because the box may settle on another width than the one
            // asked for; the count must be taken at the width the layout uses.
            const double bw = b->b_patching_rect.width;
            const kiv_atom_long measured = lines_at(b, bw);
            kiv_jtextlayout *layout = nullptr;
            // The message's error code comes back as a pointer, so null means no error.
            ASSERT_EQ(object_method(b->b_textfield, S("newtextlayout"), c.view, &layout), nullptr);
            ASSERT_NE(layout, nullptr);
            kiv_int32 laid = 0;
            double lw = 0, lh = 0;
            jtextlayout_measuretext(layout, 0, -1, 1, &lw, &lh, &laid);
            // The layout was handed over to the caller, who has to destroy it.
            jtextlayout_destroy(layout);
            EXPECT_EQ(laid, measured) << "\"" << t << "\" at " << bw;
            multi += measured > 1;
            freeobject(b);
        }
    }
    // Without this the comparison could pass on single lines alone. Of the 36 combinations of text
    // and width, more than 10 have to wrap.
    EXPECT_GT(multi, 10); // the table does wrap
}

TEST_F(BoxText, RelineStepsByTwoUpTo1200AndWidensOnceByAFifth)
{
    // two lines asked of a one-line text: narrower in steps of 2
    kiv_jbox *b = box(400);
    settext(b, "the quick brown fox jumps");
    set_width(b, 400);
    // The search for two lines must start from a width where there is one.
    ASSERT_EQ(lines_at(b, 400), 1);
    // The wanted line count, 2, is passed as a pointer-sized argument.
    object_method(b, S("reline"), S("patching_rect"), reinterpret_cast<void *>(2));
    const double w = b->b_patching_rect.width;
    EXPECT_EQ(lines_at(b, w), 2);
    // One step wider the text still fits on one line, so reline stopped at the first width that
    // gave two.
    EXPECT_EQ(lines_at(b, w + 2), 1);
    EXPECT_EQ(std::fmod(400 - w, 2.0), 0.0);
    // one line of a text longer than 1200 units: it gives up at its start width
    kiv_jbox *wide = box(300);
    std::string longtext;
    for (int i = 0; i < 40; i++)
        longtext += "segment" + std::to_string(i) + " ";
    // Forty segments run past 1200 units in one line, so no width the search may try can satisfy
    // the request.
    settext(wide, longtext.c_str());
    set_width(wide, 300);
    ASSERT_GT(lines_at(wide, 300), 1);
    object_method(wide, S("reline"), S("patching_rect"), reinterpret_cast<void *>(1));
    // Keeping 300 shows that a failed search does not leave the box at the last width it tried.
    EXPECT_EQ(wide->b_patching_rect.width, 300);
    // the one widening by a fifth: a two-line text asked for no count
    kiv_jbox *two = box(100);
    settext(two, "frequency shift");
    double split = 100;
    // Finds the widest step at which the two words no longer share a line, whatever the font
    // measures. The loop ends because a narrow enough width has to break them.
    while (lines_at(two, split) < 2)
        split -= 2;
    set_width(two, split);
    const double h = two->b_patching_rect.height;
    ASSERT_EQ(lines_at(two, split), 2);
    // A fifth more width must join the lines again, or the widening would have nothing to gain.
    // Were split 80, this would ask for one line at 96.
    ASSERT_EQ(lines_at(two, split * 1.2), 1);
    object_method(two, S("reline"), S("patching_rect"), reinterpret_cast<void *>(0));
    EXPECT_GT(two->b_patching_rect.width, split);
    EXPECT_LE(two->b_patching_rect.width, std::ceil(split * 1.2) + 8); // measured at 1.2 × with margins
    // The widening changes the width alone.
    EXPECT_EQ(two->b_patching_rect.height, h);
}

TEST_F(BoxText, FixWidthWithoutAViewStopsAt600)
{
    kiv_jbox *b = box(100);
    std::string longtext;
    for (int i = 0; i < 30; i++)
        longtext += "word" + std::to_string(i) + " ";
    settext(b, longtext.c_str());
    // Sent without arguments and with no canvas in the patcher, so there is no visible edge to
    // limit the width.
    typedmess(b, S("bfixwidth"), 0, nullptr);
    EXPECT_EQ(b->b_patching_rect.width, 600);
    // a short text fits its own width
    kiv_jbox *s = box(300);
    settext(s, "hi");
    typedmess(s, S("bfixwidth"), 0, nullptr);
    // The box started at 300, so the message also shrinks a box that is wider than its text.
    EXPECT_LT(s->b_patching_rect.width, 100);
}

TEST_F(BoxText, LineBreaksAtEitherEndAddOneFontHeightEach)
{
    kiv_jbox *b = box(200);
    const char *plain = "gain stage";
    settext(b, plain);
    const double base = height_of(b, 200);
    double cw = 0, ch = 0;
    kiv::boxes::FontSpec font{S("DejaVu Sans"), 12, 0};
    kiv::boxes::text_measurer().charsize(font, &cw, &ch);
    // Takes the next whole unit, but subtracts a little first, so rounding noise such as 15.00001
    // gives 15 and not 16.
    ch = std::ceil(ch - 0.0001);
    // Each break character counts by itself, so "\r\n" adds two heights, just like "\n\n".
    struct Case {
        const char *text;
        int breaks;
    } cases[] = {{"\ngain stage", 1}, {"gain stage\n", 1}, {"\ngain stage\n", 2}, {"\n\ngain stage", 2},
                 {"\r\ngain stage", 2}};
    for (const Case &k : cases) {
        settext(b, k.text);
        EXPECT_DOUBLE_EQ(height_of(b, 200), base + k.breaks * ch) << k.breaks;
    }
}

TEST_F(BoxText, ASecondIdenticalMeasurementComesFromTheCache)
{
    kiv_jbox *b = box(200);
    settext(b, "cached text here");
    // Wraps whichever measurer is installed now, so the results stay real and only the calls are
    // counted.
    CountingMeasurer counting(kiv::boxes::text_measurer());
    kiv::boxes::set_text_measurer(&counting);
    // Nothing has been measured at 150 yet, so this call must reach the measurer.
    lines_at(b, 150);
    const int first = counting.measures;
    lines_at(b, 150);
    const int second = counting.measures;
    lines_at(b, 120); // another wrap width measures again
    const int third = counting.measures;
    // The counting measurer is a local object, so the old one goes back before the checks and
    // before the function ends.
    kiv::boxes::set_text_measurer(&counting.inner);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(third, 2);
}

TEST_F(BoxText, AnEmptyTextPaintsItsEmptyTextInTheSearchBarColour)
{
    kiv_jrgba green{0, 1, 0, 1};
    jcolor_new(S("toolbar_searchbar_emptytext"), &green, nullptr, 0, nullptr, nullptr);
    struct Case {
        const char *text;
        bool green;
    } cases[] = {{"", true}, {"written", false}};
    for (const Case &k : cases) {
        kiv_jbox *b = box(120, 30);
        object_attr_setsym(b->b_textfield, S("emptytext"), S("search here"));
        settext(b, k.text);
        // Red for the written text, so any green found can only come from the empty text's colour.
        kiv_jrgba red{1, 0, 0, 1};
        object_attr_setcolor(b, S("textcolor"), &red);
        LayerCanvas c(p, 140, 40);
        // Sent to the field and not the box, so the box's own fill and bars stay out of the image.
        object_method(b->b_textfield, S("paint"), c.view);
        const int greens = [&] {
            int n = 0;
            for (int y = 0; y < 40; y++)
                for (int x = 0; x < 140; x++) {
                    const kiv_uint32 px = pixel(c.surface, x, y);
                    // Accepts antialiased pixels that are mostly green. Red text fails on both the
                    // green and the red limit.
                    n += (px >> 24) > 0x80 && ((px >> 8) & 0xff) > 0x80 && ((px >> 16) & 0xff) < 0x40;
                }
            return n;
        }();
        EXPECT_EQ(greens > 0, k.green) << k.text;
        // Holds in both cases: the written text has to appear as well, only not in green.
        EXPECT_GT(drawn_pixels(c.surface), 0) << k.text;
        // the view that edits the text draws nothing of it
        LayerCanvas editing(p, 140, 40);
        object_method(b->b_textfield, S("seteditview"), editing.view);
        object_method(b->b_textfield, S("paint"), editing.view);
        EXPECT_EQ(drawn_pixels(editing.surface), 0);
        // The canvas of the edit view ends with this iteration, so the field must let go of it
        // first.
        object_method(b->b_textfield, S("seteditview"), nullptr);
        freeobject(b);
    }
}

TEST_F(BoxText, AnEditedBoxGrowsToTheVisibleEdgeLessFiveWhenAutoFixWidthIsOn)
{
    // one word longer than the view: the box takes all the room there is
    const std::string longtext(120, 'w');
    // The view is 300 wide and the box starts at 40, so with 5 kept free the width is 300 - 40 - 5
    // = 255. If either the preference or the field's own switch is off, the box stays at 100.
    struct Case {
        bool pref, field;
        double width;
    } cases[] = {{true, true, 300 - 40 - 5}, {false, true, 100}, {true, false, 100}};
    Shown shown; // the patcher is on screen: its boxes lay their text out at once
    kiv::boxes::set_box_views(&shown);
    for (const Case &k : cases) {
        preferences_setchar(S("autofixwidth"), k.pref);
        kiv_jbox *b = box(100);
        kiv_rect r = b->b_patching_rect;
        // Moved away from the left edge, so the expected width shows that the position is
        // subtracted.
        r.x = 40;
        object_attr_set_rect(b, S("patching_rect"), &r);
        LayerCanvas c(p, 300, 100);
        object_attr_setchar(b->b_textfield, S("autofixwidth"), k.field);
        // The edit view is set before the text, because the growth happens as the text changes and
        // needs to know the view.
        object_method(b->b_textfield, S("seteditview"), c.view);
        settext(b, longtext.c_str());
        EXPECT_EQ(b->b_patching_rect.width, k.width) << k.pref << k.field;
        object_method(b->b_textfield, S("seteditview"), nullptr);
        freeobject(b);
    }
    // The preference and the box views are global and would otherwise reach into later tests.
    preferences_setchar(S("autofixwidth"), 0);
    kiv::boxes::set_box_views(nullptr);
}

TEST_F(BoxText, DoublingTheHeightOfAMeasuredBoxDoublesItsFontUnlessItGrowsBoth)
{
    for (unsigned char growboth : {0, 1}) {
        kiv_jbox *b = box(120, 22);
        settext(b, "scale me");
        b->b_growboth = growboth;
        const double before = b->b_fontsize;
        // Works on a copy, so the box still holds the old rectangle that the new one is compared
        // with.
        kiv_rect r = b->b_patching_rect;
        r.height *= 2;
        jbox_setrect_scalefontsize(b, S("patching_rect"), &r);
        // Going from 22 to 44 doubles the height, and the font follows by the same factor; a box
        // that grows both ways keeps its size.
        EXPECT_DOUBLE_EQ(b->b_fontsize, growboth ? before : 2 * before) << int(growboth);
        freeobject(b);
    }
}

} // namespace

namespace {

// The number saved under key in the document's text, or 0 when absent.
long saved_number(const std::string &doc, const char *key)
{
    // The quotes belong to the search, so a longer key that merely contains this one does not
    // match.
    const std::string k = std::string("\"") + key + "\"";
    const size_t at = doc.find(k);
    if (at == std::string::npos)
        return 0;
    // Skips to just after the colon that follows the key. From "linecount" : 4 this leads to the
    // 4, and strtol stops at the first character after the digits.
    size_t i = doc.find(':', at) + 1;
    while (i < doc.size() && doc[i] == ' ')
        i++;
    return std::strtol(doc.c_str() + i, nullptr, 10);
}

} // namespace

TEST_F(BoxText, ABoxNotYetShownSavesTheLineCountsItWasGiven)
{
    const char *text = "a comment that wraps over some lines here";
    struct Case {
        bool shown;
        long stored;
    } cases[] = {{false, 4}, {false, 0}, {true, 3}};
    // (no count given: the measurement decides, shown or not)
    Shown shown;
    for (const Case &k : cases) {
        // A patcher for each case, so the saved text holds this one box and the first match for
        // the key is its own.
        void *doc = kivtest::new_patcher();
        // The views have to be in place before the box is made, or its text would not be laid out
        // on loading.
        if (k.shown)
            kiv::boxes::set_box_views(&shown);
        std::string rec = std::string("@kivclass newobj @text \"") + text +
                          "\" @fontname \"DejaVu Sans\" @fontsize 12 @patching_rect 0 0 130 40";
        // A stored count of 0 leaves the attribute out altogether, which is the case of a document
        // without one.
        if (k.stored)
            rec += " @linecount " + std::to_string(k.stored);
        auto *b = static_cast<kiv_jbox *>(box_from(doc, rec.c_str()));
        ASSERT_NE(b, nullptr);
        // this machine's fonts break the text into another number of lines at the saved width
        const kiv_atom_long measured = lines_at(b, b->b_patching_rect.width);
        const std::string saved = kivtest::saved_document_text(doc);
        if (!k.shown && k.stored) {
            // If the fonts happened to give 4 lines too, the saved number could not show which of
            // the two counts was kept.
            EXPECT_NE(measured, k.stored);
            EXPECT_EQ(saved_number(saved, "linecount"), k.stored) << saved;
        } else if (!k.shown) {
            EXPECT_EQ(saved_number(saved, "linecount"), measured) << saved;
        } else {
            // shown, the layout ran: the box was re-lined and the measurement decides
            EXPECT_EQ(measured, k.stored);
            // The box was fitted to the 3 lines asked for, so the measured and the stored count
            // now agree and the measured one is saved.
            EXPECT_EQ(saved_number(saved, "linecount"), measured);
        }
        // Put back in each round, so the next case starts as a patcher that is not shown.
        kiv::boxes::set_box_views(nullptr);
        freeobject(doc);
    }
}

TEST_F(BoxText, AnOldDocumentsFontSizeTakesTheTypefacesHeightFactor)
{
    kiv_jfont *f = jfont_create("DejaVu Sans", 0, 0, 12);
    // The factor is the inverse of the font's ratio, taken from the font itself so that the
    // expected size holds for the installed version of the typeface.
    const double factor = 1.0 / jfont_get_heighttocharheightratio(f);
    jfont_destroy(f);
    EXPECT_NE(factor, 1.0); // the real typeface's, not the stand-in's
    // File version 0 turns 12 into 12 x 1.333 = 16 times the factor; version 1 keeps 12 as given.
    struct Case {
        long fileversion;
        double want;
    } cases[] = {{0, 12 * 1.333333333333 * factor}, {1, 12}};
    for (const Case &k : cases) {
        // Set before jbox_setfontsize, whose result depends on the patcher's version.
        object_attr_setlong(p, S("fileversion"), k.fileversion);
        kiv_jbox *b = box(100);
        jbox_setfontsize(b, 12);
        EXPECT_NEAR(b->b_fontsize, k.want, 1e-9) << k.fileversion;
        freeobject(b);
    }
    object_attr_setlong(p, S("fileversion"), 1);
}
