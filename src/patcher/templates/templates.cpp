// Templates: the folder list, the templates submenu, defaults per name space,
// saving, listing, locating and applying a template to a new subpatcher.
//
// The folder list is made on first need (without menu or move) and made anew
// by each listing of the submenu, which also moves legacy templates into the
// user's folder: each to a free name only, the moved ones deleted from the
// legacy folder, the folders removed only when empty. Main thread only.
#include "patcher/templates/templates.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_patchertraversal.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_strutil.h>
#include <kiv/kiv_style.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_translation.h>

#include "kernel/builtin.h"
#include "patcher/patcher_private.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Finds, lists, saves and applies templates kept in several folders. Lookups and name listings go
// through g_folders, a cached list with the user's folder first, then the shared one, then those
// of the packages, so a user's template hides one of the same name further down. template_save
// writes to the user's folder and clears g_made, which makes the next lookup build the list again.
// template_applysubpatcher reads a located file as a dictionary and sets the attributes that pass
// a filter. Default names sit in g_defaults by name space, and the preference functions work on
// its "box" entry.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

std::vector<short> g_folders;
// Kept apart from g_folders, because an empty list can be a finished result that need not be built
// again.
bool g_made = false;
kiv_jcommand *g_command = nullptr; // the submenu's, for later folders
// Shared by the folders of one listing and kept until the next listing replaces it.
kiv_hashtab *g_items = nullptr;
// Null until a default is first stored, a state template_getdefault reports differently from a
// name space without an entry.
std::unordered_map<kiv_symbol *, kiv_symbol *> *g_defaults = nullptr;

kiv_symbol *none_name()
{
    return symbol_tr(S("<none>"));
}

// A name that may become a file name in a templates folder.
bool bare(const char *name)
{
    // The 16 characters held back leave room for the 7 of ".kivpat" and the terminator.
    if (!name || !name[0] || name[0] == '.' || std::strlen(name) > KIV_FILENAME_MAX - 16)
        return false;
    if (std::strstr(name, ".."))
        return false;
    // Read as unsigned, so that the bytes of non-ASCII UTF-8 text are not negative and do not fall
    // under the 0x20 limit.
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; p++)
        if (*p < 0x20 || *p == 0x7f || *p == '/' || *p == '\\')
            return false;
    return true;
}

std::string file_name(const char *name)
{
    // "lead" becomes "lead.kivpat", while "lead.kivpat" stays as it is.
    std::string f = name;
    if (f.find(".kivpat") == std::string::npos)
        f += ".kivpat";
    return f;
}

// ---- folders ----

short subfolder(short parent, const char *name, bool make)
{
    short sub = 0;
    // Passing 0 through lets calls be chained: in move_legacy a missing "Packages" makes the two
    // lookups below it 0 as well.
    if (!parent)
        return 0;
    if (path_getsubfolder(parent, name, &sub) == 0 && sub)
        return sub;
    if (make && path_createfolder(parent, name, &sub) == 0)
        return sub;
    return 0;
}

// Moves the legacy templates into the user's folder, each to a free name.
void move_legacy(short user)
{
    short packages = subfolder(path_sharedkivfolder(), "Packages", false);
    short kiv = subfolder(packages, "Kiv", false);
    short legacy = subfolder(kiv, "templates", false);
    if (!legacy || !user)
        return;
    // The names are collected and the folder closed before anything moves, because moving files
    // during the walk could upset the enumeration.
    std::vector<std::string> names;
    if (kiv_pathfolder *f = path_openfolder(legacy)) {
        kiv_uint32 type = 0;
        char name[KIV_FILENAME_MAX];
        while (path_foldernextfile(f, &type, name))
            names.emplace_back(name);
        path_closefolder(f);
    }
    kiv_uint32 date = 0;
    // A non-zero result means the user's folder has no such file. A template whose name is taken
    // stays behind and so keeps the legacy folder from being deleted.
    for (const std::string &n : names)
        if (path_getfilemoddate(n.c_str(), user, &date) != 0)
            path_movefile(legacy, n.c_str(), user, n.c_str());
    // The inner folder goes first, since "Kiv" cannot be empty while "templates" is still in it.
    if (path_folder_isempty(legacy))
        path_deletefolder(kiv, "templates");
    if (path_folder_isempty(kiv))
        path_deletefolder(packages, "Kiv");
}

