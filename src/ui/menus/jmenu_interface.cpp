// The interface definition file: finding and reading it, and turning its
// sections into colours, the style defaults, commands, menus, the menu bar,
// controls, command groups, toolbars and toolbar groups, in that order.
#include "ui/menus/menus_internal.h"
#include "ui/menus/interface.h"
#include "ui/menus/toolbar_internal.h"

#include "graphics/colours/jcolor.h"

#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_stylecolors.h>
#include <kiv/kiv_sysfile.h>
#include <kiv/kiv_translation.h>

#include <string>
#include <vector>

namespace kiv::menus {

namespace {

// Null until a file with an "interface" dictionary has been read. It is replaced only after the
// new file has parsed, so a failed read keeps the earlier definition. jmenu_interface_get lends
// this pointer out, and the next successful read frees what it points to.
kiv_dictionary *g_interface = nullptr; // the last file's "interface", kept for the run

kiv_symbol *key(const std::string &k)
{
    return gensym(k.c_str());
}

// A symbol from a symbol atom or a string object, else null.
kiv_symbol *atom_symbol(const kiv_atom &a)
{
    if (a.type == KIV_A_SYM)
        return a.w.s;
    // The null and liveness tests come before the class is asked for, and the class test before
    // the cast, since an entry can hold an object of another class.
    if (a.type == KIV_A_OBJ && a.w.o && !object_isnogood(a.w.o) && object_classname(a.w.o) == gensym("string"))
        if (const char *t = string_getptr(static_cast<kiv_string *>(static_cast<void *>(a.w.o))))
            return gensym(t);
    return nullptr;
}

bool has(kiv_dictionary *d, const std::string &k)
{
    return dictionary_hasentry(d, key(k)) != 0;
}

// Null stands both for an absent key and for a value that is neither symbol nor string, such as a
// number.
kiv_symbol *sym_of(kiv_dictionary *d, const std::string &k)
{
    kiv_atom a;
    if (!has(d, k) || dictionary_getatom(d, key(k), &a) != 0)
        return nullptr;
    return atom_symbol(a);
}

// The key, or key + "_windows" when the key is absent.
std::string variant(kiv_dictionary *d, const std::string &k)
{
    // The suffixed key is chosen only when it exists and the plain one does not. With just
    // "label_windows" present, "label" gives "label_windows"; with both or neither present it
    // stays "label", and the lookup that follows deals with a missing entry.
    return has(d, k) || !has(d, k + "_windows") ? k : k + "_windows";
}

kiv_symbol *sym_variant(kiv_dictionary *d, const std::string &k)
{
    return sym_of(d, variant(d, k));
}

kiv_atom_long long_of(kiv_dictionary *d, const std::string &k, kiv_atom_long fallback)
{
    kiv_atom_long v = fallback;
    // A failed read may have written to v, so the fallback is put back.
    if (has(d, k) && dictionary_getlong(d, key(k), &v) != 0)
        v = fallback;
    return v;
}

double float_of(kiv_dictionary *d, const std::string &k, double fallback)
{
    double v = fallback;
    if (has(d, k) && dictionary_getfloat(d, key(k), &v) != 0)
        v = fallback;
    return v;
}

kiv_symbol *translated(kiv_symbol *s)
{
    return s ? symbol_tr(s) : nullptr;
}

char navkey_of(kiv_dictionary *d)
{
    kiv_symbol *s = sym_of(d, "navkey");
    // Takes the first byte of the text, so "File" gives 'F'; a missing or empty entry gives 0.
    return s && s->name[0] ? s->name[0] : 0;
}

// The elements of an array entry that are dictionaries.
std::vector<kiv_dictionary *> dictionaries(kiv_dictionary *d, const char *k)
{
    std::vector<kiv_dictionary *> out;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // An absent entry, or one that is not an array, gives an empty list, so process passes over a
    // section the file lacks. The pointers returned are borrowed from d.
    if (!dictionary_entryisatomarray(d, gensym(k)) || dictionary_getatoms(d, gensym(k), &ac, &av) != 0)
        return out;
    for (kiv_atom_long i = 0; i < ac; i++)
        if (av[i].type == KIV_A_OBJ && av[i].w.o && !object_isnogood(av[i].w.o) &&
            object_classname(av[i].w.o) == gensym("dictionary"))
            out.push_back(static_cast<kiv_dictionary *>(static_cast<void *>(av[i].w.o)));
    return out;
}

} // namespace

// Takes the first of four keys that can be read and never merges them: if "commands_runtime" is an
// array, asking for "commands" gives that list alone. A list that reads well but holds no usable
// name still ends the search, leaving the result empty.
std::vector<kiv_symbol *> interface_names(kiv_dictionary *d, const std::string &k)
{
    std::vector<kiv_symbol *> out;
    const std::string tries[] = {k + "_runtime", k + "_runtime_windows", k, k + "_windows"};
    for (size_t t = 0; t < 4; t++) {
        if (!has(d, tries[t]) || (t == 0 && !dictionary_entryisatomarray(d, key(tries[t]))))
            continue;
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        if (dictionary_getatoms(d, key(tries[t]), &ac, &av) != 0)
            continue;
        for (kiv_atom_long i = 0; i < ac; i++)
            if (kiv_symbol *s = atom_symbol(av[i]); s && s->name[0])
                out.push_back(s);
        break;
    }
    return out;
}

namespace {

void read_command(kiv_dictionary *c)
{
    kiv_symbol *message = sym_of(c, "message");
    // The message becomes the command's name, so an entry without one is skipped.
    if (!message)
        return;
    std::vector<kiv_atom> attrs;
    // The atoms point at the dictionaries inside c, not at copies, and the array holding them
    // lasts only for this call.
    for (kiv_dictionary *a : dictionaries(c, "attributes")) {
        kiv_atom at;
        atom_setobj(&at, a);
        attrs.push_back(at);
    }
    kiv_symbol *cluename = sym_of(c, "cluename");
    jcommand_new(message, translated(sym_variant(c, "label")), sym_of(c, "target"), sym_of(c, "enumtarget"),
                 sym_of(c, "enummsg"), sym_of(c, "invmsg"), translated(sym_variant(c, "invlabel")),
                 sym_variant(c, "shortcut"), kiv_int32(long_of(c, variant(c, "flags"), 0)), navkey_of(c),
                 sym_of(c, "icon"), sym_of(c, "downicon"), translated(sym_of(c, "caption")),
                 translated(sym_of(c, "downcaption")), cluename, sym_of(c, "color"), kiv_atom_long(attrs.size()),
                 attrs.empty() ? nullptr : attrs.data());
}

void read_menu(kiv_dictionary *m)
{
    std::vector<kiv_atom> entries;
    for (kiv_symbol *s : interface_names(m, "commands")) {
        kiv_atom a;
        atom_setsym(&a, s);
        entries.push_back(a);
    }
    jmenu_new(sym_of(m, "id"), translated(sym_variant(m, "label")), sym_of(m, "enabler"), sym_of(m, "icon"),
              sym_of(m, "downicon"), translated(sym_of(m, "caption")), translated(sym_of(m, "downcaption")),
              sym_of(m, "defaultcommand"), navkey_of(m), kiv_int32(long_of(m, "flags", 0)),
              kiv_atom_long(entries.size()), entries.empty() ? nullptr : entries.data());
}

void read_menubar(kiv_dictionary *b)
{
    void *bar = jmenubar_new(sym_of(b, "id"));
    if (!bar)
        return;
    // Menus are found by id in the table, so the file's own menus must have been made before this;
    // an id with no menu is left out.
    for (kiv_symbol *s : interface_names(b, "menus"))
        if (kiv_jmenu *m = jmenu_lookup(s))
            jmenubar_addmenu(bar, m);
}

// The order matters: the menu bar looks its menus up, so it comes after them, and the accelerators
// are built last, once the file's commands have been made.
void process(kiv_dictionary *d)
{
    for (kiv_dictionary *c : dictionaries(d, "colors"))
        jcolor_fromdictionary(c);
    void *style = nullptr;
    if (dictionary_entryisdictionary(d, gensym("styledefaults")) &&
        dictionary_getdictionary(d, gensym("styledefaults"), &style) == 0 && style)
        fill_fromlegacykeys(static_cast<kiv_dictionary *>(style));
    for (kiv_dictionary *c : dictionaries(d, "commands"))
        read_command(c);
    for (kiv_dictionary *m : dictionaries(d, "menus"))
        read_menu(m);
    void *bar = nullptr;
    if (dictionary_entryisdictionary(d, gensym("menubar")) &&
        dictionary_getdictionary(d, gensym("menubar"), &bar) == 0 && bar)
        read_menubar(static_cast<kiv_dictionary *>(bar));
    for (kiv_dictionary *c : dictionaries(d, "controls"))
        control_fromdictionary(c);
    for (kiv_dictionary *g : dictionaries(d, "commandgroups"))
        commandgroup_fromdictionary(g);
    for (kiv_dictionary *t : dictionaries(d, "toolbars"))
        toolbar_fromdictionary(t);
    for (kiv_dictionary *g : dictionaries(d, "toolbargroups"))
        toolbargroup_fromdictionary(g);
    jcommand_buildaccelerators();
}

} // namespace

double interface_float(kiv_dictionary *d, const char *k, double fallback)
{
    return float_of(d, k, fallback);
}

kiv_atom_long interface_long(kiv_dictionary *d, const char *k, kiv_atom_long fallback)
{
    return long_of(d, k, fallback);
}

kiv_symbol *interface_sym(kiv_dictionary *d, const char *k)
{
    return sym_of(d, k);
}

} // namespace kiv::menus

