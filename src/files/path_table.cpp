// The path table: folders by 16-bit path id (negative; -1 means none), path
// names (join, split, conform, NFC), the fixed folders and files by path id.
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>

#include <utf8proc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "collectives/xpcoll.h"
#include "files/files_private.h"
#include "platform/posix_folders.h"

namespace kiv::files {
namespace {

// Keeps ids inside a 16-bit short: the last record, index 31999, gets id -32001, still above
// -32768.
constexpr int kMaxFolders = 32000;

// Records are appended and not removed, so an id stays valid once given and byname agrees with
// records. The lock guards all three members.
struct Table {
    std::mutex lock;
    // Appending to a deque does not move its elements, which lets path_indexlookup hand out a
    // pointer that outlives the lock.
    std::deque<kiv_pathrecord> records;           // record i has id -(i + 2)
    // Keyed by the trimmed name as text. Two spellings of one folder, such as /a/b and /a/./b,
    // therefore get two ids.
    std::unordered_map<std::string, short> byname;
    // 0 means that none is set; folder_of then falls back to the current folder of the process.
    short defaultpath = 0;
};

Table &table()
{
    // As it is not destroyed at exit, destructors of static objects may still call in here.
    static Table *t = new Table; // lives until the process ends
    return *t;
}

std::string trim_folder(std::string f)
{
    // "/a/b//" becomes "/a/b", while "/" and "///" both end as "/", because the last character is
    // kept.
    while (f.size() > 1 && f.back() == '/')
        f.pop_back();
    return f;
}

bool is_separator(char c)
{
    // The colon counts so that a folder given as a bare volume, "vol:", is joined to a name
    // without an added slash.
    return c == '/' || c == '\\' || c == ':';
}

}  // namespace

// A single component that can be appended to a folder without leaving it: separators, control
// characters, "." and ".." are refused. A colon is accepted.
bool bare_name(const char *name)
{
    if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    for (const char *p = name; *p; p++)
        if (*p == '/' || *p == '\\' || static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F)
            return false;
    return std::strlen(name) < KIV_FILENAME_MAX;
}

std::string lower(const std::string &s)
{
    // Changes ASCII letters and nothing else, whatever the locale, so the bytes of multi-byte
    // UTF-8 characters stay intact.
    std::string r(s);
    for (char &c : r)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return r;
}

// Gives the id of a folder, adding a record if the name is new. The disk is not asked, so callers
// that need an existing folder check first. 0 means a relative or overlong name, or a full table.
short folder_enter(const std::string &folder)
{
    std::string f = trim_folder(folder);
    if (f.empty() || f[0] != '/' || f.size() >= KIV_PATH_MAX)
        return 0;
    Table &t = table();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.byname.find(f);
    if (it != t.byname.end())
        return it->second;
    if (int(t.records.size()) >= kMaxFolders)
        return 0;
    kiv_pathrecord &r = t.records.emplace_back();
    std::memcpy(r.name, f.c_str(), f.size() + 1);
    // The size already counts the new record: the first one makes it 1 and gets id -2.
    // path_indexlookup turns this back into index 0.
    r.id = short(-(int(t.records.size()) + 1));
    t.byname.emplace(f, r.id);
    return r.id;
}

std::string folder_of(short path)
{
    if (path == 0) {
        // The id is copied out and the lock dropped before going on, because path_indexlookup
        // takes the same mutex and std::mutex cannot be locked twice by one thread. The inner call
        // has a nonzero id, so it goes one level deep at most.
        short d;
        {
            std::lock_guard<std::mutex> g(table().lock);
            d = table().defaultpath;
        }
        return d ? folder_of(d) : plat::folder_current();
    }
    if (path > 0)
        return {}; // collectives are not folders
    // An id of -1 or one not yet given out has no record and yields an empty string, which callers
    // treat as failure.
    kiv_pathrecord *r = path_indexlookup(path);
    return r ? std::string(r->name) : std::string();
}

}  // namespace kiv::files

using namespace kiv::files;

// ---- path table ----

extern "C" KIV_EXPORT kiv_pathrecord *path_indexlookup(short path)
{
    if (path >= -1)
        return nullptr;
    Table &t = table();
    std::lock_guard<std::mutex> g(t.lock);
    // Undoes the numbering of folder_enter: -2 gives index 0, -5 gives index 3. The test above has
    // already removed -1 and larger values, which would wrap to a huge index.
    size_t i = size_t(-int(path) - 2);
    return i < t.records.size() ? &t.records[i] : nullptr;
}