void make_folders(bool move)
{
    g_folders.clear();
    if (kiv_linklist *l = packages_createsubpathlist("templates", 1)) {
        // The list holds folder numbers stored in the pointers themselves, so they are converted
        // and not dereferenced; 0 is skipped.
        for (kiv_int32 i = 0; i < linklist_getsize(l); i++)
            if (short p = short(reinterpret_cast<intptr_t>(linklist_getindex(l, i))))
                g_folders.push_back(p);
        freeobject(l);
    }
    // Put in front of the packages, and the user's folder then in front of that: packages 5 and 7,
    // shared 3 and user 2 give 2, 3, 5, 7.
    if (short shared = subfolder(path_sharedkivfolder(), "Templates", false))
        g_folders.insert(g_folders.begin(), shared);
    if (short user = template_userfolder()) {
        // Removed first, so that a user's folder already in the list appears once, at the front.
        g_folders.erase(std::remove(g_folders.begin(), g_folders.end(), user), g_folders.end());
        g_folders.insert(g_folders.begin(), user);
        if (move)
            move_legacy(user);
    }
    g_made = true;
}

const std::vector<short> &folders()
{
    // A plain lookup must not move files on disk; only the menu listing asks for that.
    if (!g_made)
        make_folders(false);
    return g_folders;
}

kiv_err locate(const char *name, std::string &file, short *path)
{
    if (!bare(name))
        return -1;
    file = file_name(name);
    kiv_uint32 date = 0;
    // The first folder holding the file wins; path is written only on success.
    for (short p : folders())
        if (path_getfilemoddate(file.c_str(), p, &date) == 0) {
            *path = p;
            return 0;
        }
    return -1;
}

// The attribute set for a template key.
kiv_symbol *target_of(kiv_symbol *key)
{
    static const std::pair<const char *, const char *> renames[] = {
        {"default_bgcolor", "bgcolor"},   {"bgcolor", "locked_bgcolor"},     {"default_fontname", "fontname"},
        {"default_fontface", "fontface"}, {"default_fontsize", "fontsize"}};
    // One rename at most: "default_bgcolor" gives "bgcolor" and returns, without going on to
    // "locked_bgcolor". A key not in the table names its own attribute.
    for (const auto &[from, to] : renames)
        if (key == S(from))
            return S(to);
    return key;
}

// Keys taken without asking the patcher's attributes. They are compared as written in the
// template, before target_of renames them.
bool always_taken(kiv_symbol *key)
{
    static const char *const keys[] = {
        "defrect", "locked_bgcolor", "editing_bgcolor", "bglocked", "openinpresentation", "default_fontsize",
        "default_fontface", "default_fontname", "gridonopen", "gridsize", "gridsnaponopen", "statusbarvisible",
        "toolbarvisible", "lefttoolbarpinned", "toptoolbarpinned", "righttoolbarpinned", "bottomtoolbarpinned",
        "toolbars_unpinned_last_save", "tallnewobj", "boxanimatetime", "enablehscroll", "enablevscroll",
        "devicewidth", "style", "showrootpatcherontab", "objectsnaponopen", "subpatcher_template",
        "default_bgcolor", "rect"};
    // gensym gives the same pointer for the same text, so comparing pointers compares names.
    for (const char *k : keys)
        if (key == S(k))
            return true;
    return false;
}

// Decides whether a template key reaches the patcher: by the fixed list, by the attribute's "save"
// flag, by its being styled, or by its name. The last test needs no attribute, so a key such as
// "bgfillcolor_type" passes even if the patcher has none of that name.
bool applies(void *patcher, kiv_symbol *key)
{
    if (always_taken(key))
        return true;
    void *attr = object_attr_get(patcher, key);
    if (attr && object_attr_getlong(attr, S("save")))
        return true;
    // Being styled is not enough for "parentstyle"; it needs the "save" flag.
    if (attr && key != S("style") && key != S("parentstyle") && class_attr_isstyled(attr))
        return true;
    return std::strstr(key->name, "bgfillcolor") != nullptr;
}

} // namespace

extern "C" KIV_EXPORT short template_userfolder(void)
{
    short kiv = path_userkivfolder();
    if (!kiv)
        return 0;
    // Looked up before making, so that only a new folder gets a watcher here; existing ones get
    // theirs when the submenu is listed.
    short existing = subfolder(kiv, "Templates", false);
    if (existing)
        return existing;
    short made = subfolder(kiv, "Templates", true);
    if (made && g_command)
        jmenu_command_addwatcher(g_command, made);
    return made;
}

extern "C" KIV_EXPORT void templates_listmenu(kiv_jmenu *menu, kiv_jmenuitem *item)
{
    templates_listmenu_command(menu, item ? jmenu_item_getcommand(item) : nullptr);
}

