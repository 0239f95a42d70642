// Dialogs, the modal editor and the mouse hider on a real display: the text
// dialog's answers, the name-and-password dialog's buffers, the editor
// window's place and keys, and the pointer hidden while typing.
#include <gtest/gtest.h>

#include <kiv/kiv_path.h>

#include "graphics/graphics_testing.h"
#include "kiv_test_env.h"
#include "ui/dialogs/dialogs_testing.h"
#include "ui/dialogs/dialogs.h"
#include "x11_session.h"

#include <cstring>
#include <string>

namespace {

struct Dialogs : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(xsession::open());
        kivtest::ensure_kernel();
        dialog_suppress_set(0);
    }
};

TEST_F(Dialogs, TheTextDialogAnswersEscapeWithNullAndItsTextChangesWithTheNextAnswer)
{
    char *result = reinterpret_cast<char *>(1);
    kiv_dialogs_test_answer_next(KIV_DIALOG_ESCAPE, nullptr);
    EXPECT_EQ(jdialog_showtext("Title", "start", 0, &result), 0);
    EXPECT_EQ(result, nullptr);
    char *first = nullptr, *second = nullptr;
    kiv_dialogs_test_answer_next(KIV_DIALOG_RETURN, "one");
    EXPECT_EQ(jdialog_showtext("Title", "", 0, &first), 1);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "one");
    kiv_dialogs_test_answer_next(KIV_DIALOG_RETURN, "two");
    EXPECT_EQ(jdialog_showtext("Title", "", 0, &second), 1);
    EXPECT_STREQ(first, "two") << "the first answer's text is the one process-wide answer";
    // suppressed: 0 at once, nothing shown, the result untouched
    dialog_suppress_set(1);
    const int answered = kiv_dialogs_test_answered();
    char *untouched = reinterpret_cast<char *>(2);
    EXPECT_EQ(jdialog_showtext("Title", "", 0, &untouched), 0);
    EXPECT_EQ(untouched, reinterpret_cast<char *>(2));
    EXPECT_EQ(kiv_dialogs_test_answered(), answered);
    dialog_suppress_set(0);
}

TEST_F(Dialogs, NameAndPasswordWritesItsBuffersOnlyOnConnectCutOnACharacterBoundary)
{
    char name[512] = "old name", password[512] = "old password";
    kiv_int32 remember = 0;
    // 600 bytes of two-byte characters: cut at 510, never inside one
    std::string longname;
    for (int i = 0; i < 300; i++)
        longname += "\xC3\xA9";
    kiv_dialogs_test_answer_next(KIV_DIALOG_RETURN, longname.c_str());
    EXPECT_EQ(dialog_nameandpassword_remember(name, password, &remember), 1);
    EXPECT_EQ(std::strlen(name), 510u);
    EXPECT_EQ(std::string(name), longname.substr(0, 510));
    EXPECT_STREQ(password, "old password");
    EXPECT_EQ(kiv_dialogs_test_last_had_toggle(), 1);
    // typing, then the close box: 0, buffers untouched
    std::strcpy(name, "kept");
    remember = 7;
    kiv_dialogs_test_answer_next(KIV_DIALOG_CLOSEBOX, "typed");
    EXPECT_EQ(dialog_nameandpassword_remember(name, password, &remember), 0);
    EXPECT_STREQ(name, "kept");
    EXPECT_EQ(remember, 7);
    // the plain variant: no toggle shown
    kiv_dialogs_test_answer_next(KIV_DIALOG_RETURN, "plain");
    EXPECT_EQ(dialog_nameandpassword(name, password), 1);
    EXPECT_STREQ(name, "plain");
    EXPECT_EQ(kiv_dialogs_test_last_had_toggle(), 0);
}

TEST_F(Dialogs, TheModalEditorSitsBesideItsOwnerAndEscapeCancels)
{
    int b[4];
    kiv_dialogs_test_editorwindow_bounds(100, 100, b);
    EXPECT_EQ(std::vector<int>(b, b + 4), (std::vector<int>{125, 125, 418, 260}));
    // on a 1920 x 1080 main display, an owner near its corner: moved back onto it
    const kiv_rect whole{0, 0, 1920, 1080};
    const double scale = 1;
    kiv_graphics_test_set_displays(&whole, &whole, &scale, 1);
    kiv_dialogs_test_editorwindow_bounds(1800, 1000, b);
    kiv_graphics_test_set_displays(nullptr, nullptr, nullptr, -1);
    EXPECT_EQ(std::vector<int>(b, b + 4), (std::vector<int>{1502, 820, 418, 260}));
    // it follows its owner, 25 right and below, with no edge check
    kiv_dialogs_test_editorwindow_follow(100, 100, 1200, 900, b);
    EXPECT_EQ(std::vector<int>(b, b + 4), (std::vector<int>{1225, 925, 418, 260}));
    char out[256] = "";
    kiv_dialogs_test_answer_next(KIV_DIALOG_ESCAPE, nullptr);
    EXPECT_EQ(kiv_dialogs_test_run_editor("some text", out, sizeof out), 0);
    EXPECT_STREQ(out, "some text");
}

TEST_F(Dialogs, TheMouseHiderShowsThePointerAfterAMoveOfMoreThanThreePixels)
{
    kiv_dialogs_test_hider(3); // the toolkit tells moves over a window of ours
    xsession::move_pointer(400, 400);
    xsession::run_until([] { return false; }, 200);
    const struct {
        int dx;
        int hidden;
    } cases[] = {{3, 1}, {4, 0}};
    for (const auto &c : cases) {
        xsession::move_pointer(400, 400);
        xsession::run_until([] { return false; }, 150);
        kiv_dialogs_test_hider(0);
        ASSERT_EQ(kiv_dialogs_test_hider_hidden(), 1);
        xsession::move_pointer(400 + c.dx, 400);
        xsession::run_until([&] { return kiv_dialogs_test_hider_hidden() != 1; }, 400);
        EXPECT_EQ(kiv_dialogs_test_hider_hidden(), c.hidden) << c.dx << " pixels";
        kiv_dialogs_test_hider(1);
    }
    // hide twice, unhide once: shown
    kiv_dialogs_test_hider(0);
    kiv_dialogs_test_hider(0);
    kiv_dialogs_test_hider(1);
    EXPECT_EQ(kiv_dialogs_test_hider_hidden(), 0);
    // deleting the hider shows the pointer
    kiv_dialogs_test_hider(0);
    kiv_dialogs_test_hider(2);
    EXPECT_EQ(kiv_dialogs_test_hider_hidden(), 0);
    kiv_dialogs_test_hider(4);
}

} // namespace
