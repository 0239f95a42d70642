// Folder tests, file types and information by path id, the pending copy of a
// temporary file, copies into the temporary folder, the files to delete at
// exit, file URLs and dialog folders.
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "files/files_private.h"
#include "collectives/xpcoll.h"
#include "platform/kiv_platform.h"
#include "platform/posix_folders.h"

using namespace kiv::files;

// ---- folder tests ----

namespace {

// Answers questions about folders by path id, copies files to and from temporary places, turns
// names into file URLs and remembers dialog folders by key. The project roots, the pending copy,
// the list of files to delete and the dialog folder map are shared by the process and guarded by
// this one lock. Callers of those set the state first and use it later, as
// path_copyintofile_settemp does for path_copyintofile. Functions hold the lock only to read, copy
// or swap that state, and do their file work after releasing it. The lock is not recursive, so
// code that holds it must not call another function here that takes it.
std::mutex g_lock;
short g_projectroot[2] = {0, 0};

}  // namespace

// Both roots change under one lock, so path_isprojectfolder reads a matching pair. A root of 0 is
// skipped there.
extern "C" KIV_EXPORT void path_setprojectroots(short first, short second)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_projectroot[0] = first;
    g_projectroot[1] = second;
}

// Climbs from path through its parents until it meets folder. A folder counts as inside itself, so
// equal ids give 1.
extern "C" KIV_EXPORT kiv_int32 path_isinsidefolder(short path, short folder)
{
    if (!path || !folder)
        return 0;
    short p = path;
    // The bound ends the climb even if the parent links should form a loop.
    for (int depth = 0; depth < 4096; depth++) {
        if (p == folder)
            return 1;
        short parent = 0;
        // The null name asks for the parent id only. A parent of 0 means the top was reached
        // without meeting the folder.
        if (path_getname(p, nullptr, &parent) != 0 || parent == 0)
            return 0;
        p = parent;
    }
    return 0;
}

// Compares ids first, then full names, since the folders in the second list come from the platform
// layer as strings without a path id.
extern "C" KIV_EXPORT kiv_int32 path_isspecialfolder(short path)
{
    if (!path)
        return 0;
    const short ids[] = {path_getapppath(),         path_getsupportpath(),     path_userdocfolder(),
                         path_usersettingsfolder(), path_userpackagesfolder(), path_tempfolder()};
    for (short id : ids)
        if (id && id == path)
            return 1;
    std::string name = folder_of(path);
    if (name.empty())
        return 0;
    const std::string more[] = {kiv::plat::folder_executable(), kiv::plat::folder_user_desktop(),
                                kiv::plat::folder_shared_data(), kiv::plat::folder_user_data()};
    // The match is on exact strings, so another spelling of the same folder does not count. Empty
    // names are folders the platform could not give.
    for (const std::string &m : more)
        if (!m.empty() && m == name)
            return 1;
    return 0;
}

// Looks at the folder's direct entries only and stops at the first project file. A folder that
// cannot be opened holds none.
extern "C" KIV_EXPORT kiv_int32 path_holdsproject(short path)
{
    kiv_pathfolder *f = path_folder_open_internal(path);
    if (!f)
        return 0;
    kiv_pathentry e;
    kiv_int32 found = 0;
    // Bit 1 of flags marks a sub-folder, as path_folder_next_internal sets it.
    while (!found && path_folder_next_internal(&e, f))
        found = !(e.flags & 1) && e.type == KIV_TYPE_PROJECT;
    path_closefolder(f);
    return found;
}

// Tests run in a fixed order: a special folder is refused even when it lies inside a project root,
// then come the roots, then the folder's own files, then its parent's.
extern "C" KIV_EXPORT kiv_int32 path_isprojectfolder(short path)
{
    if (!path || path_isspecialfolder(path))
        return 0;
    short roots[2];
    {
        // The roots are copied out so that the climb through the parents runs without the lock.
        std::lock_guard<std::mutex> g(g_lock);
        roots[0] = g_projectroot[0];
        roots[1] = g_projectroot[1];
    }
    for (short r : roots)
        if (r && path_isinsidefolder(path, r))
            return 1;
    if (path_holdsproject(path))
        return 1;
    short parent = 0;
    // One level up is enough: a folder right beside a project file counts, but one two levels
    // below it does not, unless another test accepts it.
    return path_getname(path, nullptr, &parent) == 0 && parent ? path_holdsproject(parent) : 0;
}

// ---- file types and information ----

