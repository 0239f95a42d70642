// Packages (folders holding "package-info.json"), version texts and the
// package indicator flag.
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_dictobj.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "files/files_private.h"
#include "files/files_shared.h"
#include "platform/kiv_platform.h"
#include "platform/posix_folders.h"

// ---- versions ----

namespace {

// Reads decimal digits and leaves p on the first character after them. No digit at all, or a value
// above 2147483647, gives false with out untouched.
bool parse_number(const char *&p, kiv_int32 *out)
{
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return false;
    long long v = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        v = v * 10 + (*p++ - '0');
        // Tested after each digit, so v stays far below the limit of long long: "2147483648" is
        // refused at its last digit, when 214748364 * 10 + 8 passes the limit by one.
        if (v > 0x7FFFFFFF)
            return false;
    }
    *out = kiv_int32(v);
    return true;
}

bool all_digits(const std::string &s)
{
    // Empty text is no number, so the empty identifier in "a..b" is compared as text.
    if (s.empty())
        return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Gives one more piece than there are dots, empty ones included: "beta.11" becomes "beta" and
// "11", and empty input one empty piece.
std::vector<std::string> split_dots(const char *s)
{
    std::vector<std::string> out;
    std::string cur;
    for (; *s; s++) {
        if (*s == '.') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += *s;
        }
    }
    out.push_back(cur);
    return out;
}

}  // namespace

// Reads "v1.2.3-beta.1+x5" as 1, 2, 3, prerelease "beta.1" and build "x5". The three numbers are
// required, the leading v and the two tails are not. The result is built in a local, so out keeps
// its old content on failure.
extern "C" KIV_EXPORT kiv_err semver_parse(const char *text, kiv_semver *out)
{
    if (!text || !out)
        return KIV_ERR_INVALID_PTR;
    kiv_semver v{};
    const char *p = text;
    if (*p == 'v' || *p == 'V')
        p++;
    // The order of the tests matters: each one moves p on for the next. If the text ends where a
    // dot is due, p steps past the terminator, but the function returns before reading it again.
    if (!parse_number(p, &v.major) || *p++ != '.' || !parse_number(p, &v.minor) || *p++ != '.' ||
        !parse_number(p, &v.patch))
        return KIV_ERR_GENERIC;
    // Copies one tail up to a character of stop or the end of the text. Letters, digits, '-' and
    // '.' are allowed; an empty tail, as in "1.2.3-", fails.
    auto part = [&](char *dst, size_t size, kiv_int32 *has, const char *stop) -> bool {
        size_t n = 0;
        // The test of *p has to come first, because strchr also finds the terminating zero of
        // stop.
        while (*p && !std::strchr(stop, *p)) {
            char c = *p++;
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.')
                return false;
            // One byte is kept for the terminator: text that would fill dst completely is refused,
            // not cut.
            if (n + 1 >= size)
                return false;
            dst[n++] = c;
        }
        dst[n] = '\0';
        *has = 1;
        return n > 0;
    };
    if (*p == '-') {
        p++;
        if (!part(v.prerelease, sizeof v.prerelease, &v.has_prerelease, "+"))
            return KIV_ERR_GENERIC;
    }
    if (*p == '+') {
        p++;
        if (!part(v.build, sizeof v.build, &v.has_build, ""))
            return KIV_ERR_GENERIC;
    }
    if (*p)
        return KIV_ERR_GENERIC;
    *out = v;
    return KIV_ERR_NONE;
}

// Dot-separated identifiers compared in turn: numbers by value, below any
// text; texts by their bytes; a list that runs out first is the smaller.
extern "C" KIV_EXPORT kiv_int32 semver_compare_strings(const char *a, const char *b)
{
    if (!a && !b)
        return 0;
    // A missing text ranks above a present one, as a release ranks above its own prereleases:
    // 1.0.0 comes after 1.0.0-beta.
    if (!a)
        return 1;
    if (!b)
        return -1;
    std::vector<std::string> x = split_dots(a), y = split_dots(b);
    for (size_t i = 0; i < x.size() && i < y.size(); i++) {
        bool nx = all_digits(x[i]), ny = all_digits(y[i]);
        int c;
        // By value "beta.2" comes before "beta.11"; compared by bytes, "11" would come before "2".
        if (nx && ny) {
            unsigned long long vx = std::strtoull(x[i].c_str(), nullptr, 10);
            unsigned long long vy = std::strtoull(y[i].c_str(), nullptr, 10);
            c = vx < vy ? -1 : vx > vy ? 1 : 0;
        } else if (nx != ny) {
            c = nx ? -1 : 1;
        } else {
            int r = std::strcmp(x[i].c_str(), y[i].c_str());
            c = r < 0 ? -1 : r > 0 ? 1 : 0;
        }
        if (c)
            return c;
    }
    // Reached when all shared identifiers are equal: "alpha" against "alpha.1" gives -1.
    return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
}

