// Style objects (class "style"): a named set of attribute values kept under
// "default" or per class name, read and written for an attribute and a
// class, turned into a dictionary (class first, attribute second) and back,
// and dumped for debugging. A style's font and colour attributes hold no
// storage of their own: their values live in the style's values only.
#include "graphics/styles/style_private.h"

#include <kiv/kiv_stylelibrary.h>

#include <kiv/kiv_attr.h>
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_jfill.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_strutil.h>
#include <kiv/kiv_sysmem.h>

#include "containers/dictionary_shared.h"
#include "graphics/fills/fill_internal.h"
#include "kernel/builtin.h"

#include <cstddef>
#include <cstring>
#include <vector>

using namespace kiv::styles;

namespace {

// Keeps attribute values in a two-level dictionary, attribute first and class key second, and
// hands them out as atoms. Writes from the attribute setters, the exported setter and the
// dictionary import meet in put_value, which takes the write guard. Reads of one value meet in
// style_value, which checks the own-value flag, finds the entry with stored_value and fits the
// answer to the caller's room. Turning a style into a dictionary or back swaps the two levels.
// style_class_init has to run first: until it sets g_class, style_new gives null and as_style
// takes nothing for a style.
kiv_class *g_class = nullptr;

// The attributes of a style, in their order: fonts, then colours (the first
// twelve with the inspector style "rgba").
struct StyleAttr {
    const char *name;
    const char *type;
    bool colour;
    bool rgba;
};
constexpr StyleAttr kAttrs[] = {
    {"fontname", "symbol", false, false},      {"fontsize", "float64", false, false},
    {"fontface", "char", false, false},        {"textjustification", "char", false, false},
    {"centerjust", "char", false, false},      {"color", "float64", true, true},
    {"bgcolor", "float64", true, true},        {"bgfillcolor", "float64", true, true},
    {"accentcolor", "float64", true, true},    {"gradientcolor", "float64", true, true},
    {"textcolor_inverse", "float64", true, true}, {"textcolor", "float64", true, true},
    {"bordercolor", "float64", true, true},    {"elementcolor", "float64", true, true},
    {"selectioncolor", "float64", true, true}, {"stripecolor", "float64", true, true},
    {"patchlinecolor", "float64", true, true}, {"lightcolor", "float64", true, false},
    {"darkcolor", "float64", true, false},     {"clearcolor", "float64", true, false},
    {"locked_bgcolor", "float64", true, false}, {"editing_bgcolor", "float64", true, false},
};

// A single-class style files what it is given under "default"; a multi style uses the class name,
// or "default" when there is none. A write for class "button" thus lands under "default" with
// multi 0 and under "button" with multi 1.
kiv_symbol *write_key(kiv_style *s, kiv_symbol *classname)
{
    return s->multi && classname ? classname : sy().deflt;
}

// The attribute's sub-dictionary of values, made when make is set.
kiv_dictionary *sub_of(kiv_style *s, kiv_symbol *attrname, bool make)
{
    void *found = nullptr;
    if (dictionary_getdictionary(s->values, attrname, &found) == 0 && found)
        return static_cast<kiv_dictionary *>(found);
    if (!make)
        return nullptr;
    kiv_dictionary *sub = dictionary_new();
    // The values own the new sub-dictionary once it is appended; when that fails it still belongs
    // to this function and has to be freed here.
    if (sub && dictionary_appenddictionary(s->values, attrname, sub) != 0) {
        freeobject(sub);
        sub = nullptr;
    }
    return sub;
}

// Stores a value under the key of the attribute's sub-dictionary: a clone of
// one object atom's dictionary, else the atoms as a list.
void put_value(kiv_style *s, kiv_symbol *attrname, kiv_symbol *key, kiv_atom_long ac, const kiv_atom *av)
{
    // The guard comes before sub_of, which may itself change the values by adding a
    // sub-dictionary.
    WriteGuard held;
    kiv_dictionary *sub = sub_of(s, attrname, true);
    if (!sub || ac < 0 || (ac > 0 && !av))
        return;
    // A fill is cloned so that the style owns what it stores and the caller keeps its own
    // dictionary. If the clone cannot be made, nothing is stored and the key keeps its former
    // entry.
    if (ac == 1 && atom_gettype(av) == KIV_A_OBJ) {
        if (void *copy = object_clone(atom_getobj(av)))
            if (dictionary_appenddictionary(sub, key, copy) != 0)
                freeobject(copy);
        return;
    }
    dictionary_appendatoms(sub, key, ac, av);
}

// ---- the attributes' own accessors: the style's values ----

kiv_err value_get(kiv_style *s, void *attr, kiv_atom_long *ac, kiv_atom **av)
{
    // The attribute's name serves as both key and attrname, and no object is passed, so a stored
    // fill comes back as a dictionary atom unless the caller offers room for exactly four atoms,
    // which asks for its colour.
    kiv_symbol *name = static_cast<kiv_attr *>(attr)->name;
    return style_getvalue(s, name, name, s->classname, ac, av, nullptr);
}

kiv_err value_set(kiv_style *s, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    style_setvalueof(s, static_cast<kiv_attr *>(attr)->name, s->classname, ac, av);
    return 0;
}

// ---- methods ----

void *style_notify(kiv_style *, kiv_symbol *, kiv_symbol *, void *, void *)
{
    return nullptr;
}

void *style_m_appendtodictionary(kiv_style *s, kiv_dictionary *d)
{
    return reinterpret_cast<void *>(kiv_ptr_int(style_appendtodictionary(s, d)));
}

// The style itself when it defines the attribute, else null.
void *style_m_attrlookup(kiv_style *s, kiv_symbol *attrname)
{
    ReadGuard held;
    // The flag and the sub-dictionary must both be there: stored values whose flag is off count as
    // inherited, and a flag without values has nothing to give.
    return is_local(s, attrname) && sub_of(s, attrname, false) ? s : nullptr;
}

// Answers 0 with *parent filled in, or -1 with *parent null when no parent is named or the name
// finds no style. "global" stands for the default style; other names are looked up with this style
// as the context.
void *style_m_getparent(kiv_style *s, void *, void **parent)
{
    if (parent)
        *parent = nullptr;
    kiv_symbol *p = s->parentstyle;
    if (!p || p == sy().empty)
        return reinterpret_cast<void *>(kiv_ptr_int(-1));
    kiv_style *found = p == sy().global ? style_default_get() : style_lookup(s, p);
    if (!found)
        return reinterpret_cast<void *>(kiv_ptr_int(-1));
    if (parent)
        *parent = found;
    return nullptr;
}

void *style_m_setvalueof(kiv_style *s, kiv_symbol *attrname, kiv_symbol *classname, kiv_atom_long ac, kiv_atom *av)
{
    style_setvalueof(s, attrname, classname, ac, av);
    return nullptr;
}

void *style_new_method(kiv_symbol *name)
{
    return style_new(name);
}

void style_free(kiv_style *s)
{
    WriteGuard held; // no walk is on this style while it goes
    if (s->values)
        freeobject(s->values);
    s->values = nullptr;
}

// The names style_dump reports, sorted: the class's "stylenames", or for a
// style the styled attributes of its class.
std::vector<kiv_symbol *> dumped_names(void *x)
{
    std::vector<kiv_symbol *> names;
    kiv_class *c = object_class(x);
    if (auto *t = static_cast<kiv_hashtab *>(c ? class_extra_lookup(c, sy().stylenames) : nullptr)) {
        kiv_atom_long n = 0;
        kiv_symbol **keys = nullptr;
        hashtab_getkeys(t, &n, &keys);
        names.assign(keys, keys + n);
        sysmem_freeptr(keys);
    } else if (as_style(x)) {
        for (const StyleAttr &a : kAttrs)
            names.push_back(gensym(a.name));
    }
    if (!names.empty())
        symbolarray_sort(kiv_atom_long(names.size()), names.data());
    return names;
}

kiv_symbol *sym_attr(void *x, kiv_symbol *name)
{
    if (!object_attr_get(x, name))
        return sy().empty;
    kiv_symbol *v = object_attr_getsym(x, name);
    return v ? v : sy().empty;
}

} // namespace

