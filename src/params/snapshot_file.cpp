// What snapshot files share (folder texts of file references, file ids, file
// names, the file type) and the operations on a stored snapshot dictionary:
// embedding, un-embedding and reloading, locating and deleting its file.
#include "params/snapshot.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Turns the file references stored in snapshot dictionaries into folders, path ids and MD5 file
// ids, and changes or deletes the files they name. The helpers up here treat a missing or
// malformed entry as empty text, null or -1, so the later functions test values instead of lookup
// errors. Locating tries the search path first and then the folder in the reference. Deletion
// builds on locating and re-reads the file to compare ids before removing it. Embedding goes
// through a temporary reader, un-embedding through a temporary writer, and both are freed before
// returning.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

bool is_dictionary(void *o)
{
    return o && !object_isnogood(o) && object_classname(o) == S("dictionary");
}

kiv_dictionary *fileref_of(kiv_dictionary *d)
{
    void *sub = nullptr;
    if (!is_dictionary(d) || dictionary_getdictionary(d, S("fileref"), &sub) != 0 || !is_dictionary(sub))
        return nullptr;
    return static_cast<kiv_dictionary *>(sub);
}

std::string text_of(kiv_dictionary *d, const char *key)
{
    const char *t = nullptr;
    if (!d || !dictionary_hasentry(d, S(key)) || dictionary_getstring(d, S(key), &t) != 0 || !t)
        return {};
    return t;
}

// The value -1 means the reference has no position inside a list file; a missing or unreadable
// entry counts the same.
kiv_atom_long position_of(kiv_dictionary *ref)
{
    kiv_atom_long pos = -1;
    if (dictionary_getdeflong(ref, S("filepos"), &pos, -1) != 0)
        pos = -1;
    return pos;
}

// "/a/b//" becomes "/a/b", while "/" alone is kept so that the root folder still has a name.
std::string trimmed(std::string s)
{
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

} // namespace

extern "C" KIV_EXPORT void snapshot_fileformats_init(void)
{
    // Callers run this before each search that filters by snapshot type, so repeated and
    // concurrent calls must define the type a single time.
    static std::once_flag once;
    std::call_once(once, [] {
        kiv_symbol *kind = S("kivsnapshot");
        fileformat_define(".kivsnap", KIV_TYPE_SNAPSHOT, 0, kind, nullptr);
        filekind_define(kind, KIV_TYPE_SNAPSHOT);
    });
}

namespace kiv::snapshots {

bool native_folder(const char *text, std::string &out)
{
    out.clear();
    if (!text || !*text)
        return false;
    const size_t len = std::strlen(text);
    if (len > kSnapshotFullNameMax) {
        error("snapshot: folder name too long (%d characters)", int(len));
        return false;
    }
    if (!std::strpbrk(text, "/\\:")) {
        // a bare name: a folder of the search path, else one in the default
        // folder
        short found = 0;
        // A bare name that the search path does not know falls through to the conversion below.
        kiv_pathrecord *rec = nameinpath(text, &found) == 0 && found != 0 ? path_indexlookup(found) : nullptr;
        if (rec) {
            out = trimmed(rec->name);
            return true;
        }
    }
    char native[KIV_PATH_MAX];
    // The converted name has to start with "/"; a result that is not absolute counts as no folder.
    if (path_nameconform(text, native, KIV_PATH_STYLE_NATIVE, KIV_PATH_TYPE_ABSOLUTE) != 0 || native[0] != '/')
        return false;
    out = trimmed(native);
    return true;
}

short folder_id(const char *text)
{
    std::string native;
    if (!native_folder(text, native))
        return 0;
    kiv_pathrecord rec{};
    char file[KIV_PATH_MAX];
    // A non-empty file part means the name was not taken whole as a folder, so that id is not
    // used.
    if (path_idfromfoldername(native.c_str(), &rec, file) == 0 && rec.id != 0 && file[0] == 0)
        return rec.id;
    // The lookup above may have filled the record, so its name and id are set again before it is
    // searched for and added.
    std::snprintf(rec.name, sizeof rec.name, "%s", native.c_str());
    rec.id = 0;
    if (short id = path_findrecord(&rec))
        return id;
    return path_addrecord(&rec);
}

kiv_symbol *file_id(short folder, const char *filename, kiv_symbol *origin, kiv_atom_long pos)
{
    std::string text;
    char full[KIV_PATH_MAX];
    // Folder 0, or a failed conversion, leaves the bare file name as the first part of the hashed
    // text.
    if (folder != 0 && path_topotentialname(folder, filename ? filename : "", full, 0) == 0)
        text = full;
    else
        text = filename ? filename : "";
    text += origin && origin->name ? origin->name : "";
    text += std::to_string(pos);
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // A failed digest gives the empty symbol, which snapshot_deletefile treats as having no id.
    if (!EVP_Digest(text.data(), text.size(), md, &n, EVP_md5(), nullptr))
        return S("");
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < n; i++) {
        // The high half of the byte comes first: 0xaf gives "af", so the 16 bytes of an MD5 give
        // 32 digits.
        hex += digits[md[i] >> 4];
        hex += digits[md[i] & 15];
    }
    return S(hex.c_str());
}

