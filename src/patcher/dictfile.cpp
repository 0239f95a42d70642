// Dictionary files: JSON text over the kernel's "jsonreader" and "jsonwriter"
// classes, written with CR LF through a temporary file so that a failed save
// never costs the old file; rectangle, point and colour entries; the
// document's "appversion" record.
#include "patcher/patcher_private.h"

#include <initializer_list>
#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_json.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysfile.h>
#include <kiv/kiv_sysmem.h>

#include "containers/json_document.h"
#include "files/file_replace.h"
#include "patcher/doubles.h"

#include <cstring>

namespace {

constexpr kiv_uint32 kTypeJSON = 0x4A534F4E; // 'JSON'

// The loader publishes the document it reads under this symbol.
kiv_symbol *loading_symbol()
{
    // The symbol is looked up once, on the first call. Its "thing" pointer then serves as one
    // process-wide slot, shared by patcher_loadingdocument and jpatcher_setloadingdocument.
    static kiv_symbol *const s = gensym("#LD");
    return s;
}

void *make_by_name(const char *name)
{
    return object_new(psyms().nobox, gensym(name));
}

// object_method returns a pointer-sized value; the methods called through here return an error
// code in it, so 0 means success.
kiv_err as_err(void *r)
{
    return kiv_err(reinterpret_cast<kiv_ptr_int>(r));
}

// A rectangle, point or colour as that many float atoms in an atom array.
template <class T>
kiv_err append_struct(kiv_dictionary *d, kiv_symbol *key, const T *in)
{
    if (!in)
        return KIV_ERR_GENERIC;
    // Four slots are the limit for any type passed here; one with more fields would overrun both v
    // and av.
    double v[4];
    kiv_to_doubles(*in, v);
    kiv_atom av[4];
    for (int i = 0; i < kiv_double_fields<T>(); i++)
        atom_setfloat(av + i, v[i]);
    kiv_atomarray *a = atomarray_new(kiv_double_fields<T>(), av);
    // If the filled array cannot be made, an empty one is stored in its place and the call can
    // still return 0. get_struct later refuses such an entry, as its count of 0 is below the
    // number of fields.
    if (!a)
        a = atomarray_new(0, nullptr);
    if (!a)
        return KIV_ERR_OUT_OF_MEM;
    atomarray_flags(a, KIV_ATOMARRAY_FLAG_FREECHILDREN);
    return dictionary_appendatomarray(d, key, a);
}

// At least as many numbers as the type has fields: 0, else -1 and *out untouched.
template <class T>
kiv_err get_struct(kiv_dictionary *d, kiv_symbol *key, T *out)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // The null tests come first so that the lookup never runs with a null dictionary or key.
    // Surplus atoms are ignored: five numbers read as a four-field type give the first four.
    if (!out || !d || !key || dictionary_getatoms_ext(d, key, 1, &ac, &av) != 0 || ac < kiv_double_fields<T>() ||
        !av)
        return KIV_ERR_GENERIC;
    double v[4];
    for (int i = 0; i < kiv_double_fields<T>(); i++)
        v[i] = atom_getfloat(av + i);
    kiv_from_doubles(v, *out);
    return 0;
}

// The writer's JSON text of a dictionary as a new block, or null.
char *json_text(kiv_dictionary *d, void *writer)
{
    if (as_err(object_method(writer, gensym("writedictionary"), d)) != 0)
        return nullptr;
    // The handle is only borrowed from the writer. Its text is copied because patcher_jsontext
    // frees the writer as soon as this returns.
    kiv_handle h = nullptr;
    object_method(writer, gensym("getoutput"), &h);
    if (!h || !h->data)
        return nullptr;
    size_t n = std::strlen(h->data);
    // One byte more than the length holds the terminator: "{}" has length 2 and takes a block of
    // 3.
    auto *text = static_cast<char *>(sysmem_newptr(kiv_atom_long(n + 1)));
    if (text)
        std::memcpy(text, h->data, n + 1);
    return text;
}

} // namespace

kiv_dictionary *patcher_loadingdocument()
{
    return reinterpret_cast<kiv_dictionary *>(loading_symbol()->thing);
}

extern "C" KIV_EXPORT kiv_dictionary *jpatcher_setloadingdocument(kiv_dictionary *d)
{
    // The old value is fetched before the slot is overwritten, so a caller can put it back after a
    // nested load. Passing null empties the slot.
    kiv_dictionary *previous = patcher_loadingdocument();
    loading_symbol()->thing = reinterpret_cast<kiv_object *>(d);
    return previous;
}

