// The single-instance socket: a framed list of arguments ("KIV1", a count,
// then each argument's length and bytes, all 32-bit little-endian counts)
// answered by one acknowledgement byte.
#include "platform/instance_socket.h"
#include "platform/posix_folders.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

namespace kiv::plat {

namespace {

// Lets a later start of the program pass its arguments to the instance already running, over a
// Unix domain socket. Both sides get the path from instance_socket_path; the running one calls
// instance_listen, whose thread runs serve, and the later one calls instance_handover, which
// returns true only once the acknowledgement arrives. Each end checks the other's user id before
// arguments pass. A process has at most one listener, whose start and stop are guarded by g_lock,
// while g_stopping tells its thread to end.
constexpr char kMagic[4] = {'K', 'I', 'V', '1'};
constexpr char kAck = 'A';
constexpr int kReadTimeoutMs = 2000;

uint64_t name_hash(const std::string &s)
{
    uint64_t h = 1469598103934665603ull; // FNV-1a
    for (unsigned char c : s)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

bool make_address(const std::string &path, sockaddr_un *addr)
{
    // The >= keeps a byte for the terminator: with Linux's 108-byte sun_path, the longest path is
    // 107 bytes.
    if (path.empty() || path.size() >= sizeof addr->sun_path)
        return false;
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    std::memcpy(addr->sun_path, path.c_str(), path.size());
    return true;
}

bool peer_is_us(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    // The kernel supplies these credentials, not the peer's own message.
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == geteuid();
}

// Waits until fd is ready for want, at most ms; false on time-out or error.
bool ready(int fd, short want, int ms)
{
    pollfd p{fd, want, 0};
    int r;
    while ((r = poll(&p, 1, ms)) < 0 && errno == EINTR) {
    }
    // poll also reports errors and hang-ups that were not asked for, so a positive result alone
    // does not mean that want is met.
    return r > 0 && (p.revents & want);
}

// The limit ms applies to each wait for more bytes, not to the whole read. A peer that closes
// early gives false, with buf perhaps partly filled.
bool read_all(int fd, void *buf, size_t n, int ms)
{
    auto *p = static_cast<char *>(buf);
    while (n > 0) {
        if (!ready(fd, POLLIN, ms))
            return false;
        const ssize_t got = read(fd, p, n);
        if (got <= 0) {
            if (got < 0 && errno == EINTR)
                continue;
            return false;
        }
        p += got;
        n -= size_t(got);
    }
    return true;
}

bool write_all(int fd, const void *buf, size_t n)
{
    const auto *p = static_cast<const char *>(buf);
    while (n > 0) {
        // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that would
        // end the process. send may take fewer bytes than asked, hence the loop.
        const ssize_t put = send(fd, p, n, MSG_NOSIGNAL);
        if (put <= 0) {
            if (put < 0 && errno == EINTR)
                continue;
            return false;
        }
        p += put;
        n -= size_t(put);
    }
    return true;
}

// Lowest byte first, whatever the machine's own order: 258 becomes 02 01 00 00. get32 reverses
// this.
void put32(std::string &out, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out.push_back(char((v >> (8 * i)) & 0xff));
}

bool get32(int fd, uint32_t *v)
{
    unsigned char b[4];
    if (!read_all(fd, b, 4, kReadTimeoutMs))
        return false;
    *v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

// One hand-over read whole, or false (nothing of it taken).
bool read_handover(int fd, std::vector<std::string> *args)
{
    char magic[4];
    uint32_t count = 0;
    if (!read_all(fd, magic, 4, kReadTimeoutMs) || std::memcmp(magic, kMagic, 4) != 0 || !get32(fd, &count) ||
        count > kInstanceMaxArgs)
        return false;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t len = 0;
        // The length is checked before the string is allocated, so the bytes received cannot ask
        // for more than the limit. Arguments already read stay in args on false, and serve then
        // drops them.
        if (!get32(fd, &len) || len > kInstanceMaxArgBytes)
            return false;
        std::string a(len, '\0');
        if (len && !read_all(fd, a.data(), len, kReadTimeoutMs))
            return false;
        args->push_back(std::move(a));
    }
    return true;
}

std::mutex g_lock;
int g_listen_fd = -1;
std::string g_listen_path;
std::thread g_thread;
std::atomic<bool> g_stopping{false};

// Takes one connection at a time. The acknowledgement follows take, which runs on this thread, so
// the sender's timeout has to cover the time take needs.
void serve(int fd, std::function<void(std::vector<std::string>)> take)
{
    while (!g_stopping.load()) {
        const int c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // closed at stop
        }
        std::vector<std::string> args;
        if (peer_is_us(c) && read_handover(c, &args)) {
            take(std::move(args));
            write_all(c, &kAck, 1);
        }
        close(c);
    }
}

} // namespace

std::string instance_socket_path(const std::string &program)
{
    std::string dir;
    // The variable counts only when it is an absolute path to a folder that passes the privacy
    // check; otherwise user 1000 gets /tmp/kiv-1000. An empty result means that no usable path was
    // found.
    if (const char *run = std::getenv("XDG_RUNTIME_DIR"); run && run[0] == '/' && folder_is_private(run))
        dir = run;
    else {
        dir = "/tmp/kiv-" + std::to_string(geteuid());
        if (!folder_make_private(dir))
            return "";
    }
    char name[64];
    // The hash gives 16 hex digits for a program string of any length, so the name is 26
    // characters and fits the buffer.
    std::snprintf(name, sizeof name, "/kiv-%016llx.sock", static_cast<unsigned long long>(name_hash(program)));
    const std::string path = dir + name;
    sockaddr_un addr;
    return make_address(path, &addr) ? path : "";
}

bool instance_handover(const std::string &path, const std::vector<std::string> &args, int timeout_ms)
{
    sockaddr_un addr;
    if (!make_address(path, &addr) || args.size() > kInstanceMaxArgs)
        return false;
    // Built whole before connecting, so an oversized argument fails with nothing sent. A single
    // argument "ab" makes 14 bytes: 4 of magic, 4 of count, 4 of length and 2 of text.
    std::string msg(kMagic, 4);
    put32(msg, uint32_t(args.size()));
    for (const std::string &a : args) {
        if (a.size() > kInstanceMaxArgBytes)
            return false;
        put32(msg, uint32_t(a.size()));
        msg += a;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    char ack = 0;
    // Order matters: the peer is checked before anything is written. False after the write does
    // not prove the arguments were not taken, since the acknowledgement may just be late.
    const bool ok = connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 && peer_is_us(fd) &&
                    write_all(fd, msg.data(), msg.size()) && read_all(fd, &ack, 1, timeout_ms) && ack == kAck;
    close(fd);
    return ok;
}

bool instance_listen(const std::string &path, std::function<void(std::vector<std::string>)> take)
{
    sockaddr_un addr;
    if (!make_address(path, &addr))
        return false;
    std::lock_guard<std::mutex> lk(g_lock);
    if (g_listen_fd >= 0)
        return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // The socket file gets permissions for its owner alone. umask holds for the whole process, so
    // it is put back after the last bind.
    const mode_t old = umask(077);
    int r = bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    // The file of a Unix socket outlasts its process, so bind fails on a leftover too. If the
    // probe connects, r stays nonzero and the call returns false, leaving the other listener's
    // file in place.
    if (r != 0 && errno == EADDRINUSE) {
        // a socket left by an instance that ended: nobody answers on it
        const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool live = probe >= 0 && connect(probe, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
        if (probe >= 0)
            close(probe);
        if (!live) {
            unlink(path.c_str());
            r = bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        }
    }
    umask(old);
    if (r != 0 || listen(fd, 8) != 0) {
        close(fd);
        return false;
    }
    g_listen_fd = fd;
    g_listen_path = path;
    // Reset before the thread starts; a true left from an earlier stop would end its loop at once.
    g_stopping.store(false);
    g_thread = std::thread(serve, fd, std::move(take));
    return true;
}

// Must not be called from take, which runs on g_thread, since a thread cannot join itself.
void instance_stop()
{
    std::lock_guard<std::mutex> lk(g_lock);
    if (g_listen_fd < 0)
        return;
    // Set before the shutdown, so a thread busy with a connection leaves its loop when it is done.
    g_stopping.store(true);
    shutdown(g_listen_fd, SHUT_RDWR); // wakes the accept
    if (g_thread.joinable())
        g_thread.join();
    // Closed only after the join, so the descriptor number cannot be reused while the thread may
    // still accept on it.
    close(g_listen_fd);
    unlink(g_listen_path.c_str());
    // Allows instance_listen to be called again.
    g_listen_fd = -1;
}

} // namespace kiv::plat
