/* Folders by path id, the search path, file lookup and the folder watcher. */
#ifndef KIV_PATH_H
#define KIV_PATH_H

#include "kiv_sysfile.h"
#include "kiv_types.h"

KIV_BEGIN_DECLS

/* Longest full path name the path services write (with its terminating 0). */
#define KIV_PATH_MAX 2048
/* Longest file name within a folder. */
#define KIV_FILENAME_MAX 512

/* Permission of path_opensysfile. */
#define KIV_PATH_READ_PERM 1
#define KIV_PATH_WRITE_PERM 2
#define KIV_PATH_RW_PERM 3

/* Styles and types of path_nameconform. */
enum {
    KIV_PATH_STYLE_KIV = 0,        /* "volume:/folder/file": the first folder is the volume */
    KIV_PATH_STYLE_NATIVE = 1,     /* "/folder/file" */
    KIV_PATH_STYLE_SLASH = 2,      /* as native here */
    KIV_PATH_STYLE_NATIVE_WIN = 3, /* as native here */
    KIV_PATH_STYLE_NATIVE_ALT = 4  /* as native here */
};
enum {
    KIV_PATH_TYPE_IGNORE = 0,        /* the name as it is, in the style */
    KIV_PATH_TYPE_ABSOLUTE = 1,      /* relative names are taken in the default folder */
    KIV_PATH_TYPE_RELATIVE = 2,      /* relative to the default folder */
    KIV_PATH_TYPE_ABSOLUTE_TOO = 3,  /* handled as absolute */
    KIV_PATH_TYPE_MAKERROOT = 4,     /* relative to the application's folder */
    KIV_PATH_TYPE_PATH = 7,          /* the bare name, when the search path finds it there */
    KIV_PATH_TYPE_TRYALL = 10,       /* 4, 7, 2, 1 in turn; else the name unchanged */
    KIV_PATH_TYPE_PLUGINS = 11       /* plug-in folder roots: none on this platform */
};

/* A folder of the path table: its absolute name first. */
typedef struct kiv_pathrecord {
    char name[KIV_PATH_MAX];
    short id; /* 0 while the record is not in the table */
} kiv_pathrecord;

/* ---- path table ---- */

/* The record of a path id, or null for an unknown id. */
KIV_EXPORT kiv_pathrecord *path_indexlookup(short path);
/* The path id of the record's folder when it is in the table, else 0. */
KIV_EXPORT short path_findrecord(const kiv_pathrecord *rec);
/* Enters the record's folder (found again when present): its path id, 0 when
   the table is full or the name is not absolute. */
KIV_EXPORT short path_addrecord(kiv_pathrecord *rec);
/* The folder record of a full name (the parent folder of a file, the folder
   itself for a folder) with the file's name (empty for a folder): 0, non-zero
   when the name is no existing file or folder. The record is entered. */
KIV_EXPORT kiv_err path_idfromfoldername(const char *fullname, kiv_pathrecord *rec, char *filename);
/* Splits a full name and enters its folder: 0, non-zero when the folder does
   not exist. The file need not exist. */
KIV_EXPORT kiv_err path_frompathname(const char *fullname, short *path, char *filename);
KIV_EXPORT kiv_err path_frompotentialpathname(const char *fullname, short *path, char *filename);
/* The folder's own name (last component) and the parent's path id (0 when the
   parent is the root): 0, -1 for an unknown id. */
KIV_EXPORT kiv_err path_getname(short path, char *name, short *parent);

/* Fills a record with the folder of a full native name (the folder itself
   for a folder name) and its path id when the folder is in the table (else
   0): 0, non-zero when the name is not absolute or does not exist. */
KIV_EXPORT kiv_err path_topathname_internal(kiv_pathrecord *rec, const char *name);
/* 0 and the folder inside a volume (a folder path id, searched in depth) that
   holds the named file; non-zero when none does. flag is not used. */
KIV_EXPORT kiv_err path_resolvefile_internal(const char *name, short volume, short *path, kiv_int32 flag);
/* A new path id for a file that is no longer in its folder but is found
   again along the search path; 0 while it is where it was (or is found
   nowhere else). */