extern "C" KIV_EXPORT short path_findrecord(const kiv_pathrecord *rec)
{
    if (!rec)
        return 0;
    Table &t = table();
    std::lock_guard<std::mutex> g(t.lock);
    // Looks up by name, ignoring rec->id, and adds nothing: a folder that was not entered gives 0.
    auto it = t.byname.find(trim_folder(rec->name));
    return it == t.byname.end() ? short(0) : it->second;
}

extern "C" KIV_EXPORT short path_addrecord(kiv_pathrecord *rec)
{
    if (!rec)
        return 0;
    short id = folder_enter(rec->name);
    // The id is stored on failure too, so rec->id is then 0.
    rec->id = id;
    return id;
}

extern "C" KIV_EXPORT kiv_err path_idfromfoldername(const char *fullname, kiv_pathrecord *rec, char *filename)
{
    if (!fullname || !rec)
        return KIV_ERR_INVALID_PTR;
    kiv::plat::FileStat st = kiv::plat::file_stat(fullname);
    if (!st.exists || fullname[0] != '/')
        return KIV_ERR_GENERIC;
    char folder[KIV_PATH_MAX], file[KIV_PATH_MAX];
    // A folder is taken whole, with an empty file name. Passing it to path_splitnames would turn
    // /a/b into folder /a and file "b".
    if (st.is_dir) {
        std::string f = trim_folder(fullname);
        if (f.size() >= KIV_PATH_MAX)
            return KIV_ERR_GENERIC;
        std::memcpy(folder, f.c_str(), f.size() + 1);
        file[0] = '\0';
    } else if (path_splitnames(fullname, folder, file) != 0) {
        return KIV_ERR_GENERIC;
    }
    std::strcpy(rec->name, folder);
    // rec is filled in from here on, even if the file name then turns out too long and the call
    // returns an error.
    if (path_addrecord(rec) == 0)
        return KIV_ERR_GENERIC;
    if (std::strlen(file) >= KIV_FILENAME_MAX)
        return KIV_ERR_GENERIC;
    if (filename)
        std::strcpy(filename, file);
    return KIV_ERR_NONE;
}

