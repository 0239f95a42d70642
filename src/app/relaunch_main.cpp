// The relaunch helper, started by the program's "relaunchkiv" as
// `relaunch.exe "<program>" <pid>`: waits until that process has ended,
// then starts the program again in its place. It links nothing of the
// library.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 3 || !argv[1][0]) {
        std::fprintf(stderr, "usage: relaunch.exe program pid\n");
        return 2;
    }
    char *end = nullptr;
    const long pid = std::strtol(argv[2], &end, 10);
    if (!end || *end || pid <= 0) {
        std::fprintf(stderr, "relaunch.exe: bad process id %s\n", argv[2]);
        return 2;
    }
    // The program quits after starting us: wait for it, at most a minute.
    // As its child we see it end when we are handed to another parent (it
    // may stay a zombie a while); else while it can still be signalled.
    const bool parent = getppid() == pid_t(pid);
    auto alive = [&] { return parent ? getppid() == pid_t(pid) : kill(pid_t(pid), 0) == 0 || errno == EPERM; };
    const timespec step{0, 50 * 1000 * 1000};
    for (int i = 0; i < 1200 && alive(); i++)
        nanosleep(&step, nullptr);
    if (alive()) {
        std::fprintf(stderr, "relaunch.exe: process %ld did not end\n", pid);
        return 1;
    }
    char *args[] = {argv[1], nullptr};
    execv(argv[1], args);
    std::fprintf(stderr, "relaunch.exe: could not start %s\n", argv[1]);
    return 1;
}
