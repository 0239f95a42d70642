// Fixed folders and folder calls on Linux.
#include "platform/kiv_platform.h"
#include "platform/posix_folders.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kiv::plat {
namespace {

// Finds the user's, shared, temporary and runtime folders from the environment, and wraps the file
// and folder calls the rest of the program needs. Lookups answer with an empty string when nothing
// fits, and the operations report failure by their return value instead of throwing errors of
// their own. Larger operations are built from the small ones: tree copies use file_copy, and
// replacing a file starts from file_make_unique. The private-folder checks and the lock also
// demand that the entry belongs to the effective user.
constexpr const char *kAppFolder = "Kiv";

// A relative or empty value counts as unset, so the result does not depend on the current folder.
std::string env_or(const char *name, const std::string &fallback)
{
    const char *v = std::getenv(name);
    return (v && v[0] == '/') ? std::string(v) : fallback;
}

std::string home()
{
    const char *h = std::getenv("HOME");
    return (h && *h) ? std::string(h) : std::string("/tmp");
}

std::string existing(const std::string &p)
{
    return file_stat(p).is_dir ? p : std::string();
}

}  // namespace

// Names the folder without making it or checking that it exists.
std::string folder_user_config()
{
    return env_or("XDG_CONFIG_HOME", home() + "/.config") + "/" + kAppFolder;
}

std::string folder_user_data()
{
    return env_or("XDG_DATA_HOME", home() + "/.local/share") + "/" + kAppFolder;
}

namespace {

// A folder of the user-dirs file (as xdg-user-dir reads it): the line
// NAME="$HOME/..." or NAME="/...", empty when the file has none.
std::string user_dirs_entry(const char *name)
{
    std::string file = env_or("XDG_CONFIG_HOME", home() + "/.config") + "/user-dirs.dirs";
    FILE *f = std::fopen(file.c_str(), "r");
    if (!f)
        return {};
    std::string found;
    char line[4096];
    const size_t n = std::strlen(name);
    while (std::fgets(line, sizeof line, f)) {
        const char *p = line;
        while (*p == ' ' || *p == '\t')
            p++;
        // The "=" must follow at once, so a longer name that starts with this one does not match.
        if (std::strncmp(p, name, n) != 0 || p[n] != '=')
            continue;
        p += n + 1;
        if (*p != '"')
            continue;
        const char *end = std::strchr(++p, '"');
        if (!end)
            continue;
        std::string v(p, size_t(end - p));
        // "$HOME" must end there or at a slash. With home /home/u, "$HOME/Docs/" becomes
        // /home/u/Docs once the loop below drops the final slash, while "$HOMES/x" is skipped as
        // not absolute.
        if (v.compare(0, 5, "$HOME") == 0 && (v.size() == 5 || v[5] == '/'))
            v = home() + v.substr(5);
        else if (v.empty() || v[0] != '/')
            continue;
        while (v.size() > 1 && v.back() == '/')
            v.pop_back();
        found = v; // the last line of the name holds
    }
    std::fclose(f);
    return found;
}

// The environment comes first, then the user-dirs file, then the fallback under home. Existence is
// tested at the end, so a configured folder that is missing gives an empty string and not the
// fallback.
std::string user_dir(const char *name, const char *fallback)
{
    std::string v = env_or(name, "");
    if (v.empty())
        v = user_dirs_entry(name);
    if (v.empty())
        v = home() + "/" + fallback;
    return existing(v);
}

}  // namespace

std::string folder_user_documents()
{
    return user_dir("XDG_DOCUMENTS_DIR", "Documents");
}

std::string folder_user_desktop()
{
    return user_dir("XDG_DESKTOP_DIR", "Desktop");
}

namespace {

// The first absolute folder of $XDG_DATA_DIRS (its default when unset) that,
// with the sub-folder appended (none when empty), is an existing folder.
std::string first_data_folder(const std::string &sub)
{
    const char *dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = (dirs && *dirs) ? dirs : "/usr/local/share:/usr/share";
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        std::string d = list.substr(start, end - start);
        if (!sub.empty())
            d += "/" + sub;
        if (!d.empty() && d[0] == '/' && file_stat(d).is_dir)
            return d;
        // At the last entry end is list.size(), so start moves past it and the loop stops.
        start = end + 1;
    }
    return {};
}

}  // namespace

