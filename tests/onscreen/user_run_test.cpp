// A user's run of the program on a real display: kivrt opens a document in
// its window, Ctrl+N twice opens two untitled patchers a cascade step apart,
// a box dragged changes the document, which asks before it closes (Cancel keeps it changed,
// Don't Save closes it), and closing the last window quits. A screenshot of
// each step is kept in userrun-screens/ of the test's folder.
#include <gtest/gtest.h>

#include "x11_session.h"

#include <X11/keysym.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;

// kivrt with a settings and runtime folder of its own, on this display.
class Program {
public:
    Program(const std::string &folder, const std::vector<std::string> &args)
    {
        std::vector<std::string> env;
        for (char **e = environ; *e; e++)
            if (std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0 && std::strncmp(*e, "HOME=", 5) != 0 &&
                std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0)
                env.push_back(*e);
        env.push_back("XDG_CONFIG_HOME=" + folder);
        env.push_back("HOME=" + folder);
        env.push_back("XDG_RUNTIME_DIR=" + folder);
        std::vector<char *> envp;
        for (std::string &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> all{KIVRT_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, (folder + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, (folder + "/err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&pid_, KIVRT_PROGRAM, &fa, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
    }
    ~Program()
    {
        if (pid_ > 0 && !done_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }
    // The exit status once it ended within maxms, else -1.
    int ended(double maxms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(maxms);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                done_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(20000);
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    bool done_ = false;
};

bool wait_for(const std::function<bool()> &done, double maxms = 30000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(maxms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        usleep(20000);
    }
    return true;
}

// The one mapped window of that title, or 0.
unsigned long window(const std::string &title)
{
    const std::vector<unsigned long> w = xsession::windows_titled(title);
    return w.size() == 1 ? w[0] : 0;
}

void ctrl(const char *key)
{
    xsession::key(XK_Control_L, true);
    xsession::type_key(key);
    xsession::key(XK_Control_L, false);
}

void shot(const std::string &folder, int step)
{
    EXPECT_TRUE(xsession::screenshot(folder + "/step" + std::to_string(step) + ".ppm")) << step;
}

std::string read(const std::string &file)
{
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(UserRun, OpenNewTwiceAskOnCloseAndQuitWithTheLastWindow)
{
    ASSERT_TRUE(xsession::open());
    char dir[] = "/tmp/kiv-userrun.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string folder = dir;
    const std::string shots = (fs::current_path() / "userrun-screens").string();
    fs::create_directories(shots);
    std::ofstream(folder + "/userrun.kivpat")
        << "{ \"patcher\" : { \"boxes\" : [ { \"box\" : { \"id\" : \"obj-1\", \"kivclass\" : \"newobj\", "
           "\"patching_rect\" : [ 40.0, 40.0, 40.0, 22.0 ], \"text\" : \"+ 1\" } } ], \"lines\" : [ ] } }";
    Program kivrt(folder, {folder + "/userrun.kivpat"});
    ASSERT_TRUE(kivrt.started());

    // 1. the document's window, titled with its name
    unsigned long doc = 0;
    ASSERT_TRUE(wait_for([&] { return (doc = window("userrun.kivpat")) != 0; }, 60000))
        << read(folder + "/err.txt");
    usleep(300000); // its first paint
    shot(shots, 1);

    // 2. Ctrl+N twice: two untitled patchers, a cascade step apart. A key
    // that reaches a window before the toolkit has settled its focus there
    // is lost, as a person's would be: they press again
    int presses = 0;
    auto new_patcher = [&](unsigned long in, const char *title) {
        unsigned long made = 0;
        for (int attempt = 0; attempt < 3 && !made; attempt++, presses++) {
            xsession::raise(in);
            xsession::focus(in);
            usleep(1000000);
            ctrl("n");
            wait_for([&] { return (made = window(title)) != 0; }, 20000);
        }
        return made;
    };
    const unsigned long u1 = new_patcher(doc, "Untitled1");
    ASSERT_NE(u1, 0u) << read(folder + "/err.txt");
    const unsigned long u2 = new_patcher(u1, "Untitled2");
    ASSERT_NE(u2, 0u) << read(folder + "/err.txt");
    // (a press pressed again may still have been answered late: an extra
    // untitled window then closes with the others at the end)
    std::cout << "[ presses ] " << presses << " for two new patchers\n";
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ASSERT_TRUE(xsession::screen_origin(u1, x1, y1));
    ASSERT_TRUE(xsession::screen_origin(u2, x2, y2));
    EXPECT_EQ(x2 - x1, 25);
    EXPECT_EQ(y2 - y1, 25);
    usleep(300000);
    shot(shots, 2);

    // 3. an edit: the box dragged 60 to the right and 40 down; the title
    // shows the change (the canvas starts below the frame's bar of 24 and
    // the editor's pinned top toolbar of 34)
    // (a press that meets the toolkit before it has settled the window's
    // focus is lost, as a person's would be: they drag again)
    int dx = 0, dy = 0;
    ASSERT_TRUE(xsession::screen_origin(doc, dx, dy));
    const int bx = dx + 40 + 20, by = dy + 24 + 34 + 40 + 11;
    bool marked = false;
    for (int attempt = 0; attempt < 3 && !marked; attempt++) {
        xsession::raise(doc);
        xsession::focus(doc);
        usleep(attempt ? 1000000 : 100000);
        xsession::move_pointer(bx, by);
        usleep(100000);
        xsession::press(1);
        for (int i = 1; i <= 10; i++) {
            xsession::move_pointer(bx + 6 * i, by + 4 * i);
            usleep(20000);
        }
        xsession::release(1);
        marked = wait_for([&] { return window("userrun.kivpat*") == doc; }, 6000);
    }
    ASSERT_TRUE(marked) << xsession::title(doc);
    usleep(300000);
    shot(shots, 3);

    // 4. asked to close: the question comes up; Cancel keeps the window and
    // its mark
    // (a request that meets the toolkit busy with the drag's end is asked again)
    auto asked = [&] {
        unsigned long a = 0;
        for (int attempt = 0; attempt < 2 && !a; attempt++) {
            xsession::ask_to_close(doc);
            wait_for([&] { return (a = window("Kiv")) != 0; }, 8000);
        }
        return a;
    };
    // the answer's key, pressed again while the question is still up (a key
    // that comes before the question window has the focus is lost)
    auto answer = [&](unsigned long alert, const char *key) {
        for (int attempt = 0; attempt < 3 && window("Kiv") == alert; attempt++) {
            xsession::focus(alert);
            usleep(500000);
            xsession::type_key(key);
            wait_for([&] { return window("Kiv") != alert; }, 5000);
        }
        return window("Kiv") != alert;
    };
    unsigned long alert = asked();
    ASSERT_NE(alert, 0u) << xsession::title(doc);
    usleep(300000);
    shot(shots, 4);
    ASSERT_TRUE(answer(alert, "Escape"));
    usleep(300000);
    EXPECT_EQ(window("userrun.kivpat*"), doc) << "Cancel keeps the changed document";
    shot(shots, 5);

    // 5. asked again, Don't Save (its key "n") closes it
    alert = asked();
    ASSERT_NE(alert, 0u) << xsession::title(doc);
    ASSERT_TRUE(answer(alert, "n"));
    ASSERT_TRUE(wait_for([&] { return window("userrun.kivpat*") == 0 && window("Kiv") == 0; }, 10000));
    EXPECT_NE(window("Untitled1"), 0u);
    shot(shots, 6);

    // 6. the clean untitled windows close unasked; the last one quits
    for (int n = 3; n <= 4; n++)
        if (const unsigned long extra = window("Untitled" + std::to_string(n))) {
            xsession::ask_to_close(extra);
            wait_for([&] { return window("Untitled" + std::to_string(n)) == 0; }, 10000);
        }
    xsession::ask_to_close(u2);
    ASSERT_TRUE(wait_for([&] { return window("Untitled2") == 0; }, 10000));
    EXPECT_EQ(kivrt.ended(300), -1) << "one window is still open";
    xsession::ask_to_close(u1);
    EXPECT_EQ(kivrt.ended(30000), 0) << read(folder + "/err.txt");
    shot(shots, 7);
    fs::remove_all(folder);
}

} // namespace
