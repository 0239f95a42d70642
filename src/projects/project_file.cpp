// The project file's dictionary: the writer (the project as a dictionary in
// the file's key order) and the reader (a dictionary applied to a project).
#include "projects/project.h"
#include "projects/project_seams.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_base64.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "files/files_shared.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

namespace {

// Turns a project into a dictionary and applies such a dictionary back to a project.
// project_serialize appends its keys in a set order and sends items and search path entries
// through one PathWriter, so a folder's texts are worked out once for both. project_deserialize
// goes by steps that lean on each other: the name comes first because later warnings print it, and
// the search path is rebuilt before read_contents locates the items. Times are milliseconds in the
// project and seconds shifted by k1904 in the dictionary, and to_1904 and from_1904 convert
// between them.
constexpr kiv_atom_long k1904 = 2082844800;

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// The keys the writer puts in every item, made once.
struct Keys {
    kiv_symbol *kind = gensym("kind"), *local = gensym("local"), *toplevel = gensym("toplevel");
    kiv_symbol *singleton = gensym("singleton"), *bootpath = gensym("bootpath");
    kiv_symbol *relative = gensym("projectrelativepath"), *file = gensym("file");
    kiv_symbol *patcher = gensym("patcher"), *helpfile = gensym("helpfile");
};

// The static is built on the first call, so the gensym calls in Keys run on first use and not
// while the program loads.
const Keys &keys()
{
    static const Keys k;
    return k;
}

// A folder's boot path and its path from the project folder ("" when none),
// worked out once per dictionary written.
struct FolderTexts {
    // rel is filled only when boot is, so an empty boot means that neither key can be written.
    std::string boot, rel;
};

// The division drops the milliseconds: with an offset of 0, 5999 becomes 5 + 2082844800 =
// 2082844805, and from_1904 gives back 5000. The two undo each other to the second as long as
// project_gmtoffset() returns the same value for both.
kiv_atom_long to_1904(kiv_atom_long ms)
{
    return ms / 1000 - project_gmtoffset() + k1904;
}

kiv_atom_long from_1904(kiv_atom_long s)
{
    return (s - k1904 + project_gmtoffset()) * 1000;
}

// The absolute folder of a path id, conformed as the file keeps it.
std::string bootpath_of(short path)
{
    std::string folder = kiv::files::folder_of(path);
    // Id 0, a folder without a name and a failed conform all give the empty string, which the
    // callers take as "no boot path".
    if (path == 0 || folder.empty())
        return {};
    char out[KIV_PATH_MAX];
    if (path_nameconform(folder.c_str(), out, KIV_PATH_STYLE_KIV, KIV_PATH_TYPE_TRYALL) != 0)
        return {};
    return out;
}

// True for a path that starts with "osl:/", the letters in either case: "OSL:/x" matches, "osl:"
// is too short. The size test comes first so that the five characters can be read, and the casts
// are needed because tolower is undefined for negative char values.
bool is_osl(const std::string &boot)
{
    return boot.size() >= 5 && std::tolower(static_cast<unsigned char>(boot[0])) == 'o' &&
           std::tolower(static_cast<unsigned char>(boot[1])) == 's' &&
           std::tolower(static_cast<unsigned char>(boot[2])) == 'l' && boot.compare(3, 2, ":/") == 0;
}

// "bootpath" and, where it can be made, "projectrelativepath" of a folder.
class PathWriter {
public:
    explicit PathWriter(t_project *x)
    {
        // Without a project folder m_base stays empty, and texts() then makes no relative path for
        // any folder.
        if (short own = project_getprojectfolder(x))
            m_base = kiv::files::folder_of(own);
    }
    const FolderTexts &texts(short path)
    {
        // Failures are cached too, as empty texts, so a folder that can't be conformed is not
        // tried again.
        auto it = m_cache.find(path);
        if (it != m_cache.end())
            return it->second;
        FolderTexts t;
        t.boot = bootpath_of(path);
        std::string target = kiv::files::folder_of(path);
        char rel[KIV_PATH_MAX];
        // A relative path needs a boot path, a project folder and a target folder, and is not made
        // for "osl:/" paths. When it can't be resolved, rel stays empty and the boot path is still
        // written alone.
        if (!t.boot.empty() && !m_base.empty() && !target.empty() && !is_osl(t.boot) &&
            project_resolverelativepath(m_base.c_str(), target.c_str(), rel) == 0)
            t.rel = rel;
        // The returned reference stays valid while more folders are added, since an unordered_map
        // does not move its elements when it grows.
        return m_cache.emplace(path, std::move(t)).first->second;
    }
    void write(kiv_dictionary *d, short path)
    {
        const FolderTexts &t = texts(path);
        // With no boot path nothing is appended, so a singleton dictionary can end up empty.
        // read_item accepts that and leaves the folder at 0.
        if (t.boot.empty())
            return;
        dictionary_appendstring(d, keys().bootpath, t.boot.c_str());
        if (!t.rel.empty())
            dictionary_appendstring(d, keys().relative, t.rel.c_str());
    }

private:
    std::string m_base;
    std::unordered_map<short, FolderTexts> m_cache;
};

// The folder a boot path names, 0 when it is not on disk.
short folder_of_boot(const char *boot)
{
    if (!boot || !boot[0])
        return 0;
    char native[KIV_PATH_MAX], file[KIV_PATH_MAX];
    if (path_nameconform(boot, native, KIV_PATH_STYLE_NATIVE, KIV_PATH_TYPE_ABSOLUTE) != 0)
        return 0;
    kiv_pathrecord rec;
    // A file part left over means the text named more than a folder, and it is refused like a
    // failed look-up.
    if (path_idfromfoldername(native, &rec, file) != 0 || file[0])
        return 0;
    // A record without an id is registered first, and the id comes from that call.
    return rec.id ? rec.id : path_addrecord(&rec);
}

kiv_dictionary *write_contents(t_project *x, bool forexport, PathWriter &paths)
{
    const Keys &k = keys();
    kiv_dictionary *contents = dictionary_new();
    int count = 0;
    // The categories and x->items run in parallel: cats[c] names the list in x->items[c], so both
    // must keep the same order.
    const project_category *cats = project_categories(&count);
    for (int c = 0; c < count; c++) {
        const std::vector<project_item *> &list = x->items[c];
        // Only a category with no items at all is left out. One whose items are all skipped below
        // is still written, as an empty dictionary.
        if (list.empty())
            continue;
        kiv_dictionary *cat = dictionary_new();
        for (project_item *item : list) {
            // Only items marked explicit are written. Those whose folder is kProjectNoFolder are
            // left out, and an export also drops the top-level ones.
            if (!item->explicit_ || item->folder == kProjectNoFolder || (forexport && item->toplevel))
                continue;
            kiv_dictionary *d = dictionary_new();
            dictionary_appendsym(d, k.kind, item->kind ? item->kind : k.file);
            // The two flags are written only when set. read_item starts both at 0, so a missing
            // key reads back as off.
            if (item->local)
                dictionary_appendlong(d, k.local, 1);
            if (item->toplevel)
                dictionary_appendlong(d, k.toplevel, 1);
            // The singleton holds the item's own folder, and a folder of 0 writes none.
            if (item->folder) {
                kiv_dictionary *single = dictionary_new();
                paths.write(single, item->folder);
                dictionary_appenddictionary(d, k.singleton, single);
            }
            dictionary_appenddictionary(cat, item->name, d);
        }
        dictionary_appenddictionary(contents, cats[c].name, cat);
    }
    return contents;
}

kiv_dictionary *write_searchpath(t_project *x, PathWriter &paths)
{
    kiv_dictionary *sp = dictionary_new();
    int n = 0;
    // Folders are compared with this by pointer, which works because gensym gives one symbol for
    // one text.
    kiv_symbol *none = S("<none>");
    for (project_pathentry *e : *x->searchpath) {
        if (e->fixed || !e->folder || e->folder == none)
            continue;
        kiv_dictionary *d = dictionary_new();
        // A path id with a boot path is preferred, as it can also give the relative path.
        // Otherwise the entry's folder text is conformed and kept, so an entry without a usable id
        // is not lost. If that fails too, the entry still goes out with its label and flags.
        if (e->path && !paths.texts(e->path).boot.empty()) {
            paths.write(d, e->path);
        } else if (e->folder->name[0]) {
            char out[KIV_PATH_MAX];
            if (path_nameconform(e->folder->name, out, KIV_PATH_STYLE_KIV, KIV_PATH_TYPE_TRYALL) == 0 && out[0])
                dictionary_appendstring(d, keys().bootpath, out);
        }
        dictionary_appendsym(d, S("label"), e->label ? e->label : S(""));
        dictionary_appendlong(d, S("recursive"), e->recursive ? 1 : 0);
        dictionary_appendlong(d, S("enabled"), e->enabled ? 1 : 0);
        // n counts written entries, not list positions: with three entries and the middle one
        // fixed, the keys are "0" and "1".
        dictionary_appenddictionary(sp, S(std::to_string(n++).c_str()), d);
    }
    return sp;
}

// Copies the rectangle of the window's first view into x->viewrect, so writing a project also
// updates it. Without a live window patcher, a view or four values, the stored rectangle stays and
// is what gets written.
void read_viewrect(t_project *x)
{
    if (!x->windowpatcher || object_isnogood(x->windowpatcher))
        return;
    void *view = jpatcher_get_firstview(x->windowpatcher);
    if (!view)
        return;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (object_attr_getvalueof(view, S("rect"), &ac, &av) == 0 && ac >= 4)
        for (int i = 0; i < 4; i++)
            x->viewrect[i] = double(atom_getlong(av + i));
    sysmem_freeptr(av);
}

void append_number(kiv_atom *a, double v)
{
    // Whole numbers become integers, the rest floats: 120.0 is written as 120, 120.5 as 120.5. The
    // finite test and the 1e15 limit keep the cast in range, since converting NaN or a huge double
    // to an integer is undefined.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
        atom_setlong(a, kiv_atom_long(v));
    else
        atom_setfloat(a, v);
}

// A name in NFC when it holds bytes of 128 or more.
std::string normalised(const char *s)
{
    char buf[KIV_PATH_MAX];
    // The copy is cut to KIV_PATH_MAX - 1 bytes to leave room for the terminator, and
    // path_name_fixencoding then changes the buffer in place.
    size_t n = std::min(std::strlen(s), size_t(KIV_PATH_MAX - 1));
    std::memcpy(buf, s, n);
    buf[n] = '\0';
    path_name_fixencoding(buf);
    return buf;
}

// A missing key returns false and leaves *out alone, so the project keeps its value and the caller
// can pick a default. Any non-zero number is stored as 1.
bool get_flag(kiv_dictionary *d, const char *key, char *out)
{
    kiv_atom_long v = 0;
    if (dictionary_getlong(d, S(key), &v) != 0)
        return false;
    *out = v ? 1 : 0;
    return true;
}

void read_name(t_project *x, kiv_dictionary *d)
{
    if (project_isdevice(x)) {
        // A device takes its name from the patcher's "##devicename##" symbol. When that is missing
        // or empty, x->name stays as it was and a warning is posted.
        kiv_symbol *dn = nullptr;
        if (object_obex_lookupsym(x->devicepatcher, S("##devicename##"), &dn) == 0 && dn && dn->name[0])
            x->name = dn;
        else
            post_warning("missing device name");
    } else {
        // The name is looked for as a string, then as a symbol. Both forms are normalised so that
        // the pointer comparison below does not take a different encoding of the same name for a
        // rename.
        kiv_symbol *stored = nullptr;
        const char *text = nullptr;
        if (dictionary_getstring(d, S("name"), &text) == 0 && text)
            stored = S(normalised(text).c_str());
        else if (dictionary_getsym(d, S("name"), &stored) == 0 && stored)
            stored = S(normalised(stored->name).c_str());
        // The stored name is only compared and never assigned: x->name wins, and a difference
        // gives no more than a warning.
        if (stored && stored->name[0] && x->name && x->name->name[0] && stored != x->name)
            post_warning("project '%s' has been renamed to '%s'", stored->name, x->name->name);
    }
    if (!x->name || !x->name->name[0])
        post_warning("project has invalid name (project_deserialize()): what went wrong?");
}

void read_cover(t_project *x, kiv_dictionary *d)
{
    const char *text = nullptr;
    // A missing key, or an empty text further down, returns early and leaves the present cover
    // alone. Text that is there but can't be decoded goes on to the call with null and 0 instead.
    if (dictionary_getstring(d, S("coverimage"), &text) != 0 || !text) {
        kiv_symbol *s = nullptr;
        if (dictionary_getsym(d, S("coverimage"), &s) != 0 || !s)
            return;
        text = s->name;
    }
    if (!text[0])
        return;
    unsigned char *bytes = nullptr;
    kiv_atom_long n = 0;
    // Tells the decoder whether the text is broken into lines, judged by a newline anywhere in it.
    const kiv_atom_long lines = std::strchr(text, '\n') ? 1 : 0;
    if (base64_decode(text, kiv_atom_long(std::strlen(text)), &bytes, &n, lines) == 0 && bytes && n > 0)
        project_setcoverimagefromdata(x, bytes, n);
    else
        project_setcoverimagefromdata(x, nullptr, 0);
    sysmem_freeptr(bytes);
}

// Folders named by boot path, looked up once per dictionary read.
using BootFolders = std::unordered_map<std::string, short>;

void read_item(t_project *x, kiv_symbol *key, kiv_dictionary *d, BootFolders &boots)
{
    const Keys &k = keys();
    std::string name = normalised(key->name);
    if (!project_itemname_ok(name.c_str())) {
        error("project: error adding dataspec for %s (invalid data type)", name.c_str());
        return;
    }
    kiv_atom_long local = 0, toplevel = 0;
    kiv_symbol *kind = nullptr;
    short folder = 0;
    // d is null when the entry's value is not a dictionary. The item is then still made from its
    // name alone, with no kind, no folder and both flags off.
    if (d) {
        dictionary_getlong(d, k.local, &local);
        dictionary_getlong(d, k.toplevel, &toplevel);
        dictionary_getsym(d, k.kind, &kind);
        void *single = nullptr;
        if (dictionary_getdictionary(d, k.singleton, &single) == 0 && single) {
            auto *sd = static_cast<kiv_dictionary *>(single);
            const char *boot = nullptr;
            if (dictionary_getstring(sd, k.bootpath, &boot) == 0 && boot) {
                // The map is keyed by the text as stored, before normalising. A folder that was
                // not found is kept as 0, so many items in one absent folder cost a single disk
                // look-up.
                auto [it, fresh] = boots.try_emplace(boot, short(0));
                if (fresh)
                    it->second = folder_of_boot(normalised(boot).c_str());
                folder = it->second;
            }
            const char *rel = nullptr;
            short own = project_getprojectfolder(x);
            // The relative path is tried only when the boot path gave no folder, for instance
            // after the project was moved together with its files.
            if (!folder && own && dictionary_getstring(sd, k.relative, &rel) == 0 && rel) {
                short found = 0;
                if (project_pathfromrelative(own, rel, nullptr, &found, 0) == 0)
                    folder = found;
            }
        }
    }
    kiv_symbol *sym = S(name.c_str());
    if (project_item *old = project_finditem_named(x, sym->name)) {
        // An item of that name which is not missing is kept: it becomes explicit and takes the two
        // flags, while the kind and folder just read are dropped.
        if (!old->missing) {
            old->explicit_ = 1;
            old->local = local ? 1 : 0;
            old->toplevel = toplevel ? 1 : 0;
            return;
        }
        // The callback answers 1 for the missing item passed as arg and 0 for the others. This
        // walk has to come before the new item of the same name is added.
        project_foreachitem(
            x,
            [](t_project *, project_item *item, const project_category *, void *arg) -> kiv_atom_long {
                return item == arg ? 1 : 0;
            },
            old);
    }
    project_item *item = project_item_new(sym, kind, local ? 1 : 0, toplevel ? 1 : 0, folder);
    if (!item)
        return;
    project_item_locate_seam(x, item);
    if (project_additem(x, item) != 0) {
        error("project: error adding dataspec for %s (invalid data type)", name.c_str());
        // An item that was not added still belongs to this method, so it is freed here.
        project_item_free(nullptr, item);
        return;
    }
    // This tests item->kind and not the local kind, which stays null when the dictionary names
    // none.
    if (!x->noautoopen && item->toplevel && (item->kind == k.patcher || item->kind == k.helpfile))
        project_openitem_deferred(x, item);
}

void read_contents(t_project *x, kiv_dictionary *contents)
{
    kiv_atom_long n = 0;
    // This local hides the keys() function for the rest of the method.
    kiv_symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(contents, &n, &keys) != 0)
        return;
    // Shared by all categories, so a folder used in several of them is looked up once.
    BootFolders boots;
    for (kiv_atom_long i = 0; i < n; i++) {
        std::string lower = keys[i]->name;
        for (char &c : lower)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        // The lowered name serves only this check. An unknown category gets a warning, but its
        // items are still read, because read_item is not told which category they came from.
        if (!project_category_byname(S(lower.c_str())))
            post_warning("invalid category %s in project %s", keys[i]->name, x->name ? x->name->name : "");
        void *cat = nullptr;
        if (dictionary_getdictionary(contents, keys[i], &cat) != 0 || !cat)
            continue;
        auto *cd = static_cast<kiv_dictionary *>(cat);
        kiv_atom_long m = 0;
        kiv_symbol **items = nullptr;
        if (dictionary_getkeys_ordered(cd, &m, &items) != 0)
            continue;
        for (kiv_atom_long j = 0; j < m; j++) {
            // Declared inside the loop so that it is null again for each key. A failed look-up
            // then passes null on to read_item.
            void *item = nullptr;
            dictionary_getdictionary(cd, items[j], &item);
            read_item(x, items[j], static_cast<kiv_dictionary *>(item), boots);
        }
        dictionary_freekeys(cd, m, items);
    }
    dictionary_freekeys(contents, n, keys);
}

} // namespace

