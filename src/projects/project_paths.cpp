// Paths of projects: relative paths between a project folder and the folders
// its file names, the folders that walks over a project leave out, and item
// names that may become file names.
#include "projects/project.h"

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_symbol.h>

#include "files/files_shared.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns folder names into relative paths and back, and decides which sub-folders and item names a
// project accepts. project_resolverelativepath compares two names component by component and
// touches no disk, while project_pathfromrelative climbs and descends from a base folder to a path
// id and can create folders on the way. The ignore test looks at the name first and reads the disk
// only when the name alone does not settle it. The helpers exchange names in slash form as
// std::string, where an empty string means that no folder was found.
constexpr kiv_err kNoPath = 65535;
constexpr int kDefaultWalkDepth = 64;

// The components of a slash-form path ("" parts dropped).
std::vector<std::string> components(const std::string &p)
{
    // Empty parts vanish, so "/a//b/" gives "a" and "b", and an empty path gives no components.
    // The leading slash is lost too, so callers that need an absolute name must keep the original
    // string.
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= p.size()) {
        size_t next = p.find('/', at);
        if (next == std::string::npos)
            next = p.size();
        if (next > at)
            out.push_back(p.substr(at, next - at));
        // With "a/b" the last part ends at 3, the size, so at becomes 4 and the loop stops.
        at = next + 1;
    }
    return out;
}

// A path in slash form, empty when it cannot be conformed.
std::string slash_form(const char *p)
{
    char out[KIV_PATH_MAX];
    // The second style is tried only when the first conversion fails; both may write backslashes,
    // which the loop below turns into slashes.
    if (path_nameconform(p, out, KIV_PATH_STYLE_NATIVE_WIN, KIV_PATH_TYPE_IGNORE) != 0 &&
        path_nameconform(p, out, KIV_PATH_STYLE_NATIVE, KIV_PATH_TYPE_IGNORE) != 0)
        return {};
    std::string s = out;
    for (char &c : s)
        if (c == '\\')
            c = '/';
    return s;
}

void copy_out(char *out, const std::string &s)
{
    // Cuts the text to KIV_PATH_MAX - 1 bytes to leave room for the terminator, so out must hold
    // KIV_PATH_MAX bytes.
    size_t n = std::min(s.size(), size_t(KIV_PATH_MAX - 1));
    std::memcpy(out, s.data(), n);
    out[n] = '\0';
}

bool starts_with(const char *s, const char *prefix)
{
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// Whether the folder's absolute name names an entry of that name (a folder
// when want_folder, a file otherwise; either when both).
bool holds(const std::string &folder, const char *name, bool files, bool folders)
{
    std::string full = folder + "/" + name;
    if (!path_fileexists_native(full.c_str()))
        return false;
    bool dir = path_name_isfolder(full.c_str()) != 0;
    return dir ? folders : files;
}

// The absolute name of a disk folder, empty for none (or the default folder).
std::string folder_name(short path)
{
    // Id 0 is answered here and never reaches folder_of, so callers need only one test for an
    // empty name.
    return path ? kiv::files::folder_of(path) : std::string();
}

// A "package.json" in the folder whose dictionary has "name" and "version".
bool is_package(const std::string &folder)
{
    if (!holds(folder, "package.json", true, false))
        return false;
    short path = 0;
    char file[KIV_FILENAME_MAX];
    std::string full = folder + "/package.json";
    if (path_frompathname(full.c_str(), &path, file) != 0)
        return false;
    kiv_dictionary *d = nullptr;
    if (dictionary_read("package.json", path, &d) != 0 || !d)
        return false;
    // Both keys are looked up before the dictionary is freed; from here on there is no early
    // return that could leak it.
    bool yes = dictionary_hasentry(d, gensym("name")) && dictionary_hasentry(d, gensym("version"));
    object_free(d);
    return yes;
}

} // namespace

// Returns 0 only when out holds a relative path. On -1 out may still hold the target's absolute
// name, so callers must look at the result and not at whether out is empty.
extern "C" KIV_EXPORT kiv_err project_resolverelativepath(const char *base, const char *target, char *out)
{
    if (!out)
        return -1;
    out[0] = '\0';
    if (!base || !target)
        return -1;
    const std::string b = slash_form(base), t = slash_form(target);
    const std::vector<std::string> bc = components(b), tc = components(t);
    // Names whose first component differs, such as two drives, have no relative path between them.
    // The comparison is case-sensitive.
    if (bc.empty() || tc.empty() || bc[0] != tc[0]) {
        copy_out(out, t.empty() ? std::string(target) : t);
        return -1;
    }
    size_t common = 0;
    while (common < bc.size() && common < tc.size() && bc[common] == tc[common])
        common++;
    std::string rel;
    // One step up for each base component past the shared part: from C:/a/b to C:/a/c/f.txt two
    // components are shared, "b" adds "../", and the result is "../c/f.txt". When base is the
    // target or lies above it, the path starts with "./" instead.
    for (size_t i = common; i < bc.size(); i++)
        rel += "../";
    if (rel.empty())
        rel = "./";
    for (size_t i = common; i < tc.size(); i++)
        rel += tc[i] + (i + 1 < tc.size() ? "/" : "");
    // A relative path cut short would name another place, so the absolute name is given with an
    // error instead.
    if (rel.size() >= KIV_PATH_MAX) {
        copy_out(out, t);
        return -1;
    }
    copy_out(out, rel);
    return 0;
}

