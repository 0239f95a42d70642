// The snapshot reader: checking a snapshot dictionary, reading snapshot
// files, following file references to their payloads, and locating files.
#include "params/snapshot.h"
#include "params/snapshot_dict.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysfile.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"

#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

using R = kiv_snapshotreader;

// References followed from one reader before its payload counts as missing.
constexpr int kMaxReferences = 8;
// A snapshot file larger than this is not read.
constexpr kiv_ptr_int kMaxFileBytes = kiv_ptr_int(256) << 20;

using namespace kiv::snapshots::dict;

// Frees the one thing a reader owns. The payload and list pointers lead into this dictionary, so
// they must not be freed separately or used afterwards.
void reader_free(R *x)
{
    if (x->dict)
        object_free(x->dict);
    x->dict = nullptr;
}

R *reader_alloc()
{
    kiv_class *c = snapshotreader_class();
    R *x = c ? static_cast<R *>(object_alloc(c)) : nullptr;
    if (!x)
        return nullptr;
    // The texts start as the empty symbol instead of null, so a reader that never gets a
    // dictionary can still be asked for its name or origin.
    x->filetype = x->type = x->subtype = x->name = x->origin = x->filename = x->folder = empty();
    x->filepos = -1;
    return x;
}

// Reads the entries of the reader's dictionary: false when a required one
// is missing or the version is too new.
bool read_entries(R *x)
{
    kiv_dictionary *d = x->dict;
    kiv_symbol *s = nullptr;
    if (!dictionary_hasentry(d, S("filetype")) || dictionary_getsym(d, S("filetype"), &s) != 0)
        return false;
    x->filetype = s;
    // Versions up to 2 are accepted; 3 makes the whole dictionary unreadable.
    if (!dictionary_hasentry(d, S("version")) || dictionary_getlong(d, S("version"), &x->version) != 0 ||
        x->version > 2)
        return false;
    if (!dictionary_hasentry(d, S("name")) || dictionary_getsym(d, S("name"), &x->name) != 0)
        return false;
    if (!dictionary_hasentry(d, S("type")) || dictionary_getsym(d, S("type"), &x->type) != 0)
        return false;
    dictionary_getdeflong(d, S("minorversion"), &x->minorversion, 0);
    // A failed read may have touched the field, so the empty symbol is set again. Optional entries
    // never make the reading fail.
    if (dictionary_getdefsym(d, S("origin"), &x->origin, empty()) != 0)
        x->origin = empty();
    if (dictionary_getdefsym(d, S("subtype"), &x->subtype, empty()) != 0)
        x->subtype = empty();
    dictionary_getdeflong(d, S("snapshot_is_zipped"), &x->zipped, 0);
    // Borrowed from the dictionary; null here is normal for a snapshot that only refers to a file.
    x->payload = sub_dictionary(d, "snapshot");
    x->list = sub_dictionary(d, "snapshotlist");
    // Without a reference the file name and folder stay empty and the position stays -1, as
    // reader_alloc set them.
    if (kiv_dictionary *ref = sub_dictionary(d, "fileref")) {
        x->filename = text_of(ref, "filename");
        x->folder = text_of(ref, "filepath");
        if (dictionary_getdeflong(ref, S("filepos"), &x->filepos, -1) != 0)
            x->filepos = -1;
    }
    return true;
}

// The full name of the file a reader's reference names, empty when its
// folder names none.
std::string referenced_file(R *x)
{
    std::string folder;
    // An unresolved folder gives empty text, which copy_through does not record as visited.
    if (!has_text(x->filename) || !kiv::snapshots::native_folder(x->folder->name, folder))
        return {};
    return folder + "/" + x->filename->name;
}

// A copy of the payload (or the list) of a reader, following references.
kiv_dictionary *copy_through(R *x, bool list)
{
    if (!x)
        return nullptr;
    // Full names already followed. If x refers to B, B to A and A to B again, the third insert
    // fails and the walk stops.
    std::set<std::string> visited;
    std::vector<R *> chain;
    kiv_dictionary *found = nullptr;
    R *at = x;
    for (int depth = 0;; depth++) {
        kiv_dictionary *d = list ? at->list : at->payload;
        if (at->dict && d) {
            // Cloned because the dictionary found may belong to a reader that is freed at the end
            // of this function.
            found = dictionary_clone(d);
            break;
        }
        if (!has_text(at->filename))
            break;
        const std::string file = referenced_file(at);
        // Depths 0 to 7 may each open a file; a reader at depth 8 that still has no payload ends
        // the walk with the error.
        if (depth >= kMaxReferences || (!file.empty() && !visited.insert(file).second)) {
            error("snapshot: the file references of %s go round or too deep", x->name->name);
            break;
        }
        // The file may give a reader without a dictionary. Its file name is empty, so the next
        // round ends with nothing found.
        R *next = snapshotreader_resolvefile(at);
        if (!next)
            break;
        chain.push_back(next);
        at = next;
    }
    // Frees only the readers opened here; x stays with the caller.
    for (R *r : chain)
        object_free(r);
    return found;
}

}  // namespace

