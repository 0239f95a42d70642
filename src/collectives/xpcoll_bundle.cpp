// Bundle externals written as folders: the parts a collective stores as
// entries ("%s/executable", "%s/plist", "%s/resource", "%s/resfile/...",
// "%s/zipfile"), the zip route through the outside class "kivzlib", and the
// copy of a bundle folder that lies on disk.
#include "collectives/xpcoll.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "files/files_shared.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr kiv_uint32 kBundleType = KIV_FOURCC('i', 'L', 'a', 'X');

// A name without the suffix registered for bundles.
std::string base_name(const char *name)
{
    std::string s = name ? name : "";
    if (const char *suffix = fileformat_typetosuffix(kBundleType); suffix && *suffix) {
        const size_t n = std::strlen(suffix);
        if (s.size() > n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0)
            s.resize(s.size() - n);
    }
    return s;
}

kiv_xpcentry *part(kiv_xpcoll *x, const std::string &base, const char *format)
{
    char name[KIV_FILENAME_MAX];
    if (std::snprintf(name, sizeof name, format, base.c_str()) >= int(sizeof name))
        return nullptr;
    return xpcoll_findentry(x, gensym(name), 0);
}

// A folder of that name, made or already there, and not a link.
bool make_folder(const std::string &full)
{
    if (mkdir(full.c_str(), 0755) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    return lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The zip route: true when "kivzlib" unpacked the bundle's archive into the folder.
bool unzip_route(kiv_xpcoll *x, const std::string &base, const char *bundle, const std::string &dest)
{
    kiv_xpcentry *zip = part(x, base, "%s/zipfile");
    static kiv_symbol *const nobox = gensym("nobox"), *const zlib = gensym("kivzlib");
    if (!zip || !class_getifloaded(nobox, zlib))
        return false;
    void *z = object_new(nobox, zlib);
    if (!z)
        return false;
    bool done = false;
    char folder[KIV_PATH_MAX] = "";
    const std::string zipname = std::string(bundle) + ".zip";
    std::string bytes;
    // the copy lies in the private process folder, where nobody else can plant a link
    if (!xpcoll_processtempfolder(folder)) {
        kiv::coll::post_cantcreate(zipname.c_str(), folder);
    } else if (kiv::coll::read_entry(x, zip, &bytes) && kiv::coll::write_copy(folder, zipname.c_str(), bytes)) {
        const std::string full = std::string(folder) + "/" + zipname;
        done = object_method(z, gensym("unzip"), const_cast<char *>(full.c_str()), const_cast<char *>(dest.c_str())) ==
               nullptr;
        unlink(full.c_str());
    }
    freeobject(z);
    return done;
}

}  // namespace

extern "C" {

KIV_EXPORT kiv_int32 xpcentry_isbundlepart(kiv_xpcentry *e)
{
    if (!e || !e->name)
        return 0;
    for (const char *p : {"/zipfile", "/plist", "/resfile", "/resource", "/executable"})
        if (std::strstr(e->name->name, p))
            return 1;
    return 0;
}

KIV_EXPORT kiv_err xpcoll_extractbundle(kiv_xpcoll *x, kiv_xpcentry *e, const char *name, const char *bundlename,
                                        short destfolder)
{
    if (!x || !e || !name || !bundlename)
        return KIV_ERR_GENERIC;
    std::string own;
    if (!kiv::coll::read_entry(x, e, &own))
        return KIV_ERR_GENERIC;
    std::string dest = kiv::files::folder_of(destfolder);
    while (dest.size() > 1 && dest.back() == '/')
        dest.pop_back();
    if (dest.empty() || !kiv::coll::one_component(bundlename)) {
        kiv::coll::post_cantcreate(bundlename, dest);
        return KIV_ERR_GENERIC;
    }
    const std::string n = base_name(name);
    if (unzip_route(x, n, bundlename, dest))
        return KIV_ERR_NONE;
    const std::string file = base_name(bundlename);
    kiv_xpcentry *plist = part(x, n, "%s/plist");
    kiv_xpcentry *exec = part(x, n, "%s/executable");
    kiv_xpcentry *resource = part(x, n, "%s/resource");
    std::string plistbytes, execbytes, resourcebytes;
    if (plist && !kiv::coll::read_entry(x, plist, &plistbytes)) {
        error("%s: error opening Info.plist in collective", bundlename);
        plist = nullptr;
    }
    if (!exec || !kiv::coll::read_entry(x, exec, &execbytes))
        return KIV_ERR_GENERIC;
    if (resource && !kiv::coll::read_entry(x, resource, &resourcebytes)) {
        error("%s: error opening Resource file in collective", bundlename);
        resource = nullptr;
    }
    const std::string prefix = std::string(kiv::coll::lower_name(n.c_str())->name) + "/resfile/";
    std::vector<kiv_xpcentry *> resfiles;
    for (kiv_xpcentry *r : kiv::coll::entry_array(x))
        if (std::strstr(r->lowername->name, prefix.c_str()))
            resfiles.push_back(r);

    const std::string top = dest + "/" + bundlename, contents = top + "/Contents", macos = contents + "/MacOS";
    if (!make_folder(top) || !make_folder(contents) || !make_folder(macos)) {
        kiv::coll::post_cantcreate(bundlename, dest);
        return KIV_ERR_GENERIC;
    }
    if (!kiv::coll::write_copy(macos, file.c_str(), execbytes))
        return KIV_ERR_GENERIC;
    if (plist) {
        kiv::coll::write_copy(contents, "Info.plist", plistbytes);
        kiv::coll::write_copy(contents, "PkgInfo", "iLaX????");
    }
    if (resource || !resfiles.empty()) {
        const std::string resources = contents + "/Resources";
        if (make_folder(resources)) {
            if (resource)
                kiv::coll::write_copy(resources, (file + ".rsrc").c_str(), resourcebytes);
            for (kiv_xpcentry *r : resfiles) {
                const char *at = std::strstr(r->lowername->name, prefix.c_str());
                // the same place in the name as it was stored
                const size_t skip = size_t(at - r->lowername->name) + prefix.size();
                const char *tail = skip <= std::strlen(r->name->name) ? r->name->name + skip : "";
                std::string bytes;
                if (!kiv::coll::read_entry(x, r, &bytes))
                    kiv::coll::post_cantcreate(r->name->name, resources);
                else
                    kiv::coll::write_copy(resources, tail, bytes);  // the next one is tried
            }
        } else {
            kiv::coll::post_cantcreate("Resources", contents);
        }
    }
    path_setfilemoddate(bundlename, destfolder, e->moddate);
    return KIV_ERR_NONE;
}

KIV_EXPORT kiv_err xpcoll_copybundlefolder(void *dest, kiv_xpcentry *e, short destfolder)
{
    (void)dest;
    if (!e || !e->name || !e->diskfolder || !kiv::coll::one_component(e->name->name))
        return KIV_ERR_GENERIC;
    short bundle = 0;
    if (path_getsubfolder(e->diskfolder, e->name->name, &bundle) != 0 || !bundle)
        return KIV_ERR_GENERIC;
    return path_copyfolder(bundle, nullptr, destfolder, e->name->name) == 0 ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

}  // extern "C"