// ---- packages ----

namespace {

// Guards g_table and g_translated. It is not recursive, so code that holds it must not call
// another function here that takes it.
std::mutex g_lock;
kiv_dictionary *g_table = nullptr; // name -> package dictionary
kiv_int32 g_safemode = 0;
kiv_int32 g_nopackages = 0;

// Null stands both for a file that cannot be read and for text that does not parse. Otherwise the
// caller has a new dictionary to store or free.
kiv_dictionary *read_info(const std::string &file)
{
    std::string text;
    if (!kiv::plat::file_read_all(file.c_str(), &text))
        return nullptr;
    kiv_dictionary *d = nullptr;
    if (dictobj_dictionaryfromstring(&d, text.c_str(), 1, nullptr) != 0)
        return nullptr;
    return d;
}

// A text entry, held as a symbol or a string.
const char *get_text(kiv_dictionary *d, const char *key)
{
    kiv_symbol *s = nullptr;
    if (dictionary_getsym(d, gensym(key), &s) == 0 && s && s->name)
        return s->name;
    const char *t = nullptr;
    if (dictionary_getstring(d, gensym(key), &t) == 0)
        return t;
    return nullptr;
}

}  // namespace

extern "C" KIV_EXPORT kiv_err packages_init(short packagesfolder)
{
    std::lock_guard<std::mutex> g(g_lock);
    // The table is made before the two flags are looked at, so packages_gettable has an empty
    // table to give even when packages are switched off.
    if (!g_table)
        g_table = dictionary_new();
    if (!g_table)
        return KIV_ERR_OUT_OF_MEM;
    if (g_safemode || g_nopackages)
        return KIV_ERR_NONE;
    std::string folder = kiv::files::folder_of(packagesfolder);
    std::vector<kiv::plat::DirEntry> list;
    // Id 0 would otherwise list the default folder as if it held packages.
    if (packagesfolder == 0 || folder.empty() || !kiv::plat::folder_list(folder, &list))
        return KIV_ERR_GENERIC;
    for (const auto &e : list) {
        if (!e.is_dir)
            continue;
        std::string full = folder + "/" + e.name;
        std::string info = full + "/package-info.json";
        // A folder without the info file is simply no package and is passed over quietly; only an
        // info file that cannot be used is reported.
        if (!kiv::plat::file_stat(info).exists)
            continue;
        kiv_dictionary *d = read_info(info);
        if (!d) {
            error("%s: could not read package-info.json", e.name.c_str());
            continue;
        }
        kiv_symbol *name = gensym(e.name.c_str());
        // The name in the info file wins over the folder's name as the table key. When it is
        // missing or empty, the folder's name is used and written into the dictionary.
        const char *given = get_text(d, "name");
        if (given && *given)
            name = gensym(given);
        else
            dictionary_appendsym(d, gensym("name"), name);
        dictionary_appendstring(d, gensym("path"), full.c_str());
        // This is 0 when the folder cannot be entered; packages_createsubpathlist leaves such
        // packages out.
        dictionary_appendlong(d, gensym("vol"), kiv::files::folder_enter(full));
        // Only a default: an info file that sets "enabled" to 0 keeps its package switched off.
        if (!dictionary_hasentry(d, gensym("enabled")))
            dictionary_appendlong(d, gensym("enabled"), 1);
        dictionary_appenddictionary(g_table, name, d);
    }
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT void *packages_gettable(void)
{
    std::lock_guard<std::mutex> g(g_lock);
    // The live table, not a copy, and null until packages_init has run. The caller must not free
    // it.
    return g_table;
}

// Builds a new dictionary at each call, from package name to version, in the order of the table's
// keys.
extern "C" KIV_EXPORT void *packages_getversions(void)
{
    kiv_dictionary *out = dictionary_new();
    std::lock_guard<std::mutex> g(g_lock);
    if (!out || !g_table)
        return out;
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(g_table, &n, &keys) != 0)
        return out;
    for (kiv_atom_long i = 0; i < n; i++) {
        void *sub = nullptr;
        if (dictionary_getdictionary(g_table, keys[i], &sub) != 0 || !sub)
            continue;
        auto *d = static_cast<kiv_dictionary *>(sub);
        const char *version = get_text(d, "version");
        kiv_atom_long osl = 0, removable = 1;
        dictionary_getlong(d, gensym("oslinstall"), &osl);
        dictionary_getlong(d, gensym("removable"), &removable);
        // A package without a version is still listed, unless its "oslinstall" is 1 and its
        // "removable" is 0; then it is left out.
        if (version)
            dictionary_appendsym(out, keys[i], gensym(version));
        else if (!(osl == 1 && removable == 0))
            dictionary_appendsym(out, keys[i], gensym(""));
    }
    dictionary_freekeys(g_table, n, keys);
    return out;
}