namespace kiv::styles {

kiv_class *style_class()
{
    return g_class;
}

// Compares the class itself, not its name, so the cast holds for anything it lets through.
kiv_style *as_style(void *x)
{
    return x && g_class && object_class(x) == g_class ? static_cast<kiv_style *>(x) : nullptr;
}

// Gives a pointer into the style's own entry, so the caller must hold a guard until it has
// finished with the atoms. style_value copies them or passes on the fill, and frees nothing.
const kiv_atom *stored_value(kiv_style *s, kiv_symbol *key, kiv_symbol *classname, kiv_atom_long *count)
{
    *count = 0;
    // the attribute's sub-dictionary, as sub_of finds it
    kiv_dictionary_entry *entry = s ? kiv::dict::find_entry(s->values, key) : nullptr;
    if (!entry)
        return nullptr;
    kiv_class *c = entry->value.type == KIV_A_OBJ ? object_class(entry->value.w.o) : nullptr;
    if (!c || c->c_sym != sy().dictionary) {
        kiv::dict::entry_string_tosym(entry); // (what every read of a string value does)
        return nullptr;
    }
    auto *sub = static_cast<kiv_dictionary *>(atom_getobj(&entry->value));
    // the class's entry, else (single-class styles) the first one, found
    // under one hold of the entries
    kiv_dictionary_entry *own = nullptr, *first = nullptr;
    {
        kiv::dict::Guard g(sub);
        own = classname ? kiv::dict::store_find(sub, classname) : nullptr;
        // The first entry is a fallback for single-class styles alone. With one value under
        // "default", a read for "button" finds no entry of its own and takes that one; a multi
        // style with no "button" entry gives null.
        if (!s->multi) {
            kiv_dict_run *run = nullptr;
            kiv_uint32 i = 0;
            first = kiv::dict::walk_next(sub, run, i);
        }
    }
    kiv_atom_long n = 0;
    kiv_atom *v = nullptr;
    if (!own || kiv::dict::entry_values(own, false, &n, &v) != 0)
        if (!first || kiv::dict::entry_values(first, false, &n, &v) != 0)
            return nullptr;
    *count = n;
    return v;
}

} // namespace kiv::styles

