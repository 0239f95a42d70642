// The "project" class: the object and its item records, the walks over its
// items, its attributes and its message table.
#include "projects/project.h"
#include "projects/project_seams.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systime.h>

#include "files/files_shared.h"
#include "kernel/builtin.h"
#include "patcher/attr_table.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

// Each lower-case name's first item in table and list order, and how many
// items have that name.
struct ProjectNameIndex {
    // The count tells index_remove whether other items share the name, so the lists are rescanned
    // just when a namesake remains.
    struct Entry {
        project_item *first;
        int count;
    };
    // Keyed by the item's lowername as cut and lowered in project_item_new; a lookup has to
    // prepare its key in the same way to match.
    std::unordered_map<std::string, Entry> names;
};

namespace {

kiv_class *g_class = nullptr;

// The item must already be in its category list, because a duplicate name is settled by scanning
// the lists for whichever of the two items comes first.
void index_add(t_project *x, project_item *item)
{
    auto [it, fresh] = x->byname->names.try_emplace(item->lowername, ProjectNameIndex::Entry{item, 1});
    if (fresh)
        return;
    it->second.count++;
    // the first in table and list order stays the answer
    int count = 0;
    project_categories(&count);
    // If the known first item sits in data (3) and the new one in patchers (0), the scan meets the
    // new one first and it takes over. Within one category the older item wins, since new items
    // are appended.
    for (int c = 0; c < count; c++)
        for (project_item *i : x->items[c])
            if (i == it->second.first || i == item) {
                it->second.first = i;
                return;
            }
}

// Must run before the item is freed, as it reads lowername. The item may still be in its list, so
// the rescan skips it by pointer.
void index_remove(t_project *x, project_item *item)
{
    auto it = x->byname->names.find(item->lowername);
    if (it == x->byname->names.end())
        return;
    if (--it->second.count <= 0) {
        x->byname->names.erase(it);
        return;
    }
    // Removing a later duplicate changes just the count; a successor is needed when the indexed
    // item itself goes.
    if (it->second.first != item)
        return;
    int count = 0;
    project_categories(&count);
    for (int c = 0; c < count; c++)
        for (project_item *i : x->items[c])
            if (i != item && !std::strcmp(i->lowername, item->lowername)) {
                it->second.first = i;
                return;
            }
}

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// The notifications' selectors, made once.
struct Notes {
    kiv_symbol *add = gensym("add"), *del = gensym("delete");
};

// The static is built on the first call, so gensym does not run during static initialisation of
// the program.
const Notes &notes()
{
    static const Notes n;
    return n;
}

// Copies the name into the record instead of pointing at the item, because project_item_free sends
// the record after the item's memory is gone. Long names are cut to fit with a terminator, and
// kProjectNoFolder is reported as 0.
void fill_record(project_notification *n, project_item *item)
{
    const char *name = item->name ? item->name->name : "";
    size_t len = std::min(std::strlen(name), sizeof n->name - 1);
    std::memcpy(n->name, name, len);
    n->name[len] = '\0';
    n->path = item->folder == kProjectNoFolder ? 0 : item->folder;
}

// ---- attribute accessors ----

char onoff(kiv_atom_long ac, kiv_atom *av)
{
    // A missing argument counts as off, and a nonzero number is stored as 1, so 5 gives 1.
    return ac > 0 && av && atom_getlong(av) ? 1 : 0;
}

kiv_err set_autoorganize(t_project *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    x->autoorganize = onoff(ac, av);
    // The change acts at once: switching on calls the organize step, switching off calls the one
    // that stops the watchers.
    if (x->autoorganize)
        project_organize_seam(x, false);
    else
        project_stopwatchers_seam(x);
    return 0;
}

// One setter serves three attributes and picks the field from the attribute's name. A new on/off
// attribute needs its own branch here, or its value is dropped while 0 is still returned.
kiv_err set_onoff(t_project *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    kiv_symbol *name = kiv::attrs::attr_name(attr);
    char v = onoff(ac, av);
    if (name == S("hideprojectwindow"))
        x->hideprojectwindow = v;
    else if (name == S("autolocalize"))
        x->autolocalize = v;
    else if (name == S("readonly"))
        x->readonly = v;
    return 0;
}

kiv_err set_showdependencies(t_project *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    char v = onoff(ac, av);
    // Setting on over on returns early. Other combinations, including off over off, go through the
    // walk and refresh below.
    if (v && x->showdependencies)
        return 0;
    x->showdependencies = v;
    // Returning 1 makes project_foreachitem remove and free the item, so entries with explicit_ at
    // 0 are dropped. Items made by project_item_new start at 1 and survive unless that flag is
    // changed.
    project_foreachitem(
        x, [](t_project *, project_item *item, const project_category *, void *) -> kiv_atom_long {
            return item->explicit_ ? 0 : 1;
        },
        nullptr);
    project_refresh_seam(x);
    return 0;
}

kiv_err set_browsertext(t_project *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    kiv_symbol *s = ac > 0 && av ? atom_getsym(av) : nullptr;
    // Missing or empty text is stored as a symbol rather than null, matching the initial value set
    // in project_new.
    x->browsertext = s && s->name[0] ? s : S("");
    return 0;
}

kiv_err get_filepath(t_project *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    short folder = project_getprojectfolder(x);
    std::string dir = folder ? kiv::files::folder_of(folder) : std::string();
    // With no folder, no name or a folder that is not on disk, the getter succeeds with a count of
    // 0, so callers must check the count before reading atoms.
    if (dir.empty() || !x->name || !x->name->name[0] || !path_name_isfolder(dir.c_str())) {
        if (ac)
            *ac = 0;
        return 0;
    }
    // Folder "/a/b" and name "song" give "/a/b/song.kivproj". The path is composed on each read
    // and not stored, so it follows changes of name or folder.
    std::string full = dir + "/" + x->name->name + ".kivproj";
    return kiv::attrs::out_sym(S(full.c_str()), ac, av);
}

kiv_err get_pluginvol(t_project *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return kiv::attrs::out_long(x->pluginvol, ac, av);
}

// Set from code only (a saved device patcher gives its folder).
kiv_err set_pluginvol(t_project *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    // Keeps the low 16 bits and reads them as signed, so 65535 and -1 both store -1. Without an
    // argument the old value stays.
    if (ac > 0 && av)
        x->pluginvol = short(atom_getlong(av) & 0xffff);
    return 0;
}

kiv_err set_devpathtype(t_project *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    // Type and path are handed over as a pair: this setter passes the new type with the current
    // path, and set_devpath does the reverse. Neither writes its field itself.
    project_devpath_seam(x, ac > 0 && av ? atom_getlong(av) : 0, x->devpath);
    return 0;
}

kiv_err set_devpath(t_project *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    kiv_symbol *s = ac > 0 && av ? atom_getsym(av) : nullptr;
    project_devpath_seam(x, x->devpathtype, s ? s : S(""));
    return 0;
}

kiv_err set_sortmode(t_project *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    // A missing argument selects 0, the "Manual" entry of the attribute's list. The field is set
    // before the refresh so that the refresh sees the new order.
    x->sortmode = ac > 0 && av ? atom_getlong(av) : 0;
    project_refresh_seam(x);
    return 0;
}

// ---- messages of this object ----

void *project_serialize_method(t_project *x)
{
    return project_serialize(x, 0);
}

// The return value carries no result, so a caller cannot tell from it how reading the dictionary
// went.
void *project_deserialize_method(t_project *x, kiv_dictionary *d)
{
    project_deserialize(x, d);
    return nullptr;
}

void *project_nothing(t_project *)
{
    return nullptr;
}

// The refresh qelem's task: the window is redrawn when it lands.
void project_refresh(void *)
{
}

void *project_ignored(t_project *, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    return nullptr;
}

void *project_getprojectpath_method(t_project *x)
{
    // The folder number travels in the pointer-sized return value; callers convert it back to an
    // integer and must not dereference it.
    return reinterpret_cast<void *>(kiv_ptr_int(project_getprojectfolder(x)));
}

void *project_inspector_title(t_project *, kiv_symbol **title)
{
    if (title)
        *title = S("Project Inspector");
    return nullptr;
}

void *project_inspector_customize(t_project *, void *inspector)
{
    // Checks that the inspector is still a valid object before setting the width of its name
    // column.
    if (inspector && !object_isnogood(inspector))
        object_attr_setlong(inspector, S("name_width"), 260);
    return nullptr;
}

void *project_inspector_rect(t_project *, kiv_atom_long *width, kiv_atom_long *height)
{
    if (width)
        *width = 400;
    if (height)
        *height = 280;
    return nullptr;
}

void *project_getakvdtype_method(t_project *x)
{
    return reinterpret_cast<void *>(kiv_ptr_int(x->akvdtype));
}

void *project_setakvdtype_method(t_project *x, void *code)
{
    // The code arrives as the pointer's own value, not as an address, and is cut to 32 bits.
    x->akvdtype = kiv_uint32(reinterpret_cast<kiv_ptr_int>(code));
    return nullptr;
}

void *project_getcoverimage(t_project *x)
{
    // The surface is lent, not given: the project keeps it and project_free destroys it.
    return x->coverimage;
}

// Callable as a message and also run by project_free. Taking the slots by reference lets the loop
// null them, so the second run finds nothing to free.
void *project_releaseresources(t_project *x)
{
    for (void *&w : x->watchers) {
        if (w)
            object_free(w);
        w = nullptr;
    }
    return nullptr;
}

void *project_getsearchpath_method(t_project *x, kiv_int32 *count, short **paths)
{
    return reinterpret_cast<void *>(kiv_ptr_int(project_getsearchpath(x, count, paths)));
}

// Commands: the finished build's report, and the enable tests.
kiv_atom_long project_savecoll(t_project *x, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    // Packs the four letters into one number, first letter highest, giving 0x4150504C. Other build
    // types are reported as "collective".
    const kiv_uint32 app = ('A' << 24) | ('P' << 16) | ('P' << 8) | 'L';
    post("Successfully built project %s to %s.", x->name ? x->name->name : "",
         x->buildtype == app ? "application" : "collective");
    // The result goes out twice, in the optional atom and as the return value, and the commands
    // here keep the two equal.
    if (rv)
        atom_setlong(rv, 1);
    return 1;
}

kiv_atom_long project_command_seam(t_project *x, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    (void)x;
    if (rv)
        atom_setlong(rv, 0);
    return 0;
}

kiv_atom_long project_choosecoverimage_command(t_project *x, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    // The error code of the choice is passed on unchanged, so here 0 is whatever
    // project_choosecoverimage returns as 0, unlike project_savecoll, which reports 1.
    kiv_err r = project_choosecoverimage(x);
    if (rv)
        atom_setlong(rv, r);
    return r;
}

kiv_atom_long project_enabled_always(t_project *, kiv_symbol *)
{
    return 1;
}

// Used as the enable test for commands that are to appear disabled; project_enabled_always is its
// counterpart.
kiv_atom_long project_enabled_seam(t_project *x, kiv_symbol *)
{
    (void)x;
    return 0;
}

// The class passes constructor arguments as raw pointer-sized values because it is created with
// KIV_A_CANT, so folder and flags are unpacked here before project_new sees them.
void *project_new_method(kiv_symbol *name, void *folder, void *flags)
{
    return project_new(name, short(reinterpret_cast<kiv_ptr_int>(folder)), reinterpret_cast<kiv_ptr_int>(flags));
}

// A command of the parts built, else its stand-in.
void add_command(kiv_class *c, const char *name, bool always)
{
    kiv_method fn = nullptr, enabler = nullptr;
    // The open commands are asked before the search-path ones, and the first that knows the name
    // supplies both function and enable test. The "always" argument matters just when neither
    // does.
    if (project_open_command(name, &fn, &enabler) || project_searchpath_command(name, &fn, &enabler)) {
        class_addcommand(c, fn, enabler, nullptr, name);
        return;
    }
    class_addcommand(c, kmeth(project_command_seam), always ? kmeth(project_enabled_always) : kmeth(project_enabled_seam),
                     nullptr, name);
}

// A message of the parts built, else the stand-in.
kiv_method method_for(const char *name)
{
    // Same order as in add_command: a name known to both providers goes to the open part. The
    // result is not null, so callers can register it directly.
    if (kiv_method m = project_open_method(name))
        return m;
    if (kiv_method m = project_searchpath_method(name))
        return m;
    return kmeth(project_message_seam);
}

void add_commands(kiv_class *c)
{
    struct Command {
        const char *name;
        bool always;
    };
    // In registration order, after "getsearchpath".
    static const Command first[] = {{"showprojectfolder", false}, {"showprojectinspector", true},
                                    {"projectsearchpaths", true},  {"showopenactions", false},
                                    {"consolidate", false},        {"snapshot", false},
                                    {"deconsolidate", false}};
    // These go through add_command, so a built part can take them over by name; the two direct
    // registrations after the loop are fixed to the functions given.
    for (const Command &m : first)
        add_command(c, m.name, m.always);
    class_addcommand(c, kmeth(project_savecoll), kmeth(project_enabled_always), nullptr, "savecoll");
    class_addcommand(c, kmeth(project_command_seam), kmeth(project_enabled_seam), nullptr, "exportakvd");
}

// Entries marked KIV_A_GIMME are called with a symbol, an atom count and atoms, while the
// KIV_A_CANT ones get plain C arguments. A handler's signature has to fit its mark, since kmeth
// casts the type away and the compiler cannot catch a mismatch.
void add_messages(kiv_class *c)
{
    const kiv_method seam = kmeth(project_message_seam);
    for (const char *m : {"add", "addfolder", "update"})
        class_addmethod(c, seam, m, KIV_A_CANT, 0);
    class_addmethod(c, kmeth(project_getprojectpath_method), "getprojectpath", KIV_A_CANT, 0);
    class_addmethod(c, seam, "getplugdevice", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(project_locatefile_method), "locatefile", KIV_A_CANT, 0);
    // These take atom lists, so whichever function method_for returns for them must accept the
    // symbol, count and atoms form.
    for (const char *m : {"addsearchpath", "removesearchpath", "listsearchpath", "reordersearchpath",
                          "recursivesearchpath", "enablesearchpath"})
        class_addmethod(c, method_for(m), m, KIV_A_GIMME, 0);
    for (const char *m : {"addtoplevelpatcher", "setfilewantsglobal", "filewantsglobal", "updatecommand"})
        class_addmethod(c, seam, m, KIV_A_CANT, 0);
    class_addmethod(c, kmeth(project_getsearchpath_method), "getsearchpath", KIV_A_CANT, 0);
    // Called in the middle of the list to hold the registration order: the commands follow
    // "getsearchpath" and precede the export messages.
    add_commands(c);
    class_addmethod(c, seam, "exportakvd_internal", KIV_A_CANT, 0);
    class_addmethod(c, seam, "exportakvdenable_internal", KIV_A_CANT, 0);
    class_addcommand(c, kmeth(project_choosecoverimage_command), kmeth(project_enabled_seam), nullptr,
                     "choosecoverimage");
    class_addcommand(c, kmeth(project_command_seam), kmeth(project_enabled_seam), nullptr, "addnewfile");
    class_addcommand(c, kmeth(project_command_seam), kmeth(project_enabled_seam), nullptr, "addexistingfile");
    class_addcommand(c, kmeth(project_command_seam), kmeth(project_enabled_seam), nullptr, "showitemdetails");
    add_command(c, "reloadproject", false);
    class_addmethod(c, kmeth(project_inspector_title), "inspector_title", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(project_inspector_customize), "inspector_customize", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(project_inspector_rect), "inspector_rect", KIV_A_CANT, 0);
    class_addmethod(c, method_for("notify"), "notify", KIV_A_CANT, 0);
    class_addmethod(c, method_for("vis"), "vis", KIV_A_CANT, 0);
    class_addmethod(c, method_for("unvis"), "unvis", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(project_nothing), "buildtohandle", KIV_A_CANT, 0);
    for (const char *m : {"filechanged", "deleteitem", "getfoldername"})
        class_addmethod(c, method_for(m), m, KIV_A_CANT, 0);
    // The category interface of the project window, then the path slots of
    // the search-path window.
    for (const char *m :
         {"getnumcategories", "getcategoryreference", "getnumitemsforcategory", "getitemincategory",
          "getcategoryheadername", "getcategoryheadericon", "categoryitemclicked", "categoryitemdoubleclicked",
          "getitempathname", "candropfiles", "dropfiles", "item_acceptsdrag", "item_dragdrop",
          "getdragdescription", "getcontextualmenu", "contextualmenuresult", "getheadercontextualmenu",
          "headercontextualmenuresult", "headeritemclicked", "headeritemselected", "categoryitemselected",
          "regenerate_cacheselection", "regenerate_restoreselection", "linkaction", "pathslot_getname",
          "pathslot_setname", "pathslot_getpath", "pathslot_setpath", "pathslot_getflags", "pathslot_setflags",
          "pathslot_isreadonly", "pathslot_getprefsize", "pathslot_addslot", "pathslot_removeslot",
          "pathslot_listpaths", "addfile", "addfilename", "addfiletype"})
        class_addmethod(c, method_for(m), m, KIV_A_CANT, 0);
    // Accepted and discarded, so sending these messages does nothing rather than failing as
    // unknown.
    for (const char *m : {"addpathname", "copyfolder", "makefolder", "addpackage"})
        class_addmethod(c, kmeth(project_ignored), m, KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(project_serialize_method), "serialize", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(project_deserialize_method), "deserialize", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(project_nothing), "parentpatcher_changed", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(project_releaseresources), "releaseresources", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(project_setakvdtype_method), "setakvdtype", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(project_getakvdtype_method), "getakvdtype", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(project_getcoverimage), "getcoverimage", KIV_A_CANT, 0);
    class_addmethod(c, seam, "getpathforfilekind", KIV_A_CANT, 0);
}

void add_attributes(kiv_class *c)
{
    using Def = kiv::attrs::AttrDef<t_project>;
    // An entry with an offset is tied to that field of t_project, so the type text must match the
    // field's size: "char" for the flags, "atom_long" for sortmode and devpathtype. Entries
    // without an offset, such as filepath and pluginvol, work through their accessor functions.
    const Def attrs[] = {
        {.name = "autoorganize", .type = "char", .offset = offsetof(t_project, autoorganize),
         .set = set_autoorganize, .label = "Keep Project Folder Organized", .style = "onoff", .deflt = "1"},
        {.name = "hideprojectwindow", .type = "char", .offset = offsetof(t_project, hideprojectwindow),
         .set = set_onoff, .label = "Hide Project Window After Opening", .style = "onoff", .deflt = "0"},
        {.name = "showdependencies", .type = "char", .offset = offsetof(t_project, showdependencies),
         .set = set_showdependencies, .label = "Show Patcher Dependencies", .style = "onoff", .deflt = "1"},
        {.name = "autolocalize", .type = "char", .offset = offsetof(t_project, autolocalize), .set = set_onoff,
         .label = "Always Localize Project Items", .style = "onoff", .deflt = "0"},
        {.name = "browsertext", .type = "symbol", .offset = offsetof(t_project, browsertext),
         .set = set_browsertext, .label = "Annotation", .style = "text_onesymbol"},
        {.name = "name", .type = "symbol", .offset = offsetof(t_project, name), .flags = kiv::attrs::kReadOnly,
         .invisible = true},
        {.name = "filepath", .type = "symbol", .flags = kiv::attrs::kReadOnly, .get = get_filepath,
         .invisible = true},
        {.name = "akvdtype", .type = "long", .get = project_akvdtype_get, .set = project_akvdtype_set,
         .label = "Kiv for Vavo Device Type", .style = "enumindex", .enumvals = "None Audio MIDI Instrument",
         .deflt = "1"},
        {.name = "pluginvol", .type = "long", .flags = kiv::attrs::kReadOnly, .get = get_pluginvol,
         .set = set_pluginvol, .invisible = true},
        {.name = "readonly", .type = "char", .offset = offsetof(t_project, readonly), .set = set_onoff,
         .label = "Kiv for Vavo Device is read only", .style = "onoff", .deflt = "0"},
        {.name = "devpathtype", .type = "atom_long", .offset = offsetof(t_project, devpathtype),
         .set = set_devpathtype, .label = "Development Path Type", .style = "enumindex",
         .enumvals = "disabled \"relative to device\" absolute", .deflt = "0"},
        {.name = "devpath", .type = "symbol", .offset = offsetof(t_project, devpath), .set = set_devpath,
         .label = "Development Path", .style = "filefolder"},
        {.name = "sortmode", .type = "atom_long", .offset = offsetof(t_project, sortmode), .set = set_sortmode,
         .label = "Project Items Sort Order", .style = "enumindex", .basic = true,
         .enumvals = "Manual Ascending Descending", .deflt = "0"},
    };
    for (const Def &d : attrs) {
        // An attribute that cannot be made is skipped and the rest are still added.
        if (void *a = kiv::attrs::make_attr(d)) {
            class_addattr(c, a);
            kiv::attrs::add_marks(c, d.name, d.type, d.marks());
        }
    }
    // These refer to attributes by name, so they have to follow the loop that adds them.
    class_attr_addattr_parse(c, "devpathtype", "order", S("long"), 0, "-1");
    class_attr_addattr_parse(c, "devpath", "order", S("long"), 0, "-2");
}

} // namespace

