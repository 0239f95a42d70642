// Themes: the interfaces folder, the list of theme files, reading and
// writing a theme, the "colortheme" preference, and the "themecolor" box
// that patchers use to read, set and follow an interface colour. The
// class-init is last.
#include "ui/menus/interface.h"
#include "ui/menus/menus_internal.h"

#include "graphics/colours/jcolor.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_stylecolors.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_translation.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// jcolor_loadthemes drives the start: it registers the themecolor class, rebuilds the list of
// themes from the folder, applies the default theme and then defines the preference, whose choices
// are built from that list. The current theme is just a name: setting the preference stores it,
// while jcolor_loadtheme changes the colours and leaves the name alone. Each themecolor box
// attaches itself to the colour table and hears of changes through themecolor_notify.
struct Theme {
    kiv_symbol *name; // the file name without its extension
    short path;
    kiv_symbol *file;
};

std::vector<Theme> &themes()
{
    // The list is allocated once and never destroyed, so it stays usable while other statics are
    // torn down at exit.
    static auto *t = new std::vector<Theme>;
    return *t;
}

kiv_symbol *g_current = nullptr;
kiv_class *g_themecolor = nullptr;

kiv_symbol *current()
{
    return g_current ? g_current : gensym("default");
}

// A theme's file name: one name of the folder, nothing that leads out of it.
bool bare_name(const char *name)
{
    if (!name || !name[0] || name[0] == '.' || std::strlen(name) > 255)
        return false;
    // The cast matters where char is signed: bytes of 0x80 and above, as in UTF-8 names, would be
    // negative and fail the test for control characters.
    for (const char *p = name; *p; p++)
        if (*p == '/' || *p == '\\' || static_cast<unsigned char>(*p) < 0x20 || *p == 0x7f)
            return false;
    // Two dots in a row are refused anywhere, so "a..b" fails while "dark.kivtheme" passes.
    return std::strstr(name, "..") == nullptr;
}

// ---- the "colortheme" preference ----

kiv_err colortheme_get(void *, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (!ac || !av)
        return KIV_ERR_GENERIC;
    // A caller may bring its own atom; without one, or with a count below 1, a new one is
    // allocated and handed back through av.
    if (!*av || *ac < 1) {
        *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom)));
        if (!*av)
            return KIV_ERR_GENERIC;
    }
    *ac = 1;
    atom_setsym(*av, current());
    return KIV_ERR_NONE;
}

// Only stores the name: a theme file is applied by "loadtheme".
kiv_err colortheme_set(void *, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return KIV_ERR_NONE;
    // An empty symbol leaves the choice as it was. The name is not compared with the list of
    // themes, so a theme that was not found can be stored too.
    if (kiv_symbol *s = atom_getsym(av); s && s != gensym(""))
        g_current = s;
    else if (av[0].type == KIV_A_OBJ && av[0].w.o && object_classname(av[0].w.o) == gensym("string"))
        if (const char *t = static_cast<const char *>(object_method(av[0].w.o, gensym("getptr"))))
            g_current = gensym(t);
    return KIV_ERR_NONE;
}

void define_colortheme()
{
    kiv_method get = reinterpret_cast<kiv_method>(colortheme_get);
    kiv_method set = reinterpret_cast<kiv_method>(colortheme_set);
    if (!preferences_define("colortheme", "symbol", "Color Theme", "enum", "Interface", 0, get, set, 0))
        return;
    // The attribute's extras go on the class of the object bound to "kiv", so that object must
    // exist by now; without it the preference stays defined but has no list of choices.
    kiv_symbol *kiv = gensym("kiv");
    kiv_class *c = kiv->thing && !object_isnogood(kiv->thing) ? object_class(kiv->thing) : nullptr;
    if (!c)
        return;
    class_attr_addattr_parse(c, "colortheme", "basic", gensym("long"), 0, "1");
    std::string names;
    // Names are joined with single spaces: "default" and "dark" give "default dark", parsed as two
    // atoms.
    for (const Theme &t : themes())
        names += (names.empty() ? "" : " ") + std::string(t.name->name);
    if (!names.empty())
        class_attr_addattr_parse(c, "colortheme", "enumvals", gensym("atom"), 0, names.c_str());
}

// ---- themecolor ----

struct ThemeColor {
    // The object header has to stay the first field, because the same pointer is used both as a
    // ThemeColor and as an object.
    kiv_object ob;
    void *obex;
    kiv_symbol *color;
    void *left;  // the colour as a list
    void *right; // bang when it changes
};