extern "C" KIV_EXPORT void templates_listmenu_command(kiv_jmenu *menu, kiv_jcommand *command)
{
    make_folders(true);
    if (!g_folders.empty() && menu) {
        if (g_items)
            freeobject(g_items);
        // A fresh table for each listing, so that items of an earlier one are not carried over.
        g_items = hashtab_new(0);
        bool first = true;
        for (short p : g_folders) {
            jmenu_enumerate_path(menu, command, p, first ? 3 : 11, nullptr, 0, g_items, nullptr);
            first = false;
            // The same command can be listed many times, so a folder it already watches is not
            // added again.
            if (command && !jmenu_command_haswatcher(command, p))
                jmenu_command_addwatcher(command, p);
        }
    }
    // Remembered even when null, in which case template_userfolder adds no watcher to a folder it
    // makes.
    g_command = command;
}

extern "C" KIV_EXPORT void template_save(void *patcher, kiv_symbol *name, kiv_atom_long flag)
{
    const char *n = name ? name->name : "";
    short folder = template_userfolder();
    if (!folder) {
        error("%s: can't create templates folder", n);
        return;
    }
    if (!n[0]) {
        error("can't create template with a blank name");
        return;
    }
    // Tested before file_name builds the file name, which keeps the written file directly in the
    // user's folder.
    if (!bare(n)) {
        error("%s: a template name may not hold a folder", n);
        return;
    }
    kiv_patcher *p = patcher_cast(patcher);
    if (!p) {
        error("%s: no patcher to save as a template", n);
        return;
    }
    const std::string file = file_name(n);
    kiv_handle text = patcher_document_text(p);
    // A document without text counts as a failed write, so the one error test below covers both
    // cases.
    const kiv_err err = text ? patcher_writetext(text->data, file.c_str(), folder, nullptr) : KIV_ERR_GENERIC;
    if (text)
        sysmem_freehandle(text);
    if (err) {
        error("template_save: error %d writing %s", int(err), file.c_str());
        return;
    }
    g_made = false; // the user's folder may be new
    // Reached only after a successful write, so a failed save leaves the old default in place.
    if (flag)
        template_setdefault(name, object_attr_getsym(patcher, S("classnamespace")));
}

extern "C" KIV_EXPORT void template_setdefault(kiv_symbol *name, kiv_symbol *name_space)
{
    if (!name_space)
        return;
    if (!g_defaults)
        g_defaults = new std::unordered_map<kiv_symbol *, kiv_symbol *>;
    (*g_defaults)[name_space] = !name || name == none_name() || name == S("<none>") ? S("") : name;
}

extern "C" KIV_EXPORT kiv_symbol *template_getdefault(kiv_symbol *name_space)
{
    if (!g_defaults)
        return S("");
    auto found = g_defaults->find(name_space);
    return found == g_defaults->end() ? nullptr : found->second;
}

extern "C" KIV_EXPORT void *template_find(kiv_symbol *)
{
    return nullptr;
}

extern "C" KIV_EXPORT kiv_err template_locate(const char *name, char *filename, short *path)
{
    std::string file;
    short p = 0;
    if (locate(name, file, &p) != 0)
        return -1;
    // The caller's buffer must hold KIV_FILENAME_MAX characters. strncpy adds no terminator when
    // it cuts a name short, hence the explicit zero.
    if (filename) {
        std::strncpy(filename, file.c_str(), KIV_FILENAME_MAX - 1);
        filename[KIV_FILENAME_MAX - 1] = 0;
    }
    if (path)
        *path = p;
    return 0;
}

extern "C" KIV_EXPORT kiv_atom_long template_listnames(kiv_atom_long *count, kiv_symbol ***names)
{
    // Files whose type is not in this table are left out of the listing.
    static const kiv_uint32 types[] = {KIV_TYPE_JSON,
                                       KIV_TYPE_KIVB,
                                       KIV_TYPE_TEXT,
                                       KIV_FOURCC('P', 'l', 'x', 'X'),
                                       KIV_TYPE_PROJECT,
                                       KIV_FOURCC('k', 'Z', 'i', 'p'),
                                       KIV_FOURCC('k', 'L', 's', 'n'),
                                       KIV_FOURCC('k', 'P', 'a', 'k')};
    std::vector<kiv_symbol *> found;
    for (short p : folders()) {
        kiv_pathfolder *f = path_openfolder(p);
        if (!f)
            continue;
        kiv_uint32 type = 0;
        char name[KIV_FILENAME_MAX];
        while (path_foldernextfile(f, &type, name)) {
            if (std::find(std::begin(types), std::end(types), type) == std::end(types))
                continue;
            kiv_uint32 t[1] = {type};
            fileformat_lookup(name, t, 1, 0);
            found.push_back(gensym(name));
        }
        path_closefolder(f);
    }
    // Cleared before the early returns, so a caller sees 0 and null both when nothing was found
    // and when memory runs out.
    if (count)
        *count = 0;
    if (names)
        *names = nullptr;
    if (found.empty())
        return 0;
    const kiv_atom_long n = kiv_atom_long(found.size()) + 1;
    auto *out = static_cast<kiv_symbol **>(sysmem_newptr(n * kiv_atom_long(sizeof(kiv_symbol *))));
    if (!out) {
        error("template_listnames: out of memory");
        return 0;
    }
    out[0] = none_name();
    std::copy(found.begin(), found.end(), out + 1);
    symbolarray_sort(n - 1, out + 1);
    if (count)
        *count = n;
    // A caller that wants only the count gets no array, so it is freed here.
    if (names)
        *names = out;
    else
        sysmem_freeptr(out);
    return n;
}

