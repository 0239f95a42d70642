// Opening, loading and closing projects: the refused folders, the list of
// open projects, the project file read and its open actions, the project
// folder, the default folders, device and embedded projects, the documents a
// project opens, its closing, reloading and the clean-up at quit.
#include "projects/project.h"
#include "projects/project_seams.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_fileload.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysfile.h>
#include <kiv/kiv_sysmem.h>

#include "files/files_shared.h"
#include "kernel/builtin.h"
#include "platform/posix_folders.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char *kProductFolder = "Kiv 8";
constexpr const char *kProjectsFolder = "Projects";
constexpr const char *kDevicesFolder = "Kiv for Vavo Devices";
// Accepted as it stands by work_out for ordinary projects, but swapped for the product folder by
// project_setprojectsfolderpath when it lies directly in the documents folder.
constexpr const char *kOlderProjectsFolder = "Kiv 6 Projects";

// The results are compared by pointer throughout, as in msg == S("free"), which relies on equal
// text giving the same symbol.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

std::string lower(std::string s)
{
    // tolower is undefined for negative values other than EOF, so bytes above 127 must go through
    // unsigned char.
    for (char &c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// "/a/b" gives "b" and text without a slash comes back whole. "/a/" gives "", so callers strip
// trailing slashes or test for them separately.
std::string last_component(const std::string &folder)
{
    size_t cut = folder.find_last_of('/');
    return cut == std::string::npos ? folder : folder.substr(cut + 1);
}

// "/a/b" gives "/a", "/a" gives "/" and "a" gives "". The root keeps its slash so that it isn't
// mistaken for no parent.
std::string parent_of(const std::string &folder)
{
    size_t cut = folder.find_last_of('/');
    if (cut == std::string::npos)
        return {};
    return cut == 0 ? std::string("/") : folder.substr(0, cut);
}

// Two values mean no folder: 0 and kProjectNoFolder. Test both through here.
bool has_folder(short path)
{
    return path != 0 && path != kProjectNoFolder;
}

// ---- the open projects ----

kiv_symbol *open_sym()
{
    return S("##currently_open_projects##");
}

// Null before the first open_add and again after open_remove has emptied the list, so callers must
// check it.
kiv_linklist *open_list()
{
    return static_cast<kiv_linklist *>(static_cast<void *>(open_sym()->thing));
}

void open_add(t_project *x)
{
    kiv_linklist *list = open_list();
    if (!list) {
        list = linklist_new();
        if (!list)
            return;
        // The list refers to projects without owning them; freeing it in open_remove must not free
        // a project.
        linklist_flags(list, KIV_LL_NOFREE);
        open_sym()->thing = static_cast<kiv_object *>(static_cast<void *>(list));
    }
    linklist_append(list, x);
}

void open_remove(t_project *x)
{
    kiv_linklist *list = open_list();
    if (!list)
        return;
    linklist_chuckobject(list, x);
    // The last project out takes the list with it. The symbol is cleared before the free so that
    // open_list can't hand out a dead list.
    if (linklist_getsize(list) == 0) {
        open_sym()->thing = nullptr;
        object_free(list);
    }
}

// ---- the default folders ----

struct DefaultFolder {
    // Stays 0 until the folder has been made and entered; work_out fills it together with path.
    short id = 0;
    kiv_symbol *path = nullptr; // its folder text, null until worked out
    std::string chosen;         // the folder set in the preferences, "" for none
};

// Slot 0 serves ordinary projects and slot 1 device projects; default_of maps a nonzero device to
// 1.
DefaultFolder g_default[2];
bool g_quitting = false; // after project_shutdown no default folder is made

DefaultFolder &default_of(kiv_int32 device)
{
    return g_default[device ? 1 : 0];
}

const char *wanted_name(kiv_int32 device)
{
    return device ? kDevicesFolder : kProjectsFolder;
}

// "Kiv 8" in the user's documents folder, made when missing: "" without one.
std::string product_folder()
{
    std::string docs = kiv::files::folder_of(path_userdocfolder());
    if (!path_userdocfolder() || docs.empty())
        return {};
    // The root is special-cased to avoid a double slash: "/home/u/Documents" gives
    // "/home/u/Documents/Kiv 8", and "/" gives "/Kiv 8".
    std::string p = (docs == "/" ? "" : docs) + "/" + kProductFolder;
    return kiv::plat::folder_make(p) ? p : std::string();
}

void set_roots()
{
    // Both ids go out together, with 0 for a folder not worked out yet.
    path_setprojectroots(g_default[0].id, g_default[1].id);
}

// Finds, makes and enters the default folder on first need. A set path marks the work as done; a
// failure leaves it null, so the next call tries again.
void work_out(kiv_int32 device)
{
    DefaultFolder &d = default_of(device);
    if (d.path || g_quitting)
        return;
    std::string place = d.chosen;
    std::string folder;
    if (!place.empty() && kiv::plat::file_stat(place).is_dir) {
        std::string name = last_component(place);
        // A chosen folder that already has the wanted name is used directly; otherwise a subfolder
        // is added. For ordinary projects "/m/Projects" stays, while "/m/Music" becomes
        // "/m/Music/Projects".
        if (name == wanted_name(device) || (!device && name == kOlderProjectsFolder))
            folder = place;
        else
            folder = (place == "/" ? "" : place) + "/" + wanted_name(device);
    } else {
        // No choice, or a choice that is not an existing folder, falls back to the product folder,
        // as in "Documents/Kiv 8/Projects".
        std::string product = product_folder();
        if (!product.empty())
            folder = product + "/" + wanted_name(device);
    }
    if (folder.empty() || !kiv::plat::folder_make(folder))
        return;
    d.id = kiv::files::folder_enter(folder);
    if (!d.id)
        return;
    d.path = gensym(folder.c_str());
    set_roots();
}

// ---- deferred calls: each holds the project and its live-object serial ----

void hold(kiv_atom *av, t_project *x)
{
    // Atom 0 is the project and atom 1 its serial. held_live reads them in this order, and
    // deferred_reload puts its own atoms after them.
    atom_setobj(av, x);
    atom_setlong(av + 1, kiv_atom_long(object_serial(x)));
}

t_project *held_live(short ac, kiv_atom *av)
{
    if (ac < 2)
        return nullptr;
    void *p = atom_getobj(av);
    auto serial = uint64_t(atom_getlong(av + 1));
    // The project may be freed between queueing and running. The pointer alone can't show that,
    // since its address may be in use again, so the serial is checked with it.
    return p && object_islive(p, serial) ? static_cast<t_project *>(p) : nullptr;
}

void deferred_free(void *, kiv_symbol *, short ac, kiv_atom *av)
{
    if (t_project *x = held_live(ac, av))
        object_free(x);
}

// The open actions: each message of "openactions.txt" to its receiver.
void run_openactions(void *, kiv_symbol *, short ac, kiv_atom *av)
{
    t_project *x = held_live(ac, av);
    if (!x || !project_has_path(x))
        return;
    short folder = project_getprojectfolder(x);
    // The file is optional; without it nothing runs.
    if (!folder || path_fileinfo(folder, "openactions.txt") != 0)
        return;
    kiv_binbuf *b = binbuf_new();
    if (!b)
        return;
    // The messages are evaluated only after a successful read, and the binbuf is freed either way.
    if (binbuf_read(b, "openactions.txt", folder, 0) == 0)
        binbuf_eval(b, 0, nullptr, nullptr);
    object_free(b);
}

// Queued rather than run at once, so the messages are sent after the caller has finished loading.
// The serial covers a project freed in the meantime.
void defer_openactions(t_project *x)
{
    kiv_atom av[2];
    hold(av, x);
    defer_low(nullptr, run_openactions, nullptr, 2, av);
}

// Opens an item from the file after the load, unless the project went away.
void deferred_openitem(void *, kiv_symbol *s, short ac, kiv_atom *av)
{
    t_project *x = held_live(ac, av);
    if (!x || !s)
        return;
    // The item is looked up again by name because its record may have been replaced or removed
    // since queueing. One that has a document by now is left alone.
    if (project_item *item = project_finditem_named(x, s->name))
        if (!item->document)
            project_openitem(x, item, 1);
}

// Frees the project that reload names (when it still lives), then opens its
// file again.
void deferred_reload(void *, kiv_symbol *, short ac, kiv_atom *av)
{
    if (ac < 4)
        return;
    // Name and folder travel in the atoms, since the project can't be asked for them once it is
    // freed, here or earlier.
    kiv_symbol *name = atom_getsym(av + 2);
    auto folder = short(atom_getlong(av + 3));
    // The free must come before project_open, which would otherwise find the project in the open
    // list and merely show it.
    if (t_project *x = held_live(ac, av))
        object_free(x);
    if (!name || !name->name[0] || !folder)
        return;
    std::string file = std::string(name->name) + ".kivproj";
    project_open(file.c_str(), folder);
}

// ---- embedding ----

void embed_in_patcher(t_project *x, void *patcher)
{
    void *old = object_attr_getobj(patcher, S("project"));
    // Another project still attached to the patcher is freed before this one is embedded; x itself
    // is spared so that embedding it again can't destroy it.
    if (old && old != x && !object_isnogood(old)) {
        post("existing project found while embedding project in patcher. freeing, but this should be "
             "investigated.\n");
        object_free(old);
    }
    object_method(patcher, S("embedproject"), x);
    // kProjectNoFolder marks an item with no file of its own: project_openitem then takes
    // item->embedded instead of locating and loading one.
    project_item *item = project_item_new(x->name, S("patcher"), 1, 1, kProjectNoFolder);
    if (!item)
        return;
    item->embedded = patcher;
    item->document = patcher;
    x->opendocuments++;
    // Registers for the patcher's notifications, through which m_notify learns that it is being
    // freed.
    object_attach_byptr_register(x, patcher, S("nobox"));
    if (project_additem(x, item) != 0)
        project_item_free(nullptr, item);
}

// ---- messages ----

void *m_vis(t_project *x)
{
    if (x->windowpatcher && !object_isnogood(x->windowpatcher))
        object_method(x->windowpatcher, S("vis"));
    return nullptr;
}

void *m_unvis(t_project *x)
{
    void *w = x->windowpatcher;
    if (w && !object_isnogood(w)) {
        // Detaching from the window and its view comes before "wclose". Otherwise the window's
        // "free" would reach m_notify, which could queue the whole project to be freed when the
        // caller wanted only the window gone.
        object_detach_byptr(x, w);
        if (void *view = jpatcher_get_firstview(w))
            object_detach_byptr(x, view);
        object_method(w, S("wclose"));
    }
    x->windowpatcher = nullptr;
    x->treeview = nullptr;
    x->treebox = nullptr;
    x->detailspane = nullptr;
    return nullptr;
}

// Writes the name of the project's subfolder to out, which needs room for KIV_FILENAME_MAX
// characters. For a project with a device folder of its own, out stays untouched, so callers must
// preset it.
void *m_getfoldername(t_project *x, char *out)
{
    if (!out)
        return nullptr;
    if (x->devpathfolder || project_devfolder_seam(x))
        return nullptr;
    std::string name = x->name ? x->name->name : "";
    if (project_isdevice(x) || x->devicepatcher) {
        // The ending is cut only at the very end of the name. "Echo.akvd" has it at 4, and 4 + 5
        // equals the length 9, so the result is "Echo Project".
        size_t at = name.find(".akvd");
        if (at != std::string::npos && at + 5 == name.size())
            name.erase(at);
        name += " Project";
    }
    std::snprintf(out, KIV_FILENAME_MAX, "%s", name.c_str());
    return nullptr;
}

// Handles three kinds of sender: the search path window, the project's own window, and the
// patchers opened from it. Together with opendocuments this decides how long the project lives: it
// goes once it has neither a window nor open documents.
void *m_notify(t_project *x, kiv_symbol *, kiv_symbol *msg, void *sender, void *data)
{
    (void)data;
    // project_close_parts frees windows that may report back here; by then the project is being
    // taken down and must not react.
    if (x->closing)
        return nullptr;
    if (sender && sender == x->searchpathwindow) {
        // The cache is rebuilt when the window closes, and only if the paths were changed.
        // Clearing the flag keeps a second "wclose" from rebuilding it again.
        if (msg == S("wclose") && x->searchpathchanged) {
            project_rebuildpathcache(x);
            x->searchpathchanged = 0;
        } else if (msg == S("free")) {
            x->searchpathwindow = nullptr;
        }
        return nullptr;
    }
    if (sender && sender == x->windowpatcher && msg == S("free")) {
        if (void *view = jpatcher_get_firstview(sender)) {
            kiv_rect r;
            if (object_attr_get_rect(view, S("rect"), &r) == 0) {
                // The rectangle has to be saved while the view can still be reached. Going through
                // an integer drops fractions: 100.7 is stored as 100.
                x->viewrect[0] = double(kiv_atom_long(r.x));
                x->viewrect[1] = double(kiv_atom_long(r.y));
                x->viewrect[2] = double(kiv_atom_long(r.width));
                x->viewrect[3] = double(kiv_atom_long(r.height));
            }
            object_detach_byptr(x, view);
        }
        object_detach_byptr(x, sender);
        x->windowpatcher = nullptr;
        x->treeview = x->treebox = x->detailspane = nullptr;
        // The free is deferred because the project is still running this very method.
        if (x->opendocuments <= 0)
            project_deferfree(x);
        return nullptr;
    }
    if (sender && msg == S("free") && object_classname(sender) == S("jpatcher")) {
        bool found = false;
        std::pair<void *, bool *> want{sender, &found};
        project_foreachitem(
            x,
            [](t_project *, project_item *item, const project_category *c, void *arg) -> kiv_atom_long {
                auto *w = static_cast<std::pair<void *, bool *> *>(arg);
                // Only the patchers category is searched. Clearing the pointer keeps
                // project_openitem from reusing a patcher that is going away, and the flag tells
                // the code below that an item was matched.
                if (c->name == gensym("patchers") && item->document == w->first) {
                    item->document = nullptr;
                    *w->second = true;
                }
                return 0;
            },
            &want);
        object_detach_byptr(x, sender);
        // Undoes the increment made when the document was opened. The guard keeps the count from
        // going below zero.
        if (found && x->opendocuments > 0)
            x->opendocuments--;
        if (found && x->autoorganize)
            project_organize_seam(x, false);
        // With the window already gone, the last document to close ends the project.
        if (!x->windowpatcher && x->opendocuments <= 0)
            project_deferfree(x);
    }
    return nullptr;
}

// "showopenactions": the file made when missing, shown in the text editor.
kiv_atom_long c_showopenactions(t_project *x, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    // The answer is preset to 0 so that the early returns below report failure; it becomes 1 once
    // the editor has been asked to open the file.
    if (rv)
        atom_setlong(rv, 0);
    if (!project_has_path(x))
        return 0;
    short folder = project_getprojectfolder(x);
    if (!folder)
        return 0;
    if (path_fileinfo(folder, "openactions.txt") != 0) {
        kiv_filehandle fh = nullptr;
        if (path_createsysfile("openactions.txt", folder, KIV_TYPE_TEXT, &fh) != 0) {
            object_error(x, "could not create openactions.txt");
            return 0;
        }
        // The new file is left empty and closed at once, because the editor is given its name and
        // folder rather than this handle.
        sysfile_close(fh);
    }
    project_opentext_seam("openactions.txt", folder);
    if (rv)
        atom_setlong(rv, 1);
    return 1;
}

// Only queues the work: reloading frees x, which is still in use by this command. Name and folder
// are captured now, while x can answer.
kiv_atom_long c_reloadproject(t_project *x, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    kiv_atom av[4];
    hold(av, x);
    atom_setsym(av + 2, x->name ? x->name : S(""));
    atom_setlong(av + 3, project_getprojectfolder(x));
    defer_low(nullptr, deferred_reload, nullptr, 4, av);
    if (rv)
        atom_setlong(rv, 1);
    return 1;
}

// Enabler for "showopenactions", which needs a folder to hold its file.
kiv_atom_long c_has_path(t_project *x, kiv_symbol *)
{
    return x->name && x->name->name[0] && has_folder(x->folder);
}

kiv_atom_long c_always(t_project *, kiv_symbol *)
{
    return 1;
}

} // namespace

// ---- creation's refusal ----

bool project_badlocation(kiv_symbol *name, short folder)
{
    // A project without a folder has no location to refuse, so it passes.
    if (!has_folder(folder))
        return false;
    std::string abs = kiv::files::folder_of(folder);
    if (abs.empty())
        return false;
    std::string home = kiv::plat::folder_home();
    // Trailing slashes are dropped so that "/home/u/" compares equal to "/home/u"; a home of "/"
    // keeps its one slash.
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    std::string desk = kiv::plat::folder_user_desktop();
    // Refused are the home folder itself, a folder called "Desktop", the user's desktop, and a
    // path ending in a slash, such as the root. A subfolder passes: with home "/home/u",
    // "/home/u/Song" is fine.
    bool bad = abs == home || last_component(abs) == "Desktop" || abs.back() == '/' || (!desk.empty() && abs == desk);
    if (!bad)
        return false;
    const char *n = name ? name->name : "";
    error("The project '%s' appears to have been moved to an inappropriate location (%s).", n, abs.c_str());
    error("Please put the %s.kivproj file back in its original enclosing folder and try again.", n);
    return true;
}

// ---- opening and loading ----

extern "C" KIV_EXPORT t_project *project_open(const char *name, short path)
{
    if (!name || !name[0])
        return nullptr;
    if (kiv_linklist *list = open_list()) {
        // A project that is already open is shown and returned instead of loaded twice. The match
        // is exact, extension included, and needs the same folder.
        for (kiv_int32 i = 0, n = linklist_getsize(list); i < n; i++) {
            auto *p = static_cast<t_project *>(linklist_getindex(list, i));
            if (!p || !p->name)
                continue;
            std::string file = std::string(p->name->name) + ".kivproj";
            if (file == name && project_getprojectfolder(p) == path) {
                object_method(p, S("vis"));
                return p;
            }
        }
    }
    std::string base = name;
    // The extension goes, since projects are named without it: "Song.kivproj" becomes "Song".
    size_t at = base.find(".kivproj");
    if (at != std::string::npos)
        base.erase(at);
    char own[KIV_FILENAME_MAX] = "";
    short parent = 0;
    // Only the start of the project name is compared with the folder name, ignoring case. "Song
    // v2" in the folder "song" passes because its first 4 letters match; "Tune" there is refused.
    if (path_getname(path, own, &parent) != 0 || lower(base).compare(0, std::strlen(own), lower(own)) != 0) {
        error("project '%s' is probably not in its project folder (which should have the same name)", name);
        error("to avoid unwanted side effects, project '%s' will not be loaded.", name);
        return nullptr;
    }
    auto *x = static_cast<t_project *>(object_new(S("nobox"), S("project"), gensym(base.c_str()),
                                                  reinterpret_cast<void *>(kiv_ptr_int(path)),
                                                  reinterpret_cast<void *>(kiv_ptr_int(0))));
    // Entered after creation has succeeded, so that later calls find it; project_close_parts takes
    // it out again.
    if (x)
        open_add(x);
    return x;
}

extern "C" KIV_EXPORT void project_load(t_project *x)
{
    if (!x)
        return;
    if (!x->name || !x->name->name[0]) {
        post_warning("project has invalid name (project_has_path()): what went wrong?");
        return;
    }
    // a project with no folder yet has a file only as a device's
    if (!has_folder(x->folder) && !x->devicepatcher)
        return;
    // Gives the answer 0 when there is no usable folder, which ends the load without an error.
    short folder = project_getprojectfolder(x);
    if (!folder)
        return;
    std::string file = std::string(x->name->name) + ".kivproj";
    kiv_dictionary *d = nullptr;
    // A missing or unreadable file also ends the load quietly, before the items are touched.
    if (path_fileinfo(folder, file.c_str()) != 0 || dictionary_read(file.c_str(), folder, &d) != 0 || !d)
        return;
    project_foreachitem(
        x, [](t_project *, project_item *, const project_category *, void *) -> kiv_atom_long { return 1; },
        nullptr);
    project_deserialize(x, d);
    // The dictionary was created for this read and is still ours after project_deserialize, so it
    // is freed here.
    object_free(d);
    project_refresh_seam(x);
    // Comes last, so the open actions are queued once the items and the display are up to date.
    defer_openactions(x);
}

// Only the item's name is queued, not its pointer; deferred_openitem finds the item again by that
// name.
void project_openitem_deferred(t_project *x, project_item *item)
{
    if (!x || !item)
        return;
    kiv_atom av[2];
    hold(av, x);
    defer_low(nullptr, deferred_openitem, item->name, 2, av);
}

// Returns the item's document, opening it if needed. Null means a failure or a file handed to the
// text editor, which the project does not track as a document.
void *project_openitem(t_project *x, project_item *item, kiv_int32 show)
{
    if (!x || !item)
        return nullptr;
    // An open document is brought to the front and not counted again in opendocuments.
    if (item->document && !object_isnogood(item->document)) {
        object_method(item->document, S("front"));
        return item->document;
    }
    short folder = item->folder;
    char name[KIV_PATH_MAX];
    std::snprintf(name, sizeof name, "%s", item->name->name);
    void *doc = nullptr;
    if (folder == kProjectNoFolder) {
        doc = item->embedded;
    } else {
        // Locating works on copies of the name, folder and local flag, so the item's own fields
        // stay as they are whatever it reports.
        kiv_int32 local = item->local;
        if (project_item_locate(x, item, name, &folder, &local) != 0) {
            object_error(x, "%s: can't find the file", item->name->name);
            return nullptr;
        }
        kiv_uint32 ftype = 0;
        char found[KIV_PATH_MAX];
        std::snprintf(found, sizeof found, "%s", name);
        // The file types that are loaded as documents of the project. Anything else goes to the
        // text editor by name.
        static const kiv_uint32 docs[] = {
            KIV_FOURCC('J', 'S', 'O', 'N'), KIV_FOURCC('k', 'i', 'v', 'b'), KIV_FOURCC('T', 'E', 'X', 'T'),
            KIV_FOURCC('P', 'l', 'x', 'X'), KIV_FOURCC('k', 'P', 'r', 'j'), KIV_FOURCC('k', 'Z', 'i', 'p'),
            KIV_FOURCC('k', 'L', 's', 'n'), KIV_FOURCC('k', 'P', 'a', 'k'), KIV_FOURCC('a', 'k', 'v', 'd'),
            KIV_FOURCC('k', 'S', 'n', 'p')};
        fileformat_sniffname(found, folder, &ftype);
        bool document = false;
        for (kiv_uint32 t : docs)
            document = document || t == ftype;
        if (!document) {
            project_opentext_seam(found, folder);
            return nullptr;
        }
        doc = fileload_internal(found, folder, 0, 0);
        // A document of type 'akvd' is not given this project as its own; the others get it
        // through their "project" attribute.
        if (doc && ftype != KIV_FOURCC('a', 'k', 'v', 'd'))
            object_attr_setobj(doc, S("project"), x);
    }
    if (!doc)
        return nullptr;
    if (show)
        object_method(doc, S("vis"));
    // Attaching, recording and counting belong together: when the document is freed, m_notify
    // clears item->document and lowers the count for patchers.
    object_attach_byptr_register(x, doc, S("nobox"));
    item->document = doc;
    x->opendocuments++;
    return doc;
}

extern "C" KIV_EXPORT void *project_openpatcherbyname(t_project *x, const char *name)
{
    if (!x || !name)
        return nullptr;
    const project_category *c = project_category_byname(S("patchers"));
    if (!c)
        return nullptr;
    // Both sides are lowered, so "Main.kivpat" finds "main.kivpat". With several matches the first
    // in the category's order wins.
    std::string want = lower(name);
    for (project_item *item : x->items[c->index]) {
        if (lower(item->name->name) != want)
            continue;
        // Returned as it is, without being brought to the front; a document opened below isn't
        // shown either.
        if (item->document && !object_isnogood(item->document))
            return item->document;
        return project_openitem(x, item, 0);
    }
    return nullptr;
}

// ---- the project folder ----

extern "C" KIV_EXPORT short project_getprojectfolder(t_project *x)
{
    if (!x)
        return 0;
    if (!x->name || !x->name->name[0]) {
        post_warning("project has invalid name (project_getprojectfolder()): what went wrong?");
        return 0;
    }
    short answer = 0;
    // A folder stored in the project wins. Otherwise the folder is a named subfolder of the
    // device's own folder or of the matching default folder.
    if (has_folder(x->folder)) {
        answer = x->folder;
    } else {
        short base = project_devfolder_seam(x);
        if (!base)
            base = project_getprojectsfolder(project_isdevice(x) || x->devicepatcher ? 1 : 0);
        char folder[KIV_FILENAME_MAX] = "";
        object_method(x, S("getfoldername"), folder);
        short sub = 0;
        // The subfolder must already be there to be found; a failed lookup leaves the answer 0.
        if (base && folder[0] && path_getsubfolder(base, folder, &sub) == 0)
            answer = sub;
    }
    // The default projects folder holds project folders and doesn't count as one itself, so it is
    // answered with 0.
    if (answer && answer == default_of(0).id)
        return 0;
    return answer;
}

// ---- default folders ----

extern "C" KIV_EXPORT short project_getprojectsfolder(kiv_int32 device)
{
    // Worked out on first use, so this call may create folders on disk. It returns 0 when they
    // can't be made.
    work_out(device);
    return default_of(device).id;
}

extern "C" KIV_EXPORT void project_getprojectsfolderpath(char *out, kiv_int32 device)
{
    if (!out)
        return;
    work_out(device);
    kiv_symbol *p = default_of(device).path;
    // out needs room for KIV_PATH_MAX characters and receives an empty text when there is no
    // default folder.
    std::snprintf(out, KIV_PATH_MAX, "%s", p ? p->name : "");
}

extern "C" KIV_EXPORT void project_setprojectsfolderpath(const char *path, kiv_int32 device)
{
    if (!path || !path[0])
        return;
    char native[KIV_PATH_MAX];
    // A path that can't be converted is used as given.
    if (path_nameconform(path, native, KIV_PATH_STYLE_NATIVE, KIV_PATH_TYPE_ABSOLUTE) != 0)
        std::snprintf(native, sizeof native, "%s", path);
    std::string place = native;
    // last_component and parent_of need a path without trailing slashes; a lone "/" is kept.
    while (place.size() > 1 && place.back() == '/')
        place.pop_back();
    std::string docs = kiv::files::folder_of(path_userdocfolder());
    std::string name = last_component(place);
    // the older default folders lying in the documents folder give way to
    // the product folder
    if ((name == kOlderProjectsFolder || name == kDevicesFolder) && !docs.empty() && parent_of(place) == docs) {
        std::string product = product_folder();
        if (!product.empty())
            place = product;
    }
    DefaultFolder &d = default_of(device);
    // The old text is copied before the reset because it decides below whether the old folder is
    // given up.
    std::string old = d.path ? d.path->name : "";
    d.chosen = place;
    // work_out returns early while a path is set, so it must be cleared for the new choice to take
    // effect.
    d.path = nullptr;
    d.id = 0;
    work_out(device);
    // The old folder is given up only if the new one differs or couldn't be made; choosing the
    // same place again leaves it alone.
    if (!old.empty() && (!d.path || old != d.path->name))
        kiv::plat::folder_remove_empty(old);
    // Repeated here because work_out skips it on failure, which would leave the old id among the
    // roots.
    set_roots();
}

extern "C" KIV_EXPORT void project_shutdown(void)
{
    // the texts stay for the preferences written after this; none is made
    g_quitting = true;
    // Default folders that were never worked out have no path and are passed over.
    for (DefaultFolder &d : g_default)
        if (d.path)
            kiv::plat::folder_remove_empty(d.path->name);
}

// ---- device and embedded projects ----

extern "C" KIV_EXPORT t_project *project_newfromdevicepatcher(kiv_symbol *name, void *patcher)
{
    t_project *x = project_new(name, kProjectNoFolder, 1);
    if (!x)
        return nullptr;
    // The project is reached through its device patcher, so its own window is marked hidden.
    x->hideprojectwindow = 1;
    project_setdevicepatcher(x, patcher);
    // The folder id is taken from the patcher's "vol" entry; without one devicefolder keeps the
    // value project_new gave it.
    kiv_atom_long vol = 0;
    if (patcher && object_obex_lookuplong(patcher, S("vol"), &vol) == 0)
        x->devicefolder = short(vol);
    if (patcher)
        embed_in_patcher(x, patcher);
    return x;
}

extern "C" KIV_EXPORT t_project *project_newfromdevicedictionary(void *patcher, kiv_dictionary *d)
{
    if (!patcher)
        return nullptr;
    void *v = nullptr;
    kiv_symbol *name = nullptr;
    // The name comes from the patcher itself, and a project is not created without one.
    if (object_obex_lookup(patcher, S("##devicename##"), &v) == 0 && v)
        name = static_cast<kiv_symbol *>(v);
    if (!name || !name->name[0]) {
        error("device project: device patcher has no name!");
        return nullptr;
    }
    t_project *x = project_new(name, kProjectNoFolder, 1);
    if (!x)
        return nullptr;
    project_setdevicepatcher(x, patcher);
    // The patcher is embedded before the dictionary is read, so its item is already there when the
    // saved contents arrive. The dictionary is not freed here and stays with the caller.
    embed_in_patcher(x, patcher);
    if (d)
        project_deserialize(x, d);
    project_refresh_seam(x);
    defer_openactions(x);
    return x;
}

// ---- closing ----

void project_deferfree(t_project *x)
{
    // A pending free is not queued twice, so window and documents may each ask for it. Once
    // closing has begun the request is pointless.
    if (!x || x->freepending || x->closing)
        return;
    x->freepending = 1;
    kiv_atom av[2];
    hold(av, x);
    defer_low(nullptr, deferred_free, nullptr, 2, av);
}

// What freeing the project lets go of before its records (from project_free).
void project_close_parts(t_project *x)
{
    // Must be set before the windows are freed, since it makes m_notify ignore what they send.
    x->closing = 1;
    // Off the list early, so project_open can't return a project that is being taken down.
    open_remove(x);
    if (void *w = x->windowpatcher) {
        // The field is cleared before the window is freed, so code called during the free finds no
        // window here.
        x->windowpatcher = nullptr;
        if (!object_isnogood(w)) {
            object_detach_byptr(x, w);
            object_free(w);
        }
    }
    x->treeview = x->treebox = x->detailspane = nullptr;
    if (void *w = x->searchpathwindow) {
        x->searchpathwindow = nullptr;
        if (!object_isnogood(w)) {
            object_detach_byptr(x, w);
            object_free(w);
        }
    }
}

// Looks up the handler of a message by its exact name; null tells the caller that the message
// isn't handled here.
kiv_method project_open_method(const char *name)
{
    struct Entry {
        const char *name;
        kiv_method fn;
    };
    static const Entry table[] = {
        {"vis", kmeth(m_vis)},
        {"unvis", kmeth(m_unvis)},
        {"getfoldername", kmeth(m_getfoldername)},
        {"notify", kmeth(m_notify)},
    };
    for (const Entry &e : table)
        if (!std::strcmp(e.name, name))
            return e.fn;
    return nullptr;
}

// Fills in a command's function and its enabler. For an unknown name it returns false and leaves
// both outputs unwritten.
bool project_open_command(const char *name, kiv_method *fn, kiv_method *enabler)
{
    if (!std::strcmp(name, "showopenactions")) {
        *fn = kmeth(c_showopenactions);
        *enabler = kmeth(c_has_path);
        return true;
    }
    if (!std::strcmp(name, "reloadproject")) {
        *fn = kmeth(c_reloadproject);
        *enabler = kmeth(c_always);
        return true;
    }
    return false;
}
