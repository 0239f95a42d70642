// kivrt as a process, headless: the time from launch to its first document's
// output, the share of one processor it uses while idle with the 1 ms timer
// running, and the time from an interrupt to its exit. The counter "x_true"
// is launch-to-output against launching and reaping /bin/true. With a
// display (xvfb-run), the launch until the document's window is mapped,
// against the headless launch in the same run ("x_headless").
#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_of(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Starts a program with standard output on a pipe; its pid, -1 on failure.
// With headless, DISPLAY is left out of its environment.
pid_t start(const char *program, const char *arg, int *out, bool headless = false)
{
    std::vector<char *> env;
    for (char **e = environ; *e; e++)
        if (!headless || std::string(*e).rfind("DISPLAY=", 0) != 0)
            env.push_back(*e);
    env.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    char *argv[] = {const_cast<char *>(program), const_cast<char *>(arg), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program, &fa, nullptr, argv, env.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    *out = fds[0];
    return pid;
}

// Reads until the text holds `wanted`; false at the end of the stream.
bool read_until(int fd, const std::string &wanted)
{
    std::string text;
    char buf[4096];
    while (text.find(wanted) == std::string::npos) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            return false;
        text.append(buf, size_t(n));
    }
    return true;
}

// User and system processor time of a process so far, in seconds.
double cpu_seconds(pid_t pid)
{
    char name[64];
    std::snprintf(name, sizeof name, "/proc/%d/stat", int(pid));
    FILE *f = std::fopen(name, "r");
    if (!f)
        return 0;
    unsigned long utime = 0, stime = 0;
    // fields 14 and 15, after the name in parentheses
    int got = std::fscanf(f, "%*d (%*[^)]) %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime);
    std::fclose(f);
    return got == 2 ? double(utime + stime) / double(sysconf(_SC_CLK_TCK)) : 0;
}

void BM_KivrtLaunchIdleQuit(benchmark::State &state)
{
    // settings and the single-instance socket in a folder of the benchmark's
    // own, so that a kivrt the user runs is neither met nor changed
    char dir[] = "/tmp/kivrt-bench.XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no folder");
        return;
    }
    setenv("XDG_CONFIG_HOME", dir, 1);
    setenv("XDG_RUNTIME_DIR", dir, 1);
    const std::string doc = std::string(KIV_EXAMPLES) + "/hello.kivpat";
    double launch = 0, quit = 0, idle = 0, plain = 0;
    int runs = 0;
    for (auto _ : state) {
        int out = -1;
        auto t0 = Clock::now();
        pid_t pid = start(KIVRT_PROGRAM, doc.c_str(), &out, true);
        if (pid < 0 || !read_until(out, "greeting: hello world")) {
            state.SkipWithError("kivrt did not run");
            break;
        }
        auto t1 = Clock::now();
        const double c0 = cpu_seconds(pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const double c1 = cpu_seconds(pid);
        auto t2 = Clock::now();
        kill(pid, SIGINT);
        waitpid(pid, nullptr, 0);
        auto t3 = Clock::now();
        close(out);
        int tout = -1;
        auto p0 = Clock::now();
        pid_t t = start("/bin/true", nullptr, &tout);
        if (t > 0)
            waitpid(t, nullptr, 0);
        auto p1 = Clock::now();
        close(tout);
        launch += seconds_of(t0, t1);
        idle += (c1 - c0) / seconds_of(t1, t2);
        quit += seconds_of(t2, t3);
        plain += seconds_of(p0, p1);
        runs++;
    }
    if (runs > 0) {
        state.counters["launch_ms"] = 1000 * launch / runs;
        state.counters["idle_cpu_pct"] = 100 * idle / runs;
        state.counters["quit_ms"] = 1000 * quit / runs;
        state.counters["x_true"] = plain > 0 ? launch / plain : 0;
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_KivrtLaunchIdleQuit)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// A mapped top-level window whose title begins with the prefix.
bool window_shown(Display *d, const char *prefix)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n))
        return false;
    bool found = false;
    for (unsigned i = 0; i < n && !found; i++) {
        XWindowAttributes a;
        XTextProperty prop{};
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable ||
            !XGetWMName(d, children[i], &prop) || !prop.value)
            continue;
        found = prop.format == 8 &&
                std::string(reinterpret_cast<char *>(prop.value), prop.nitems).rfind(prefix, 0) == 0;
        XFree(prop.value);
    }
    if (children)
        XFree(children);
    return found;
}

// Stops a kivrt: an interrupt, then a kill after 5 s.
void stop(pid_t pid)
{
    kill(pid, SIGINT);
    for (int i = 0; i < 500; i++) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

void BM_KivrtLaunchToWindow(benchmark::State &state)
{
    Display *d = XOpenDisplay(nullptr);
    if (!d) {
        state.SkipWithError("needs a display (run under xvfb-run)");
        return;
    }
    char dir[] = "/tmp/kivrt-bench.XXXXXX";
    if (!mkdtemp(dir)) {
        XCloseDisplay(d);
        state.SkipWithError("no folder");
        return;
    }
    setenv("XDG_CONFIG_HOME", dir, 1);
    setenv("XDG_RUNTIME_DIR", dir, 1);
    const std::string doc = std::string(KIV_EXAMPLES) + "/hello.kivpat";
    double shown = 0, headless = 0;
    int runs = 0;
    for (auto _ : state) {
        int out = -1;
        auto t0 = Clock::now();
        pid_t pid = start(KIVRT_PROGRAM, doc.c_str(), &out);
        bool mapped = false;
        for (int i = 0; pid > 0 && i < 10000 && !(mapped = window_shown(d, "hello")); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        auto t1 = Clock::now();
        if (pid > 0)
            stop(pid);
        close(out);
        if (!mapped) {
            state.SkipWithError("kivrt showed no window");
            break;
        }
        auto h0 = Clock::now();
        pid_t hp = start(KIVRT_PROGRAM, doc.c_str(), &out, true);
        const bool ran = hp > 0 && read_until(out, "greeting: hello world");
        auto h1 = Clock::now();
        if (hp > 0)
            stop(hp);
        close(out);
        if (!ran) {
            state.SkipWithError("kivrt did not run headless");
            break;
        }
        shown += seconds_of(t0, t1);
        headless += seconds_of(h0, h1);
        runs++;
    }
    if (runs > 0) {
        state.counters["window_ms"] = 1000 * shown / runs;
        state.counters["headless_ms"] = 1000 * headless / runs;
        state.counters["x_headless"] = headless > 0 ? shown / headless : 0;
    }
    XCloseDisplay(d);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_KivrtLaunchToWindow)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