KIV_EXPORT short updatepath_pathhaschanged(const char *name, short path);

/* ---- path names ---- */

/* folder + separator + name (no second separator when the folder already ends
   in "/", "\\" or ":"); an empty name gives the folder. With flags non-zero the
   file must exist. 0, non-zero when it does not fit or is missing. */
KIV_EXPORT kiv_err path_joinname(const char *folder, const char *name, char *out, kiv_int32 flags);
/* Splits at the last separator: folder (without it) and file name. */
KIV_EXPORT kiv_err path_splitnames(const char *fullname, char *folder, char *filename);
/* The last component of a path name (after the last separator). */
KIV_EXPORT const char *path_lastcomponent(const char *fullname);
/* Converts a path name between styles and types (see the enums): 0, non-zero
   when it cannot be converted. */
KIV_EXPORT kiv_err path_nameconform(const char *src, char *dst, kiv_int32 style, kiv_int32 type);
/* The full name a file has or would have in a folder: 0; non-zero with the
   buffer unwritten when the path id names no folder or, with check 1, when the
   file is missing. */
KIV_EXPORT kiv_err path_topotentialname(short path, const char *name, char *out, kiv_int32 check);
/* As path_topotentialname with check 1. */
KIV_EXPORT kiv_err path_topathname(short path, const char *name, char *out);
/* NFC normalisation in place of a name that holds bytes of 128 or more. */
KIV_EXPORT void path_name_fixencoding(char *name);

/* ---- fixed folders, the default path and the search path ---- */

KIV_EXPORT short path_getapppath(void);
KIV_EXPORT short path_getsupportpath(void);
KIV_EXPORT short path_userdocfolder(void);
KIV_EXPORT short path_usersettingsfolder(void);
KIV_EXPORT short path_userpackagesfolder(void);
KIV_EXPORT short path_tempfolder(void);
KIV_EXPORT short path_getdefault(void);
KIV_EXPORT void path_setdefault(short path, kiv_int32 recursive);
/* Adds a folder (with its sub-folders when asked) to the search path: 0. */
KIV_EXPORT kiv_err path_addpath(short path, kiv_int32 recursive, kiv_int32 flags);
/* Takes a folder (and its sub-folders when asked) off the search path. */
KIV_EXPORT kiv_err path_removefromsearchpath(void *unused, short path, kiv_int32 recursive);
/* Posts the full name of every search-path folder, in search order. */
KIV_EXPORT void path_postsearchpath(void);
/* Empties the search path and its cache. */
KIV_EXPORT void path_clearsearchpath(void);
/* 0 and the path id of a search-path folder whose last component is name;
   else 0 and a folder holding a file of that name; else 65535 (-1). */
KIV_EXPORT short nameinpath(const char *name, short *path);
/* 0 and a folder of that name among the application folders, then along the
   search path; non-zero and 0 when there is none. */
KIV_EXPORT kiv_err path_sysnameinpath(const char *name, short *path);
/* 0 and an existing sub-folder's path id, -1 when there is none. */
KIV_EXPORT kiv_err path_getsubfolder(short path, const char *name, short *subpath);
/* Opens (making it when missing) a sub-folder: 0 and its id, else non-zero. */
KIV_EXPORT kiv_err path_createfolder(short path, const char *name, short *newpath);
/* path_createfolder; flags are not used. */
KIV_EXPORT kiv_err path_createfolder_internal(short path, const char *name, short *newpath, kiv_int32 flags);
/* 0 and the path id of the folder inside path (searched in depth: its own
   entries first, then its sub-folders in name order) holding a file of that
   name, or of the folder of that name; non-zero when there is none. */
KIV_EXPORT kiv_err path_nameinpath(const char *name, short path, short *found);
struct kiv_linklist;
/* Fills a search-path list (a list of path ids; made when *list is null, else
   emptied first) with the folder and, when recursive, its sub-folders in
   name order: 0, non-zero for an unknown folder. */