// Folders (negative path ids) answer by suffix; a collective's files
// (positive ids) keep the type their suffix gives too.
extern "C" KIV_EXPORT kiv_err path_getfiletype(const char *name, short path, kiv_uint32 *type)
{
    (void)path;
    if (!name || !type)
        return KIV_ERR_INVALID_PTR;
    *type = fileformat_suffixtotype(name);
    // Success only means that both pointers were given; the type is whatever the suffix lookup
    // returned.
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err path_extendedfileinfo(const char *name, short path, kiv_fileinfo *info,
                                                    const kiv_uint32 *typelist, kiv_int32 numtypes,
                                                    kiv_int32 flags)
{
    (void)flags;
    if (!name || !info)
        return KIV_ERR_INVALID_PTR;
    char full[KIV_PATH_MAX];
    if (path_topotentialname(path, name, full, 1) != 0)
        return KIV_ERR_GENERIC;
    kiv::plat::FileStat st = kiv::plat::file_stat(full);
    if (!st.exists)
        return KIV_ERR_GENERIC;
    // The result is built in a local record, so the caller's info stays untouched on each failing
    // path.
    kiv_fileinfo r{};
    if (st.is_dir) {
        r.type = KIV_TYPE_FOLDER;
        r.flags = KIV_FILEINFO_FOLDER;
    } else if (fileformat_sniffname(name, path, &r.type) != 0) {
        return KIV_ERR_GENERIC;
    }
    // A null or empty list turns the filter off, and a 0 inside the list matches every type. With
    // a list of one other type, an existing file is still reported as an error.
    if (typelist && numtypes > 0) {
        bool ok = false;
        for (kiv_int32 i = 0; !ok && i < numtypes; i++)
            ok = typelist[i] == 0 || typelist[i] == r.type;
        if (!ok)
            return KIV_ERR_GENERIC;
    }
    // The date counts from 1904, not from 1970 like st.mtime, so the two cannot be compared
    // directly.
    r.moddate = unix_to_1904(st.mtime);
    r.size = int64_t(st.size);
    *info = r;
    return KIV_ERR_NONE;
}

// ---- the pending copy of a temporary file into its final file ----

namespace {

// The two names are set and read as a pair; if either is empty, nothing is pending.
struct PendingCopy {
    std::string temp;  // full name of the temporary file
    std::string final; // name of the final file within its folder
};
// There is one slot for the whole process, so a second path_copyintofile_settemp replaces the
// first.
PendingCopy g_copy;

}  // namespace

// A null name is stored as an empty one, which makes path_copyintofile fail. Passing null twice
// therefore cancels the pending copy.
extern "C" KIV_EXPORT void path_copyintofile_settemp(const char *tempfullname, const char *finalname)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_copy.temp = tempfullname ? tempfullname : "";
    g_copy.final = finalname ? finalname : "";
}

// Copies the pending temporary file over the final name in the given folder. The pending pair
// stays set afterwards, so another call copies again until the pair is replaced.
extern "C" KIV_EXPORT kiv_err path_copyintofile(short path, kiv_uint32 type)
{
    PendingCopy c;
    {
        std::lock_guard<std::mutex> g(g_lock);
        c = g_copy;
    }
    if (c.temp.empty() || c.final.empty())
        return KIV_ERR_GENERIC;
    char full[KIV_PATH_MAX];
    if (path_topotentialname(path, c.final.c_str(), full, 0) != 0)
        return KIV_ERR_GENERIC;
    // A missing target is created first, and this is the only place where type is used. For a file
    // that already exists, type has no effect.
    if (!kiv::plat::file_stat(full).exists) {
        kiv_filehandle fh = nullptr;
        kiv_err e = path_createsysfile(c.final.c_str(), path, type, &fh);
        if (e || !fh) {
            error("%s: error %d renaming file", c.final.c_str(), int(e ? e : -1));
            // The call can report no error yet leave a null handle, so a generic error stands in
            // for 0.
            return e ? e : KIV_ERR_GENERIC;
        }
        sysfile_close(fh);
    }
    if (!kiv::plat::file_copy(c.temp, full)) {
        error("%s: error %d renaming file", c.final.c_str(), int(KIV_ERR_GENERIC));
        return KIV_ERR_GENERIC;
    }
    // the final file's information as the path cache keeps it
    path_addfiletocache(full);
    return KIV_ERR_NONE;
}

// ---- copies into the temporary folder ----