// ---- items ----

project_item *project_item_new(kiv_symbol *name, kiv_symbol *kind, kiv_int32 local, kiv_int32 toplevel, short folder)
{
    if (!name)
        return nullptr;
    // Cleared memory matters: watcher, parents and document start null, and project_item_free
    // tests them before releasing anything. The item belongs to the caller until project_additem
    // accepts it.
    auto *item = static_cast<project_item *>(sysmem_newptrclear(sizeof(project_item)));
    if (!item)
        return nullptr;
    item->name = name;
    // A kind given by the caller wins; otherwise the suffix decides. A failed lookup is reset to
    // null so that the kind falls back to "file", which the category table places in other.
    if (!kind && filekind_findbysuffix(name->name, 0, &kind) != 0)
        kind = nullptr;
    static kiv_symbol *const file = gensym("file");
    item->kind = kind ? kind : file;
    item->local = local;
    item->toplevel = toplevel;
    item->folder = folder;
    item->explicit_ = 1;
    // The cut must stay in step with the 511 bytes used by project_finditem_named, or very long
    // names would be stored under keys that lookups never form.
    size_t len = std::min(std::strlen(name->name), sizeof item->lowername - 1);
    std::memcpy(item->lowername, name->name, len);
    item->lowername[len] = '\0';
    bool ascii = true;
    // Lowers A to Z by hand, so "Song.JSON" becomes "song.json" whatever the locale. Bytes of 128
    // and above are left as they are but clear the ascii flag.
    for (char *p = item->lowername; *p; p++) {
        ascii = ascii && static_cast<unsigned char>(*p) < 128;
        if (*p >= 'A' && *p <= 'Z')
            *p = char(*p - 'A' + 'a');
    }
    // Set to 1 when the key stands for the whole name: plain ASCII, not cut, and accepted by
    // bare_name. The length test is needed because ascii covers just the bytes that were kept.
    item->plainkey = ascii && len == std::strlen(name->name) && kiv::files::bare_name(name->name) ? 1 : 0;
    return item;
}

