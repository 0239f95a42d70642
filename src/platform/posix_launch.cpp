// The desktop's opener, or a program by its full name, started with
// posix_spawn and an argument list (no shell), and the wait for it on a
// thread of its own so that no child is left unreaped.
#include "platform/posix_launch.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>
#include <vector>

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

void reap_later(pid_t pid, std::function<void(int)> done)
{
    std::thread([pid, done = std::move(done)] {
        int status = wait_for(pid);
        if (done)
            done(status);
    }).detach();
}

} // namespace

int desktop_open(const std::string &text, std::function<void(int)> done)
{
    pid_t pid = 0;
    if (int e = spawn(text, &pid))
        return e;
    reap_later(pid, std::move(done));
    return 0;
}

int program_start(const std::string &program, const std::vector<std::string> &args, std::function<void(int)> done)
{
    std::vector<std::string> words;
    words.push_back(program);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (int e = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ))
        return e;
    reap_later(pid, std::move(done));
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
