// The outside "kivzlib" class over minizip: "unzip" checks every member first
// (no absolute name, no "." or ".." component, no backslash, no link or
// device, the caps on bytes and members) and writes nothing when one fails;
// files are then created exclusively, never through a link, and what was
// written is removed again when a member fails to unpack.
#include "kivzlib/kivzlib.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include <minizip/unzip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Unpacks a zip archive in two passes over one minizip handle. The first pass turns the archive's
// directory into a list of checked members. The second walks the archive again in the same order,
// pairs each entry with the list by index, and makes its folder or file. Paths made on the way are
// collected so that a failure can undo them. The two caps are shared by all callers and read
// during the first pass, and the class only forwards its method to the exported function.
struct kiv_kivzlib {
    kiv_object ob;
};

kiv_class *g_class = nullptr;
// Atomic, so a cap can be changed while another thread lists an archive. Each is loaded on its
// own: the two are not read as one consistent pair.
std::atomic<kiv_atom_long> g_maxbytes{kiv::zlib::kDefaultMaxBytes};
std::atomic<kiv_int32> g_maxmembers{kiv::zlib::kDefaultMaxMembers};

constexpr unsigned kNameMax = 4096;

// The name has lost its trailing slash, which the folder flag remembers; size is the unpacked size
// the archive declares, and unpack_file holds the data to it.
struct Member {
    std::string name;
    bool folder = false;
    uint64_t size = 0;
};

// A relative name of plain components ("a/b/c", a folder ending in "/").
bool safe_name(const std::string &name)
{
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos)
        return false;
    size_t start = 0;
    while (start < name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        // Two slashes in a row give an empty part: "a//b" splits into "a", "" and "b" and is
        // refused at the second.
        if (part.empty() || part == "." || part == ".." || part.size() > 255)
            return false;
        // Read as unsigned so that UTF-8 bytes of 0x80 and up do not turn negative, and so fall
        // below 0x20, where char is signed.
        for (unsigned char c : part)
            if (c < 0x20)
                return false;
        start = end + 1;
    }
    return true;
}

