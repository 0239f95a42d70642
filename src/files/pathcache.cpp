// The search path and its cache: every file of the search-path folders indexed
// by lower-cased name (the first met wins; later files of the same name are
// recorded as duplicates), and the file lookups over both.
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "files/files_private.h"
#include "collectives/xpcoll.h"
#include "files/files_shared.h"
#include "kernel/hooks.h"
#include "platform/kiv_platform.h"
#include "platform/posix_folders.h"

// One file as it was when its folder was scanned. The index points at these objects, so they must
// stay where they are.
struct CacheFile {
    std::string name; // as spelt in its folder
    short path;
    int64_t mtime;
    uint64_t size;
    kiv_uint32 type; // 0 until known
    // Tells "looked at and unknown" from "not looked at yet", both of which have type 0.
    bool typed;      // type known (by suffix or sniffing)
    // Both are used on the indexed file of a name: dup says that later files share its name,
    // reported that the user has been told.
    bool dup = false, reported = false;
};

// One scanned folder, which owns its files. A folder that could not be listed has no entry.
struct kiv_folder_entry {
    std::string full;
    short path;
    std::deque<CacheFile> files; // stable addresses
};

namespace {

using kiv::files::folder_of;
using kiv::files::lower;

// A folder as it was added. Sub-folders are not stored here but worked out again at each rebuild.
struct Root {
    short path;
    bool recursive;
};

// The state of one cache: the global search path or a project's own. Functions ending in _locked
// expect the caller to hold its lock, which is not recursive.
struct SearchPath {
    std::mutex lock;
    std::vector<Root> roots;
    // The roots with their sub-folders expanded, each folder once. The order decides which of
    // several files with one name is used.
    std::vector<short> folders; // search order
    // Held by pointer so that an entry keeps its address when the vector grows; foldertable stores
    // those addresses.
    std::vector<std::unique_ptr<kiv_folder_entry>> entries;
    // Points into the files of entries, so it must be emptied whenever entries is.
    std::unordered_map<std::string, CacheFile *> byname;
    size_t nfiles = 0;
    kiv_hashtab *foldertable = nullptr;
    // When set, a name that is not in the cache is also looked for on the disk.
    bool searchformissing = true;
    // When set, searches by bare name skip the cache and go along the folders on the disk.
    bool slowbutcomplete = false;
};

SearchPath &sp()
{
    static SearchPath *s = new SearchPath; // lives until the process ends
    return *s;
}

// Maps a name symbol to a list of the ids of the folders that hold further files of that name.
kiv_hashtab *s_pathcache_duplicates = nullptr;

// Names are indexed lower-cased and composed (NFC), as lookups ask for them.
std::string cache_key_composed(const std::string &name)
{
    char buf[KIV_PATH_MAX];
    // A name too long for the buffer is lower-cased without composing, as composing works in place
    // on a fixed buffer.
    if (name.size() >= sizeof buf)
        return lower(name);
    std::memcpy(buf, name.c_str(), name.size() + 1);
    path_name_fixencoding(buf);
    return lower(buf);
}

// An ASCII name needs no composing: lower-cased in one copy.
std::string cache_key(const char *name, size_t len)
{
    // "Kick.WAV" becomes "kick.wav" in this one pass. At the first byte that is zero or not ASCII
    // the work starts over from the original name, since the letters before it are already changed
    // here.
    std::string key(name, len);
    for (char &c : key) {
        if (c == '\0' || static_cast<unsigned char>(c) >= 128)
            return cache_key_composed(std::string(name, len));
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return key;
}

std::string cache_key(const std::string &name)
{
    return cache_key(name.c_str(), name.size());
}

std::string cache_key(const char *name)
{
    return cache_key(name, std::strlen(name));
}

void add_file_locked(SearchPath &s, kiv_folder_entry *fe, const std::string &name, int64_t mtime, uint64_t size)
{
    kiv_uint32 t = fileformat_suffixtotype(name.c_str());
    // The file is kept in its folder even if an earlier one already holds the name. A suffix that
    // gives no type leaves typed false, so sniffing is put off until a lookup needs it.
    fe->files.push_back(CacheFile{name, fe->path, mtime, size, t, t != 0});
    CacheFile *cf = &fe->files.back();
    s.nfiles++;
    std::string key = cache_key(name);
    auto it = s.byname.find(key);
    if (it == s.byname.end()) {
        s.byname.emplace(std::move(key), cf);
        return;
    }
    // The flag goes on the file that stays in the index, for that is the one a lookup meets. The
    // folder of the newcomer goes into the duplicates list.
    it->second->dup = true;
    pathcache_fast_duplicate_add(gensym(name.c_str()), fe->path);
}

void scan_folder_locked(SearchPath &s, short path)
{
    std::string full = folder_of(path);
    std::vector<kiv::plat::DirEntry> list;
    // A folder that is gone or cannot be read is skipped and does not stop a rebuild.
    if (full.empty() || !kiv::plat::folder_list(full, &list))
        return;
    auto fe = std::make_unique<kiv_folder_entry>();
    fe->full = full;
    fe->path = path;
    for (const auto &e : list)
        if (!e.is_dir)
            add_file_locked(s, fe.get(), e.name, e.mtime, e.size);
    if (!s.foldertable) {
        s.foldertable = hashtab_new(0);
        if (s.foldertable)
            hashtab_flags(s.foldertable, 2);
    }
    // The plain pointer is stored before ownership moves to entries; moving a unique_ptr leaves
    // the object where it is.
    if (s.foldertable)
        hashtab_storeflags(s.foldertable, gensym(full.c_str()), fe.get(), 0);
    s.entries.push_back(std::move(fe));
}

// Lists a folder before its sub-folders, so a file in the parent wins over one of the same name
// deeper down.
void expand(short path, bool recursive, std::vector<short> *out, int depth)
{
    // A folder already in the list keeps its first place, yet its sub-folders are still walked.
    if (std::find(out->begin(), out->end(), path) == out->end())
        out->push_back(path);
    // The depth limit ends the walk even if links lead a folder back into itself. Folders at depth
    // 33 are still added but not opened.
    if (!recursive || depth > 32)
        return;
    std::string full = folder_of(path);
    std::vector<kiv::plat::DirEntry> list;
    if (full.empty() || !kiv::plat::folder_list(full, &list))
        return;
    for (const auto &e : list) {
        if (!e.is_dir)
            continue;
        // 0 means that the name is too long or the table is full; that branch is left out.
        short sub = kiv::files::folder_enter(full + "/" + e.name);
        if (sub)
            expand(sub, true, out, depth + 1);
    }
}

void rebuild_locked(SearchPath &s)
{
    // The folder list is made anew from the roots, so sub-folders that appeared or went since the
    // last scan are noticed.
    s.folders.clear();
    for (const Root &r : s.roots)
        expand(r.path, r.recursive, &s.folders, 0);
    // byname and foldertable hold plain pointers into entries, so all three are emptied together
    // while the lock keeps lookups out.
    s.entries.clear();
    s.byname.clear();
    s.nfiles = 0;
    if (s.foldertable)
        hashtab_clear(s.foldertable);
    // a rebuilt cache records its duplicates anew
    if (s_pathcache_duplicates)
        hashtab_clear(s_pathcache_duplicates);
    // Scanning in search order is what makes the first file of a name the one in the index.
    for (short f : s.folders)
        scan_folder_locked(s, f);
}

bool type_wanted(kiv_uint32 t, const kiv_uint32 *types, kiv_int32 n)
{
    // No list means that any type will do. With a list, an unknown type 0 is refused unless 0 is
    // in it.
    if (!types || n <= 0)
        return true;
    for (kiv_int32 i = 0; i < n; i++)
        if (types[i] == t)
            return true;
    return false;
}

kiv_uint32 sniff_type(const std::string &full)
{
    std::string head;
    // An unreadable file gives 0, the same answer as an unknown type.
    if (!kiv::plat::file_read_all(full.c_str(), &head, 512))
        return 0;
    return fileformat_sniffbytes(reinterpret_cast<const unsigned char *>(head.data()), kiv_ptr_int(head.size()));
}

// The type of a cached file, sniffed the first time it is asked.
kiv_uint32 cached_type(CacheFile *cf)
{
    // typed is set even when sniffing finds nothing, so an unknown file is not read again at each
    // lookup. As this changes the entry, the cache's lock must be held.
    if (!cf->typed) {
        cf->type = sniff_type(folder_of(cf->path) + "/" + cf->name);
        cf->typed = true;
    }
    return cf->type;
}

// Holds copies and no pointers into the cache, because a rebuild may free the cached file as soon
// as the lock is released.
struct Found {
    short path = 0;
    kiv_uint32 type = 0;
    std::string name;
    bool report = false;
};

// Along the search folders on the disk.
bool disk_search_locked(SearchPath &s, const char *name, const kiv_uint32 *types, kiv_int32 n, Found *out)
{
    // A file of an unwanted type does not end the search; the next folder may hold a fitting one.
    // Names match as the file system compares them, whereas the cache ignores ASCII case.
    for (short f : s.folders) {
        std::string full = folder_of(f) + "/" + name;
        kiv::plat::FileStat st = kiv::plat::file_stat(full);
        if (!st.exists || st.is_dir)
            continue;
        // Sniffing reads the file, so it is done just when the suffix says nothing.
        kiv_uint32 t = fileformat_suffixtotype(name);
        if (!t)
            t = sniff_type(full);
        if (!type_wanted(t, types, n))
            continue;
        out->path = f;
        out->type = t;
        out->name = name;
        return true;
    }
    return false;
}

// The cached file of a name among the types; a file with duplicates is
// marked reported at its first hit (out->report then set). False when the
// cache holds no such file.
bool cache_hit_key_locked(SearchPath &s, const std::string &key, const kiv_uint32 *types, kiv_int32 n, Found *out,
                          bool withname = true)
{
    auto it = s.byname.find(key);
    // Just the first file of a name is looked at. If its type is unwanted the answer is false,
    // though a later duplicate might fit; locatefile_search deals with that case.
    if (it == s.byname.end() || !type_wanted(cached_type(it->second), types, n))
        return false;
    CacheFile *cf = it->second;
    out->path = cf->path;
    out->type = cf->type;
    // The mark is set under the lock, so of several lookups just one gets to report the
    // duplicates.
    if (cf->dup && !cf->reported) {
        cf->reported = true;
        out->report = true;
    }
    // the name only when the caller or the report reads it
    if (withname || out->report)
        out->name = cf->name;
    return true;
}

bool cache_hit_locked(SearchPath &s, const char *name, const kiv_uint32 *types, kiv_int32 n, Found *out,
                      bool withname = true)
{
    return cache_hit_key_locked(s, cache_key(name), types, n, out, withname);
}

// The one report of a file that has others of its name (outside the lock).
void report_duplicates(const Found &found)
{
    if (!found.report)
        return;
    char full[KIV_PATH_MAX];
    // If the full name cannot be formed the warning is still posted, with an empty place for it.
    if (path_topotentialname(found.path, found.name.c_str(), full, 0) != 0)
        full[0] = '\0';
    post_warning("you have multiple files in your search path with the name %s", found.name.c_str());
    post_warning("  using this file: %s", full);
    pathcache_fast_duplicate_post(gensym(found.name.c_str()));
}

// Adds a folder (with its sub-folders when recursive) to a cache's roots and scans it.
kiv_err add_root_locked(SearchPath &s, short path, bool recursive)
{
    // folder_of turns 0 into the default folder, so 0 needs its own test to be refused.
    if (folder_of(path).empty() || path == 0)
        return KIV_ERR_GENERIC;
    s.roots.push_back(Root{path, recursive});
    // Expanded into a list of its own, so that folders already on the search path can be left out.
    // Scanning one twice would make its files duplicates of themselves.
    std::vector<short> more;
    expand(path, recursive, &more, 0);
    for (short f : more)
        if (std::find(s.folders.begin(), s.folders.end(), f) == s.folders.end()) {
            // New folders go to the end, so files already indexed keep their place ahead of them.
            s.folders.push_back(f);
            scan_folder_locked(s, f);
        }
    return KIV_ERR_NONE;
}

// The first search-path folder whose last component is name, else -1.
short folder_named(const char *name)
{
    SearchPath &s = sp();
    std::lock_guard<std::mutex> g(s.lock);
    // The comparison is exact, case included. path_lastcomponent points into the temporary string
    // from folder_of, which lives until the end of the condition.
    for (short f : s.folders)
        if (std::strcmp(path_lastcomponent(folder_of(f).c_str()), name) == 0)
            return f;
    return -1;
}

}  // namespace

// ---- duplicates ----

extern "C" KIV_EXPORT void pathcache_fast_duplicate_add(kiv_symbol *name, short path)
{
    if (!name)
        return;
    if (!s_pathcache_duplicates)
        s_pathcache_duplicates = hashtab_new(0);
    if (!s_pathcache_duplicates)
        return;
    void *value = nullptr;
    if (hashtab_lookup(s_pathcache_duplicates, name, &value) == 0 && value) {
        // The id itself is stored in the pointer, so there is no memory behind it to free.
        linklist_append(static_cast<kiv_linklist *>(value), reinterpret_cast<void *>(kiv_ptr_int(path)));
        return;
    }
    // The first duplicate of a name makes its list; later ones are appended to it above.
    kiv_linklist *list = linklist_new();
    if (!list)
        return;
    linklist_flags(list, 2);
    hashtab_storeflags(s_pathcache_duplicates, name, list, 0);
    linklist_append(list, reinterpret_cast<void *>(kiv_ptr_int(path)));
}

extern "C" KIV_EXPORT void pathcache_fast_duplicate_post(kiv_symbol *name)
{
    void *value = nullptr;
    if (!name || !s_pathcache_duplicates || hashtab_lookup(s_pathcache_duplicates, name, &value) != 0 || !value)
        return;
    auto *list = static_cast<kiv_linklist *>(value);
    post_warning("here are the other files with this name:");
    for (kiv_atom_long i = 0; i < linklist_getsize(list); i++) {
        // Masking to 16 bits and casting to short brings the sign back: -2 was stored as a pointer
        // ending in FFFE and comes out as -2.
        short path = short(reinterpret_cast<kiv_ptr_int>(linklist_getindex(list, i)) & 0xFFFF);
        char full[KIV_PATH_MAX];
        if (path_topotentialname(path, name->name, full, 1) != 0)
            continue; // the folder or the file has gone
        post_warning("  %s", full);
    }
}

// ---- the dump ----

extern "C" KIV_EXPORT void folder_entry_dump(struct kiv_folder_entry *fe)
{
    if (!fe)
        return;
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdlen = 0;
    int64_t newest = 0;
    // The digest covers name, date and size of the files in listing order, so two dumps with the
    // same value point to an unchanged folder.
    if (ctx && EVP_DigestInit_ex(ctx, EVP_md5(), nullptr)) {
        for (const CacheFile &f : fe->files) {
            char buf[KIV_PATH_MAX + 64];
            int n = std::snprintf(buf, sizeof buf, "%s%llu%llu", f.name.c_str(), (unsigned long long)f.mtime,
                                  (unsigned long long)f.size);
            // The terminating zero is included to part one file from the next: name "a", date 5
            // and size 12 give "a512" and a zero, 5 bytes. min keeps the length inside buf if the
            // text was cut short.
            if (n > 0)
                EVP_DigestUpdate(ctx, buf, size_t(std::min(n, int(sizeof buf) - 1)) + 1);
            newest = std::max(newest, f.mtime);
        }
        EVP_DigestFinal_ex(ctx, md, &mdlen);
    }
    EVP_MD_CTX_free(ctx);
    // Zeroed, so that without a digest, when mdlen stays 0, an empty string is printed. MD5 gives
    // 16 bytes, hence 32 digits.
    char hex[2 * EVP_MAX_MD_SIZE + 1] = {0};
    for (unsigned i = 0; i < mdlen; i++)
        std::snprintf(hex + 2 * i, 3, "%02x", md[i]);
    auto local = [](int64_t t) {
        std::tm tm{};
        std::time_t tt = std::time_t(t);
        localtime_r(&tt, &tm);
        return tm;
    };
    // An empty folder has newest 0 and so shows the start of Unix time, in local time.
    std::tm tm = local(newest);
    cpost("folder: %s    %4lu-%02lu-%02lu %02lu:%02lu:%02lu    %s\n", hex, (unsigned long)(tm.tm_year + 1900),
          (unsigned long)(tm.tm_mon + 1), (unsigned long)tm.tm_mday, (unsigned long)tm.tm_hour,
          (unsigned long)tm.tm_min, (unsigned long)tm.tm_sec, fe->full.c_str());
    for (const CacheFile &f : fe->files) {
        std::tm ft = local(f.mtime);
        // Printed as far as it is known, without sniffing, so a dump does not open the files. Zero
        // bytes show as blanks: 0x4A534F4E prints JSON, and an unknown type four blanks.
        kiv_uint32 t = f.type;
        cpost("%10llu    '%c%c%c%c'    %4u-%02u-%02u %02u:%02u:%02u    %s\n", (unsigned long long)f.size,
              char(t >> 24 ? t >> 24 : ' '), char((t >> 16) & 0xFF ? (t >> 16) & 0xFF : ' '),
              char((t >> 8) & 0xFF ? (t >> 8) & 0xFF : ' '), char(t & 0xFF ? t & 0xFF : ' '),
              unsigned(ft.tm_year + 1900), unsigned(ft.tm_mon + 1), unsigned(ft.tm_mday), unsigned(ft.tm_hour),
              unsigned(ft.tm_min), unsigned(ft.tm_sec), f.name.c_str());
    }
    cpost("%s\n", std::string(76, '-').c_str());
}

extern "C" KIV_EXPORT void pathcache_fast_dumpfolder(struct kiv_hashtab_entry *entry, void *arg)
{
    (void)arg;
    if (entry)
        folder_entry_dump(static_cast<kiv_folder_entry *>(entry->value));
}

namespace {
// Gives pathcache_fast_dumpfolder the untyped arguments and return value that hashtab_funall calls
// with.
kiv_atom_long dumpfolder_step(void *entry, void *arg)
{
    pathcache_fast_dumpfolder(static_cast<kiv_hashtab_entry *>(entry), arg);
    return 0;
}
}  // namespace

extern "C" KIV_EXPORT void pathcache_fast_dump(void)
{
    SearchPath &s = sp();
    // Held for the whole dump, as a rebuild would free the entries being walked.
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.foldertable)
        return;
    // Basenames are distinct keys: three files of which two are called a.wav count as 3 files and
    // 2 basenames.
    cpost("pathcache_fast_dump: %d folders, %d files, and %d basenames\n", int(s.entries.size()), int(s.nfiles),
          int(s.byname.size()));
    hashtab_funall(s.foldertable, dumpfolder_step, nullptr);
}

