// The desktop's opener started with posix_spawnp and an argument list, and
// the wait for it on a thread of its own so that no child is left unreaped.
#include "platform/posix_launch.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char **environ;

namespace kivplatform {

namespace {

const char kOpener[] = "xdg-open";

int spawn(const std::string &text, pid_t *pid)
{
    std::string program = kOpener;
    char *argv[] = {program.data(), const_cast<char *>(text.c_str()), nullptr};
    return posix_spawnp(pid, kOpener, nullptr, nullptr, argv, environ);
}

int wait_for(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

int desktop_open(const std::string &text, std::function<void(int)> done)
{
    pid_t pid = 0;
    if (int e = spawn(text, &pid))
        return e;
    std::thread([pid, done = std::move(done)] {
        int status = wait_for(pid);
        if (done)
            done(status);
    }).detach();
    return 0;
}

int desktop_open_wait(const std::string &text, int *spawnerr)
{
    pid_t pid = 0;
    int e = spawn(text, &pid);
    if (spawnerr)
        *spawnerr = e;
    return e ? -1 : wait_for(pid);
}

} // namespace kivplatform