// forexport changes only which items write_contents lets through. Keys are appended in the order
// they should have in the file, so moving a line here changes the output.
extern "C" KIV_EXPORT kiv_dictionary *project_serialize(t_project *x, kiv_atom_long forexport)
{
    if (!x)
        return nullptr;
    kiv_dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    // A device gets no "name" key, in step with read_name, which asks its patcher instead.
    if (!project_isdevice(x))
        dictionary_appendsym(d, S("name"), x->name ? x->name : S(""));
    dictionary_appendlong(d, S("version"), 1);
    dictionary_appendlong(d, S("creationdate"), to_1904(x->creationdate));
    dictionary_appendlong(d, S("modificationdate"), to_1904(x->modificationdate));
    // Has to run before the rectangle is turned into atoms, or the position from the last read or
    // write would be stored.
    read_viewrect(x);
    kiv_atom rect[4];
    for (int i = 0; i < 4; i++)
        append_number(rect + i, x->viewrect[i]);
    dictionary_appendatoms(d, S("viewrect"), 4, rect);
    dictionary_appendlong(d, S("autoorganize"), x->autoorganize ? 1 : 0);
    dictionary_appendlong(d, S("hideprojectwindow"), x->hideprojectwindow ? 1 : 0);
    dictionary_appendlong(d, S("showdependencies"), x->showdependencies ? 1 : 0);
    dictionary_appendlong(d, S("autolocalize"), x->autolocalize ? 1 : 0);
    if (x->browsertext && x->browsertext->name[0])
        dictionary_appendsym(d, S("browsertext"), x->browsertext);
    PathWriter paths(x);
    dictionary_appenddictionary(d, S("contents"), write_contents(x, forexport != 0, paths));
    dictionary_appenddictionary(d, S("layout"), dictionary_new());
    dictionary_appenddictionary(d, S("searchpath"), write_searchpath(x, paths));
    dictionary_appendlong(d, S("detailsvisible"), x->detailsvisible ? 1 : 0);
    dictionary_appendlong(d, S("akvdtype"), kiv_atom_long(x->akvdtype));
    dictionary_appendlong(d, S("readonly"), x->readonly ? 1 : 0);
    dictionary_appendlong(d, S("devpathtype"), x->devpathtype);
    dictionary_appendsym(d, S("devpath"), x->devpath ? x->devpath : S(""));
    dictionary_appendlong(d, S("sortmode"), x->sortmode);
    if (x->coverimage) {
        void *png = nullptr;
        kiv_atom_long n = 0;
        project_writecoverimagetodata(x, &png, &n);
        char *text = nullptr;
        kiv_atom_long length = 0;
        // The key is left out when the image gives no data or the encoding gives no text. Both
        // buffers are released here whichever way it goes.
        if (png && n > 0 && base64_encode(static_cast<const unsigned char *>(png), n, &text, &length) == 0 && text &&
            text[0])
            dictionary_appendstring(d, S("coverimage"), text);
        sysmem_freeptr(text);
        sysmem_freeptr(png);
    }
    return d;
}

