// The GL window object headless: its rectangles, what it tells its patcher
// (recorded), full screen on one display and on none, modifier mapping into
// the context view, and a name with blanks and "@" words made into the
// patcher's attributes as one symbol under any locale.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_geometry.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_patcher.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "../sketchscene/scene_test_util.h"
#include "gl_view.h"
#include "gl_window.h"
#include "graphics/graphics_testing.h"

namespace {

kiv_symbol *sym(const char *s)
{
    return gensym(s);
}

// The object method calls in these tests take pointer arguments, so an integer such as a modifier
// mask is widened to pointer size and passed in a pointer's place.
void *word(kiv_atom_long v)
{
    return reinterpret_cast<void *>(kiv_ptr_int(v));
}

// What the window sent: the message and its atoms as text. Attributes still
// reach the object (so the patcher's rect is real); other messages do not.
std::vector<std::string> &sent()
{
    // A local static is built at first use, so record can append to it whenever a message comes.
    // It outlives single tests, so SetUp empties it.
    static std::vector<std::string> s;
    return s;
}

// A float goes through %g, so 1.0 becomes "1" and a flag reads the same in the record whether it
// was sent as a long or as a float.
std::string text_of(const kiv_atom &a)
{
    if (a.type == KIV_A_SYM)
        return atom_getsym(&a)->name;
    if (a.type == KIV_A_LONG)
        return std::to_string(atom_getlong(&a));
    char b[64];
    std::snprintf(b, sizeof b, "%g", atom_getfloat(&a));
    return b;
}

// Stands in for the window's send function. The line is the message name and then its atoms with
// blanks between, as in "window flags noclose". It is stored before the attribute is set, so the
// record keeps the order of sending, and a null target is recorded and nothing more.
void record(void *target, kiv_symbol *msg, kiv_atom_long ac, kiv_atom *av)
{
    std::string line = msg->name;
    for (kiv_atom_long i = 0; i < ac; i++)
        line += " " + text_of(av[i]);
    sent().push_back(line);
    if (target && object_attr_get(target, msg))
        object_attr_setvalueof(target, msg, ac, av);
}

// Compares whole lines, so asking for "window flags grow" is not satisfied by "window flags
// nogrow". Neither order nor repeats are checked, which is why tests clear the record before the
// step they look at.
bool was_sent(const std::string &line)
{
    for (const std::string &s : sent())
        if (s == line)
            return true;
    return false;
}

// An owner with a name, as a window's box has.
struct Owner {
    kiv_object header;
    kiv_symbol *name;
};

void *make_owner(const char *name)
{
    // The class is registered once, on the first call, because the initialiser of a local static
    // runs a single time. The name attribute is tied to the offset of Owner::name, so whoever asks
    // the owner for "name" reads the field set below.
    static kiv_class *c = [] {
        kiv_class *k = trq_class_new("skwin_owner", nullptr, nullptr, sizeof(Owner), KIV_A_CANT, 0);
        trq_class_addattr(k, trq_object_new_imp(sym("trq_attr_offset"), 6, "name", sym("symbol"), word(0x08040000),
                                                nullptr, nullptr, word(kiv_atom_long(offsetof(Owner, name)))));
        return k;
    }();
    auto *o = static_cast<Owner *>(trq_object_alloc(c));
    o->name = sym(name);
    return o;
}

// The values travel as float atoms, flags too, and the result is the attribute setter's own error
// code, 0 on success.
kiv_err set(void *x, const char *attr, std::vector<double> values)
{
    std::vector<kiv_atom> atoms(values.size());
    for (size_t i = 0; i < values.size(); i++)
        atom_setfloat(&atoms[i], values[i]);
    return object_attr_setvalueof(x, sym(attr), kiv_atom_long(atoms.size()), atoms.data());
}

// The -1 start values show up in a failed comparison if the window does not answer. The four
// numbers are x, y, width and height, unlike the "rect" attribute, which takes corners.
std::vector<kiv_int32> stored_rect(void *window)
{
    kiv_int32 r[4] = {-1, -1, -1, -1};
    trq_object_method_imp(window, sym("getrect"), 1, r);
    return {r[0], r[1], r[2], r[3]};
}

// Reads the rectangle from the patcher itself, so that a test can tell what the window stores from
// what really reached its patcher.
std::vector<double> patcher_rect(void *window)
{
    double r[4] = {-1, -1, -1, -1};
    object_attr_getdouble_array(trq_gl_window_patcher(window), sym("rect"), 4, r);
    return {r[0], r[1], r[2], r[3]};
}

class GlWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(scenetest::ensure_classes());
        ASSERT_NE(trq_gl_root_view(), nullptr);
        previous = trq_gl_window_set_send(&record);
        sent().clear();
    }
    void TearDown() override
    {
        // Freed from the back, because window() pushes the owner before the window that was made
        // with it, and the owner has to outlive its window. The recorder is still installed here,
        // so messages sent while a window closes go to the record.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            trq_object_free(*it);
        made.clear();
        trq_gl_window_set_send(previous);
        kiv_graphics_test_set_displays(nullptr, nullptr, nullptr, -1);
        glcontext_setcurrent(nullptr);
        trq_gl_root_free();
    }
    void *window(const char *name = "skwin")
    {
        void *owner = make_owner(name);
        made.push_back(owner);
        // The owner is the window's single argument. Both objects belong to the fixture, and a
        // test that frees one early must also take it out of made.
        void *w = trq_object_new_imp(sym("trq_gl_window_sketch"), 1, owner);
        EXPECT_NE(w, nullptr);
        made.push_back(w);
        return w;
    }
    std::vector<void *> made;
    trq_gl_window_send_fn previous = nullptr;
};

} // namespace

