// Finding files through projects: the project that owns the current call,
// the look-up of a file by name for a project with its project-local
// searches, an item's own file, the "locatefile" message and the hooks the
// lower rooms ask.
#include "projects/project.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "collectives/xpcoll.h"
#include "files/files_shared.h"
#include "kernel/hooks.h"
#include "patcher/patcher_shared.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Longest name written back into a caller's buffer: the kernel's callers
// hand buffers of KIV_FILENAME_MAX bytes.
constexpr size_t kNameOut = KIV_FILENAME_MAX - 1;
// Longest name read from the caller.
constexpr size_t kNameIn = 2047;

struct Syms {
    kiv_symbol *project, *time, *trq_usurp, *getowner, *class_torrel, *kivwrapper;
};

const Syms &syms()
{
    static const Syms s{gensym("project"),  gensym("time"),         gensym("trq_usurp"),
                        gensym("getowner"), gensym("class_torrel"), gensym("kivwrapper")};
    return s;
}

// x when it is a live object, else null; never reads x first.
void *live(void *x)
{
    return x && object_serial(x) ? x : nullptr;
}

// x when it is a live project object.
t_project *live_project(void *x)
{
    return live(x) && object_classname(x) == syms().project ? static_cast<t_project *>(x) : nullptr;
}

// The project a top-level patcher belongs to: its "project" attribute, else
// its "project" extension.
t_project *project_oftoppatcher(void *top)
{
    if (!live(top))
        return nullptr;
    if (t_project *p = live_project(object_attr_getobj(top, syms().project)))
        return p;
    void *v = nullptr;
    if (object_obex_lookup(top, syms().project, &v) == 0)
        return live_project(v);
    return nullptr;
}

// The object whose top patcher stands for o in a context of that kind: a
// "time" or "trq_usurp" object's owner, a video-family object's wrapper.
void *context_stand_in(void *o, kiv_uint32 kind)
{
    const Syms &s = syms();
    kiv_symbol *cn = object_classname(o);
    if ((kind == KIV_EVENTCONTEXT_SCHEDULER && cn == s.time) || (kind == KIV_EVENTCONTEXT_QUEUE && cn == s.trq_usurp))
        return zgetfn(o, s.getowner) ? live(object_method(o, s.getowner)) : nullptr;
    if (zgetfn(o, s.class_torrel) && object_method(o, s.class_torrel)) {
        void *w = nullptr;
        if (object_obex_lookup(o, s.kivwrapper, &w) == 0 && live(w))
            return w;
    }
    return o;
}

