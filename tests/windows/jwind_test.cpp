// The window object without a display: its odd attribute answers, the close
// protocol (holders, subpatcher windows first, Cancel anywhere cancels the
// whole close), Save through only a name the program set, the window
// messages, the window list, "closeall" and the patcher walk; the
// receiver's window rows, the modal editor's layout and place, and text
// opened in editor windows.
#include "jwind_test_util.h"
#include "windows_test_util.h"

#include <kiv/kiv_alert.h>
#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_patchertraversal.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_sysmem.h>

#include "../../outside/workspace/workspace_standin.h"
#include "app/receiver/receiver_windows.h"
#include "app/startup/alert_private.h"
#include "app/startup/app_startup.h"
#include "files/dialogs_testing.h"
#include "kiv_test_console.h"
#include "kiv_test_tempdir.h"
#include "ui/dialogs/dialogs_testing.h"
#include "ui/dialogs/text_editors.h"
#include "ui/windows/menubar.h"
#include "ui/windows/windows_testing.h"

#include <filesystem>
#include <fstream>

using namespace jwtest;

namespace {

// Plays the user at the alert: the fixture hands its address to alert_setanswerer, and answer()
// takes from the front of answers. The button numbers are 1 Save, 2 Don't Save, 3 Cancel.
struct Answers {
    std::vector<int> answers; // given in turn; Cancel when they run out
    std::vector<std::string> asked;
    std::vector<int> buttons;
};

int answer(const kiv_alert_record *r, void *arg)
{
    auto *a = static_cast<Answers *>(arg);
    a->asked.push_back(r->message);
    // 3 when the third button has a label, 2 when it is blank, so a test can see whether Cancel
    // was offered.
    a->buttons.push_back(r->button[2][0] ? 3 : 2);
    // With nothing queued the answer is Cancel, so an unexpected question keeps the window open
    // instead of losing it.
    if (a->answers.empty())
        return 3;
    const int got = a->answers.front();
    a->answers.erase(a->answers.begin());
    return got;
}

struct Jwind : ::testing::Test {
    Answers answers;
    void SetUp() override
    {
        kivtest::ensure_kernel();
        // The answerer keeps a pointer into this fixture, which gtest destroys after each test;
        // TearDown must clear it.
        alert_setanswerer(answer, &answers);
        jwind_setdisablequitonlastwindowclosed(1); // no quitting when the last window goes
    }
    void TearDown() override { alert_setanswerer(nullptr, nullptr); }
};

// In these tests 0 means the close went through or only hid the window, and -1 that it was
// cancelled or forbidden.
long close(void *wind)
{
    return long(intptr_t(object_method(wind, S("close"))));
}

// Sets name and title alike, so the text of the question can be predicted: a patcher named sub is
// asked about as "Save changes to sub before closing?".
void *named_patcher(const char *name, void *parent = nullptr)
{
    void *p = kivtest::new_patcher(parent);
    object_attr_setsym(p, S("name"), S(name));
    object_attr_setsym(p, S("title"), S(name));
    return p;
}

TEST_F(Jwind, OddAnswersAreKept)
{
    void *p = named_patcher("odd");
    View *v = make_view(p, 10, 0, 400, 300);
    ASSERT_NE(v->wind, nullptr);
    EXPECT_EQ(object_attr_getlong(v->wind, S("hastitlebar")), 8) << "the title-bar style bit";
    double r[4] = {};
    EXPECT_EQ(intptr_t(object_method(v->wind, S("getrect"), r)), -1) << "bounds written, -1 returned";
    EXPECT_EQ(r[0], 10);
    EXPECT_EQ(r[1], 0);
    EXPECT_EQ(r[2], 400);
    EXPECT_EQ(r[3], 300);
    EXPECT_EQ(intptr_t(object_method(v->wind, S("getrect"), nullptr)), 0);
    EXPECT_EQ(object_method(v->wind, S("zoomwindow")), nullptr);
    EXPECT_EQ(object_method(v->wind, S("getowner")), v) << "the assoc";
    EXPECT_EQ(object_method(v->wind, S("getassoc")), v) << "the command target, the assoc at first";
    // Only the command target moves: getassoc follows it to the patcher while getowner still gives
    // the view.
    object_attr_setobj(v->wind, S("commandtarget"), p);
    EXPECT_EQ(object_method(v->wind, S("getassoc")), p);
    EXPECT_EQ(object_method(v->wind, S("getowner")), v);
    EXPECT_EQ(intptr_t(object_method(v->wind, S("canclose"))), 128);
    free_view(v);
    object_free(p);
}

TEST_F(Jwind, AWindowRectAtTheOriginKeepsTheCascadedPlace)
{
    void *p = named_patcher("cascade");
    View *at0 = make_view(p, 0, 0, 400, 300), *at10 = make_view(p, 10, 0, 400, 300);
    double r0[4] = {}, r10[4] = {};
    object_method(at0->wind, S("getrect"), r0);
    object_method(at10->wind, S("getrect"), r10);
    // For the window asked for at 0, 0 just the size is checked, since its place comes from the
    // cascade; at 10, 0 the whole rectangle must match.
    EXPECT_EQ(std::vector<double>(r0 + 2, r0 + 4), (std::vector<double>{400, 300}));
    EXPECT_EQ(std::vector<double>(r10, r10 + 4), (std::vector<double>{10, 0, 400, 300}));
    free_view(at10);
    free_view(at0);
    object_free(p);
}

TEST_F(Jwind, CloseWithAHolderHidesAndAsksNothingEvenWhenChanged)
{
    void *p = named_patcher("held");
    View *v = make_view(p);
    make_dirty(p);
    // This is the holder: with it, close returns 0 without a question although the patcher is
    // changed. A question would show in asked, and the empty answer list would cancel it.
    object_method(v->wind, S("retain"));
    EXPECT_EQ(close(v->wind), 0);
    EXPECT_TRUE(answers.asked.empty());
    ASSERT_NE(v->wind, nullptr) << "only hidden";
    EXPECT_TRUE(v->log->empty());
    free_view(v);
    object_free(p);
}

TEST_F(Jwind, AChangedSubpatcherWindowIsAskedFirstAndCancelThereCancelsTheWholeClose)
{
    void *main = named_patcher("main");
    void *sub = named_patcher("sub", main);
    ASSERT_EQ(jpatcher_findparentpatcher(sub), main);
    View *vm = make_view(main), *vs = make_view(sub);
    make_dirty(sub);
    // One answer is enough: main is unchanged, so the single question concerns sub, and its Cancel
    // keeps both windows.
    answers.answers = {3};
    EXPECT_EQ(close(vm->wind), -1);
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0], "Save changes to sub before closing?");
    EXPECT_NE(vm->wind, nullptr);
    EXPECT_NE(vs->wind, nullptr);
    EXPECT_TRUE(vm->log->empty()) << "the main was not closed";
    free_view(vs);
    free_view(vm);
    object_free(sub);
    object_free(main);
}

