// The receiver's document messages: patcher files opened and closed under a
// name, front documents and their highlighted boxes, views exported as
// images, device files written and opened, folders of patchers turned into
// snippets, the warning for newer documents, reference pages, web
// addresses, files shown in the file browser and files of the path cache.
//
// Handlers that open documents, windows or other programs run on the main
// thread and queue themselves there from any other; the front-document table
// is kept on the main thread.
#include "app/receiver/receiver_private.h"
#include "app/receiver/receiver_seams.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_fileload.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_patchertraversal.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysfile.h>

#include "files/file_replace.h"
#include "kernel/builtin.h"
#include "patcherview/patcherview_init.h"
#include "platform/posix_folders.h"
#include "platform/posix_launch.h"
#include "projects/project.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

using namespace kiv::app;

namespace {

kiv_symbol *sym(const char *t)
{
    return gensym(t);
}

// The maker's address that ends the warning about newer documents.
const char kMakerAddress[] = "https://kiv.example.org/download";

// ---- opening and closing patcher files ----

// The front documents: a name to the patcher "openfilefront" opened for it.
struct FrontTable {
    std::mutex lock;
    std::unordered_map<kiv_symbol *, void *> docs;
    bool made = false;
};

FrontTable &fronts()
{
    static auto *t = new FrontTable; // lives for the process
    return *t;
}

void *front_lookup(kiv_symbol *name)
{
    FrontTable &t = fronts();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.docs.find(name);
    return it == t.docs.end() ? nullptr : it->second;
}

void openfile_worker(void *, kiv_symbol *name, short ac, kiv_atom *av)
{
    kiv_symbol *file = ac > 0 ? atom_namesym(&av[0]) : sym("");
    short path = ac > 1 ? short(atom_getlong(&av[1])) : 0;
    if (!name)
        return;
    if (name->thing) {
        error("openfile: %s: symbol in use", name->name);
        return;
    }
    char buf[KIV_PATH_MAX];
    std::snprintf(buf, sizeof buf, "%s", file->name);
    if (path == 0) {
        const kiv_uint32 types[] = {KIV_TYPE_KIVB, KIV_TYPE_TEXT, KIV_TYPE_JSON, KIV_TYPE_PROJECT,
                                    KIV_FOURCC('k', 'Z', 'i', 'p')};
        kiv_uint32 type = 0;
        if (locatefile_extended(buf, &path, &type, types, 5) != 0) {
            error("openfile: %s: file not found", buf);
            return;
        }
        if (type == KIV_TYPE_PROJECT) {
            project_open(buf, path);
            return;
        }
        if (type == KIV_FOURCC('k', 'Z', 'i', 'p')) {
            receiver_document_open_seam(buf, path);
            return;
        }
    }
    if (void *doc = fileload_internal(buf, path, 0, 0)) {
        object_method(doc, sym("front"));
        name->thing = static_cast<kiv_object *>(doc);
    }
}

void *m_openfile(kiv_app *x, kiv_symbol *name, kiv_symbol *file, kiv_atom_long path)
{
    kiv_atom av[2];
    atom_setsym(&av[0], file);
    atom_setlong(&av[1], path);
    if (on_main_thread(x, openfile_worker, name, 2, av))
        openfile_worker(x, name, 2, av);
    return nullptr;
}

void *m_openfilefront(kiv_app *x, kiv_symbol *name, kiv_symbol *file, kiv_atom_long path)
{
    if (void *doc = front_lookup(name)) {
        object_method(doc, sym("vis"));
        return nullptr;
    }
    m_openfile(x, name, file, path);
    void *doc = name->thing;
    if (!doc)
        return nullptr;
    {
        FrontTable &t = fronts();
        std::lock_guard<std::mutex> g(t.lock);
        t.made = true;
        t.docs[name] = doc;
    }
    object_addattr_parse(doc, "openfrontname", sym("symbol"), KIV_ATTR_SET_OPAQUE_USER, "");
    object_attr_setsym(doc, sym("openfrontname"), name);
    if (object_attach_byptr(x, doc) != 0) {
        object_register(sym("nobox"), symbol_unique(), doc);
        object_attach_byptr(x, doc);
    }
    name->thing = nullptr;
    return nullptr;
}

void *m_closefile(kiv_app *, kiv_symbol *name)
{
    void *doc = name->thing;
    if (!doc || !ispatcher(doc)) {
        error("closefile: no patcher associated with %s", name->name);
        return nullptr;
    }
    object_method(doc, sym("clean"));
    name->thing = nullptr;
    freeobject(doc);
    return nullptr;
}

void *m_notify(kiv_app *x, kiv_symbol *, kiv_symbol *msg, void *sender, void *data)
{
    if (msg == sym("free")) {
        kiv_symbol *name = sender ? object_attr_getsym(sender, sym("openfrontname")) : nullptr;
        bool listed = false;
        if (name) {
            FrontTable &t = fronts();
            std::lock_guard<std::mutex> g(t.lock);
            auto it = t.docs.find(name);
            if (it != t.docs.end() && it->second == sender) {
                t.docs.erase(it);
                listed = true;
            }
        }
        if (listed)
            object_detach_byptr(x, sender);
    } else if (msg == sym("scanstatus") || msg == sym("scanstatus_complete")) {
        kiv_symbol *value = sym("");
        kiv_atom_long progress = 0;
        if (data && dictionary_getlong(static_cast<kiv_dictionary *>(data), sym("progress"), &progress) == 0 &&
            progress >= 0)
            value = sym("inscan");
        object_attr_setsym(x, sym("vstscan"), value);
    }
    return nullptr;
}

// "tinge" name box...: the front document's named boxes, highlighted.
void tinge(kiv_atom_long ac, kiv_atom *av, int front)
{
    if (ac < 2 || av[0].type != KIV_A_SYM)
        return;
    void *doc = front_lookup(av[0].w.s);
    if (!doc)
        return;
    std::vector<void *> boxes;
    for (kiv_atom_long i = 1; i < ac; i++)
        if (av[i].type == KIV_A_SYM)
            if (void *b = object_method(doc, sym("getnamedbox"), av[i].w.s))
                boxes.push_back(b);
    if (!boxes.empty())
        receiver_tinge_seam(doc, kiv_atom_long(boxes.size()), boxes.data(), front);
}

void *m_tinge(kiv_app *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    tinge(ac, av, 0);
    return nullptr;
}

void *m_showtinge(kiv_app *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    tinge(ac, av, 1);
    return nullptr;
}

// ---- views as images ----

void *m_exportimage(kiv_app *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1) {
        error("exportimage: missing arguments\n");
        return nullptr;
    }
    kiv_symbol *name = av[0].type == KIV_A_SYM ? av[0].w.s : nullptr;
    void *doc = name ? name->thing : nullptr;
    if (!doc || !ispatcher(doc)) {
        error("exportimage: no patcher associated with %s", name ? name->name : "(null)");
        return nullptr;
    }
    void *view = jpatcher_get_firstview(doc);
    if (!view) {
        error("exportimage: no patcherview for patcher");
        return nullptr;
    }
    kiv_atom_long i = 1;
    kiv_symbol *file = sym("");
    kiv_atom_long option = 0;
    double rect[4] = {0, 0, 0, 0};
    if (i < ac && av[i].type == KIV_A_SYM)
        file = av[i++].w.s;
    if (i < ac && av[i].type == KIV_A_LONG)
        option = av[i++].w.l;
    if (ac - i >= 4)
        for (int k = 0; k < 4; k++)
            rect[k] = atom_getfloat(&av[i + k]);
    kiv_rect r{rect[0], rect[1], rect[2], rect[3]};
    patcherview_exportimage(view, file->name, option, &r);
    return nullptr;
}

