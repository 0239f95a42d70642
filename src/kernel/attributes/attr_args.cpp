// @-argument groups, dictionaries applied as attributes, the modified state
// against the transform defaults and the class prototype defaults.
#include "kernel/attributes/attr_private.h"

#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_sysfile.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_style.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/hooks.h"
#include "kernel/objects/class_private.h"
#include "kernel/objects/obex_private.h"
#include "kernel/objects/objlive.h"
#include "kernel/objects/registration_private.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Checks the type before touching the symbol pointer and skips symbols with no name, so it can be
// run over atoms of mixed types.
inline bool is_at_name(const kiv_atom &a)
{
    return a.type == KIV_A_SYM && a.w.s && a.w.s->name && a.w.s->name[0] == '@';
}

// One @name and its values. The values are not copied: first and count index the caller's atom
// array, so a group is usable only as long as that array.
struct Group {
    kiv_symbol *name;
    short first;
    short count;
};

// Splits the arguments at each @name; atoms before the first one belong to no group. For 1 @size
// 10 20 @hidden, the offset is 1, size gets first 2 and count 2, and hidden gets first 5 and count
// 0. With no @name the offset equals ac and the result is empty.
std::vector<Group> groups(short ac, kiv_atom *av)
{
    std::vector<Group> out;
    short i = attr_args_offset(ac, av);
    while (i < ac) {
        // The inner loop stops only at an @name or at the end, so av[i] is an @name here and its
        // first character can be dropped.
        Group g{gensym(av[i].w.s->name + 1), short(i + 1), 0};
        short j = short(i + 1);
        while (j < ac && !is_at_name(av[j]))
            j++;
        g.count = short(j - g.first);
        out.push_back(g);
        i = j;
    }
    return out;
}

// The atom must already have passed atomisstring, because w.o is cast to a string without a check.
kiv_symbol *string_symbol(const kiv_atom &a)
{
    return gensym(string_getptr(reinterpret_cast<kiv_string *>(a.w.o)));
}

std::atomic<kiv_dictionary *> g_transform_defaults{nullptr};
std::atomic<bool> g_transform_read{false};

// The transform defaults: "transform-defaults.json" along the search path,
// looked for on each call until it has been read once.
kiv_dictionary *transform_defaults()
{
    // The lock-free path once the defaults are loaded. The flag is stored after the pointer, so a
    // thread that sees it true also sees the dictionary.
    if (g_transform_read.load(std::memory_order_acquire))
        return g_transform_defaults.load(std::memory_order_acquire);
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    // Tested again under the lock, since another thread may have finished loading while this one
    // waited.
    if (g_transform_read.load())
        return g_transform_defaults.load();
    char name[1024] = "transform-defaults.json";
    short path = 0;
    kiv_filehandle fh = nullptr;
    if (transform_defaults_locate(nullptr, name, &path) != 0 || !path ||
        path_opensysfile(name, path, &fh, KIV_PATH_READ_PERM) != 0 || !fh)
        return nullptr;
    kiv_ptr_int size = 0;
    sysfile_geteof(fh, &size);
    std::string text(size_t(size > 0 ? size : 0), '\0');
    kiv_ptr_int got = size;
    if (size > 0)
        sysfile_read(fh, &got, text.data());
    sysfile_close(fh);
    // Cuts the text to the count the read reported, so a short read does not leave trailing zero
    // bytes for the JSON parser.
    text.resize(size_t(got > 0 ? got : 0));
    kiv_dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    if (dictionary_parsejson(d, kiv_atom_long(text.size()), text.c_str()) != 0) {
        freeobject(d);
        return nullptr;
    }
    g_transform_defaults.store(d);
    g_transform_read.store(true);
    return d;
}

// Compares one atom of a value with one atom of its default. The default is passed by value, so
// turning a string into a symbol here leaves the dictionary's own atom alone.
bool default_matches(const kiv_atom &value, kiv_atom def)
{
    if (atomisstring(&def))
        atom_setsym(&def, string_symbol(def));
    static kiv_symbol *uniqueid = gensym("##uniqueid##");
    // This marker stands for no fixed value: a symbol that unique_shape accepts counts as
    // unchanged.
    if (def.type == KIV_A_SYM && def.w.s == uniqueid)
        return value.type == KIV_A_SYM && unique_shape(value.w.s);
    // A float default also accepts an integer value and allows for rounding: default 1.0 matches
    // integer 1, and 0.50000001 matches 0.5 because the difference of 1e-8 is within 1e-7.
    if (def.type == KIV_A_FLOAT) {
        if (value.type != KIV_A_LONG && value.type != KIV_A_FLOAT)
            return false;
        return std::fabs(atom_getfloat(&value) - def.w.f) <= 1e-7;
    }
    return atom_equals(&value, &def) != 0;
}

} // namespace