TEST_F(Jwind, DontSaveThenCancelOnTheSubpatcherLeavesTheMainChanged)
{
    kivtest::TempDir tmp("jwind");
    void *main = named_patcher("main");
    void *sub = named_patcher("sub", main);
    short folder = 0;
    char name[KIV_FILENAME_MAX];
    ASSERT_EQ(path_frompathname((tmp.dir() + "/x").c_str(), &folder, name), 0);
    object_method(sub, S("filename"), const_cast<char *>("sub.kivpat"), reinterpret_cast<void *>(intptr_t(folder)));
    View *vm = make_view(main), *vs = make_view(sub);
    make_dirty(main);
    make_dirty(sub);
    answers.answers = {2, 3}; // Don't Save the main, Cancel the subpatcher
    EXPECT_EQ(close(vm->wind), -1);
    EXPECT_EQ(answers.asked.size(), 2u);
    // Don't Save was already chosen for main, but the later Cancel voids the whole close, so the
    // changed mark must survive.
    EXPECT_EQ(jpatcher_get_dirty(main), 1) << "stays open and changed";
    EXPECT_NE(vm->wind, nullptr);
    free_view(vs);
    free_view(vm);
    object_free(sub);
    object_free(main);
}

TEST_F(Jwind, ASubpatcherClosingItsOwnChangedSubwindowReadsNoFreedWindow)
{
    void *main = named_patcher("main");
    void *sub = named_patcher("sub", main);
    void *subsub = named_patcher("subsub", sub);
    View *vm = make_view(main), *vs = make_view(sub), *vss = make_view(subsub);
    make_dirty(sub);
    make_dirty(subsub);
    // Three answers for two changed patchers: the spare one keeps an extra question from turning
    // into a Cancel.
    answers.answers = {2, 2, 2}; // Don't Save everywhere
    EXPECT_EQ(close(vm->wind), 0);
    EXPECT_EQ(vm->wind, nullptr);
    EXPECT_EQ(vs->wind, nullptr);
    EXPECT_EQ(vss->wind, nullptr);
    free_view(vss);
    free_view(vs);
    free_view(vm);
    object_free(subsub);
    object_free(sub);
    object_free(main);
}