KIV_EXPORT kiv_err path_build(struct kiv_linklist **list, short path, kiv_int32 recursive);
/* The user's desktop folder as its path record, or null when it is missing. */
KIV_EXPORT kiv_pathrecord *path_getdesktopfolder(void);
/* The user's home folder. */
KIV_EXPORT short path_userfolder(void);
/* The product's folder "Kiv" in the user's documents, 0 when missing. */
KIV_EXPORT short path_userkivfolder(void);
/* The product's folder "Kiv" in the common data folder, found once; 0 when
   missing ("could not locate shared folder" when the common folder is). */
KIV_EXPORT short path_sharedkivfolder(void);

/* ---- files by path id (path id 0: an absolute name, else the default folder) ---- */

KIV_EXPORT kiv_err path_opensysfile(const char *name, short path, kiv_filehandle *fh, int perm);
KIV_EXPORT kiv_err path_createsysfile(const char *name, short path, kiv_uint32 type, kiv_filehandle *fh);
KIV_EXPORT kiv_err path_deletefile(const char *name, short path);
KIV_EXPORT kiv_err path_movefile(short srcpath, const char *srcname, short dstpath, const char *dstname);
KIV_EXPORT kiv_err path_copyfile(short srcpath, const char *srcname, short dstpath, const char *dstname);
/* Copies a file (of a folder or, with a path id above 0, of a collective)
   into the temporary folder under a new unique name with the same extension:
   0 and the copy's path id and name (room for KIV_FILENAME_MAX), else an
   error code and no copy. The caller deletes the copy. */
KIV_EXPORT kiv_err path_copytotempfile(short path, const char *name, short *outpath, char *outname);
/* Modification date in seconds since 1904 and size: 0, -1 when absent. */
KIV_EXPORT kiv_err path_getfiledateandsize(const char *name, short path, kiv_uint32 *date, kiv_ptr_int *size);
KIV_EXPORT kiv_err path_getfilemoddate(const char *name, short path, kiv_uint32 *date);

/* A file's type, flags, modification date (seconds since 1904) and size. */
#define KIV_FILEINFO_FOLDER 1
typedef struct kiv_fileinfo {
    kiv_uint32 type;
    kiv_int32 flags;
    kiv_uint32 moddate;
    int64_t size;
} kiv_fileinfo;
/* 0 and the information of an existing file (its type by suffix, else
   sniffed; "fold" for a folder), non-zero when it is missing or of none of the
   listed types (any type when the list is null or the count 0 or below). */
KIV_EXPORT kiv_err path_extendedfileinfo(const char *name, short path, kiv_fileinfo *info,
                                         const kiv_uint32 *typelist, kiv_int32 numtypes, kiv_int32 flags);
/* 0 and the type registered for a file name's suffix (case-free; 0 when none). */
KIV_EXPORT kiv_err path_getfiletype(const char *name, short path, kiv_uint32 *type);
/* The temporary file whose contents path_copyintofile copies into the final
   file of that name. */
KIV_EXPORT void path_copyintofile_settemp(const char *tempfullname, const char *finalname);
/* Copies the temporary file into the final file in folder path (created with
   the type when missing) and refreshes its information: 0 or an error code. */
KIV_EXPORT kiv_err path_copyintofile(short path, kiv_uint32 type);
/* The list of files deleted (path_deletefile) at shutdown. */
KIV_EXPORT void path_deleteatexit_add(const char *name, short path);
/* Deletes every file of the list and frees it. */
KIV_EXPORT void path_deleteatexit_run(void);
/* ---- start-up ---- */
/* Enters the fixed folders, starts the search path with the support folder
   and sets the standalone flag when "<program>.kvf" lies beside the program:
   0, non-zero when the program's folder is unknown. */
KIV_EXPORT kiv_err path_init(void);
KIV_EXPORT kiv_int32 path_isstandalone(void);
/* The help path set by the receiver's "sethelppath", or null. */
KIV_EXPORT kiv_symbol *path_gethelppath(void);
/* Adds the receiver's path messages ("dumppathcache", "pathtest",
   "sendapppath", "setsearchpath", "setsearchpath_nonrecursive",
   "sethelppath", "definesniffer", "definekind", "dumpkinds",
   "setdialogpath") to its class. */
