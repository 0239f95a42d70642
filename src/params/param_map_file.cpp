// Mapping files: the ".kivmap" type, reading a file into a top-level
// patcher's mappings through the controller's undoable "mapping_state",
// writing the mappings out, and bringing up the map's window.
#include "params/param_map_file.h"

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_parametermap.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "params/param_map.h"

#include <cstring>
#include <mutex>

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

const kiv_uint32 kTypes[1] = {KIV_TYPE_PARAMETERMAP};

void *top_of(void *patcher)
{
    return patcher && !object_isnogood(patcher) ? jpatcher_get_toppatcher(patcher) : nullptr;
}

// A name found by the collectives, the current project or the search path
// (a full name is the file itself); names past the path limit are never found.
bool locate(const char *name, char *file, short *path)
{
    const size_t n = name ? std::strlen(name) : 0;
    if (n == 0 || n >= KIV_PATH_MAX)
        return false;
    std::memcpy(file, name, n + 1);
    path_name_fixencoding(file);
    kiv_uint32 type = 0;
    return locatefile_extended(file, path, &type, kTypes, 1) == 0 && *path != 0;
}

// A folder and file name for a name to write: the whole name (an existing
// file), else the folder of its last component.
bool resolve(const char *name, char *file, short *path)
{
    const size_t n = name ? std::strlen(name) : 0;
    if (n == 0 || n >= KIV_PATH_MAX)
        return false;
    char part[KIV_PATH_MAX];
    kiv_pathrecord rec{};
    if (path_idfromfoldername(name, &rec, part) == 0 && rec.id != 0) {
        if (!part[0] || std::strlen(part) >= KIV_FILENAME_MAX)
            return false; // a folder names no file to write
        std::strcpy(file, part);
        *path = rec.id;
        return true;
    }
    short p = 0;
    if (path_frompathname(name, &p, part) != 0 || p == 0 || !part[0] || std::strlen(part) >= KIV_FILENAME_MAX)
        return false;
    std::strcpy(file, part);
    *path = p;
    return true;
}

} // namespace

extern "C" KIV_EXPORT void parameter_map_fileformats_init(void)
{
    static std::once_flag once;
    std::call_once(once, [] {
        kiv_symbol *kind = S(KIV_FILEKIND_PARAMETERMAP);
        fileformat_define(".kivmap", KIV_TYPE_PARAMETERMAP, 0, kind, nullptr);
        filekind_define(kind, KIV_TYPE_PARAMETERMAP);
    });
}

extern "C" KIV_EXPORT kiv_err parameter_map_readfile(void *patcher, const char *name)
{
    void *top = top_of(patcher);
    if (!top)
        return KIV_ERR_GENERIC;
    parameter_map_fileformats_init();
    char file[KIV_PATH_MAX] = "";
    short path = 0;
    if (!locate(name, file, &path)) {
        file[0] = 0;
        path = 0;
        kiv_uint32 type = 0;
        if (open_dialog(file, &path, &type, kTypes, 1) != 0)
            return KIV_ERR_GENERIC;
    }
    kiv_dictionary *d = nullptr;
    if (dictionary_read(file, path, &d) != 0 || !d) {
        if (d)
            freeobject(d);
        return KIV_ERR_GENERIC;
    }
    void *pm = nullptr;
    kiv_err r = KIV_ERR_GENERIC;
    if (dictionary_getdictionary(d, S("parameter_map"), &pm) == 0 && pm) {
        kiv_dictionary *state = dictionary_new();
        dictionary_appenddictionary(state, S("parameter_map"), dictionary_clone(static_cast<kiv_dictionary *>(pm)));
        r = jpatchercontroller_sendmappingstate(jpatcher_get_controller(top), state) == 0 ? KIV_ERR_NONE
                                                                                           : KIV_ERR_GENERIC;
        freeobject(state);
    }
    freeobject(d);
    return r;
}

extern "C" KIV_EXPORT kiv_err parameter_map_writefile(void *patcher, const char *name)
{
    void *top = top_of(patcher);
    if (!top)
        return KIV_ERR_GENERIC;
    parameter_map_fileformats_init();
    parameter_map_ensure(top);
    char file[KIV_PATH_MAX] = "";
    short path = 0;
    if (!resolve(name, file, &path)) {
        std::strcpy(file, "Untitled.kivmap");
        path = 0;
        kiv_uint32 type = 0;
        if (saveasdialog_extended(file, &path, &type, kTypes, 1) != 0)
            return KIV_ERR_GENERIC;
    }
    kiv_dictionary *d = dictionary_new();
    parameter_map_todictionary(top, d); // nothing for an empty map
    const kiv_err r = dictionary_write(d, file, path);
    freeobject(d);
    return r;
}

extern "C" KIV_EXPORT kiv_err parameter_map_read(void *patcher)
{
    return parameter_map_readfile(patcher, nullptr);
}

extern "C" KIV_EXPORT kiv_err parameter_map_write(void *patcher)
{
    return parameter_map_writefile(patcher, nullptr);
}

extern "C" KIV_EXPORT void *parameter_map_showwindow(void *patcher)
{
    void *top = top_of(patcher);
    kiv_parameter_map *m = top ? kiv::params::parameter_map_cast(parameter_map_get(top, 1)) : nullptr;
    if (!m)
        return nullptr;
    kiv_symbol *key = S("##mappingswindow##");
    void *w = nullptr;
    if (object_obex_lookup(m, key, &w) != 0 || !w) {
        w = parameter_map_openwindow(top);
        if (!w)
            return nullptr;
        object_obex_store(m, key, w);
    }
    void *view = nullptr;
    for (const char *ask : {"getpatcherview", "makepatcherview"})
        if (!view && object_getmethod(w, S(ask)))
            view = object_method(w, S(ask));
    if (view && object_getmethod(view, S("vis")))
        object_method(view, S("vis"));
    return w;
}
