// The project object: its records (categories, items, search-path entries),
// its fields, the calls the other project files share, and its file's writer
// and reader.
#pragma once

#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

#include <vector>

// The folder id of an item or project that lives inside a device document.
constexpr short kProjectNoFolder = 32767;

// One category of the shared table: its name (also the name of its folder),
// the kinds it takes and, for the one that takes all others, those it leaves.
struct project_category {
    kiv_symbol *name;
    std::vector<kiv_symbol *> accepted; // empty: every kind not excluded
    std::vector<kiv_symbol *> excluded;
    kiv_int32 index;                    // position in the table
};

struct project_item {
    kiv_symbol *name; // file name, case as on disk
    kiv_symbol *kind; // "file" when unknown
    kiv_int32 toplevel;
    kiv_int32 explicit_; // 0: only a dependency of another item
    kiv_int32 local;
    kiv_int32 missing;
    kiv_int32 relocated;
    kiv_linklist *parents;
    void *document;
    kiv_int32 reopen;
    kiv_int32 highlighted;
    void *watcher;
    short folder; // 0: found by search; kProjectNoFolder: an embedded patcher
    void *embedded;
    char lowername[512];
    char plainkey; // the name is a bare ASCII name: lowername is its path-cache key
};

struct t_project;
struct ProjectNameIndex;

struct project_pathentry {
    t_project *owner;
    kiv_symbol *folder; // as the user gave it; "<none>" for an empty slot
    short path;
    char recursive;
    char enabled;
    char fixed; // the project's own folder
    kiv_symbol *label;
};

// What the notifications "add", "delete" and "modified" carry.
struct project_notification {
    char name[512];
    short path;
};

struct t_project {
    kiv_object ob;
    void *obex;
    kiv_symbol *name;
    short folder; // 0: not known yet; kProjectNoFolder: no folder
    kiv_atom_long creationdate;     // milliseconds since 1970
    kiv_atom_long modificationdate; // milliseconds since 1970
    std::vector<project_pathentry *> *searchpath;
    void *pathcache;
    char searchpathchanged;
    void *treeview;
    std::vector<project_item *> *items; // one list per category, in table order
    void *windowpatcher;
    char preferlocal;
    char autoorganize;
    char savedautoorganize;
    char hideprojectwindow;
    char showdependencies;
    char autolocalize;
    kiv_int32 opendocuments;
    void *watchers[6];
    char noautoopen;
    void *searchpathwindow;
    double viewrect[4];
    void *detailspane;
    void *treebox;
    char detailsvisible;
    project_item *selectionmemory;
    kiv_qelem *refreshqelem;
    void *devicepatcher;
    short devicefolder;
    kiv_uint32 akvdtype;
    kiv_jsurface *coverimage;
    kiv_symbol *browsertext;
    char noeventcontext;
    short pluginvol;
    char readonly;
    char closing;
    kiv_atom_long devpathtype;
    kiv_symbol *devpath;
    short devpathfolder;
    kiv_atom_long sortmode;
    // kept by the object methods
    kiv_atom_long changecount;
    kiv_qelem *changeqelem;
    // the file type of the last build ('APPL' for an application), kept by
    // the builder
    kiv_uint32 buildtype;
    // the items by lower-case name, for project_finditem_named
    ProjectNameIndex *byname;
    // a deferred free is queued (only one at a time)
    char freepending;
};

// ---- the category table ----

// The table, built as the class registers (count entries).
KIV_EXPORT const project_category *project_categories(int *count);
// The first category that takes the kind, or null.
KIV_EXPORT const project_category *project_category_forkind(kiv_symbol *kind);
// The category of that name (lower case), or null.
KIV_EXPORT const project_category *project_category_byname(kiv_symbol *name);
// "Patchers" for "patchers".
KIV_EXPORT kiv_symbol *project_category_shownname(const project_category *c);

// ---- the object ----