struct kiv_class;
KIV_EXPORT void path_receiver_addmethods(struct kiv_class *c);
/* ---- folder tests ---- */
/* 1 when path is folder or lies inside it. */
KIV_EXPORT kiv_int32 path_isinsidefolder(short path, short folder);
/* 1 for the application, program, documents, desktop, settings, packages,
   shared and temporary folders. */
KIV_EXPORT kiv_int32 path_isspecialfolder(short path);
/* 1 when the folder directly holds a project file. */
KIV_EXPORT kiv_int32 path_holdsproject(short path);
/* 0 for a special folder; 1 inside a project root; else whether the folder
   or its parent holds a project file. */
KIV_EXPORT kiv_int32 path_isprojectfolder(short path);
/* The two project roots (0: none). */
KIV_EXPORT void path_setprojectroots(short first, short second);
/* ---- dialog folders ---- */
/* Remembers a folder (a path name, made when missing) for a dialog key: 0. */
KIV_EXPORT kiv_err dialogpath_set(const char *key, const char *pathname);
/* The folder remembered for a key, 0 when none. */
KIV_EXPORT short dialogpath_get(const char *key);
/* Writes the remembered folders as "setdialogpath" lines into
   "kivdialogpaths.txt" of the settings folder. */
KIV_EXPORT kiv_err dialogpaths_write(void);
/* As dialogpaths_write, into the folder of a path id. */
KIV_EXPORT kiv_err dialogpaths_writeto(short folder);
/* Reads the "setdialogpath" lines of "kivdialogpaths.txt" in a folder (the
   settings folder for path id 0): the number of folders remembered. */
KIV_EXPORT kiv_int32 dialogpaths_read(short folder);
/* ---- more folder and file calls ---- */

/* Copies a folder (the folder path itself when srcname is null) with its
   contents to a new folder dstname (the source's name when null) in dstpath:
   0, non-zero when the source is no folder, the destination exists or lies
   inside the source. */
KIV_EXPORT kiv_err path_copyfolder(short srcpath, const char *srcname, short dstpath, const char *dstname);
/* Deletes a folder (the folder path itself when name is null) with its
   contents, never following symbolic links: 0, non-zero when it is missing;
   the root and the fixed folders are refused with an error. */
KIV_EXPORT kiv_err path_deletefolder(short path, const char *name);
/* 0 and the information of an existing file; with path id 0 a bare name is
   looked up along the search path. */
KIV_EXPORT kiv_err path_fileinfo_internal(kiv_fileinfo *info, short path, const char *name);
/* 0 when the entry exists in the folder. */
KIV_EXPORT kiv_err path_fileinfo(short path, const char *name);
/* 0 and the information of a native full name. */
KIV_EXPORT kiv_err path_getattributesex_native(const char *syspath, kiv_fileinfo *attrs);
/* 1 when the native full name exists; path_name_isfolder: names a folder. */
KIV_EXPORT kiv_int32 path_fileexists_native(const char *syspath);
KIV_EXPORT kiv_int32 path_name_isfolder(const char *syspath);
/* Sets a file's modification date (seconds since 1904): 0, non-zero when missing. */
KIV_EXPORT kiv_err path_setfilemoddate(const char *name, short path, kiv_uint32 date);
/* 0 and the type when the file is a patcher document ("JSON", "kivb", "TEXT"). */
KIV_EXPORT kiv_err path_getpatchertype(const char *name, short path, kiv_uint32 *type);
/* 1 for a folder that is not the bundle of an external (".kvo"); flag unused. */
KIV_EXPORT kiv_int32 path_findexternal(short path, const char *name, kiv_int32 flag);

/* ---- folder enumeration (sorted by name, without "." names) ---- */

typedef struct kiv_pathfolder kiv_pathfolder;
typedef struct kiv_pathentry {
    char name[KIV_FILENAME_MAX];
    kiv_uint32 type;  /* "fold" for a folder, else by suffix or contents (0 when unknown) */
    kiv_int32 flags;  /* 1 for a folder */
} kiv_pathentry;

