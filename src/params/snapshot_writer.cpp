// The snapshot writer: building the snapshot dictionary and its file
// reference, names and the default folder of new snapshot files, settling a
// writer's file and writing it.
#include "params/snapshot.h"
#include "params/snapshot_dict.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_systime.h>

#include "kernel/builtin.h"
#include "projects/project.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using W = kiv_snapshotwriter;
namespace K = kiv::snapshots;

// Attempts at a free file name before giving up.
constexpr int kMaxNameAttempts = 10000;
// Bytes of a snapshot's name kept in its file name.
constexpr size_t kNameBytes = 200;

using namespace kiv::snapshots::dict;

// Lets a caller pass null for a name while the writer's symbol fields stay non-null; later code
// reads their ->name without a check.
kiv_symbol *or_empty(kiv_symbol *s)
{
    return s ? s : empty();
}

// The class's free method, run by object_free on a writer. The writer owns these three
// dictionaries outright, which is why whatever is stored in them has to be a copy or newly made.
void writer_free(W *x)
{
    for (kiv_dictionary **d : {&x->result, &x->payload, &x->list}) {
        if (*d)
            object_free(*d);
        *d = nullptr;
    }
}

// Gives a writer that names no file: symbol fields hold the empty symbol and result is an empty
// dictionary. Null comes back when the class could not be registered or either allocation fails.
W *writer_alloc()
{
    kiv_class *c = snapshotwriter_class();
    W *x = c ? static_cast<W *>(object_alloc(c)) : nullptr;
    if (!x)
        return nullptr;
    x->name = x->origin = x->type = x->subtype = x->filename = x->folder = x->fileid = empty();
    // -1 stands for a file of the writer's own; 0 and up marks an entry in a list file, which
    // may_write_own refuses to overwrite.
    x->filepos = -1;
    x->result = dictionary_new();
    if (!x->result) {
        // Freeing the object also runs writer_free, which passes over the null result.
        object_free(x);
        return nullptr;
    }
    return x;
}

// Replaces the slot's dictionary with a clone, so the caller keeps d and may change or free it
// afterwards. Anything that is not a dictionary just empties the slot.
void keep_copy(kiv_dictionary **slot, kiv_dictionary *d)
{
    if (*slot)
        object_free(*slot);
    *slot = is_dictionary(d) ? dictionary_clone(d) : nullptr;
}

// The file name a snapshot's name gives: separators, control characters, a
// leading "." and ".." become "_", at most 200 bytes (whole characters).
std::string file_part(const char *name)
{
    std::string s;
    for (const char *p = name ? name : ""; *p; p++) {
        const auto c = static_cast<unsigned char>(*p);
        // A pair of dots is consumed as one: "a..b" gives "a_b" and "..." gives "_.". Looking at
        // p[1] stays within the string, as it is at worst the terminator.
        if (c == '.' && p[1] == '.') {
            s += '_';
            p++;
        } else {
            // Bytes from 0x80 up pass unchanged, which keeps UTF-8 names readable.
            s += (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) ? '_' : char(c);
        }
    }
    // Pairs are already gone, so this is a single leading dot: ".lead" becomes "_lead".
    if (!s.empty() && s[0] == '.')
        s[0] = '_';
    if (s.size() > kNameBytes) {
        // s[cut] is the first byte to be dropped. If it is a UTF-8 continuation byte, the
        // character straddles the limit, so the cut moves back to its lead byte and drops it
        // whole. With a two-byte character at 199 and 200, cut goes from 200 to 199 and 199 bytes
        // stay.
        size_t cut = kNameBytes;
        while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
            cut--;
        s.erase(cut);
    }
    // An empty name still needs a file, which becomes "_.kivsnap".
    return s.empty() ? "_" : s;
}

// The year followed by month and day padded to two digits, so month 3 and day 5 end in "0305". It
// holds no "_", which snapshotwriter_uniquefilename relies on when it looks for the last one to
// replace a counter.
std::string today()
{
    kiv_datetime dt{};
    systime_datetime(&dt);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d%02d%02d", int(dt.year), int(dt.month), int(dt.day));
    return buf;
}