TEST_F(Jwind, ForbidCloseAndTheAnswersOfTheQuestion)
{
    void *p = named_patcher("doc");
    View *v = make_view(p);
    v->forbid = 1;
    EXPECT_EQ(close(v->wind), -1);
    v->forbid = 0;
    make_dirty(p);
    answers.answers = {3};
    EXPECT_EQ(close(v->wind), -1);
    EXPECT_EQ(jpatcher_get_dirty(p), 1);
    EXPECT_EQ(answers.buttons.back(), 3) << "Cancel offered";
    // no file yet: Save runs Save As, which the dialog cancels
    answers.answers = {1};
    EXPECT_EQ(close(v->wind), -1);
    wind_nocancel();
    // a close that asks nothing drops the no-Cancel request
    jpatcher_set_dirty(p, 0);
    object_method(p, S("clean"));
    // With a holder and no changes the close asks nothing and only hides the window, which uses up
    // the wind_nocancel request. The release then makes the next close a real one.
    object_method(v->wind, S("retain"));
    EXPECT_EQ(close(v->wind), 0);
    object_method(v->wind, S("release"));
    make_dirty(p);
    answers.answers = {2};
    EXPECT_EQ(close(v->wind), 0);
    EXPECT_EQ(answers.buttons.back(), 3) << "the next question has its Cancel again";
    EXPECT_EQ(v->wind, nullptr);
    free_view(v);
    object_free(p);
}

TEST_F(Jwind, SaveUsesOnlyANameTheProgramSet)
{
    kivtest::TempDir tmp("jwind");
    const std::string dangerous = tmp.dir() + "/sub.kivpat";
    void *main = named_patcher("main");
    void *sub = named_patcher("sub", main);
    // Only the attribute is set here, with no call of the filename method, so save must fail and
    // leave the folder empty.
    object_attr_setsym(sub, S("filename"), S(dangerous.c_str())); // as a document's record gives it
    View *v = make_view(sub);
    EXPECT_NE(intptr_t(object_method(v->wind, S("save"))), 0);
    EXPECT_FALSE(std::filesystem::exists(dangerous));
    EXPECT_TRUE(std::filesystem::is_empty(tmp.dir()));
    // a name the program set is used
    short folder = 0;
    char name[KIV_FILENAME_MAX];
    ASSERT_EQ(path_frompathname((tmp.dir() + "/x").c_str(), &folder, name), 0);
    // The filename method, with the folder number, is the way that counts: after it save returns 0
    // and writes the file.
    object_method(main, S("filename"), const_cast<char *>("main.kivpat"), reinterpret_cast<void *>(intptr_t(folder)));
    View *vm = make_view(main);
    EXPECT_EQ(intptr_t(object_method(vm->wind, S("save"))), 0);
    EXPECT_TRUE(std::filesystem::exists(tmp.dir() + "/main.kivpat"));
    free_view(vm);
    free_view(v);
    object_free(sub);
    object_free(main);
}