// Does not take the item out of its list or the name index. project_foreachitem does that first,
// and project_free discards both containers itself.
void project_item_free(t_project *x, project_item *item)
{
    if (!item)
        return;
    project_notification n;
    // Filled now because the notification at the end goes out after the item is freed.
    fill_record(&n, item);
    if (item->watcher)
        object_free(item->watcher);
    if (item->parents)
        object_free(item->parents);
    if (item->document && x) {
        if (!object_isnogood(item->document)) {
            // Detaching before the close keeps this project from being notified about a window it
            // is closing itself.
            object_detach_byptr(x, item->document);
            object_method(item->document, S("wclose"));
        }
        // The open count drops even if the document object is already invalid, and the test keeps
        // it from going below zero.
        if (x->opendocuments > 0)
            x->opendocuments--;
        if (x->autoorganize)
            project_organize_seam(x, false);
    }
    sysmem_freeptr(item);
    if (x)
        object_notify(x, notes().del, &n);
}

kiv_err project_additem(t_project *x, project_item *item)
{
    // A null item, or a kind without a category such as "collective", gives -1. The item is then
    // neither stored nor freed, so the caller still owns it.
    const project_category *c = item ? project_category_forkind(item->kind) : nullptr;
    if (!x || !c)
        return -1;
    // The item goes into the list first because index_add searches the lists to settle duplicate
    // names, and observers are told last, when lookups already find it.
    x->items[c->index].push_back(item);
    index_add(x, item);
    project_notification n;
    fill_record(&n, item);
    object_notify(x, notes().add, &n);
    return 0;
}