// Safe mode stops packages_init from filling the table, empties the answer of
// packages_createsubpathlist and stops installing. Set it before packages_init: a table that is
// already filled stays filled.
extern "C" KIV_EXPORT void packages_setsafemode(kiv_int32 on)
{
    g_safemode = on;
}
extern "C" KIV_EXPORT kiv_int32 packages_getsafemode(void)
{
    return g_safemode;
}
// Works like safe mode for filling the table and listing sub-folders, but does not hold back
// packages_install.
extern "C" KIV_EXPORT void packages_setnopackages(kiv_int32 on)
{
    g_nopackages = on;
}
extern "C" KIV_EXPORT kiv_int32 packages_getnopackages(void)
{
    return g_nopackages;
}

// ---- package folders ----

extern "C" KIV_EXPORT short packages_getpackagepath(const char *name)
{
    if (!name || !*name)
        return 0;
    std::lock_guard<std::mutex> g(g_lock);
    void *sub = nullptr;
    if (!g_table || dictionary_getdictionary(g_table, gensym(name), &sub) != 0 || !sub)
        return 0;
    kiv_atom_long vol = 0;
    if (dictionary_getlong(static_cast<kiv_dictionary *>(sub), gensym("vol"), &vol) != 0)
        return 0;
    // So 0 means either an unknown package or one whose folder could not be entered.
    return short(vol);
}

namespace {

// Appends a path id unless the list holds it already.
void add_path(kiv_linklist *list, std::vector<short> &seen, short id)
{
    if (!id)
        return;
    for (short s : seen)
        if (s == id)
            return;
    seen.push_back(id);
    // The id itself is stored in the item pointer; readers must cast it back, never follow it.
    linklist_append(list, reinterpret_cast<void *>(kiv_ptr_int(id)));
}

}  // namespace

// Lists the given sub-folder of each enabled package, or the package folders themselves for ".". A
// negative include is a path id to put first, a positive one asks for the application's own folder
// first, and 0 adds neither. With ".", include -5 and one enabled package at -12, the list is -5,
// -12.
extern "C" KIV_EXPORT kiv_linklist *packages_createsubpathlist(const char *subfolder, kiv_int32 include)
{
    kiv_linklist *list = linklist_new();
    if (!list)
        return nullptr;
    linklist_flags(list, 2);
    if (!subfolder || !*subfolder)
        return list;
    std::vector<short> seen;
    std::vector<std::pair<short, bool>> packages; // folder, enabled
    {
        // The lock covers only the copying of ids and enabled flags; the folder look-ups below run
        // without it.
        std::lock_guard<std::mutex> g(g_lock);
        // Returns before include is looked at, so the list is then empty even when a folder was
        // asked for through it.
        if (g_safemode || g_nopackages || !g_table || dictionary_getentrycount(g_table) == 0)
            return list;
        kiv_atom_long n = 0;
        kiv_symbol **keys = nullptr;
        if (dictionary_getkeys_ordered(g_table, &n, &keys) == 0) {
            for (kiv_atom_long i = 0; i < n; i++) {
                void *sub = nullptr;
                if (dictionary_getdictionary(g_table, keys[i], &sub) != 0 || !sub)
                    continue;
                auto *d = static_cast<kiv_dictionary *>(sub);
                kiv_atom_long vol = 0, enabled = 1;
                dictionary_getlong(d, gensym("vol"), &vol);
                dictionary_getlong(d, gensym("enabled"), &enabled);
                packages.emplace_back(short(vol), enabled != 0);
            }
            dictionary_freekeys(g_table, n, keys);
        }
    }
    const bool self = std::strcmp(subfolder, ".") == 0;
    if (include < 0) {
        add_path(list, seen, short(include));
    } else if (include > 0) {
        short id = 0;
        if (self)
            id = path_getapppath();
        else if (path_sysnameinpath(subfolder, &id) != 0)
            id = 0;
        add_path(list, seen, id);
    }
    for (const auto &p : packages) {
        if (!p.second || !p.first)
            continue;
        if (self) {
            add_path(list, seen, p.first);
            continue;
        }
        short id = 0;
        if (path_getsubfolder(p.first, subfolder, &id) != 0)
            continue;
        // Opened and closed again at once, only to learn whether the folder can be opened;
        // packages without this sub-folder drop out.
        kiv_pathfolder *f = path_folder_open_internal(id);
        if (!f)
            continue;
        path_closefolder(f);
        add_path(list, seen, id);
    }
    return list;
}