std::string folder_shared_data()
{
    return first_data_folder(kAppFolder);
}

std::string folder_home()
{
    return home();
}

std::string folder_shared_base()
{
    return first_data_folder("");
}

std::string file_executable()
{
    char buf[PATH_MAX];
    // readlink writes no ending zero, hence the spare byte and the zero set below.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    buf[n] = '\0';
    return buf;
}

std::string folder_executable()
{
    std::string p = file_executable();
    size_t slash = p.rfind('/');
    if (slash == std::string::npos)
        return {};
    // A program directly in the root, such as /prog, has its slash at 0 and would otherwise give
    // an empty folder.
    return slash == 0 ? std::string("/") : p.substr(0, slash);
}

std::string folder_temp()
{
    std::string t = env_or("TMPDIR", "/tmp");
    // "/var/tmp//" becomes "/var/tmp", while a bare "/" is kept.
    while (t.size() > 1 && t.back() == '/')
        t.pop_back();
    return t;
}

// Follows links: a link to a folder reads as a folder, and a dangling link is not marked as
// existing.
FileStat file_stat(const std::string &path)
{
    FileStat s;
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return s;
    s.exists = true;
    s.is_dir = S_ISDIR(st.st_mode);
    s.size = uint64_t(st.st_size);
    s.mtime = int64_t(st.st_mtime);
    // The same time in nanoseconds, which can tell apart two changes within one second.
    s.mtime_ns = int64_t(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return s;
}

bool folder_make(const std::string &path)
{
    if (path.empty() || path[0] != '/')
        return false;
    // Makes the parents in order: "/a/b" makes "/a" at i = 2 and "/a/b" at i = 4. Folders already
    // made stay when a later one fails.
    for (size_t i = 1; i <= path.size(); i++) {
        if (i == path.size() || path[i] == '/') {
            std::string part = path.substr(0, i);
            if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
                return false;
        }
    }
    // EEXIST is also what a plain file of that name gives, so the result must be checked to be a
    // folder.
    return file_stat(path).is_dir;
}

bool folder_list(const std::string &path, std::vector<DirEntry> *out)
{
    out->clear();
    DIR *d = ::opendir(path.c_str());
    if (!d)
        return false;
    int fd = ::dirfd(d);
    while (struct dirent *e = ::readdir(d)) {
        // Skips hidden entries along with "." and "..".
        if (e->d_name[0] == '.')
            continue;
        struct stat st;
        // Flag 0 follows links, so a link is listed with its target's type and size, and a
        // dangling one is left out.
        if (::fstatat(fd, e->d_name, &st, 0) != 0)
            continue;
        DirEntry de;
        de.name = e->d_name;
        de.is_dir = S_ISDIR(st.st_mode);
        de.size = uint64_t(st.st_size);
        de.mtime = int64_t(st.st_mtime);
        out->push_back(std::move(de));
    }
    ::closedir(d);
    // readdir gives no set order; this one is by bytes, so "B" comes before "a".
    std::sort(out->begin(), out->end(), [](const DirEntry &a, const DirEntry &b) { return a.name < b.name; });
    return true;
}

// Resolves links and dots; empty when some part of the path does not exist.
std::string path_real(const std::string &path)
{
    char buf[PATH_MAX];
    if (!::realpath(path.c_str(), buf))
        return {};
    return buf;
}

std::string folder_current()
{
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string("/");
}

bool folder_remove_empty(const std::string &path)
{
    return !path.empty() && ::rmdir(path.c_str()) == 0;
}

bool file_remove(const std::string &path)
{
    return ::unlink(path.c_str()) == 0;
}

// An existing file at the target is replaced in one step; a move to another file system fails.
bool file_rename(const std::string &from, const std::string &to)
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool file_rename_noreplace(const std::string &from, const std::string &to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Other errors, EEXIST for a taken name among them, are final. The fallback suits files, as
    // folders cannot be hard-linked.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // a file system without the flag: a hard link never replaces either
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

// The source must be a regular file, since file_open refuses the rest. A failure part way leaves
// an incomplete target behind for the caller to deal with.
bool file_copy(const std::string &from, const std::string &to)
{
    int in = file_open(from.c_str(), true, false, false, false);
    if (in < 0)
        return false;
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        ::close(in);
        return false;
    }
    char buf[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // A write may take fewer bytes than asked, so the rest of the block is offered again.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buf + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    ::close(in);
    // Some file systems report a failed write as late as the close.
    if (::close(out) != 0)
        ok = false;
    return ok;
}

bool file_set_mtime(const std::string &path, int64_t mtime)
{
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT; // the access time stays
    times[1].tv_sec = time_t(mtime);
    times[1].tv_nsec = 0;
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// Follows the links at path to the name a save should write, so that replacing the file there
// leaves the links in place.
std::string file_save_target(const std::string &path)
{
    std::string at = path;
    for (int hops = 0; hops < 40; hops++) {
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return at; // the file itself, or the name a dangling link gives
        // One byte more than the link's length, so a full buffer means the link grew since lstat
        // and is refused below. Links that claim size 0, as in /proc, get PATH_MAX.
        std::string to(size_t(st.st_size > 0 ? st.st_size + 1 : PATH_MAX), '\0');
        const ssize_t n = ::readlink(at.c_str(), to.data(), to.size());
        if (n <= 0 || size_t(n) >= to.size())
            return {};
        to.resize(size_t(n));
        if (to[0] != '/') {
            const size_t slash = at.rfind('/');
            // A relative target counts from the link's own folder: /home/u/a leading to docs/b
            // gives /home/u/docs/b.
            to = (slash == std::string::npos ? std::string() : at.substr(0, slash + 1)) + to;
        }
        at = to;
    }
    return {}; // a loop
}

bool file_keep_mode(const std::string &like, const std::string &to)
{
    struct stat st;
    if (::stat(like.c_str(), &st) != 0)
        return errno == ENOENT; // nothing to keep
    // The mask drops the file type and keeps the permissions with the set-id and sticky bits.
    return ::chmod(to.c_str(), st.st_mode & 07777) == 0;
}

bool file_sync(const std::string &path)
{
    // Read-only so that folders can be opened too; O_NONBLOCK keeps a FIFO from holding up the
    // open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    int r;
    do {
        r = ::fsync(fd);
    } while (r != 0 && errno == EINTR);
    ::close(fd);
    // a file system that cannot sync a folder has nothing to flush
    return r == 0 || errno == EINVAL;
}

bool entry_is_link(const std::string &path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

namespace {

// Called by nftw for an entry; a nonzero result ends the walk. remove takes files and empty
// folders alike.
int remove_entry(const char *path, const struct stat *, int, struct FTW *)
{
    return ::remove(path) == 0 ? 0 : -1;
}

} // namespace

// The contents go before their folder, which is therefore empty when its turn comes. After a
// failure, what was already removed stays removed.
bool folder_remove_tree(const std::string &path)
{
    if (path.empty() || path == "/")
        return false;
    // depth first, links removed as links and never followed
    return ::nftw(path.c_str(), remove_entry, 32, FTW_DEPTH | FTW_PHYS) == 0;
}

namespace {

bool copy_tree(const std::string &from, const std::string &to, int depth)
{
    // mkdir must make the folder itself, so an existing target fails and nothing is merged into
    // it.
    if (depth > 256 || ::mkdir(to.c_str(), 0777) != 0)
        return false;
    DIR *d = ::opendir(from.c_str());
    if (!d)
        return false;
    bool ok = true;
    while (struct dirent *e = ::readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, ".."))
            continue;
        const std::string src = from + "/" + e->d_name, dst = to + "/" + e->d_name;
        struct stat st;
        if (::lstat(src.c_str(), &st) != 0) {
            ok = false;
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            char target[PATH_MAX];
            ssize_t n = ::readlink(src.c_str(), target, sizeof target - 1);
            if (n < 0) {
                ok = false;
                continue;
            }
            target[n] = '\0';
            // The link is made again with the same text, so a relative one now counts from the
            // copy. The call stands before "&& ok" here and below so that it still runs after an
            // earlier failure.
            ok = ::symlink(target, dst.c_str()) == 0 && ok;
        } else if (S_ISDIR(st.st_mode)) {
            ok = copy_tree(src, dst, depth + 1) && ok;
        } else if (S_ISREG(st.st_mode)) {
            // FIFOs, sockets and devices match no branch and are left out without failing the
            // copy.
            ok = file_copy(src, dst) && ok;
        }
    }
    ::closedir(d);
    return ok;
}

} // namespace

bool folder_copy_tree(const std::string &from, const std::string &to)
{
    const std::string a = path_real(from);
    if (a.empty() || !file_stat(a).is_dir || file_stat(to).exists)
        return false;
    // a copy into the folder itself would never end
    size_t slash = to.rfind('/');
    // The target does not exist yet, so its parent is resolved instead. The slash added to a in
    // the test below matters: for /data/x, a parent /data/x/sub is refused but /data/xy is not.
    const std::string parent = slash == std::string::npos ? std::string() : path_real(slash ? to.substr(0, slash) : "/");
    if (parent.empty() || parent == a || parent.compare(0, a.size() + 1, a + "/") == 0)
        return false;
    return copy_tree(a, to, 0);
}

// The file is left in place, empty, so the name stays taken; the caller has to remove or rename
// it.
std::string file_make_unique(const std::string &folder, const std::string &prefix, const std::string &suffix)
{
    std::string name = folder + "/" + prefix + "XXXXXX" + suffix;
    if (name.size() >= PATH_MAX || suffix.size() > INT_MAX)
        return std::string();
    int fd = ::mkstemps(name.data(), int(suffix.size())); // O_EXCL, mode 0600
    if (fd < 0)
        return std::string();
    ::close(fd);
    return name;
}

// lstat refuses a link even when it leads to a private folder. Mode 0700 passes; 0750 leaves 050
// under the mask and fails.
bool folder_is_private(const std::string &dir)
{
    struct stat st {};
    return !dir.empty() && ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

// The temporary folder it falls back to is not checked for privacy, so a caller that needs that
// makes its own with folder_make_private.
std::string folder_runtime()
{
    if (const char *run = std::getenv("XDG_RUNTIME_DIR"); run && run[0] == '/' && folder_is_private(run))
        return run;
    return folder_temp();
}

bool folder_make_private(const std::string &dir)
{
    // An existing entry is accepted here and then judged by owner, type and mode.
    if (dir.empty() || (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST))
        return false;
    return folder_is_private(dir);
}

// The lock lasts as long as the returned descriptor is open. It does not wait: a lock held
// elsewhere, even through another open in this process, gives -1. The file itself stays on disk.
int file_lock_exclusive(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void file_unlock(int fd)
{
    if (fd >= 0)
        ::close(fd);  // closing lets the lock go
}

// Writes a temporary file and renames it over path, so a reader finds either the old contents or
// the new, never half of them. The result has mode 0700, whatever mode the old file had.
bool file_write_replace(const std::string &path, const void *data, size_t size)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return false;
    // Made in the same folder, since rename cannot cross file systems. For "/a" the slash is at 0
    // and the folder is "/".
    const std::string temp = file_make_unique(path.substr(0, slash ? slash : 1), ".new-", "");
    if (temp.empty())
        return false;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    bool ok = fd >= 0;
    const char *p = static_cast<const char *>(data);
    size_t left = size;
    while (ok && left > 0) {
        const ssize_t put = ::write(fd, p, left);
        if (put < 0 && errno == EINTR)
            continue;
        // A write that takes nothing counts as a failure, or the loop might never end.
        ok = put > 0;
        if (ok) {
            p += put;
            left -= size_t(put);
        }
    }
    if (fd >= 0 && ::close(fd) != 0)
        ok = false;
    if (ok)
        ok = ::chmod(temp.c_str(), 0700) == 0 && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

void *module_containing(const void *address)
{
    Dl_info info;
    if (!address || ::dladdr(address, &info) == 0 || !info.dli_fname)
        return nullptr;
    // RTLD_NOLOAD finds a module that is already loaded and loads nothing; the reference it adds
    // is given back below.
    void *h = ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (h)
        ::dlclose(h); // the module stays loaded: the handle is the one it has
    return h;
}

}  // namespace kiv::plat