// ---- device files ----

void put_chunk(std::string &out, const char *id, const void *data, size_t n)
{
    out.append(id, 4);
    const auto len = kiv_uint32(n);
    const unsigned char le[4] = {static_cast<unsigned char>(len), static_cast<unsigned char>(len >> 8),
                                 static_cast<unsigned char>(len >> 16), static_cast<unsigned char>(len >> 24)};
    out.append(reinterpret_cast<const char *>(le), 4);
    out.append(static_cast<const char *>(data), n);
}

// Reads a whole file of a folder: false when it cannot be opened or read.
bool read_file(const char *name, short path, std::string *out, bool *toolarge)
{
    kiv_filehandle fh = nullptr;
    if (path_opensysfile(name, path, &fh, KIV_PATH_READ_PERM) != 0)
        return false;
    kiv_ptr_int size = 0;
    bool ok = sysfile_geteof(fh, &size) == 0 && size >= 0;
    *toolarge = ok && uint64_t(size) > 0xFFFFFFFFull; // the chunk's length has 32 bits
    if (ok && !*toolarge && size > 0) {
        out->resize(size_t(size));
        kiv_ptr_int n = size;
        ok = sysfile_read(fh, &n, out->data()) == 0 && n == size;
    }
    sysfile_close(fh);
    return ok && !*toolarge;
}