extern "C" KIV_EXPORT kiv_err path_copytotempfile(short path, const char *name, short *outpath, char *outname)
{
    const short temp = path_tempfolder();
    const std::string folder = folder_of(temp);
    if (!bare_name(name) || !temp || folder.empty())
        return KIV_ERR_GENERIC;
    // The copy keeps the last suffix: "kick.aif" gives ".aif" and "a.tar.gz" gives ".gz". A name
    // whose only dot comes first, such as ".hidden", gives no suffix.
    const char *dot = std::strrchr(name, '.');
    const std::string copy = kiv::plat::file_make_unique(folder, "kiv", dot && dot != name ? dot : "");
    if (copy.empty())
        return KIV_ERR_GENERIC;
    bool copied;
    // A positive id names a collective, whose files are copied out by xpcoll_copyfile. Zero and
    // negative ids go through the file system.
    if (path > 0) {
        copied = xpcoll_copyfile(path, name, copy.c_str()) == 0;
    } else {
        char from[KIV_PATH_MAX];
        copied = path_topotentialname(path, name, from, 1) == 0 && kiv::plat::file_copy(from, copy);
    }
    const char *base = path_lastcomponent(copy.c_str());
    // The new name must fit KIV_FILENAME_MAX with its terminating 0, because the strcpy below does
    // not check. A caller's outname needs that much room.
    if (!copied || std::strlen(base) >= KIV_FILENAME_MAX) {
        // A failed copy must not stay behind in the temporary folder.
        kiv::plat::file_remove(copy);
        return KIV_ERR_GENERIC;
    }
    if (outpath)
        *outpath = temp;
    if (outname)
        std::strcpy(outname, base);
    return KIV_ERR_NONE;
}

// ---- files deleted at exit ----

namespace {

// Created by the first path_deleteatexit_add and null while nothing is listed. As a plain pointer
// it has no static destructor, so the list lasts until path_deleteatexit_run frees it.
std::vector<std::pair<std::string, short>> *g_atexit = nullptr;

}  // namespace

// The name is copied, so the caller may reuse its buffer. The same file added twice is listed
// twice.
extern "C" KIV_EXPORT void path_deleteatexit_add(const char *name, short path)
{
    if (!name || !*name)
        return;
    std::lock_guard<std::mutex> g(g_lock);
    if (!g_atexit)
        g_atexit = new std::vector<std::pair<std::string, short>>;
    g_atexit->emplace_back(name, path);
}

extern "C" KIV_EXPORT void path_deleteatexit_run(void)
{
    std::vector<std::pair<std::string, short>> *list;
    {
        // The list is detached under the lock and worked through outside it. A second run finds
        // null and returns, and a file added meanwhile starts a new list.
        std::lock_guard<std::mutex> g(g_lock);
        list = g_atexit;
        g_atexit = nullptr;
    }
    if (!list)
        return;
    for (const auto &e : *list)
        path_deletefile(e.first.c_str(), e.second);
    delete list;
}

// ---- file URLs ----

extern "C" KIV_EXPORT kiv_err path_tofileurl_sized(const char *name, char *url, size_t size)
{
    // The URL is emptied first, so the later failures leave an empty string, not old text.
    if (url && size)
        url[0] = '\0';
    if (!name || !url || !size)
        return -1;
    std::string rest = name, tail;
    // The file lookup must not see the fragment or query: "help.html#top" splits into "help.html"
    // and "#top".
    size_t cut = rest.find('#');
    if (cut == std::string::npos)
        cut = rest.find('?');
    if (cut != std::string::npos) {
        tail = rest.substr(cut);
        rest.resize(cut);
    }
    if (rest.empty() || rest.size() >= KIV_FILENAME_MAX)
        return -1;
    char buf[KIV_FILENAME_MAX];
    // locatefile_extended takes a writable name, so it gets a copy, and the same buffer is then
    // used to build the full name.
    std::memcpy(buf, rest.c_str(), rest.size() + 1);
    short path = 0;
    kiv_uint32 type = 0;
    char full[KIV_PATH_MAX];
    if (locatefile_extended(buf, &path, &type, nullptr, 0) != 0 || path_topathname(path, buf, full) != 0)
        return -1;
    std::string out = "file://";
    for (const char *p = full; *p; p++) {
        if (*p == ' ')
            out += "%20";
        else
            out += *p == '\\' ? '/' : *p;
    }
    out += tail;
    // Equal sizes fail too, since the terminating 0 needs one more byte. A URL that does not fit
    // is not cut short.
    if (out.size() >= size)
        return -1;
    std::memcpy(url, out.c_str(), out.size() + 1);
    return 0;
}

// The caller's buffer must hold KIV_PATH_MAX bytes.
extern "C" KIV_EXPORT kiv_err path_tofileurl(const char *name, char *url)
{
    return path_tofileurl_sized(name, url, KIV_PATH_MAX);
}

// ---- dialog folders ----

namespace {

// Maps a key to a path id; the folder's name is looked up again when the map is written out.
std::map<std::string, short> *g_dialogpaths = nullptr;

}  // namespace