extern "C" KIV_EXPORT kiv_style *style_new(kiv_symbol *name)
{
    if (!g_class)
        return nullptr;
    auto *s = static_cast<kiv_style *>(object_alloc(g_class));
    if (!s)
        return nullptr;
    s->multi = 0;
    s->name = name ? name : sy().empty;
    s->parentstyle = sy().empty;
    s->classname = sy().deflt;
    s->patcher = nullptr;
    s->values = dictionary_new();
    s->dirty = 0;
    object_initstylerecord(s);
    if (!s->values) {
        freeobject(s);
        return nullptr;
    }
    return s;
}

// Does nothing for a null attribute or an object that is not a style. It stores the value but
// leaves the own-value flag alone, and style_value answers an error for as long as that flag is
// off; style_fromdictionary sets the flag itself after storing.
extern "C" KIV_EXPORT void style_setvalueof(kiv_style *s, kiv_symbol *attrname, kiv_symbol *classname,
                                            kiv_atom_long argc, kiv_atom *argv)
{
    if (!as_style(s) || !attrname)
        return;
    put_value(s, attrname, write_key(s, classname), argc, argv);
    // The value went under "default", so this field is what remembers the class it was written
    // for; value_get and value_set pass it on.
    if (!s->multi && classname)
        s->classname = classname;
}

extern "C" KIV_EXPORT kiv_err style_getvalue(kiv_style *s, kiv_symbol *key, kiv_symbol *attrname,
                                             kiv_symbol *classname, kiv_atom_long *argc, kiv_atom **argv,
                                             void *object)
{
    if (!as_style(s) || !key || !argc || !argv)
        return KIV_ERR_GENERIC;
    ReadGuard held;
    return style_value(s, key, attrname, classname, argc, argv, object, nullptr);
}