void *m_makeakvd(kiv_app *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const char *kind = nullptr;
    kiv_atom_long f = 0;
    if (ac > 0 && av[0].type == KIV_A_SYM && av[0].w.s->name[0]) {
        static const struct {
            const char *word, *letter, *code;
        } kinds[] = {{"audio", "a", "aaaa"}, {"midi", "m", "mmmm"}, {"instrument", "i", "iiii"}};
        for (const auto &k : kinds)
            if (!std::strcmp(av[0].w.s->name, k.word) || !std::strcmp(av[0].w.s->name, k.letter)) {
                kind = k.code;
                f = 1;
            }
    }
    if (!kind)
        kind = "aaaa";
    const kiv_uint32 types[] = {KIV_TYPE_JSON, KIV_TYPE_KIVB, KIV_TYPE_TEXT};
    char name[KIV_PATH_MAX] = "";
    short path = 0;
    std::string annotation;
    bool annotated = false;
    if (ac == 2) {
        std::snprintf(name, sizeof name, "%s", atom_namesym(&av[f])->name);
        kiv_uint32 type = 0;
        if (!name[0] || locatefile_extended(name, &path, &type, types, 3) != 0) {
            error("makeakvd: %s: file not found", name);
            return nullptr;
        }
    } else if (ac - f >= 2) {
        std::snprintf(name, sizeof name, "%s", atom_namesym(&av[f])->name);
        path = short(atom_getlong(&av[f + 1]));
        if (ac - f >= 3) {
            annotation = atom_namesym(&av[f + 2])->name;
            annotated = true;
        }
    } else {
        kiv_uint32 type = 0;
        if (open_dialog(name, &path, &type, types, 3) != 0)
            return nullptr;
    }
    std::string patch;
    bool toolarge = false;
    if (!read_file(name, path, &patch, &toolarge)) {
        error(toolarge ? "makeakvd: %s is too large for a device file" : "makeakvd: %s: cannot be read", name);
        return nullptr;
    }
    if (patch.empty())
        return nullptr; // an empty patcher makes no device
    std::string block;
    block.reserve(patch.size() + 20 + (annotated ? 8 + annotation.size() + 1 : 0));
    put_chunk(block, "ampf", kind, 4);
    if (annotated)
        put_chunk(block, "anno", annotation.c_str(), annotation.size() + 1);
    put_chunk(block, "ptch", patch.data(), patch.size());
    std::string out = name;
    size_t dot = out.rfind('.');
    if (dot != std::string::npos)
        out.erase(dot);
    out += ".akvd";
    // written beside the input and renamed over the output: an input that is
    // its own output is read whole first, and a failed write keeps the old file
    kiv_replace_stage stage = KIV_REPLACE_DONE;
    if (file_write_replacing(out.c_str(), path, KIV_FOURCC('a', 'k', 'v', 'd'), block.data(), block.size(), -1,
                             &stage) != 0)
        error("Could not open %s for writing", out.c_str());
    return nullptr;
}

void *m_openakvd(kiv_app *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const kiv_uint32 types[] = {KIV_FOURCC('a', 'k', 'v', 'd')};
    char name[KIV_PATH_MAX] = "";
    short path = 0;
    kiv_uint32 type = 0;
    if (ac > 0 && av[0].type == KIV_A_SYM) {
        std::snprintf(name, sizeof name, "%s", av[0].w.s->name);
        if (locatefile_extended(name, &path, &type, types, 1) != 0) {
            error("openakvd: %s: file not found", name);
            return nullptr;
        }
    } else if (open_dialog(name, &path, &type, types, 1) != 0) {
        return nullptr;
    }
    receiver_openakvd_seam(name, path);
    return nullptr;
}

// ---- folders of patchers as snippets ----