// Writes a document's JSON text (already made) with CR LF, replacing the file.
kiv_err patcher_writetext(const char *text, const char *filename, short path, kiv_replace_stage *stage)
{
    // The length comes from strlen, so text must be non-null and null-terminated.
    return file_write_replacing(filename, path, kTypeJSON, text, std::strlen(text), 1, stage);
}

// The JSON text of a dictionary as a new sysmem block, or null when the
// writer cannot be made or the dictionary cannot be written.
char *patcher_jsontext(kiv_dictionary *d)
{
    void *writer = make_by_name("jsonwriter");
    if (!writer)
        return nullptr;
    char *text = json_text(d, writer);
    // The writer is freed whether or not text was made; the caller releases the text with
    // sysmem_freeptr.
    freeobject(writer);
    return text;
}

namespace {

// The dictionary of a JSON file; document: read for loading it as a patcher
// document (the string values its loading reads as symbols made symbols).
kiv_err read_file(const char *filename, short path, kiv_dictionary **d, bool document)
{
    if (!d)
        return KIV_ERR_GENERIC;
    *d = nullptr;
    kiv_filehandle fh = nullptr;
    // An open that reports no error but yields no handle still counts as a failure.
    if (kiv_err e = path_opensysfile(filename, path, &fh, KIV_PATH_READ_PERM); e != 0 || !fh)
        return e ? e : KIV_ERR_GENERIC;
    kiv_handle h = sysmem_newhandle(0);
    if (h)
        sysfile_readtextfile(fh, h, 0, 0);
    sysfile_close(fh);
    void *reader = make_by_name("jsonreader");
    // Either allocation may have failed alone, so whichever one exists is released before leaving.
    if (!h || !reader) {
        if (h)
            sysmem_freehandle(h);
        if (reader)
            freeobject(reader);
        return KIV_ERR_GENERIC;
    }
    // Both parse calls and the error lookup take the text as a C string, so it needs a terminator.
    sysmem_nullterminatehandle(h);
    kiv_atom result;
    // Starting from a null object lets the test after parsing recognise a parser that succeeded
    // without storing a result.
    atom_setobj(&result, nullptr);
    kiv_err err = document ? kiv::json::parse_document(reader, h->data, &result)
                           : as_err(object_method(reader, gensym("parse"), h->data, &result));
    if (err) {
        char message[KIV_JSON_ERRORSTRING_SIZE];
        // An empty message keeps the output well defined if the reader writes nothing into it.
        message[0] = 0;
        object_method(reader, gensym("errorstring"), h->data, message);
        cpost("dictionary_read error in %s:\n", filename ? filename : "");
        cpost("%s", message);
        // A result of another class is freed and *d stays null while the return value is still 0,
        // so callers must test *d as well as the error.
        cpost("\n");
    } else if (result.type == KIV_A_OBJ && result.w.o) {
        if (object_classname(result.w.o) == psyms().dictionary)
            *d = reinterpret_cast<kiv_dictionary *>(result.w.o);
        else
            freeobject(result.w.o);
    }
    sysmem_freehandle(h);
    freeobject(reader);
    return err;
}

} // namespace

extern "C" KIV_EXPORT kiv_err dictionary_read(const char *filename, short path, kiv_dictionary **d)
{
    return read_file(filename, path, d, false);
}

kiv_err patcher_document_read(const char *filename, short path, kiv_dictionary **d)
{
    return read_file(filename, path, d, true);
}

extern "C" KIV_EXPORT kiv_err dictionary_write(kiv_dictionary *d, const char *filename, short path)
{
    if (!d || !filename)
        return KIV_ERR_GENERIC;
    // The whole text exists before the file is touched, so a dictionary that cannot be turned into
    // JSON leaves the file as it was.
    char *text = patcher_jsontext(d);
    if (!text)
        return KIV_ERR_GENERIC;
    kiv_err err = patcher_writetext(text, filename, path, nullptr);
    sysmem_freeptr(text);
    if (err)
        object_error(nullptr, "error %d writing %s", int(err), filename);
    return err;
}