// Replaces the transform defaults (the reader of the defaults file calls this).
KIV_EXPORT void attr_transform_defaults_set(kiv_dictionary *d)
{
    // The pointer must be stored before the flag, or a reader could see the flag set and pick up
    // the old dictionary. Passing null clears the flag, so the next transform_defaults call tries
    // the file again.
    g_transform_defaults.store(d, std::memory_order_release);
    g_transform_read.store(d != nullptr);
}

// Returns the index of the first @name, which is also the number of plain arguments before it.
// With no @name, or with a null av, the result is ac; a negative ac gives 0.
extern "C" KIV_EXPORT short attr_args_offset(short ac, kiv_atom *av)
{
    if (!av || ac < 1)
        return ac < 0 ? 0 : ac;
    for (short i = 0; i < ac; i++)
        if (is_at_name(av[i]))
            return i;
    return ac;
}

// Sends each group to the object as a message named after the attribute, in argument order, so a
// repeated name is set again by the later group. A bad name is reported and the remaining groups
// are still handled.
extern "C" KIV_EXPORT void attr_args_process(void *x, short ac, kiv_atom *av)
{
    if (!x || !av)
        return;
    for (const Group &g : groups(ac, av)) {
        if (object_attr_get(x, g.name) && object_attr_usercanset(x, g.name)) {
            kiv_atom rv;
            object_method_typed(x, g.name, g.count, av + g.first, &rv);
        } else {
            error("%s: \"%s\" is not a valid attribute argument", object_classname(x)->name, g.name->name);
        }
    }
}

extern "C" KIV_EXPORT void attr_args_dictionary(kiv_dictionary *d, short ac, kiv_atom *av)
{
    if (!d || !av)
        return;
    for (const Group &g : groups(ac, av)) {
        // One value is stored as a plain atom and two or more as an atom array; a group with no
        // values adds no entry.
        if (g.count == 1) {
            dictionary_appendatom_flags(d, g.name, av + g.first, 0);
        } else if (g.count >= 2) {
            kiv_atomarray *aa = atomarray_new(g.count, av + g.first);
            if (!aa)
                continue;
            atomarray_flags(aa, 1);
            kiv_atom a;
            atom_setobj(&a, aa);
            dictionary_appendatom_flags(d, g.name, &a, 0);
        }
    }
}

namespace {

struct ApplyCtx {
    void *x;
    std::vector<kiv_symbol *> keys;
};

// Only gathers the keys. Values are applied after the walk has ended, so no attribute setter runs
// while dictionary_funall is still going through the dictionary.
kiv_atom_long collect_key(kiv_dictionary_entry *e, void *arg)
{
    static_cast<ApplyCtx *>(arg)->keys.push_back(dictionary_entry_getkey(e));
    return 0;
}

bool holds_live_object(const kiv_atom &a)
{
    // The type test must come first, because w.o is an object pointer only in an object atom.
    return a.type == KIV_A_OBJ && objlive_valid(a.w.o);
}

// Sets one attribute from its dictionary entry. Keys without a matching attribute, and those
// flagged KIV_ATTR_IS_JBOXATTR, are skipped silently; attr_dictionary_check uses the same test to
// report them.
void apply_entry(void *x, kiv_dictionary *d, kiv_symbol *key)
{
    auto *a = static_cast<kiv_attr *>(object_attr_get(x, key));
    if (!a || (a->flags & KIV_ATTR_IS_JBOXATTR))
        return;
    kiv_atom v;
    if (dictionary_getatom(d, key, &v) != 0)
        return;
    const AttrSyms &s = asyms();
    bool pointer_type = a->type == s.object || a->type == s.pointer;
    // Object and pointer attributes take only an object that is alive.
    if (pointer_type && !holds_live_object(v))
        return;
    if (atomisatomarray(&v)) {
        // An attribute whose own "atomarray" setting is nonzero receives the array object itself
        // as a single value; the others get its atoms unpacked.
        if (object_attr_getlong(a, gensym("atomarray")) != 0) {
            object_attr_setvalueof(x, key, 1, &v);
            return;
        }
        kiv_atom_long n = 0;
        kiv_atom *src = nullptr;
        atomarray_getatoms(reinterpret_cast<kiv_atomarray *>(v.w.o), &n, &src);
        // Works on a copy so that changing strings to symbols does not alter the atoms held by the
        // dictionary's array.
        std::vector<kiv_atom> list(src, src + n);
        for (kiv_atom &e : list) {
            if (atomisstring(&e))
                atom_setsym(&e, string_symbol(e));
            // One dead object in the list abandons the whole entry, so the attribute keeps its
            // present value instead of taking part of the list.
            if (pointer_type && e.type == KIV_A_OBJ && !objlive_valid(e.w.o))
                return;
        }
        object_attr_setvalueof(x, key, kiv_atom_long(list.size()), list.data());
        return;
    }
    if (atomisstring(&v))
        atom_setsym(&v, string_symbol(v));
    else if (v.type == KIV_A_SYM && !v.w.s)
        atom_setsym(&v, asyms().empty);
    object_attr_setvalueof(x, key, 1, &v);
}

} // namespace