kiv_err kiv::styles::style_value(kiv_style *s, kiv_symbol *key, kiv_symbol *attrname, kiv_symbol *classname,
                                 kiv_atom_long *argc, kiv_atom **argv, void *object, LocalFlags *flags)
{
    // A value whose own-value flag is off is treated as absent, even when the dictionary holds
    // one. flags spares repeated table lookups within one call.
    if (!(flags ? flags->of(s, key) : is_local(s, key)))
        return KIV_ERR_GENERIC;
    kiv_atom_long n = 0;
    const kiv_atom *v = stored_value(s, key, classname, &n);
    if (!v || n < 1)
        return KIV_ERR_GENERIC;
    char alloc = 0;
    if (n == 1 && atom_gettype(v) == KIV_A_OBJ) {
        auto *fill = static_cast<kiv_dictionary *>(atom_getobj(v));
        bool colour = *argc == 4 && *argv;
        // With an object given, the attribute being read decides: the fill is cut down to its
        // colour unless the object's attribute named by key or by attrname is a fill attribute.
        // Room of another size is put aside, so four new atoms are made.
        if (!colour && object && !is_fill_attr(object_attr_get(object, key)) &&
            !(attrname && is_fill_attr(object_attr_get(object, attrname)))) {
            *argc = 0;
            *argv = nullptr;
            if (atom_alloc_array(4, argc, argv, &alloc) != 0)
                return KIV_ERR_OUT_OF_MEM;
            colour = true;
        }
        if (colour) {
            // a file may hold more than four numbers: four at most are copied
            kiv_atom_long room = *argc;
            // room goes in as the space and comes out as the number copied. A fill whose "color"
            // cannot be copied still answers success, with a count of 0, so callers have to test
            // the count as well.
            if (dictionary_copyatoms(fill, sy().color, &room, argv) != 0)
                room = 0;
            *argc = room;
            return 0;
        }
        if (atom_alloc(argc, argv, &alloc) != 0)
            return KIV_ERR_OUT_OF_MEM;
        // This is the style's own dictionary, not a clone: the caller must not free the fill along
        // with the atom.
        atom_setobj(*argv, fill);
        *argc = 1;
        return 0;
    }
    return answer_atoms(v, n, argc, argv);
}