void convert_folder(short from, short to)
{
    kiv_pathfolder *folder = path_folder_open_internal(from);
    if (!folder)
        return;
    kiv_pathentry e;
    while (path_folder_next_internal(&e, folder)) {
        if (e.type == KIV_TYPE_FOLDER) {
            short sub = 0, made = 0;
            if (path_getsubfolder(from, e.name, &sub) == 0 && path_createfolder_internal(to, e.name, &made, 0) == 0)
                convert_folder(sub, made);
        } else if (e.type == KIV_TYPE_JSON) {
            std::string snip = e.name;
            size_t dot = snip.rfind('.');
            if (dot != std::string::npos)
                snip.erase(dot);
            snip += ".kivsnip";
            if (snip.size() > 512 || path_copyfile(from, e.name, to, snip.c_str()) != 0)
                continue;
            if (void *doc = fileload_internal(snip.c_str(), to, 0, 0)) {
                object_method(doc, sym("vis"));
                jpatcher_saveto(doc, nullptr, snip.c_str(), to);
                freeobject(doc);
            }
        }
    }
    path_closefolder(folder);
}

void *m_kivpat_to_kivsnip(kiv_app *, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    short source = 0;
    if (getfolder(&source) != 0)
        return nullptr;
    kiv_pathrecord *desktop = path_getdesktopfolder();
    short home = desktop ? (desktop->id ? desktop->id : path_addrecord(desktop)) : 0;
    if (!home)
        return nullptr;
    std::string name = "Converted Snippets";
    short probe = 0;
    for (int n = 1; path_getsubfolder(home, name.c_str(), &probe) == 0; n++) {
        char t[64];
        std::snprintf(t, sizeof t, "%s %d", "Converted Snippets", n);
        name = t;
    }
    short dest = 0;
    if (path_createfolder_internal(home, name.c_str(), &dest, 0) != 0)
        return nullptr;
    convert_folder(source, dest);
    return nullptr;
}

// ---- newer documents ----

void *m_checkpatcherversion(kiv_app *, kiv_atom_long version)
{
    const int v = kivversion();
    const long major = (v >> 8) & 15;
    if (version <= major)
        return nullptr;
    post("You are opening a patcher or device created with Kiv %ld in an older", long(version));
    post("version of the software (%ld.%ld.%ld). It's possible that everything", major, long((v >> 4) & 15),
         long(v & 15));
    post("will work just fine, but please be aware that some functionality");
    post("may not be backward-compatible. The newest version of the software");
    post("is available from %s", kMakerAddress);
    return nullptr;
}

// ---- reference pages ----

void htmlref_worker(void *, kiv_symbol *, short ac, kiv_atom *av)
{
    if (ac < 1 || av[0].type != KIV_A_SYM)
        return;
    char file[KIV_PATH_MAX];
    std::snprintf(file, sizeof file, "%s.kivref.xml", av[0].w.s->name);
    short path = 0;
    kiv_uint32 type = 0;
    char full[KIV_PATH_MAX];
    if (locatefile_extended(file, &path, &type, nullptr, 0) == 0 && path_topotentialname(path, file, full, 1) == 0) {
        receiver_showdoc_seam(sym(full));
        return;
    }
    post("Kiv could not locate %s.kivref.xml", av[0].w.s->name);
    post("Please make sure that the xml object ");
    post("reference is in the Kiv search path.");
}

void *m_htmlref(kiv_app *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    if (on_main_thread(x, htmlref_worker, s, ac, av))
        htmlref_worker(x, s, short(ac), av);
    return nullptr;
}

// ---- web addresses ----

bool starts_with_nocase(const char *t, const char *prefix)
{
    for (; *prefix; t++, prefix++)
        if (std::tolower(static_cast<unsigned char>(*t)) != *prefix)
            return false;
    return true;
}

// Whether the text may be handed to the desktop's opener: an http, https or
// mailto address without blanks or control characters, or an existing file.
// Anything else is refused with the error number the report shows.
bool launchable(const char *t, int *err)
{
    *err = EINVAL;
    if (!t[0] || t[0] == '-')
        return false;
    for (const char *scheme : {"http://", "https://", "mailto:"})
        if (starts_with_nocase(t, scheme)) {
            if (!t[std::strlen(scheme)])
                return false;
            for (const char *p = t; *p; p++)
                if (static_cast<unsigned char>(*p) <= ' ' || *p == 0x7F)
                    return false;
            return true;
        }
    kiv::plat::FileStat st = kiv::plat::file_stat(t);
    if (!st.exists) {
        *err = ENOENT;
        return false;
    }
    return !st.is_dir;
}

void launch_failed(int err)
{
    error("Kiv could not launch URL. err = %d", err);
}