/* An enumeration of a folder's entries, or null when it cannot be read. */
KIV_EXPORT kiv_pathfolder *path_folder_open_internal(short path);
/* The next entry: 1 and the entry, 0 at the end. */
KIV_EXPORT kiv_int32 path_folder_next_internal(kiv_pathentry *entry, kiv_pathfolder *folder);
KIV_EXPORT kiv_uint32 path_entry_gettype(const kiv_pathentry *entry);
KIV_EXPORT void path_closefolder(kiv_pathfolder *folder);
/* The same under the short names: the next entry's type and name
   (KIV_FILENAME_MAX bytes): 1, or 0 at the end. */
KIV_EXPORT kiv_pathfolder *path_openfolder(short path);
KIV_EXPORT kiv_int32 path_foldernextfile(kiv_pathfolder *folder, kiv_uint32 *type, char *name);

/* ---- file lookup ---- */

/* Finds a file by name among the collectives and along the search path, of one
   of the types (any type when the list is null or the count 0 or below): 0 with
   the path id and type; the name may be rewritten to the found name. */
KIV_EXPORT kiv_err locatefile_search(char *name, short *path, kiv_uint32 *type, const kiv_uint32 *typelist,
                                     kiv_int32 numtypes, kiv_int32 flags);
/* The collectives, then the current project, else the search path. */
KIV_EXPORT kiv_err locatefile_extended(char *name, short *path, kiv_uint32 *type, const kiv_uint32 *typelist,
                                       kiv_int32 numtypes);
/* "transform-defaults.json" along the search path (path id 0 when missing). */
KIV_EXPORT kiv_err transform_defaults_locate(void *unused, char *name, short *path);
/* Search options: whether a lookup the cache misses also asks the disk, and
   whether every lookup goes to the disk. */
KIV_EXPORT void locatefile_setsearchformissing(kiv_int32 on);
KIV_EXPORT void locatefile_setslowbutcomplete(kiv_int32 on);

/* ---- the path cache ---- */

KIV_EXPORT void pathcache_fast_rebuild(void);
KIV_EXPORT void pathcache_fast_dump(void);
KIV_EXPORT kiv_err path_addfiletocache(const char *fullname);
KIV_EXPORT kiv_err path_removefilefromcache(const char *fullname);
/* A cache of the files of other folder lists (a project's own folders),
   searched by name like the search path's. Null for the search path's own. */
typedef struct kiv_pathcache kiv_pathcache;
KIV_EXPORT kiv_pathcache *pathcache_fast_new(void);
/* Adds a folder (with its sub-folders when recursive) and reads its files: 0. */
KIV_EXPORT kiv_err pathcache_fast_add(kiv_pathcache *cache, short path, kiv_int32 recursive);
/* 0 with the folder and type of the cached file of that name (reporting its
   duplicates once, as lookups do), non-zero when the cache holds none. */
KIV_EXPORT kiv_err pathcache_fast_lookup(kiv_pathcache *cache, const char *name, short *path, kiv_uint32 *type);
KIV_EXPORT void pathcache_fast_free(kiv_pathcache *cache);
/* Other files of one name along the search path. */
KIV_EXPORT void pathcache_fast_duplicate_add(kiv_symbol *name, short path);
KIV_EXPORT void pathcache_fast_duplicate_post(kiv_symbol *name);
struct kiv_hashtab_entry;
KIV_EXPORT void pathcache_fast_dumpfolder(struct kiv_hashtab_entry *entry, void *arg);
struct kiv_folder_entry;
KIV_EXPORT void folder_entry_dump(struct kiv_folder_entry *entry);

/* ---- file dialogs (cancelled while dialogs are suppressed or absent) ---- */

KIV_EXPORT kiv_err open_dialog(char *name, short *path, kiv_uint32 *type, const kiv_uint32 *typelist,
                               kiv_int32 numtypes);
KIV_EXPORT kiv_err saveasdialog_extended(char *name, short *path, kiv_uint32 *type, const kiv_uint32 *typelist,
                                         kiv_int32 numtypes);
