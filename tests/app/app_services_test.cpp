// The application services beside the receiver "kivapplication": calls
// scheduled on objects freed at once never run ("testschedulepurge"), a
// file shown in the file browser ("reveal": the outside "workspace" class,
// else the desktop's opener on its folder, a warning when it is missing; a
// collective's file found only while a patcher loads from it),
// files put into and taken out of the path cache, and the hidden event
// window, whose messages are handled from the message loop.
#include "app_test_util.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_sched.h>

#include "../collectives/coll_test_util.h"
#include "../files/files_test_util.h"
#include "app/startup/app_startup.h"
#include "kiv_test_patcher.h"
#include "ui/floating/floating_testing.h"
#include "ui/floating/fontpanel.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

using namespace apptest;

namespace {

std::string read_all(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool found(const std::string &name)
{
    char file[KIV_PATH_MAX];
    std::snprintf(file, sizeof file, "%s", name.c_str());
    short path = 0;
    kiv_uint32 type = 0;
    return locatefile_extended(file, &path, &type, nullptr, 0) == 0;
}

struct Services : ::testing::Test {
    filestest::TempDir dir;
    void SetUp() override
    {
        kivtest::ensure_kernel();
        app_startreceiver();
        ASSERT_NE(app_kivapplication(), nullptr);
        path_clearsearchpath();
    }
    void TearDown() override
    {
        locatefile_setsearchformissing(1);
        path_clearsearchpath();
    }
};

// The four scheduled calls are withdrawn with their strings: a scheduler
// run past the last of them runs no clock and nothing is posted.
TEST_F(Services, TestschedulepurgeRunsNoCallOfAFreedTarget)
{
    kiv_scheduler *own = scheduler_new();
    ASSERT_NE(own, nullptr);
    kiv_scheduler *was = scheduler_set(own);
    kivtest::ConsoleMark mark;
    send("testschedulepurge");
    EXPECT_EQ(scheduler_run(own, 4000000), 0);
    mainthread_pump_run(20);
    scheduler_set(was);
    EXPECT_TRUE(mark.lines().empty()) << ::testing::PrintToString(mark.lines());
    freeobject(own);
}

struct Revealed {
    kiv_object ob;
};
kiv_class *g_workspace_class = nullptr;
short g_revealed_path = 0;
std::string g_revealed_name;
int g_revealed = 0;

void *revealed_new()
{
    return object_alloc(g_workspace_class);
}

void *revealed_in_finder(Revealed *, void *path, const char *name)
{
    g_revealed_path = short(reinterpret_cast<kiv_ptr_int>(path));
    g_revealed_name = name ? name : "";
    g_revealed++;
    return nullptr;
}

// The outside "workspace" class, registered once.
void register_workspace()
{
    if (class_getifloaded(S("nobox"), S("workspace")))
        return;
    g_workspace_class = class_new("workspace", kmeth(revealed_new), nullptr, sizeof(Revealed), nullptr, 0);
    class_addmethod(g_workspace_class, kmeth(revealed_in_finder), "revealinfinder", KIV_A_CANT, 0);
    ASSERT_EQ(class_register(S("nobox"), g_workspace_class), 0);
}

// A missing file is named in a warning; a found one is shown by the desktop's
// opener on its folder until an outside "workspace" class is registered,
// then by that class, with the folder's path id and the file's name.
TEST_F(Services, RevealShowsTheFileOrSaysItIsMissing)
{
    {
        kivtest::ConsoleMark mark;
        send("reveal", "apptest_nowhere.txt");
        EXPECT_EQ(mark.count("Could not locate file at path apptest_nowhere.txt"), 1)
            << ::testing::PrintToString(mark.lines());
    }
    dir.write("shown/apptest_shown.txt", "here");
    ASSERT_EQ(path_addpath(dir.id("shown"), 0, 0), 0);

    // the desktop's opener: a stand-in first on the PATH writes what it was given
    const std::string log = dir.dir() + "/opened";
    dir.write("bin/xdg-open", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + log + ".part' && mv '" + log +
                                  ".part' '" + log + "'\n");
    ASSERT_EQ(chmod((dir.dir() + "/bin/xdg-open").c_str(), 0755), 0);
    const char *was = std::getenv("PATH");
    const std::string saved = was ? was : "";
    setenv("PATH", (dir.dir() + "/bin:" + saved).c_str(), 1);
    {
        kivtest::ConsoleMark mark;
        send("reveal", "apptest_shown.txt");
        for (int i = 0; i < 500 && read_all(log).empty(); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(read_all(log), "1|" + dir.dir() + "/shown|");
        EXPECT_TRUE(mark.lines().empty()) << ::testing::PrintToString(mark.lines());
    }
    setenv("PATH", saved.c_str(), 1);

    register_workspace();
    send("reveal", "apptest_shown.txt");
    EXPECT_EQ(g_revealed, 1);
    EXPECT_EQ(g_revealed_path, dir.id("shown"));
    EXPECT_EQ(g_revealed_name, "apptest_shown.txt");
}

// A patcher being loaded from a collective's volume, as the loader makes its
// boxes.
struct LoadingFrom {
    void *patcher;
    explicit LoadingFrom(short volume)
    {
        patcher = kivtest::new_patcher();
        object_method(patcher, S("filename"), const_cast<char *>("host.kivpat"),
                      reinterpret_cast<void *>(kiv_atom_long(volume)));
        eventcontext_begin(KIV_EVENTCONTEXT_COLLECTIVE, 0, 0, patcher);
    }
    ~LoadingFrom()
    {
        eventcontext_end();
        freeobject(patcher);
    }
};

// The collectives answer a name only while a patcher loads from one of them.
// Outside a load a file held only by an open collective is missing, and a
// file of the same name on the search path is the one shown. During the load
// the collective's entry is found first; it has no folder to show, so the
// warning is given and the search path's file is not shown.
TEST_F(Services, RevealFindsAFileOfACollectiveOnlyDuringItsLoad)
{
    colltest::start();
    register_workspace();
    dir.write("disk/apptest_both.txt", "on disk");
    ASSERT_EQ(path_addpath(dir.id("disk"), 0, 0), 0);
    kiv_xpcoll *x = colltest::open_bytes(colltest::build({{"apptest_packed.txt", "TEXT", "packed"},
                                                          {"apptest_both.txt", "TEXT", "packed too"}}));
    ASSERT_NE(x, nullptr);
    const short vol = xpcoll_getvol(x);

    auto located = [](const char *name) {
        char file[KIV_PATH_MAX];
        std::snprintf(file, sizeof file, "%s", name);
        short path = 0;
        kiv_uint32 type = 0;
        return locatefile_extended(file, &path, &type, nullptr, 0) == 0 ? path : short(0);
    };
    struct Case {
        const char *name;
        bool loading;
        short found_in; // 0: not found; -1: the disk folder
        bool shown;
    } cases[] = {
        {"apptest_packed.txt", false, 0, false},
        {"apptest_both.txt", false, -1, true},
        {"apptest_packed.txt", true, vol, false},
        {"apptest_both.txt", true, vol, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.loading ? " during the load" : " outside a load"));
        std::unique_ptr<LoadingFrom> load;
        if (c.loading)
            load = std::make_unique<LoadingFrom>(vol);
        EXPECT_EQ(located(c.name), c.found_in == -1 ? dir.id("disk") : c.found_in);
        const int before = g_revealed;
        kivtest::ConsoleMark mark;
        send("reveal", c.name);
        EXPECT_EQ(g_revealed, before + (c.shown ? 1 : 0));
        EXPECT_EQ(mark.count(std::string("Could not locate file at path ") + c.name), c.shown ? 0 : 1)
            << ::testing::PrintToString(mark.lines());
        if (c.shown) {
            EXPECT_EQ(g_revealed_path, dir.id("disk"));
            EXPECT_EQ(g_revealed_name, c.name);
        }
    }
    freeobject(x);
}

// The two messages hand a full name to the path cache: a file written into
// a search-path folder after it was read is found only once it is added,
// and no longer once it is taken out.
TEST_F(Services, FilesAreAddedToAndTakenOutOfThePathCache)
{
    dir.sub("cached");
    ASSERT_EQ(path_addpath(dir.id("cached"), 0, 0), 0);
    locatefile_setsearchformissing(0); // only the cache answers
    const std::string full = dir.write("cached/apptest_late.txt", "late");
    EXPECT_FALSE(found("apptest_late.txt"));
    send("addfiletosearchpath", full);
    EXPECT_TRUE(found("apptest_late.txt"));
    send("removefilefromsearchpath", full);
    EXPECT_FALSE(found("apptest_late.txt"));
}

// The receiver has its event window: the font panel asked of it opens from
// the message loop, not inside the caller; other messages do nothing.
// Destroyed, it takes nothing; changing the event interval makes it again.
TEST_F(Services, TheEventWindowHandlesItsMessagesFromTheLoop)
{
    {
        kivtest::ConsoleMark mark;
        const int before = kiv_floating_test_choosefont_calls();
        ASSERT_EQ(eventwindow_postmessage(1035), 0);
        ASSERT_EQ(eventwindow_postmessage(1034), 0);
        EXPECT_EQ(kiv_floating_test_choosefont_calls(), before) << "not inside the caller";
        mainthread_toolkit_run(100);
        EXPECT_EQ(kiv_floating_test_choosefont_calls(), before + 1);
        EXPECT_NE(fontpanel_getpanel(), nullptr);
        EXPECT_TRUE(mark.lines().empty());
    }
    eventwindow_destroy(app_kivapplication());
    EXPECT_NE(eventwindow_postmessage(1035), 0);
    eventwindow_update(app_kivapplication());
    EXPECT_EQ(eventwindow_postmessage(1034), 0);
    eventwindow_destroy(app_kivapplication());
    void *k = gensym("kiv")->thing;
    const kiv_atom_long interval = object_attr_getlong(k, S("eventinterval"));
    object_attr_setlong(k, S("eventinterval"), interval + 1);
    EXPECT_EQ(mainthread_pump_getinterval(), double(interval + 1));
    EXPECT_EQ(eventwindow_postmessage(1034), 0) << "made again";
    object_attr_setlong(k, S("eventinterval"), interval);
    mainthread_toolkit_run(20);
}

} // namespace
