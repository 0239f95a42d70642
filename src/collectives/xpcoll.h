// The collective object and its entries, the operations the other rooms call
// (not exported to externals), the writer, and the application's collective.
#pragma once

#include <kiv/kiv_clock.h>
#include <kiv/kiv_export.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_sysfile.h>
#include <kiv/kiv_types.h>
#include <kiv/kiv_xpcoll.h>

#include <cstdint>
#include <string>
#include <vector>

// The folder of a collective over a file in memory.
constexpr short kXpcollInMemory = 32767;

struct kiv_xpcentry {
    kiv_object ob;
    kiv_xpcoll *collective;
    kiv_symbol *lowername;  // "A"-"Z" folded; look-ups compare this
    kiv_uint32 offset;
    kiv_uint32 type;
    kiv_uint32 size;
    kiv_uint32 restype;
    kiv_symbol *resname;
    kiv_uint32 flags;
    kiv_uint32 resid;
    kiv_uint32 version;
    kiv_symbol *author;
    kiv_uint32 creator, creatorversion, compression, checksum;
    kiv_symbol *decryptor;  // the empty symbol when stored plain
    kiv_symbol *name;       // case kept
    kiv_uint32 moddate;     // seconds since 1904
    // merges
    short diskfolder;
    kiv_uint32 diskmoddate;
    kiv_uint32 disksize;
    kiv_int32 mergeaction;
    // not in the file: 0 when offset and size reach past the collective's bytes
    char inbounds;
};

struct kiv_xpcoll {
    kiv_object ob;
    kiv_symbol *name;
    kiv_linklist *entries;
    short volume;
    short folder;  // kXpcollInMemory for a file in memory
    kiv_filehandle file;
    short loadac;
    kiv_atom *loadav;
    char loading;
    kiv_int32 busy;
    void *client;
    kiv_xpcoll_clientfn clientfn;
    kiv_uint32 flags;  // bit 0: left out of look-ups across collectives
    kiv_int32 conflicts, unresolved;
    char countsstale;
    kiv_clock *idleclock;
    short tempfolder;  // 0 when it could not be made
    void *index;       // lower-case name -> entries, in list order
};

extern "C" {

// ---- the object ----
KIV_EXPORT kiv_xpcoll *xpcoll_new(kiv_symbol *name, short folder, kiv_filehandle fh, short volume);
KIV_EXPORT kiv_err xpcoll_readdirectory(kiv_xpcoll *x);
KIV_EXPORT kiv_xpcoll *xpcoll_openinpath(kiv_symbol *name, short folder);
// The next volume number (skipping numbers in use and 32767); 0 with an
// error posted when none is left.
KIV_EXPORT short xpcoll_nextvolume(void);
// Where the count of volume numbers stands (tests start it near its end).
KIV_EXPORT void xpcoll_setnextvolume(kiv_int32 next);
KIV_EXPORT void xpcoll_init(void);
// Frees every collective and deletes the process's temporary folder.
KIV_EXPORT void xpcoll_cleanup(void);
KIV_EXPORT kiv_int32 xpcoll_count(void);

// ---- look-up ----
KIV_EXPORT kiv_xpcentry *xpcoll_findentry(kiv_xpcoll *x, kiv_symbol *name, kiv_uint32 type);
KIV_EXPORT kiv_xpcentry *xpcoll_findexternal(kiv_xpcoll *x, kiv_symbol *name);
KIV_EXPORT kiv_xpcoll *xpcoll_findcontaining(kiv_symbol *name);
KIV_EXPORT kiv_xpcoll *xpcoll_findbyvolume(short volume);
KIV_EXPORT kiv_err xpcoll_locatefileinvolume(const char *name, short volume, const kiv_uint32 *types,
                                             kiv_int32 numtypes, kiv_uint32 *outtype);
KIV_EXPORT kiv_err xpcoll_locatefile(char *name, short *path, kiv_uint32 *type, const kiv_uint32 *types,
                                     kiv_int32 numtypes);
KIV_EXPORT kiv_err xpcoll_openentry(kiv_xpcoll *x, kiv_xpcentry *e, kiv_filehandle *fh);
// Copies a file of the collective whose volume path is to a full file name.
KIV_EXPORT kiv_err xpcoll_copyfile(short path, const char *name, const char *tofullname);
// The type of a named file of a collective's volume: 0 and the type, -1.
KIV_EXPORT kiv_err xpcoll_filetype(const char *name, short path, kiv_uint32 *type);

// ---- writing ----
KIV_EXPORT kiv_xpcentry *xpcoll_addsysfile(kiv_xpcoll *x, kiv_symbol *name, kiv_filehandle fh, kiv_uint32 type,
                                           kiv_uint32 moddate, kiv_uint32 flags);
KIV_EXPORT kiv_xpcentry *xpcoll_addhandle(kiv_xpcoll *x, kiv_handle h, kiv_symbol *name, kiv_uint32 type,
                                          kiv_uint32 restype, kiv_uint32 resid, kiv_uint32 flags,
                                          kiv_uint32 moddate);
// A new collective file with its placeholder header, made writable: null
// with "%s: can't create file error %d" posted.
KIV_EXPORT kiv_xpcoll *xpcoll_createfile(const char *name, short folder);
// The same on a file already open for writing (the collective owns it).
KIV_EXPORT kiv_xpcoll *xpcoll_makeonfile(kiv_symbol *name, short folder, kiv_filehandle fh);
// Writes the directory and the final header, then closes the file and frees
// the collective: 0 or the file error.
KIV_EXPORT kiv_err xpcoll_finish(kiv_xpcoll *x);
// Writes the directory and the final header of the collective's file, which
// stays open (a collective in memory then reads back from its own bytes).
KIV_EXPORT kiv_err xpcoll_writedirectory(kiv_xpcoll *x);

// ---- copies into temporary folders ----
KIV_EXPORT void xpcoll_inittempfolder(void);
KIV_EXPORT void xpcoll_cleartempfolder(void);
// The process's temporary folder: its path id (0 when there is none), and its
// full name into fullname (KIV_PATH_MAX bytes) when given.
KIV_EXPORT short xpcoll_processtempfolder(char *fullname);
KIV_EXPORT short xpcoll_maketempfolder(kiv_xpcoll *x);
KIV_EXPORT void xpcoll_extractlibrary(kiv_xpcoll *x, kiv_xpcentry *e);
KIV_EXPORT kiv_err xpcoll_extractentry(kiv_xpcoll *x, kiv_xpcentry *e);
KIV_EXPORT kiv_err xpcoll_loadexternal(const char *filename, char *classname, short volume);
KIV_EXPORT kiv_err xpcoll_loadextractedexternal(const char *name, short path, char *classname);
// Bundle externals: 1 for an entry that is a part of one.
KIV_EXPORT kiv_int32 xpcentry_isbundlepart(kiv_xpcentry *e);
KIV_EXPORT kiv_err xpcoll_extractbundle(kiv_xpcoll *x, kiv_xpcentry *e, const char *name, const char *bundlename,
                                        short destfolder);
KIV_EXPORT kiv_err xpcoll_copybundlefolder(void *dest, kiv_xpcentry *e, short destfolder);

// ---- the application's collective and the settings ----
KIV_EXPORT void standalone_collectivename(char *name);
KIV_EXPORT kiv_int32 standalone_opencollective(void);
KIV_EXPORT void standalone_loadcollective(void);
KIV_EXPORT kiv_xpcoll *standalone_collective(void);
KIV_EXPORT void xpcoll_setdump(char on);
KIV_EXPORT char xpcoll_getdump(void);
KIV_EXPORT void xpcoll_setcantclosetoplevelpatchers(char on);
KIV_EXPORT char xpcoll_getcantclosetoplevelpatchers(void);

}  // extern "C"