extern "C" KIV_EXPORT void template_applysubpatcher(void *patcher, kiv_symbol *name)
{
    std::string file;
    short path = 0;
    if (!patcher || !name || locate(name->name, file, &path) != 0)
        return;
    kiv_dictionary *d = nullptr;
    if (dictionary_read(file.c_str(), path, &d) != 0 || !d)
        return;
    void *pd = nullptr;
    if (dictionary_getdictionary(d, S("patcher"), &pd) == 0 && pd) {
        auto *pdict = static_cast<kiv_dictionary *>(pd);
        kiv_atom_long n = 0;
        kiv_symbol **keys = nullptr;
        dictionary_getkeys_ordered(pdict, &n, &keys);
        for (kiv_atom_long i = 0; i < n; i++) {
            kiv_symbol *key = keys[i];
            // The filter sees the template's key, while the line after it sets the renamed
            // attribute.
            if (!applies(patcher, key))
                continue;
            dictionary_getattribute(pdict, key, target_of(key), patcher);
            // These two are converted after being set: 2 becomes 1 and any other value, 1
            // included, becomes 0.
            if (key == S("gridonopen") || key == S("gridsnaponopen"))
                object_attr_setlong(patcher, key, object_attr_getlong(patcher, key) == 2 ? 1 : 0);
        }
        dictionary_freekeys(pdict, n, keys);
        // Both still read from pdict, which is part of d, so they must come before d is freed.
        jpatcher_readtoolbarsettings(patcher, pdict);
        jpatcher_readstyles(patcher, pdict, nullptr);
    }
    freeobject(d);
}

extern "C" KIV_EXPORT kiv_err template_pref_get(void *, void *, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_symbol *s = template_getdefault(S("box"));
    if (!ac || !av)
        return KIV_ERR_GENERIC;
    // An array with room for one atom is reused; otherwise *av is pointed at a new one.
    if (!*av || *ac < 1) {
        *av = static_cast<kiv_atom *>(sysmem_newptr(kiv_atom_long(sizeof(kiv_atom))));
        if (!*av)
            return KIV_ERR_OUT_OF_MEM;
    }
    *ac = 1;
    // A name space without an entry gives null, which is turned into the empty symbol for the
    // atom.
    atom_setsym(*av, s ? s : S(""));
    return 0;
}

extern "C" KIV_EXPORT kiv_err template_pref_set(void *, void *, kiv_atom_long ac, kiv_atom *av)
{
    // No value, or one that is not a symbol, resets the default to no template.
    kiv_symbol *s = ac > 0 && av && av[0].type == KIV_A_SYM ? av[0].w.s : S("");
    template_setdefault(s, S("box"));
    return 0;
}

extern "C" KIV_EXPORT kiv_err template_pref_enumvals(void *, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (!ac || !av)
        return KIV_ERR_GENERIC;
    kiv_atom_long n = 0;
    kiv_symbol **names = nullptr;
    template_listnames(&n, &names);
    // With a count of 0 there is no array either, so nothing has to be freed.
    if (n == 0) {
        *ac = 0;
        return 0;
    }
    if (!*av || *ac < n) {
        *av = static_cast<kiv_atom *>(sysmem_newptr(n * kiv_atom_long(sizeof(kiv_atom))));
        if (!*av) {
            *ac = 0;
            sysmem_freeptr(names);
            return KIV_ERR_OUT_OF_MEM;
        }
    }
    for (kiv_atom_long i = 0; i < n; i++)
        atom_setsym(*av + i, names[i]);
    *ac = n;
    sysmem_freeptr(names);
    return 0;
}

extern "C" KIV_EXPORT void templates_test_forget(void)
{
    g_made = false;
    g_folders.clear();
    // Dropping the map, not just emptying it, brings back the state in which template_getdefault
    // answers the empty symbol.
    delete g_defaults;
    g_defaults = nullptr;
}
