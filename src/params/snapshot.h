// The snapshot reader and writer objects, the operations on a stored snapshot
// dictionary, and what the snapshot files share: the folder texts of file
// references, file ids and the file type.
#pragma once

#include <kiv/kiv_object.h>
#include <kiv/kiv_snapshot.h>

#include <string>

struct kiv_snapshotreader {
    kiv_object ob;
    kiv_dictionary *dict;    // owned; null until read
    kiv_dictionary *payload; // entries of dict
    kiv_dictionary *list;
    kiv_symbol *filetype;
    kiv_symbol *type;
    kiv_symbol *subtype;
    kiv_atom_long version;
    kiv_atom_long minorversion;
    kiv_symbol *name;
    kiv_symbol *origin;
    kiv_symbol *filename; // from "fileref"
    kiv_symbol *folder;
    kiv_atom_long filepos;
    kiv_atom_long zipped;
};

struct kiv_snapshotwriter {
    kiv_object ob;
    kiv_symbol *name;
    kiv_symbol *origin;
    kiv_symbol *type;
    kiv_symbol *subtype;
    kiv_dictionary *result;  // owned, made with the writer
    kiv_dictionary *payload; // owned copies, or null
    kiv_dictionary *list;
    kiv_symbol *filename;
    kiv_symbol *folder;
    kiv_atom_long filepos;
    char embed;
    char zipped;
    kiv_symbol *fileid; // the id its file reference claims (empty: none)
};

// The fixed limits of names: a name to locate, a file name, a full name.
constexpr size_t kSnapshotNameMax = 511;
constexpr size_t kSnapshotFileNameMax = 512;
constexpr size_t kSnapshotFullNameMax = 2047;

// Defines ".kivsnap" as type "kv@s" of kind "kivsnapshot" (once).
extern "C" KIV_EXPORT void snapshot_fileformats_init(void);
// The classes, registered on first use; null when registration failed.
kiv_class *snapshotreader_class();
kiv_class *snapshotwriter_class();

namespace kiv::snapshots {

// The native full name of a folder text of a file reference: written as
// "volume:/..." or relative to the default folder, read back absolute; a
// bare name is a search-path folder. False when it names none.
bool native_folder(const char *text, std::string &out);
// The path id of a folder text (found, else an existing record, else a new
// one), 0 when it has none.
short folder_id(const char *text);
// The file id: the lower-case hex MD5 of the full name, the origin and the
// position as "%d"; the file name alone stands for the full name when the
// folder is unresolved.
kiv_symbol *file_id(short folder, const char *filename, kiv_symbol *origin, kiv_atom_long pos);
// A bare file name ending in ".kivsnap" (no separators, control
// characters or leading ".").
bool is_snapshot_filename(const char *name);

} // namespace kiv::snapshots

extern "C" {
// Embeds (mode 0), un-embeds (1) or reloads (2) a stored snapshot: 0, or -1
// when the payload could not be read or the file not written (the snapshot
// then stays embedded).
KIV_EXPORT kiv_err snapshot_setembed(kiv_dictionary *d, kiv_atom_long mode);
// 0 with the file name and folder of the file the snapshot's "fileref"
// names; -1 with the empty symbol and 0.
KIV_EXPORT kiv_err snapshot_locatefile(kiv_dictionary *d, kiv_symbol **filename, short *path);
// Deletes the snapshot's own file: only a located ".kivsnap" file holding one
// snapshot whose file id is the snapshot's. 0 when deleted, -1 otherwise.
KIV_EXPORT kiv_err snapshot_deletefile(kiv_dictionary *d);
}
