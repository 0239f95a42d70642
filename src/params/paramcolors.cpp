// Parameter colours: the fixed palette of 42 named interface colours, their
// current values, and named defaults, all held by the one "param_global"
// object (bound to "param_global_instance", made on first use). A change of
// the current colours passes each named default's new colour to the object
// defaults or the style that keeps it.
#include <kiv/kiv_paramcolors.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_style.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "params/params.h"
#include "settings/defaults.h"

#include <initializer_list>
#include <mutex>
#include <string>

namespace {

// Components are bytes from 0 to 255; default_of turns them into fractions.
struct Entry {
    const char *name;
    unsigned char r, g, b, a;
};

constexpr int kCount = 42;

// The position of an entry is its public index, from 0 for "surface_bg" to 41 for
// "lcd_control_fg_zombie". Inserting or reordering entries changes the index callers use, and
// kCount has to follow the number of entries.
constexpr Entry kPalette[kCount] = {
    {"surface_bg", 135, 135, 135, 255},
    {"control_bg", 165, 165, 165, 255},
    {"control_text_bg", 195, 195, 195, 255},
    {"control_fg", 0, 0, 0, 255},
    {"control_fg_on", 0, 0, 0, 255},
    {"control_fg_off", 0, 0, 0, 255},
    {"control_selection", 255, 181, 50, 255},
    {"control_zombie", 195, 195, 195, 255},
    {"value_arc", 109, 215, 255, 255},
    {"value_bar", 109, 215, 255, 255},
    {"active_automation", 255, 88, 76, 255},
    {"inactive_automation", 200, 200, 200, 255},
    {"macro_assigned", 0, 218, 72, 255},
    {"contrast_frame", 80, 80, 80, 255},
    {"key_assignment", 255, 100, 0, 255},
    {"midi_assignment", 64, 52, 239, 255},
    {"macro_assignment", 0, 218, 72, 255},
    {"assignment_text_bg", 165, 165, 165, 255},
    {"control_fg_zombie", 105, 105, 105, 255},
    {"value_arc_zombie", 195, 195, 195, 255},
    {"numbox_triangle", 109, 215, 255, 255},
    {"macro_title", 165, 165, 165, 255},
    {"selection", 199, 237, 255, 255},
    {"led_bg", 90, 90, 90, 255},
    {"meter_bg", 40, 40, 40, 255},
    {"surface_frame", 90, 90, 90, 255},
    {"control_fg_off_zombie", 90, 90, 90, 255},
    {"control_fg_on_zombie", 90, 90, 90, 255},
    {"focus_frame", 80, 80, 80, 255},
    {"dial_triangle", 40, 40, 40, 255},
    {"dial_fg", 40, 40, 40, 255},
    {"dial_needle", 40, 40, 40, 255},
    {"dial_fg_zombie", 105, 105, 105, 255},
    {"dial_needle_zombie", 105, 105, 105, 255},
    {"control_text_zombie", 90, 90, 90, 255},
    {"control_text_selection", 0, 0, 0, 255},
    {"control_fill_handle", 165, 165, 165, 255},
    {"lcd_bg", 40, 40, 40, 255},
    {"lcd_frame", 80, 80, 80, 255},
    {"lcd_control_fg", 255, 181, 50, 255},
    {"lcd_control_fg_alt", 109, 215, 255, 255},
    {"lcd_control_fg_zombie", 140, 140, 140, 255},
};

// Does not check i, so callers must have tested it with in_palette or be looping below kCount. As
// an example, 165 becomes 165 / 255 = 0.647059.
void default_of(int i, double v[4])
{
    const Entry &e = kPalette[i];
    v[0] = e.r / 255.0;
    v[1] = e.g / 255.0;
    v[2] = e.b / 255.0;
    v[3] = e.a / 255.0;
}

// A negative index is outside the palette as much as one above 41.
bool in_palette(kiv_atom_long i)
{
    return i >= 0 && i < kCount;
}

// Compares interned symbols, so name must come from the symbol table too. A null name gives -1
// without a search.
int index_of(kiv_symbol *name)
{
    for (int i = 0; name && i < kCount; i++)
        if (gensym(kPalette[i].name) == name)
            return i;
    return -1;
}

// All texts are made together on first use and the array is never freed, so the character pointers
// handed out by live_default_color_rgbastring stay valid as long as the process runs. Index 1
// reads "0.647059 0.647059 0.647059 1.000000".
const std::string &value_text(int i)
{
    static const std::string *const texts = [] {
        auto *t = new std::string[kCount];
        for (int k = 0; k < kCount; k++) {
            double v[4];
            default_of(k, v);
            char b[64];
            kiv_snprintf_c(b, sizeof b, "%0.6f %0.6f %0.6f %0.6f", v[0], v[1], v[2], v[3]);
            t[k] = b;
        }
        return t;
    }();
    return texts[i];
}

// The colour is kept by name and not by value, so each change of colours looks it up anew. Bit 0
// of flags sends it to the style; without it the colour goes to the object defaults.
struct NamedDefault {
    kiv_symbol *classname;
    kiv_symbol *attr;
    kiv_symbol *color;
    kiv_int32 flags;
};

// ob must stay the first member, since the instance is passed around as a plain object. Both
// tables own their blocks, which go when the table is freed.
struct ParamGlobal {
    kiv_object ob;
    kiv_hashtab *colors; // name -> four doubles (sysmem)
    kiv_hashtab *named;  // "<class>_<attr>" -> NamedDefault (sysmem)
    void *defaults;
    void *style;
};

// Recursive because class_register_nameddefault holds it while it calls instance and
// object_parameter_color_get, which both take it again.
std::recursive_mutex g_lock;
kiv_class *g_class = nullptr;
ParamGlobal *g_instance = nullptr;

kiv_symbol *key_of(kiv_symbol *classname, kiv_symbol *attr)
{
    return gensym((std::string(classname ? classname->name : "") + "_" + (attr ? attr->name : "")).c_str());
}

// Returns a pointer into the table's own block, to be used only while g_lock is held. It is null
// before the instance exists, after shutdown has dropped the table, and for a name with no current
// colour.
double *current(ParamGlobal *g, kiv_symbol *name)
{
    void *v = nullptr;
    return g && g->colors && hashtab_lookup(g->colors, name, &v) == 0 ? static_cast<double *>(v) : nullptr;
}

// A colour that exists is overwritten in its block, so the table entry stays as it is. If a new
// block can't be had, the colour stays unset.
void set_current(ParamGlobal *g, kiv_symbol *name, const double v[4])
{
    double *block = current(g, name);
    if (!block) {
        block = static_cast<double *>(sysmem_newptr(4 * sizeof(double)));
        if (!block)
            return;
        // From here on the table owns the block.
        hashtab_storeflags(g->colors, name, block, KIV_HT_SYSMEM);
    }
    for (int i = 0; i < 4; i++)
        block[i] = v[i];
}

// The style "param_global_style" (its parent "global"), made on first need.
void *style_of(ParamGlobal *g)
{
    if (!g->style) {
        g->style = style_new(gensym("param_global_style"));
        if (g->style)
            object_attr_setsym(g->style, gensym("parentstyle"), gensym("global"));
    }
    return g->style;
}

void colour_atoms(kiv_atom av[4], const double v[4])
{
    for (int k = 0; k < 4; k++)
        atom_setfloat(av + k, v[k]);
}

// The style's default of an attribute, marked as its own value.
void style_default(ParamGlobal *g, kiv_symbol *attr, const double v[4])
{
    auto *style = static_cast<kiv_style *>(style_of(g));
    if (!style)
        return;
    kiv_atom av[4];
    colour_atoms(av, v);
    style_setvalueof(style, attr, gensym("default"), 4, av);
    style_attr_setinherited_internal(style, attr, nullptr, 1, 0);
}

void initnameddefault(ParamGlobal *g, kiv_symbol *classname, kiv_symbol *attr)
{
    if (g->defaults)
        object_method(g->defaults, gensym("initnameddefault"), classname, attr);
}

// The defaults' "<class>_<attr>", when they define it.
void defaults_colour(ParamGlobal *g, kiv_symbol *key, const double v[4])
{
    patcher_defaults_global(); // takes in the definitions of classes registered since
    // Classes that do not define this default are skipped, so no attribute is added to the
    // defaults by accident.
    if (!g->defaults || !object_attr_get(g->defaults, key))
        return;
    kiv_atom av[4];
    colour_atoms(av, v);
    object_attr_setvalueof(g->defaults, key, 4, av);
}

// Hands a named default's colour to whatever keeps it.
void apply_default(ParamGlobal *g, const NamedDefault &n, const double v[4])
{
    if (n.flags & 1) {
        style_default(g, n.attr, v);
    } else {
        // The default is announced before its colour is set, because defaults_colour ignores a key
        // that the defaults do not have.
        initnameddefault(g, n.classname, n.attr);
        defaults_colour(g, key_of(n.classname, n.attr), v);
    }
}

// Works in two passes: first all colours in d are stored, then every named default is handed its
// colour. Names missing from d keep the colour they had, and their defaults are still applied
// again.
void colors_changed(ParamGlobal *g, kiv_dictionary *d)
{
    if (!g || !d)
        return;
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    kiv_atom_long count = 0;
    kiv_symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &count, &keys);
    for (kiv_atom_long i = 0; i < count; i++) {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        // These presets fill whatever an entry leaves out: three atoms give an opaque colour, and
        // an entry that can't be read gives opaque black.
        double v[4] = {0, 0, 0, 1};
        if (dictionary_getatoms_ext(d, keys[i], 1, &ac, &av) == 0 && ac > 0 && av) {
            for (kiv_atom_long k = 0; k < ac && k < 4; k++)
                v[k] = atom_getfloat(av + k);
        }
        set_current(g, keys[i], v);
    }
    if (keys)
        dictionary_freekeys(d, count, keys);
    // Brackets all updates of the second pass, so begin and end must stay paired; the loop uses
    // continue and never returns early.
    patcher_defaults_begintransaction(g->defaults);
    kiv_atom_long n = 0;
    kiv_symbol **names = nullptr;
    if (hashtab_getkeys(g->named, &n, &names) == 0) {
        for (kiv_atom_long i = 0; i < n; i++) {
            void *r = nullptr;
            if (hashtab_lookup(g->named, names[i], &r) != 0 || !r)
                continue;
            const NamedDefault &nd = *static_cast<NamedDefault *>(r);
            // A default registered with a name outside the palette is passed over silently; the
            // message below is for a palette name that has no current colour yet.
            if (index_of(nd.color) < 0)
                continue;
            if (const double *c = current(g, nd.color))
                apply_default(g, nd, c);
            else
                cpost("missing colorname in ColorsChanged(): %s\n", nd.color->name);
        }
        // Only the array of keys is freed; the names in it are symbols.
        sysmem_freeptr(names);
    }
    patcher_defaults_endtransaction(g->defaults);
}

