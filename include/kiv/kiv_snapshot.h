/* Snapshot dictionaries and snapshot files (".kivsnap", type "kv@s", kind
   "kivsnapshot"): the reader that checks one and takes it apart, the writer
   that puts one together, names and folders for snapshot files, and their
   writing. Readers and writers are kernel objects ("snapshotreader",
   "snapshotwriter"), freed with object_free. */
#ifndef KIV_SNAPSHOT_H
#define KIV_SNAPSHOT_H

#include "kiv_dictionary.h"
#include "kiv_fileformat.h"
#include "kiv_types.h"

KIV_BEGIN_DECLS

#define KIV_TYPE_SNAPSHOT KIV_FOURCC('k', 'v', '@', 's')

typedef struct kiv_snapshotreader kiv_snapshotreader;
typedef struct kiv_snapshotwriter kiv_snapshotwriter;

/* ---- the reader ---- */

/* A reader of a copy of the dictionary; null when "filetype", "version",
   "name" or "type" is missing or the version is above 2. */
KIV_EXPORT kiv_snapshotreader *snapshotreader_from_dictionary(kiv_dictionary *d);
/* A reader of the file of that name (at most 511 bytes; ".kivsnap" is tried
   too for a name without "."), found in the collectives, the current project
   or along the search path; a null or empty name asks with the open dialog.
   Null when nothing is found or the dialog is cancelled. */
KIV_EXPORT kiv_snapshotreader *snapshotreader_from_userpath(kiv_symbol *name);
/* A reader of a file's JSON text: null when the file cannot be opened or
   lacks a required entry; a reader that fits no type when it cannot be read
   or parsed. */
KIV_EXPORT kiv_snapshotreader *snapshotreader_from_file(const char *filename, short path);
/* 1 when the reader's type is one of the count types; with recurse, a "list"
   fits when each of its dictionary entries fits without recursion. */
KIV_EXPORT kiv_int32 snapshotreader_fitstype(kiv_snapshotreader *r, kiv_atom_long count, kiv_symbol **types,
                                             kiv_atom_long recurse);
KIV_EXPORT kiv_int32 snapshotreader_haspayload(kiv_snapshotreader *r);
KIV_EXPORT kiv_int32 snapshotreader_haslist(kiv_snapshotreader *r);
/* A new copy of the payload (the list) into *out, the caller's to free: the
   reader's own, else that of the file its reference names (references are
   followed at most 8 deep, never round a cycle). 0, or -1 with *out null. */
KIV_EXPORT kiv_err snapshotreader_getpayload(kiv_snapshotreader *r, kiv_dictionary **out);
KIV_EXPORT kiv_err snapshotreader_getlist(kiv_snapshotreader *r, kiv_dictionary **out);
KIV_EXPORT kiv_symbol *snapshotreader_getname(kiv_snapshotreader *r);
KIV_EXPORT kiv_symbol *snapshotreader_getorigin(kiv_snapshotreader *r);
/* A reader of the file the reader's reference names, or null. */
KIV_EXPORT kiv_snapshotreader *snapshotreader_resolvefile(kiv_snapshotreader *r);
/* 0 and the folder of a snapshot file: a name (at most 511 bytes) is copied
   into buffer (KIV_FILENAME_MAX bytes) and located; an empty one asks with the
   save dialog, proposing the default name with the extension ".kivsnap". */
KIV_EXPORT kiv_err snapshotreader_locate(const char *name, const char *defaultname, char *buffer, short *path);

/* ---- the writer ---- */

/* A writer, or null when the type or the subtype text is missing. */
KIV_EXPORT kiv_snapshotwriter *snapshotwriter_new(kiv_symbol *name, kiv_symbol *origin, const char *type,
                                                  const char *subtype, kiv_atom_long embed);
/* The writer keeps a copy of the dictionary, dropping its former one. */
KIV_EXPORT void snapshotwriter_addpayload(kiv_snapshotwriter *w, kiv_dictionary *d);
KIV_EXPORT void snapshotwriter_addlist(kiv_snapshotwriter *w, kiv_dictionary *d);
/* Fills the writer's dictionary in the snapshot dictionary's order: 0. */
KIV_EXPORT kiv_err snapshotwriter_build(kiv_snapshotwriter *w);
/* The writer's dictionary (the writer's own; filled by snapshotwriter_build). */
KIV_EXPORT kiv_dictionary *snapshotwriter_getdictionary(kiv_snapshotwriter *w);
/* A writer of a stored snapshot dictionary with its file reference and the
   payload and list it holds or its file holds; null for a null dictionary. */
KIV_EXPORT kiv_snapshotwriter *snapshotwriter_from_snapshot(kiv_dictionary *d);
/* Takes the file name, folder and position of the dictionary's "fileref". */
KIV_EXPORT void snapshotwriter_readfileref(kiv_snapshotwriter *w, kiv_dictionary *d);
/* A file name made from the writer's name that no file of its folder (else
   the default folder) has yet: Name.kivsnap, Name_YYYYMMDD.kivsnap, then
   Name_YYYYMMDD_k.kivsnap; the empty symbol when there is none. */
KIV_EXPORT kiv_symbol *snapshotwriter_uniquefilename(kiv_snapshotwriter *w);
/* The full name of the folder for new snapshot files (made when missing),
   the empty symbol when there is none. */
KIV_EXPORT kiv_symbol *snapshotwriter_defaultfolder(void);
/* Gives the writer a file name and a folder when it lacks them: 0 when the
   file or its folder is found, -1 otherwise. Writes nothing. */
KIV_EXPORT kiv_err snapshotwriter_resolvelocation(kiv_snapshotwriter *w);
/* Writes the snapshot dictionary (with its payload) as the writer's file,
   replacing the file only once the new text is whole. A file of another
   snapshot, one that is no snapshot file, a list file's entry and a name not
   ending in ".kivsnap" are never written over: a new name in the default
   folder is taken then. 0, or the error (posted) with the old file as it was. */
KIV_EXPORT kiv_err snapshotwriter_write(kiv_snapshotwriter *w);

KIV_END_DECLS

#endif
