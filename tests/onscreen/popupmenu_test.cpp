// Popup menus shown on a real display: a toolkit timer sends keys to the
// open menu or looks at its window while the show call runs its modal loop.
#include <gtest/gtest.h>

#include <kiv/kiv_jpopupmenu.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "../graphics/input_test_util.h"
#include "../patcher/patcher_test_util.h"
#include "graphics/graphics_testing.h"
#include "kiv_test_env.h"
#include "x11_session.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Menus stay open only while the process has the focus, as when a patcher
// window of it opens them: a focused window of the tests' own.
class Focused : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!window)
            window = kiv_graphics_test_component_new(0, 0, 60, 60, 1);
        ASSERT_TRUE(xsession::run_until([] { return kiv_graphics_test_component_focus(window) == 1; }));
    }
    static void TearDownTestSuite()
    {
        kiv_graphics_test_component_free(window);
        window = nullptr;
    }
    static void *window;
};
void *Focused::window = nullptr;

struct Menu {
    kiv_jpopupmenu *m = jpopupmenu_create();
    ~Menu() { jpopupmenu_destroy(m); }
    operator kiv_jpopupmenu *() const { return m; }
};

void fill(kiv_jpopupmenu *m, int n)
{
    for (int i = 1; i <= n; i++)
        jpopupmenu_additem(m, i, ("Item " + std::to_string(i)).c_str(), nullptr, 0, 0, nullptr);
}

// What a timer saw of the open menu.
struct Seen {
    int open = 0;
    kiv_rect bounds{};
    kiv_atom_long closed = -1;
    int tries = 0;
    const std::vector<kiv_atom_long> *heard = nullptr; // the callback's calls, when followed
};

// Timers look again (every 20 ms, for 10 s at most) until the menu window is
// up, so that a loaded machine only makes them later.
bool again(void (*fn)(void *), Seen *s)
{
    if (s->tries++ > 500)
        return false;
    kiv_graphics_test_after(20, fn, s);
    return true;
}

using PopupMenuShown = Focused;

// A timer may outlive a failed show: what it writes into stays.
Seen &fresh(int which)
{
    static Seen seen[4];
    seen[which] = Seen{};
    return seen[which];
}

void look_and_close(void *arg)
{
    auto *s = static_cast<Seen *>(arg);
    s->open = kiv_graphics_test_popup_window(&s->bounds);
    if (!s->open && again(look_and_close, s))
        return;
    s->closed = jpopupmenu_closeall();
}

TEST_F(PopupMenuShown, KeysChooseOrDismiss)
{
    struct Case {
        const char *keys;
        kiv_atom_long result;
    } cases[] = {{"dddr", 3}, {"dr", 1}, {"dddue", 0}, {"e", 0}, {"ddddddr", 1}}; // the disabled item is skipped, the highlight wraps
    for (const Case &c : cases) {
        Menu m;
        fill(m, 5);
        jpopupmenu_additem(m, 9, "disabled", nullptr, 0, 1, nullptr);
        kiv_graphics_test_popup_keys(c.keys, 30);
        EXPECT_EQ(jpopupmenu_popup(m, kiv_pt{200, 200}, 0), c.result) << c.keys;
    }
}

TEST_F(PopupMenuShown, CloseAllAnswersWhetherAMenuWasOpen)
{
    EXPECT_EQ(jpopupmenu_closeall(), 0);
    Menu m;
    fill(m, 3);
    Seen &seen = fresh(0);
    kiv_graphics_test_after(100, look_and_close, &seen);
    EXPECT_EQ(jpopupmenu_popup(m, kiv_pt{300, 300}, 0), 0);
    EXPECT_EQ(seen.open, 1);
    EXPECT_EQ(seen.closed, 1);
    EXPECT_EQ(jpopupmenu_closeall(), 0);
}

TEST_F(PopupMenuShown, EmptyMenusAnswerAtOnce)
{
    Menu m;
    Seen &seen = fresh(0);
    EXPECT_EQ(jpopupmenu_popup(m, kiv_pt{300, 300}, 0), 0);
    EXPECT_EQ(jpopupmenu_popup_belowrect(m, kiv_rect{10, 10, 40, 20}, 0), 0);
    EXPECT_EQ(kiv_graphics_test_popup_window(&seen.bounds), 0);
}

void destroy_menu(void *arg)
{
    jpopupmenu_destroy(static_cast<kiv_jpopupmenu *>(arg));
}

TEST_F(PopupMenuShown, DestroyedWhileOpenAnswersZero)
{
    kiv_jpopupmenu *m = jpopupmenu_create();
    fill(m, 4);
    kiv_graphics_test_after(80, destroy_menu, m);
    kiv_graphics_test_popup_keys("ddr", 200); // after the destroy: the window still has its items
    EXPECT_EQ(jpopupmenu_popup(m, kiv_pt{250, 250}, 0), 0);
    // the record went when the show returned (ASan would see a leak or a use)
}

