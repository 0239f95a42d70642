// The receiver "kivapplication" and the quit request: nested loops need one
// "quit" each, a quit without force outside any loop does nothing, a changed
// document in a window is asked about (through the window class's
// "closeall") and a cancel keeps the program running.
#include "app_test_util.h"
#include "../windows/jwind_test_util.h"

#include <kiv/kiv_alert.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_sched.h>

#include "app/startup/alert_private.h"
#include "app/startup/app_startup.h"
#include "patcher/kivworkspace.h"

#include <algorithm>
#include <functional>

namespace {

using apptest::S;

class Quit : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        app_startreceiver();
        ASSERT_NE(app_kivapplication(), nullptr);
    }
};

void quit(long force)
{
    object_method(app_kivapplication(), S("quit"), reinterpret_cast<void *>(force));
}

TEST_F(Quit, TwoNestedRunsNeedTwoQuitsAndNoForceOutsideARunDoesNothing)
{
    std::vector<std::string> log;
    auto post = [](std::function<void()> f) {
        app_postmessage(
            [](void *arg) {
                auto *fn = static_cast<std::function<void()> *>(arg);
                (*fn)();
                delete fn;
            },
            new std::function<void()>(std::move(f)));
    };
    post([&] {
        log.push_back("outer run");
        object_method(app_kivapplication(), S("run"));
        log.push_back("outer returned");
    });
    post([&] {
        log.push_back("inner run");
        object_method(app_kivapplication(), S("run"));
        log.push_back("inner returned");
    });
    post([&] {
        log.push_back("quit");
        quit(0);
    });
    post([&] {
        log.push_back("quit");
        quit(0);
    });
    // the toolkit's loop does not always see a stop asked from inside a
    // message that ran nested loops, so the loop runs for a fixed time
    mainthread_toolkit_run(1500);
    // the inner loop may take both quits in one of its slices; either way
    // the outer run returns only after the second
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[0], "outer run");
    EXPECT_EQ(log[1], "inner run");
    EXPECT_EQ(log[2], "quit");
    EXPECT_EQ(log[5], "outer returned");
    EXPECT_LT(std::find(log.begin(), log.end(), std::string("inner returned")) - log.begin(), 5);
    // outside any run: no force, nothing
    quit(0);
    EXPECT_EQ(app_quitasked(), 0);
}

struct Answers {
    int answer = 3;
    std::vector<std::string> asked;
};

int answer(const kiv_alert_record *r, void *arg)
{
    auto *a = static_cast<Answers *>(arg);
    a->asked.push_back(r->message);
    return a->answer;
}

char quitting()
{
    return char(object_attr_getchar(gensym("kiv")->thing, S("quitting")));
}

TEST_F(Quit, AChangedDocumentIsAskedAboutAndCancelKeepsTheProgramRunning)
{
    Answers a;
    alert_setanswerer(answer, &a);
    void *clean = jpatcher_new_untitled();
    void *changed = jpatcher_new_untitled();
    ASSERT_TRUE(clean && changed);
    jwtest::View *vclean = jwtest::make_view(clean), *vchanged = jwtest::make_view(changed);
    object_method(changed, S("dirty"));
    ASSERT_EQ(jpatcher_get_dirty(changed), 1);
    ASSERT_EQ(jpatcher_findparentpatcher(changed), nullptr);
    const int committed = app_quitcommitted();
    EXPECT_EQ(app_tryquit(), 0);
    ASSERT_EQ(a.asked.size(), 1u); // the clean one is not asked about
    EXPECT_EQ(a.asked[0].rfind("Save changes to", 0), 0u) << a.asked[0];
    EXPECT_EQ(quitting(), 0);
    EXPECT_EQ(app_quitrefused(), 1);
    EXPECT_EQ(app_quitcommitted(), committed);
    EXPECT_EQ(jpatcher_get_dirty(changed), 1);
    // "Save" of a document with no file cannot be done headless: still running
    a.answer = 1;
    EXPECT_EQ(app_tryquit(), 0);
    EXPECT_EQ(quitting(), 0);
    // a second request works: "don't save" goes on and the quit is committed
    a.answer = 2;
    EXPECT_EQ(app_tryquit(), 1);
    EXPECT_EQ(a.asked.size(), 3u);
    EXPECT_EQ(quitting(), 1);
    EXPECT_EQ(app_quitcommitted(), committed + 1);
    EXPECT_EQ(app_quitrefused(), 0);
    EXPECT_EQ(app_quitasked(), 1); // "quit" with force reached the receiver
    // the forced quit asks nothing
    app_forcequit();
    EXPECT_EQ(a.asked.size(), 3u);
    EXPECT_EQ(app_quitcommitted(), committed + 2);
    EXPECT_EQ(vchanged->wind, nullptr) << "its window closed";
    alert_setanswerer(nullptr, nullptr);
    jwtest::free_view(vclean);
    jwtest::free_view(vchanged);
    freeobject(clean);
    freeobject(changed);
}