bool is_snapshot_filename(const char *name)
{
    static const char ext[] = ".kivsnap";
    const size_t extlen = sizeof ext - 1;
    if (!name || name[0] == '.' || name[0] == 0)
        return false;
    const size_t len = std::strlen(name);
    // The extension has 8 characters and is compared with case: "a.kivsnap" passes, "a.KIVSNAP"
    // does not.
    if (len > kSnapshotNameMax || len <= extlen || std::strcmp(name + len - extlen, ext) != 0)
        return false;
    for (const char *p = name; *p; p++) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fail the control
        // character test below without this cast.
        const auto c = static_cast<unsigned char>(*p);
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

} // namespace kiv::snapshots

extern "C" {

KIV_EXPORT kiv_err snapshot_locatefile(kiv_dictionary *d, kiv_symbol **filename, short *path)
{
    // Both results are cleared before the first return, so a failed call leaves the empty symbol
    // and 0. Either pointer may be null.
    if (filename)
        *filename = S("");
    if (path)
        *path = 0;
    kiv_dictionary *ref = fileref_of(d);
    const std::string name = text_of(ref, "filename");
    if (name.empty())
        return KIV_ERR_GENERIC;
    if (name.size() > kSnapshotNameMax) {
        error("snapshot: file name too long (%d characters)", int(name.size()));
        return KIV_ERR_GENERIC;
    }
    snapshot_fileformats_init();
    char buf[KIV_FILENAME_MAX];
    std::memcpy(buf, name.c_str(), name.size() + 1);
    path_name_fixencoding(buf);
    const kiv_uint32 type = KIV_TYPE_SNAPSHOT;
    kiv_uint32 found = 0;
    short where = 0;
    if (locatefile_extended(buf, &where, &found, &type, 1) != 0 || where == 0) {
        // the folder the reference names
        std::string folder;
        // The search was given this buffer to write to, so the name is copied and fixed again
        // before the folder is tried.
        std::memcpy(buf, name.c_str(), name.size() + 1);
        path_name_fixencoding(buf);
        if (!kiv::snapshots::native_folder(text_of(ref, "filepath").c_str(), folder) ||
            folder.size() + 1 + std::strlen(buf) > kSnapshotFullNameMax)
            return KIV_ERR_GENERIC;
        const std::string full = folder + "/" + buf;
        if (!path_fileexists_native(full.c_str()) || path_name_isfolder(full.c_str()))
            return KIV_ERR_GENERIC;
        kiv_pathrecord rec{};
        char file[KIV_PATH_MAX];
        // Splits the full name into a path id and a file name; a file part that would not fit the
        // buffer is refused.
        if (path_idfromfoldername(full.c_str(), &rec, file) != 0 || rec.id == 0 || std::strlen(file) >= sizeof buf)
            return KIV_ERR_GENERIC;
        std::memcpy(buf, file, std::strlen(file) + 1);
        where = rec.id;
    }
    if (filename)
        *filename = S(buf);
    if (path)
        *path = where;
    return KIV_ERR_NONE;
}

KIV_EXPORT kiv_err snapshot_deletefile(kiv_dictionary *d)
{
    kiv_dictionary *ref = fileref_of(d);
    const std::string id = text_of(ref, "snapshotfileid");
    // an entry of a list file never deletes the list
    if (!ref || position_of(ref) != -1 || id.empty())
        return KIV_ERR_GENERIC;
    kiv_symbol *name = nullptr;
    short path = 0;
    // The located name is checked, not the one in the reference, because the located one is what
    // gets deleted.
    if (snapshot_locatefile(d, &name, &path) != 0 || !kiv::snapshots::is_snapshot_filename(name->name))
        return KIV_ERR_GENERIC;
    kiv_snapshotreader *r = snapshotreader_from_file(name->name, path);
    if (!r)
        return KIV_ERR_GENERIC;
    // The file's own reference must carry the same id and no list position; another snapshot's
    // file with the same name is left alone.
    kiv_dictionary *own = fileref_of(r->dict);
    const bool same = own && position_of(own) == -1 && text_of(own, "snapshotfileid") == id;
    // The comparison is finished before this, since the reference belongs to the reader's
    // dictionary. A file that could not be parsed has no dictionary and ends as not the same.
    object_free(r);
    if (!same)
        return KIV_ERR_GENERIC;
    return path_deletefile(name->name, path) == 0 ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

KIV_EXPORT kiv_err snapshot_setembed(kiv_dictionary *d, kiv_atom_long mode)
{
    if (!is_dictionary(d) || mode < 0 || mode > 2)
        return KIV_ERR_GENERIC;
    kiv_atom_long was = 0;
    if (dictionary_getdeflong(d, S("embed"), &was, 0) != 0)
        was = 0;
    // The flag changes before any file work, so each later failure of mode 1 has to put 1 back.
    // Mode 2 leaves it as it was.
    if (mode == 0 || mode == 1)
        dictionary_appendlong(d, S("embed"), mode == 0 ? 1 : 0);
    if (mode == 1) {
        if (!was)
            return KIV_ERR_NONE;
        kiv_snapshotwriter *w = snapshotwriter_from_snapshot(d);
        if (!w) {
            dictionary_appendlong(d, S("embed"), 1);
            return KIV_ERR_GENERIC;
        }
        snapshotwriter_resolvelocation(w);
        if (snapshotwriter_write(w) != 0) {
            // the payload stays where it is
            dictionary_appendlong(d, S("embed"), 1);
            std::string folder;
            // The result can be ignored: an unresolved folder leaves the text empty and only
            // shortens the message.
            kiv::snapshots::native_folder(w->folder->name, folder);
            error("snapshot %s: could not write %s/%s, it stays embedded", w->name->name, folder.c_str(),
                  w->filename->name);
            object_free(w);
            return KIV_ERR_GENERIC;
        }
        // the file's reference replaces the one the snapshot had
        if (kiv_dictionary *written = fileref_of(w->result))
            dictionary_appenddictionary(d, S("fileref"), dictionary_clone(written));
        object_free(w);
        // The embedded data goes only after the write has succeeded; until then it may be the only
        // copy.
        dictionary_deleteentry(d, S("snapshot"));
        dictionary_deleteentry(d, S("snapshotlist"));
        return KIV_ERR_NONE;
    }
    if (mode == 0 && was)
        return KIV_ERR_NONE;
    // The reader works on a clone of the dictionary, so the snapshot can be changed below while
    // its payload comes from elsewhere.
    kiv_snapshotreader *r = snapshotreader_from_dictionary(d);
    if (!r)
        return KIV_ERR_GENERIC;
    kiv_dictionary *payload = nullptr, *list = nullptr;
    // Both calls set their result to null on failure, so the error codes are not needed. The
    // results are copies and outlive the reader.
    snapshotreader_getpayload(r, &payload);
    snapshotreader_getlist(r, &list);
    object_free(r);
    if (payload)
        dictionary_appenddictionary(d, S("snapshot"), payload);
    if (list)
        dictionary_appenddictionary(d, S("snapshotlist"), list);
    // One of the two is enough: a snapshot may have a payload without a list, or a list without a
    // payload.
    return payload || list ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

} // extern "C"