project_item *project_finditem_named(t_project *x, const char *name)
{
    if (!x || !name)
        return nullptr;
    // keys are cut at 511 bytes
    std::string lower(name, strnlen(name, 511));
    // The same A to Z lowering as in project_item_new, so "SONG.json" finds an item added as
    // "Song.JSON".
    for (char &c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    auto it = x->byname->names.find(lower);
    return it == x->byname->names.end() ? nullptr : it->second.first;
}

// The callback steers the walk: 1 removes and frees the item, 2 stops with -1, and other values go
// on. After returning 1 the callback's item pointer is dead. Categories run in table order, but
// items within one run from last to first.
extern "C" KIV_EXPORT kiv_atom_long project_foreachitem(t_project *x, project_itemfn fn, void *arg)
{
    if (!x || !fn)
        return 0;
    int count = 0;
    const project_category *cats = project_categories(&count);
    for (int c = 0; c < count; c++) {
        std::vector<project_item *> &list = x->items[c];
        // Going backwards means an erase shifts just items already visited. Erasing index 1 of
        // three moves the old index 2 down and leaves index 0, the next one, in place.
        for (size_t i = list.size(); i-- > 0;) {
            // If the callback cuts a list of five to two while at index 4, indexes 3 and 2 are
            // skipped and the walk resumes at 1.
            if (i >= list.size())
                continue; // the function removed items itself
            project_item *item = list[i];
            kiv_atom_long r = fn(x, item, &cats[c], arg);
            if (r == 1) {
                // The index is updated first because it reads the item's lowername, which the free
                // below destroys.
                index_remove(x, item);
                list.erase(list.begin() + kiv_ptr_int(i));
                project_item_free(x, item);
            } else if (r == 2) {
                return -1;
            }
        }
    }
    return 0;
}

extern "C" KIV_EXPORT kiv_atom_long project_has_path(t_project *x)
{
    if (!x)
        return 0;
    if (!x->name || !x->name->name[0]) {
        post_warning("project has invalid name (project_has_path()): what went wrong?");
        return 0;
    }
    // Both 0 and kProjectNoFolder count as having no folder.
    return x->folder != 0 && x->folder != kProjectNoFolder;
}

extern "C" KIV_EXPORT kiv_atom_long project_isdevice(t_project *x)
{
    if (!x || !x->devicepatcher)
        return 0;
    // Two signs are accepted on the device patcher: a "##plugdevice##" entry whose object is of
    // class "liveowner", or a "##akvd##" entry, whose object is not examined. A lookup returns 0
    // when it succeeds.
    void *plug = nullptr;
    if (object_obex_lookup(x->devicepatcher, S("##plugdevice##"), &plug) == 0 && plug &&
        object_classname(plug) == S("liveowner"))
        return 1;
    void *akvd = nullptr;
    return object_obex_lookup(x->devicepatcher, S("##akvd##"), &akvd) == 0;
}

// ---- the object ----

extern "C" KIV_EXPORT t_project *project_new(kiv_symbol *name, short folder, kiv_atom_long flags)
{
    // Set by project_classinit, so no project can be created until that has finished.
    if (!g_class)
        return nullptr;
    if (project_badlocation(name, folder))
        return nullptr;
    if (!name || !name->name[0]) {
        post_warning("a project without a name is like a day without sunshine. fatal.");
        return nullptr;
    }
    auto *x = static_cast<t_project *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    // From here on each exit has to call eventcontext_end, as the failed allocation branch below
    // does.
    eventcontext_begin(KIV_EVENTCONTEXT_UNKNOWN, 0, 0, x);
    int count = 0;
    project_categories(&count);
    // One list per category row, indexed by the row's index. The nothrow form yields null on
    // failure, and project_free copes with members that are null, so a half-built object can be
    // passed to object_free.
    x->items = new (std::nothrow) std::vector<project_item *>[count];
    x->searchpath = new (std::nothrow) std::vector<project_pathentry *>;
    x->byname = new (std::nothrow) ProjectNameIndex;
    if (!x->items || !x->searchpath || !x->byname) {
        eventcontext_end();
        object_free(x);
        return nullptr;
    }
    std::string n = name->name;
    {
        char buf[KIV_PATH_MAX];
        // path_name_fixencoding works in place on a fixed buffer. strncpy leaves no terminator
        // when the name fills it, hence the explicit last byte.
        std::strncpy(buf, n.c_str(), sizeof buf - 1);
        buf[sizeof buf - 1] = '\0';
        path_name_fixencoding(buf);
        n = buf;
    }
    x->name = S(n.c_str());
    x->folder = folder;
    x->creationdate = x->modificationdate = project_now_ms();
    x->preferlocal = x->autoorganize = x->savedautoorganize = x->showdependencies = 1;
    // The flags are independent bits: 1 sets noautoopen, 2 sets noeventcontext, and 3 sets both.
    x->noautoopen = (flags & 1) ? 1 : 0;
    x->noeventcontext = (flags & 2) ? 1 : 0;
    x->viewrect[2] = 300;
    x->viewrect[3] = 500;
    x->akvdtype = ('a' << 24) | ('a' << 16) | ('a' << 8) | 'a';
    x->browsertext = S("");
    x->devpath = S("");
    x->refreshqelem = qelem_new(x, project_refresh);
    object_register(ksyms().nobox, symbol_unique(), x);
    // Loading comes after the defaults above, so values it sets are not overwritten by them. A
    // project without a folder keeps the defaults.
    if (folder != kProjectNoFolder) {
        project_setownfolderentry(x);
        project_load(x);
    }
    // Skipped when the steps above have already left a path cache.
    if (!x->pathcache)
        project_rebuildpathcache(x);
    eventcontext_end();
    return x;
}

extern "C" KIV_EXPORT void project_free(t_project *x)
{
    if (!x)
        return;
    // Runs first, while the items, index and search path it may need still exist.
    project_close_parts(x);
    if (x->items) {
        int count = 0;
        project_categories(&count);
        for (int c = 0; c < count; c++) {
            // The items are freed directly, without index_remove, because the whole index is
            // deleted right after.
            for (project_item *item : x->items[c])
                project_item_free(x, item);
            x->items[c].clear();
        }
        delete[] x->items;
        x->items = nullptr;
    }
    delete x->byname;
    x->byname = nullptr;
    if (x->searchpath) {
        // The entries come from sysmem and the vector from new, so each needs its own kind of
        // release.
        for (project_pathentry *e : *x->searchpath)
            sysmem_freeptr(e);
        delete x->searchpath;
        x->searchpath = nullptr;
    }
    project_releaseresources(x);
    if (x->pathcache)
        pathcache_fast_free(static_cast<kiv_pathcache *>(x->pathcache));
    x->pathcache = nullptr;
    if (x->coverimage)
        jgraphics_surface_destroy(x->coverimage);
    x->coverimage = nullptr;
    if (x->refreshqelem)
        qelem_free(x->refreshqelem);
    // project_new creates just the refresh qelem, so this one may still be null here.
    if (x->changeqelem)
        qelem_free(x->changeqelem);
    x->refreshqelem = x->changeqelem = nullptr;
}

// Registers "project" in "nobox" and builds the category table.
extern "C" KIV_EXPORT kiv_err project_classinit(void)
{
    // A repeated call returns success without registering again. If class_new fails, g_class stays
    // null and a later call can try again.
    if (g_class)
        return 0;
    kiv_class *c = class_new("project", kmeth(project_new_method), kmeth(project_free), sizeof(t_project), nullptr,
                             KIV_A_CANT, 0);
    if (!c)
        return KIV_ERR_GENERIC;
    class_obexoffset_set(c, kiv_int32(offsetof(t_project, obex)));
    // Sticky settings apply to what is added until they are cleared, so add_messages must stay
    // inside this pair and add_attributes inside the next one.
    class_sticky(c, S("sticky_method"), S("undocumented"), attribute_new_parse("undocumented", S("long"), 0, "1"));
    add_messages(c);
    class_sticky_clear(c, S("sticky_method"), S("undocumented"));
    class_sticky(c, S("sticky_attr"), S("category"), attribute_new_parse("category", S("symbol"), 0, "Project"));
    add_attributes(c);
    class_sticky_clear(c, S("sticky_attr"), S("category"));
    // Registration follows the messages and attributes, so the class is complete when it becomes
    // findable in "nobox".
    class_register(ksyms().nobox, c);
    project_categories(nullptr);
    S("<none>");
    S("project");
    S("");
    // Assigned last, because project_new takes a non-null g_class as the sign that the class is
    // ready.
    g_class = c;
    return 0;
}