// Applies a dictionary in a fixed order: style first, then the ordinary keys, and parameter_enable
// last. The loop leaves out both special keys so that neither is set twice or out of turn.
extern "C" KIV_EXPORT void attr_dictionary_process(void *x, kiv_dictionary *d)
{
    if (!x || !d)
        return;
    static kiv_symbol *style = gensym("style"), *penable = gensym("parameter_enable");
    if (object_attr_get(x, style) && dictionary_hasentry(d, style))
        dictionary_getattribute(d, style, style, x);
    ApplyCtx ctx{x, {}};
    dictionary_funall(d, collect_key, &ctx);
    for (kiv_symbol *key : ctx.keys)
        if (key != style && key != penable)
            apply_entry(x, d, key);
    if (object_attr_get(x, penable) && dictionary_hasentry(d, penable))
        dictionary_getattribute(d, penable, penable, x);
    // Has to come after all the setters: values loaded from the dictionary then do not count as
    // modified in object_attr_getdirty.
    object_attr_cleardirty_all(x);
}

// Changes no attribute. Unknown keys are reported through object_error only; the return value is
// the result of walking the dictionary, so it does not tell whether a key was bad.
extern "C" KIV_EXPORT kiv_err attr_dictionary_check(void *x, kiv_dictionary *d)
{
    if (!x || !d)
        return KIV_ERR_INVALID_PTR;
    ApplyCtx ctx{x, {}};
    kiv_err r = dictionary_funall(d, collect_key, &ctx);
    static kiv_symbol *patcher = gensym("#P");
    for (kiv_symbol *key : ctx.keys) {
        if (key == patcher)
            continue;
        auto *a = static_cast<kiv_attr *>(object_attr_get(x, key));
        if (!a || (a->flags & KIV_ATTR_IS_JBOXATTR))
            object_error(x, "invalid attribute %s", key->name);
    }
    return r;
}

// Returns 1 only if the dirty flag is set and the value differs from the transform default for the
// object's class. If no default can be found, the flag alone decides. A value of 0 and 1 against
// defaults 0.0 and 1.0 gives 0; a value of 0 and 2 gives 1.
extern "C" KIV_EXPORT kiv_atom_long object_attr_getdirty(void *x, kiv_symbol *name)
{
    auto *a = static_cast<kiv_attr *>(object_attr_get(x, name));
    if (!a || !(a->flags & KIV_ATTR_DIRTY))
        return 0;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    object_attr_getvalueof(x, name, &ac, &av);
    // Frees the value copy on each of the returns below. It must be declared after
    // object_attr_getvalueof, because it takes the pointer av holds at this point.
    struct Free {
        kiv_atom *p;
        ~Free() { sysmem_freeptr(p); }
    } guard{av};
    if (ac < 1 || !av)
        return 0;
    // A frozen attribute counts as modified even when its value equals the default.
    if (object_attr_getlong(a, gensym("frozen")) != 0)
        return 1;
    kiv_dictionary *defaults = transform_defaults();
    void *perclass = nullptr;
    void *array = nullptr;
    if (!defaults || dictionary_getdictionary(defaults, object_classname(x), &perclass) != 0 || !perclass)
        return 1;
    if (dictionary_getatomarray(static_cast<kiv_dictionary *>(perclass), name, &array) != 0 || !array)
        return 1;
    kiv_atom_long dc = 0;
    kiv_atom *dv = nullptr;
    atomarray_getatoms(static_cast<kiv_atomarray *>(array), &dc, &dv);
    if (dc != ac)
        return 1;
    for (kiv_atom_long i = 0; i < ac; i++)
        if (!default_matches(av[i], dv[i]))
            return 1;
    return 0;
}