// ---- translated packages ----

namespace {

// Guarded by g_lock, like g_table, but keyed by folder name even when the info file gives another
// name.
kiv_dictionary *g_translated = nullptr; // sub-folder name -> package dictionary

}  // namespace

extern "C" KIV_EXPORT kiv_err packages_readtranslationfolder(void *unused, short path)
{
    (void)unused;
    std::lock_guard<std::mutex> g(g_lock);
    // Once something has been read, later calls succeed without looking at path; a table that is
    // still empty is read again.
    if (g_translated && dictionary_getentrycount(g_translated) > 0)
        return KIV_ERR_NONE;
    short folder = 0;
    if (path_getsubfolder(path, "packages", &folder) != 0)
        return KIV_ERR_GENERIC;
    std::string base = kiv::files::folder_of(folder);
    std::vector<kiv::plat::DirEntry> list;
    if (base.empty() || !kiv::plat::folder_list(base, &list))
        return KIV_ERR_GENERIC;
    if (!g_translated)
        g_translated = dictionary_new();
    if (!g_translated)
        return KIV_ERR_OUT_OF_MEM;
    for (const auto &e : list) {
        if (!e.is_dir)
            continue;
        std::string full = base + "/" + e.name;
        kiv_dictionary *d = read_info(full + "/package-info.json");
        // Unlike in packages_init, a folder without a readable info file still gets an entry, with
        // its folder name as "name".
        if (!d) {
            d = dictionary_new();
            if (!d)
                continue;
            dictionary_appendsym(d, gensym("name"), gensym(e.name.c_str()));
        }
        dictionary_appendstring(d, gensym("path"), full.c_str());
        dictionary_appendlong(d, gensym("vol"), kiv::files::folder_enter(full));
        dictionary_appenddictionary(g_translated, gensym(e.name.c_str()), d);
    }
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT void *packages_gettranslationtable(void)
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_translated;
}

// ---- installing ----

// "packages_install.json" of the settings folder's "packages_install" folder
// names (by its keys) the package folders beside it; each is moved into the
// user's packages folder, then the list is deleted.
kiv_err kiv::files::packages_install_from(short settings, const std::string &dst)
{
    if (g_safemode)
        return KIV_ERR_NONE;
    short from = 0;
    if (!settings || path_getsubfolder(settings, "packages_install", &from) != 0)
        return KIV_ERR_NONE;
    std::string src = kiv::files::folder_of(from);
    kiv_dictionary *d = read_info(src + "/packages_install.json");
    // No list means nothing to install, which is a success; this is the usual end of a call after
    // the list was used up.
    if (!d)
        return KIV_ERR_NONE;
    kiv_err result = KIV_ERR_NONE;
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    if (!kiv::plat::folder_make(dst)) {
        result = KIV_ERR_GENERIC;
    } else if (dictionary_getkeys_ordered(d, &n, &keys) == 0) {
        for (kiv_atom_long i = 0; i < n; i++) {
            const char *name = keys[i]->name;
            // Keys come from a file, so one that is not a bare name, such as "../x", is skipped,
            // as is one with no folder beside the list.
            if (!kiv::files::bare_name(name) || !kiv::plat::file_stat(src + "/" + name).is_dir)
                continue;
            // A package already present is never overwritten. A failure is reported and kept in
            // result, while the remaining packages are still tried.
            if (kiv::plat::file_stat(dst + "/" + name).exists ||
                !kiv::plat::file_rename(src + "/" + name, dst + "/" + name)) {
                error("packages_install: could not install %s", name);
                result = KIV_ERR_GENERIC;
            }
        }
        dictionary_freekeys(d, n, keys);
    }
    // Freed only after dictionary_freekeys, which still needs the dictionary.
    object_free(d);
    kiv::plat::file_remove(src + "/packages_install.json");
    return result;
}

extern "C" KIV_EXPORT kiv_err packages_install(void)
{
    return kiv::files::packages_install_from(path_usersettingsfolder(), kiv::plat::folder_user_data() + "/Packages");
}

namespace {

// Relaxed order is enough, because the flag stands alone and no other data is handed over with it.
std::atomic<bool> g_indicator{false};

}  // namespace

KIV_EXPORT bool kiv::files::package_indicator()
{
    return g_indicator.load(std::memory_order_relaxed);
}

KIV_EXPORT void kiv::files::package_indicator_set(bool on)
{
    g_indicator.store(on, std::memory_order_relaxed);
}