// ---- methods ----

void *m_colors_changed(ParamGlobal *g, kiv_dictionary *d)
{
    colors_changed(g, d);
    return nullptr;
}

void *m_index_to_colorname(ParamGlobal *, kiv_atom_long i)
{
    return in_palette(i) ? gensym(kPalette[i].name) : nullptr;
}

void *m_colorname_to_index(ParamGlobal *, kiv_symbol *name)
{
    // A name outside the palette comes back as -1 in pointer form, not as null, since null is
    // index 0.
    return reinterpret_cast<void *>(kiv_ptr_int(index_of(name)));
}

void *m_getdefaults(ParamGlobal *g)
{
    return g->defaults;
}

void *m_getstyleoverride(ParamGlobal *g)
{
    // Null until the first default with bit 0 set has called for the style; asking does not create
    // it.
    return g->style;
}

void pg_free(ParamGlobal *)
{
    // lives until shutdown
}

void shutdown_task(void *)
{
    param_global_shutdown();
}

// g_instance is assigned only near the end, so a failure on the way returns null and the next call
// tries again. A class that was registered is kept in g_class and not made twice.
ParamGlobal *instance()
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    if (g_instance)
        return g_instance;
    if (!g_class) {
        kiv_class *c = class_new("param_global", nullptr, kmeth(pg_free), sizeof(ParamGlobal), nullptr, 0);
        if (!c)
            return nullptr;
        class_addmethod(c, kmeth(m_colors_changed), "colors_changed", KIV_A_CANT, 0);
        class_addmethod(c, kmeth(m_index_to_colorname), "index_to_colorname", KIV_A_CANT, 0);
        class_addmethod(c, kmeth(m_colorname_to_index), "colorname_to_index", KIV_A_CANT, 0);
        class_addmethod(c, kmeth(m_getdefaults), "getdefaults", KIV_A_CANT, 0);
        class_addmethod(c, kmeth(m_getstyleoverride), "getstyleoverride", KIV_A_CANT, 0);
        if (class_register(gensym("nobox"), c) != 0) {
            class_free(c);
            return nullptr;
        }
        g_class = c;
    }
    auto *g = static_cast<ParamGlobal *>(object_alloc(g_class));
    if (!g)
        return nullptr;
    g->colors = hashtab_new(0);
    g->named = hashtab_new(0);
    if (!g->colors || !g->named) {
        for (kiv_hashtab *t : {g->colors, g->named})
            if (t)
                freeobject(t);
        freeobject(g);
        return nullptr;
    }
    // Makes the table of current colours reachable by symbol without going through the object.
    // param_global_shutdown has to clear this binding when it frees the table.
    gensym("live_current_colors")->thing = reinterpret_cast<kiv_object *>(g->colors);
    patcher_defaults_initclass();
    g->defaults = patcher_defaults_global(); // also bound to "defs"
    // Builds the texts now, so that a later query only reads them.
    for (int i = 0; i < kCount; i++)
        value_text(i);
    gensym("param_global_instance")->thing = &g->ob;
    g_instance = g;
    quittask_install(shutdown_task, nullptr);
    return g;
}

} // namespace

