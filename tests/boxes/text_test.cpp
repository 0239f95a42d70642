// The text field and box text: its buffer and messages, measurement,
// sizing the owner, the text measurer's contract, and text set from other
// threads.
#include "box_test_util.h"

#include <kiv/kiv_callforms.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_systhread.h>

#include <cmath>
#include <thread>

#include "boxes/box_private.h"
#include "boxes/box_text_measurer.h"

#include <kiv/kiv_jfont.h>

using namespace btest;
using kiv::boxes::method_text;
using kiv::boxes::FixedMetricMeasurer;
using kiv::boxes::FontSpec;
using kiv::boxes::TextMeasurer;

namespace {

void pump()
{
    for (int i = 0; i < 20 && defer_pendingcount() > 0; i++)
        mainthread_pump_pass();
}

// What every text measurer must answer.
void measurer_contract(TextMeasurer &m)
{
    const FontSpec font{S("Arial"), 12.0, 0};
    double w = -1, h = -1;
    long n = -1;
    m.measure(font, "", 1e9, &w, &h, &n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(w, 0);
    double cw = 0, lh = 0;
    m.charsize(font, &cw, &lh);
    EXPECT_GT(cw, 0);
    EXPECT_GT(lh, 0);
    EXPECT_NEAR(h, lh, lh * 0.5);
    double w1 = 0, w2 = 0;
    m.measure(font, "abc", 1e9, &w1, &h, &n);
    m.measure(font, "abcabc", 1e9, &w2, &h, &n);
    EXPECT_GT(w2, w1);
    // narrower wrapping never gives fewer lines, and a wrapped text fits
    long wide = 0, narrow = 0;
    m.measure(font, "one two three four five six", 1e9, &w, &h, &wide);
    m.measure(font, "one two three four five six", w1 * 3, &w, &h, &narrow);
    EXPECT_EQ(wide, 1);
    EXPECT_GT(narrow, 1);
    EXPECT_LE(w, w1 * 3);
    // a word wider than the line stands alone
    m.measure(font, "abcabcabcabc", w1, &w, &h, &n);
    EXPECT_EQ(n, 1);
    EXPECT_GT(w, w1);
    // line feeds break lines; bigger fonts are bigger
    m.measure(font, "a\nb", 1e9, &w, &h, &n);
    EXPECT_EQ(n, 2);
    const FontSpec big{S("Arial"), 24.0, 0};
    double wb = 0;
    m.measure(big, "abc", 1e9, &wb, &h, &n);
    EXPECT_GT(wb, w1);
}

void *textfield_of(kiv_jbox *b)
{
    return b->b_textfield;
}

const char *text_of(void *tf)
{
    return static_cast<const char *>(object_method(tf, S("getptr")));
}

} // namespace

using Text = BoxTest;

TEST_F(Text, TheFixedMetricMeasurerKeepsTheContract)
{
    FixedMetricMeasurer m;
    measurer_contract(m);
    measurer_contract(kiv::boxes::text_measurer());
}

TEST_F(Text, TheFontMeasurerKeepsTheContract)
{
    kiv::graphics::FontTextMeasurer m;
    measurer_contract(m);
    // its lines are the font's height, its width the font's
    const FontSpec font{S("DejaVu Sans"), 12.0, 0};
    kiv_jfont *f = jfont_create("DejaVu Sans", 0, 0, 12.0);
    double want = 0, line = 0, w = 0, h = 0;
    jfont_text_measure(f, "abc def", &want, &line);
    long n = 0;
    m.measure(font, "abc def", 1e9, &w, &h, &n);
    EXPECT_NEAR(w, want, 0.01);
    EXPECT_DOUBLE_EQ(h, line);
    m.measure(font, "abc def\nxyz", 1e9, &w, &h, &n);
    EXPECT_EQ(n, 2);
    EXPECT_DOUBLE_EQ(h, 2 * line);
    jfont_destroy(f);
}

// The measurer keeps the font it last measured with: asked about fonts in
// turn (and back again), every answer is that font's own.
TEST_F(Text, TheFontMeasurerAnswersForTheFontAskedEachTime)
{
    kiv::graphics::FontTextMeasurer m;
    const FontSpec fonts[] = {
        {S("DejaVu Sans"), 12.0, 0}, {S("DejaVu Sans"), 24.0, 0}, {S("DejaVu Sans"), 24.0, 1},
        {S("DejaVu Serif"), 24.0, 1}, {S("DejaVu Sans"), 12.0, 0}, {S("DejaVu Sans"), 12.0, 3},
    };
    for (const FontSpec &font : fonts) {
        SCOPED_TRACE(std::string(font.name->name) + " " + std::to_string(font.size) + " " + std::to_string(font.face));
        const bool bold = font.face & 1, italic = font.face & 2;
        kiv_jfont *f = jfont_create(font.name->name, italic, bold, font.size);
        double mw = 0, mh = 0, tw = 0, line = 0;
        jfont_text_measure(f, "M", &mw, &mh);
        jfont_text_measure(f, "abc def", &tw, &line);
        jfont_destroy(f);
        double cw = 0, ch = 0, w = 0, h = 0;
        long n = 0;
        m.charsize(font, &cw, &ch);
        EXPECT_DOUBLE_EQ(cw, mw);
        EXPECT_DOUBLE_EQ(ch, mh);
        m.measure(font, "abc def", 1e9, &w, &h, &n);
        EXPECT_NEAR(w, tw, 0.01);
        EXPECT_DOUBLE_EQ(h, line);
        // asked again, the same
        m.charsize(font, &cw, &ch);
        EXPECT_DOUBLE_EQ(cw, mw);
    }
}
// The "fontface" codes as weight and slant, and a box's font.
TEST_F(Text, FontFacesOfABox)
{
    kiv_jbox *b = newobj(p, "btest_counter");
    const struct {
        long code;
        kiv_int32 weight, slant;
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}, {4, 0, 0}, {255, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        object_attr_setlong(b, S("fontface"), c.code);
        kiv_int32 w = -1, s = -1;
        jbox_fontface_to_weight_slant(b, &w, &s);
        EXPECT_EQ(w, c.weight);
        EXPECT_EQ(s, c.slant);
        EXPECT_EQ(jbox_get_font_weight(b), c.weight);
        EXPECT_EQ(jbox_get_font_slant(b), c.slant);
    }
    object_attr_setlong(b, S("fontface"), 3);
    object_attr_setsym(b, S("fontname"), S("DejaVu Serif"));
    object_attr_setfloat(b, S("fontsize"), 15.0);
    kiv_jfont *f = jbox_createfont(b);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(jfont_get_family(f)->name, "DejaVu Serif");
    EXPECT_DOUBLE_EQ(jfont_get_font_size(f), 15.0);
    EXPECT_EQ(jfont_get_weight(f), 1);
    EXPECT_EQ(jfont_get_slant(f), 1);
    jfont_destroy(f);
}

TEST_F(Text, TheTextFieldsBuffer)
{
    kiv_jbox *b = newobj(p, "btest_counter");
    void *tf = textfield_of(b);
    ASSERT_NE(tf, nullptr);
    EXPECT_EQ(textfield_get_owner(tf), b);
    EXPECT_STREQ(text_of(tf), "btest_counter");
    // 31 bytes fit the first buffer, 32 make one of 33
    std::string t31(31, 'x'), t32(32, 'y');
    char *text = nullptr;
    kiv_int32 size = 0;
    method_text(tf, S("settext"), t31.c_str());
    object_method(tf, S("gettextptr"), &text, &size);
    EXPECT_EQ(size, 31);
    method_text(tf, S("settext"), t32.c_str());
    object_method(tf, S("gettextptr"), &text, &size);
    EXPECT_EQ(size, 32);
    EXPECT_EQ(std::string(text), t32);
    method_text(tf, S("settext"), "mid");
    method_text(tf, S("prependtext"), "<");
    method_text(tf, S("appendtext"), ">");
    EXPECT_STREQ(text_of(tf), "<mid>");
    EXPECT_NE(reinterpret_cast<kiv_ptr_int>(object_method(tf, S("settext"))), 0); // a null text
    kiv_dictionary *d = dictionary_new();
    object_method(tf, S("appendtodictionary"), d);
    const char *saved = nullptr;
    dictionary_getstring(d, S("text"), &saved);
    EXPECT_STREQ(saved, "<mid>");
    freeobject(d);
    // a text field needs its owner
    kivtest::ConsoleMark mark;
    EXPECT_EQ(object_new_typed(S("nobox"), S("textfield"), 0, nullptr), nullptr);
    EXPECT_TRUE(mark.has("textfield_new: first parameter needs to be the owner."));
}

// A short text grows out of the field's first buffer by each of the ways in.
TEST_F(Text, AShortTextGrowsOutOfTheFirstBuffer)
{
    const std::string longer(40, 'z');
    for (const char *how : {"appendtext", "prependtext", "settext"}) {
        SCOPED_TRACE(how);
        kiv_jbox *b = newobj(p, "btest_counter");
        void *tf = textfield_of(b);
        ASSERT_NE(tf, nullptr);
        method_text(tf, S(how), longer.c_str());
        const std::string want = std::string(how) == "settext"      ? longer
                                 : std::string(how) == "appendtext" ? "btest_counter" + longer
                                                                    : longer + "btest_counter";
        EXPECT_EQ(std::string(text_of(tf)), want);
        char *text = nullptr;
        kiv_int32 size = 0;
        object_method(tf, S("gettextptr"), &text, &size);
        EXPECT_EQ(size, kiv_int32(want.size()));
        jpatcher_deleteobj(p, b);
    }
}

TEST_F(Text, SettingTheSameTextTellsThePatcherOnce)
{
    show();
    kiv_jbox *b = newobj(p, "btest_counter");
    auto *view = static_cast<View *>(make_view(p));
    void *tf = textfield_of(b);
    method_text(tf, S("settext"), "changed");
    method_text(tf, S("settext"), "changed");
    int n = 0;
    for (const std::string &l : *view->log)
        if (l == "boxnotify textchanged")
            n++;
    EXPECT_EQ(n, 1);
    // a change of colour tells the views; editing flags and the colour are attributes
    view->log->clear();
    object_attr_setlong(tf, S("underline"), 1);
    EXPECT_EQ(view->log->back(), "boxnotify underline");
    freeobject(view);
}

TEST_F(Text, MeasurementOfTheText)
{
    kiv_jbox *b = newobj(p, "btest_counter");
    void *tf = textfield_of(b);
    auto measure = [&](const char *text, double width, kiv_atom_long *lines = nullptr) {
        method_text(tf, S("settext"), text);
        double w = width, h = 10, mw = 0, mh = 0;
        kiv_atom_long n = 0;
        object_method(tf, S("getlayoutinfo"), reinterpret_cast<void *>(1), &w, &h, &n, &mw, &mh);
        if (lines)
            *lines = n;
        return std::pair<double, double>{w, h};
    };
    const double one = measure("word", 200).second;
    // two leading line breaks add two font heights
    const double lead = measure("\n\nword", 200).second;
    FontSpec font{b->b_fontname, b->b_fontsize, b->b_fontface};
    double cw = 0, lh = 0;
    kiv::boxes::text_measurer().charsize(font, &cw, &lh);
    EXPECT_DOUBLE_EQ(lead - one, 2 * std::ceil(lh - 0.0001));
    // an empty text measures as one character
    auto empty = measure("", 200);
    EXPECT_GT(empty.second, 0);
    // word wrap off: one line whatever the width
    object_attr_setlong(tf, S("wordwrap"), 0);
    kiv_atom_long lines = 0;
    measure("one two three four five six seven", 30, &lines);
    EXPECT_EQ(lines, 1);
    object_attr_setlong(tf, S("wordwrap"), 1);
    measure("one two three four five six seven", 30, &lines);
    EXPECT_GT(lines, 1);
}

// A text field answers a repeated measure from what it kept: each thing the
// answer is made from, changed, gives the answer a measure from scratch gives.
TEST_F(Text, AKeptMeasureFollowsEverythingItIsMadeFrom)
{
    kiv_jbox *b = newobj(p, "btest_counter");
    void *tf = textfield_of(b);
    method_text(tf, S("settext"), "one two three four five six seven eight");
    struct Layout {
        double w, h, mw, mh;
        kiv_atom_long lines;
        bool operator==(const Layout &) const = default;
    };
    auto layout = [&](double width) {
        Layout l{width, 10, 0, 0, 0};
        object_method(tf, S("getlayoutinfo"), reinterpret_cast<void *>(1), &l.w, &l.h, &l.lines, &l.mw, &l.mh);
        return l;
    };
    // asked twice (the second from what was kept), then once more after the
    // field forgot what it kept (handing out its text makes it forget)
    auto expect_fresh = [&](const char *what, double width) {
        layout(width);
        const Layout kept = layout(width);
        text_of(tf);
        const Layout fresh = layout(width);
        EXPECT_TRUE(kept == fresh) << what << ": kept " << kept.w << " x " << kept.h << ", " << kept.lines
                                   << " lines; fresh " << fresh.w << " x " << fresh.h << ", " << fresh.lines;
        return fresh;
    };
    auto set_margins = [&](double l, double t, double r, double bm) {
        kiv_atom m[4];
        atom_setfloat(&m[0], l);
        atom_setfloat(&m[1], t);
        atom_setfloat(&m[2], r);
        atom_setfloat(&m[3], bm);
        object_attr_setvalueof(tf, S("textmargins"), 4, m);
    };
    const Layout wide = expect_fresh("as made", 400);
    // after each change the answer is asked first from what was kept before it
    const Layout narrow = expect_fresh("narrower", 60);
    EXPECT_GT(narrow.lines, wide.lines);
    layout(400);
    method_text(tf, S("settext"), "one");
    EXPECT_EQ(expect_fresh("text", 400).lines, 1);
    method_text(tf, S("settext"), "one two three four five six seven eight");
    layout(60);
    object_attr_setfloat(b, S("fontsize"), 24);
    const Layout big = expect_fresh("font size", 60);
    EXPECT_GT(big.h, narrow.h);
    object_attr_setlong(b, S("fontface"), 1);
    expect_fresh("font face", 60);
    object_attr_setsym(b, S("fontname"), S("Courier"));
    expect_fresh("font name", 60);
    set_margins(10, 5, 10, 5);
    const Layout margined = expect_fresh("margins", 60);
    set_margins(0, 0, 0, 0);
    EXPECT_FALSE(expect_fresh("margins back", 60) == margined);
    object_attr_setlong(tf, S("wordwrap"), 0);
    EXPECT_EQ(expect_fresh("word wrap off", 60).lines, 1);
    object_attr_setlong(tf, S("wordwrap"), 1);
    EXPECT_GT(expect_fresh("word wrap on", 60).lines, 1);
    // another measurer measures anew
    TextMeasurer &was = kiv::boxes::text_measurer();
    FixedMetricMeasurer fixed;
    layout(60);
    kiv::boxes::set_text_measurer(&fixed);
    const Layout byfixed = expect_fresh("measurer", 60);
    double cw = 0, ch = 0;
    fixed.charsize({b->b_fontname, b->b_fontsize, b->b_fontface}, &cw, &ch);
    EXPECT_DOUBLE_EQ(byfixed.mw, std::ceil(cw - 0.0001));
    kiv::boxes::set_text_measurer(&was);
    expect_fresh("measurer back", 60);
    // a longer frozen text of the box is measured instead
    const Layout plain = expect_fresh("before frozen text", 60);
    kiv_atom ft;
    atom_setobj(&ft, string_new("one two three four five six seven eight nine ten eleven twelve thirteen"));
    object_addattr_atoms(b, "frozen_text", S("object"), 0, 1, &ft);
    EXPECT_GT(expect_fresh("frozen text", 60).lines, plain.lines);
}

TEST_F(Text, TypingNeverMakesAnObjectBoxNarrower)
{
    kiv_jbox *b = newobj(p, "btest_counter");
    void *tf = textfield_of(b);
    const double width = b->b_patching_rect.width;
    // the box follows its text's height, not its width
    method_text(tf, S("settext"), "a");
    EXPECT_EQ(b->b_patching_rect.width, width);
    // boxes made with no visible view wait for it before they size
    void *info = nullptr;
    EXPECT_EQ(object_obex_lookup(b, S("boxtextinfo"), &info), 0);
}

TEST_F(Text, TextSetFromAnotherThreadLandsOnTheMainThread)
{
    kiv_jbox *b = newobj(p, "btest_counter 1");
    void *tf = textfield_of(b);
    method_text(tf, S("settext"), "stale");
    atombuf_text(&b->b_textatoms, "btest_counter 2", 15);
    std::thread t([&] { jbox_updatetextfield_safe(b, 1); });
    t.join();
    EXPECT_STREQ(text_of(tf), "stale");
    pump();
    EXPECT_STREQ(text_of(tf), "btest_counter 2");
    // the box is gone before the main thread gets to the text: it is dropped
    kiv_jbox *doomed = newobj(p, "btest_counter 3");
    kiv_mutex m = nullptr;
    systhread_mutex_new(&m, 0);
    std::thread u([&] { jbox_updatetextfield_lockmutex(doomed, m); });
    u.join();
    jpatcher_deleteobj(p, doomed);
    pump();
    systhread_mutex_free(m);
    // the main thread's own update is at once
    atombuf_text(&b->b_textatoms, "btest_counter 4", 15);
    jbox_updatetextfield_safe(b, 1);
    EXPECT_STREQ(text_of(tf), "btest_counter 4");
}

namespace {

kiv_method g_class_settext = nullptr;
std::vector<std::string> g_settexts;

void *counting_settext(void *tf, const char *text)
{
    g_settexts.emplace_back(text ? text : "");
    return reinterpret_cast<void *(*)(void *, const char *)>(g_class_settext)(tf, text);
}

} // namespace

// A new box's text goes in through the "settext" its field's class has at the
// time: the class's own method is known to be it only until methods change.
TEST_F(Text, ANewBoxsTextGoesInThroughTheSettextOfTheTimeOfMaking)
{
    kiv_jbox *first = newobj(p, "btest_counter 1");
    void *tf = textfield_of(first);
    ASSERT_NE(tf, nullptr);
    EXPECT_STREQ(text_of(tf), "btest_counter 1");
    kiv_class *c = object_class(tf);
    g_class_settext = zgetfn(tf, S("settext"));
    ASSERT_NE(g_class_settext, nullptr);
    g_settexts.clear();
    ASSERT_EQ(class_addmethod(c, reinterpret_cast<kiv_method>(counting_settext), "settext", KIV_A_CANT, 0), 0);
    kiv_jbox *second = newobj(p, "btest_counter 2");
    EXPECT_EQ(g_settexts, std::vector<std::string>{"btest_counter 2"});
    EXPECT_STREQ(text_of(textfield_of(second)), "btest_counter 2");
    // the class's own method again: it is no longer called through the entry
    ASSERT_EQ(class_addmethod(c, g_class_settext, "settext", KIV_A_CANT, 0), 0);
    g_settexts.clear();
    kiv_jbox *third = newobj(p, "btest_counter 3");
    EXPECT_TRUE(g_settexts.empty());
    EXPECT_STREQ(text_of(textfield_of(third)), "btest_counter 3");
    for (kiv_jbox *b : {first, second, third})
        jpatcher_deleteobj(p, b);
}