// On success path is the id of the named folder itself, not of its parent, and name is that
// folder's last component. Both are cleared first, so after a failure path is 0 and name is empty.
extern "C" KIV_EXPORT kiv_err project_pathfromrelative(short base, const char *rel, char *name, short *path,
                                                       kiv_atom_long create)
{
    if (name)
        name[0] = '\0';
    if (path)
        *path = 0;
    if (!rel || !path)
        return kNoPath;
    std::string folder = folder_name(base);
    if (folder.empty())
        return kNoPath;
    // The separator: the first slash or backslash, or the one after a colon.
    char sep = 0;
    for (const char *c = rel; *c && !sep; c++) {
        if (*c == '/' || *c == '\\')
            sep = *c;
        else if (*c == ':') {
            // A colon is accepted only with a slash or backslash right after it, so "a:b" is
            // refused.
            if (c[1] != '/' && c[1] != '\\')
                return kNoPath;
            sep = c[1];
        }
    }
    std::string rest = rel;
    if (sep) {
        const std::string up = std::string("..") + sep, here = std::string(".") + sep;
        while (true) {
            // Each leading ".." removes one component from folder: "../../x" from /a/b/c leaves
            // folder /a and rest "x". A bare ".." left at the end counts as well, and the min
            // keeps the erase within its two characters.
            if (rest.compare(0, up.size(), up) == 0 || rest == "..") {
                size_t cut = folder.find_last_of('/');
                // There is nothing above the root or above a name without a slash, such as a bare
                // drive.
                if (cut == std::string::npos || folder == "/")
                    return kNoPath;
                // A cut at 0 means the parent is the root, which must stay "/" because an empty
                // name would mean no folder.
                folder = cut == 0 ? "/" : folder.substr(0, cut);
                rest.erase(0, std::min(rest.size(), up.size()));
            } else if (rest.compare(0, here.size(), here) == 0) {
                rest.erase(0, here.size());
            } else {
                break;
            }
        }
        for (char &c : rest)
            if (c == sep)
                c = '/';
    } else if (rest == "..") {
        size_t cut = folder.find_last_of('/');
        if (cut == std::string::npos || folder == "/")
            return kNoPath;
        folder = cut == 0 ? "/" : folder.substr(0, cut);
        rest.clear();
    }
    if (rest == ".")
        rest.clear();
    while (!rest.empty() && rest.back() == '/')
        rest.pop_back();
    // No component may climb above the folder reached.
    for (const std::string &c : components(rest))
        if (c == "..")
            return kNoPath;
    // Succeeds only for an existing folder: a non-empty file means the last component did not
    // resolve as a folder. A record without an id is added to obtain one.
    auto lookup = [&](short *found) {
        std::string full = rest.empty() ? folder : (folder == "/" ? "/" : folder + "/") + rest;
        kiv_pathrecord rec;
        char file[KIV_PATH_MAX];
        if (full.size() >= KIV_PATH_MAX || path_idfromfoldername(full.c_str(), &rec, file) != 0 || file[0])
            return false;
        *found = rec.id ? rec.id : path_addrecord(&rec);
        return *found != 0;
    };
    short found = 0;
    if (!lookup(&found)) {
        if (!create)
            return kNoPath;
        short at = 0;
        kiv_pathrecord rec;
        char file[KIV_PATH_MAX];
        // The folder reached by climbing must already exist; only the components in rest are
        // created below it. A failure midway leaves the folders made so far in place.
        if (path_idfromfoldername(folder.c_str(), &rec, file) != 0)
            return kNoPath;
        at = rec.id ? rec.id : path_addrecord(&rec);
        for (const std::string &c : components(rest)) {
            short next = 0;
            if (c == "." || path_createfolder(at, c.c_str(), &next) != 0 || !next)
                return kNoPath;
            at = next;
        }
        // The id comes from a second lookup of the full name, so a created folder is reported the
        // same way as one that was there before.
        if (!lookup(&found))
            return kNoPath;
    }
    *path = found;
    if (name) {
        std::vector<std::string> parts = components(rest);
        std::string last = parts.empty() ? std::string(path_lastcomponent(folder.c_str())) : parts.back();
        size_t n = std::min(last.size(), size_t(KIV_FILENAME_MAX - 1));
        std::memcpy(name, last.data(), n);
        name[n] = '\0';
    }
    return 0;
}

extern "C" KIV_EXPORT kiv_int32 project_isignoredfolder(short parent, const char *name, kiv_int32 package)
{
    if (!name)
        name = "";
    // The last two are prefix tests, so "discarded-old" is left out as well.
    if (!std::strcmp(name, "CVS") || !std::strcmp(name, "_DeletedItems") || starts_with(name, "discarded") ||
        starts_with(name, "duplicates"))
        return 1;
    std::string folder = folder_name(parent);
    if (folder.empty())
        return 0;
    // These markers are looked for in the parent, so one of them leaves out every sub-folder asked
    // about there.
    if (holds(folder, ".kivignore", true, false) || holds(folder, "node_modules", true, true))
        return 1;
    if (package) {
        // The package test looks inside the sub-folder itself, or inside the parent when name is
        // empty. It reads a file, so it comes last and only when asked for.
        std::string sub = name[0] ? (folder == "/" ? "/" : folder + "/") + name : folder;
        if (is_package(sub))
            return 1;
    }
    return 0;
}

bool project_itemname_ok(const char *name)
{
    if (!name || !name[0] || !std::strcmp(name, ".") || !std::strcmp(name, ".."))
        return false;
    // The limit counts bytes, not characters: 511 pass and 512 do not.
    size_t n = std::strlen(name);
    return n <= 511 && !std::strpbrk(name, "/\\");
}

int project_walkdepth()
{
    // Read anew on each call, so a changed preference applies to the next walk. Values from 1 to
    // 4096 are taken; 0, negatives and 4097 give 64.
    kiv_atom_long d = preferences_getlong(gensym("projectfolderdepth"));
    return d > 0 && d <= 4096 ? int(d) : kDefaultWalkDepth;
}
