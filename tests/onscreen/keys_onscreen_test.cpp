// Keys and focus of a patcher view on a real display: a press on the canvas
// and focus given to the surface both end on the content component, Tab
// empties the selection and gives the view the keys, a key released while
// another window had the focus is reported at the next key change, and caps
// lock locked on the keyboard shows in the next key's modifiers with no mouse
// event between.
#include "../patcher/document_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jmouse.h>
#include <kiv/kiv_patcher.h>

#include "patcherview/patcherview_init.h"
#include "patcherview/patcherview_testing.h"
#include "onscreen_view.h"
#include "x11_session.h"

#include <string>
#include <vector>

using namespace dtest;

namespace {

constexpr unsigned long kKeyA = 0x61, kKeyB = 0x62, kKeyTab = 0xff09, kShift = 0xffe1;

// A key delegate that writes down the "key" and "keyup" it gets.
struct KeyEars {
    kiv_object ob;
};
std::vector<std::string> g_heard;
std::vector<long> g_modifiers;

void *ears_key(KeyEars *, void *, long code, long modifiers, long character)
{
    g_heard.push_back("key " + std::to_string(code) + " " + std::to_string(character));
    g_modifiers.push_back(modifiers);
    return nullptr;
}

void *ears_keyup(KeyEars *, void *, long code, long, long)
{
    g_heard.push_back("keyup " + std::to_string(code));
    return nullptr;
}

kiv_class *ears_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("onscreen_keyears", nullptr, nullptr, sizeof(KeyEars), nullptr, 0);
        class_addmethod(k, reinterpret_cast<kiv_method>(ears_key), "key", KIV_A_CANT, 0);
        class_addmethod(k, reinterpret_cast<kiv_method>(ears_keyup), "keyup", KIV_A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

std::string face_box(const std::string &id, const std::string &text, double x, double y)
{
    return box_json(id, text, x, y, ", \"fontname\" : \"DejaVu Sans\", \"fontsize\" : 12.0");
}

class KeysOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        ASSERT_TRUE(xsession::open());
        xsession::set_capslock(false);
        kiv_surface_test_set_fadetime(0);
        p = from_text(document_json({face_box("a", "+ 1", 100, 100), face_box("b", "+ 2", 300, 100)}, {}));
        ASSERT_NE(p, nullptr);
        view = onscreen::patcher_view(p);
        ASSERT_NE(view, nullptr);
        w = kiv_surface_window_new(view, 0, 0, 800, 600);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(onscreen::shown(w));
        settle();
        // the server's first fake key of a process switches its keyboard
        // device, and the toolkit loses that key: one Shift goes first
        ASSERT_TRUE(window_focused());
        xsession::key(kShift, true);
        xsession::key(kShift, false);
        xsession::run_until([] { return false; }, 300);
        g_heard.clear();
        g_modifiers.clear();
    }
    void TearDown() override
    {
        xsession::set_capslock(false);
        if (view)
            object_attr_setobj(view, S("keydelegate"), nullptr);
        kiv_surface_window_free(w);
        if (ears)
            freeobject(ears);
        if (view)
            freeobject(view);
        if (p)
            freeobject(p);
        settle_loop();
    }
    static void settle_loop() { xsession::run_until([] { return false; }, 100); }
    void settle()
    {
        kiv_surface_window_busy(w, 1);
        ASSERT_TRUE(xsession::run_until([this] { return kiv_surface_window_busy(w, 0) == 0; }));
    }
    void click(double x, double y)
    {
        kiv_surface_window_mouse(w, 3, x, y, 0);
        kiv_surface_window_mouse(w, 0, x, y, 0);
        kiv_surface_window_mouse(w, 2, x, y, 0);
        settle();
    }
    // The server gives the window the keyboard focus and the toolkit has
    // heard of it (on a slow server the focus-in may come late: give it
    // again).
    bool window_focused()
    {
        const unsigned long x = kiv_surface_window_xwindow(w);
        for (int tries = 0; tries < 5; tries++) {
            xsession::focus(x);
            if (xsession::run_until([x] { return xsession::focus_window() == x; }, 2000) &&
                xsession::run_until([this] { return kiv_surface_window_focus(w) != 0; }, 2000)) {
                settle();
                return true;
            }
        }
        return false;
    }
    // A key through the server to the focused window, and the toolkit's
    // loop until the delegate has heard count more messages.
    bool key(unsigned long keysym, bool down, size_t count = 1)
    {
        const size_t before = g_heard.size();
        xsession::key(keysym, down);
        return xsession::run_until([&] { return g_heard.size() >= before + count; }, 3000);
    }
    void listen()
    {
        ears = object_alloc(ears_class());
        object_attr_setobj(view, S("keydelegate"), ears);
    }
    void *box(const char *id) { return jpatcher_getboxbyid(p, S(id)); }
    bool selected(const char *id) { return patcherview_isboxselected(view, box(id)) != 0; }
    void *p = nullptr;
    void *view = nullptr;
    void *ears = nullptr;
    kiv_surface_window *w = nullptr;
};

} // namespace