void clear_menu(void *arg)
{
    jpopupmenu_clear(static_cast<kiv_jpopupmenu *>(arg));
}

TEST_F(PopupMenuShown, ClearedWhileOpenKeepsTheWindowsItems)
{
    Menu m;
    fill(m, 4);
    kiv_graphics_test_after(60, clear_menu, m.m);
    kiv_graphics_test_popup_keys("ddr", 150);
    EXPECT_EQ(jpopupmenu_popup(m, kiv_pt{250, 250}, 0), 2);
    EXPECT_EQ(jpopupmenu_popup(m, kiv_pt{250, 250}, 0), 0); // now empty
}

struct Calls {
    std::vector<kiv_atom_long> ids;
};
void record_call(void *data, kiv_atom_long id)
{
    static_cast<Calls *>(data)->ids.push_back(id);
}

TEST_F(PopupMenuShown, TheCallbackFollowsTheHighlightAndHearsTheResult)
{
    Menu m;
    fill(m, 4);
    Calls calls;
    jpopupmenu_setcallback(record_call, &calls);
    kiv_graphics_test_popup_keys("dddr", 60);
    EXPECT_EQ(jpopupmenu_popup(m, kiv_pt{250, 250}, 0), 3);
    jpopupmenu_setcallback(nullptr, nullptr);
    ASSERT_FALSE(calls.ids.empty());
    EXPECT_EQ(calls.ids.back(), 3); // the result
    // each change of the highlight as it is drawn: a quick key may beat a
    // repaint, so steps can be missed, but never the last
    const std::vector<kiv_atom_long> highlights(calls.ids.begin(), calls.ids.end() - 1);
    ASSERT_FALSE(highlights.empty());
    EXPECT_EQ(highlights.back(), 3);
    EXPECT_TRUE(std::is_sorted(highlights.begin(), highlights.end()));
    EXPECT_GE(highlights.front(), 1);

    Calls dismissed;
    jpopupmenu_setcallback(record_call, &dismissed);
    kiv_graphics_test_popup_keys("e", 60);
    EXPECT_EQ(jpopupmenu_popup(m, kiv_pt{250, 250}, 0), 0);
    jpopupmenu_setcallback(nullptr, nullptr);
    EXPECT_EQ(dismissed.ids, (std::vector<kiv_atom_long>{0}));

    // without a function nothing is called
    kiv_graphics_test_popup_keys("dr", 60);
    EXPECT_EQ(jpopupmenu_popup(m, kiv_pt{250, 250}, 0), 1);
}

TEST_F(PopupMenuShown, LeftOfPointPutsTheRightEdgeAtX)
{
    for (kiv_atom_long mode : {0, 1}) {
        Menu m;
        fill(m, 6);
        Seen &seen = fresh(0);
        kiv_graphics_test_after(150, look_and_close, &seen);
        EXPECT_EQ(jpopupmenu_popup_leftofpt(m, kiv_pt{700, 500}, 0, mode), 0);
        ASSERT_EQ(seen.open, 1) << mode;
        EXPECT_EQ(seen.bounds.x + seen.bounds.width, 700) << mode;
        int w = 0, h = 0;
        kiv_graphics_test_popup_measure(m, &w, &h);
        EXPECT_EQ(seen.bounds.width, w) << mode;
        EXPECT_EQ(seen.bounds.height, h) << mode;
        // vertically centred on y
        EXPECT_NEAR(seen.bounds.y + seen.bounds.height / 2, 500, 1) << mode;
    }
}

TEST_F(PopupMenuShown, AtScreenRectOpensAboveY)
{
    Menu m;
    fill(m, 5);
    Seen &seen = fresh(0);
    kiv_graphics_test_after(150, look_and_close, &seen);
    EXPECT_EQ(jpopupmenu_popup_atscreenrect(m, kiv_rect{400, 600, 1, 1}, 0), 0);
    ASSERT_EQ(seen.open, 1);
    EXPECT_LE(seen.bounds.y + seen.bounds.height, 600);
    EXPECT_EQ(seen.bounds.x, 400);

    // below a rectangle there is room: the menu opens under it
    Seen &below = fresh(1);
    kiv_graphics_test_after(150, look_and_close, &below);
    EXPECT_EQ(jpopupmenu_popup_belowrect(m, kiv_rect{400, 100, 80, 20}, 0), 0);
    ASSERT_EQ(below.open, 1);
    EXPECT_GE(below.bounds.y, 120);
    EXPECT_EQ(below.bounds.x, 400);
}