// The class with its instance, made by the parameter classes' start-up.
void param_global_classinit()
{
    instance();
}

extern "C" KIV_EXPORT kiv_atom_long live_default_color_count(void)
{
    return kCount;
}

extern "C" KIV_EXPORT void live_default_color_rgba(kiv_jrgba *out, kiv_atom_long i)
{
    if (!out)
        return;
    // An index outside the palette gives all zeros, which is fully transparent black.
    double v[4] = {0, 0, 0, 0};
    if (in_palette(i))
        default_of(int(i), v);
    *out = kiv_jrgba{v[0], v[1], v[2], v[3]};
}

extern "C" KIV_EXPORT kiv_symbol *live_default_color_symbol(kiv_atom_long i)
{
    return gensym(in_palette(i) ? kPalette[i].name : "");
}

extern "C" KIV_EXPORT const char *live_default_color_rgbastring(kiv_atom_long i)
{
    // The text belongs to this module and must not be freed by the caller.
    return in_palette(i) ? value_text(int(i)).c_str() : "";
}

extern "C" KIV_EXPORT kiv_err object_parameter_color_get(void *, kiv_symbol *name, kiv_jrgba *out)
{
    if (!out)
        return KIV_ERR_GENERIC;
    // Set before the lookup, so alpha is 1 even when the name is unknown; the other components are
    // then left as the caller had them.
    out->alpha = 1.0;
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    // Reads g_instance directly and so does not create the object. Before it exists, and for a
    // colour never set, the fixed palette answers.
    if (const double *c = current(g_instance, name)) {
        *out = kiv_jrgba{c[0], c[1], c[2], c[3]};
        return 0;
    }
    int i = index_of(name);
    if (i < 0)
        return KIV_ERR_GENERIC;
    double v[4];
    default_of(i, v);
    *out = kiv_jrgba{v[0], v[1], v[2], v[3]};
    return 0;
}