extern "C" {

KIV_EXPORT t_project *project_new(kiv_symbol *name, short folder, kiv_atom_long flags);
KIV_EXPORT void project_free(t_project *x);

// fn(project, item, category, arg) for every item, category by category and
// from the last item to the first: 1 removes and frees the item, 2 stops the
// walk (-1); else 0.
typedef kiv_atom_long (*project_itemfn)(t_project *x, project_item *item, const project_category *c, void *arg);
KIV_EXPORT kiv_atom_long project_foreachitem(t_project *x, project_itemfn fn, void *arg);
KIV_EXPORT kiv_atom_long project_has_path(t_project *x);
KIV_EXPORT kiv_atom_long project_isdevice(t_project *x);

KIV_EXPORT kiv_dictionary *project_serialize(t_project *x, kiv_atom_long forexport);
KIV_EXPORT void project_deserialize(t_project *x, kiv_dictionary *d);

// Relative paths between folders, with "/" as separator.
KIV_EXPORT kiv_err project_resolverelativepath(const char *base, const char *target, char *out);
KIV_EXPORT kiv_err project_pathfromrelative(short base, const char *rel, char *name, short *path, kiv_atom_long create);

// Non-zero when the entry (a folder's sub-folder, or with an empty name the
// folder itself) is left out of walks over a project's folders.
KIV_EXPORT kiv_int32 project_isignoredfolder(short parent, const char *name, kiv_int32 package);

// The cover image from image file bytes (0 when either is missing) and to
// PNG bytes (a new sysmem block; both 0 without a cover).
KIV_EXPORT kiv_err project_setcoverimagefromdata(t_project *x, const void *data, kiv_atom_long size);
KIV_EXPORT void project_writecoverimagetodata(t_project *x, void **data, kiv_atom_long *size);
// Lets the user choose an image file as the cover: 0 either way.
KIV_EXPORT kiv_err project_choosecoverimage(t_project *x);
// The change counter.
KIV_EXPORT void project_changed(t_project *x);

KIV_EXPORT kiv_err project_classinit(void);

// ---- opening, loading and closing ----

// A ".kivproj" file opened from its folder: the open project of that file,
// or a new one; null when refused.
KIV_EXPORT t_project *project_open(const char *name, short path);
KIV_EXPORT void project_load(t_project *x);
KIV_EXPORT t_project *project_newfromdevicepatcher(kiv_symbol *name, void *patcher);
KIV_EXPORT t_project *project_newfromdevicedictionary(void *patcher, kiv_dictionary *d);
KIV_EXPORT void *project_openpatcherbyname(t_project *x, const char *name);
// The project folder (0 for none); the default folder for projects or
// device projects, as a path id and as its path text.
KIV_EXPORT short project_getprojectfolder(t_project *x);
KIV_EXPORT short project_getprojectsfolder(kiv_int32 device);
KIV_EXPORT void project_getprojectsfolderpath(char *out, kiv_int32 device);
KIV_EXPORT void project_setprojectsfolderpath(const char *path, kiv_int32 device);
KIV_EXPORT void project_shutdown(void);

// ---- the search path ----

// A search-path entry: its position, -1 when not added.
KIV_EXPORT kiv_atom_long project_addsearchpath(t_project *x, kiv_symbol *folder, kiv_atom_long recursive,
                                               kiv_atom_long index, kiv_atom_long enabled, kiv_symbol *label);
KIV_EXPORT void project_rebuildpathcache(t_project *x);

// ---- finding files through projects ----

// The project that owns the current call (through the event contexts), or null.
KIV_EXPORT void *project_getcontextproject(void);
// A file by name for a project: 0 when found, with its folder, type and
// (local_inout, may be null) 1 inside the project, 0 on the search path; on
// entry local_inout 0 asks for the global version. Flags go on to
// locatefile_search with 8 added; bit 0 asks the project first. The name
// (read up to 2047 bytes) is rewritten only on success and never past
// KIV_FILENAME_MAX - 1 bytes; a failure leaves it as given.
KIV_EXPORT kiv_err project_locatefile_extended(t_project *x, char *name, short *path, kiv_uint32 *type,
                                               const kiv_uint32 *typelist, kiv_int32 numtypes,
                                               kiv_int32 *local_inout, kiv_int32 flags);
// An item by name (completed with the wanted types' suffixes) and its folder:
// 0 when found and located; item receives it whenever it is found.
KIV_EXPORT kiv_err project_finditembyname(t_project *x, char *name, short *path, const kiv_uint32 *typelist,
                                          kiv_int32 numtypes, project_item **item, kiv_int32 wantflag);
// The project's own places: the device's collective (checkdevice), the path
// cache, the device folder. 0 when found.
KIV_EXPORT kiv_err project_locatelocal(t_project *x, char *name, short *path, kiv_int32 checkdevice);
// The file of an item (name out at most 2047 bytes): 0 when found.
KIV_EXPORT kiv_err project_item_locate(t_project *x, project_item *item, char *name, short *path,
                                       kiv_int32 *type_inout);
// "locatefile": 0 when found.
KIV_EXPORT kiv_err project_locatefile_method(t_project *x, char *name, kiv_atom_long flag, short *path,
                                             kiv_uint32 *type);

} // extern "C"