extern "C" {

KIV_EXPORT kiv_snapshotreader *snapshotreader_from_dictionary(kiv_dictionary *d)
{
    if (!is_dictionary(d))
        return nullptr;
    R *x = reader_alloc();
    if (!x)
        return nullptr;
    // The reader keeps its own copy, so later changes to the caller's dictionary do not reach it.
    x->dict = dictionary_clone(d);
    if (!x->dict || !read_entries(x)) {
        // Freeing the reader frees the clone too, through reader_free.
        object_free(x);
        return nullptr;
    }
    return x;
}

// There are two kinds of failure. A file that cannot be opened, or JSON without the required
// entries, gives null; a file that opens but cannot be read or parsed gives a reader with a null
// dictionary. Callers must check both.
KIV_EXPORT kiv_snapshotreader *snapshotreader_from_file(const char *filename, short path)
{
    if (!filename || !*filename || std::strlen(filename) >= kSnapshotFileNameMax)
        return nullptr;
    kiv_filehandle fh = nullptr;
    if (path_opensysfile(filename, path, &fh, KIV_PATH_READ_PERM) != 0 || !fh)
        return nullptr;
    R *x = reader_alloc();
    if (!x) {
        sysfile_close(fh);
        return nullptr;
    }
    kiv_ptr_int size = 0;
    kiv_handle h = nullptr;
    // An empty file is skipped without a message; the upper limit is 256 << 20, or 268435456
    // bytes.
    if (sysfile_geteof(fh, &size) == 0 && size > 0 && size <= kMaxFileBytes) {
        h = sysmem_newhandle(0);
        if (h && sysfile_readtextfile(fh, h, size, KIV_TEXT_NULLTERM) != 0) {
            sysmem_freehandle(h);
            h = nullptr;
        }
    } else if (size > kMaxFileBytes) {
        error("snapshot: %s is too large to read", filename);
    }
    sysfile_close(fh);
    if (!h)
        return x; // unreadable: fits no type
    kiv_dictionary *d = dictionary_new();
    const kiv_atom_long n = sysmem_handlesize(h);
    // The text is parsed before its handle is freed, and an empty handle never reaches the parser.
    const bool parsed = d && n > 0 && dictionary_parsejson(d, n, h->data) == 0;
    sysmem_freehandle(h);
    if (!parsed) {
        if (d)
            object_free(d);
        return x;
    }
    // From here the reader owns the dictionary, so the failure path below frees only the reader.
    x->dict = d;
    if (!read_entries(x)) {
        object_free(x);
        return nullptr;
    }
    return x;
}

KIV_EXPORT kiv_snapshotreader *snapshotreader_from_userpath(kiv_symbol *name)
{
    snapshot_fileformats_init();
    const kiv_uint32 type = KIV_TYPE_SNAPSHOT;
    char file[KIV_FILENAME_MAX] = "";
    short path = 0;
    kiv_uint32 found = 0;
    // No name means asking the user; a cancelled or failed dialog gives null.
    if (!name || !name->name || !name->name[0]) {
        if (open_dialog(file, &path, &found, &type, 1) != 0)
            return nullptr;
        return snapshotreader_from_file(file, path);
    }
    const size_t len = std::strlen(name->name);
    if (len > kSnapshotNameMax) {
        error("snapshot: file name too long (%d characters)", int(len));
        return nullptr;
    }
    std::memcpy(file, name->name, len + 1);
    if (locatefile_extended(file, &path, &found, &type, 1) == 0)
        return snapshotreader_from_file(file, path);
    // The second try is only for names without any ".", and needs room for 8 more characters: 503
    // is the longest name that still fits in 511.
    if (std::strchr(name->name, '.') || len + 8 > kSnapshotNameMax)
        return nullptr;
    // The first search had this buffer to write to, so the name is copied again. The 9 bytes are
    // the extension and its terminator.
    std::memcpy(file, name->name, len);
    std::memcpy(file + len, ".kivsnap", 9);
    if (locatefile_extended(file, &path, &found, &type, 1) == 0)
        return snapshotreader_from_file(file, path);
    return nullptr;
}

KIV_EXPORT kiv_int32 snapshotreader_fitstype(kiv_snapshotreader *r, kiv_atom_long count, kiv_symbol **types,
                                             kiv_atom_long recurse)
{
    if (!r || !r->dict)
        return 0;
    // With recurse set, a list is judged by its entries and not by its own type. A list without
    // readable entries fits.
    if (recurse && r->type == S("list")) {
        if (!r->list)
            return 1;
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        if (!dictionary_hasentry(r->list, S("entries")) ||
            dictionary_getatoms(r->list, S("entries"), &ac, &av) != 0)
            return 1;
        for (kiv_atom_long i = 0; i < ac; i++) {
            // Atoms that are not dictionaries are passed over and do not count against the list.
            if (av[i].type != KIV_A_OBJ || !is_dictionary(av[i].w.o))
                continue;
            R *entry = snapshotreader_from_dictionary(reinterpret_cast<kiv_dictionary *>(av[i].w.o));
            // Recurse is 0 here, so a list inside the list fits only when "list" is itself among
            // the types.
            const bool fits = entry && snapshotreader_fitstype(entry, count, types, 0);
            if (entry)
                object_free(entry);
            if (!fits)
                return 0;
        }
        return 1;
    }
    if (count < 1 || !types)
        return 0;
    for (kiv_atom_long i = 0; i < count; i++)
        if (types[i] == r->type)
            return 1;
    return 0;
}

// Looks only at the reader's own dictionary. It can be 0 where snapshotreader_getpayload still
// succeeds by following the file reference.
KIV_EXPORT kiv_int32 snapshotreader_haspayload(kiv_snapshotreader *r)
{
    return r && r->dict && r->payload;
}

KIV_EXPORT kiv_int32 snapshotreader_haslist(kiv_snapshotreader *r)
{
    return r && r->dict && r->list;
}

// The result is a copy that the caller owns. It is set to null when neither the reader nor the
// files it refers to hold a payload.
KIV_EXPORT kiv_err snapshotreader_getpayload(kiv_snapshotreader *r, kiv_dictionary **out)
{
    if (!out)
        return KIV_ERR_INVALID_PTR;
    *out = copy_through(r, false);
    return *out ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

KIV_EXPORT kiv_err snapshotreader_getlist(kiv_snapshotreader *r, kiv_dictionary **out)
{
    if (!out)
        return KIV_ERR_INVALID_PTR;
    *out = copy_through(r, true);
    return *out ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

KIV_EXPORT kiv_symbol *snapshotreader_getname(kiv_snapshotreader *r)
{
    return r ? r->name : empty();
}

KIV_EXPORT kiv_symbol *snapshotreader_getorigin(kiv_snapshotreader *r)
{
    return r ? r->origin : empty();
}

// Opens the referenced file as a new reader, which the caller frees. A reference without a folder
// text is not followed, and looking up the folder may add a path record.
KIV_EXPORT kiv_snapshotreader *snapshotreader_resolvefile(kiv_snapshotreader *r)
{
    if (!r || !has_text(r->folder) || !has_text(r->filename))
        return nullptr;
    const short path = kiv::snapshots::folder_id(r->folder->name);
    if (path == 0)
        return nullptr;
    return snapshotreader_from_file(r->filename->name, path);
}

// The buffer needs at least 512 bytes, for a name of 511 characters and its terminator. A given
// name is searched for; without one the user is asked where to save.
KIV_EXPORT kiv_err snapshotreader_locate(const char *name, const char *defaultname, char *buffer, short *path)
{
    if (!buffer || !path)
        return KIV_ERR_INVALID_PTR;
    snapshot_fileformats_init();
    const kiv_uint32 type = KIV_TYPE_SNAPSHOT;
    kiv_uint32 found = 0;
    if (name && *name) {
        const size_t len = std::strlen(name);
        if (len > kSnapshotNameMax) {
            error("snapshot: file name too long (%d characters)", int(len));
            return KIV_ERR_GENERIC;
        }
        std::memcpy(buffer, name, len + 1);
        return locatefile_extended(buffer, path, &found, &type, 1) == 0 ? KIV_ERR_NONE : KIV_ERR_GENERIC;
    }
    // the default name without its extension (a "." after the first
    // character), with ".kivsnap"
    std::string proposed = defaultname ? defaultname : "";
    const size_t dot = proposed.rfind('.');
    // "mix.v2.json" becomes "mix.v2.kivsnap", while ".hidden" keeps its leading dot and becomes
    // ".hidden.kivsnap".
    if (dot != std::string::npos && dot > 0)
        proposed.erase(dot);
    proposed += ".kivsnap";
    if (proposed.size() > kSnapshotNameMax) {
        error("snapshot: file name too long (%d characters)", int(proposed.size()));
        return KIV_ERR_GENERIC;
    }
    std::memcpy(buffer, proposed.c_str(), proposed.size() + 1);
    saveas_promptset("Save Snapshot...");
    return saveasdialog_extended(buffer, path, &found, &type, 1) == 0 ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

} // extern "C"

// ---- the class, registered on first use ----

kiv_class *snapshotreader_class()
{
    // The initializer runs once, even with concurrent first calls. A failed registration is
    // remembered as null and not tried again, so reader_alloc then keeps returning null.
    static kiv_class *c = [] {
        snapshot_fileformats_init();
        kiv_class *k = class_new("snapshotreader", nullptr, kmeth(reader_free), sizeof(R), nullptr, 0);
        if (k && class_register(S("nobox"), k) != 0) {
            class_free(k);
            k = nullptr;
        }
        return k;
    }();
    return c;
}
