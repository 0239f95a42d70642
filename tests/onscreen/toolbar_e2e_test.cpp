// The patcher window's toolbars end to end: the real program on a fixture,
// its editor toolbars shown, the unpinned one revealed by the pointer, and
// the zoom menu driven as a person drives it, with the view's zoom as the
// oracle, in the document's window and in a second window.
#include <gtest/gtest.h>

#include "editor_harness.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

using editor::Editor;
using editor::Rect;

// One box to measure the zoom by; the top toolbar unpinned, the bottom one
// pinned.
const char *const kFixture = R"({ "patcher" : { "rect" : [ 0.0, 0.0, 800.0, 500.0 ], "boxanimatetime" : 0,
  "toptoolbarpinned" : 2, "bottomtoolbarpinned" : 1,
  "boxes" : [
    { "box" : { "id" : "obj-1", "kivclass" : "newobj", "numinlets" : 2, "numoutlets" : 1,
                "patching_rect" : [ 60.0, 80.0, 40.0, 22.0 ], "text" : "+ 1" } } ] } })";

struct Bar {
    int shown = -1, pinned = -1;
    Rect r;
};

Bar toolbar(Editor &e, int side)
{
    Bar b;
    std::istringstream in(e.ask("toolbar " + std::to_string(side)));
    b.r.valid = bool(in >> b.shown >> b.pinned >> b.r.x >> b.r.y >> b.r.w >> b.r.h);
    return b;
}

// An item's screen rectangle and the side of its toolbar (-1 when none).
Rect item(Editor &e, const std::string &name, int &side)
{
    Rect r;
    side = -1;
    std::istringstream in(e.ask("toolbaritem " + name));
    r.valid = bool(in >> r.x >> r.y >> r.w >> r.h >> side);
    return r;
}

// Opens the zoom menu with a click and picks the level that many entries
// down; true when the view then has that zoom.
bool choose_zoom(Editor &e, int downs, const std::string &zoom)
{
    // a new window may still be taking its toolbars' room: the item is
    // pressed once it stays where its toolbar is
    int side = 0;
    Rect z;
    std::string last;
    const bool settled = editor::wait_for(
        [&] {
            const std::string now = e.ask("toolbaritem zoomcontrol") + " " + e.ask("toolbar 0");
            const bool same = now == last;
            last = now;
            z = item(e, "zoomcontrol", side);
            return same && z.valid && z.y == toolbar(e, 0).r.y;
        },
        5000);
    if (!settled)
        return false;
    // the menu is open once the desktop shows it; a press or a key that
    // meets a window still settling is lost, as a person's would be: they
    // open the menu and choose again
    auto open = [&] { return ("|" + e.ask("windows") + "|").find("|menu|") != std::string::npos; };
    for (int attempt = 0; attempt < 3; attempt++) {
        if (!open())
            e.click(z.cx(), z.cy());
        if (!editor::wait_for(open, 3000))
            continue;
        usleep(200000);
        for (int i = 0; i < downs; i++)
            e.key("Down");
        e.key("Return");
        if (editor::wait_for([&] { return e.ask("zoom") == zoom; }, 3000))
            return true;
        if (open())
            e.key("Escape");
    }
    return false;
}

} // namespace