bool ends_with(const std::string &name, const std::string &suffix)
{
    if (name.size() < suffix.size())
        return false;
    for (size_t i = 0; i < suffix.size(); i++) {
        char a = name[name.size() - suffix.size() + i], b = suffix[i];
        if (a >= 'A' && a <= 'Z')
            a = char(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = char(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

// The suffixes of the wanted types, in list order, without repeats.
std::vector<std::string> wanted_suffixes(const kiv_uint32 *typelist, kiv_int32 numtypes)
{
    std::vector<std::string> out;
    for (kiv_int32 i = 0; typelist && i < numtypes; i++)
        for (std::string &s : kiv::files::suffixes_of(typelist[i])) {
            bool seen = false;
            for (const std::string &o : out)
                seen = seen || o == s;
            if (!seen)
                out.push_back(std::move(s));
        }
    return out;
}

bool has_wanted_suffix(const std::string &name, const std::vector<std::string> &suffixes)
{
    for (const std::string &s : suffixes)
        if (ends_with(name, s))
            return true;
    return false;
}

// A caller's name buffer of at most KIV_FILENAME_MAX bytes takes the name.
bool fits(const std::string &name)
{
    return name.size() <= kNameOut;
}

kiv_uint32 sniff(const std::string &name, short path)
{
    kiv_uint32 t = 0;
    if (fileformat_sniffname(name.c_str(), path, &t) != 0)
        t = 0;
    return t;
}

// locatefile_search on a copy: the name it finds replaces the working name.
bool search_path(std::string &name, short *path, kiv_uint32 *type, const kiv_uint32 *typelist, kiv_int32 numtypes,
                 kiv_int32 flags)
{
    if (name.size() > kNameIn)
        return false;
    char buf[KIV_PATH_MAX];
    std::memcpy(buf, name.c_str(), name.size() + 1);
    if (locatefile_search(buf, path, type, typelist, numtypes, flags) != 0)
        return false;
    name = buf;
    return true;
}

// The folder a live device patcher lives in ("vol"), else the project's own
// record of it.
short device_folder(t_project *x)
{
    if (!project_isdevice(x))
        return 0;
    if (live(x->devicepatcher)) {
        kiv_atom_long vol = object_attr_getlong(x->devicepatcher, gensym("vol"));
        if (vol)
            return short(vol);
    }
    return x->devicefolder;
}

// The file of that name directly in a folder.
bool in_folder(const std::string &name, short folder)
{
    char full[KIV_PATH_MAX];
    return folder && name.size() <= kNameIn && path_topotentialname(folder, name.c_str(), full, 1) == 0;
}

// The folder of the document being loaded, when a file there may stand in
// for a project file: not inside the default projects folders, not beside a
// project file.
bool default_folder_fallback(const std::string &name, short *path, kiv_uint32 *type)
{
    short folder = path_getdefault();
    if (!folder || path_isprojectfolder(folder) || path_holdsproject(folder))
        return false;
    char own[KIV_PATH_MAX];
    short parent = 0;
    if (path_getname(folder, own, &parent) != 0)
        return false;
    if (parent && path_holdsproject(parent))
        return false;
    if (!in_folder(name, folder))
        return false;
    *path = folder;
    *type = sniff(name, folder);
    return true;
}

// project_locatelocal, with the type when asked: the collective's or the
// path cache's record of it (read as the file was), else sniffed.
bool locatelocal_typed(t_project *x, const char *name, short *path, kiv_int32 checkdevice, kiv_uint32 *type,
                       const project_item *item = nullptr)
{
    if (!x || !name || !*name || !path)
        return false;
    if (checkdevice && project_isdevice(x) && live(x->devicepatcher)) {
        if (auto *coll = static_cast<kiv_xpcoll *>(jpatcher_get_collective(x->devicepatcher))) {
            kiv_xpcentry *e = xpcoll_findentry(coll, gensym(name), 0);
            if (e && e->type != KIV_TYPE_FOLDER) {
                *path = coll->volume;
                if (type)
                    *type = e->type;
                return true;
            }
        }
    }
    if (x->pathcache) {
        short p = 0;
        kiv_uint32 t = 0;
        auto *cache = static_cast<kiv_pathcache *>(x->pathcache);
        // an item's name is looked up by its lowered key (name is the item's)
        if ((item && item->plainkey ? kiv::files::pathcache_lookup_key(cache, item->lowername, &p, &t)
                                    : pathcache_fast_lookup(cache, name, &p, &t)) == 0) {
            *path = p;
            if (type)
                *type = t;
            return true;
        }
    }
    if (short dev = device_folder(x); dev && in_folder(name, dev)) {
        *path = dev;
        if (type)
            *type = sniff(name, dev);
        return true;
    }
    return false;
}

// project_locatelocal on a working name.
bool locate_local(t_project *x, const std::string &name, short *path, kiv_int32 checkdevice,
                  kiv_uint32 *type = nullptr)
{
    return name.size() <= kNameIn && locatelocal_typed(x, name.c_str(), path, checkdevice, type);
}

// The project-local search with a type list: a bare name completed with the
// wanted kinds' suffixes; a ".pat" or ".help" name tried as ".kivpat" or
// ".kivhelp" first, then as given.
bool typed_local(t_project *x, std::string &name, short *path, kiv_uint32 *type, const kiv_uint32 *typelist,
                 kiv_int32 numtypes)
{
    std::vector<std::string> tries;
    const std::vector<std::string> suffixes = wanted_suffixes(typelist, numtypes);
    if (ends_with(name, ".pat")) {
        std::string base = name.substr(0, name.size() - 4);
        tries = {base + ".kivpat", base + name.substr(name.size() - 4)};
    } else if (ends_with(name, ".help")) {
        std::string base = name.substr(0, name.size() - 5);
        tries = {base + ".kivhelp", base + name.substr(name.size() - 5)};
    } else if (has_wanted_suffix(name, suffixes)) {
        tries = {name};
    } else {
        for (const std::string &s : suffixes)
            tries.push_back(name + s);
    }
    for (const std::string &t : tries)
        if (fits(t) && locate_local(x, t, path, 1, type)) {
            name = t;
            return true;
        }
    return false;
}

// project_finditembyname, with the type when the look-up learnt it (0 when
// it did not: an item with a folder of its own).
kiv_err finditem_typed(t_project *x, char *name, short *path, const kiv_uint32 *typelist, kiv_int32 numtypes,
                       project_item **item, kiv_int32 wantflag, kiv_uint32 *type)
{
    if (type)
        *type = 0;
    if (item)
        *item = nullptr;
    if (!x || !name || !*name)
        return -1;
    const size_t len = strnlen(name, kNameIn + 1);
    if (len > kNameIn)
        return -1;
    project_item *found = project_finditem_named(x, name);
    if (!found && typelist && numtypes > 0) {
        const std::string given(name, len);
        const std::vector<std::string> suffixes = wanted_suffixes(typelist, numtypes);
        if (!has_wanted_suffix(given, suffixes))
            for (const std::string &s : suffixes)
                if ((found = project_finditem_named(x, (given + s).c_str())))
                    break;
    }
    if (!found)
        return -1;
    if (item)
        *item = found;
    // the item's name, its case on disk, goes back only when the buffer can
    // take it
    const char *itemname = found->name->name;
    const size_t itemlen = std::strlen(itemname);
    if (itemlen > kNameOut)
        return -1;
    std::memcpy(name, itemname, itemlen + 1);
    short p = 0;
    kiv_err e = -1;
    if (!found->local) {
        std::string n(itemname, itemlen);
        e = search_path(n, &p, type, typelist, numtypes, wantflag) && fits(n) ? 0 : -1;
        if (e == 0)
            std::memcpy(name, n.c_str(), n.size() + 1);
    } else if (!found->folder || found->folder == kProjectNoFolder) {
        e = locatelocal_typed(x, name, &p, wantflag, type, found) ? 0 : -1;
    } else {
        p = found->folder;
        e = 0;
    }
    if (e == 0 && path)
        *path = p;
    return e;
}

bool finditem(t_project *x, std::string &name, short *path, const kiv_uint32 *typelist, kiv_int32 numtypes,
              project_item **item, kiv_int32 wantflag, kiv_uint32 *type)
{
    char buf[KIV_PATH_MAX];
    if (name.size() > kNameIn)
        return false;
    std::memcpy(buf, name.c_str(), name.size() + 1);
    kiv_err e = finditem_typed(x, buf, path, typelist, numtypes, item, wantflag, type);
    if (*item)
        name = buf;
    return e == 0;
}

struct Result {
    std::string name;
    short path = 0;
    kiv_uint32 type = 0;
    kiv_int32 local = 0;
};

bool project_first(t_project *x, Result &r, const kiv_uint32 *typelist, kiv_int32 numtypes, kiv_int32 flags)
{
    project_item *item = nullptr;
    short p = 0;
    kiv_uint32 t = 0;
    if (finditem(x, r.name, &p, typelist, numtypes, &item, flags | 8, &t) && item && p) {
        r.path = p;
        r.type = t ? t : sniff(r.name, p);
        r.local = item->local;
        return true;
    }
    if (short dev = device_folder(x); dev && in_folder(r.name, dev)) {
        r.path = dev;
        r.type = sniff(r.name, dev);
        r.local = 1;
        return true;
    }
    if (search_path(r.name, &r.path, &r.type, typelist, numtypes, flags | 8)) {
        r.local = 0;
        return true;
    }
    if (default_folder_fallback(r.name, &r.path, &r.type) && r.path < 0) {
        r.local = 1;
        return true;
    }
    return false;
}

bool locate(t_project *x, Result &r, const kiv_uint32 *typelist, kiv_int32 numtypes, const kiv_int32 *local_in,
            kiv_int32 flags)
{
    // the folder and file parts, split only when there is a separator
    bool hasfolder = false, hasfile = false;
    std::string filepart;
    if (r.name.find('/') != std::string::npos || r.name.find('\\') != std::string::npos) {
        char folder[KIV_PATH_MAX], file[KIV_PATH_MAX];
        if (path_splitnames(r.name.c_str(), folder, file) != 0)
            return false;
        hasfolder = folder[0] != '\0';
        hasfile = file[0] != '\0';
        filepart = file;
    }
    const bool global = local_in && *local_in == 0;
    if (global || (hasfolder && hasfile)) {
        std::string whole = r.name;
        if (search_path(whole, &r.path, &r.type, typelist, numtypes, flags | 8)) {
            r.name = whole;
            r.local = 0;
            return true;
        }
        if (hasfolder)
            r.name = filepart;
    }
    if (flags & 1)
        return project_first(x, r, typelist, numtypes, flags);
    project_item *item = nullptr;
    short p = 0;
    kiv_uint32 t = 0;
    if (finditem(x, r.name, &p, typelist, numtypes, &item, flags | 8, &t) && item && p &&
        (!local_in || (item->local == 1 && !global) || (item->local == 0 && global))) {
        r.path = p;
        r.type = t ? t : sniff(r.name, p);
        r.local = item->local;
        return true;
    }
    t = 0;
    const bool found = typelist && numtypes > 0 ? typed_local(x, r.name, &p, &t, typelist, numtypes)
                                                : locate_local(x, r.name, &p, 1, &t);
    if (found) {
        r.path = p;
        r.type = t;
        r.local = 1;
        return true;
    }
    r.local = 0;
    if (!global && search_path(r.name, &r.path, &r.type, typelist, numtypes, flags | 8))
        return true;
    if (default_folder_fallback(r.name, &r.path, &r.type)) {
        r.local = 1;
        return true;
    }
    return false;
}

kiv_err locatefile_hook(void *project, char *name, short *path, kiv_uint32 *type, const kiv_uint32 *typelist,
                        kiv_int32 numtypes, kiv_int32 *local, kiv_int32 flags)
{
    return project_locatefile_extended(static_cast<t_project *>(project), name, path, type, typelist, numtypes, local,
                                       flags);
}

void *contextproject_hook()
{
    return project_getcontextproject();
}

bool (*g_patcher_places)(void *x, kiv_symbol **file, kiv_symbol **project) = nullptr;

// The patcher's answer for the file; the project of x's top patcher, or x
// itself when it is a project, for the project.
bool event_places(void *x, kiv_symbol **file, kiv_symbol **project)
{
    bool r = g_patcher_places ? g_patcher_places(x, file, project) : false;
    t_project *p = live_project(x);
    if (!p && live(x))
        p = project_oftoppatcher(jpatcher_get_toppatcher(jpatcher_ofobject(x)));
    if (p && project)
        *project = p->name;
    return r || p;
}

} // namespace

extern "C" KIV_EXPORT void *project_getcontextproject(void)
{
    void *top = nullptr;
    uint64_t topserial = 0;
    for (kiv_eventcontext *c = eventcontext_get(); c; c = c->previous) {
        if (void *o = eventcontext_getobject(c)) {
            if (t_project *p = live_project(o))
                return p;
            o = context_stand_in(o, c->kind);
            top = o ? jpatcher_get_toppatcher(jpatcher_ofobject(o)) : nullptr;
            topserial = top ? object_serial(top) : 0;
        }
        if (top && object_islive(top, topserial))
            if (t_project *p = project_oftoppatcher(top))
                return p;
    }
    return nullptr;
}

extern "C" KIV_EXPORT kiv_err project_locatelocal(t_project *x, char *name, short *path, kiv_int32 checkdevice)
{
    return locatelocal_typed(x, name, path, checkdevice, nullptr) ? 0 : -1;
}

extern "C" KIV_EXPORT kiv_err project_finditembyname(t_project *x, char *name, short *path,
                                                     const kiv_uint32 *typelist, kiv_int32 numtypes,
                                                     project_item **item, kiv_int32 wantflag)
{
    return finditem_typed(x, name, path, typelist, numtypes, item, wantflag, nullptr);
}

extern "C" KIV_EXPORT kiv_err project_locatefile_extended(t_project *x, char *name, short *path, kiv_uint32 *type,
                                                          const kiv_uint32 *typelist, kiv_int32 numtypes,
                                                          kiv_int32 *local_inout, kiv_int32 flags)
{
    if (!x || !name || !*name)
        return -1;
    const size_t len = strnlen(name, kNameIn + 1);
    if (len > kNameIn)
        return -1;
    // the caller's buffer is written only on success; a failure leaves the
    // name it gave
    Result r;
    r.name.assign(name, len);
    if (!locate(x, r, typelist, numtypes, local_inout, flags) || !fits(r.name))
        return -1;
    std::memcpy(name, r.name.c_str(), r.name.size() + 1);
    if (path)
        *path = r.path;
    if (type)
        *type = r.type;
    if (local_inout)
        *local_inout = r.local;
    return 0;
}

extern "C" KIV_EXPORT kiv_err project_item_locate(t_project *x, project_item *item, char *name, short *path,
                                                  kiv_int32 *type_inout)
{
    if (!x || !item || !item->name || !name)
        return 1;
    std::snprintf(name, kNameIn + 1, "%s", item->name->name);
    if (item->folder == kProjectNoFolder) {
        if (path)
            *path = item->embedded ? kProjectNoFolder : short(0);
        return item->embedded ? 0 : 1;
    }
    if (item->folder && in_folder(item->name->name, item->folder)) {
        if (path)
            *path = item->folder;
        return 0;
    }
    kiv_int32 count = 0;
    kiv_uint32 *types = nullptr;
    char flag = 0;
    if (item->kind && item->kind != gensym("file"))
        filekind_getfiletypes(item->kind, &count, &types, &flag);
    short p = 0;
    kiv_uint32 t = 0;
    kiv_err e = 0;
    if (item->local) {
        if (project_locatelocal(x, name, &p, 1) == 0) {
            item->folder = 0;
        } else {
            e = project_locatefile_extended(x, name, &p, &t, types, count, type_inout, 0) == 0 ? 0 : 1;
            if (e == 0)
                item->folder = type_inout && *type_inout ? p : short(0);
        }
    } else {
        kiv_int32 local = 0;
        if (type_inout)
            *type_inout = 0;
        e = project_locatefile_extended(x, name, &p, &t, types, count, type_inout ? type_inout : &local, 0) == 0
                ? 0
                : 1;
    }
    sysmem_freeptr(types);
    if (e == 0 && path)
        *path = p;
    return e;
}

// "locatefile" (name, flag, and where the folder and type go, either may be
// null): no types, and the global version wanted when the flag is set.
extern "C" KIV_EXPORT kiv_err project_locatefile_method(t_project *x, char *name, kiv_atom_long flag, short *path,
                                                        kiv_uint32 *type)
{
    kiv_int32 local = flag ? 0 : 1;
    return project_locatefile_extended(x, name, path, type, nullptr, 0, &local, 0);
}

void projects_fill_hooks()
{
    kiv::KernelHooks &k = kiv::kernel_hooks;
    k.context_project = contextproject_hook;
    k.project_locatefile = locatefile_hook;
    if (k.event_places != event_places) {
        g_patcher_places = k.event_places;
        k.event_places = event_places;
    }
}