TEST_F(KeysOnScreen, APressOnTheCanvasGivesTheContentComponentTheFocus)
{
    ASSERT_TRUE(window_focused());
    struct Case {
        const char *what;
        bool editor;
        double x, y; // (apart, so that two presses make no double click)
    };
    const Case cases[] = {{"a box's component", false, 500, 300}, {"a box's text editor", true, 650, 450}};
    for (const Case &c : cases) {
        if (c.editor)
            ASSERT_EQ(kiv_textfield_test_start(view, box("b")), 1);
        else
            ASSERT_EQ(kiv_surface_window_focus_box(w, box("b")), 1);
        settle();
        ASSERT_EQ(kiv_surface_window_focus(w), 3) << c.what << " has it first";
        click(c.x, c.y);
        EXPECT_EQ(kiv_surface_window_focus(w), 2) << c.what;
        EXPECT_EQ(kiv_textfield_test_editing(view, box("b")), 0) << c.what;
    }
}

TEST_F(KeysOnScreen, FocusGivenToTheSurfaceEndsOnItsContentComponent)
{
    ASSERT_TRUE(window_focused());
    ASSERT_EQ(kiv_surface_window_focus(w), 4) << "the window itself has it first";
    ASSERT_EQ(kiv_surface_window_focus_box(w, nullptr), 1);
    EXPECT_EQ(kiv_surface_window_focus(w), 2);
}

TEST_F(KeysOnScreen, TabEmptiesTheSelectionAndTheViewTakesTheFocus)
{
    ASSERT_TRUE(window_focused());
    click(110, 110);
    ASSERT_TRUE(selected("a"));
    ASSERT_EQ(kiv_surface_window_focus_box(w, box("a")), 1);
    xsession::key(kKeyTab, true);
    xsession::key(kKeyTab, false);
    EXPECT_TRUE(xsession::run_until([this] { return !selected("a"); }, 3000)) << "Tab empties the selection";
    settle();
    EXPECT_FALSE(selected("b"));
    EXPECT_EQ(kiv_surface_window_focus(w), 2) << "the view has the keys";
}

TEST_F(KeysOnScreen, AKeyReleasedWhileAnotherWindowHadTheFocusIsReportedAtTheNextKeyChange)
{
    ASSERT_TRUE(window_focused());
    click(500, 300);
    ASSERT_EQ(kiv_surface_window_focus(w), 2);
    listen();
    ASSERT_TRUE(key(kKeyA, true));
    EXPECT_EQ(g_heard, (std::vector<std::string>{"key 97 97"}));
    EXPECT_EQ(kiv_surface_test_held_keys(), 1);

    // the focus goes; the key comes up in the other window
    const unsigned long foreign = xsession::foreign_window_focused();
    ASSERT_TRUE(xsession::run_until([foreign] { return xsession::focus_window() == foreign; }));
    xsession::key(kKeyA, false);
    xsession::run_until([] { return false; }, 300);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"key 97 97"})) << "losing the focus reports nothing";
    EXPECT_EQ(kiv_surface_test_held_keys(), 1);

    // back, the next key down reports the one released meanwhile first
    ASSERT_TRUE(window_focused());
    ASSERT_EQ(kiv_surface_window_focus(w), 2) << "the content component has the keys again";
    ASSERT_TRUE(key(kKeyB, true, 2));
    ASSERT_TRUE(key(kKeyB, false));
    EXPECT_EQ(g_heard, (std::vector<std::string>{"key 97 97", "keyup 97", "key 98 98", "keyup 98"}));
    EXPECT_EQ(kiv_surface_test_held_keys(), 0);
    xsession::destroy_window(foreign);
}

TEST_F(KeysOnScreen, CapsLockShowsInTheNextKeyWithNoMouseEventBetween)
{
    ASSERT_TRUE(window_focused());
    click(500, 300);
    ASSERT_EQ(kiv_surface_window_focus(w), 2);
    listen();
    // the last mouse event saw caps lock off; only keys come from here on
    struct Step {
        bool caps;
        long expected;
    };
    const Step steps[] = {{false, 0}, {true, KIV_MOD_CAPSLOCK}, {true, KIV_MOD_CAPSLOCK}, {false, 0}};
    for (const Step &s : steps) {
        xsession::set_capslock(s.caps);
        g_modifiers.clear();
        ASSERT_TRUE(key(kKeyB, true)) << ::testing::PrintToString(g_heard);
        ASSERT_TRUE(key(kKeyB, false)) << ::testing::PrintToString(g_heard);
        ASSERT_EQ(g_modifiers.size(), 1u);
        EXPECT_EQ(g_modifiers[0] & KIV_MOD_CAPSLOCK, s.expected) << "caps lock " << s.caps;
    }
}