// A changed patcher without a window (made by code, or opened headless) is
// asked about after the windows, once; one with a window only through it.
TEST_F(Quit, AChangedPatcherWithoutAWindowIsAskedAfterTheWindows)
{
    Answers a;
    alert_setanswerer(answer, &a);
    // made by code and never shown (a new untitled patcher comes shown)
    void *windowless = object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr);
    void *shown = jpatcher_new_untitled();
    jwtest::View *view = jwtest::make_view(shown);
    object_method(windowless, S("dirty"));
    object_method(shown, S("dirty"));
    a.answer = 3;
    EXPECT_EQ(app_tryquit(), 0);
    ASSERT_EQ(a.asked.size(), 1u) << "the window is asked first and its Cancel ends the quit";
    // the window's question names the document without quotes
    EXPECT_EQ(a.asked[0].rfind("Save changes to Untitled", 0), 0u) << a.asked[0];
    EXPECT_EQ(a.asked[0].find('"'), std::string::npos) << a.asked[0];
    a.answer = 2;
    const int committed = app_quitcommitted();
    EXPECT_EQ(app_tryquit(), 1);
    ASSERT_EQ(a.asked.size(), 3u);
    EXPECT_EQ(a.asked[2], "Save changes to \"Untitled\" before closing?");
    EXPECT_EQ(app_quitcommitted(), committed + 1);
    alert_setanswerer(nullptr, nullptr);
    jwtest::free_view(view);
    freeobject(shown);
    freeobject(windowless);
}

// While the documents are asked about, the workspace holds its quit snapshot
// (its flag raised, a copy of its dictionary); it lets go of it when the
// person cancels and when the quit goes on.
TEST_F(Quit, TheWorkspaceKeepsItsQuitSnapshotOnlyWhileTheDocumentsAreAsked)
{
    kiv_workspace *w = kivworkspace_get();
    ASSERT_NE(w, nullptr);
    kivworkspace_setdata(w, S("apptest_doc"), dictionary_new());
    struct Seen {
        int answer = 3;
        std::vector<std::string> states;
    } seen;
    alert_setanswerer(
        [](const kiv_alert_record *, void *arg) {
            auto *s = static_cast<Seen *>(arg);
            kiv_workspace *ws = kivworkspace_get();
            const bool copied = ws->snapshot && dictionary_hasentry(ws->snapshot, kivworkspace_datakey(S("apptest_doc")));
            s->states.push_back(std::to_string(ws->quitting) + (copied ? " with a copy" : " without"));
            return s->answer;
        },
        &seen);
    void *changed = jpatcher_new_untitled();
    ASSERT_NE(changed, nullptr);
    jwtest::View *view = jwtest::make_view(changed);
    object_method(changed, S("dirty"));
    for (int answer : {3, 2}) {
        SCOPED_TRACE(answer == 3 ? "cancelled" : "committed");
        seen.answer = answer;
        seen.states.clear();
        EXPECT_EQ(app_tryquit(), answer == 3 ? 0 : 1);
        EXPECT_EQ(seen.states, (std::vector<std::string>{"1 with a copy"}));
        EXPECT_EQ(w->quitting, 0);
        EXPECT_EQ(w->snapshot, nullptr);
    }
    alert_setanswerer(nullptr, nullptr);
    kivworkspace_deletedata(w, S("apptest_doc"));
    jwtest::free_view(view);
    freeobject(changed);
}

TEST_F(Quit, ChangingTheEventIntervalOfKivChangesThePumpsInterval)
{
    const double before = mainthread_pump_getinterval();
    object_attr_setlong(gensym("kiv")->thing, S("eventinterval"), 7);
    EXPECT_EQ(mainthread_pump_getinterval(), 7.0);
    object_attr_setlong(gensym("kiv")->thing, S("eventinterval"), kiv_atom_long(before));
}

} // namespace