// The full name of a folder's record, as a symbol.
kiv_symbol *folder_symbol(short path)
{
    // Path id 0 means no folder here and gives the empty symbol, as does an id without a record.
    kiv_pathrecord *rec = path ? path_indexlookup(path) : nullptr;
    char out[KIV_PATH_MAX];
    if (!rec || path_joinname(rec->name, "", out, 0) != 0)
        return empty();
    return S(out);
}

// The folder of the writer's file as a path id, only when it exists.
short existing_folder(W *x)
{
    std::string native;
    kiv_pathrecord rec{};
    char file[KIV_PATH_MAX];
    // A name left over in file means the path did not resolve to a folder as a whole, so it counts
    // as missing just like a failed lookup.
    if (!K::native_folder(x->folder->name, native) || path_idfromfoldername(native.c_str(), &rec, file) != 0 ||
        file[0] != 0)
        return 0;
    return rec.id;
}

// Whether the file the writer names may be written: no file yet, or a
// snapshot file whose own id is the one the writer's reference claims; a list
// file's entry, a name not ending in ".kivsnap" and another's file may not.
bool may_write_own(W *x)
{
    if (x->filepos >= 0 || !K::is_snapshot_filename(x->filename->name) || !has_text(x->folder))
        return false;
    const short folder = existing_folder(x);
    if (folder == 0)
        return true; // writing fails there, with the error
    if (path_fileinfo(folder, x->filename->name) != 0)
        return true;
    // The file exists, so its contents decide. One that cannot be read as a snapshot leaves same
    // false and is therefore never overwritten.
    kiv_snapshotreader *old = snapshotreader_from_file(x->filename->name, folder);
    bool same = false;
    // A writer without an id is refused first; otherwise it could match a file that has none
    // either. The ids are symbols, so comparing the pointers compares the text.
    if (old && old->dict && has_text(x->fileid))
        if (kiv_dictionary *ref = sub_dictionary(old->dict, "fileref"))
            same = text_of(ref, "snapshotfileid") == x->fileid;
    // The reference belongs to the reader's dictionary, so the reader may go only after the
    // comparison.
    if (old)
        object_free(old);
    return same;
}

}  // namespace