extern "C" KIV_EXPORT void param_global_initializecolors(void)
{
    ParamGlobal *g = instance();
    kiv_dictionary *d = dictionary_new();
    // Either of the two may have failed, so the dictionary is released if it was made.
    if (!g || !d) {
        if (d)
            freeobject(d);
        return;
    }
    for (int i = 0; i < kCount; i++) {
        double v[4];
        default_of(i, v);
        kiv_atom av[4];
        for (int k = 0; k < 4; k++)
            atom_setfloat(av + k, v[k]);
        dictionary_appendatoms(d, gensym(kPalette[i].name), 4, av);
    }
    // Goes through the same method as any other change of colours, so the named defaults are
    // updated too. The values are copied into the table, which is why the dictionary can be freed
    // right after.
    object_method(g, gensym("colors_changed"), d);
    freeobject(d);
}

extern "C" KIV_EXPORT void class_register_nameddefault(kiv_class *c, kiv_symbol *attr, kiv_symbol *colorname,
                                                       kiv_atom_long flags)
{
    if (!c || !attr || !colorname)
        return;
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    ParamGlobal *g = instance();
    if (!g)
        return;
    auto *r = static_cast<NamedDefault *>(sysmem_newptr(sizeof(NamedDefault)));
    if (!r)
        return; // the allocator has said so on the debug output
    *r = NamedDefault{class_nameget(c), attr, colorname, kiv_int32(flags)};
    // The table now owns r. It is still read below, which holds as long as g_lock is kept.
    hashtab_storeflags(g->named, key_of(r->classname, attr), r, KIV_HT_SYSMEM);
    if (flags & 1) {
        // Falls back on the palette when no current colour is set. For a name known to neither,
        // the style gets black with alpha 1.
        kiv_jrgba k{};
        object_parameter_color_get(g, colorname, &k);
        const double v[4] = {k.red, k.green, k.blue, k.alpha};
        style_default(g, attr, v);
    } else {
        initnameddefault(g, r->classname, attr);
        // Only a current colour is passed on here. With none set yet, the defaults receive theirs
        // when colors_changed next runs.
        if (const double *cur = current(g, colorname))
            defaults_colour(g, key_of(r->classname, attr), cur);
    }
}

extern "C" KIV_EXPORT void class_parameter_register_default_color(kiv_class *c, kiv_symbol *attr,
                                                                  kiv_symbol *colorname)
{
    class_register_nameddefault(c, attr, colorname, 0);
}

// Frees the tables and their blocks but keeps the object and g_instance. Colour queries afterwards
// find no table and answer from the palette, and a second call finds null pointers and frees
// nothing.
extern "C" KIV_EXPORT void param_global_shutdown(void)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    ParamGlobal *g = g_instance;
    if (!g)
        return;
    for (kiv_hashtab **t : {&g->named, &g->colors}) {
        if (*t)
            freeobject(*t);
        *t = nullptr;
    }
    gensym("live_current_colors")->thing = nullptr;
}