namespace kiv::coll {

// The chunk reader and writer (the container format).
kiv_err read_directory(kiv_xpcoll *x);
kiv_err write_directory(kiv_xpcoll *x);
KIV_EXPORT kiv_err write_header(kiv_filehandle f, uint64_t diroffset);
// "A"-"Z" folded, cut at 511 bytes on a character boundary.
KIV_EXPORT kiv_symbol *lower_name(const char *name);
// A name cut at 511 bytes on a character boundary, then in NFC form when it
// holds bytes above 127.
KIV_EXPORT std::string clean_name(const char *bytes, size_t len);
// A new entry record of the collective (not yet in its list).
kiv_xpcentry *entry_new(kiv_xpcoll *x);
// Appends an entry to the list and the name index.
void entry_append(kiv_xpcoll *x, kiv_xpcentry *e);
// Gives an entry a new name, keeping the index.
void entry_rename(kiv_xpcentry *e, kiv_symbol *name);
// The size of the collective's bytes (the window of its file).
kiv_ptr_int collective_size(kiv_xpcoll *x);
// The open pass every new collective gets (copies into temporary folders).
void open_pass(kiv_xpcoll *x);
// A name that may become a file name: one component, no NUL, not "." or "..".
bool one_component(const char *name);
// "error creating file '%s' in temporary folder '%s'\n".
void post_cantcreate(const char *name, const std::string &folder);
// The whole of an entry: false when it does not open or read.
bool read_entry(kiv_xpcoll *x, kiv_xpcentry *e, std::string *bytes);
// Writes bytes under a one-component name in a folder (a new file renamed over
// the name), unless a module was loaded from that name: false with the text posted.
bool write_copy(const std::string &folder, const char *name, const std::string &bytes);
// Loads the support libraries the open pass wrote.
void load_libraries();
// The decrypted file of an entry over its open file (closed in every case),
// or null with "Unable to open entry %s" posted.
kiv_filehandle decrypt(kiv_xpcoll *x, kiv_xpcentry *e, kiv_filehandle f);
// Every entry, in list order.
std::vector<kiv_xpcentry *> entry_array(kiv_xpcoll *x);
// The entries whose lower-case name is lower, in list order.
std::vector<kiv_xpcentry *> entries_named(kiv_xpcoll *x, kiv_symbol *lower);

}  // namespace kiv::coll