// Room needs both a positive count and a buffer. Three atoms into room for two gives the first two
// and a count of 2, with no error; without room the caller gets a new array of all n atoms.
kiv_err kiv::styles::answer_atoms(const kiv_atom *v, kiv_atom_long n, kiv_atom_long *argc, kiv_atom **argv)
{
    if (*argc > 0 && *argv) {
        const kiv_atom_long k = n < *argc ? n : *argc;
        std::memcpy(*argv, v, size_t(k) * sizeof(kiv_atom));
        *argc = k;
        return 0;
    }
    *argc = 0;
    char alloc = 0;
    if (atom_alloc_array(n, argc, argv, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    std::memcpy(*argv, v, size_t(n) * sizeof(kiv_atom));
    return 0;
}

// Adds to whatever d already holds. Values filed as bgcolor -> button and color -> button come out
// as button -> { bgcolor, color }, because the class's sub-dictionary is found again once the
// first attribute has made it.
extern "C" KIV_EXPORT kiv_err style_appendtodictionary(kiv_style *s, kiv_dictionary *d)
{
    if (!as_style(s) || !d)
        return KIV_ERR_GENERIC;
    ReadGuard held;
    kiv_atom_long n = 0;
    kiv_symbol **names = nullptr;
    object_attr_getnames(s, &n, &names);
    for (kiv_atom_long i = 0; i < n; i++) {
        kiv_symbol *attr = names[i];
        if (attr == sy().style || std::strstr(attr->name, "_dictionary"))
            continue;
        kiv_dictionary *sub = sub_of(s, attr, false);
        kiv_atom_long kc = 0;
        kiv_symbol **keys = nullptr;
        if (!sub || dictionary_getkeys_ordered(sub, &kc, &keys) != 0)
            continue;
        for (kiv_atom_long k = 0; k < kc; k++) {
            kiv_atom_long vc = 0;
            kiv_atom *vv = nullptr;
            if (dictionary_getatoms_ext(sub, keys[k], 0, &vc, &vv) != 0 || vc < 1)
                continue;
            void *found = nullptr;
            kiv_dictionary *out = nullptr;
            if (dictionary_getdictionary(d, keys[k], &found) == 0 && found) {
                out = static_cast<kiv_dictionary *>(found);
            } else {
                out = dictionary_new();
                if (out && dictionary_appenddictionary(d, keys[k], out) != 0) {
                    freeobject(out);
                    out = nullptr;
                }
            }
            if (!out)
                continue;
            // d needs its own copy of a fill: the same dictionary under both owners would be freed
            // by both.
            if (vc == 1 && atom_gettype(vv) == KIV_A_OBJ) {
                if (void *copy = object_clone(atom_getobj(vv)))
                    if (dictionary_appenddictionary(out, attr, copy) != 0)
                        freeobject(copy);
            } else {
                dictionary_appendatoms(out, attr, vc, vv);
            }
        }
        dictionary_freekeys(sub, kc, keys);
    }
    sysmem_freeptr(names);
    // These three are plain entries beside the class sub-dictionaries; style_fromdictionary tells
    // them apart by asking whether an entry is a dictionary.
    dictionary_appendsym(d, sy().parentstyle, s->parentstyle ? s->parentstyle : sy().empty);
    dictionary_appendsym(d, sy().name, s->name);
    dictionary_appendlong(d, sy().multi, s->multi);
    return 0;
}

// Reads the class-first form that style_appendtodictionary writes. d stays the caller's, since
// fills are cloned on the way in, and the new style is the caller's to store or free.
extern "C" KIV_EXPORT kiv_style *style_fromdictionary(kiv_dictionary *d)
{
    if (!d)
        return nullptr;
    kiv_symbol *name = nullptr;
    if (dictionary_getsym(d, sy().name, &name) != 0 || !name)
        name = symbol_unique();
    kiv_style *s = style_new(name);
    if (!s)
        return nullptr;
    kiv_atom_long multi = 0;
    dictionary_getdeflong(d, sy().multi, &multi, 0);
    s->multi = kiv_int32(multi);
    kiv_symbol *classname = nullptr;
    s->classname = dictionary_getsym(d, sy().classname, &classname) == 0 && classname ? classname : sy().deflt;
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    for (kiv_atom_long i = 0; i < n; i++) {
        void *found = nullptr;
        if (!dictionary_entryisdictionary(d, keys[i]) || dictionary_getdictionary(d, keys[i], &found) != 0 || !found)
            continue;
        auto *byclass = static_cast<kiv_dictionary *>(found);
        kiv_atom_long ac = 0;
        kiv_symbol **attrs = nullptr;
        dictionary_getkeys_ordered(byclass, &ac, &attrs);
        for (kiv_atom_long k = 0; k < ac; k++) {
            kiv_atom_long vc = 0;
            kiv_atom *vv = nullptr;
            if (dictionary_getatoms_ext(byclass, attrs[k], 0, &vc, &vv) != 0 || vc < 1)
                continue;
            // The key is stored as found, without write_key, so a single-class style may hold its
            // value under a class name; the first-entry fallback of stored_value still finds it.
            put_value(s, attrs[k], keys[i], vc, vv);
            // Without the own-value flag style_value would refuse the value just stored.
            style_attr_setinherited_internal(s, attrs[k], nullptr, 1, 0);
        }
        dictionary_freekeys(byclass, ac, attrs);
    }
    dictionary_freekeys(d, n, keys);
    kiv_symbol *parent = nullptr;
    s->parentstyle = dictionary_getsym(d, sy().parentstyle, &parent) == 0 && parent ? parent : sy().empty;
    return s;
}

extern "C" KIV_EXPORT void style_dump(void *x)
{
    if (!x || object_isnogood(x))
        return;
    kiv_style *s = as_style(x);
    kiv_symbol *cls = object_classname(x);
    if (s) {
        cpost("style object %s:\n", s->name->name);
        if (s->parentstyle && s->parentstyle != sy().empty)
            cpost(" parent style %s\n", s->parentstyle->name);
    } else if (kiv_symbol *st = sym_attr(x, sy().style); st != sy().empty) {
        cpost("%s (style %s):\n", cls->name, st->name);
        if (kiv_symbol *ps = sym_attr(x, sy().parentstyle); ps != sy().empty)
            cpost(" parent style %s\n", ps->name);
    } else {
        cpost("%s (no style in use):\n", cls->name);
    }
    for (kiv_symbol *name : dumped_names(x)) {
        if (!is_local(x, name)) {
            cpost(" %s: <inherited>\n", name->name);
            continue;
        }
        if (s) {
            cpost("%s: style value:\n", name->name);
            // a copy is dumped, after the lock: posting enters the global
            // section, which writers enter before the lock
            kiv_dictionary *copy = nullptr;
            {
                ReadGuard held;
                if (kiv_dictionary *sub = sub_of(s, name, false))
                    copy = dictionary_clone(sub);
            }
            if (copy) {
                dictionary_dump(copy, 1, 0);
                freeobject(copy);
            }
            continue;
        }
        // Starting from 0 and null asks the getter for new memory, which is why av is freed below
        // whether or not a value came back.
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        if (object_attr_getvalueof(x, name, &ac, &av) != 0 || ac < 1) {
            cpost(" %s: <undefined>\n", name->name);
        } else {
            kiv_atom_long size = 0;
            char *text = nullptr;
            atom_gettext(ac, av, &size, &text, 0);
            cpost(" %s: %s\n", name->name, text ? text : "");
            sysmem_freeptr(text);
        }
        sysmem_freeptr(av);
    }
}

void *kiv::styles::box_dumpstyle(void *x)
{
    if (kiv_style *s = style_of(x))
        style_dump(s);
    return nullptr;
}

namespace {

kiv_class *make_style_class()
{
    kiv_class *c = class_new("style", kmeth(style_new_method), kmeth(style_free), sizeof(kiv_style), nullptr,
                             KIV_A_OPTSYM, 0);
    if (!c)
        return nullptr;
    class_obexoffset_set(c, kiv_int32(offsetof(kiv_style, obex)));
    class_addmethod(c, kmeth(style_notify), "notify", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(style_m_appendtodictionary), "appendtodictionary", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(style_m_attrlookup), "style_attrlookup", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(style_m_getparent), "style_getparent", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(style_m_setvalueof), "style_setvalueof", KIV_A_CANT, 0);
    kiv_atom paint;
    atom_setlong(&paint, 1);
    for (const StyleAttr &a : kAttrs) {
        class_addattr(c, attribute_new(a.name, gensym(a.type), 0, kmeth(value_get), kmeth(value_set)));
        if (a.colour)
            class_attr_addattr_atoms(c, a.name, "paint", sy().long_, 0, 1, &paint);
        if (a.rgba) {
            kiv_atom r;
            atom_setsym(&r, sy().rgba);
            class_attr_addattr_atoms(c, a.name, "style", sy().symbol, 0, 1, &r);
        }
    }
    class_addattr(c, attr_offset_new("parentstyle", sy().symbol, KIV_ATTR_SET_OPAQUE_USER, nullptr, nullptr,
                                     kiv_uint32(offsetof(kiv_style, parentstyle))));
    // Both attributes lie over the same field, so setting "style" on a style sets its parent.
    class_addattr(c, attr_offset_new("style", sy().symbol, 0, nullptr, nullptr,
                                     kiv_uint32(offsetof(kiv_style, parentstyle))));
    class_attr_setfill(c, "bgfillcolor", 0);
    // A second pass, because the styled accessors are laid over value_get and value_set, so the
    // attributes must be there first.
    for (const StyleAttr &a : kAttrs)
        class_attr_setstyle(c, a.name);
    return c;
}

} // namespace

// Frees the class when a step up to its registration fails, so g_class stays null unless the class
// is registered. A repeated call finds it set and answers 0 at once.
extern "C" KIV_EXPORT kiv_err style_class_init(void)
{
    if (g_class)
        return 0;
    (void)sy();
    kiv_class *c = make_style_class();
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    if (kiv_err e = style_tables_init(); e != 0) {
        class_free(c);
        return e;
    }
    if (kiv_err e = class_register(sy().nobox, c); e != 0) {
        class_free(c);
        return e;
    }
    // Set before the default and library styles are made: style_new gives null without it.
    g_class = c;
    // An error here does not stop the start-up: the steps below still run and the error is
    // returned at the end.
    kiv_err first = inheritab_classinit();
    style_default_create();
    style_library_load();
    return first;
}