KIV_EXPORT kiv_err getfolder(short *path);
KIV_EXPORT void saveas_promptset(const char *prompt);
/* Whether the next save dialog adds the type's extension (1 at first). */
KIV_EXPORT void saveas_autoextension(kiv_int32 flag);
KIV_EXPORT kiv_int32 saveas_getautoextension(void);
/* The save dialog's start folder: set always with force, else only while the
   preference that makes dialogs start in the document's folder is on. */
KIV_EXPORT void saveasdialog_pathset(short path, kiv_int32 force);
KIV_EXPORT short saveasdialog_pathget(void);
KIV_EXPORT void saveasdialog_setdocumentfolderpref(kiv_int32 on);
/* The process-wide dialog-suppression value. */
KIV_EXPORT void dialog_suppress_set(kiv_int32 value);
KIV_EXPORT kiv_int32 dialog_suppress_get(void);

/* ---- the folder watcher ---- */

/* A watcher of class "filewatcher": once started it sends its owner
   "filechanged" (on the main thread) when the file's modification date changes. */
KIV_EXPORT void *filewatcher_new(void *owner, short path, const char *filename);
/* 0 after (re)starting, -1 when the path id is no folder or the file's date
   cannot be read. */
KIV_EXPORT kiv_err filewatcher_start(void *watcher);
KIV_EXPORT kiv_err filewatcher_stop(void *watcher);
/* Compares the file's date with the recorded one and notifies on a change:
   1 when it changed, 0 when unchanged. */
KIV_EXPORT kiv_int32 filewatcher_check(void *watcher);

/* ---- packages and versions ---- */

/* A version text "major.minor.patch[-pre][+build]". */
typedef struct kiv_semver {
    kiv_int32 major, minor, patch;
    char prerelease[64];
    char build[64];
    kiv_int32 has_prerelease, has_build;
} kiv_semver;
/* 0 when the text is a version. */
KIV_EXPORT kiv_err semver_parse(const char *text, kiv_semver *out);
/* Order of two pre-release or build texts: 1 when only a is null, -1 when
   only b is null, 0 when both are; else -1, 0 or 1 as a is below, equal to or
   above b, compared as dot-separated identifiers (numbers by value and below
   texts; texts by their bytes; a shorter list below a longer one it starts). */
KIV_EXPORT kiv_int32 semver_compare_strings(const char *a, const char *b);
/* Scans a folder of packages (each a folder with "package-info.json"). */
KIV_EXPORT kiv_err packages_init(short packagesfolder);
/* The package table: name -> dictionary with "vol", "path", "enabled", and the
   contents of "package-info.json". Owned by the packages module. */
KIV_EXPORT void *packages_gettable(void);
/* New dictionary: package name -> "version" symbol. */
KIV_EXPORT void *packages_getversions(void);
KIV_EXPORT void packages_setsafemode(kiv_int32 on);
KIV_EXPORT kiv_int32 packages_getsafemode(void);
KIV_EXPORT void packages_setnopackages(kiv_int32 on);
KIV_EXPORT kiv_int32 packages_getnopackages(void);
/* The path id of a package's folder, 0 when there is none. */
KIV_EXPORT short packages_getpackagepath(const char *name);
/* A new linklist (flag 2) of path ids, each once: include < 0 itself, > 0 the
   program's folder (subfolder ".") or the subfolder found by
   path_sysnameinpath; then of each enabled package its folder (subfolder
   ".") or its existing subfolder of that name. Empty in safe mode, with
   packages kept out, or when no packages are known. */
struct kiv_linklist;
KIV_EXPORT struct kiv_linklist *packages_createsubpathlist(const char *subfolder, kiv_int32 include);
/* Once, while the table of translated packages is empty: one entry per
   sub-folder of the folder's "packages" sub-folder, its "package-info.json"
   (or a dictionary of only "name") with "path" and "vol" added. */
KIV_EXPORT kiv_err packages_readtranslationfolder(void *unused, short path);
/* The table of translated packages (owned by the packages module), or null. */
KIV_EXPORT void *packages_gettranslationtable(void);
/* Moves the package folders that "packages_install.json" of the settings
   folder's "packages_install" folder names (its keys) into the user's
   packages folder, then deletes the list. Nothing in safe mode. */
KIV_EXPORT kiv_err packages_install(void);

KIV_END_DECLS

#endif