// ---- class prototype defaults ----

namespace {

// Copies one attribute's default into the class prototype dictionary. "default" wins over
// "defaultname" when both are present, and an attribute with neither is left out.
kiv_atom_long prototype_entry(void *entry, void *arg)
{
    auto *e = static_cast<kiv_hashtab_entry *>(entry);
    auto *c = static_cast<kiv_class *>(arg);
    auto *a = static_cast<kiv_attr *>(e->value);
    if (!a || !a->name)
        return 0;
    static kiv_symbol *def = gensym("default"), *defname = gensym("defaultname");
    kiv_symbol *which = object_attr_get(a, def) ? def : object_attr_get(a, defname) ? defname : nullptr;
    if (!which)
        return 0;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (object_attr_getvalueof(a, which, &ac, &av) == 0 && ac > 0 && av) {
        kiv_dictionary *proto = dictionary_prototypefromclass(c);
        if (proto) {
            if (ac == 1)
                dictionary_appendatom(proto, a->name, av);
            else
                dictionary_appendatoms(proto, a->name, ac, av);
        }
    }
    sysmem_freeptr(av);
    // Runs for a "defaultname" attribute even if no value was obtained above.
    if (which == defname)
        kiv::kernel_hooks.defaults_registerattr(c, a); // the object-defaults table
    return 0;
}

// Whether an attribute takes part in styles: it has the styled accessors.
bool attr_takes_styles(kiv_attr *a)
{
    return class_attr_isstyled(a) != 0;
}

// The attribute's "style" setting as text, or null.
const char *attr_style_text(kiv_attr *a)
{
    static kiv_symbol *style = gensym("style");
    if (!object_attr_get(a, style))
        return nullptr;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    const char *text = nullptr;
    // The text belongs to the symbol and not to av, so it can still be returned after av is freed.
    if (object_attr_getvalueof(a, style, &ac, &av) == 0 && ac > 0 && av && av[0].type == KIV_A_SYM && av[0].w.s)
        text = av[0].w.s->name;
    sysmem_freeptr(av);
    return text;
}

// Box classes: the styled attributes go in the "stylenames" table; the first
// attribute whose style ends in "file" becomes the class's "file" value.
void record_styles(kiv_class *c)
{
    static kiv_symbol *stylenames = gensym("stylenames"), *file = gensym("file"), *style = gensym("style"),
                      *parentstyle = gensym("parentstyle");
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    hashtab_getkeys(c->c_attributes, &n, &keys);
    for (kiv_atom_long i = 0; i < n; i++) {
        auto *a = static_cast<kiv_attr *>(class_attr_get(c, keys[i]));
        const char *text = a ? attr_style_text(a) : nullptr;
        if (!text)
            continue;
        if (keys[i] != style && keys[i] != parentstyle && attr_takes_styles(a)) {
            // The table is made when the first styled attribute turns up, so a class without any
            // gets no "stylenames" entry.
            auto *t = static_cast<kiv_hashtab *>(class_extra_lookup(c, stylenames));
            if (!t && (t = hashtab_new(0)) != nullptr)
                class_extra_storeflags(c, stylenames, t, 0);
            // The stored 1 is only a mark that the key is present. KIV_HT_NOTOBJ is needed because
            // it is not an object pointer.
            if (t)
                hashtab_storeflags(t, keys[i], reinterpret_cast<void *>(intptr_t(1)), KIV_HT_NOTOBJ);
        }
        size_t len = std::strlen(text);
        // The length test keeps the pointer from landing before the start of the text. For
        // "textfile" the length is 8, and the comparison starts at offset 4.
        if (len >= 4 && std::strcmp(text + len - 4, "file") == 0) {
            class_extra_storeflags(c, file, keys[i], KIV_HT_NOTOBJ);
            break;
        }
    }
    sysmem_freeptr(keys);
}

} // namespace

extern "C" KIV_EXPORT kiv_err class_buildprototype(kiv_class *c)
{
    if (c && c->c_attributes)
        hashtab_funall(c->c_attributes, prototype_entry, c);
    return 0;
}