// Closes the menu once the callback heard of an item under the pointer.
void close_when_highlighted(void *arg)
{
    auto *s = static_cast<Seen *>(arg);
    if (s->heard->empty() && again(close_when_highlighted, s))
        return;
    s->closed = jpopupmenu_closeall();
}

// Looks at the open menu and moves the pointer to its middle, then closes it
// a little later: the callback hears of the item under the pointer.
void point_at_middle(void *arg)
{
    auto *s = static_cast<Seen *>(arg);
    s->open = kiv_graphics_test_popup_window(&s->bounds);
    if (!s->open) {
        if (!again(point_at_middle, s))
            jpopupmenu_closeall();
        return;
    }
    xsession::move_pointer(int(s->bounds.x + s->bounds.width / 2), int(s->bounds.y + s->bounds.height / 2));
    s->tries = 0;
    kiv_graphics_test_after(20, close_when_highlighted, arg);
}

// A box at (100, 400, 50, 20) in a view whose canvas starts at (200, 100)
// on the screen; in presentation at (0, 500).
struct PopupMenuByBox : Focused {
    void *p = nullptr;
    ptest::Box *b = nullptr;
    inputtest::View *v = nullptr;
    void SetUp() override
    {
        p = kivtest::new_patcher();
        b = ptest::make_box(p, "b1", true);
        const double patching[4] = {100, 400, 50, 20}, presentation[4] = {0, 500, 80, 30};
        std::copy(patching, patching + 4, b->patching_rect);
        std::copy(presentation, presentation + 4, b->presentation_rect);
        v = inputtest::make_view(p);
        v->box = b;
        v->originx = 200;
        v->originy = 100;
    }
    void TearDown() override
    {
        freeobject(v);
        freeobject(b);
        freeobject(p);
    }
};

TEST_F(PopupMenuByBox, AboveTheBoxMovedByTheOffsetOnce)
{
    Menu m;
    fill(m, 4);
    Seen &seen = fresh(0);
    kiv_graphics_test_after(20, look_and_close, &seen);
    EXPECT_EQ(jpopupmenu_popup_abovebox(m, b, v, 7, 0), 0);
    ASSERT_EQ(seen.open, 1);
    EXPECT_EQ(seen.bounds.x, 307); // 200 + 100 + 7 screen pixels
    EXPECT_LE(seen.bounds.y + seen.bounds.height, 500);

    v->presentation = 1;
    Seen &shown = fresh(1);
    kiv_graphics_test_after(20, look_and_close, &shown);
    EXPECT_EQ(jpopupmenu_popup_abovebox(m, b, v, 0, 0), 0);
    ASSERT_EQ(shown.open, 1);
    EXPECT_EQ(shown.bounds.x, 200);
    EXPECT_LE(shown.bounds.y + shown.bounds.height, 600);
}

TEST_F(PopupMenuByBox, NearTheBoxBelowIt)
{
    Menu m;
    fill(m, 4);
    Seen &seen = fresh(0);
    kiv_graphics_test_after(20, look_and_close, &seen);
    EXPECT_EQ(jpopupmenu_popup_nearbox(m, b, v, 2), 0);
    ASSERT_EQ(seen.open, 1);
    EXPECT_EQ(seen.bounds.x, 300);
    EXPECT_GE(seen.bounds.y, 520); // below the box's area

    // in style 2 the selected item is highlighted as the menu opens
    jpopupmenu_setstandardstyle(m, 2, 0, 0);
    kiv_graphics_test_popup_keys("r", 60);
    EXPECT_EQ(jpopupmenu_popup_nearbox(m, b, v, 3), 3);
}

// Runs inside PopupMenuShownAlone.ALongMenusDefaultItemIsScrolledIntoView, on a
// screen of its own 400 x 240: items too wide for two columns.
TEST_F(PopupMenuShown, OnAShortScreen)
{
    if (!std::getenv("KIV_TEST_SHORT_SCREEN"))
        GTEST_SKIP() << "runs inside PopupMenuShownAlone.ALongMenusDefaultItemIsScrolledIntoView";
    ASSERT_EQ(xsession::screen_height(), 240);
    Menu m;
    for (int i = 1; i <= 200; i++)
        jpopupmenu_additem(m, i, ("Item " + std::to_string(i) + " of a menu far too long for this screen").c_str(),
                           nullptr, 0, 0, nullptr);
    for (kiv_atom_long def : {190, 0}) {
        xsession::move_pointer(399, 239);
        Seen &seen = fresh(0);
        Calls calls;
        seen.heard = &calls.ids;
        jpopupmenu_setcallback(record_call, &calls);
        kiv_graphics_test_after(20, point_at_middle, &seen);
        EXPECT_EQ(jpopupmenu_popup(m, kiv_pt{10, 10}, def), 0);
        jpopupmenu_setcallback(nullptr, nullptr);
        ASSERT_EQ(seen.open, 1);
        EXPECT_LE(seen.bounds.height, 240);
        ASSERT_GE(calls.ids.size(), 2u) << def; // an item under the pointer, then the result
        const kiv_atom_long middle = calls.ids[calls.ids.size() - 2];
        if (def) {
            EXPECT_GT(middle, 170) << "item 190 shows";
        } else {
            EXPECT_LT(middle, 20) << "the menu shows its first items";
        }
    }
}