extern "C" {

// Type and subtype are required and give null when missing; name and origin may be null and become
// the empty symbol. The writer has no payload, list or file yet.
KIV_EXPORT kiv_snapshotwriter *snapshotwriter_new(kiv_symbol *name, kiv_symbol *origin, const char *type,
                                                  const char *subtype, kiv_atom_long embed)
{
    if (!type || !subtype)
        return nullptr;
    W *x = writer_alloc();
    if (!x)
        return nullptr;
    x->name = or_empty(name);
    x->origin = or_empty(origin);
    x->type = S(type);
    x->subtype = S(subtype);
    x->embed = embed ? 1 : 0;
    return x;
}

KIV_EXPORT void snapshotwriter_addpayload(kiv_snapshotwriter *w, kiv_dictionary *d)
{
    if (w)
        keep_copy(&w->payload, d);
}

KIV_EXPORT void snapshotwriter_addlist(kiv_snapshotwriter *w, kiv_dictionary *d)
{
    if (w)
        keep_copy(&w->list, d);
}

// Empties and refills the same result dictionary, so it can run again after any field changes. It
// writes no file and leaves the writer's own fileid alone.
KIV_EXPORT kiv_err snapshotwriter_build(kiv_snapshotwriter *w)
{
    if (!w || !w->result)
        return KIV_ERR_GENERIC;
    kiv_dictionary *d = w->result;
    dictionary_clear(d);
    dictionary_appendsym(d, S("filetype"), S("OSLSnapshot"));
    dictionary_appendlong(d, S("version"), 2);
    dictionary_appendlong(d, S("minorversion"), 0);
    dictionary_appendsym(d, S("name"), w->name);
    dictionary_appendsym(d, S("origin"), w->origin);
    dictionary_appendsym(d, S("type"), w->type);
    dictionary_appendsym(d, S("subtype"), w->subtype);
    dictionary_appendlong(d, S("embed"), w->embed);
    if (w->zipped)
        dictionary_appendlong(d, S("snapshot_is_zipped"), 1);
    // The result gets its own clone, because the writer goes on owning payload and frees it
    // separately.
    if (w->payload)
        dictionary_appenddictionary(d, S("snapshot"), dictionary_clone(w->payload));
    if (w->list)
        dictionary_appenddictionary(d, S("snapshotlist"), dictionary_clone(w->list));
    if (has_text(w->filename)) {
        // A folder that has an id is named from its record. Otherwise the native form of the
        // stored text is used, so a folder that does not exist can still appear in the reference.
        const short folder = K::folder_id(w->folder->name);
        std::string native;
        if (folder != 0) {
            kiv_pathrecord *rec = path_indexlookup(folder);
            native = rec ? rec->name : "";
        } else {
            K::native_folder(w->folder->name, native);
        }
        char conformed[KIV_PATH_MAX] = "";
        // If the conversion fails, "filepath" becomes an empty string instead of whatever the
        // buffer was left with.
        if (!native.empty() &&
            path_nameconform(native.c_str(), conformed, KIV_PATH_STYLE_KIV, KIV_PATH_TYPE_TRYALL) != 0)
            conformed[0] = 0;
        kiv_dictionary *ref = dictionary_new();
        dictionary_appendsym(ref, S("name"), w->name);
        dictionary_appendsym(ref, S("filename"), w->filename);
        dictionary_appendstring(ref, S("filepath"), conformed);
        dictionary_appendlong(ref, S("filepos"), w->filepos);
        // The id is made from folder, file name, origin and position, so changing one of them
        // calls for a new build before the id is used.
        dictionary_appendsym(ref, S("snapshotfileid"), K::file_id(folder, w->filename->name, w->origin, w->filepos));
        dictionary_appenddictionary(d, S("fileref"), ref);
    }
    return KIV_ERR_NONE;
}

// The caller gets the writer's own dictionary, not a copy: the next build clears it and freeing
// the writer frees it. Before the first build it is empty.
KIV_EXPORT kiv_dictionary *snapshotwriter_getdictionary(kiv_snapshotwriter *w)
{
    return w ? w->result : nullptr;
}

// Takes over file name, folder, id and position from the "fileref" entry. Without one, the
// writer's fields stay as they are.
KIV_EXPORT void snapshotwriter_readfileref(kiv_snapshotwriter *w, kiv_dictionary *d)
{
    kiv_dictionary *ref = w && is_dictionary(d) ? sub_dictionary(d, "fileref") : nullptr;
    if (!ref)
        return;
    w->filename = text_of(ref, "filename");
    w->folder = text_of(ref, "filepath");
    w->fileid = text_of(ref, "snapshotfileid");
    if (dictionary_getdeflong(ref, S("filepos"), &w->filepos, -1) != 0)
        w->filepos = -1;
}

KIV_EXPORT kiv_snapshotwriter *snapshotwriter_from_snapshot(kiv_dictionary *d)
{
    if (!is_dictionary(d))
        return nullptr;
    W *x = writer_alloc();
    if (!x)
        return nullptr;
    // An entry that is missing, unreadable or null reads as the empty symbol, keeping the fields
    // non-null.
    auto sym = [&](const char *key) {
        kiv_symbol *s = nullptr;
        if (!dictionary_hasentry(d, S(key)) || dictionary_getsym(d, S(key), &s) != 0 || !s)
            return empty();
        return s;
    };
    x->name = sym("name");
    x->origin = sym("origin");
    x->type = sym("type");
    x->subtype = sym("subtype");
    kiv_atom_long embed = 0;
    if (dictionary_getdeflong(d, S("embed"), &embed, 0) != 0)
        embed = 0;
    x->embed = embed ? 1 : 0;
    // Keeping the stored file id is what later lets may_write_own recognise the snapshot's own
    // file and write over it.
    snapshotwriter_readfileref(x, d);
    // The reader is needed just long enough to fill the writer's payload and list. If none can be
    // made, the writer is still returned with its names and file reference.
    if (kiv_snapshotreader *r = snapshotreader_from_dictionary(d)) {
        snapshotreader_getpayload(r, &x->payload);
        snapshotreader_getlist(r, &x->list);
        object_free(r);
    }
    return x;
}

// Tries the context project's folder for snapshots, then Kiv/Snapshots in the user's documents,
// then the desktop. The empty symbol means none was found.
KIV_EXPORT kiv_symbol *snapshotwriter_defaultfolder(void)
{
    if (void *project = project_getcontextproject()) {
        const auto p = short(reinterpret_cast<kiv_ptr_int>(
            object_method(project, S("getpathforfilekind"), S("kivsnapshot"))));
        if (p != 0)
            return folder_symbol(p);
    }
    short folder = 0;
    if (const short docs = path_userdocfolder()) {
        short product = 0;
        kiv_err e = KIV_ERR_NONE;
        // A failed lookup is taken as a missing folder, which is then created. The inner folder is
        // tried only once the outer one is there.
        if (path_getsubfolder(docs, "Kiv", &product) != 0)
            e = path_createfolder_internal(docs, "Kiv", &product, 0);
        if (e == KIV_ERR_NONE && path_getsubfolder(product, "Snapshots", &folder) != 0)
            e = path_createfolder_internal(product, "Snapshots", &folder, 0);
        // Resetting folder to 0 lets the desktop step below take over after the message.
        if (e != KIV_ERR_NONE) {
            error("could not create '%s' folder in the Kiv folder (%i)", "Snapshots", int(e));
            folder = 0;
        }
    }
    if (folder == 0)
        if (kiv_pathrecord *desktop = path_getdesktopfolder())
            folder = desktop->id;
    return folder_symbol(folder);
}

// Returns a file name without its folder and leaves the writer unchanged. The name is free only in
// the writer's folder, or in the default one if the writer has none, so the caller must store that
// same folder.
KIV_EXPORT kiv_symbol *snapshotwriter_uniquefilename(kiv_snapshotwriter *w)
{
    if (!w)
        return empty();
    kiv_symbol *chosen = has_text(w->folder) ? w->folder : snapshotwriter_defaultfolder();
    std::string folder;
    if (!K::native_folder(chosen->name, folder))
        return empty();
    const std::string candidate = folder + "/" + file_part(w->name->name) + ".kivsnap";
    if (candidate.size() > kSnapshotFullNameMax) {
        error("snapshot: file name too long (%d characters)", int(candidate.size()));
        return empty();
    }
    short path = 0;
    char file[KIV_PATH_MAX];
    if (path_frompotentialpathname(candidate.c_str(), &path, file) != 0)
        return empty();
    // the name stays inside the chosen folder
    if (path == 0 || path != K::folder_id(folder.c_str())) {
        error("snapshot: %s is not inside %s", file, folder.c_str());
        return empty();
    }
    std::string name = file;
    const std::string date = today();
    // For a snapshot named A the tries are "A.kivsnap", "A_" plus the date, then that with "_1",
    // "_2" and so on. Round 1 adds the "_" of the counter; later rounds cut back to it and put the
    // new number there.
    for (int k = 0; k < kMaxNameAttempts; k++) {
        kiv_pathrecord *rec = path_indexlookup(path);
        if (!rec)
            return empty();
        // Checked on each round because the suffixes lengthen the name; the 1 is for the
        // separator.
        if (std::strlen(rec->name) + 1 + name.size() > kSnapshotFullNameMax)
            return empty();
        char full[KIV_PATH_MAX];
        // A nonzero result is taken to mean that no such file exists, so this name is free.
        if (path_joinname(rec->name, name.c_str(), full, 1) != 0)
            return S(name.c_str());
        name.erase(name.rfind('.'));
        if (k == 0) {
            name += "_" + date;
        } else {
            if (k == 1)
                name += "_";
            name.erase(name.rfind('_') + 1);
            name += std::to_string(k);
        }
        name += ".kivsnap";
    }
    return empty();
}

KIV_EXPORT kiv_err snapshotwriter_resolvelocation(kiv_snapshotwriter *w)
{
    if (!w)
        return KIV_ERR_GENERIC;
    // This has to come before the default folder is filled in only in the sense that both steps
    // use the same default, so name and folder agree. A newly chosen name is a file of its own,
    // hence position -1.
    if (!has_text(w->filename)) {
        w->filename = snapshotwriter_uniquefilename(w);
        w->filepos = -1;
        if (!has_text(w->filename))
            return KIV_ERR_GENERIC;
    }
    if (!has_text(w->folder))
        w->folder = snapshotwriter_defaultfolder();
    std::string name = w->filename->name;
    // Only a name with no dot at all gets the suffix: "lead" becomes "lead.kivsnap", while
    // "lead.v2" stays.
    if (name.find('.') == std::string::npos)
        name += ".kivsnap";
    if (name.size() > kSnapshotFileNameMax) {
        error("snapshot: file name too long (%d characters)", int(name.size()));
        return KIV_ERR_GENERIC;
    }
    w->filename = S(name.c_str());
    std::string folder;
    if (!K::native_folder(w->folder->name, folder))
        return KIV_ERR_GENERIC;
    const std::string full = folder + "/" + name;
    if (full.size() > kSnapshotFullNameMax) {
        error("snapshot: file name too long (%d characters)", int(full.size()));
        return KIV_ERR_GENERIC;
    }
    kiv_pathrecord rec{};
    char file[KIV_PATH_MAX];
    // The full path resolves when the file is already there; the folder alone is enough for a file
    // still to be written.
    if (path_idfromfoldername(full.c_str(), &rec, file) == 0 || path_idfromfoldername(folder.c_str(), &rec, file) == 0)
        return KIV_ERR_NONE;
    return KIV_ERR_GENERIC;
}

KIV_EXPORT kiv_err snapshotwriter_write(kiv_snapshotwriter *w)
{
    if (!w || (!w->payload && !w->list)) {
        error("snapshot: nothing to write");
        return KIV_ERR_GENERIC;
    }
    // When the named file may not be overwritten, the old reference is dropped completely and a
    // fresh file is chosen, so the other file stays untouched.
    if (!may_write_own(w)) {
        // a new file of its own in the default folder
        w->folder = empty();
        w->filename = empty();
        w->filepos = -1;
        w->fileid = empty();
        // The folder is set first, because the free name is searched for in the writer's folder.
        w->folder = snapshotwriter_defaultfolder();
        w->filename = snapshotwriter_uniquefilename(w);
    }
    if (!has_text(w->filename) || !has_text(w->folder)) {
        error("snapshot %s: no folder for its file", w->name->name);
        return KIV_ERR_GENERIC;
    }
    // may_write_own lets a missing folder through, and this is where it is reported.
    const short folder = K::folder_id(w->folder->name);
    if (folder == 0) {
        error("snapshot %s: no folder %s", w->name->name, w->folder->name);
        return KIV_ERR_GENERIC;
    }
    // the file holds the payload itself
    const char embed = w->embed;
    // The flag is raised only while the dictionary is built, then put back, so the writer's own
    // setting survives the write.
    w->embed = 1;
    snapshotwriter_build(w);
    w->embed = embed;
    const kiv_err e = dictionary_write(w->result, w->filename->name, folder);
    // The id is taken over only after a successful write. The next write then finds it in the file
    // and overwrites that file instead of starting another.
    if (e == KIV_ERR_NONE)
        if (kiv_dictionary *ref = sub_dictionary(w->result, "fileref"))
            w->fileid = text_of(ref, "snapshotfileid");
    return e;
}

} // extern "C"

// ---- the class, registered on first use ----

kiv_class *snapshotwriter_class()
{
    // Runs once. A failed registration is remembered as null too, so later calls return null and
    // no writer can be made.
    static kiv_class *c = [] {
        snapshot_fileformats_init();
        kiv_class *k = class_new("snapshotwriter", nullptr, kmeth(writer_free), sizeof(W), nullptr, 0);
        if (k && class_register(S("nobox"), k) != 0) {
            class_free(k);
            k = nullptr;
        }
        return k;
    }();
    return c;
}