// The attribute steps of class registration: read-only tables and the
// prototype's defaults.
void attr_class_register_steps(kiv_class *c, bool box)
{
    if (!c || !c->c_attributes)
        return;
    // The prototype and the style records are built first; only then is the attribute table made
    // read-only and class_freeze_entry run on its entries.
    class_buildprototype(c);
    if (box)
        record_styles(c);
    hashtab_readonly(c->c_attributes, 1);
    hashtab_funall(c->c_attributes, reinterpret_cast<kiv_linklist_fn>(class_freeze_entry), nullptr);
}

// ---- class steps that carry attributes ----

namespace {

void *getdump_method(void *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    object_attr_getdump(x, s, ac, av);
    return nullptr;
}

} // namespace

// Adds a "get" message for each attribute, for example "getsize" for size, all served by
// getdump_method. Attributes flagged KIV_ATTR_GET_OPAQUE_USER get none.
kiv_err attr_class_dumpout_wrap(kiv_class *c)
{
    if (!c || !c->c_attributes)
        return KIV_ERR_GENERIC;
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    hashtab_getkeys(c->c_attributes, &n, &keys);
    for (kiv_atom_long i = 0; i < n; i++) {
        auto *a = static_cast<kiv_attr *>(class_attr_get(c, keys[i]));
        if (!a || (a->flags & KIV_ATTR_GET_OPAQUE_USER))
            continue;
        std::string name = std::string("get") + keys[i]->name;
        class_addmethod(c, kmeth(getdump_method), name.c_str(), KIV_A_GIMME, 0);
    }
    sysmem_freeptr(keys);
    return 0;
}

namespace {
void derive_method_attributes(kiv_class *superclass, kiv_class *derived);
} // namespace

void attr_class_subclass_steps(kiv_class *superclass, kiv_class *derived)
{
    if (!superclass || !derived)
        return;
    // Comes before the test of the attribute table because methods can carry attributes even when
    // the superclass has no table of its own.
    derive_method_attributes(superclass, derived);
    if (!superclass->c_attributes)
        return;
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    hashtab_getkeys(superclass->c_attributes, &n, &keys);
    for (kiv_atom_long i = 0; i < n; i++)
        if (void *a = class_attr_get(superclass, keys[i]))
            if (void *copy = object_clone(a))
                class_addattr(derived, copy);
    sysmem_freeptr(keys);
}

// Gives a method object the class's "sticky_method" attributes. If the class has a superclass and
// a previous method object is passed, it also takes over that object's attributes and is marked
// "overridden".
void attr_method_object_steps(kiv_class *c, void *mo, void *previous)
{
    if (!c || !mo)
        return;
    static kiv_symbol *sticky = gensym("sticky_method");
    if (void *st = class_extra_lookup(c, sticky))
        object_attrhash_apply(mo, static_cast<kiv_hashtab *>(st));
    if (c->c_superclass && previous) {
        void *t = nullptr;
        if (object_obex_lookup(previous, gensym("attributes"), &t) == 0 && t)
            object_attrhash_apply(mo, static_cast<kiv_hashtab *>(t));
        object_addattr_parse(mo, "overridden", asyms().long_, 0, "1");
    }
}

namespace {
// For each superclass method that the derived class has as a separate method object, copies the
// attributes across and records the superclass name under "derived".
void derive_method_attributes(kiv_class *superclass, kiv_class *derived)
{
    kiv_methodtable *st = superclass->c_kernel ? superclass->c_kernel->methods : nullptr;
    // The mask is the last slot index, so the test is inclusive: a mask of 7 means 8 slots. Slots
    // with a null key are skipped below.
    for (size_t i = 0; st && st->slots && i <= st->mask; i++) {
        kiv_symbol *sel = st->slots[i].key;
        void *smo = st->slots[i].value;
        void *dmo = sel ? class_getmethod_object(derived, sel) : nullptr;
        // If both classes share one method object, marking it "derived" would change the
        // superclass's own method, so it is left alone.
        if (!dmo || !smo || dmo == smo)
            continue;
        void *t = nullptr;
        if (object_obex_lookup(smo, gensym("attributes"), &t) == 0 && t)
            object_attrhash_apply(dmo, static_cast<kiv_hashtab *>(t));
        kiv_atom a;
        atom_setsym(&a, superclass->c_sym);
        object_addattr_atoms(dmo, "derived", asyms().symbol, 0, 1, &a);
    }
}
} // namespace
