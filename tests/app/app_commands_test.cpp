// The receiver's application commands as a table of cases: new text
// windows, the no-longer-supported table, missing help, the scheduler
// switches with their alert and menu state, the windows of classes that are
// not there yet, opening as text, the web page patcher and relaunching.
#include "app_test_util.h"

#include <kiv/kiv_path.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_sched.h>

#include <kiv/kiv_patcher.h>
#include <kiv/kiv_patchertraversal.h>

#include "app/startup/alert_private.h"
#include "files/dialogs_testing.h"
#include "kiv_test_tempdir.h"
#include "ui/dialogs/text_editors.h"
#include "ui/magnifier/magnifier.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

using namespace apptest;

std::vector<std::string> &alerts()
{
    static std::vector<std::string> a;
    return a;
}

int answer(const kiv_alert_record *r, void *)
{
    alerts().emplace_back(r->message);
    return 1;
}

kiv_atom_long update(const char *command)
{
    kiv_atom_long state = 0;
    return kiv_atom_long(
        reinterpret_cast<intptr_t>(object_method(app(), S("updatecommand"), S(command), &state)));
}

TEST(AppCommands, NewTextWindowsAreNumbered)
{
    kivtest::ensure_kernel();
    send("newtext");
    EXPECT_STREQ(kiv_dialogs_test_editor_title(), "Untitled1");
    send("runtime_newtext");
    EXPECT_STREQ(kiv_dialogs_test_editor_title(), "Untitled2");
}

TEST(AppCommands, PostsOfTheTableAndHelpRows)
{
    kivtest::ensure_kernel();
    const struct Row {
        const char *selector, *words, *posted;
        bool queued; // posted only once the queue runs
    } rows[] = {
        {"newtable", "", "kiv_newtable: no longer supported", false},
        {"openhelp", "x", "no help file found for x", true},
        {"openhelp", "poly~ extra", "no help file found for poly~", true},
        {"showdoc", "", "kiv showdoc needs URL/filename and optional style arg", false},
        {"openweb", "", "kiv showweb needs URL/filename", false},
    };
    for (const Row &r : rows) {
        kivtest::ConsoleMark m;
        send(r.selector, r.words);
        EXPECT_EQ(m.count(r.posted), r.queued ? 0 : 1) << r.selector << " " << r.words;
        qelem_service();
        EXPECT_EQ(m.count(r.posted), 1) << r.selector << " " << r.words;
    }
    // a name that is no file and no address opens nothing
    EXPECT_EQ(reinterpret_cast<intptr_t>(send("showdoc", "nosuchpage")), -1);
}

TEST(AppCommands, StopTwiceAlertsOnceAndOneResumeRunsAgain)
{
    kivtest::ensure_kernel();
    alert_setanswerer(answer, nullptr);
    alerts().clear();
    EXPECT_EQ(update("stopscheduler"), 1);
    send("stopscheduler");
    send("stopscheduler");
    EXPECT_EQ(sched_isstopped(), 1);
    EXPECT_EQ(alerts(), std::vector<std::string>({"Choose Resume to restart the scheduler."}));
    EXPECT_EQ(update("stopscheduler"), 0);
    EXPECT_NE(update("resume"), 0);
    send("resume");
    EXPECT_EQ(sched_isstopped(), 0); // the counter cleared, not lowered by one
    EXPECT_EQ(update("resume"), 0);
    preferences_setchar(S("disableschedstop"), 1);
    EXPECT_EQ(update("stopscheduler"), 0);
    preferences_setchar(S("disableschedstop"), 0);
    alert_setanswerer(nullptr, nullptr);
}

TEST(AppCommands, WindowsOfMissingClassesDoNothing)
{
    kivtest::ensure_kernel();
    // (and the open dialog answers cancelled while dialogs are suppressed)
    dialog_suppress_set(1);
    for (const char *s : {"preferences", "midisetup", "kivwindow", "docintro", "kivindex",
                          "reference", "openunibrowser", "open", "jopen"}) {
        kivtest::ConsoleMark m;
        send(s);
        EXPECT_TRUE(m.lines().empty()) << s;
    }
    dialog_suppress_set(0);
}

