// Stand-ins for the project parts not built yet; see project_seams.h.
#include "projects/project_seams.h"

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "files/files_shared.h"

#include <cstring>
#include <string>

void project_item_locate_seam(t_project *, project_item *)
{
}

short project_getprojectfolder(t_project *x)
{
    return x && x->folder != kProjectNoFolder ? x->folder : short(0);
}

void project_organize_seam(t_project *, bool)
{
}

void project_stopwatchers_seam(t_project *)
{
}

void project_refresh_seam(t_project *x)
{
    if (x && x->refreshqelem)
        qelem_set(x->refreshqelem);
}

void project_devpath_seam(t_project *x, kiv_atom_long type, kiv_symbol *path)
{
    x->devpathtype = type;
    x->devpath = path ? path : gensym("");
    x->devpathfolder = 0;
}

kiv_atom_long project_addsearchpath(t_project *x, kiv_symbol *folder, kiv_atom_long recursive, kiv_atom_long index,
                                    kiv_atom_long enabled, kiv_symbol *label)
{
    if (!x || !x->searchpath)
        return -1;
    auto *e = static_cast<project_pathentry *>(sysmem_newptrclear(sizeof(project_pathentry)));
    if (!e)
        return -1;
    e->owner = x;
    e->folder = folder && folder->name[0] ? folder : gensym("<none>");
    e->label = label ? label : gensym("");
    e->recursive = recursive ? 1 : 0;
    e->enabled = enabled ? 1 : 0;
    if (folder && folder->name[0]) {
        kiv_pathrecord rec;
        char file[KIV_PATH_MAX];
        if (path_idfromfoldername(folder->name, &rec, file) == 0 && !file[0])
            e->path = rec.id ? rec.id : path_addrecord(&rec);
    }
    short own = project_getprojectfolder(x);
    if (own && e->path == own) {
        e->fixed = e->recursive = e->enabled = 1;
        x->searchpath->insert(x->searchpath->begin(), e);
        return 0;
    }
    if (index < 0 || index >= kiv_atom_long(x->searchpath->size())) {
        x->searchpath->push_back(e);
        return kiv_atom_long(x->searchpath->size()) - 1;
    }
    x->searchpath->insert(x->searchpath->begin() + index, e);
    return index;
}

void project_readsearchpath_seam(t_project *x, kiv_dictionary *sp)
{
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(sp, &n, &keys) != 0)
        return;
    for (kiv_atom_long i = 0; i < n; i++) {
        void *v = nullptr;
        if (dictionary_getdictionary(sp, keys[i], &v) != 0 || !v)
            continue;
        auto *d = static_cast<kiv_dictionary *>(v);
        const char *text = nullptr;
        if (dictionary_getstring(d, gensym("path"), &text) != 0 || !text)
            if (dictionary_getstring(d, gensym("bootpath"), &text) != 0)
                text = nullptr;
        if (!text || !text[0] || std::strlen(text) > 2047)
            continue;
        char folder[KIV_PATH_MAX];
        std::strcpy(folder, text);
        path_name_fixencoding(folder);
        char native[KIV_PATH_MAX], file[KIV_PATH_MAX];
        kiv_pathrecord rec;
        bool found = path_nameconform(folder, native, KIV_PATH_STYLE_NATIVE, KIV_PATH_TYPE_ABSOLUTE) == 0 &&
                     path_idfromfoldername(native, &rec, file) == 0 && !file[0];
        std::string chosen = found ? native : "";
        if (!found) {
            const char *rel = nullptr;
            short own = project_getprojectfolder(x), at = 0;
            if (!own || dictionary_getstring(d, gensym("projectrelativepath"), &rel) != 0 || !rel ||
                project_pathfromrelative(own, rel, nullptr, &at, 0) != 0)
                continue;
            chosen = kiv::files::folder_of(at);
            if (chosen.empty())
                continue;
        }
        kiv_symbol *label = nullptr;
        kiv_atom_long recursive = 0, enabled = 1;
        if (dictionary_getsym(d, gensym("label"), &label) != 0)
            label = nullptr;
        dictionary_getlong(d, gensym("recursive"), &recursive);
        dictionary_getlong(d, gensym("enabled"), &enabled);
        project_addsearchpath(x, gensym(chosen.c_str()), recursive, -1, enabled, label);
    }
    dictionary_freekeys(sp, n, keys);
}

void project_setownfolderentry_seam(t_project *x)
{
    short own = project_getprojectfolder(x);
    if (!own)
        return;
    for (project_pathentry *e : *x->searchpath)
        if (e->fixed)
            return;
    std::string folder = kiv::files::folder_of(own);
    if (!folder.empty())
        project_addsearchpath(x, gensym(folder.c_str()), 1, 0, 1, nullptr);
}

void project_openitem_deferred_seam(t_project *, project_item *)
{
}

void project_setdevicepatcher(t_project *x, void *patcher)
{
    if (x)
        x->devicepatcher = patcher;
}

void *project_message_seam(t_project *, ...)
{
    return nullptr;
}
