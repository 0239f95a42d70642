// The find bar and the clearable field without a display: the field's width
// rule, the room of a hidden "Select All", the owner messages, the result
// labels, the clear button, the unfocused editor's tab order and the close
// button's focus rules.
#include <gtest/gtest.h>

#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "graphics/widgets/widgets_testing.h"
#include "kiv_test_env.h"

#include <string>
#include <vector>

namespace {

// An owner recording the messages it gets, in order.
struct Owner {
    // The kernel's object header is the only field: an owner keeps no state of its own, and what
    // it hears goes to g_heard.
    kiv_object ob;
};
// Shared by every handler and never emptied by them. A case clears it before its action, so what
// it holds afterwards came from that action alone.
std::vector<std::string> g_heard;

// The message name is a template argument, so each instantiation is a function of its own that
// knows which message it stands for; the kernel passes it nothing but the owner.
template <const char *Name> void *heard(Owner *)
{
    g_heard.push_back(Name);
    return nullptr;
}
// For messages that carry a position. The numbers are cut to whole ones: 12.7 and 3 sent with
// kResults1 are logged as "findresults1clicked 12 3".
template <const char *Name> void *heard_at(Owner *, double x, double y)
{
    g_heard.push_back(std::string(Name) + " " + std::to_string(int(x)) + " " + std::to_string(int(y)));
    return nullptr;
}

// Named arrays, because a string literal cannot be a template argument. The same array gives the
// name a handler is registered under and the text it logs, so the two cannot drift apart.
constexpr char kTextChanged[] = "findtextchanged", kReturn[] = "findreturnkeypressed", kDone[] = "finddoneclicked",
               kSelectAll[] = "findselectallclicked", kPrev[] = "findprevclicked", kNext[] = "findnextclicked",
               kResults1[] = "findresults1clicked", kResults2[] = "findresults2clicked";

// Builds and registers the class on the first call and keeps it in a static, so later calls only
// allocate. The kernel must be running by then, and the caller frees the owner with object_free.
void *new_owner()
{
    static kiv_class *c = nullptr;
    if (!c) {
        c = class_new("findbartestowner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_addmethod(c, reinterpret_cast<kiv_method>(heard<kTextChanged>), kTextChanged, 0);
        class_addmethod(c, reinterpret_cast<kiv_method>(heard<kReturn>), kReturn, 0);
        class_addmethod(c, reinterpret_cast<kiv_method>(heard<kDone>), kDone, 0);
        class_addmethod(c, reinterpret_cast<kiv_method>(heard<kSelectAll>), kSelectAll, 0);
        class_addmethod(c, reinterpret_cast<kiv_method>(heard<kPrev>), kPrev, 0);
        class_addmethod(c, reinterpret_cast<kiv_method>(heard<kNext>), kNext, 0);
        // The argument types must match the handler's two doubles; the 0 ends the list, and stands
        // alone for the handlers without arguments.
        class_addmethod(c, reinterpret_cast<kiv_method>(heard_at<kResults1>), kResults1, KIV_A_FLOAT, KIV_A_FLOAT, 0);
        class_addmethod(c, reinterpret_cast<kiv_method>(heard_at<kResults2>), kResults2, KIV_A_FLOAT, KIV_A_FLOAT, 0);
        class_register(gensym("nobox"), c);
    }
    return object_alloc(c);
}

} // namespace

TEST(FindBar, TheFieldWidthRule)
{
    // The rows fit one rule: a third of the bar, less 61 for these button widths, rounded down and
    // held between 100 and 250. 600 gives 200 - 61 = 139; 300 gives 39 and is lifted to 100; 497
    // and 498 lie on either side of a rounding step.
    const struct Case {
        int bar, field;
    } cases[] = {{600, 139}, {300, 100}, {1200, 250}, {498, 105}, {500, 105}, {497, 104}, {483, 100}, {932, 249}, {935, 250}};
    for (const Case &c : cases)
        EXPECT_EQ(kiv_widgets_test_findbar_field_width(c.bar, 35, 13, 60, 35), c.field) << c.bar;
}

TEST(FindBar, LayoutKeepsTheRoomOfAHiddenSelectAll)
{
    kivtest::ensure_kernel();
    // With the button widths of the table above, these bars fall on the lower limit, between the
    // limits and on the upper limit.
    for (int width : {300, 600, 1200}) {
        int shown[12], hidden[12];
        kiv_widgets_test_findbar_layout(width, 1, shown);
        kiv_widgets_test_findbar_layout(width, 0, hidden);
        SCOPED_TRACE(width);
        const int field = shown[0], sa_x = shown[1], sa_w = shown[2], prev_x = shown[3], prev_w = shown[4],
                  next_x = shown[5], done_x = shown[7], done_w = shown[8], done_y = shown[9];
        // The expected width is worked out from the button widths the layout itself reports, so
        // the check holds however wide the labels turn out.
        EXPECT_EQ(field, kiv_widgets_test_findbar_field_width(width, shown[6], done_w, sa_w, prev_w));
        // From here the positions form a chain: 10 after the field, then 5 between buttons. A
        // field of 139 with a "Select All" of 60 puts them at 149 and 149 + 60 + 5 = 214.
        EXPECT_EQ(sa_x, field + 10);
        EXPECT_EQ(prev_x, sa_x + sa_w + 5);
        EXPECT_EQ(next_x, prev_x + prev_w + 5);
        EXPECT_EQ(done_w, 13);
        // "Done" hangs from the right edge and not from the chain: 600 - 13 - 5 = 582.
        EXPECT_EQ(done_x, width - 13 - 5);
        EXPECT_EQ(done_y, 6); // 13 - 6.5, truncated
        EXPECT_EQ(shown[10], 26);
        EXPECT_EQ(shown[11], 1);
        EXPECT_EQ(hidden[11], 0);
        EXPECT_EQ(hidden[3], prev_x); // "Prev" where it is with "Select All" shown
        EXPECT_EQ(hidden[5], next_x);
    }
}

TEST(FindBar, ActionsBecomeOwnerMessages)
{
    kivtest::ensure_kernel();
    void *owner = new_owner();
    const struct Case {
        const char *action, *heard;
    } cases[] = {
        {"type", kTextChanged}, {"return", kReturn},     {"escape", kDone}, {"done", kDone},
        {"selectall", kSelectAll}, {"prev", kPrev},      {"next", kNext},
    };
    for (const Case &c : cases) {
        g_heard.clear();
        kiv_widgets_test_findbar_action(owner, c.action);
        // Comparing the whole log catches a second or repeated message as well as a missing one.
        EXPECT_EQ(g_heard, std::vector<std::string>{c.heard}) << c.action;
        g_heard.clear();
        kiv_widgets_test_findbar_action(nullptr, c.action); // no owner: nothing is sent
        EXPECT_TRUE(g_heard.empty()) << c.action;
    }
    for (const char *label : {"label1", "label2"}) {
        g_heard.clear();
        kiv_widgets_test_findbar_action(owner, label);
        // Must stop the test on failure, since the next line reads the first entry.
        ASSERT_EQ(g_heard.size(), 1u) << label;
        // These messages end in coordinates that are not fixed here, so only the start is
        // compared: rfind with position 0 finds the name there or nowhere. label[5] is the digit
        // of "label1" or "label2".
        EXPECT_EQ(g_heard[0].rfind(label[5] == '1' ? kResults1 : kResults2, 0), 0u) << g_heard[0];
    }
    object_free(owner);
}

TEST(FindBar, FlagsAndResultLabels)
{
    kivtest::ensure_kernel();
    int first = 0, set = 0, empty = 0, text = 0, kept = 0, refit = 0;
    kiv_widgets_test_findbar_facts(&first, &set, &empty, &text, &kept, &refit);
    EXPECT_EQ(first, 65535);
    EXPECT_EQ(set, 5);
    EXPECT_EQ(empty, 20 + 6); // an empty text: height + 6
    // 26 is the height of the empty text, so a real text has to take more.
    EXPECT_GT(text, 26);
    EXPECT_EQ(kept, 30); // -1 keeps the height
    EXPECT_EQ(refit, text + 10);
}

TEST(FindBar, DisablingTheResultButtonsLeavesDoneAndTheField)
{
    kivtest::ensure_kernel();
    // -1 is neither answer, so a slot the call leaves untouched fails the comparison.
    int enabled[5] = {-1, -1, -1, -1, -1}, unselected = -1;
    kiv_widgets_test_findbar_enabled(enabled, &unselected);
    EXPECT_EQ(std::vector<int>(enabled, enabled + 5), (std::vector<int>{0, 0, 0, 1, 1}));
    EXPECT_EQ(unselected, 1); // focusSearchField(0) changes nothing
}

TEST(ClearableField, TheClearButtonNeedsPressAndReleaseInside)
{
    kivtest::ensure_kernel();
    // a field 200 x 22: the clear button is (182, 5, 12, 12)
    const struct Case {
        // The press point, then the release point. The button covers x 182 to 193 and y 5 to 16,
        // so the second row goes from near its top left corner to its last pixel at the bottom
        // right.
        int px, py, rx, ry;
        const char *text;
        int changes;
    } cases[] = {
        {188, 11, 188, 11, "", 1},       // cleared: one notification
        {183, 6, 193, 16, "", 1},
        {188, 11, 150, 11, "find me", 0}, // released outside
        {150, 11, 188, 11, "find me", 0}, // pressed outside
        {188, 11, 188, 30, "find me", 0},
    };
    for (const Case &c : cases) {
        kiv_widgets_test_clearable_result r{};
        kiv_widgets_test_clearable(0, 1, 200, 22, "find me", c.px, c.py, c.rx, c.ry, &r);
        EXPECT_STREQ(r.text, c.text) << c.px << "," << c.py << " " << c.rx << "," << c.ry;
        // Checked beside the text: clearing without telling anyone, or telling without clearing,
        // would pass one check alone.
        EXPECT_EQ(r.changes, c.changes) << c.px << "," << c.py << " " << c.rx << "," << c.ry;
    }
}

TEST(ClearableField, TheInnerEditorLeavesRoomForIconAndButton)
{
    kivtest::ensure_kernel();
    // The icon and the button take 18 each, but only the icon, on the left, also moves the editor:
    // with both, x is 18 and the width 164.
    const struct Case {
        int icon, clear;
        int x, w;
    } cases[] = {{1, 1, 18, 200 - 36}, {0, 1, 0, 200 - 18}, {1, 0, 18, 200 - 18}, {0, 0, 0, 200}};
    for (const Case &c : cases) {
        kiv_widgets_test_clearable_result r{};
        kiv_widgets_test_clearable(c.icon, c.clear, 200, 22, "", 0, 0, 0, 0, &r);
        EXPECT_EQ(r.editor[0], c.x) << c.icon << c.clear;
        EXPECT_EQ(r.editor[2], c.w) << c.icon << c.clear;
        EXPECT_EQ(r.editor[3], 22);
        EXPECT_EQ(r.radius, 9.0); // 0.4 x 22 = 8.8, to the nearest whole number
    }
}

TEST(ClearableField, TabSkipsTheUnfocusedEditorUntilClicked)
{
    kivtest::ensure_kernel();
    // All three buffers have the same size, since the call takes one size for them all.
    char first[32], clicked[32], lost[32];
    // Before a click Tab passes over the editor to "plain2"; a click lets the editor take the
    // focus; once it has lost it, Tab passes over it again.
    kiv_widgets_test_unfocused_tab(first, clicked, lost, sizeof first);
    EXPECT_STREQ(first, "plain2");
    EXPECT_STREQ(clicked, "unfocused");
    EXPECT_STREQ(lost, "plain2");
}

TEST(CloseButton, NeverTakesTheFocus)
{
    kivtest::ensure_kernel();
    int wants = -1, grabs = -1, front = -1, reaches = -1;
    kiv_widgets_test_closebutton_focus(&wants, &grabs, &front, &reaches);
    EXPECT_EQ(wants, 0);
    EXPECT_EQ(grabs, 0);
    EXPECT_EQ(front, 0);
    EXPECT_EQ(reaches, 0);
}