TEST_F(GlWindow, TheRectanglesFollowTheirRulesAndAnUnchangedFlagSendsNothing)
{
    void *w = window();
    ASSERT_NE(trq_gl_window_patcher(w), nullptr);
    EXPECT_TRUE(was_sent("window flags noclose"));
    EXPECT_TRUE(was_sent("window exec"));
    EXPECT_EQ(stored_rect(w), (std::vector<kiv_int32>{100, 100, 320, 240}));
    struct Row {
        const char *attr;
        std::vector<double> in;
        std::vector<kiv_int32> rect;
    };
    // The rows share one window, so each starts from the rectangle the row before left. Corners 10
    // 20 330 260 give 320 by 240. With three values x2 = 5 lies left of x = 10, so the width stops
    // at 1 and the height stays 240. A size of 0 0 becomes 1 1, and pos leaves the size alone.
    const Row rows[] = {
        {"rect", {10, 20, 330, 260}, {10, 20, 320, 240}},
        {"rect", {10, 20, 5}, {10, 20, 1, 240}},
        {"size", {0, 0}, {10, 20, 1, 1}},
        {"pos", {7, 8}, {7, 8, 1, 1}},
        {"size", {64, 48}, {7, 8, 64, 48}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.attr);
        ASSERT_EQ(set(w, row.attr, row.in), 0);
        EXPECT_EQ(stored_rect(w), row.rect);
        const std::vector<kiv_int32> &r = row.rect;
        EXPECT_EQ(patcher_rect(w), (std::vector<double>{double(r[0]), double(r[1]), double(r[2]), double(r[3])}));
    }
    kiv_atom_long rect[4] = {0, 0, 0, 0};
    ASSERT_EQ(trq_attr_getlong_array(w, sym("rect"), 4, rect), 4);
    EXPECT_EQ(rect[2], 7 + 64) << "rect reads x2, y2";
    // Emptied so that the flags sent when the window opened cannot be taken for an answer to the
    // border calls.
    sent().clear();
    ASSERT_EQ(set(w, "border", {1}), 0);
    EXPECT_TRUE(sent().empty()) << "border set to its value";
    set(w, "border", {0});
    EXPECT_TRUE(was_sent("window flags notitle"));
}