TEST(ToolbarEndToEnd, TheEditorsToolbarsRevealAndZoomInTheRealProgram)
{
    ASSERT_TRUE(xsession::open());
    Editor e("e2e-toolbar.kivpat", kFixture);
    ASSERT_TRUE(e.ready()) << e.errors();
    const std::string document = e.ask("json");

    // the editor's set: the pinned bottom toolbar in place, 34 high, the
    // unpinned top one off the content's upper edge
    const Bar bottom = toolbar(e, 0);
    ASSERT_TRUE(bottom.r.valid) << "no bottom toolbar in the window";
    EXPECT_EQ(bottom.shown, 1);
    EXPECT_EQ(bottom.pinned, 1);
    EXPECT_EQ(bottom.r.h, 34);
    Bar top = toolbar(e, 1);
    ASSERT_TRUE(top.r.valid) << "no top toolbar in the window";
    EXPECT_EQ(top.shown, 0);
    EXPECT_EQ(top.pinned, 0);
    int contentTop = top.r.y + top.r.h;
    const struct {
        const char *name;
        int side;
    } items[] = {{"editmode", 0}, {"presentation", 0}, {"snaptogrid", 0}, {"zoomcontrol", 0},
                 {"newpatcher", 1}, {"open", 1},       {"save", 1},       {"console", 1}};
    for (const auto &i : items) {
        int side = -1;
        const Rect r = item(e, i.name, side);
        EXPECT_TRUE(r.valid && r.w > 0) << i.name;
        EXPECT_EQ(side, i.side) << i.name;
    }
    EXPECT_EQ(e.ask("toolbartext zoomcontrol"), "100%");

    // the pointer resting at the content's upper edge slides the top
    // toolbar in over it; leaving it slides the toolbar out again
    const Rect b = e.box("obj-1");
    ASSERT_TRUE(b.valid);
    xsession::move_pointer(top.r.cx(), contentTop + 60);
    e.idle();
    xsession::move_pointer(top.r.cx(), contentTop + 1);
    EXPECT_TRUE(editor::wait_for(
        [&] {
            xsession::move_pointer(top.r.cx(), contentTop + 2);
            top = toolbar(e, 1);
            return top.shown == 1 && top.r.y == contentTop;
        },
        5000))
        << "the top toolbar did not slide in";
    EXPECT_EQ(e.box("obj-1").y, b.y) << "a revealed toolbar lies over the content";
    xsession::move_pointer(top.r.cx(), contentTop + 200);
    EXPECT_TRUE(editor::wait_for(
        [&] {
            top = toolbar(e, 1);
            return top.shown == 0 && top.r.y + top.r.h == contentTop;
        },
        5000))
        << "the top toolbar did not slide out";
    EXPECT_EQ(toolbar(e, 0).shown, 1) << "the pinned bottom toolbar stays";

    // the pins. A pin lies at the middle of its toolbar's inner edge; a
    // pinned toolbar takes its room from the window, which grows or gives
    // the room back over a moment while the content stays where it is on
    // the screen. At the screen's top edge the window cannot grow upward:
    // it stays on the screen and grows downward, and the content moves by
    // exactly the toolbar's room, once.
    int boxY = b.y;
    int contentBottom = bottom.r.y;
    auto reveal = [&](int side) {
        const int x = top.r.cx(), y = side == 1 ? contentTop + 1 : contentBottom - 2;
        xsession::move_pointer(x, y);
        return editor::wait_for(
            [&] {
                xsession::move_pointer(x, y + (side == 1 ? 1 : -1));
                const Bar t = toolbar(e, side);
                return t.shown == 1 && (side == 1 ? t.r.y == contentTop : t.r.y + t.r.h == contentBottom);
            },
            5000);
    };
    struct Step {
        const char *name;
        int side, pinned;
        int shift; // how far the content moves down on the screen
    };
    const Step steps[] = {
        {"top pinned at the screen's top edge", 1, 1, 34},
        {"top unpinned", 1, 0, 0},
        {"top pinned with room above", 1, 1, 0},
        {"top unpinned again", 1, 0, 0},
        {"bottom unpinned", 0, 0, 0},
        {"bottom pinned with room below", 0, 1, 0},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        if (s.pinned) {
            ASSERT_TRUE(reveal(s.side)) << "the toolbar did not slide in";
        }
        const Bar before = toolbar(e, s.side);
        e.click(before.r.cx(), s.side == 1 ? before.r.y + before.r.h - 3 : before.r.y + 3);
        // the pointer leaves the hot zone, so an unpinned toolbar stays hidden
        xsession::move_pointer(top.r.cx(), contentTop + 200);
        const int newTop = contentTop + s.shift, newBottom = contentBottom + s.shift;
        std::vector<int> seen;
        Bar t;
        EXPECT_TRUE(editor::wait_for(
            [&] {
                t = toolbar(e, s.side);
                seen.push_back(e.box("obj-1").y);
                // pinned: in place beside the content; unpinned: hidden, off
                // the content's edge
                const bool placed = s.side == 1 ? t.r.y == newTop - 34 : t.r.y == newBottom;
                return t.pinned == s.pinned && t.shown == s.pinned && placed && seen.back() == boxY + s.shift;
            },
            5000))
            << "the window did not take or give the toolbar's room: " << e.ask("toolbar " + std::to_string(s.side))
            << " box " << e.ask("box obj-1") << " content " << contentTop << " " << contentBottom;
        // the window is still growing or shrinking for a moment: the content
        // is watched until the window stays as it is
        std::string was;
        int same = 0;
        EXPECT_TRUE(editor::wait_for(
            [&] {
                seen.push_back(e.box("obj-1").y);
                const std::string now = e.ask("window");
                same = now == was ? same + 1 : 0;
                was = now;
                usleep(100000);
                return same >= 2;
            },
            5000))
            << "the window kept changing";
        EXPECT_GE(t.r.y, 0) << "the window left the screen";
        // the content moves at most once, by exactly the toolbar's room
        for (size_t i = 0; i < seen.size(); i++) {
            EXPECT_TRUE(seen[i] == boxY || seen[i] == boxY + s.shift) << "the content moved to " << seen[i];
            if (i > 0 && seen[i - 1] == boxY + s.shift) {
                EXPECT_EQ(seen[i], boxY + s.shift) << "the content moved back";
            }
        }
        boxY += s.shift;
        contentTop = newTop;
        contentBottom = newBottom;
    }
    top = toolbar(e, 1);

    // zoom to 2 through the zoom menu (entries 25% ... 400%, 200% the
    // seventh) and back to 100% (the fourth)
    ASSERT_TRUE(choose_zoom(e, 7, "2")) << "zoom " << e.ask("zoom");
    EXPECT_EQ(e.ask("toolbartext zoomcontrol"), "200%");
    const Rect b2 = e.box("obj-1");
    EXPECT_EQ(b2.w, 2 * b.w);
    EXPECT_EQ(b2.h, 2 * b.h);
    ASSERT_TRUE(choose_zoom(e, 4, "1")) << "zoom " << e.ask("zoom");
    EXPECT_EQ(e.ask("toolbartext zoomcontrol"), "100%");
    EXPECT_EQ(e.box("obj-1").w, b.w);
    EXPECT_EQ(e.ask("json"), document) << "zoom is the view's, not the document's";

    // a second patcher window has a zoom menu of its own, which keeps
    // showing its own view's zoom while the other window is active
    const unsigned long first = e.window();
    // (the top toolbar's New button, the toolbar revealed first)
    int side = -1;
    xsession::move_pointer(top.r.cx(), contentTop + 1);
    ASSERT_TRUE(editor::wait_for(
        [&] {
            xsession::move_pointer(top.r.cx(), contentTop + 2);
            top = toolbar(e, 1);
            return top.shown == 1 && top.r.y == contentTop;
        },
        5000));
    const Rect button = item(e, "newpatcher", side);
    e.click(button.cx(), button.cy());
    // the channel answers about the newest window: the empty patcher
    ASSERT_TRUE(editor::wait_for([&] { return e.ask("boxes").empty(); }, 10000)) << "no second patcher window";
    ASSERT_TRUE(editor::wait_for([&] { return e.ask("toolbartext zoomcontrol") == "100%"; }, 5000));
    unsigned long second = 0;
    ASSERT_TRUE(editor::wait_for([&] { return (second = xsession::focus_window()) != 0 && second != first; }, 5000))
        << "the second window has no focus";
    ASSERT_TRUE(choose_zoom(e, 2, "0.5")) << "zoom " << e.ask("zoom");
    EXPECT_EQ(e.ask("toolbartext zoomcontrol"), "50%");
    xsession::raise(first);
    xsession::focus(first);
    e.idle();
    usleep(300000);
    e.idle();
    EXPECT_EQ(e.ask("toolbartext zoomcontrol"), "50%") << "another window's activation moved the zoom menu";
    EXPECT_EQ(e.ask("zoom"), "0.5");

    // the second window closed: its zoom menu goes with its view, and the
    // first window's menu, activated again, shows its own view's zoom
    xsession::ask_to_close(second);
    ASSERT_TRUE(editor::wait_for([&] { return e.ask("boxes") == "obj-1"; }, 10000)) << "the second window stayed";
    xsession::raise(first);
    xsession::focus(first);
    e.idle();
    EXPECT_EQ(e.ask("toolbartext zoomcontrol"), "100%");
    EXPECT_EQ(e.ask("zoom"), "1");
    ASSERT_TRUE(choose_zoom(e, 7, "2")) << "the first window's menu after the second closed";
    ASSERT_TRUE(choose_zoom(e, 4, "1"));
    EXPECT_EQ(e.ask("json"), document);
}