TEST(PopupMenuShownAlone, ALongMenusDefaultItemIsScrolledIntoView)
{
    xsession::OwnServer server({"-screen", "0", "400x240x24"});
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    EXPECT_EQ(xsession::run_self("PopupMenuShown.OnAShortScreen",
                                 {"DISPLAY=" + server.display(), "KIV_TEST_SHORT_SCREEN=1"}),
              0);
}

} // namespace

namespace {

// An owner answering "createitemcomponent" with a deletable entry, counting
// the "itemdeleted" it hears.
struct DeletingOwner {
    kiv_object ob;
    int deleted;
    kiv_atom_long id;
};
void *deleting_createitem(DeletingOwner *x, kiv_jpopupmenu *menu, void **component, char *trigger)
{
    *component = kiv_graphics_test_popup_deleteable(x, menu, 7, "A favourite entry", nullptr);
    *trigger = 1;
    return nullptr;
}
void *deleting_itemdeleted(DeletingOwner *x, void *id, kiv_symbol *, void *)
{
    x->deleted++;
    x->id = reinterpret_cast<kiv_atom_long>(id);
    return nullptr;
}

// Moves the pointer to dx pixels right of the cross's drawn box (negative:
// left of it), in the item's middle, then presses and releases there.
struct Release {
    Seen seen;
    int dx = 0;
};
void release_step(void *arg)
{
    xsession::release(1);
    (void)arg;
}
void press_step(void *arg)
{
    xsession::press(1);
    kiv_graphics_test_after(60, release_step, arg);
}
void move_over_cross(void *arg)
{
    auto *r = static_cast<Release *>(arg);
    r->seen.open = kiv_graphics_test_popup_window(&r->seen.bounds);
    if (!r->seen.open) {
        if (r->seen.tries++ < 500)
            kiv_graphics_test_after(20, move_over_cross, arg);
        return;
    }
    const kiv_rect &b = r->seen.bounds;
    // one item inside a one-pixel border; its cross box is (w - 14, h / 2 - 3.5, 7, 7)
    const int right_of_box = int(b.x + b.width - 1 - 14 + 7);
    xsession::move_pointer(right_of_box - 1 + r->dx, int(b.y + b.height / 2));
    kiv_graphics_test_after(150, press_step, arg);
}

} // namespace

TEST_F(PopupMenuShown, ReleasingOverTheCrossDeletesTheEntryOnce)
{
    kivtest::ensure_kernel();
    static kiv_class *c = nullptr;
    if (!c) {
        c = class_new("popupshowndeleting", nullptr, nullptr, sizeof(DeletingOwner), nullptr, 0);
        class_addmethod(c, reinterpret_cast<kiv_method>(deleting_createitem), "createitemcomponent", KIV_A_CANT, 0);
        class_addmethod(c, reinterpret_cast<kiv_method>(deleting_itemdeleted), "itemdeleted", KIV_A_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    const struct Case {
        int dx; // pixels right of the drawn box's last column
        int deleted;
    } cases[] = {{0, 1}, {3, 1}, {-9, 1}, {-10, 0}, {-40, 0}}; // the box reacts 3 pixels around it
    for (const Case &k : cases) {
        auto *owner = static_cast<DeletingOwner *>(object_alloc(c));
        Menu m;
        jpopupmenu_addownerdrawitem(m, 7, owner);
        static Release r;
        r = Release{};
        r.dx = k.dx;
        kiv_graphics_test_after(50, move_over_cross, &r);
        EXPECT_EQ(jpopupmenu_popup(m, kiv_pt{250, 250}, 0), 7) << k.dx;
        EXPECT_EQ(r.seen.open, 1) << k.dx;
        EXPECT_EQ(owner->deleted, k.deleted) << k.dx;
        if (k.deleted) {
            EXPECT_EQ(owner->id, 7);
        }
        EXPECT_EQ(kiv_graphics_test_popup_window(&r.seen.bounds), 0) << k.dx; // closed
        object_free(owner);
    }
}
