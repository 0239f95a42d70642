// The font panel's window on a real display: the boxes it shows for mixed
// targets, the fixed-width list that follows the targets, and a click into
// the panel that keeps its client and targets.
#include <gtest/gtest.h>

#include <algorithm>

#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>

#include "../windows/windows_test_util.h"
#include "kernel/builtin.h"
#include "ui/floating/floating_testing.h"
#include "ui/floating/fontpanel.h"
#include "x11_session.h"

namespace {

// Sends the one font panel "set" with a target count, an array of targets and a client, then reads
// back what its window shows or holds through the kiv_floating_test_fontpanel functions. The tests
// share that panel, so each hides it at its end and detaches its objects, from the panel or from
// "activewindow", before freeing them.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

struct Client {
    kiv_object ob;
};

// The class is built on the first call and kept in a static, so later clients reuse it and its
// name is registered once. Each client is registered under its own unique symbol, and the caller
// frees it.
void *make_client(int fixedwidth)
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("fonttest_screenclient", nullptr, nullptr, sizeof(Client), nullptr, 0);
        fontpanel_addclientattrs(k);
        class_register(S("nobox"), k);
        return k;
    }();
    void *x = object_alloc(c);
    object_register(S("nobox"), symbol_unique(), x);
    object_attr_setlong(x, S("fontpanel_isfixedwidth"), fixedwidth);
    return x;
}

void set(void *client, int n, void **targets)
{
    // The count travels in a pointer-sized argument, so the int is widened to kiv_atom_long before
    // the cast.
    object_method(fontpanel_getpanel(), S("set"), reinterpret_cast<void *>(kiv_atom_long(n)), targets, client);
}

TEST(OnScreenFontPanel, MixedSizesEmptyTheSizeBoxAndAFixedWidthClientListsOnlyFixedPitchFonts)
{
    void *patcher = jpatcher_new_untitled();
    void *boxes[2] = {newobject_sprintf(patcher, "@kivclass comment @patching_rect 0 0 80 20"),
                      newobject_sprintf(patcher, "@kivclass comment @patching_rect 0 30 80 20")};
    object_attr_setfloat(boxes[0], S("fontsize"), 10);
    object_attr_setfloat(boxes[1], S("fontsize"), 12);
    void *client = make_client(0);
    set(client, 2, boxes);
    fontpanel_choosefont();
    int listed = 0, style = -1;
    // Neither "x" nor the style of -1 is an expected answer, so a buffer left untouched cannot
    // pass for the empty size box.
    char size[32] = "x";
    ASSERT_EQ(kiv_floating_test_fontpanel_window(&listed, size, 32, &style, nullptr), 1);
    EXPECT_STREQ(size, "") << "sizes 10 and 12";
    EXPECT_EQ(style, 1) << "both regular";
    EXPECT_EQ(kiv_floating_test_fontpanel_window_lists("DejaVu Sans"), 1);
    // The number of fonts depends on the machine, so the unrestricted count serves only for
    // comparison.
    const int all = listed;

    // a fixed-width client (its own font target)
    void *editor = make_client(1);
    void *self[1] = {editor};
    fontpanel_client_setfont(editor, S("DejaVu Sans Mono"), 12.5, 0);
    set(editor, 1, self);
    kiv_floating_test_fontpanel_window(&listed, size, 32, &style, nullptr);
    EXPECT_STREQ(size, "12.5");
    // Strictly fewer, since DejaVu Sans at least drops out while DejaVu Sans Mono stays; the test
    // needs both fonts installed.
    EXPECT_LT(listed, all);
    EXPECT_EQ(kiv_floating_test_fontpanel_window_lists("DejaVu Sans Mono"), 1);
    EXPECT_EQ(kiv_floating_test_fontpanel_window_lists("DejaVu Sans"), 0);

    // back to the patcher's boxes: the restriction goes
    set(client, 2, boxes);
    kiv_floating_test_fontpanel_window(&listed, size, 32, &style, nullptr);
    EXPECT_EQ(listed, all);
    EXPECT_EQ(kiv_floating_test_fontpanel_window_lists("DejaVu Sans"), 1);

    object_method(fontpanel_getpanel(), S("hide"));
    EXPECT_EQ(kiv_floating_test_fontpanel_window(nullptr, nullptr, 0, nullptr, nullptr), 0);
    set(nullptr, 0, nullptr);
    object_free(editor);
    object_free(client);
    object_free(patcher);
}

TEST(OnScreenFontPanel, ClickingIntoThePanelKeepsItsClientAndTargets)
{
    void *patcher = jpatcher_new_untitled();
    void *boxes[2] = {newobject_sprintf(patcher, "@kivclass comment @patching_rect 0 0 80 20"),
                      newobject_sprintf(patcher, "@kivclass comment @patching_rect 0 30 80 20")};
    void *client = make_client(0);
    set(client, 2, boxes);
    fontpanel_choosefont();
    int r[4] = {0, 0, 0, 0};
    ASSERT_EQ(kiv_floating_test_fontpanel_window(nullptr, nullptr, 0, nullptr, r), 1);
    // The rectangle is read again until its width is above 0, because the click point is worked
    // out from it.
    ASSERT_TRUE(xsession::run_until([&] {
        kiv_floating_test_fontpanel_window(nullptr, nullptr, 0, nullptr, r);
        return r[2] > 0;
    }));
    // Aims at the horizontal middle, 12 above the bottom edge: a window at 100, 50 sized 200 by
    // 300 gives 200, 338.
    xsession::move_pointer(r[0] + r[2] / 2, r[1] + r[3] - 12);
    xsession::press(1);
    xsession::release(1);
    // The condition is never true, so the event loop runs for the whole timeout and the click is
    // handled before the checks.
    xsession::run_until([] { return false; }, 200);
    EXPECT_EQ(kiv_floating_test_fontpanel_client(), client);
    EXPECT_EQ(kiv_floating_test_fontpanel_common(nullptr, nullptr, nullptr), 2);
    object_method(fontpanel_getpanel(), S("hide"));
    set(nullptr, 0, nullptr);
    object_free(client);
    object_free(patcher);
}

TEST(OnScreenFontPanel, AShortcutTypedIntoThePanelReachesTheFrontWindow)
{
    wintest::TestCommand &t = wintest::test_command();
    void *front = make_client(0); // stands for the application's active window
    void *k = S("kiv")->thing;
    object_attr_setobj(k, S("activewindow"), front);
    fontpanel_choosefont();
    ASSERT_EQ(kiv_floating_test_fontpanel_window(nullptr, nullptr, 0, nullptr, nullptr), 1);
    // Emptied right before the key, so the count of one "wintest_do" covers this key alone.
    t.receiver->log->clear();
    t.receiver->enabled = 1;
    EXPECT_EQ(kiv_floating_test_fontpanel_key('j', 1, 'j'), 1);
    EXPECT_EQ(std::count(t.receiver->log->begin(), t.receiver->log->end(), "wintest_do"), 1);
    EXPECT_EQ(t.receiver->owner, front) << "performed for the front window, not the panel";
    EXPECT_EQ(kiv_floating_test_fontpanel_client(), nullptr) << "the panel took no client of its own";
    object_method(fontpanel_getpanel(), S("hide"));
    // Cleared before the client is freed, or the attribute would still name a freed object.
    object_attr_setobj(k, S("activewindow"), nullptr);
    object_free(front);
}

} // namespace