// ---- the search path ----

extern "C" KIV_EXPORT kiv_err path_addpath(short path, kiv_int32 recursive, kiv_int32 flags)
{
    (void)flags;
    SearchPath &s = sp();
    std::lock_guard<std::mutex> g(s.lock);
    return add_root_locked(s, path, recursive != 0);
}

extern "C" KIV_EXPORT kiv_err path_removefromsearchpath(void *unused, short path, kiv_int32 recursive)
{
    (void)unused;
    (void)recursive;
    SearchPath &s = sp();
    std::lock_guard<std::mutex> g(s.lock);
    auto before = s.roots.size();
    // Removes each root with this id. A sub-folder that is on the path through a recursive root is
    // not itself a root and gives an error.
    s.roots.erase(std::remove_if(s.roots.begin(), s.roots.end(), [&](const Root &r) { return r.path == path; }),
                  s.roots.end());
    if (s.roots.size() == before)
        return KIV_ERR_GENERIC;
    // A full rescan is needed because names that the removed folders held first may now belong to
    // files in other folders.
    rebuild_locked(s);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT void path_postsearchpath(void)
{
    // The list is copied so that the lock is not held while posting.
    std::vector<short> folders;
    {
        SearchPath &s = sp();
        std::lock_guard<std::mutex> g(s.lock);
        folders = s.folders;
    }
    for (short f : folders) {
        std::string full = folder_of(f);
        if (!full.empty())
            post("%s", full.c_str());
    }
}

extern "C" KIV_EXPORT void path_clearsearchpath(void)
{
    SearchPath &s = sp();
    std::lock_guard<std::mutex> g(s.lock);
    s.roots.clear();
    // With no roots left, the rebuild just empties the cache.
    rebuild_locked(s);
}

extern "C" KIV_EXPORT void pathcache_fast_rebuild(void)
{
    SearchPath &s = sp();
    std::lock_guard<std::mutex> g(s.lock);
    rebuild_locked(s);
}

extern "C" KIV_EXPORT kiv_err path_addfiletocache(const char *fullname)
{
    short path = 0;
    char name[KIV_PATH_MAX];
    if (!fullname || path_frompotentialpathname(fullname, &path, name) != 0)
        return KIV_ERR_GENERIC;
    // The disk is asked before the lock is taken, so lookups do not wait for it.
    kiv::plat::FileStat st = kiv::plat::file_stat(fullname);
    if (!st.exists || st.is_dir)
        return KIV_ERR_GENERIC;
    SearchPath &s = sp();
    std::lock_guard<std::mutex> g(s.lock);
    for (auto &fe : s.entries)
        if (fe->path == path) {
            // A file already listed counts as success; its stored date and size are not refreshed.
            for (const CacheFile &f : fe->files)
                if (f.name == name)
                    return KIV_ERR_NONE;
            add_file_locked(s, fe.get(), name, st.mtime, st.size);
            return KIV_ERR_NONE;
        }
    return KIV_ERR_GENERIC; // not a search-path folder
}

extern "C" KIV_EXPORT kiv_err path_removefilefromcache(const char *fullname)
{
    short path = 0;
    char name[KIV_PATH_MAX];
    if (!fullname || path_frompotentialpathname(fullname, &path, name) != 0)
        return KIV_ERR_GENERIC;
    SearchPath &s = sp();
    std::lock_guard<std::mutex> g(s.lock);
    std::string key = cache_key(name);
    auto it = s.byname.find(key);
    // Folder and spelling must both match the indexed file. One that is merely a duplicate of it
    // is not in the index and gives an error.
    if (it == s.byname.end() || it->second->path != path || it->second->name != name)
        return KIV_ERR_GENERIC;
    // Just the index entry goes; the record stays in its folder's list. That is why the search for
    // a successor leaves this folder out.
    s.byname.erase(it);
    // the next file of that name along the search path takes its place
    for (short f : s.folders)
        for (auto &fe : s.entries)
            if (fe->path == f && f != path)
                for (CacheFile &cf : fe->files)
                    if (cache_key(cf.name) == key && !s.byname.count(key))
                        s.byname.emplace(key, &cf);
    return KIV_ERR_NONE;
}

// Switched off, a name that the cache does not hold is reported as not found without a look at the
// disk.
extern "C" KIV_EXPORT void locatefile_setsearchformissing(kiv_int32 on)
{
    std::lock_guard<std::mutex> g(sp().lock);
    sp().searchformissing = on != 0;
}

bool kiv::files::search_for_missing()
{
    std::lock_guard<std::mutex> g(sp().lock);
    return sp().searchformissing;
}

// Switched on, each bare-name search walks the folders, which finds files the cache has not seen
// at the price of disk access.
extern "C" KIV_EXPORT void locatefile_setslowbutcomplete(kiv_int32 on)
{
    std::lock_guard<std::mutex> g(sp().lock);
    sp().slowbutcomplete = on != 0;
}

// ---- lookups ----

extern "C" KIV_EXPORT kiv_err locatefile_search(char *name, short *path, kiv_uint32 *type, const kiv_uint32 *typelist,
                                                kiv_int32 numtypes, kiv_int32 flags)
{
    (void)flags;
    if (!name || !*name)
        return KIV_ERR_GENERIC;
    // Collectives come first, so a file in one hides a file of the same name on the search path.
    // The call gets the outputs directly.
    if (xpcoll_locatefile(name, path, type, typelist, numtypes) == 0)
        return KIV_ERR_NONE;
    Found found;
    if (name[0] == '/') {
        // a full name: the file itself
        kiv::plat::FileStat st = kiv::plat::file_stat(name);
        char file[KIV_PATH_MAX];
        if (!st.exists || st.is_dir || path_frompotentialpathname(name, &found.path, file) != 0)
            return KIV_ERR_GENERIC;
        found.type = fileformat_suffixtotype(file);
        if (!found.type)
            found.type = sniff_type(name);
        if (!type_wanted(found.type, typelist, numtypes))
            return KIV_ERR_GENERIC;
        found.name = file;
    } else {
        // Relative names with a slash are refused here; a name is either full or a single
        // component.
        if (!kiv::files::bare_name(name))
            return KIV_ERR_GENERIC;
        SearchPath &s = sp();
        // A unique_lock, so that it can be released before the duplicates are reported.
        std::unique_lock<std::mutex> g(s.lock);
        bool ok = false;
        if (s.slowbutcomplete) {
            ok = disk_search_locked(s, name, typelist, numtypes, &found);
        } else if (cache_hit_locked(s, name, typelist, numtypes, &found)) {
            ok = true;
        } else {
            // The miss above has two causes, no such name or a first file of the wrong type, so
            // the index is asked again to tell them apart. A sole file of the wrong type ends the
            // search without going to the disk.
            auto it = s.byname.find(cache_key(name));
            if (it != s.byname.end() && it->second->dup) {
                // the first of that name is of another type: a later one may do
                ok = disk_search_locked(s, name, typelist, numtypes, &found);
            } else if (s.searchformissing && it == s.byname.end()) {
                ok = disk_search_locked(s, name, typelist, numtypes, &found);
                if (ok) {
                    // The file has turned up since its folder was scanned. Adding it to that
                    // folder's entry lets the next lookup find it in the cache.
                    for (auto &fe : s.entries)
                        if (fe->path == found.path) {
                            std::string full = fe->full + "/" + found.name;
                            kiv::plat::FileStat st = kiv::plat::file_stat(full);
                            add_file_locked(s, fe.get(), found.name, st.mtime, st.size);
                            break;
                        }
                }
            }
        }
        // Reporting posts messages and forms full names, which need not be done while other
        // lookups wait.
        g.unlock();
        if (!ok)
            return KIV_ERR_GENERIC;
        report_duplicates(found);
    }
    if (path)
        *path = found.path;
    if (type)
        *type = found.type;
    // name is input and output: "KICK.wav" may come back as "kick.wav". The buffer needs room for
    // the spelling found, which can take more bytes if the folder holds it uncomposed.
    std::memcpy(name, found.name.c_str(), found.name.size() + 1);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err locatefile_extended(char *name, short *path, kiv_uint32 *type,
                                                  const kiv_uint32 *typelist, kiv_int32 numtypes)
{
    if (!name)
        return KIV_ERR_INVALID_PTR;
    // Composed before anything else, so that collectives, project and search path are all asked
    // for the same form.
    path_name_fixencoding(name);
    if (xpcoll_locatefile(name, path, type, typelist, numtypes) == 0)
        return KIV_ERR_NONE;
    // With a project in context its answer is final: if it finds nothing, the global search below
    // is not tried from here.
    if (void *project = kiv::kernel_hooks.context_project())
        return kiv::kernel_hooks.project_locatefile(project, name, path, type, typelist, numtypes, nullptr, 0);
    return locatefile_search(name, path, type, typelist, numtypes, 0);
}

extern "C" KIV_EXPORT kiv_err transform_defaults_locate(void *unused, char *name, short *path)
{
    (void)unused;
    if (!name || !path)
        return KIV_ERR_INVALID_PTR;
    // The buffer needs at least 24 bytes. It is filled in even if the file is then not found, in
    // which case *path is 0.
    std::strcpy(name, "transform-defaults.json");
    short p = 0;
    if (locatefile_search(name, &p, nullptr, nullptr, 0, 0) != 0)
        p = 0;
    *path = p;
    return p ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT short nameinpath(const char *name, short *path)
{
    short found = -1;
    if (name && *name) {
        // Folders take precedence over files. For a folder the result is its own id, for a file
        // the id of the folder holding it.
        found = folder_named(name);
        if (found == -1 && kiv::files::bare_name(name)) {
            // locatefile_search writes into the name it is given, so it gets a copy. bare_name has
            // already limited the length.
            char buf[KIV_PATH_MAX];
            std::snprintf(buf, sizeof buf, "%s", name);
            short p = 0;
            if (locatefile_search(buf, &p, nullptr, nullptr, 0, 0) == 0)
                found = p;
        }
    }
    // On failure *path becomes -1, not 0, since 0 stands for the default folder.
    if (path)
        *path = found;
    return found == -1 ? short(-1) : short(0);
}

extern "C" KIV_EXPORT kiv_err path_sysnameinpath(const char *name, short *path)
{
    if (path)
        *path = 0;
    if (!kiv::files::bare_name(name))
        return KIV_ERR_GENERIC;
    short sub = 0;
    short app = path_getapppath();
    short resources = 0;
    // Tried in order: the program's resources, the user's Packages, the support folder, then the
    // search path. The first success leaves its id in sub, hence the empty bodies. Each id is
    // tested first because path_getsubfolder would take 0 as the default folder and look there.
    if (app && path_getsubfolder(app, "resources", &resources) == 0 && path_getsubfolder(resources, name, &sub) == 0) {
    } else if (path_userpackagesfolder() && path_getsubfolder(path_userpackagesfolder(), name, &sub) == 0) {
    } else if (path_getsupportpath() && path_getsubfolder(path_getsupportpath(), name, &sub) == 0) {
    } else {
        short f = folder_named(name);
        sub = f == -1 ? 0 : f;
    }
    if (!sub)
        return KIV_ERR_GENERIC;
    if (path)
        *path = sub;
    return KIV_ERR_NONE;
}

// ---- caches of other folder lists (a project's own folders) ----

struct kiv_pathcache {
    // Has its own lock, roots and index, apart from the global search path.
    SearchPath s;
};

extern "C" KIV_EXPORT kiv_pathcache *pathcache_fast_new(void)
{
    // The caller owns the cache and gives it back through pathcache_fast_free.
    return new kiv_pathcache;
}

extern "C" KIV_EXPORT kiv_err pathcache_fast_add(kiv_pathcache *cache, short path, kiv_int32 recursive)
{
    // A null cache means the global search path, here and in the lookups below.
    SearchPath &s = cache ? cache->s : sp();
    std::lock_guard<std::mutex> g(s.lock);
    return add_root_locked(s, path, recursive != 0);
}

namespace {

kiv_err lookup_key(kiv_pathcache *cache, const std::string &key, short *path, kiv_uint32 *type)
{
    SearchPath &s = cache ? cache->s : sp();
    Found found;
    {
        std::lock_guard<std::mutex> g(s.lock);
        // No type list and no search on the disk: a file added since the scan is not found here.
        // The name is left out to save a copy, though it is filled in when a report is due.
        if (!cache_hit_key_locked(s, key, nullptr, 0, &found, false))
            return KIV_ERR_GENERIC;
    }
    report_duplicates(found);
    if (path)
        *path = found.path;
    if (type)
        *type = found.type;
    return KIV_ERR_NONE;
}

} // namespace

extern "C" KIV_EXPORT kiv_err pathcache_fast_lookup(kiv_pathcache *cache, const char *name, short *path,
                                                    kiv_uint32 *type)
{
    if (!name || !kiv::files::bare_name(name))
        return KIV_ERR_GENERIC;
    return lookup_key(cache, cache_key(name), path, type);
}

kiv_err kiv::files::pathcache_lookup_key(kiv_pathcache *cache, const std::string &key, short *path, kiv_uint32 *type)
{
    // The key is used as it stands. It must be lower-cased and composed as cache_key makes it, or
    // cached files will be missed.
    return lookup_key(cache, key, path, type);
}

extern "C" KIV_EXPORT void pathcache_fast_free(kiv_pathcache *cache)
{
    if (!cache)
        return;
    // The table is held by a plain pointer, so delete would not release it. It goes first, while
    // the entries it points to still exist. No lock is taken, so nobody may be using the cache any
    // more.
    if (cache->s.foldertable)
        freeobject(cache->s.foldertable);
    delete cache;
}