TEST_F(GlWindow, FullScreenTakesTheDisplaysRectAndDropsGrowAndTitle)
{
    void *w = window();
    const kiv_rect screen{0, 0, 1280, 1024};
    const double scale = 1;
    struct Row {
        const char *what;
        int displays;
        std::vector<double> rect;
    };
    // With no display there is nothing to fill, so the patcher keeps the window's rectangle:
    // corners 100 100 420 340, which is 320 by 240 at 100 100.
    const Row rows[] = {{"one 1280 x 1024 display", 1, {0, 0, 1280, 1024}}, {"no display", 0, {100, 100, 320, 240}}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // The displays are set first and full screen is then turned off, so both rows go from a
        // plain window to full screen and the second does not inherit the first one's state.
        kiv_graphics_test_set_displays(&screen, &screen, &scale, row.displays);
        set(w, "fullscreen", {0});
        set(w, "rect", {100, 100, 420, 340});
        sent().clear();
        ASSERT_EQ(set(w, "fullscreen", {1}), 0);
        EXPECT_TRUE(was_sent("fullscreen 1"));
        EXPECT_EQ(patcher_rect(w), row.rect);
        sent().clear();
        // Update with the attribute's name makes the window send its flags again. The record was
        // emptied just before, so the four checks below see this update alone.
        trq_object_method_imp(w, sym("update"), 1, sym("fullscreen"));
        EXPECT_TRUE(was_sent("window flags nogrow"));
        EXPECT_TRUE(was_sent("window flags notitle"));
        EXPECT_FALSE(was_sent("window flags grow")) << "whatever grow says";
        EXPECT_FALSE(was_sent("window flags title")) << "whatever border says";
    }
}

TEST_F(GlWindow, HostModifiersAreMappedIntoTheContextViewsKeyAndMouseRecords)
{
    struct Row {
        kiv_atom_long host, view;
    };
    // The bits are mapped one by one and joined: 0x104 is 0x100 and 0x04, which become 0x04 and
    // 0x10, together 0x14. The last two rows are bits with no counterpart in the view, and they
    // vanish.
    for (const Row &r : {Row{0x104, 0x14}, Row{0x01, 0x01}, Row{0x02, 0x02}, Row{0x08, 0x08}, Row{0x04, 0x10},
                         Row{0x100, 0x04}, Row{0x10, 0}, Row{0x200, 0}})
        EXPECT_EQ(trq_gl_window_modifiers(r.host), r.view) << r.host;
    void *w = window();
    void *view = trq_gl_window_view(w);
    ASSERT_NE(view, nullptr);
    trq_object_method_imp(w, sym("key"), 4, nullptr, word(65), word(0x104), word(97));
    glview_eventinfo *info = nullptr;
    trq_object_method_imp(view, sym("get_key_info"), 1, &info);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->event, sym("keydown"));
    EXPECT_EQ(atom_getlong(&info->atoms[0]), 65);
    EXPECT_EQ(atom_getlong(&info->atoms[1]), 97);
    // The five atoms from index 3 stand for the bits 1, 2, 4, 8 and 16, and a set bit is stored as
    // its own value. 0x14 is 4 + 16, so the third and fifth are filled.
    const kiv_atom_long bits[5] = {0, 0, 4, 0, 16};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(atom_getlong(&info->atoms[3 + i]), bits[i]) << "0x104 reaches the view as 0x14";
    // The fractions are there to show that the mouse record holds whole pixels with the rest
    // dropped: 100.7 becomes 100, not 101.
    const kiv_pt at{100.7, 50.2};
    trq_object_method_imp(w, sym("mousedown"), 3, nullptr, &at, word(0x100));
    trq_object_method_imp(view, sym("get_mouse_info"), 1, &info);
    EXPECT_EQ(info->event, sym("mouse"));
    EXPECT_EQ(atom_getlong(&info->atoms[0]), 100);
    EXPECT_EQ(atom_getlong(&info->atoms[1]), 50);
    EXPECT_EQ(atom_getlong(&info->atoms[2]), 1);
    EXPECT_EQ(atom_getlong(&info->atoms[5]), 1) << "0x100 becomes 0x04";
}

