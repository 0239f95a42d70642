// Folder watching on inotify with one shared thread.
#include "platform/posix_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <thread>

namespace kiv::plat {
namespace {

struct Watch {
    int wd;
    void (*fn)(void *);
    void *arg;
};

struct Watcher {
    std::mutex lock; // held while a watch's function runs
    int fd = -1;
    int next = 1;
    std::map<int, Watch> watches; // by watch id
    bool thread_started = false;
};

Watcher &watcher()
{
    static Watcher *w = new Watcher; // the thread may outlive static destruction
    return *w;
}

void run()
{
    Watcher &w = watcher();
    alignas(struct inotify_event) char buf[8192];
    for (;;) {
        struct pollfd p = {w.fd, POLLIN, 0};
        int r = ::poll(&p, 1, -1);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return;
        ssize_t n = ::read(w.fd, buf, sizeof buf);
        if (n <= 0) {
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            return;
        }
        std::lock_guard<std::mutex> g(w.lock);
        for (char *ptr = buf; ptr < buf + n;) {
            auto *ev = reinterpret_cast<struct inotify_event *>(ptr);
            for (auto &entry : w.watches)
                if (entry.second.wd == ev->wd)
                    entry.second.fn(entry.second.arg);
            ptr += sizeof(struct inotify_event) + ev->len;
        }
    }
}

}  // namespace

int watch_add(const std::string &folder, void (*fn)(void *), void *arg)
{
    Watcher &w = watcher();
    std::lock_guard<std::mutex> g(w.lock);
    if (w.fd < 0) {
        w.fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (w.fd < 0)
            return -1;
    }
    int wd = ::inotify_add_watch(w.fd, folder.c_str(),
                                 IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_MOVED_TO | IN_CREATE | IN_DELETE);
    if (wd < 0)
        return -1;
    if (!w.thread_started) {
        std::thread(run).detach();
        w.thread_started = true;
    }
    int id = w.next++;
    w.watches.emplace(id, Watch{wd, fn, arg});
    return id;
}

void watch_remove(int id)
{
    Watcher &w = watcher();
    std::lock_guard<std::mutex> g(w.lock);
    auto it = w.watches.find(id);
    if (it == w.watches.end())
        return;
    int wd = it->second.wd;
    w.watches.erase(it);
    for (auto &entry : w.watches)
        if (entry.second.wd == wd)
            return; // the folder is still watched for another
    ::inotify_rm_watch(w.fd, wd);
}

}  // namespace kiv::plat