extern "C" KIV_EXPORT void project_deserialize(t_project *x, kiv_dictionary *d)
{
    if (!x || !d)
        return;
    read_name(x, d);
    kiv_atom_long v = 0;
    // A newer version number only warns, and reading goes on with the keys known here.
    if (dictionary_getlong(d, S("version"), &v) == 0 && v > 1)
        post_warning("project %s created with a newer version of Kiv", x->name ? x->name->name : "");
    if (dictionary_getlong(d, S("creationdate"), &v) == 0)
        x->creationdate = from_1904(v);
    if (dictionary_getlong(d, S("modificationdate"), &v) == 0)
        x->modificationdate = from_1904(v);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (dictionary_getatoms(d, S("viewrect"), &ac, &av) == 0 && av && ac >= 4)
        for (int i = 0; i < 4; i++)
            x->viewrect[i] = atom_getfloat(av + i);
    get_flag(d, "preferlocal", &x->preferlocal);
    get_flag(d, "hideprojectwindow", &x->hideprojectwindow);
    get_flag(d, "showdependencies", &x->showdependencies);
    get_flag(d, "autolocalize", &x->autolocalize);
    get_flag(d, "detailsvisible", &x->detailsvisible);
    kiv_symbol *s = nullptr;
    // Unlike the flags above, a missing "browsertext" or "akvdtype" does not keep the old value:
    // they become the empty symbol and 0.
    x->browsertext = dictionary_getsym(d, S("browsertext"), &s) == 0 && s ? s : S("");
    x->akvdtype = dictionary_getlong(d, S("akvdtype"), &v) == 0 ? kiv_uint32(v) : 0;
    read_cover(x, d);
    // A dictionary without "readonly" makes the project read-only.
    if (!get_flag(d, "readonly", &x->readonly))
        x->readonly = 1;
    kiv_atom_long devtype = 0;
    dictionary_getlong(d, S("devpathtype"), &devtype);
    kiv_symbol *devpath = nullptr;
    if (dictionary_getsym(d, S("devpath"), &devpath) != 0 || !devpath)
        devpath = S("");
    project_devpath_seam(x, devtype, devpath);
    // Only devices keep the two device path attributes enabled, though the values read are passed
    // on for every kind of project.
    if (!project_isdevice(x)) {
        object_attr_setdisabled(x, S("devpathtype"), 1);
        object_attr_setdisabled(x, S("devpath"), 1);
    }
    // x->folder is replaced only by a non-zero id, so a project without a known folder keeps what
    // it had.
    if (short folder = project_getprojectfolder(x))
        x->folder = folder;
    char organize = 0;
    // Without the key, both fields and the watchers stay as they are. With it, 1 starts organizing
    // and 0 stops the watchers.
    if (get_flag(d, "autoorganize", &organize)) {
        x->autoorganize = x->savedautoorganize = organize;
        if (organize)
            project_organize_seam(x, true);
        else
            project_stopwatchers_seam(x);
    }
    // The list holds plain pointers, so the entries must be freed before clear() drops them.
    for (project_pathentry *e : *x->searchpath)
        sysmem_freeptr(e);
    x->searchpath->clear();
    void *sp = nullptr;
    if (dictionary_getdictionary(d, S("searchpath"), &sp) == 0 && sp)
        project_readsearchpath(x, static_cast<kiv_dictionary *>(sp));
    // Called even when the dictionary has no search path, as the list was emptied above in either
    // case.
    project_setownfolderentry(x);
    void *contents = nullptr;
    if (dictionary_getdictionary(d, S("contents"), &contents) == 0 && contents)
        read_contents(x, static_cast<kiv_dictionary *>(contents));
    if (dictionary_getlong(d, S("sortmode"), &v) == 0)
        x->sortmode = v;
}
