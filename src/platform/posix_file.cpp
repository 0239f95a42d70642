// Native files over open/read/write/lseek/ftruncate/close.
#include "platform/kiv_platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kiv::plat {

int file_open(const char *path, bool read, bool write, bool create, bool truncate)
{
    int flags = O_CLOEXEC;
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
    return fd;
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

bool file_is_directory(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace kiv::plat
