// Set-up and shutdown of the MIDI port system: finding the folder
// "mididrivers", loading every driver module in it, and taking everything
// down again at quit.
#include "objects/midi/midi_private.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_external.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Start-up makes the port system object, picks one driver folder and turns its modules into driver
// objects: load_folder collects file names, load_module loads and questions one module, and a
// driver that reports itself available joins the object's list. If that leaves no driver, the
// folder holding the default module is tried. Shutdown works from a copy of the same list, saving
// settings and stopping drivers before it removes ports and frees objects.
const char *const kFolder = "mididrivers";

// The driver folder: in the application's resources folder, its own folder,
// the support folder, else along the search path. 0 when there is none.
short driver_folder()
{
    short app = path_getapppath();
    short resources = 0, sub = 0;
    if (app && path_getsubfolder(app, "resources", &resources) == 0 &&
        path_getsubfolder(resources, kFolder, &sub) == 0)
        return sub;
    if (app && path_getsubfolder(app, kFolder, &sub) == 0)
        return sub;
    short support = path_getsupportpath();
    if (support && path_getsubfolder(support, kFolder, &sub) == 0)
        return sub;
    short found = 0;
    if (nameinpath(kFolder, &found) == 0 && found && found != -1) {
        char name[KIV_FILENAME_MAX];
        short parent = 0;
        // The search result counts only if the folder found is itself named "mididrivers".
        if (path_getname(found, name, &parent) == 0 && std::strcmp(name, kFolder) == 0)
            return found;
    }
    return 0;
}

// A new object of the class that the module just loaded registered.
void *instantiate(kiv_symbol *cls)
{
    for (kiv_symbol *ns : {ksyms().nobox, ksyms().box})
        if (class_getifloaded(ns, cls))
            return object_new_typed_byname(ns, cls, 0, nullptr, 0);
    return nullptr;
}

void load_module(kiv_sysmidi *x, const char *file, short path)
{
    std::string cls = file;
    // The class name is the file name without its suffix: "midi_mme.kve64" becomes "midi_mme".
    // load_folder passes only longer names with that ending, so the subtraction cannot wrap below
    // zero.
    cls.resize(cls.size() - std::strlen(".kve64"));
    kiv_symbol *name = gensym(cls.c_str());
    kiv_symbol *di = gensym("#SM_DI");
    kiv_object *saved = di->thing;
    // "#SM_DI" points to the port system object while the module loads and its object is made; the
    // old binding is restored before any early return.
    di->thing = &x->ob;
    if (!class_getifloaded(ksyms().nobox, name) && !class_getifloaded(ksyms().box, name)) {
        char buf[KIV_FILENAME_MAX];
        std::snprintf(buf, sizeof buf, "%s", cls.c_str());
        external_load(file, path, buf);
    }
    void *obj = instantiate(name);
    di->thing = saved;
    if (!obj)
        return;
    // An object without this method is no MIDI driver, so it must be freed before the cast below
    // treats it as one.
    if (!zgetfn(obj, gensym("mididriverinfo"))) {
        freeobject(obj);
        return;
    }
    object_method(obj, gensym("mididriverinfo"));
    auto *d = static_cast<kiv_mididriver *>(obj);
    // This field is read only after "mididriverinfo", the message in which a driver fills in its
    // record.
    if (!d->available) {
        freeobject(obj);
        return;
    }
    sysmidi_adddriver(x, name, d);
}

void load_folder(kiv_sysmidi *x, short path)
{
    kiv_pathfolder *f = path_folder_open_internal(path);
    if (!f)
        return;
    // Names are gathered first and the folder is closed before any module is loaded.
    std::vector<std::string> files;
    kiv_pathentry e;
    while (path_folder_next_internal(&e, f)) {
        size_t n = std::strlen(e.name);
        if (path_entry_gettype(&e) == KIV_TYPE_EXTERNAL && n > 6 && std::strcmp(e.name + n - 6, ".kve64") == 0)
            files.emplace_back(e.name);
    }
    path_closefolder(f);
    for (const std::string &file : files)
        load_module(x, file.c_str(), path);
}

void mark_all(kiv_midiport *p, void *)
{
    p->marked = 1;
}

} // namespace

extern "C" KIV_EXPORT void sysmidi_init(void)
{
    sysmidi_initclass();
    kiv_sysmidi *x = sysmidi_make();
    if (!x)
        return;
    if (short folder = driver_folder())
        load_folder(x, folder);
    if (!sysmidi_hasdrivers()) {
        char name[KIV_FILENAME_MAX] = "midi_mme.kve64";
        short path = 0;
        kiv_uint32 type = 0, want = KIV_TYPE_EXTERNAL;
        // The whole folder where the default module was found is loaded, not just that one file.
        if (locatefile_extended(name, &path, &type, &want, 1) == 0)
            load_folder(x, path);
    }
    if (!sysmidi_hasdrivers()) {
        error("No midi driver folder or default driver");
        return;
    }
    sysmidi_countchannels(x);
}

extern "C" KIV_EXPORT void sysmidi_shutdown(void)
{
    kiv_sysmidi *x = sysmidi_current();
    if (!x)
        return;
    sched_disablequeue();
    // The copy keeps the driver pointers at hand after x->drivers is cleared, for the final
    // freeing loop.
    std::vector<kiv_mididriver *> list = midi_listcopy<kiv_mididriver>(x->drivers);
    for (kiv_mididriver *d : list)
        sysmidi_writeprefs(d, x);
    for (kiv_mididriver *d : list)
        if (zgetfn(d, gensym("stop")))
            object_method(d, gensym("stop"));
    // objects drop their ports before the records go
    for (int isinput = 1; isinput >= 0; isinput--) {
        // Marking covers the ports of one direction, inputs first, and sysmidi_deletemarked then
        // takes them away while their drivers still exist.
        sysmidi_iterate(mark_all, nullptr, isinput);
        sysmidi_deletemarked(isinput);
    }
    linklist_clear(x->drivers);
    for (kiv_mididriver *d : list)
        freeobject(d);
    freeobject(x);
}