TEST_F(GlWindow, ANameWithAtWordsIsOneSymbolForTitleAndToolbarUnderAnyLocale)
{
    for (bool comma : {false, true}) {
        SCOPED_TRACE(comma ? "decimal comma" : "C numbers");
        std::string was;
        if (comma) {
            // Gives the name of the locale that was in force, or an empty string where the system
            // has no locale with a decimal comma. The name is kept to put the number format back
            // at the end of the round.
            was = kivtest::use_decimal_comma_locale();
            if (was.empty())
                GTEST_SKIP() << "no decimal-comma locale";
        }
        // If the name were pasted into text and parsed, its tail would set a red background, 1 0 0
        // 1, and the title would end at "a".
        const char *name = "a @bgcolor 1 0 0 1";
        void *w = window(name);
        void *p = trq_gl_window_patcher(w);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(object_attr_getsym(p, sym("title")), sym(name));
        EXPECT_EQ(object_attr_getsym(p, sym("toolbarid")), sym(name));
        double bg[4] = {-1, -1, -1, -1};
        ASSERT_EQ(object_attr_getdouble_array(p, sym("bgcolor"), 4, bg), 4);
        EXPECT_EQ((std::vector<double>{bg[0], bg[1], bg[2], bg[3]}), (std::vector<double>{0, 0, 0, 1}))
            << "black: the name's own @bgcolor is no attribute";
        double def[4] = {-1, -1, -1, -1};
        ASSERT_EQ(object_attr_getdouble_array(p, sym("defrect"), 4, def), 4);
        EXPECT_EQ((std::vector<double>{def[0], def[1], def[2], def[3]}), (std::vector<double>{100, 100, 320, 240}));
        if (comma)
            std::setlocale(LC_NUMERIC, was.c_str());
        // the name goes with its window before the next one takes it
        for (int i = 0; i < 2; i++) {
            // The window is at the back of the list and its owner before it, so two rounds take
            // both, in the same order TearDown uses.
            trq_object_free(made.back());
            made.pop_back();
        }
    }
}

TEST_F(GlWindow, NoaccelPlacesAnEmptyPwindowBoxOfTheWindowsSizeAndNoContext)
{
    void *w = window();
    void *p = trq_gl_window_patcher(w);
    ASSERT_NE(p, nullptr);
    // The patcher starts empty, so a first object found later must have been put there by noaccel.
    EXPECT_EQ(jpatcher_get_firstobject(p), nullptr);
    // Taken before the attribute is set, so that the message about the missing class falls after
    // the mark.
    kivtest::ConsoleMark mark;
    ASSERT_EQ(set(w, "noaccel", {1}), 0);
    void *box = jpatcher_get_firstobject(p);
    ASSERT_NE(box, nullptr) << "the box of a class this program lacks: a placeholder";
    EXPECT_TRUE(mark.has("trq.pwindow: no such object"));
    kiv_rect r{0, 0, 0, 0};
    jbox_get_patching_rect(box, &r);
    // 320 by 240 is the size a new window has, since this test never sets a rectangle.
    EXPECT_EQ(r.width, 320);
    EXPECT_EQ(r.height, 240);
    EXPECT_EQ(trq_object_method_imp(trq_gl_window_view(w), sym("getcontext"), 0), nullptr) << "no GL context";
    ASSERT_EQ(set(w, "noaccel", {0}), 0);
    EXPECT_EQ(jpatcher_get_firstobject(p), nullptr) << "the box goes with noaccel off";
}