void launch_worker(void *, kiv_symbol *, short ac, kiv_atom *av)
{
    if (ac < 1 || av[0].type != KIV_A_SYM)
        return;
    int err = 0;
    if (!launchable(av[0].w.s->name, &err)) {
        launch_failed(err);
        return;
    }
    if (int e = kivplatform::desktop_open(av[0].w.s->name, [](int status) {
            if (status != 0)
                launch_failed(status);
        }))
        launch_failed(e);
}

void *m_launchbrowser(kiv_app *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    if (on_main_thread(x, launch_worker, s, ac, av))
        launch_worker(x, s, short(ac), av);
    return nullptr;
}

// ---- files shown in the file browser, files in the path cache ----

// "reveal" name: the file, looked for in the loaded collectives first, then
// in the current project or along the search path, shown by the outside
// class "workspace" when one is registered, else by opening its folder with
// the desktop's opener.
void reveal_worker(void *x, kiv_symbol *, short ac, kiv_atom *av)
{
    kiv_symbol *given = ac > 0 ? atom_namesym(av) : sym("");
    char name[2048];
    std::snprintf(name, sizeof name, "%s", given->name);
    path_name_fixencoding(name);
    const std::string asked = name;
    short path = 0;
    kiv_uint32 type = 0;
    char full[KIV_PATH_MAX], file[KIV_PATH_MAX], folder[KIV_PATH_MAX];
    if (!name[0] || locatefile_extended(name, &path, &type, nullptr, 0) != 0 ||
        path_topathname(path, name, full) != 0 || path_frompathname(full, &path, file) != 0) {
        object_warn(x, "Could not locate file at path %s", asked.c_str());
        return;
    }
    if (class_getifloaded(sym("nobox"), sym("workspace"))) {
        if (void *w = object_new(sym("nobox"), sym("workspace"))) {
            object_method(w, sym("revealinfinder"), reinterpret_cast<void *>(kiv_ptr_int(path)), file);
            freeobject(w);
        }
        return;
    }
    if (path_splitnames(full, folder, file) != 0)
        return;
    if (int e = kivplatform::desktop_open(folder, nullptr))
        object_error(x, "could not show %s in the file browser (error %d)", full, e);
}

void *m_reveal(kiv_app *x, kiv_symbol *s)
{
    kiv_atom a;
    atom_setsym(&a, s);
    if (on_main_thread(x, reveal_worker, sym("reveal"), 1, &a))
        reveal_worker(x, sym("reveal"), 1, &a);
    return nullptr;
}

void *m_addfiletosearchpath(kiv_app *, kiv_symbol *s)
{
    path_addfiletocache(s->name);
    return nullptr;
}

void *m_removefilefromsearchpath(kiv_app *, kiv_symbol *s)
{
    path_removefilefromcache(s->name);
    return nullptr;
}

const Method kMethods[] = {
    {"openfile", kmeth(m_openfile), {S, S, OL}, Doc::Shown},
    {"openfilefront", kmeth(m_openfilefront), {S, S, OL}, Doc::Sticky},
    {"closefile", kmeth(m_closefile), {S}, Doc::Shown},
    {"notify", kmeth(m_notify), {C}, Doc::Sticky},
    {"tinge", kmeth(m_tinge), {G}, Doc::Sticky},
    {"showtinge", kmeth(m_showtinge), {G}, Doc::Sticky},
    {"exportimage", kmeth(m_exportimage), {G}, Doc::Sticky},
    {"makeakvd", kmeth(m_makeakvd), {G}, Doc::Hidden},
    {"openakvd", kmeth(m_openakvd), {G}, Doc::Sticky},
    {"kivpat_to_kivsnip", kmeth(m_kivpat_to_kivsnip), {G}, Doc::After},
    {"checkpatcherversion", kmeth(m_checkpatcherversion), {C}, Doc::Sticky},
    {"htmlref", kmeth(m_htmlref), {G}, Doc::Shown},
    {"html_ref", kmeth(m_htmlref), {G}, Doc::Sticky},
    {"launchbrowser", kmeth(m_launchbrowser), {G}, Doc::Shown},
    {"launch_browser", kmeth(m_launchbrowser), {G}, Doc::Sticky},
    {"reveal", kmeth(m_reveal), {S}, Doc::Sticky},
    {"addfiletosearchpath", kmeth(m_addfiletosearchpath), {S}, Doc::After},
    {"removefilefromsearchpath", kmeth(m_removefilefromsearchpath), {S}, Doc::After},
};

} // namespace

namespace kiv::app {

std::span<const Method> document_methods()
{
    return kMethods;
}

} // namespace kiv::app