// Splits a full name into a folder id and a file name. The folder must exist but the file need
// not, so this also serves names about to be created. A folder's own name is split the same way:
// /a/b gives /a and "b". The outputs are written after the last check and stay untouched on
// failure.
extern "C" KIV_EXPORT kiv_err path_frompotentialpathname(const char *fullname, short *path, char *filename)
{
    if (!fullname || fullname[0] != '/')
        return KIV_ERR_GENERIC;
    char folder[KIV_PATH_MAX], file[KIV_PATH_MAX];
    // Limiting the file name here means that a filename buffer of KIV_FILENAME_MAX bytes is
    // enough.
    if (path_splitnames(fullname, folder, file) != 0 || std::strlen(file) >= KIV_FILENAME_MAX)
        return KIV_ERR_GENERIC;
    if (!kiv::plat::file_stat(folder).is_dir)
        return KIV_ERR_GENERIC;
    short id = folder_enter(folder);
    if (!id)
        return KIV_ERR_GENERIC;
    if (path)
        *path = id;
    if (filename)
        std::strcpy(filename, file);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err path_frompathname(const char *fullname, short *path, char *filename)
{
    return path_frompotentialpathname(fullname, path, filename);
}

extern "C" KIV_EXPORT kiv_err path_getname(short path, char *name, short *parent)
{
    std::string f = folder_of(path);
    // folder_of would answer 0 with the default folder, so that id is refused separately.
    if (path == 0 || f.empty())
        return KIV_ERR_GENERIC;
    char folder[KIV_PATH_MAX], file[KIV_PATH_MAX];
    if (path_splitnames(f.c_str(), folder, file) != 0)
        return KIV_ERR_GENERIC;
    // The root splits into "/" and an empty name; it is given the name "/" and, below, the parent
    // 0.
    std::string last = file[0] ? file : "/";
    if (last.size() >= KIV_FILENAME_MAX)
        return KIV_ERR_GENERIC;
    if (name)
        std::memcpy(name, last.c_str(), last.size() + 1);
    // The parent may be new to the table and is entered then: for /a/b this is the id of /a.
    if (parent)
        *parent = (f == "/") ? short(0) : folder_enter(folder);
    return KIV_ERR_NONE;
}

// ---- path names ----

extern "C" KIV_EXPORT kiv_err path_joinname(const char *folder, const char *name, char *out, kiv_int32 flags)
{
    if (!folder || !out)
        return KIV_ERR_INVALID_PTR;
    // The result is built aside, so out may be the same buffer as folder or name, and it keeps its
    // contents on error.
    char buf[KIV_PATH_MAX];
    size_t fl = std::strlen(folder);
    int n;
    // "/a" and "b" give "/a/b", and "/" and "b" give "/b" without a doubled slash. An empty folder
    // still gets the slash, so "" and "b" give "/b" too.
    if (!name || !*name)
        n = std::snprintf(buf, sizeof buf, "%s", folder);
    else if (fl && is_separator(folder[fl - 1]))
        n = std::snprintf(buf, sizeof buf, "%s%s", folder, name);
    else
        n = std::snprintf(buf, sizeof buf, "%s%c%s", folder, '/', name);
    // snprintf returns the length it needed, so a value of the buffer size or more means the name
    // was cut short.
    if (n < 0 || size_t(n) >= sizeof buf)
        return KIV_ERR_GENERIC;
    if (flags && !kiv::plat::file_stat(buf).exists)
        return KIV_ERR_GENERIC;
    std::memcpy(out, buf, size_t(n) + 1);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err path_splitnames(const char *fullname, char *folder, char *filename)
{
    if (!fullname)
        return KIV_ERR_INVALID_PTR;
    // The copy lets folder or filename be the same buffer as fullname. Each output needs room for
    // up to KIV_PATH_MAX bytes.
    std::string s(fullname);
    if (s.size() >= KIV_PATH_MAX)
        return KIV_ERR_GENERIC;
    size_t cut = s.find_last_of("/\\");
    std::string f, n;
    if (cut == std::string::npos) {
        n = s;
    } else {
        // A cut at 0 keeps the slash, so "/a" gives folder "/" and name "a". "/a/b/" gives "/a/b"
        // and an empty name; a name with no slash gives an empty folder.
        f = cut == 0 ? s.substr(0, 1) : s.substr(0, cut);
        n = s.substr(cut + 1);
    }
    if (folder)
        std::memcpy(folder, f.c_str(), f.size() + 1);
    if (filename)
        std::memcpy(filename, n.c_str(), n.size() + 1);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT const char *path_lastcomponent(const char *fullname)
{
    if (!fullname)
        return nullptr;
    const char *last = fullname;
    // A slash at the very end starts no new component, so "/a/b/" gives "b/" and "/" gives "/".
    // The result points into fullname and is valid as long as that string is.
    for (const char *p = fullname; *p; p++)
        if ((*p == '/' || *p == '\\') && p[1])
            last = p + 1;
    return last;
}

namespace {

// The native absolute or relative form of a name in any style: backslashes
// become slashes, "volume:/rest" becomes "/volume/rest".
std::string to_native(const char *src)
{
    std::string s(src);
    for (char &c : s)
        if (c == '\\')
            c = '/';
    size_t colon = s.find(':');
    // The colon marks a volume just when text stands before it and no slash does. "vol:/a" and
    // "vol:a" both become "/vol/a", "vol:" becomes "/vol", and "/a/b:c" is left alone.
    if (colon != std::string::npos && colon > 0 && s.find('/') > colon) {
        std::string rest = s.substr(colon + 1);
        while (!rest.empty() && rest[0] == '/')
            rest.erase(0, 1);
        s = "/" + s.substr(0, colon) + (rest.empty() ? "" : "/" + rest);
    }
    return s;
}

// The absolute name in the program's own form: the first folder is the volume.
std::string to_kiv(const std::string &native)
{
    // Goes the other way from to_native: "/vol/a/b" becomes "vol:/a/b" and "/vol" becomes "vol:/".
    // Relative names pass unchanged.
    if (native.empty() || native[0] != '/')
        return native;
    std::string rest = native.substr(1);
    size_t slash = rest.find('/');
    if (slash == std::string::npos)
        return rest + ":/";
    return rest.substr(0, slash) + ":/" + rest.substr(slash + 1);
}

// name relative to folder when it lies inside it, else empty.
std::string relative_to(const std::string &abs, const std::string &folder)
{
    if (folder.empty())
        return {};
    // The added slash keeps /a/bc from counting as inside /a/b. The root already ends in one.
    std::string f = folder == "/" ? folder : folder + "/";
    if (abs.size() > f.size() && abs.compare(0, f.size(), f) == 0)
        return abs.substr(f.size());
    return {};
}

}  // namespace

extern "C" KIV_EXPORT kiv_err path_nameconform(const char *src, char *dst, kiv_int32 style, kiv_int32 type)
{
    if (!src || !dst)
        return KIV_ERR_INVALID_PTR;
    std::string native = to_native(src);
    // native keeps the name as given, for the type that ignores location; abs completes a relative
    // name with the default folder, as the comparisons below need full names.
    std::string abs = native;
    if (!abs.empty() && abs[0] != '/')
        abs = folder_of(0) + "/" + abs;
    std::string out;
    // Applied to the ignore and absolute forms; the relative results are used as they are, in
    // either style.
    auto styled = [&](const std::string &n) { return style == KIV_PATH_STYLE_KIV ? to_kiv(n) : n; };
    // Tries to express the name as type t. On success it sets out and returns true; false means
    // that the name has no such form.
    auto attempt = [&](kiv_int32 t) -> bool {
        std::string rel;
        switch (t) {
        case KIV_PATH_TYPE_IGNORE:
            out = styled(native);
            return true;
        case KIV_PATH_TYPE_ABSOLUTE:
        case KIV_PATH_TYPE_ABSOLUTE_TOO:
            out = styled(abs);
            return true;
        case KIV_PATH_TYPE_RELATIVE:
            rel = relative_to(abs, folder_of(0));
            break;
        case KIV_PATH_TYPE_MAKERROOT: {
            short app = path_getapppath();
            rel = app ? relative_to(abs, folder_of(app)) : std::string();
            break;
        }
        case KIV_PATH_TYPE_PATH: {
            short found = 0;
            char name[KIV_PATH_MAX];
            // The bare name is accepted just when looking it up along the search path leads back
            // to this very file. Otherwise the short form would open another file of the same
            // name. nameinpath overwrites found, so the comparison uses the folder of the lookup.
            if (path_frompotentialpathname(abs.c_str(), &found, name) == 0 && nameinpath(name, &found) == 0 &&
                folder_of(found) + "/" + name == abs)
                rel = name;
            break;
        }
        case KIV_PATH_TYPE_PLUGINS:
        default:
            return false;
        }
        if (rel.empty())
            return false;
        out = rel;
        return true;
    };
    bool ok;
    if (type == KIV_PATH_TYPE_TRYALL) {
        ok = false;
        // The first form that fits wins. The absolute form accepts any name, so it has to stand
        // last.
        for (kiv_int32 t : {KIV_PATH_TYPE_MAKERROOT, KIV_PATH_TYPE_PATH, KIV_PATH_TYPE_RELATIVE, KIV_PATH_TYPE_ABSOLUTE})
            if ((ok = attempt(t)))
                break;
        if (!ok) {
            out = src;
            ok = true;
        }
    } else {
        ok = attempt(type);
    }
    if (!ok || out.size() >= KIV_PATH_MAX)
        return KIV_ERR_GENERIC;
    std::memcpy(dst, out.c_str(), out.size() + 1);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err path_topotentialname(short path, const char *name, char *out, kiv_int32 check)
{
    if (!name || !out)
        return KIV_ERR_INVALID_PTR;
    std::string full;
    // Path 0 with a leading slash means that the name is already complete; with any other id the
    // name is joined to that id's folder.
    if (path == 0 && name[0] == '/') {
        full = name;
    } else {
        std::string folder = folder_of(path);
        if (folder.empty())
            return KIV_ERR_GENERIC;
        char buf[KIV_PATH_MAX];
        if (path_joinname(folder.c_str(), name, buf, 0) != 0)
            return KIV_ERR_GENERIC;
        full = buf;
    }
    if (full.size() >= KIV_PATH_MAX)
        return KIV_ERR_GENERIC;
    // The disk is asked for check 1 alone; with other values the name need not exist. out must
    // hold KIV_PATH_MAX bytes and is written after this last test.
    if (check == 1 && !kiv::plat::file_stat(full).exists)
        return KIV_ERR_GENERIC;
    std::memcpy(out, full.c_str(), full.size() + 1);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err path_topathname(short path, const char *name, char *out)
{
    return path_topotentialname(path, name, out, 1);
}

extern "C" KIV_EXPORT void path_name_fixencoding(char *name)
{
    if (!name)
        return;
    // Pure ASCII is already in composed form, so the common case returns without allocating.
    bool high = false;
    for (const unsigned char *p = reinterpret_cast<unsigned char *>(name); *p; p++)
        if (*p >= 128) {
            high = true;
            break;
        }
    if (!high)
        return;
    utf8proc_uint8_t *nfc = utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t *>(name));
    if (!nfc)
        return; // not valid UTF-8: left as it is
    // The name is changed in place and its old length is all that is known to fit. A longer result
    // is dropped and the name left as it was. The composed string comes from malloc, hence the
    // free below.
    size_t n = std::strlen(reinterpret_cast<char *>(nfc));
    if (n <= std::strlen(name)) // composition never lengthens a name
        std::memcpy(name, nfc, n + 1);
    std::free(nfc);
}

// ---- fixed folders and the default path ----

namespace {

// Ids of the fixed folders; 0 stands for a folder that was not found or could not be entered.
struct Fixed {
    short app = 0, support = 0, settings = 0, packages = 0, docs = 0, temp = 0;
};

const Fixed &fixed()
{
    // Worked out once, at the first call of any getter below, and then kept. A Packages folder
    // made later stays 0 until the program is started again.
    static Fixed f = [] {
        Fixed r;
        std::string exe = kiv::plat::folder_executable();
        if (!exe.empty()) {
            r.app = folder_enter(exe);
            if (kiv::plat::file_stat(exe + "/resources/support").is_dir)
                r.support = folder_enter(exe + "/resources/support");
        }
        std::string cfg = kiv::plat::folder_user_config();
        // The settings folder is made if need be, whereas the support and Packages folders count
        // just when they already exist.
        if (kiv::plat::folder_make(cfg))
            r.settings = folder_enter(cfg);
        std::string pk = kiv::plat::folder_user_data() + "/Packages";
        if (kiv::plat::file_stat(pk).is_dir)
            r.packages = folder_enter(pk);
        std::string docs = kiv::plat::folder_user_documents();
        if (!docs.empty())
            r.docs = folder_enter(docs);
        r.temp = folder_enter(kiv::plat::folder_temp());
        return r;
    }();
    return f;
}

}  // namespace

extern "C" KIV_EXPORT short path_getapppath(void)
{
    return fixed().app;
}
extern "C" KIV_EXPORT short path_getsupportpath(void)
{
    return fixed().support;
}
extern "C" KIV_EXPORT short path_userdocfolder(void)
{
    return fixed().docs;
}
extern "C" KIV_EXPORT short path_usersettingsfolder(void)
{
    return fixed().settings;
}
extern "C" KIV_EXPORT short path_userpackagesfolder(void)
{
    return fixed().packages;
}
extern "C" KIV_EXPORT short path_tempfolder(void)
{
    return fixed().temp;
}

extern "C" KIV_EXPORT short path_getdefault(void)
{
    Table &t = table();
    std::lock_guard<std::mutex> g(t.lock);
    return t.defaultpath;
}

extern "C" KIV_EXPORT void path_setdefault(short path, kiv_int32 recursive)
{
    (void)recursive;
    Table &t = table();
    std::lock_guard<std::mutex> g(t.lock);
    // Stored without a check: an id with no folder shows up later, when folder_of(0) gives an
    // empty name.
    t.defaultpath = path;
}

extern "C" KIV_EXPORT kiv_err path_getsubfolder(short path, const char *name, short *subpath)
{
    // A bare name cannot climb out with ".." or reach deeper with a slash, so the result is a
    // direct child of the folder.
    if (!bare_name(name))
        return KIV_ERR_GENERIC;
    std::string f = folder_of(path);
    if (f.empty())
        return KIV_ERR_GENERIC;
    std::string sub = (f == "/" ? f : f + "/") + name;
    if (!kiv::plat::file_stat(sub).is_dir)
        return KIV_ERR_GENERIC;
    short id = folder_enter(sub);
    if (!id)
        return KIV_ERR_GENERIC;
    if (subpath)
        *subpath = id;
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err path_createfolder(short path, const char *name, short *newpath)
{
    if (!bare_name(name))
        return KIV_ERR_GENERIC;
    std::string f = folder_of(path);
    if (f.empty())
        return KIV_ERR_GENERIC;
    if (!kiv::plat::folder_make((f == "/" ? f : f + "/") + name))
        return KIV_ERR_GENERIC;
    // Looking the new folder up again confirms that it is there and enters it in the table for its
    // id.
    return path_getsubfolder(path, name, newpath);
}

// ---- files by path id ----

extern "C" KIV_EXPORT kiv_err path_opensysfile(const char *name, short path, kiv_filehandle *fh, int perm)
{
    if (!fh)
        return KIV_ERR_INVALID_PTR;
    *fh = nullptr;
    // Positive ids have no folder name, so they have to be sent off before path_topotentialname,
    // which would fail for them.
    if (path > 0) // a collective's volume
        return xpcoll_openfile(name, path, fh, short(perm));
    char full[KIV_PATH_MAX];
    if (path_topotentialname(path, name, full, 0) != 0)
        return KIV_ERR_GENERIC;
    return sysfile_openpath(full, perm, fh) == 0 ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT kiv_err path_createsysfile(const char *name, short path, kiv_uint32 type, kiv_filehandle *fh)
{
    (void)type; // the type is the file's suffix on this platform
    if (!fh)
        return KIV_ERR_INVALID_PTR;
    *fh = nullptr;
    char full[KIV_PATH_MAX];
    if (path_topotentialname(path, name, full, 0) != 0)
        return KIV_ERR_GENERIC;
    // The handle is cleared again on failure, so the caller sees null whatever the call stored in
    // it.
    if (sysfile_createpath(full, KIV_RW_PERM, fh) != 0) {
        *fh = nullptr;
        return KIV_ERR_GENERIC;
    }
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err path_deletefile(const char *name, short path)
{
    char full[KIV_PATH_MAX];
    if (path_topotentialname(path, name, full, 0) != 0)
        return KIV_ERR_GENERIC;
    return kiv::plat::file_remove(full) ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT kiv_err path_movefile(short srcpath, const char *srcname, short dstpath, const char *dstname)
{
    char from[KIV_PATH_MAX], to[KIV_PATH_MAX];
    // A null dstname keeps the source name, so moving between folders needs just the two ids.
    if (path_topotentialname(srcpath, srcname, from, 0) != 0 ||
        path_topotentialname(dstpath, dstname ? dstname : srcname, to, 0) != 0)
        return KIV_ERR_GENERIC;
    return kiv::plat::file_rename(from, to) ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT kiv_err path_copyfile(short srcpath, const char *srcname, short dstpath, const char *dstname)
{
    char from[KIV_PATH_MAX], to[KIV_PATH_MAX];
    // The source must exist before the copy is tried; the target is not checked.
    if (path_topotentialname(srcpath, srcname, from, 1) != 0 ||
        path_topotentialname(dstpath, dstname ? dstname : srcname, to, 0) != 0)
        return KIV_ERR_GENERIC;
    return kiv::plat::file_copy(from, to) ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT kiv_err path_getfiledateandsize(const char *name, short path, kiv_uint32 *date, kiv_ptr_int *size)
{
    char full[KIV_PATH_MAX];
    if (path_topotentialname(path, name, full, 0) != 0)
        return KIV_ERR_GENERIC;
    kiv::plat::FileStat st = kiv::plat::file_stat(full);
    // Folders are answered too, as existence is the sole condition. The date counts from 1904, and
    // either output may be null.
    if (!st.exists)
        return KIV_ERR_GENERIC;
    if (date)
        *date = unix_to_1904(st.mtime);
    if (size)
        *size = kiv_ptr_int(st.size);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err path_getfilemoddate(const char *name, short path, kiv_uint32 *date)
{
    return path_getfiledateandsize(name, path, date, nullptr);
}