// The members of an archive, or false when one is refused or the caps pass.
bool list_members(unzFile z, std::vector<Member> *out)
{
    unz_global_info64 gi{};
    if (unzGetGlobalInfo64(z, &gi) != UNZ_OK || gi.number_entry > uint64_t(g_maxmembers.load()))
        return false;
    uint64_t total = 0;
    for (int r = unzGoToFirstFile(z); r == UNZ_OK; r = unzGoToNextFile(z)) {
        // Counted again here because number_entry is just the archive's own statement of how many
        // members follow.
        if (out->size() >= size_t(g_maxmembers.load()))
            return false;
        unz_file_info64 fi{};
        char name[kNameMax];
        // minizip reports the stored name length even when the buffer cut the name short, so a
        // name of 4096 bytes or more is refused rather than truncated.
        if (unzGetCurrentFileInfo64(z, &fi, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            fi.size_filename >= sizeof name)
            return false;
        Member m;
        m.name.assign(name, fi.size_filename);
        if (m.name.size() != std::strlen(m.name.c_str()))
            return false;  // a NUL inside
        m.folder = !m.name.empty() && m.name.back() == '/';
        if (m.folder)
            m.name.pop_back();
        if (!safe_name(m.name))
            return false;
        // made on a Unix system: the mode is in the high half of the attributes
        if ((fi.version >> 8) == 3) {
            // S_IFMT keeps the file type and drops the permissions: 0100644 becomes S_IFREG and
            // passes, 0120777 becomes S_IFLNK and is refused. A mode of 0 means no type was
            // stored.
            const unsigned mode = unsigned(fi.external_fa >> 16) & S_IFMT;
            if (mode != 0 && mode != S_IFREG && mode != S_IFDIR)
                return false;
        }
        m.size = fi.uncompressed_size;
        total += m.size;
        if (total > uint64_t(g_maxbytes.load()))
            return false;
        out->push_back(std::move(m));
    }
    return true;
}

// Makes the folders of a relative name under root, each a real folder.
bool make_folders(const std::string &root, const std::string &rel, std::vector<std::string> *made)
{
    // Works from the outermost folder inwards: for "a/b" it makes root/a, then root/a/b, and stops
    // when start reaches 4, past the length of 3.
    size_t start = 0;
    while (start <= rel.size()) {
        size_t end = rel.find('/', start);
        if (end == std::string::npos)
            end = rel.size();
        const std::string full = root + "/" + rel.substr(0, end);
        if (mkdir(full.c_str(), 0755) == 0)
            made->push_back(full);
        // mkdir also fails when the folder is already there, so this check decides instead. lstat
        // does not follow a link, so a link to a folder is refused.
        struct stat st {};
        if (lstat(full.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return false;
        start = end + 1;
    }
    return true;
}

bool unpack_file(unzFile z, const std::string &full, uint64_t size)
{
    if (unzOpenCurrentFile(z) != UNZ_OK)
        return false;
    const int fd = open(full.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    uint64_t got = 0;
    char buf[65536];
    while (ok) {
        const int n = unzReadCurrentFile(z, buf, sizeof buf);
        if (n < 0) {
            ok = false;
        } else if (n == 0) {
            break;
        } else {
            // Counted before the write, so a chunk that goes past the declared size is not
            // written. A member of 70000 bytes can arrive as 65536 and then 4464; a short write
            // also ends the loop as a failure.
            got += uint64_t(n);
            // never more than the member said it holds
            ok = got <= size && write(fd, buf, size_t(n)) == n;
        }
    }
    if (fd >= 0 && close(fd) != 0)
        ok = false;
    // Must run even when the output could not be opened. After a full read, this is also where
    // minizip reports a CRC mismatch.
    if (unzCloseCurrentFile(z) != UNZ_OK)
        ok = false;
    // Catches data that ended early, which the loop itself sees as a normal end.
    return ok && got == size;
}

void *kivzlib_new()
{
    // Null until kivzlib_classinit has set the class.
    return g_class ? object_alloc(g_class) : nullptr;
}

kiv_atom_long kivzlib_m_unzip(kiv_kivzlib *, const char *zipfile, const char *folder)
{
    return kivzlib_unzip(zipfile, folder);
}

}  // namespace

extern "C" KIV_EXPORT kiv_err kivzlib_unzip(const char *zipfile, const char *folder)
{
    if (!zipfile || !folder || folder[0] != '/')
        return KIV_ERR_GENERIC;
    // stat follows links, so the target folder itself may be one; the stricter lstat check applies
    // to the folders below it.
    struct stat st {};
    if (stat(folder, &st) != 0 || !S_ISDIR(st.st_mode))
        return KIV_ERR_GENERIC;
    unzFile z = unzOpen64(zipfile);
    if (!z)
        return KIV_ERR_GENERIC;
    std::vector<Member> members;
    if (!list_members(z, &members)) {
        unzClose(z);
        return KIV_ERR_GENERIC;
    }
    std::string root = folder;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    std::vector<std::string> folders, files;
    bool ok = true;
    size_t i = 0;
    // The index stays in step because list_members pushed one Member for each entry in this same
    // order.
    for (int r = unzGoToFirstFile(z); ok && r == UNZ_OK && i < members.size(); r = unzGoToNextFile(z), i++) {
        const Member &m = members[i];
        const size_t slash = m.name.rfind('/');
        if (m.folder) {
            ok = make_folders(root, m.name, &folders);
            continue;
        }
        // Parents are made from the file's own name, as an archive need not list its folders:
        // "a/b/c.txt" asks for "a/b". A name without a slash goes straight into root.
        ok = slash == std::string::npos || make_folders(root, m.name.substr(0, slash), &folders);
        const std::string full = root + "/" + m.name;
        if (ok && (ok = unpack_file(z, full, m.size)))
            files.push_back(full);
        else
            unlink(full.c_str());
    }
    unzClose(z);
    if (!ok) {
        for (const std::string &f : files)
            unlink(f.c_str());
        // Parents were recorded before their children, so going backwards empties each folder
        // before its own rmdir. Folders that existed before are not in the list.
        for (auto it = folders.rbegin(); it != folders.rend(); ++it)
            rmdir(it->c_str());
        return KIV_ERR_GENERIC;
    }
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT void kivzlib_setcaps(kiv_atom_long maxbytes, kiv_int32 maxmembers)
{
    // Each cap is judged separately: (0, 100) keeps the byte cap and sets the member cap to 100.
    if (maxbytes > 0)
        g_maxbytes.store(maxbytes);
    if (maxmembers > 0)
        g_maxmembers.store(maxmembers);
}

extern "C" KIV_EXPORT void kivzlib_getcaps(kiv_atom_long *maxbytes, kiv_int32 *maxmembers)
{
    if (maxbytes)
        *maxbytes = g_maxbytes.load();
    if (maxmembers)
        *maxmembers = g_maxmembers.load();
}

// Makes the class "kivzlib" and registers it in "nobox" (once).
extern "C" KIV_EXPORT kiv_err kivzlib_classinit(void)
{
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    if (!g_class) {
        kiv_class *c = class_new("kivzlib", reinterpret_cast<kiv_method>(kivzlib_new), nullptr, sizeof(kiv_kivzlib),
                                 nullptr, 0);
        if (!c)
            return KIV_ERR_GENERIC;
        class_addmethod(c, reinterpret_cast<kiv_method>(kivzlib_m_unzip), "unzip", KIV_A_CANT, 0);
        g_class = c;
    }
    // Runs on every call, so a registration that failed is tried again with the class already
    // made; finding it registered counts as success.
    kiv_err err = class_register(gensym("nobox"), g_class);
    return err == KIV_ERR_DUPLICATE ? KIV_ERR_NONE : err;
}