TEST(AppCommands, TheMagnifierMessageShowsAndHidesTheOneMagnifier)
{
    kivtest::ensure_kernel();
    kivtest::ConsoleMark m;
    send("magnifier");
    void *first = magnifier_shared();
    ASSERT_NE(first, nullptr);
    send("magnifier");
    EXPECT_EQ(magnifier_shared(), first) << "twice makes one magnifier";
    EXPECT_TRUE(m.lines().empty());
}

TEST(AppCommands, EngineListsTakeEachValueOnceAndOnlyForThisPlatform)
{
    kivtest::ensure_kernel();
    auto values = [] {
        kiv_atom_long n = 0;
        kiv_atom *v = nullptr;
        object_attr_attr_getvalueof(app(), S("glengine"), S("enumvals"), &n, &v);
        std::vector<std::string> out;
        for (kiv_atom_long i = 0; i < n; i++)
            out.emplace_back(atom_getsym(v + i)->name);
        sysmem_freeptr(v);
        return out;
    };
    const size_t before = values().size();
    send("installglengine", "gl9 mac");
    EXPECT_EQ(values().size(), before);
    send("installglengine", "gl9");
    send("installglengine", "gl9");
    ASSERT_EQ(values().size(), before + 1);
    EXPECT_EQ(values().back(), "gl9");
}

TEST(AppCommands, OpenAsTextShowsTheChosenFileInATextWindow)
{
    kivtest::ensure_kernel();
    kivtest::TempDir t{"kivopenastext"};
    t.write("score.kivpat", "{ \"patcher\": { \"boxes\": [] } }");
    kiv_files_test_dialog_answer("score.kivpat", t.id());
    send("openastext");
    kiv_files_test_dialog_answer(nullptr, 0);
    EXPECT_STREQ(kiv_dialogs_test_editor_title(), "score.kivpat");
    EXPECT_STREQ(kiv_dialogs_test_editor_text(), "{ \"patcher\": { \"boxes\": [] } }");
}

TEST(AppCommands, OpenWebMakesALockedPatcherWithTheAddressWhole)
{
    kivtest::ensure_kernel();
    kiv_atom a;
    atom_setsym(&a, S("https://example.org/a page;x=\"1\""));
    void *p = typedmess(app(), S("openweb"), 1, &a);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(ispatcher(p));
    EXPECT_EQ(object_attr_getlong(p, S("locked")), 1);
    EXPECT_EQ(object_attr_getsym(p, S("title")), S("Web Page"));
    kiv_rect r{};
    object_attr_get_rect(p, S("defrect"), &r);
    EXPECT_EQ(r.width, 600.0);
    EXPECT_EQ(r.height, 700.0);
    for (void *box = jpatcher_get_firstobject(p); box; box = jbox_get_nextobject(box)) // at most the web view
        EXPECT_EQ(object_attr_getsym(box, S("url")), atom_getsym(&a));
    freeobject(p);
}

TEST(AppCommands, RelaunchWithoutTheHelperFailsAndStaysRunning)
{
    kivtest::ensure_kernel();
    // the tests have no support folder beside them: nothing is started
    EXPECT_EQ(reinterpret_cast<intptr_t>(send("relaunchkiv")), -1);
}

// The helper waits for the process to end, then starts the program.
TEST(AppCommands, TheRelaunchHelperStartsTheProgramOnceTheProcessHasEnded)
{
    kivtest::TempDir t{"kivrelaunch"};
    const std::string marker = t.dir() + "/started";
    const std::string program = t.write("again.sh", "#!/bin/sh\necho started > '" + marker + "'\n");
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    auto start = [](std::vector<std::string> words) {
        std::vector<char *> argv;
        for (std::string &w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        return pid;
    };
    auto status = [](pid_t pid) {
        int st = 0;
        EXPECT_EQ(waitpid(pid, &st, 0), pid);
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    };
    const pid_t sleeper = start({"/bin/sleep", "0.3"});
    const pid_t helper = start({KIV_TEST_RELAUNCH, program, std::to_string(long(sleeper))});
    usleep(100 * 1000);
    EXPECT_FALSE(std::ifstream(marker).good()) << "started before the process ended";
    EXPECT_EQ(status(sleeper), 0);
    EXPECT_EQ(status(helper), 0);
    EXPECT_TRUE(std::ifstream(marker).good());
    // bad words start nothing
    EXPECT_EQ(status(start({KIV_TEST_RELAUNCH, program, "12x"})), 2);
    EXPECT_EQ(status(start({KIV_TEST_RELAUNCH})), 2);
}

} // namespace
