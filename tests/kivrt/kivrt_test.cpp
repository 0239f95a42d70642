// kivrt without a display: it opens and runs the documents it is given,
// writes every console line as the console's text shows it as the line is
// posted (into pipes here), runs until an interrupt or terminate signal asks
// it to quit and then quits with every line out, with status 0, or 1 when a
// document could not be opened (the others still open and run).
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

// Runs the real kivrt program as a child process and judges it from outside, by its output lines,
// its exit status and the files it leaves. A test starts a Program, waits until the lines it needs
// have arrived, sends a signal, and calls finish(), which collects the remaining output and the
// status. Checks that a line is absent come after finish(), when no more output can follow. Each
// Program has a temporary settings folder that is deleted with it, and Install adds a private copy
// of the program for tests that change what lies beside it.
extern char **environ;

namespace {

// A running kivrt with its two output streams on pipes and a settings
// folder of its own.
class Program {
public:
    // runtime: the folder of the single-instance socket (by default its
    // settings folder, so that programs of different tests never meet);
    // display: the DISPLAY it is given (none by default, whatever the test has).
    explicit Program(const std::vector<std::string> &args, const std::string &cwd = "",
                     const std::string &program = KIVRT_PROGRAM, const std::string &runtime = "",
                     const std::string &display = "")
    {
        // mkdtemp() writes the final name over the X characters, so this has to be a writable
        // array.
        char dir[] = "/tmp/kivrt-config.XXXXXX";
        if (mkdtemp(dir))
            config_ = dir;
        std::vector<std::string> env;
        // Passes on the test's environment without the four variables that are set below. The
        // equals sign is part of each comparison, so a variable whose name merely starts with HOME
        // is kept.
        for (char **e = environ; *e; e++)
            if (std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0 && std::strncmp(*e, "HOME=", 5) != 0 &&
                std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0 && std::strncmp(*e, "DISPLAY=", 8) != 0)
                env.push_back(*e);
        if (!display.empty())
            env.push_back("DISPLAY=" + display);
        env.push_back("XDG_CONFIG_HOME=" + config_);
        env.push_back("HOME=" + config_);
        env.push_back("XDG_RUNTIME_DIR=" + (runtime.empty() ? config_ : runtime));
        // Holds pointers into the strings of env, so env must not change from here until the
        // spawn.
        std::vector<char *> envp;
        for (std::string &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        int out[2], err[2];
        // On this early return pid_ is still -1, and started() reports false.
        if (pipe(out) != 0 || pipe(err) != 0)
            return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // These actions run in the child, in the order added: the write ends become its standard
        // output and error, then it closes the read ends.
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_adddup2(&fa, err[1], 2);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        posix_spawn_file_actions_addclose(&fa, err[0]);
        // Changes the folder in the child alone; the test process stays where it is.
        if (!cwd.empty())
            posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
        // The program's path comes first because a program expects its own name as argument 0.
        std::vector<std::string> all{program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        // The parent must give up its copies of the write ends. While one is open the pipe never
        // reports its end, and finish() would wait forever.
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    // Cleans up after a test that left early through a failed ASSERT. SIGKILL also ends a stopped
    // child, and waitpid() reaps it before its settings folder is removed. After done_ the process
    // is already reaped and its number may belong to another, so no signal is sent.
    ~Program()
    {
        if (pid_ > 0 && !done_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(out_);
        close(err_);
        if (!config_.empty())
            std::filesystem::remove_all(config_);
    }
    bool started() const { return pid_ > 0; }
    // The settings folder the program uses.
    std::string settings() const { return config_ + "/Kiv"; }

    // Reads standard output until it holds every wanted line (true), or the
    // program ends first (false). The long limit only guards a broken run.
    bool wait_for(const std::vector<std::string> &wanted)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // Asks only whether the lines are present, not in which order or how often; tests that
        // care look at out() afterwards.
        while (!has_all(wanted)) {
            // A read waits at most a second, so the limit is looked at regularly even when the
            // program stays silent.
            if (std::chrono::steady_clock::now() > limit || !read_some(1000))
                return has_all(wanted);
        }
        return true;
    }
    void signal(int sig) { kill(pid_, sig); }
    std::string runtime() const { return config_; }
    // Whether the program has not ended yet.
    bool alive()
    {
        int status = 0;
        // With WNOHANG, waitpid() returns 0 at once for a child that is still running and leaves
        // it unreaped.
        if (done_ || waitpid(pid_, &status, WNOHANG) == 0)
            return !done_;
        done_ = true;
        return false;
    }
    // Waits for the end and reads what is left; the exit status, or -1.
    int finish()
    {
        // Reads both streams to their end before waiting. In the other order, a child blocked on a
        // full pipe could not exit and the two would wait for each other.
        while (read_some(-1)) {
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        // Keeps the destructor from signalling a process number that is no longer this child's. A
        // child ended by an unhandled SIGTERM would give 128 + 15 = 143, so an expected 0 also
        // shows that the program handled the signal itself.
        done_ = true;
        // a signal's end reads as the shell shows it: 128 + the signal
        return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    }
    std::vector<std::string> out() const { return split(out_text_); }
    std::vector<std::string> err() const { return split(err_text_); }

private:
    // Returns complete lines only. Text after the last newline is left out, so a half-read "sum:
    // 4" can't be taken for a line; empty lines are kept.
    static std::vector<std::string> split(const std::string &t)
    {
        std::vector<std::string> v;
        size_t at = 0;
        for (size_t nl; (nl = t.find('\n', at)) != std::string::npos; at = nl + 1)
            v.push_back(t.substr(at, nl - at));
        return v;
    }
    bool has_all(const std::vector<std::string> &wanted) const
    {
        std::vector<std::string> lines = out();
        for (const std::string &w : wanted)
            if (std::find(lines.begin(), lines.end(), w) == lines.end())
                return false;
        return true;
    }
    // False once both streams are at their end.
    bool read_some(int ms)
    {
        // Watches both streams at once, so the child can't stall on a full error pipe while the
        // test waits for standard output.
        pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        int open = (out_open_ ? 1 : 0) + (err_open_ ? 1 : 0);
        if (open == 0)
            return false;
        // poll() skips a negative descriptor. A pipe at its end would be reported as ready every
        // time and turn the wait into a busy loop.
        if (!out_open_)
            fds[0].fd = -1;
        if (!err_open_)
            fds[1].fd = -1;
        // A timeout or an interrupted wait is not the end of the streams, so the caller may try
        // again.
        if (poll(fds, 2, ms) <= 0)
            return true;
        char buf[4096];
        for (int i = 0; i < 2; i++) {
            // A closed pipe may report POLLHUP without POLLIN. Reading it still returns any
            // buffered data first, and then 0, which marks the stream as ended.
            if (!(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0)
                (i == 0 ? out_text_ : err_text_).append(buf, size_t(n));
            else
                (i == 0 ? out_open_ : err_open_) = false;
        }
        return out_open_ || err_open_;
    }

    std::string config_;
    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    // The streams and the process end separately: the first two flags follow read(), done_ follows
    // waitpid().
    bool out_open_ = true, err_open_ = true, done_ = false;
    std::string out_text_, err_text_;
};

bool has_line(const std::vector<std::string> &lines, const std::string &line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string example(const char *name)
{
    return std::string(KIV_EXAMPLES) + "/" + name;
}

TEST(Kivrt, EveryExamplePrintsItsLinesAsTheyHappenAndQuitsOnAnInterrupt)
{
    struct Case {
        const char *file;
        std::vector<std::string> lines;
    } cases[] = {
        {"hello.kivpat", {"sum: 42", "greeting: hello world"}},
        {"squares.kivpat", {"squares: 25", "verdict: big"}},
        {"countdown.kivpat", {"count: 5", "count: 4", "count: 3", "count: 2", "count: 1"}},
        {"subpatcher.kivpat", {"doubled: 42"}},
        {"routing.kivpat", {"sum: 7", "product: 12"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        Program p({example(c.file)});
        ASSERT_TRUE(p.started());
        // the lines are out while the program still runs
        ASSERT_TRUE(p.wait_for(c.lines)) << ::testing::PrintToString(p.out()) << ::testing::PrintToString(p.err());
        // Sent only after the lines were seen, so the output can't be a product of quitting.
        p.signal(SIGINT);
        EXPECT_EQ(p.finish(), 0);
        EXPECT_TRUE(p.err().empty()) << ::testing::PrintToString(p.err());
        std::vector<std::string> out = p.out();
        // in the order they were posted (the MIDI drivers' one line about
        // the system's ports aside)
        std::vector<std::string> printed;
        // Starts at the second line, leaving out the start-up line that comes before the
        // documents' own.
        for (auto it = out.begin() + 1; it != out.end(); ++it)
            if (it->rfind("midi_mme: ", 0) != 0)
                printed.push_back(*it);
        // Only the countdown is compared as a whole list, which fixes order and number of lines.
        // For the other examples, the wait above has shown that the lines are present.
        if (std::string(c.file) == "countdown.kivpat") {
            EXPECT_EQ(printed, c.lines);
        }
    }
}

TEST(Kivrt, ATerminateSignalQuitsTooAndEveryLineIsOut)
{
    Program p({example("countdown.kivpat")});
    ASSERT_TRUE(p.wait_for({"count: 1"}));
    p.signal(SIGTERM);
    EXPECT_EQ(p.finish(), 0);
    std::vector<std::string> out = p.out();
    // The driver lines go first, because the checks below rely on what is at the front and the
    // back.
    out.erase(std::remove_if(out.begin(), out.end(), [](const std::string &l) { return l.rfind("midi_mme: ", 0) == 0; }),
              out.end());
    EXPECT_EQ(out.front(), "Kiv runtime started");
    // With the countdown's final line still last, quitting has neither lost a line nor added one.
    EXPECT_EQ(out.back(), "count: 1");
}

TEST(Kivrt, QuittingSavesThePreferences)
{
    Program p({example("countdown.kivpat")});
    ASSERT_TRUE(p.wait_for({"count: 1"}));
    p.signal(SIGTERM);
    EXPECT_EQ(p.finish(), 0);
    // Read after finish(), when the program has ended, and while p still exists, since its
    // destructor deletes the settings folder.
    std::ifstream in(p.settings() + "/kivpreferences.kivpref");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Compared as text, so the spaces around the colon are part of what is expected.
    EXPECT_NE(text.find("\"wiggletime\" : 350"), std::string::npos) << text;
}

TEST(Kivrt, ADocumentThatCannotBeFoundIsReportedAndTheOthersStillRun)
{
    // The missing document comes first, so the second one opens only if the failure doesn't end
    // the run.
    Program p({"/nonexistent/folder/nothing.kivpat", example("hello.kivpat")});
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.wait_for({"Kiv runtime started", "sum: 42"})) << ::testing::PrintToString(p.err());
    p.signal(SIGINT);
    EXPECT_NE(p.finish(), 0); // the failed document still shows in the status
    ASSERT_FALSE(p.err().empty());
    EXPECT_EQ(p.err().front(), "error: Kiv: unable to open /nonexistent/folder/nothing.kivpat");
}

TEST(Kivrt, ADocumentThatCannotBeOpenedIsReportedWithItsReasonAndNeverBlocks)
{
    char dir[] = "/tmp/kivrt.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // mkdtemp() creates the folder for its owner alone.
    ASSERT_EQ(chmod(dir, 0755), 0); // entered by the unprivileged run too
    const std::string d = dir;
    // Opening a fifo for reading normally blocks until a writer appears, and here none ever does.
    // A program that simply opened it would hang.
    ASSERT_EQ(mkfifo((d + "/fifo.kivpat").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((d + "/folder.kivpat").c_str(), 0755), 0);
    // Each link names the other, so following them never reaches a file. The targets are relative
    // to the folder the links are in.
    ASSERT_EQ(symlink("loop2.kivpat", (d + "/loop1.kivpat").c_str()), 0);
    ASSERT_EQ(symlink("loop1.kivpat", (d + "/loop2.kivpat").c_str()), 0);
    std::ifstream in(example("hello.kivpat"));
    // The contents are those of a working example, which leaves the file mode as the one reason to
    // fail. The temporary stream closes at the end of this statement, before the mode is taken
    // away.
    std::ofstream(d + "/closed.kivpat") << in.rdbuf();
    ASSERT_EQ(chmod((d + "/closed.kivpat").c_str(), 0), 0);
    struct Case {
        const char *name, *reason;
    } cases[] = {
        {"fifo.kivpat", "not a regular file"},
        {"folder.kivpat", "Is a directory"},
        {"loop1.kivpat", "Too many levels of symbolic links"},
        {"closed.kivpat", "Permission denied"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = d + "/" + c.name;
        // the super-user reads any file: the unreadable one is tried as nobody
        const bool drop = geteuid() == 0 && std::string(c.name) == "closed.kivpat";
        // Without setpriv the super-user can't produce this failure, so the case is passed over.
        if (drop && access("/usr/bin/setpriv", X_OK) != 0)
            continue;
        std::vector<std::string> args{file, example("hello.kivpat")};
        // Put in front of the documents, so that setpriv gets its own options up to the double
        // dash and then kivrt with the two files. setpriv replaces itself with that command, so
        // the signal below reaches kivrt under the same process number.
        if (drop)
            args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", "--", KIVRT_PROGRAM});
        Program p(args, "", drop ? "/usr/bin/setpriv" : KIVRT_PROGRAM);
        ASSERT_TRUE(p.started());
        // the document after it still opens: the bad one held nothing up
        ASSERT_TRUE(p.wait_for({"Kiv runtime started", "sum: 42"})) << ::testing::PrintToString(p.err());
        p.signal(SIGINT);
        EXPECT_EQ(p.finish(), 1);
        EXPECT_TRUE(has_line(p.err(), "error: Kiv: unable to open " + file + ": " + c.reason))
            << ::testing::PrintToString(p.err());
    }
    std::filesystem::remove_all(d);
}

TEST(Kivrt, WithNoDocumentItRunsUntilAskedToQuit)
{
    // No arguments at all, so only the signal ends this run.
    Program p({});
    ASSERT_TRUE(p.wait_for({"Kiv runtime started"}));
    p.signal(SIGTERM);
    EXPECT_EQ(p.finish(), 0);
    EXPECT_TRUE(p.err().empty()) << ::testing::PrintToString(p.err());
    EXPECT_TRUE(std::filesystem::exists(p.settings() + "/kivpreferences.kivpref"));
}

TEST(Kivrt, ErrorsGoToTheErrorStreamUnderTheirName)
{
    char dir[] = "/tmp/kivrt.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/broken.kivpat";
    // Well-formed, but its one box names an object that doesn't exist: the document opens and the
    // box reports an error.
    std::ofstream(file) << "{ \"patcher\" : { \"boxes\" : [ { \"box\" : { \"id\" : \"obj-1\", \"kivclass\" : \"newobj\", "
                           "\"patching_rect\" : [ 10.0, 10.0, 60.0, 22.0 ], \"text\" : \"nosuchthing 1\" } } ], "
                           "\"lines\" : [ ] } }";
    const std::string bad = std::string(dir) + "/bad.kivpat";
    // Breaks off in the middle of an array, so the document can't be read at all.
    std::ofstream(bad) << "{ \"patcher\" : [ 1, 2 ";
    Program p({file, bad});
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.wait_for({"Kiv runtime started"}));
    p.signal(SIGINT);
    // Status 1 comes from the unreadable document; both errors appear on the error stream.
    EXPECT_EQ(p.finish(), 1); // one document could not be read
    // Flags are gathered over all lines, so the test doesn't depend on the order of the two errors
    // or on other lines between them.
    bool named = false, unreadable = false;
    for (const std::string &l : p.err()) {
        named = named || l == "error: newobj: nosuchthing: no such object";
        unreadable = unreadable || l == "error: kivrt: can't open " + bad;
    }
    EXPECT_TRUE(named) << ::testing::PrintToString(p.err());
    EXPECT_TRUE(unreadable) << ::testing::PrintToString(p.err());
    std::remove(file.c_str());
    std::remove(bad.c_str());
    // rmdir() removes only an empty folder, so both files have to go first.
    rmdir(dir);
}

TEST(Kivrt, TheCommandLineEndsAtSmsOrKflAndPassesOverDashedArguments)
{
    const std::string squares = example("squares.kivpat");
    // nothing opens, and nothing is reported
    const std::vector<std::vector<std::string>> alone = {
        {"-x", "/sms", "7", squares},
        {"kfl_12", squares},
        {"-psn_0_123", "-x", "/sms"},
    };
    // In the first list -x is passed over and /sms ends the reading, so neither 7 nor the squares
    // document is tried. In the second, the argument that starts with kfl ends it at once.
    for (const auto &args : alone) {
        SCOPED_TRACE(::testing::PrintToString(args));
        Program p(args);
        ASSERT_TRUE(p.wait_for({"Kiv runtime started"}));
        p.signal(SIGINT);
        EXPECT_EQ(p.finish(), 0);
        EXPECT_TRUE(p.err().empty()) << ::testing::PrintToString(p.err());
        // finish() has read everything by now, so a late line can't slip past this check.
        EXPECT_FALSE(has_line(p.out(), "squares: 25"));
    }
    // a document before the end opens and runs; what follows the end does not
    Program p({example("hello.kivpat"), "-x", "/sms", "7", squares});
    // Shows that /sms stops only what comes after it: hello opens, squares doesn't.
    ASSERT_TRUE(p.wait_for({"sum: 42", "greeting: hello world"})) << ::testing::PrintToString(p.err());
    p.signal(SIGINT);
    EXPECT_EQ(p.finish(), 0);
    EXPECT_TRUE(p.err().empty()) << ::testing::PrintToString(p.err());
    EXPECT_FALSE(has_line(p.out(), "squares: 25"));
}

// A copy of kivrt in a folder of its own, with the given audio engine
// library (none when empty) in its support folder.
class Install {
public:
    // The engine must be a string, never null, because its first character is read to tell whether
    // there is one.
    explicit Install(const char *engine)
    {
        char dir[] = "/tmp/kivrt-install.XXXXXX";
        if (!mkdtemp(dir))
            return;
        dir_ = dir;
        namespace fs = std::filesystem;
        // Copies the permissions along with the contents, so the copy can be executed.
        fs::copy_file(KIVRT_PROGRAM, dir_ + "/kivrt");
        // Makes both levels, which have to exist before anything is copied into them.
        fs::create_directories(dir_ + "/resources/support");
        // the MIDI drivers an installation has beside the program
        const fs::path drivers = fs::path(KIVRT_PROGRAM).parent_path() / "mididrivers";
        // Copied only if the build has them, so tests also run from a build without drivers.
        if (fs::exists(drivers))
            fs::copy(drivers, dir_ + "/mididrivers", fs::copy_options::recursive);
        // and the interface definitions in its support folder
        const fs::path interfaces = fs::path(KIVRT_PROGRAM).parent_path() / "resources/support/interfaces";
        if (fs::exists(interfaces))
            fs::copy(interfaces, dir_ + "/resources/support/interfaces", fs::copy_options::recursive);
        // Whatever the library was called, it gets the one name under which the program is to find
        // it.
        if (engine[0])
            fs::copy_file(engine, dir_ + "/resources/support/KivAudio.so");
    }
    // dir_ is empty when no temporary folder could be made, and then there is nothing to remove.
    ~Install()
    {
        if (!dir_.empty())
            std::filesystem::remove_all(dir_);
    }
    std::string program() const { return dir_ + "/kivrt"; }
    // Copies a file to a name inside the support folder.
    void add(const std::string &name, const std::string &from)
    {
        // The name may contain folders, such as init/more/routing.kivpat; the missing ones are
        // created. An existing target makes copy_file() throw, so a name can be added once per
        // Install.
        const std::filesystem::path to = dir_ + "/resources/support/" + name;
        std::filesystem::create_directories(to.parent_path());
        std::filesystem::copy_file(from, to);
    }

private:
    std::string dir_;
};

TEST(Kivrt, TheAudioEngineIsLoadedFromTheSupportFolderAndStartedOnce)
{
    // Matched as whole lines. The second is written by the test library straight to descriptor 1,
    // so it arrives through the same pipe as the console lines.
    const std::string missing = "unable to load KivAudio.dll!", started = "audio engine: z_sysinit";
    struct Case {
        const char *engine;
        int missing_lines, started_lines;
    } cases[] = {
        {KIVAUDIO_INIT, 0, 1},
        {"", 1, 0},
        {KIVAUDIO_NOINIT, 0, 0}, // loaded, never started
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.engine);
        // Declared before the Program, so it is destroyed after it: the child is gone before its
        // folder is deleted.
        Install install(c.engine);
        Program p({example("hello.kivpat")}, "", install.program());
        ASSERT_TRUE(p.wait_for({"Kiv runtime started", "sum: 42"})) << ::testing::PrintToString(p.err());
        p.signal(SIGINT);
        EXPECT_EQ(p.finish(), 0);
        const std::vector<std::string> out = p.out();
        // Exact counts, so an engine started twice fails as much as one never started.
        EXPECT_EQ(std::count(out.begin(), out.end(), missing), c.missing_lines);
        EXPECT_EQ(std::count(out.begin(), out.end(), started), c.started_lines);
        // Holds for the missing engine too: that message goes to standard output and leaves the
        // status at 0.
        EXPECT_TRUE(p.err().empty()) << ::testing::PrintToString(p.err());
    }
}

TEST(Kivrt, TheInitFolderOpensAtStartUpWithEveryBuiltInClass)
{
    Install install(KIVAUDIO_NOINIT);
    // The three copies cover a document directly in init, one in a subfolder and one in the
    // disabled subfolder. The first two must open; the third must not.
    install.add("init/hello.kivpat", example("hello.kivpat"));
    install.add("init/more/routing.kivpat", example("routing.kivpat"));
    install.add("init/disabled/squares.kivpat", example("squares.kivpat"));
    Program p({}, "", install.program());
    // "sum: 42" comes from hello and "sum: 7" from routing, so each document is recognised by a
    // line of its own.
    ASSERT_TRUE(p.wait_for({"sum: 42", "greeting: hello world", "sum: 7", "Kiv runtime started"}))
        << ::testing::PrintToString(p.out()) << ::testing::PrintToString(p.err());
    p.signal(SIGINT);
    EXPECT_EQ(p.finish(), 0);
    EXPECT_FALSE(has_line(p.out(), "squares: 25"));
    EXPECT_TRUE(p.err().empty()) << ::testing::PrintToString(p.err());
}

TEST(Kivrt, ARelativeNameOpensFromTheWorkingFolder)
{
    // The name has no folder, so it resolves only because the child starts in the examples folder.
    Program p({"hello.kivpat"}, KIV_EXAMPLES);
    ASSERT_TRUE(p.wait_for({"sum: 42"})) << ::testing::PrintToString(p.err());
    p.signal(SIGINT);
    EXPECT_EQ(p.finish(), 0);
}

// A display named to the program: it has one as far as the hand-over goes
// (no window opens in these runs).
const char *const kDisplay = ":kivrt-test";

// Whether a running instance's socket is in the runtime folder (waiting a while for it).
bool listening(const std::string &runtime)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Looks again every 10 milliseconds until the limit.
    while (std::chrono::steady_clock::now() < limit) {
        // Given an error code, the iterator doesn't throw: a folder that can't be read counts as
        // empty and is tried again.
        std::error_code ec;
        for (const auto &e : std::filesystem::directory_iterator(runtime, ec))
            if (e.is_socket(ec))
                return true;
        usleep(10000);
    }
    return false;
}

TEST(Kivrt, ASecondStartHandsItsDocumentsToTheFirst)
{
    // Needs a display name, since runs without one keep to themselves, as a later test shows.
    Program first({}, "", KIVRT_PROGRAM, "", kDisplay);
    ASSERT_TRUE(first.wait_for({"Kiv runtime started"}));
    // a relative name, resolved where the second one started
    Program second({"hello.kivpat", "-x"}, KIV_EXAMPLES, KIVRT_PROGRAM, first.runtime(), kDisplay);
    // No signal was sent: the second program ends by itself once it has handed over, with status
    // 0.
    EXPECT_EQ(second.finish(), 0);
    EXPECT_FALSE(has_line(second.out(), "Kiv runtime started"));
    // The document's output must appear in the first program only, which the wait below confirms.
    EXPECT_FALSE(has_line(second.out(), "sum: 42"));
    ASSERT_TRUE(first.wait_for({"sum: 42", "greeting: hello world"})) << ::testing::PrintToString(first.err());
    first.signal(SIGTERM);
    EXPECT_EQ(first.finish(), 0);
    EXPECT_TRUE(first.err().empty()) << ::testing::PrintToString(first.err());
}

TEST(Kivrt, NoDocumentIsDroppedWhenTheFirstDoesNotAnswer)
{
    Program first({}, "", KIVRT_PROGRAM, "", kDisplay);
    ASSERT_TRUE(first.wait_for({"Kiv runtime started"}));
    // Makes sure that there is a socket for the second program to find; otherwise it would run
    // alone for a different reason.
    ASSERT_TRUE(listening(first.runtime()));
    // A stopped process keeps its listening socket, so a connection can still be made while no
    // reply ever comes.
    first.signal(SIGSTOP); // listening, but never answering
    Program second({example("hello.kivpat")}, "", KIVRT_PROGRAM, first.runtime(), kDisplay);
    // after waiting for an answer, the second runs as an instance of its own
    ASSERT_TRUE(second.wait_for({"Kiv runtime started", "sum: 42"})) << ::testing::PrintToString(second.err());
    second.signal(SIGINT);
    EXPECT_EQ(second.finish(), 0);
    // A stopped process acts on an interrupt only once it is continued, so SIGCONT goes first.
    first.signal(SIGCONT);
    first.signal(SIGINT);
    EXPECT_EQ(first.finish(), 0) << ::testing::PrintToString(first.err());
}

TEST(Kivrt, HeadlessRunsStartedTogetherEachDoTheirOwnWork)
{
    // two batch runs that share the runtime folder, as two jobs of one user do
    Program a({example("hello.kivpat")});
    ASSERT_TRUE(a.wait_for({"Kiv runtime started"}));
    // Given the first run's runtime folder but no display, so no document is handed over.
    Program b({example("squares.kivpat"), "/nonexistent/folder/nothing.kivpat"}, "", KIVRT_PROGRAM, a.runtime());
    ASSERT_TRUE(b.wait_for({"Kiv runtime started", "squares: 25", "verdict: big"}))
        << ::testing::PrintToString(b.out()) << ::testing::PrintToString(b.err());
    ASSERT_TRUE(a.wait_for({"sum: 42", "greeting: hello world"})) << ::testing::PrintToString(a.err());
    b.signal(SIGINT);
    a.signal(SIGINT);
    // Each status speaks for its own documents: the missing file was given to b, so a still ends
    // with 0.
    EXPECT_EQ(b.finish(), 1); // its own failed document
    EXPECT_EQ(a.finish(), 0);
    EXPECT_FALSE(has_line(a.out(), "squares: 25"));
    EXPECT_FALSE(has_line(b.out(), "sum: 42"));
    EXPECT_TRUE(a.err().empty()) << ::testing::PrintToString(a.err());
    EXPECT_TRUE(has_line(b.err(), "error: Kiv: unable to open /nonexistent/folder/nothing.kivpat"))
        << ::testing::PrintToString(b.err());
}

TEST(Kivrt, AChangedDocumentKeepsTheFirstQuitAndASecondSignalForcesIt)
{
    char dir[] = "/tmp/kivrt.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // at load it prints, then marks its own patcher changed
    const std::string file = std::string(dir) + "/changed.kivpat";
    // Kept in a variable because the file is compared with it at the end.
    const std::string text =
        "{ \"patcher\" : { \"boxes\" : [ "
        "{ \"box\" : { \"id\" : \"obj-1\", \"kivclass\" : \"newobj\", \"patching_rect\" : [ 10.0, 10.0, 60.0, 22.0 ], "
        "\"text\" : \"loadbang\" } }, "
        "{ \"box\" : { \"id\" : \"obj-2\", \"kivclass\" : \"newobj\", \"patching_rect\" : [ 10.0, 40.0, 60.0, 22.0 ], "
        "\"text\" : \"t dirty b\" } }, "
        "{ \"box\" : { \"id\" : \"obj-3\", \"kivclass\" : \"newobj\", \"patching_rect\" : [ 10.0, 70.0, 60.0, 22.0 ], "
        "\"text\" : \"thispatcher\" } }, "
        "{ \"box\" : { \"id\" : \"obj-4\", \"kivclass\" : \"newobj\", \"patching_rect\" : [ 90.0, 70.0, 60.0, 22.0 ], "
        "\"text\" : \"print marked\" } } ], "
        "\"lines\" : [ "
        "{ \"patchline\" : { \"source\" : [ \"obj-1\", 0 ], \"destination\" : [ \"obj-2\", 0 ] } }, "
        "{ \"patchline\" : { \"source\" : [ \"obj-2\", 0 ], \"destination\" : [ \"obj-3\", 0 ] } }, "
        "{ \"patchline\" : { \"source\" : [ \"obj-2\", 1 ], \"destination\" : [ \"obj-4\", 0 ] } } ] } }";
    std::ofstream(file) << text;
    Program p({file});
    ASSERT_TRUE(p.wait_for({"marked: bang"})) << ::testing::PrintToString(p.err());
    p.signal(SIGTERM);
    // asked about, answered Cancel without a display: still running
    ASSERT_TRUE(p.wait_for({"Save changes to \"changed.kivpat\" before closing? (Cancel)"}))
        << ::testing::PrintToString(p.out());
    // The question line alone doesn't prove that the quit was called off, so the process itself is
    // checked.
    EXPECT_TRUE(p.alive());
    p.signal(SIGTERM);
    EXPECT_EQ(p.finish(), 0);
    std::ifstream in(file);
    // The forced quit must leave the document as it was, with the change not written to it. The
    // preferences, checked next, are still saved.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), text);
    EXPECT_TRUE(std::filesystem::exists(p.settings() + "/kivpreferences.kivpref"));
    std::filesystem::remove_all(dir);
}

// A collective of one JSON document marked to open at load, made by hand.
std::string collective_of(const std::string &name, const std::string &doc)
{
    // Writes the number with its highest byte first: 16 becomes the bytes 0, 0, 0, 16.
    auto u32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)}; };
    // The stored size includes the chunk's own 8 bytes of code and size, so a chunk holding one
    // 32-bit number says 12.
    auto chunk = [&](const char *code, const std::string &contents) {
        return std::string(code, 4) + u32(uint32_t(8 + contents.size())) + contents;
    };
    auto number = [&](const char *code, uint32_t v) { return chunk(code, u32(v)); };
    // The name keeps a closing zero byte and is then padded to a multiple of four. "Hello.kivpat"
    // is 12 characters, 13 with the zero, and becomes 16; "main.kivpat" comes to exactly 12 and
    // gets no padding.
    std::string fnam = name + '\0';
    fnam.resize((fnam.size() + 3) / 4 * 4, '\0');
    // The of32 value is where the document starts: 16, right behind the four 4-byte fields of the
    // header.
    const std::string dire = chunk("dire", number("type", 0x4A534F4E) + chunk("fnam", fnam) +
                                               number("sz32", uint32_t(doc.size())) + number("of32", 16) +
                                               number("flag", 1));
    // The last header field is the position of the dlst chunk, which follows the document
    // directly: a document of 100 bytes gives 116. Header, document and directory must stay in
    // this order for both positions to be right.
    return std::string("kv@c", 4) + u32(16) + u32(0) + u32(uint32_t(16 + doc.size())) + doc + chunk("dlst", dire);
}

TEST(Kivrt, ACollectiveOnTheCommandLineRunsItsMarkedPatcher)
{
    // Read in binary, so that the length stored in the collective is the exact number of bytes.
    std::ifstream in(example("hello.kivpat"), std::ios::binary);
    const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An example that could not be read would give an empty document, and the failure would then
    // seem to be the program's.
    ASSERT_FALSE(doc.empty());
    char dir[] = "/tmp/kivrt-coll.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/app.kvf";
    std::ofstream(file, std::ios::binary) << collective_of("Hello.kivpat", doc);
    {
        // The inner block ends the program before the folder with its collective is deleted.
        Program p({file});
        ASSERT_TRUE(p.wait_for({"Kiv runtime started", "sum: 42"})) << ::testing::PrintToString(p.err());
        p.signal(SIGINT);
        EXPECT_EQ(p.finish(), 0);
        EXPECT_TRUE(p.err().empty()) << ::testing::PrintToString(p.err());
    }
    std::filesystem::remove_all(dir);
}

TEST(Kivrt, ABuiltApplicationLoadsItsOwnCollectiveAtStartUp)
{
    std::ifstream in(example("hello.kivpat"), std::ios::binary);
    const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A private copy, since the collective has to lie beside the program and must not be seen by
    // other tests.
    Install install(KIVAUDIO_NOINIT);
    // a collective named after the program, beside it
    const std::string beside = std::filesystem::path(install.program()).parent_path() / "kivrt.kvf";
    std::ofstream(beside, std::ios::binary) << collective_of("main.kivpat", doc);
    // Started without arguments, so the line "sum: 42" can come only from the collective found
    // beside the program.
    Program p({}, "", install.program());
    ASSERT_TRUE(p.wait_for({"sum: 42"})) << ::testing::PrintToString(p.out()) << ::testing::PrintToString(p.err());
    p.signal(SIGINT);
    EXPECT_EQ(p.finish(), 0);
    EXPECT_TRUE(p.err().empty()) << ::testing::PrintToString(p.err());
}

} // namespace