void send_colour(ThemeColor *x, kiv_symbol *name)
{
    kiv_jrgba c;
    // An unknown colour name sends nothing at all.
    if (jcolor_getcolor(name, &c, nullptr) != 0)
        return;
    kiv_atom av[4];
    atom_setfloat(&av[0], c.red);
    atom_setfloat(&av[1], c.green);
    atom_setfloat(&av[2], c.blue);
    atom_setfloat(&av[3], c.alpha);
    outlet_list(x->left, nullptr, 4, av);
}

void set_colour(kiv_symbol *name, kiv_atom_long ac, kiv_atom *av)
{
    kiv_jrgba c;
    jcolor_fromatoms(ac, av, &c);
    jcolor_setcolor(name, &c);
}

bool has_name(const ThemeColor *x)
{
    return x->color && x->color->name[0];
}

void *themecolor_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    auto *x = static_cast<ThemeColor *>(object_alloc(g_themecolor));
    if (!x)
        return nullptr;
    x->color = gensym("");
    kiv_atom_long first = 0;
    // A first symbol that does not start with "@" is the colour name, and the rest are attribute
    // arguments. When it does start with "@", first stays 0 and everything is read as attributes.
    if (ac > 0 && av && av[0].type == KIV_A_SYM && av[0].w.s->name[0] != '@') {
        x->color = av[0].w.s;
        first = 1;
    }
    // The count is passed as a short, so longer lists are skipped rather than cut by the cast.
    if (ac - first > 0 && ac - first < 32768)
        attr_args_process(x, short(ac - first), av + first);
    // Outlets are added from right to left, so the bang outlet has to be made first.
    x->right = bangout(x);
    x->left = outlet_new(x, nullptr);
    // This attachment is what brings the table's notices to themecolor_notify; themecolor_free
    // undoes it.
    object_attach_byptr_register(x, jcolor_table(), gensym("nobox"));
    return x;
}

void themecolor_free(ThemeColor *x)
{
    if (void *t = jcolor_table())
        object_detach_byptr(x, t);
}

void themecolor_bang(ThemeColor *x)
{
    if (has_name(x))
        send_colour(x, x->color);
}

void themecolor_list(ThemeColor *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // Lists of any other length are ignored, as is a list sent to a box without a name.
    if (ac == 4 && has_name(x))
        set_colour(x->color, ac, av);
}

void themecolor_anything(ThemeColor *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    // Here the message's own name picks the colour and the box's name plays no part: a bare name
    // reports that colour, and a name with four numbers sets it.
    if (ac == 0)
        send_colour(x, s);
    else if (ac == 4)
        set_colour(s, ac, av);
}

kiv_err themecolor_notify(ThemeColor *x, kiv_symbol *, kiv_symbol *msg, void *sender, void *data)
{
    if (msg != jcolor_changednotice() || sender != jcolor_table())
        return 0;
    auto *name = static_cast<kiv_symbol *>(data);
    // A box without a name follows one fixed colour, and then gets just the bang. A named box
    // bangs on the right first and then sends the list on the left, so the bang is handled before
    // the new value arrives.
    if (has_name(x) ? name == x->color : name == gensym("toolbar_background_active"))
        outlet_bang(x->right);
    if (has_name(x) && name == x->color)
        send_colour(x, x->color);
    return 0;
}

void themecolor_assist(ThemeColor *, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    const char *text = m == 1 ? "list Sets Color, bang Reports Color"
                       : a == 0 ? "(list) Color Value"
                                : "bang When Color Changes";
    // The caller's buffer must have room for 512 bytes.
    std::snprintf(s, 512, "%s", text);
}

void themecolor_classinit()
{
    // jcolor_loadthemes may run again; the class is made once. After a failed class_new the
    // pointer is still null, so a later call tries again.
    if (g_themecolor)
        return;
    kiv_class *c = class_new("themecolor", reinterpret_cast<kiv_method>(themecolor_new),
                             reinterpret_cast<kiv_method>(themecolor_free), sizeof(ThemeColor), nullptr,
                             KIV_A_GIMME, 0);
    if (!c)
        return;
    class_obexoffset_set(c, kiv_int32(offsetof(ThemeColor, obex)));
    using kiv::menus::meth;
    class_addmethod(c, meth(themecolor_bang), "bang", 0);
    class_addmethod(c, meth(themecolor_list), "list", KIV_A_GIMME, 0);
    class_addmethod(c, meth(themecolor_anything), "anything", KIV_A_GIMME, 0);
    class_addmethod(c, meth(themecolor_notify), "notify", KIV_A_CANT, 0);
    class_addmethod(c, meth(themecolor_assist), "assist", KIV_A_CANT, 0);
    // With no accessors given, the attribute reads and writes the field directly, and setting it
    // sends nothing.
    class_addattr(c, attr_offset_new("color", gensym("symbol"), 0, nullptr, nullptr, offsetof(ThemeColor, color)));
    class_attr_addattr_format(c, "color", "label", gensym("symbol"), 0, "s",
                              translation_iscurrent() ? symbol_tr(gensym("Color Name")) : gensym("Color Name"));
    class_attr_addattr_parse(c, "color", "basic", gensym("long"), 0, "1");
    class_register(gensym("box"), c);
    g_themecolor = c;
}

} // namespace