TEST_F(Jwind, SaveAsProposesUntitledWithTheDefaultExtension)
{
    void *p = kivtest::new_patcher();
    View *v = make_view(p);
    EXPECT_EQ(intptr_t(object_method(v->wind, S("saveas"))), -1) << "the dialog cancels";
    char proposed[KIV_FILENAME_MAX] = "";
    kiv_files_test_saveas_proposed(proposed, sizeof proposed);
    EXPECT_STREQ(proposed, "Untitled.kivpat");
    // The name has no extension, so the proposal adds the default one: tune becomes tune.kivpat.
    object_attr_setsym(p, S("filename"), S("tune"));
    object_method(v->wind, S("saveas"));
    kiv_files_test_saveas_proposed(proposed, sizeof proposed);
    EXPECT_STREQ(proposed, "tune.kivpat");
    free_view(v);
    object_free(p);
}

TEST_F(Jwind, ShowInFinderHandsTheFolderNameToNoShell)
{
    kivtest::TempDir tmp("jwind");
    // The folder name holds a shell command substitution. Were a shell to read it, touch would
    // create x in the current directory, which is why the test moves into tmp and looks for x
    // afterwards.
    const std::string folder = tmp.sub("a$(touch x)b");
    short path = 0;
    char name[KIV_FILENAME_MAX];
    ASSERT_EQ(path_frompathname((folder + "/doc.kivpat").c_str(), &path, name), 0);
    void *p = kivtest::new_patcher();
    object_method(p, S("filename"), const_cast<char *>("doc.kivpat"), reinterpret_cast<void *>(intptr_t(path)));
    View *v = make_view(p);
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(tmp.dir());
    object_method(v->wind, S("showinfinder"));
    EXPECT_STREQ(kiv_workspace_test_last(), ("revealinfinder " + folder).c_str());
    std::filesystem::current_path(cwd);
    EXPECT_FALSE(std::filesystem::exists(tmp.dir() + "/x"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/x"));
    free_view(v);
    object_free(p);
}

// ---- window messages ----

struct Messages : Jwind {
    void *p = nullptr;
    View *v = nullptr;
    void SetUp() override
    {
        Jwind::SetUp();
        p = named_patcher("msgs");
        v = make_view(p);
    }
    void TearDown() override
    {
        free_view(v);
        object_free(p);
        Jwind::TearDown();
    }
    // Taken by value because the typed call wants a pointer to writable atoms. An empty list sends
    // the message with no arguments.
    void window(std::vector<kiv_atom> args)
    {
        object_method_typed(v->wind, S("window"), kiv_atom_long(args.size()), args.data(), nullptr);
    }
    static kiv_atom sym(const char *s)
    {
        kiv_atom a;
        atom_setsym(&a, S(s));
        return a;
    }
    static kiv_atom num(kiv_atom_long n)
    {
        kiv_atom a;
        atom_setlong(&a, n);
        return a;
    }
    // The order is that of the constrain arguments: the two minimums, then the two maximums.
    std::vector<int> limits()
    {
        std::vector<int> l(4);
        kiv_windows_test_jwind_limits(v->wind, l.data());
        return l;
    }
};

TEST_F(Messages, ConstrainClampsItsArguments)
{
    // A minimum below 50 becomes 50 and values above 32768 become 32768. A maximum below its
    // minimum is raised to it, as 100 to 300 in the second case. Missing arguments take 50 or
    // 32768.
    const struct {
        std::vector<kiv_atom_long> args;
        std::vector<int> want;
    } cases[] = {
        {{10, 10, 20000, 40000}, {50, 50, 20000, 32768}},
        {{300, 200, 100, 100}, {300, 200, 300, 200}},
        {{}, {50, 50, 32768, 32768}},
        {{70000, 60}, {32768, 60, 32768, 32768}},
    };
    for (const auto &c : cases) {
        std::vector<kiv_atom> a{sym("constrain")};
        for (kiv_atom_long n : c.args)
            a.push_back(num(n));
        window(a);
        EXPECT_EQ(limits(), c.want);
    }
}

TEST_F(Messages, SizeThenExecSetsTheRectAndAReversedEdgeTakesTheMinimum)
{
    // The arguments are edges, not sizes: 500 - 100 gives width 400 and 400 - 100 height 300. In
    // the second case the differences are negative and each becomes 50.
    const struct {
        std::vector<kiv_atom_long> args;
        std::vector<double> want;
    } cases[] = {
        {{100, 100, 500, 400}, {100, 100, 400, 300}},
        {{500, 400, 100, 100}, {500, 400, 50, 50}},
        {{1, 2, 3}, {500, 400, 50, 50}}, // three numbers: nothing
    };
    for (const auto &c : cases) {
        std::vector<kiv_atom> a{sym("size")};
        for (kiv_atom_long n : c.args)
            a.push_back(num(n));
        window(a);
        // Sent in every case, also after the size message with three numbers: the rectangle left
        // by the second case must still stand then, so the order of the cases matters.
        window({sym("exec")});
        EXPECT_EQ(std::vector<double>(v->rect, v->rect + 4), c.want);
    }
}

TEST_F(Messages, FlagsQueueOnlyLeadingSymbolsAndExecRebuildsOnce)
{
    // Reading stops at the number 5: grow is queued, the float behind it is dropped, hence one
    // pending flag and no floating window after exec.
    window({sym("flags"), sym("grow"), num(5), sym("float")});
    EXPECT_EQ(kiv_windows_test_jwind_pending(v->wind), 1);
    window({sym("exec")});
    EXPECT_EQ(object_attr_getlong(v->wind, S("floating")), 0);
    // Two flags are queued and applied by one exec, so the count may rise by 1, not 2.
    const int before = kiv_windows_test_jwind_rebuilds(v->wind);
    window({sym("flags"), sym("nogrow"), sym("nozoom")});
    window({sym("exec")});
    EXPECT_EQ(kiv_windows_test_jwind_rebuilds(v->wind), before + 1);
    EXPECT_EQ(object_attr_getlong(v->wind, S("haszoom")), 0);
    EXPECT_EQ(object_attr_getlong(v->wind, S("hasgrow")), 0);
    EXPECT_EQ(kiv_windows_test_jwind_pending(v->wind), 0);
    // 20 at most
    std::vector<kiv_atom> many{sym("flags")};
    for (int i = 0; i < 25; i++)
        many.push_back(sym("zoom"));
    window(many);
    EXPECT_EQ(kiv_windows_test_jwind_pending(v->wind), 20);
}

TEST_F(Messages, WindowAlonePostsTheError)
{
    kivtest::ConsoleMark mark;
    window({});
    EXPECT_TRUE(mark.has("patcher: window: bad arguments"));
}

TEST_F(Messages, SaveWindowWritesConstrainContentWhenContentLimitsAreSet)
{
    window({sym("constraincontent"), num(100), num(80), num(900), num(700)});
    kiv_binbuf *b = binbuf_new();
    object_method(v->wind, S("savewindow"), b, S("#Q"));
    kiv_handle h = sysmem_newhandle(0);
    kiv_atom_long n = 0;
    ASSERT_EQ(binbuf_totext(b, h, &n), 0);
    // Built with the length n, so the text need not end in a zero byte.
    const std::string t(h->data, size_t(n));
    sysmem_freehandle(h);
    EXPECT_NE(t.find("window constraincontent 100 80 900 700"), std::string::npos) << t;
    // The space at the end of the pattern matters: without it the constraincontent line would
    // match too.
    EXPECT_EQ(t.find("window constrain "), std::string::npos) << t;
    EXPECT_NE(t.find("window flags grow close zoom nofloat menu minimize"), std::string::npos) << t;
    EXPECT_NE(t.find("window exec"), std::string::npos) << t;
    freeobject(b);
}

TEST_F(Messages, AWindowMessageToThePatcherReachesItsWindowThroughItsView)
{
    // The patcher reaches its window through the views in this list, so the view is added for the
    // two messages.
    linklist_append(jpatcher_viewlist(p), v);
    kiv_atom a[5] = {sym("size"), num(10), num(20), num(310), num(220)};
    object_method_typed(p, S("window"), 5, a, nullptr);
    kiv_atom e = sym("exec");
    object_method_typed(p, S("window"), 1, &e, nullptr);
    EXPECT_EQ(std::vector<double>(v->rect, v->rect + 4), (std::vector<double>{10, 20, 300, 200}));
    // Taken out again before TearDown frees the view, so the patcher's list does not keep a
    // dangling pointer.
    linklist_chuckobject(jpatcher_viewlist(p), v);
}

// ---- the window list ----

TEST_F(Jwind, TheListCountsEveryTopLevelWindowAndNamesOnlyJwinds)
{
    void *a = named_patcher("a"), *b = named_patcher("b");
    View *va = make_view(a), *vb = make_view(b);
    const kiv_int32 before = jwind_getcount();
    void *dialog = kiv_windows_test_dialog_new();
    EXPECT_EQ(jwind_getcount(), before + 1);
    int dialogs = 0, found = 0;
    // Windows other than jwinds count in the list but are answered with null, so the loop counts
    // nulls as dialogs. Outside the range, at the count and at -1, null comes back as well.
    for (kiv_int32 i = 0; i < jwind_getcount(); i++) {
        void *w = jwind_getat(i);
        dialogs += w == nullptr;
        found += w == va->wind || w == vb->wind;
    }
    EXPECT_EQ(found, 2);
    EXPECT_GE(dialogs, 1);
    EXPECT_EQ(jwind_getat(jwind_getcount()), nullptr);
    EXPECT_EQ(jwind_getat(-1), nullptr);
    kiv_windows_test_dialog_free(dialog);
    free_view(vb);
    free_view(va);
    object_free(b);
    object_free(a);
}

TEST_F(Jwind, UntitledNamesCount)
{
    const std::string first = jwind_nextuntitled()->name, second = jwind_nextuntitled()->name;
    EXPECT_EQ(first.rfind("Untitled", 0), 0u);
    // The number depends on what ran before in this process, so two names taken in a row are
    // compared: they differ by 1. The 8 skips the letters of Untitled.
    EXPECT_EQ(std::stoi(second.substr(8)), std::stoi(first.substr(8)) + 1);
}

TEST_F(Jwind, CloseAllClosesWindowsWithCloseBoxesFirstAndACancelStopsIt)
{
    void *a = named_patcher("boxless"), *b = named_patcher("changed");
    View *va = make_view(a), *vb = make_view(b);
    // The window made first loses its close box, so closeall has to reach the changed one before
    // it; the Cancel there leaves both open.
    object_attr_setlong(va->wind, S("hasclose"), 0);
    make_dirty(b);
    answers.answers = {3};
    kiv_class *c = class_findbyname(S("nobox"), S("jwind"));
    // closeall is a method of the class, not of one window, so it is fetched from the class table
    // and called with null for the object.
    auto closeall = reinterpret_cast<void *(*)(void *)>(class_mess(c, S("closeall"))->m_fun);
    EXPECT_EQ(intptr_t(closeall(nullptr)), -1);
    EXPECT_NE(va->wind, nullptr) << "the window without a close box was not closed";
    EXPECT_NE(vb->wind, nullptr);
    answers.answers = {2};
    EXPECT_EQ(intptr_t(closeall(nullptr)), 0);
    EXPECT_EQ(va->wind, nullptr);
    EXPECT_EQ(vb->wind, nullptr);
    free_view(vb);
    free_view(va);
    object_free(b);
    object_free(a);
}

TEST_F(Jwind, HidingTheActiveWindowClearsActiveWindow)
{
    void *p = named_patcher("active");
    View *v = make_view(p);
    // The application object hangs on the symbol kiv; setting its activewindow attribute is what
    // makes kiv_getactivewindow return this window.
    void *app = S("kiv")->thing;
    object_attr_setobj(app, S("activewindow"), v->wind);
    ASSERT_EQ(kiv_getactivewindow(), v->wind);
    object_method(v->wind, S("invis"));
    EXPECT_EQ(kiv_getactivewindow(), nullptr);
    free_view(v);
    object_free(p);
}

TEST_F(Jwind, PatcherEachdoVisitsEveryWindowsPatcherOnce)
{
    void *a = named_patcher("one"), *b = named_patcher("two");
    View *va = make_view(a), *vb = make_view(b);
    std::vector<void *> seen;
    patcher_eachdo(
        [](void *patcher, void *arg) -> kiv_atom_long {
            // The lambda captures nothing, as it must become a plain function pointer; the vector
            // comes in through arg. Returning 0 lets the walk go on.
            static_cast<std::vector<void *> *>(arg)->push_back(patcher);
            return 0;
        },
        &seen);
    // Counts a and b rather than the size of seen, so other open windows do not disturb the test.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), a), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), b), 1);
    free_view(vb);
    free_view(va);
    object_free(b);
    object_free(a);
}

} // namespace

// ---- the editor's layout and place (plain values) ----

TEST(ModalEditor, LayoutAndPlace)
{
    kivtest::ensure_kernel();
    int e[4], ok[4];
    kiv_dialogs_test_editor_layout(300, 200, e, ok);
    EXPECT_EQ(std::vector<int>(e, e + 4), (std::vector<int>{21, 44, 257, 109}));
    EXPECT_EQ(ok[0], 226);
    EXPECT_EQ(ok[1], 164);
    // The place is 25 right and below the given point, held to a largest x and y: 1825, 1025
    // becomes 1502, 820, while 1425 is still under the limit and stays.
    const struct {
        int x, y, wantx, wanty;
    } cases[] = {{100, 100, 125, 125}, {1800, 1000, 1502, 820}, {1400, 100, 1425, 125}};
    for (const auto &c : cases) {
        int x = 0, y = 0;
        kiv_dialogs_test_place(c.x, c.y, 0, 0, 1920, 1080, &x, &y);
        EXPECT_EQ(x, c.wantx);
        EXPECT_EQ(y, c.wanty);
    }
}

// ---- the receiver's window rows ----

namespace {

struct Rows : Jwind {
    void *kiv() { return S("kiv")->thing; }
};

TEST_F(Rows, ListWindowsListsTheVisibleListedWindowsByTitleAndWindowChoosesOne)
{
    // b is made before a, so creation order would put b first, and the check below can tell it
    // from title order.
    void *b = named_patcher("b"), *a = named_patcher("a"), *hidden = named_patcher("hidden"),
         *unlisted = named_patcher("unlisted");
    View *vb = make_view(b), *va = make_view(a), *vh = make_view(hidden), *vu = make_view(unlisted);
    vh->visible = 0;
    vu->listwindow = 0;
    object_method(kiv(), S("listwindows"), nullptr, nullptr);
    void *wins[8] = {};
    kiv_int32 ids[8] = {};
    ASSERT_EQ(app_listedwindows(wins, ids, 8), 2);
    EXPECT_EQ(wins[0], va->wind) << "a before b";
    EXPECT_EQ(wins[1], vb->wind);
    EXPECT_NE(ids[0], ids[1]);
    // An id taken from the rows leads back to the window, and the window message below takes that
    // same id.
    EXPECT_EQ(app_windowitem_window(ids[1]), vb->wind);
    kiv_atom args[2];
    atom_setsym(args, S("window"));
    atom_setlong(args + 1, ids[1]);
    object_method_typed(kiv(), S("window"), 2, args, nullptr); // brings it to front (no display: nothing to see)
    for (View *v : {vu, vh, va, vb})
        free_view(v);
    for (void *p : {unlisted, hidden, a, b})
        object_free(p);
}

TEST_F(Rows, CleanMarksEveryWindowsPatcherClean)
{
    void *a = named_patcher("a"), *b = named_patcher("b");
    View *va = make_view(a), *vb = make_view(b);
    make_dirty(a);
    make_dirty(b);
    object_method(kiv(), S("clean"));
    EXPECT_EQ(jpatcher_get_dirty(a), 0);
    EXPECT_EQ(jpatcher_get_dirty(b), 0);
    free_view(vb);
    free_view(va);
    object_free(b);
    object_free(a);
}

TEST_F(Rows, UpdateMenuWithAWindowTargetEnablesTheWindowCommands)
{
    wintest::load_interface();
    kiv_jcommand *close = jcommand_lookup(S("close"));
    ASSERT_NE(close, nullptr);
    kiv_jmenu *file = jmenu_lookup(S("file"));
    kiv_jmenuitem *item = nullptr;
    // The menu item is found by its command, not by position or text; with several matches the
    // last one is kept.
    for (kiv_atom_long i = 0; i < jmenu_getitemcount(file); i++)
        if (jmenu_item_getcommand(jmenu_getitem(file, i)) == close)
            item = jmenu_getitem(file, i);
    ASSERT_NE(item, nullptr);
    void *p = named_patcher("menus");
    View *v = make_view(p);
    // The window commands are disabled first, so the enabled state seen after the update can only
    // come from menubar_update.
    menubar_disablewindowcommands();
    ASSERT_EQ(jmenu_item_getenabled(item), 0);
    menubar_update(v->wind, file);
    EXPECT_EQ(jmenu_item_getenabled(item), 1);
    object_attr_setlong(v->wind, S("hasclose"), 0);
    menubar_update(v->wind, file);
    EXPECT_EQ(jmenu_item_getenabled(item), 0) << "no close box: no Close";
    free_view(v);
    object_free(p);
}

} // namespace

// ---- text in editor windows ----

TEST(TextEditors, AFileOpensInAnEditorAndAMissingOneSaysWhy)
{
    kivtest::ensure_kernel();
    kivtest::TempDir tmp("texted");
    short folder = 0;
    char name[KIV_FILENAME_MAX];
    ASSERT_EQ(path_frompathname((tmp.dir() + "/x").c_str(), &folder, name), 0);
    {
        kivtest::ConsoleMark mark;
        EXPECT_EQ(textfile_readwithmessages("nothere.txt", folder), -1);
        EXPECT_TRUE(mark.has("nothere.txt: can't open, error")) << ::testing::PrintToString(mark.lines());
    }
    const struct {
        const char *file;
        // The bytes in the file and the text the editor should show, in UTF-8. A lone E9 would
        // open a three-byte UTF-8 sequence that never follows, so it is read as Latin-1 and shown
        // as C3 A9.
        std::string bytes, shown;
    } cases[] = {
        {"utf8.txt", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"latin1.txt", "caf\xE9", "caf\xC3\xA9"}, // not UTF-8: read as Latin-1
    };
    for (const auto &c : cases) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // it is read. Binary mode keeps the bytes as given.
        std::ofstream(tmp.dir() + "/" + c.file, std::ios::binary) << c.bytes;
        // The running count of font panel calls before the read; compared as a difference because
        // earlier cases add to it.
        const int calls = kiv_dialogs_test_fontpanel_calls(nullptr, nullptr);
        EXPECT_EQ(textfile_readwithmessages(c.file, folder), 0);
        EXPECT_STREQ(kiv_dialogs_test_editor_title(), c.file);
        EXPECT_EQ(std::string(kiv_dialogs_test_editor_text()), c.shown);
        EXPECT_EQ(kiv_dialogs_test_fontpanel_calls(nullptr, nullptr), calls + 1) << "the font went through the font panel's seam";
    }
}

// ---- the close box ----

namespace {

TEST_F(Jwind, TheCloseBoxOfAWindowWhoseDocumentClosesReadsNothingOfTheFreedWindow)
{
    void *p = named_patcher("boxed");
    View *v = make_view(p);
    void *top = nullptr;
    object_method(v->wind, S("getcomponent"), &top);
    ASSERT_NE(top, nullptr);
    kiv_windows_test_window_press_close(top); // the view's "close" frees the window (ASan watches)
    EXPECT_EQ(v->wind, nullptr);
    // Exactly one close reached the view, and free_view below is given a view whose window is
    // already gone.
    EXPECT_EQ(*v->log, (std::vector<std::string>{"close"}));
    free_view(v);
    object_free(p);
}

} // namespace