// Remembers a folder for a key, replacing the key's earlier one. On failure the earlier one stays.
extern "C" KIV_EXPORT kiv_err dialogpath_set(const char *key, const char *pathname)
{
    if (!key || !*key || !pathname || !*pathname)
        return KIV_ERR_GENERIC;
    char native[KIV_PATH_MAX];
    if (path_nameconform(pathname, native, KIV_PATH_STYLE_NATIVE, KIV_PATH_TYPE_ABSOLUTE) != 0)
        return KIV_ERR_GENERIC;
    // The folder is made if need be before it gets a path id, so reading a settings file can
    // create folders.
    if (!kiv::plat::folder_make(native))
        return KIV_ERR_GENERIC;
    short id = folder_enter(native);
    if (!id)
        return KIV_ERR_GENERIC;
    std::lock_guard<std::mutex> g(g_lock);
    if (!g_dialogpaths)
        g_dialogpaths = new std::map<std::string, short>;
    (*g_dialogpaths)[key] = id;
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT short dialogpath_get(const char *key)
{
    std::lock_guard<std::mutex> g(g_lock);
    if (!key || !g_dialogpaths)
        return 0;
    auto it = g_dialogpaths->find(key);
    return it == g_dialogpaths->end() ? short(0) : it->second;
}

namespace {

// The words of one line: bare words, or quoted ones (no escapes inside).
std::vector<std::string> words(const std::string &line)
{
    std::vector<std::string> r;
    size_t i = 0;
    while (i < line.size()) {
        // Semicolons separate words like blanks do, so the one that ends a line adds no word.
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == ';'))
            i++;
        if (i >= line.size())
            break;
        if (line[i] == '"') {
            size_t end = line.find('"', i + 1);
            // An unclosed quote drops the whole line, including the words already read, and the
            // caller's word count then rejects it.
            if (end == std::string::npos)
                return {};
            // For "abc" with quotes at 0 and 4, this takes 3 characters from position 1. A pair of
            // quotes with nothing between gives an empty word.
            r.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            size_t end = line.find_first_of(" \t;", i);
            if (end == std::string::npos)
                end = line.size();
            r.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return r;
}

}  // namespace

// Reads the "setdialogpath" lines of "kivdialogpaths.txt" in a folder (the
// settings folder for path id 0): the number of folders remembered.
extern "C" KIV_EXPORT kiv_int32 dialogpaths_read(short path)
{
    if (!path)
        path = path_usersettingsfolder();
    char full[KIV_PATH_MAX];
    if (!path || path_topotentialname(path, "kivdialogpaths.txt", full, 1) != 0)
        return 0;
    std::string text;
    if (!kiv::plat::file_read_all(full, &text))
        return 0;
    kiv_int32 n = 0;
    // The step relies on nl being set in the body. For "ab\ncd" the lines start at 0 and 3; the
    // second has no newline, so nl becomes 5, at becomes 6 and the loop ends.
    for (size_t at = 0, nl; at < text.size(); at = nl + 1) {
        nl = text.find('\n', at);
        if (nl == std::string::npos)
            nl = text.size();
        std::string line = text.substr(at, nl - at);
        // Lines that end in CR and LF leave the CR here; kept, it would join a last bare word.
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> w = words(line);
        // Exactly four words are needed: kiv, setdialogpath, the key and the folder. Other lines
        // are skipped, and a folder that is refused is not counted.
        if (w.size() == 4 && w[0] == "kiv" && w[1] == "setdialogpath" && dialogpath_set(w[2].c_str(), w[3].c_str()) == 0)
            n++;
    }
    return n;
}

extern "C" KIV_EXPORT kiv_err dialogpaths_write(void)
{
    return dialogpaths_writeto(path_usersettingsfolder());
}

extern "C" KIV_EXPORT kiv_err dialogpaths_writeto(short settings)
{
    std::map<std::string, short> copy;
    {
        // Works on a copy, so the folder lookups and the file writing run without the lock.
        std::lock_guard<std::mutex> g(g_lock);
        if (g_dialogpaths)
            copy = *g_dialogpaths;
    }
    std::string text;
    // The map is sorted, so lines come out in key order. Key "samples" with folder "/data/snd"
    // gives: kiv setdialogpath "samples" "/data/snd";
    for (const auto &e : copy) {
        std::string folder = folder_of(e.second);
        // a key or folder that the line's quoting cannot hold is not kept
        if (folder.empty() || e.first.find_first_of("\"\\") != std::string::npos ||
            folder.find_first_of("\"\\") != std::string::npos)
            continue;
        text += "kiv setdialogpath \"" + e.first + "\" \"" + folder + "\";\n";
    }
    if (!settings)
        return KIV_ERR_GENERIC;
    kiv_filehandle fh = nullptr;
    if (path_createsysfile("kivdialogpaths.txt", settings, KIV_TYPE_TEXT, &fh) != 0 || !fh)
        return KIV_ERR_GENERIC;
    kiv_ptr_int n = kiv_ptr_int(text.size());
    // With no folders to keep, the write is skipped and the file is just created and closed.
    kiv_err e = n ? sysfile_write(fh, &n, text.data()) : KIV_ERR_NONE;
    // The file is closed even after a failed write, and the write's error is returned ahead of the
    // closing one.
    kiv_err c = sysfile_close(fh);
    return e ? e : c;
}