extern "C" KIV_EXPORT short jmenu_interfacesfolder(void)
{
    short found = 0;
    const short support = path_getsupportpath(), app = path_getapppath();
    if (support && path_getsubfolder(support, "interfaces", &found) == 0)
        return found;
    if (app && path_getsubfolder(app, "interfaces", &found) == 0)
        return found;
    short sub = 0;
    if (support && path_getsubfolder(support, "support", &sub) == 0 &&
        path_getsubfolder(sub, "interfaces", &found) == 0)
        return found;
    short parent = 0;
    if (nameinpath("interfaces", &parent) == 0 && parent) {
        if (path_getsubfolder(parent, "interfaces", &found) == 0)
            return found;
        // The search can succeed without an "interfaces" subfolder to open there; the folder it
        // found is then the answer.
        return parent;
    }
    return 0;
}

extern "C" KIV_EXPORT kiv_err jcolor_loadtheme(const char *name, short path)
{
    if (!name)
        return -1;
    kiv_dictionary *d = nullptr;
    // A read that reports no error but gives no dictionary still counts as a failure and returns
    // -1.
    if (kiv_err err = dictionary_read(name, path, &d); err != 0 || !d) {
        if (d)
            freeobject(d);
        return err ? err : -1;
    }
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (dictionary_entryisatomarray(d, gensym("colors")) && dictionary_getatoms(d, gensym("colors"), &ac, &av) == 0)
        for (kiv_atom_long i = 0; i < ac; i++)
            if (av[i].type == KIV_A_OBJ && av[i].w.o && object_classname(av[i].w.o) == gensym("dictionary"))
                jcolor_fromdictionary(static_cast<kiv_dictionary *>(static_cast<void *>(av[i].w.o)));
    void *style = nullptr;
    kiv_err result = KIV_ERR_GENERIC;
    if (dictionary_entryisdictionary(d, gensym("styledefaults")) &&
        dictionary_getdictionary(d, gensym("styledefaults"), &style) == 0 && style) {
        fill_fromlegacykeys(static_cast<kiv_dictionary *>(style));
        result = 0;
    }
    // The dictionary is freed last because style was obtained from it.
    freeobject(d);
    return result;
}

extern "C" KIV_EXPORT kiv_err jcolor_savetheme(const char *name, short path)
{
    if (!bare_name(name)) {
        error("savetheme: %s: not a theme name", name ? name : "");
        return KIV_ERR_GENERIC;
    }
    return jcolor_exportcolors(name, path);
}

extern "C" KIV_EXPORT void jcolor_loadthemes(short interfaces)
{
    themecolor_classinit();
    // Clearing first keeps a second call from listing each theme twice.
    themes().clear();
    short folder = 0;
    if (interfaces && path_getsubfolder(interfaces, "themes", &folder) == 0 && folder) {
        if (kiv_pathfolder *f = path_openfolder(folder)) {
            char file[KIV_FILENAME_MAX];
            kiv_uint32 type = 0;
            while (path_foldernextfile(f, &type, file)) {
                const char *ext = std::strstr(file, ".kivtheme");
                if (!ext)
                    continue;
                // The name ends where the extension begins: "dark.kivtheme" is listed as "dark",
                // with the full file name kept beside it.
                themes().push_back(Theme{gensym(std::string(file, size_t(ext - file)).c_str()), folder, gensym(file)});
            }
            path_closefolder(f);
        }
    } else {
        // A failed lookup may have left something in folder; the default theme is then read with
        // path 0.
        folder = 0;
    }
    g_current = gensym("default");
    jcolor_loadtheme("default.kivtheme", folder);
    define_colortheme();
}

extern "C" KIV_EXPORT kiv_atom_long jcolor_getthemenames(kiv_symbol ***names)
{
    // The same array is refilled on each call, so the pointer handed out holds until the next call
    // and is not the caller's to free.
    static std::vector<kiv_symbol *> *out = new std::vector<kiv_symbol *>;
    out->clear();
    for (const Theme &t : themes())
        out->push_back(t.name);
    if (names)
        *names = out->data();
    return kiv_atom_long(out->size());
}

extern "C" KIV_EXPORT kiv_symbol *jcolor_getcurrenttheme(void)
{
    return current();
}