using namespace kiv::menus;

// Returns 0 both when a definition was read and when the file was passed over, as a bundle or a
// type other than JSON and text is, so 0 does not prove that g_interface changed. Entries that
// cannot be used raise no error.
extern "C" KIV_EXPORT kiv_err jmenu_interface_fromfile(const char *name, short path)
{
    if (!name || !name[0])
        return -1;
    jmenu_init();
    char full[KIV_PATH_MAX];
    if (path_topathname(path, name, full) != 0 || !path_fileexists_native(full))
        return -1;
    const std::string n = full;
    // The length test keeps the subtraction from wrapping on a short path. A folder passes the
    // next check only if its path ends in ".kvo".
    const bool bundle = n.size() > 4 && n.compare(n.size() - 4, 4, ".kvo") == 0;
    if (path_name_isfolder(full) && !bundle)
        return -1;
    kiv_uint32 type = 0;
    if (bundle)
        return 0;
    if (path_getfiletype(name, path, &type) != 0)
        return -1;
    if (type != KIV_TYPE_JSON && type != KIV_TYPE_TEXT)
        return 0;
    kiv_dictionary *file = nullptr;
    // An error and a null result both count as failure. A dictionary handed back along with an
    // error is still freed, and a null without an error becomes -1.
    if (kiv_err err = dictionary_read(name, path, &file); err != 0 || !file) {
        if (file)
            freeobject(file);
        return err ? err : -1;
    }
    void *d = nullptr;
    if (!dictionary_entryisdictionary(file, gensym("interface")) ||
        dictionary_getdictionary(file, gensym("interface"), &d) != 0 || !d) {
        freeobject(file);
        return KIV_ERR_GENERIC;
    }
    // taken out of the file's dictionary, which then goes
    dictionary_chuckentry(file, gensym("interface"));
    // The "interface" entry has to be out by now, or freeing the outer dictionary would take d
    // with it.
    freeobject(file);
    if (g_interface)
        freeobject(g_interface);
    g_interface = static_cast<kiv_dictionary *>(d);
    process(g_interface);
    return 0;
}

extern "C" KIV_EXPORT kiv_dictionary *jmenu_interface_get(void)
{
    return g_interface;
}