extern "C" KIV_EXPORT void postdictionary(void *d)
{
    // The argument is an untyped pointer, so it is checked for being a live object before its
    // class name is asked for.
    if (!d || object_isnogood(d) || object_classname(d) != psyms().dictionary)
        return;
    if (char *text = patcher_jsontext(static_cast<kiv_dictionary *>(d))) {
        // The text goes through "%s" so that percent signs in the data are not read as format
        // codes.
        if (text[0])
            post("%s", text);
        sysmem_freeptr(text);
    }
}

extern "C" KIV_EXPORT kiv_err dictionary_appendtrect(kiv_dictionary *d, kiv_symbol *key, const kiv_rect *r)
{
    return append_struct(d, key, r);
}

extern "C" KIV_EXPORT kiv_err dictionary_gettrect(kiv_dictionary *d, kiv_symbol *key, kiv_rect *r)
{
    return get_struct(d, key, r);
}

extern "C" KIV_EXPORT kiv_err dictionary_appendtpt(kiv_dictionary *d, kiv_symbol *key, const kiv_pt *p)
{
    return append_struct(d, key, p);
}

extern "C" KIV_EXPORT kiv_err dictionary_gettpt(kiv_dictionary *d, kiv_symbol *key, kiv_pt *p)
{
    return get_struct(d, key, p);
}

extern "C" KIV_EXPORT kiv_err dictionary_appendjrgba(kiv_dictionary *d, kiv_symbol *key, const kiv_jrgba *c)
{
    return append_struct(d, key, c);
}

extern "C" KIV_EXPORT kiv_err dictionary_getdefjrgba(kiv_dictionary *d, kiv_symbol *key, kiv_jrgba *c,
                                                     const kiv_jrgba *def)
{
    if (!c)
        return KIV_ERR_GENERIC;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // The error is returned even when the default was copied, so callers can tell a stored colour
    // from a fallback. Without a default, *c is left untouched on failure.
    kiv_err e = d && key ? dictionary_getatoms_ext(d, key, 1, &ac, &av) : KIV_ERR_GENERIC;
    if (e == 0) {
        atomstojrgba(ac, av, c);
    } else if (def) {
        *c = *def;
    }
    return e;
}

extern "C" KIV_EXPORT void atomstojrgba(kiv_atom_long ac, const kiv_atom *av, kiv_jrgba *c)
{
    if (!c)
        return;
    // Missing components become 0 and a missing alpha becomes 1: two atoms 0.2 and 0.4 give (0.2,
    // 0.4, 0, 1), and a null av gives opaque black. Unlike get_struct, a short list is accepted.
    c->red = ac >= 1 && av ? atom_getfloat(av) : 0.0;
    c->green = ac >= 2 && av ? atom_getfloat(av + 1) : 0.0;
    c->blue = ac >= 3 && av ? atom_getfloat(av + 2) : 0.0;
    c->alpha = ac >= 4 && av ? atom_getfloat(av + 3) : 1.0;
}

extern "C" KIV_EXPORT void jrgbatoatoms(const kiv_jrgba *c, kiv_atom *av)
{
    if (!c || !av)
        return;
    // The caller must provide room for four atoms.
    atom_setfloat(av, c->red);
    atom_setfloat(av + 1, c->green);
    atom_setfloat(av + 2, c->blue);
    atom_setfloat(av + 3, c->alpha);
}

extern "C" KIV_EXPORT kiv_atom_long jpatcher_dictionary_modernui(kiv_dictionary *d)
{
    // Null stands for the document being loaded; if there is none either, the answer is 1.
    if (!d)
        d = patcher_loadingdocument();
    if (!d)
        return 1;
    void *version = nullptr;
    // Without a nested "appversion" dictionary the lookup uses d itself, so the version record may
    // also be passed directly. A missing entry gives 0.
    kiv_dictionary *where = d;
    if (dictionary_getdictionary(d, psyms().appversion, &version) == 0 && version)
        where = static_cast<kiv_dictionary *>(version);
    kiv_atom_long v = 0;
    return dictionary_getlong(where, psyms().modernui, &v) == 0 ? v : 0;
}

extern "C" KIV_EXPORT kiv_dictionary *jpatcher_legacyappversion(void)
{
    // The caller receives the new dictionary. It holds no modernui entry, so
    // jpatcher_dictionary_modernui returns 0 for it.
    kiv_dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    const PatcherSyms &s = psyms();
    dictionary_appendlong(d, s.major, 5);
    dictionary_appendlong(d, s.minor, 0);
    dictionary_appendlong(d, s.revision, 0);
    dictionary_appendsym(d, s.architecture, s.x86);
    return d;
}