// The hooks the lower rooms ask: the context project, the look-up through a
// project, the project half of event contexts' places.
KIV_EXPORT void projects_fill_hooks();

// ---- for the project files ----

// The project's own folder entry set again, and the file's search path read.
KIV_EXPORT void project_setownfolderentry(t_project *x);
KIV_EXPORT void project_readsearchpath(t_project *x, kiv_dictionary *searchpath);
// Every item located again: its missing, local and relocated flags.
KIV_EXPORT void project_relocateitems(t_project *x);
// Frees the project later on the main thread; one free is queued at a time.
KIV_EXPORT void project_deferfree(t_project *x);
// Opening a top-level item read from the file, deferred to the main thread.
KIV_EXPORT void project_openitem_deferred(t_project *x, project_item *item);
// What freeing lets go of first: the open-projects list, the windows.
void project_close_parts(t_project *x);
// Opens an item's file as a document of the project (shown when show is
// set): the document, or null.
KIV_EXPORT void *project_openitem(t_project *x, project_item *item, kiv_int32 show);
// Creation's refusal of a folder a project must not be in: true when refused
// (both errors posted).
KIV_EXPORT bool project_badlocation(kiv_symbol *name, short folder);
// The class's messages and commands of the search path (with the path
// slots) and of opening and closing: null, false for another name.
kiv_method project_searchpath_method(const char *name);
bool project_searchpath_command(const char *name, kiv_method *fn, kiv_method *enabler);
kiv_method project_open_method(const char *name);
bool project_open_command(const char *name, kiv_method *fn, kiv_method *enabler);

// A new item record (explicit, lower-case name filled), null when memory fails.
KIV_EXPORT project_item *project_item_new(kiv_symbol *name, kiv_symbol *kind, kiv_int32 local, kiv_int32 toplevel,
                                          short folder);
// Frees an item record and what it holds, and sends "delete".
KIV_EXPORT void project_item_free(t_project *x, project_item *item);
// Appends to the category that takes the kind (and sends "add"): 0, -1 when
// none takes it.
KIV_EXPORT kiv_err project_additem(t_project *x, project_item *item);
// The item of that name, case-insensitively, or null.
KIV_EXPORT project_item *project_finditem_named(t_project *x, const char *name);
// An item name that may become a file name in a category folder.
KIV_EXPORT bool project_itemname_ok(const char *name);
// The folder-depth limit of walks over a project's folders (a setting).
KIV_EXPORT int project_walkdepth();

// Dates: the clock and the time zone the writer and reader use, replaceable
// for tests (null puts back the system's).
struct ProjectClock {
    kiv_atom_long (*now_ms)();
    kiv_atom_long (*gmtoffset)();
};
KIV_EXPORT void project_setclock(const ProjectClock *clock);
KIV_EXPORT kiv_atom_long project_now_ms();
KIV_EXPORT kiv_atom_long project_gmtoffset();

// The getter and setter of "akvdtype", and "getsearchpath".
KIV_EXPORT kiv_err project_akvdtype_get(t_project *x, void *attr, kiv_atom_long *ac, kiv_atom **av);
KIV_EXPORT kiv_err project_akvdtype_set(t_project *x, void *attr, kiv_atom_long ac, kiv_atom *av);
KIV_EXPORT kiv_atom_long project_getsearchpath(t_project *x, kiv_int32 *count, short **paths);
