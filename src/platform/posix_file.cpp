// Native files over open/read/write/lseek/ftruncate/close. Every open by
// name takes regular files only, so a FIFO or a device never blocks a reader.
#include "platform/kiv_platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kiv::plat {

namespace {

constexpr const char *kNotRegular = "not a regular file";

thread_local const char *t_open_failure = "";

// The reason a file of this mode is refused, or null when it is taken: a
// reader takes regular files only, a writer anything but a folder (a device
// such as /dev/full among them).
const char *refusal(mode_t mode, bool reader)
{
    if (S_ISREG(mode) || (!reader && !S_ISDIR(mode)))
        return nullptr;
    return S_ISDIR(mode) ? std::strerror(EISDIR) : kNotRegular;
}

int refuse(const char *why, int code)
{
    t_open_failure = why;
    errno = code;
    return -1;
}

} // namespace

const char *file_open_failure() { return t_open_failure; }

int file_open(const char *path, bool read, bool write, bool create, bool truncate)
{
    // an entry that is there and not a file is refused before it is opened
    const bool reader = !write;
    struct stat st;
    if (::stat(path, &st) == 0) {
        if (const char *why = refusal(st.st_mode, reader))
            return refuse(why, S_ISDIR(st.st_mode) ? EISDIR : ENXIO);
    } else if (!create || errno != ENOENT) {
        const int code = errno;
        return refuse(std::strerror(code), code);
    }
    // and opened without waiting (a FIFO never blocks the open), in case it
    // changed since
    int flags = O_CLOEXEC | O_NONBLOCK;
    if (read && write)
        flags |= O_RDWR;
    else if (write)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    if (create)
        flags |= O_CREAT;
    if (truncate)
        flags |= O_TRUNC;
    int fd;
    do {
        fd = ::open(path, flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int code = errno;
        return refuse(std::strerror(code), code);
    }
    if (::fstat(fd, &st) != 0 || refusal(st.st_mode, reader)) {
        const bool dir = S_ISDIR(st.st_mode);
        ::close(fd);
        return refuse(dir ? std::strerror(EISDIR) : kNotRegular, dir ? EISDIR : ENXIO);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool file_read_all(const char *path, std::string *bytes, size_t limit)
{
    bytes->clear();
    const int fd = file_open(path, true, false, false, false);
    if (fd < 0)
        return false;
    // to its end, whatever size it claims (files of /proc claim none)
    const int64_t size = file_size(fd);
    size_t room = size > 0 ? size_t(size) + 1 : 4096;
    for (;;) {
        if (limit > 0 && room > limit)
            room = limit;
        const size_t at = bytes->size();
        if (at >= room)
            break;
        bytes->resize(room);
        const int64_t got = file_read(fd, bytes->data() + at, int64_t(room - at));
        if (got < 0) {
            const int code = errno;
            ::close(fd);
            bytes->clear();
            refuse(std::strerror(code), code);
            return false;
        }
        bytes->resize(at + size_t(got));
        if (size_t(got) < room - at)
            break;
        room *= 2;
    }
    ::close(fd);
    return true;
}

int64_t file_read(int fd, void *buf, int64_t count)
{
    char *p = static_cast<char *>(buf);
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, p + done, static_cast<size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return done > 0 ? done : -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

int64_t file_write(int fd, const void *buf, int64_t count)
{
    const char *p = static_cast<const char *>(buf);
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, p + done, static_cast<size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        done += n;
    }
    return done;
}

int64_t file_seek(int fd, int64_t offset, int whence)
{
    const int w = whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : SEEK_SET;
    return static_cast<int64_t>(::lseek(fd, static_cast<off_t>(offset), w));
}

int64_t file_size(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

int file_truncate(int fd, int64_t size)
{
    int r;
    do {
        r = ::ftruncate(fd, static_cast<off_t>(size));
    } while (r != 0 && errno == EINTR);
    return r;
}

int file_close(int fd) { return ::close(fd); }

}  // namespace kiv::plat
