// The preferences registry: preferences as attributes of the receiver "kiv",
// the file "kivpreferences.kivpref" and its watcher, and the attribute files
// the object defaults share.
#include "app/prefs/prefs_internal.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_translation.h>

#include "app/app_receiver.h"
#include "files/file_replace.h"
#include "kernel/builtin.h"
#include "patcher/patcher_shared.h"
#include "platform/posix_folders.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

// Keeps preferences as attributes of one receiver object, whose class carries their label,
// category, style and save mark. Defining adds or completes an attribute, and a change to a saved
// one makes the watcher queue a write of the file. At start-up the file's entries are set on the
// receiver; a name not defined yet gets a hidden attribute, which a later definition takes over.
// The options table and the start-up dictionary are shared through one Registry. preferences_read
// must have run before preferences_getatomforkey can answer, and preferences_shutdown ends that
// again.
constexpr kiv_uint32 kTypeJSON = 0x4A534F4E; // 'JSON'
const char kFileName[] = "kivpreferences.kivpref";

kiv_symbol *sym(const char *t)
{
    return gensym(t);
}

// An option preference's variable and notifier.
struct Option {
    // Borrowed: the option's setter writes through it and its getter reads from it, so the
    // variable must live as long as the attribute is used.
    char *ptr = nullptr;
    // Called with the attribute and the new value, after the variable has been set.
    kiv_method notify = nullptr;
};

struct Registry {
    std::mutex lock; // guards options
    // Keyed by the attribute's address, so an option is found from the attribute that the
    // accessors are handed.
    std::unordered_map<void *, Option> options;
    kiv_dictionary *startup = nullptr;    // the whole file read at start-up
    // Points into startup and is not freed by itself; the two are cleared together.
    kiv_dictionary *startup_sub = nullptr; // its "preferences" entry
    void *watcher = nullptr;
};

Registry &reg()
{
    // Built on the first call, so definitions made early do not depend on the order in which
    // static objects are constructed.
    static Registry r;
    return r;
}

kiv_class *receiver_class()
{
    return app_receiver_class();
}

void *receiver()
{
    return app_receiver_get();
}

// Whether the attribute of x carries a non-zero long attribute-of-attribute.
bool attr_flag(void *x, kiv_symbol *attrname, const char *flag)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // An attribute without the mark counts as having it off, the same as one that carries 0.
    if (object_attr_attr_getvalueof(x, attrname, sym(flag), &ac, &av) != 0)
        return false;
    bool on = ac > 0 && av && atom_getlong(av) != 0;
    sysmem_freeptr(av);
    return on;
}

// ---- the watcher ----

kiv_class *g_watcher_class = nullptr;

struct Watcher {
    kiv_object ob;
    kiv_qelem *q;
};

void watcher_write(void *)
{
    preferences_write();
}

void *watcher_notify(Watcher *w, kiv_symbol *, kiv_symbol *msg, void *sender, void *data)
{
    if (msg != sym("attr_modified") || !data || !sender)
        return nullptr;
    auto *a = static_cast<kiv_attr *>(data);
    // Changes to unsaved attributes cause no write. For saved ones the file is written from the
    // queue element's callback, not inside the notification, so the setter that triggered it does
    // not wait for the disk.
    if (attr_flag(sender, a->name, "save"))
        qelem_set(w->q);
    return nullptr;
}

void watcher_free(Watcher *w)
{
    // Detached before the object goes, so that the receiver does not notify a freed watcher.
    if (void *r = receiver())
        object_detach_byptr(w, r);
    if (w->q)
        qelem_free(w->q);
}

void *watcher_make()
{
    if (!g_watcher_class) {
        kiv_class *c = class_new("preferences_watcher", nullptr, kmeth(watcher_free), sizeof(Watcher), nullptr, 0);
        if (!c)
            return nullptr;
        class_addmethod(c, kmeth(watcher_notify), "notify", KIV_A_CANT, 0);
        if (class_register(sym("nobox"), c) != 0) {
            class_free(c);
            return nullptr;
        }
        // Kept only once registration has succeeded. After a failure the pointer is still null, so
        // the next call builds the class afresh.
        g_watcher_class = c;
    }
    auto *w = static_cast<Watcher *>(object_alloc(g_watcher_class));
    if (!w)
        return nullptr;
    w->q = qelem_new(w, watcher_write);
    // Attaching is what makes the receiver's attribute changes arrive at watcher_notify; without a
    // receiver the watcher exists but hears nothing.
    if (void *r = receiver())
        object_attach_byptr(w, r);
    return w;
}

// ---- defining ----

void add_parsed(kiv_class *c, const char *name, const char *what, const char *text)
{
    class_attr_addattr_parse(c, name, what, sym("symbol"), 0, text);
}

const char *translated(const char *text)
{
    // With no translation current the caller's own pointer comes back. Otherwise it is the name of
    // a symbol, which the caller must not free.
    return translation_iscurrent() ? symbol_tr(sym(text))->name : text;
}

void add_option(void *attr, char *ptr, kiv_method notify)
{
    std::lock_guard<std::mutex> g(reg().lock);
    // Defining the same attribute again replaces both the variable and the notifier; the earlier
    // pair is not merged in.
    reg().options[attr] = Option{ptr, notify};
}

Option option_of(void *attr)
{
    // The option is returned as a copy, so the lock is released before the caller runs the
    // notifier. A notifier may therefore define further options, which takes this same
    // non-recursive lock.
    std::lock_guard<std::mutex> g(reg().lock);
    auto it = reg().options.find(attr);
    return it == reg().options.end() ? Option{} : it->second;
}

void *new_option_attr(kiv_class *c, const char *name, char *ptr)
{
    // The accessors are installed only when there is a variable to go through. Without one the
    // attribute is made with no get or set method.
    void *a = ptr ? attribute_new(name, sym("char"), 0, kmeth(preferences_option_get), kmeth(preferences_option_set))
                  : attribute_new(name, sym("char"), 0, nullptr, nullptr);
    if (a)
        class_addattr(c, a);
    return a;
}

void *class_define(kiv_class *c, const char *name, const char *type, const char *label, const char *style,
                   const char *category, kiv_atom_long attrflags, kiv_method get, kiv_method set, kiv_atom_long flags)
{
    if (!c || !name)
        return nullptr;
    // A null or empty type becomes "atom".
    void *a = attribute_new(name, sym(type && *type ? type : "atom"), attrflags, get, set);
    if (!a)
        return nullptr;
    class_addattr(c, a);
    // No variable or notifier is passed, so attributes defined this way are not entered in the
    // options table.
    preferences_makeoptionattr(c, name, label, category, style, nullptr, nullptr, flags);
    return a;
}

kiv_atom *value_of(void *x, kiv_symbol *name, kiv_atom_long *ac)
{
    kiv_atom *av = nullptr;
    *ac = 0;
    // The call starts with a null array, so the getter allocates the result and the caller of
    // value_of frees it. On failure the result is null with a count of 0, and whatever was
    // allocated has already been released.
    if (!x || object_attr_getvalueof(x, name, ac, &av) != 0) {
        sysmem_freeptr(av);
        *ac = 0;
        return nullptr;
    }
    return av;
}

} // namespace

// ---- files of the settings folder ----

namespace kiv::prefs {

kiv_dictionary *read_or_set_aside(const char *filename, short path)
{
    char full[KIV_PATH_MAX];
    // An absent file returns null quietly, as on a first start; the warnings below are for a file
    // that exists but cannot be read.
    if (path_topathname(path, filename, full) != 0 || !kiv::plat::file_stat(full).exists)
        return nullptr;
    kiv_dictionary *d = nullptr;
    if (dictionary_read(filename, path, &d) == 0 && d)
        return d;
    std::string bad = std::string(full) + ".bad";
    // Moving the file away keeps its contents for the user and leaves the name free, so the next
    // write does not replace them and the next start does not fail on the same file.
    if (kiv::plat::file_rename(full, bad))
        object_warn(nullptr, "%s could not be read: kept as %s.bad", filename, filename);
    else
        object_warn(nullptr, "%s could not be read", filename);
    return nullptr;
}

kiv_atom *one_atom(kiv_atom_long *ac, kiv_atom **av)
{
    if (!ac || !av)
        return nullptr;
    // The caller's array is used only if it is there and has room for at least one atom. Otherwise
    // a new one is allocated, which the caller then owns.
    if (!*av || *ac < 1) {
        *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom)));
        if (!*av)
            return nullptr;
    }
    *ac = 1;
    return *av;
}

kiv_err write_text_file(const char *text, const char *filename, short path, kiv_uint32 type)
{
    // The length comes from strlen, so the text must end in a zero byte and that byte is not part
    // of the file.
    kiv_err e = file_write_replacing(filename, path, type, text, std::strlen(text), 1, nullptr);
    if (e)
        object_error(nullptr, "error %d writing %s", int(e), filename);
    return e;
}

} // namespace kiv::prefs

extern "C" KIV_EXPORT kiv_err preferences_subpath(const char *name, short path, short create, short *subpath)
{
    // Only a single plain folder name is accepted: a slash, "." or ".." would lead out of the
    // given folder.
    if (!name || !*name || std::strchr(name, '/') || !std::strcmp(name, "..") || !std::strcmp(name, "."))
        return KIV_ERR_GENERIC;
    char full[KIV_PATH_MAX];
    if (path_topathname(path, name, full) == 0 && kiv::plat::file_stat(full).is_dir) {
        kiv_pathrecord rec{};
        char file[KIV_FILENAME_MAX];
        // A folder that exists but yields no path id is an error even when create is set, since
        // making it again would not help.
        if (path_idfromfoldername(full, &rec, file) != 0 || !rec.id)
            return KIV_ERR_GENERIC;
        if (subpath)
            *subpath = rec.id;
        return 0;
    }
    if (!create)
        return KIV_ERR_GENERIC;
    short made = 0;
    kiv_err e = path_createfolder_internal(path, name, &made, 0);
    // A caller that only wants the folder to exist may pass no subpath. On failure subpath is left
    // as it was.
    if (e == 0 && subpath)
        *subpath = made;
    return e;
}

// ---- defining ----

extern "C" KIV_EXPORT void preferences_makeoptionattr(kiv_class *c, const char *name, const char *label,
                                                      const char *category, const char *style, char *ptr,
                                                      kiv_method notify, kiv_atom_long flags)
{
    if (!c || !name)
        return;
    if (category)
        add_parsed(c, name, "category", translated(category));
    // Quoted where needed, so that a label of several words is parsed as one symbol.
    if (label)
        add_parsed(c, name, "label", mayquote(translated(label)));
    if (style)
        add_parsed(c, name, "style", style);
    // The attribute must already be on the class here, because the table is keyed by its address;
    // callers add it first.
    if (ptr || notify)
        if (void *a = class_attr_get(c, sym(name)))
            add_option(a, ptr, notify);
    if (flags & KIV_PREFS_INVISIBLE)
        class_attr_addattr_parse(c, name, "invisible", sym("long"), 0, "1");
    else if (class_attr_attr_get(c, sym(name), sym("invisible")))
        class_attr_addattr_parse(c, name, "invisible", sym("long"), 0, "0");
    // This mark decides whether a change triggers a write and whether the value goes into the
    // file.
    if (!(flags & KIV_PREFS_NOSAVE))
        class_attr_addattr_parse(c, name, "save", sym("long"), 0, "1");
}

extern "C" KIV_EXPORT kiv_err preferences_option_set(void *, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    Option o = option_of(attr);
    char v = o.ptr ? *o.ptr : 0;
    if (o.ptr) {
        // No atoms count as 0, and the value is narrowed to a char: 1 is stored as 1, while 256 is
        // stored as 0.
        v = char(ac > 0 && av ? atom_getlong(av) : 0);
        *o.ptr = v;
    }
    if (o.notify)
        reinterpret_cast<void (*)(void *, kiv_atom_long)>(o.notify)(attr, kiv_atom_long(v));
    return 0;
}

extern "C" KIV_EXPORT kiv_err preferences_option_get(void *, void *attr, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_atom *a = kiv::prefs::one_atom(ac, av);
    if (!a)
        return KIV_ERR_OUT_OF_MEM;
    Option o = option_of(attr);
    // An attribute with no variable in the table reads as 0.
    atom_setlong(a, o.ptr ? *o.ptr : 0);
    return 0;
}

extern "C" KIV_EXPORT void *preferences_define(const char *name, const char *type, const char *label,
                                               const char *style, const char *category, kiv_atom_long attrflags,
                                               kiv_method get, kiv_method set, kiv_atom_long flags)
{
    kiv_class *c = receiver_class();
    void *x = receiver();
    if (!c || !x || !name)
        return nullptr;
    kiv_symbol *s = sym(name);
    void *a = class_attr_get(c, s);
    // A name the class does not have yet is simply defined. The rest handles one that exists
    // already, for instance because the file held a value for it.
    if (!a)
        return class_define(c, name, type, label, style, category, attrflags, get, set, flags);
    preferences_makeoptionattr(c, name, label, category, style, nullptr, nullptr, flags);
    auto *at = static_cast<kiv_attr *>(a);
    if (set) {
        kiv_atom_long ac = 0;
        // The value is fetched before the new getter is installed, as that getter would report the
        // caller's own state instead of the value restored from the file. Passing it to the new
        // setter brings the caller's state up to the saved value.
        kiv_atom *av = value_of(x, s, &ac);
        if (ac > 0 && av)
            reinterpret_cast<kiv_err (*)(void *, void *, kiv_atom_long, kiv_atom *)>(set)(x, a, ac, av);
        sysmem_freeptr(av);
        at->set = set;
    }
    if (get)
        at->get = get;
    return a;
}

extern "C" KIV_EXPORT void *preferences_defineoption(const char *name, const char *label, const char *category,
                                                     char *ptr, kiv_method notify, kiv_atom_long flags)
{
    kiv_class *c = receiver_class();
    if (!c || !receiver() || !name)
        return nullptr;
    void *a = class_attr_get(c, sym(name));
    // An attribute that exists already is kept together with its value; the call below only adds
    // the marks and the table entry.
    if (!a)
        a = new_option_attr(c, name, ptr);
    preferences_makeoptionattr(c, name, label, category, "onoff", ptr, notify, flags);
    return a;
}

extern "C" KIV_EXPORT void *preferences_class_define(kiv_class *c, const char *name, const char *type,
                                                     const char *label, const char *style, const char *category,
                                                     kiv_atom_long attrflags, kiv_method get, kiv_method set,
                                                     kiv_atom_long flags)
{
    return class_define(c, name, type, label, style, category, attrflags, get, set, flags);
}

extern "C" KIV_EXPORT void *preferences_class_defineoption(kiv_class *c, const char *name, const char *label,
                                                           const char *category, char *ptr, kiv_method notify,
                                                           kiv_atom_long flags)
{
    if (!c || !name)
        return nullptr;
    void *a = new_option_attr(c, name, ptr);
    preferences_makeoptionattr(c, name, label, category, "onoff", ptr, notify, flags);
    return a;
}

// ---- reading and writing one preference ----

extern "C" KIV_EXPORT kiv_err preferences_setatoms(kiv_symbol *name, kiv_atom_long ac, kiv_atom *av)
{
    void *x = receiver();
    return x ? object_attr_setvalueof(x, name, ac, av) : KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT kiv_err preferences_getatoms(kiv_symbol *name, kiv_atom_long *ac, kiv_atom **av)
{
    void *x = receiver();
    return x ? object_attr_getvalueof(x, name, ac, av) : KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT kiv_err preferences_setchar(kiv_symbol *name, signed char v)
{
    kiv_atom a;
    atom_setlong(&a, v);
    return preferences_setatoms(name, 1, &a);
}

extern "C" KIV_EXPORT kiv_err preferences_setlong(kiv_symbol *name, kiv_int32 v)
{
    kiv_atom a;
    atom_setlong(&a, v);
    return preferences_setatoms(name, 1, &a);
}

extern "C" KIV_EXPORT kiv_err preferences_setsym(kiv_symbol *name, kiv_symbol *v)
{
    kiv_atom a;
    atom_setsym(&a, v);
    return preferences_setatoms(name, 1, &a);
}

extern "C" KIV_EXPORT signed char preferences_getchar(kiv_symbol *name)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = value_of(receiver(), name, &ac);
    // A missing receiver, a failed read and an empty value all give 0, so the result alone does
    // not tell them from a stored 0.
    signed char v = ac > 0 && av ? static_cast<signed char>(atom_getlong(av)) : 0;
    sysmem_freeptr(av);
    return v;
}

extern "C" KIV_EXPORT kiv_atom_long preferences_getlong(kiv_symbol *name)
{
    void *x = receiver();
    return x ? object_attr_getlong(x, name) : 0;
}

extern "C" KIV_EXPORT float preferences_getfloat(kiv_symbol *name)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = value_of(receiver(), name, &ac);
    float v = ac > 0 && av ? float(atom_getfloat(av)) : 0.0f;
    sysmem_freeptr(av);
    return v;
}

extern "C" KIV_EXPORT kiv_symbol *preferences_getsym(kiv_symbol *name)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = value_of(receiver(), name, &ac);
    kiv_symbol *v = nullptr;
    if (ac > 0 && av)
        v = av->type == KIV_A_SYM ? av->w.s : nullptr;
    sysmem_freeptr(av);
    return v;
}

extern "C" KIV_EXPORT kiv_err preferences_getatomforkey(kiv_symbol *key, kiv_atom *a)
{
    // Answers from the file as read at start-up, not from the current value, so later changes do
    // not show. It fails before preferences_read, after shutdown, and when the file gave no
    // entries.
    kiv_dictionary *sub = reg().startup_sub;
    if (!sub || !key || !a || dictionary_getatom(sub, key, a) != 0)
        return KIV_ERR_GENERIC;
    // A string atom points to an object that the dictionary holds. Turning it into a symbol lets
    // the caller keep the result after the dictionary is freed.
    if (atomisstring(a)) {
        const char *t = string_getptr(reinterpret_cast<kiv_string *>(a->w.o));
        atom_setsym(a, sym(t ? t : ""));
    }
    return 0;
}

extern "C" KIV_EXPORT kiv_err preferences_readdictionary(const char *filename, kiv_dictionary **d)
{
    short path = 0;
    if (kiv_err e = preferences_folder("", 1, &path); e != 0)
        return e;
    return dictionary_read(filename, path, d);
}

extern "C" KIV_EXPORT kiv_err preferences_writedictionary(kiv_dictionary *d, const char *filename)
{
    short path = 0;
    if (kiv_err e = preferences_folder("", 1, &path); e != 0)
        return e;
    return dictionary_write(d, filename, path);
}

// ---- attribute files ----

namespace {

// Appends the attribute's value unless the rules skip it.
void append_attr(void *x, kiv_symbol *name, kiv_dictionary *inner, kiv_dictionary *proto, kiv_atom_long flags)
{
    // Bit 1 takes in attributes without the save mark; with flags 0, as preferences_write passes,
    // only saved ones are written.
    if (!(flags & 1) && !attr_flag(x, name, "save"))
        return;
    // Bit 2 leaves out values equal to the class prototype's. With a prototype of 1 2, the value 1
    // 2 is skipped, while 1 2 3 differs in count and is written. An empty value does not count as
    // equal, so it is appended.
    if (flags & 2 && proto && dictionary_hasentry(proto, name)) {
        kiv_atom_long pc = 0, vc = 0;
        kiv_atom *pv = nullptr;
        dictionary_getatoms(proto, name, &pc, &pv);
        kiv_atom *vv = value_of(x, name, &vc);
        bool same = vv && vc > 0 && vc == pc;
        for (kiv_atom_long i = 0; same && i < vc; i++)
            same = atom_equals(pv + i, vv + i);
        sysmem_freeptr(vv);
        if (same)
            return;
    }
    dictionary_appendattr_value(inner, name, name, x);
}

void walk_table(kiv_hashtab *t, void *x, kiv_dictionary *inner, kiv_dictionary *proto, kiv_atom_long flags)
{
    if (!t)
        return;
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    hashtab_getkeys(t, &n, &keys);
    // The count stays 0 if no keys are delivered, so the loop is skipped.
    for (kiv_atom_long i = 0; i < n; i++)
        append_attr(x, keys[i], inner, proto, flags);
    sysmem_freeptr(keys);
}

} // namespace

extern "C" KIV_EXPORT kiv_err preferences_attrstojson(void *x, kiv_symbol *key, char **text, kiv_atom_long flags)
{
    if (!x || !key || !text)
        return KIV_ERR_GENERIC;
    *text = nullptr;
    kiv_dictionary *outer = dictionary_new();
    kiv_dictionary *inner = dictionary_new();
    if (!outer || !inner) {
        if (outer)
            object_free(outer);
        if (inner)
            object_free(inner);
        return KIV_ERR_OUT_OF_MEM;
    }
    // From here the outer dictionary owns the inner one, so freeing the outer frees both. Before
    // this point each has to be released separately.
    dictionary_appenddictionary(outer, key, inner);
    kiv_class *c = object_class(x);
    kiv_dictionary *proto = flags & 2 ? dictionary_prototypefromclass(c) : nullptr;
    walk_table(c ? c->c_attributes : nullptr, x, inner, proto, flags);
    void *own = nullptr;
    // Attributes added to this one object are not in the class table, so they need a walk of their
    // own; preferences_readattrsfile adds such attributes to objects other than the receiver.
    if (object_obex_lookup(x, sym("attributes"), &own) == 0)
        walk_table(static_cast<kiv_hashtab *>(own), x, inner, proto, flags);
    *text = patcher_jsontext(outer);
    object_free(outer);
    // On success the caller owns the text and frees it with sysmem_freeptr, as
    // preferences_writeattrsfile does.
    return *text ? 0 : KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT kiv_err preferences_writeattrsfile(void *x, kiv_symbol *key, const char *filename, short path,
                                                         kiv_atom_long flags)
{
    char *text = nullptr;
    if (kiv_err e = preferences_attrstojson(x, key, &text, flags); e != 0)
        return e;
    kiv_err e = kiv::prefs::write_text_file(text, filename, path, kTypeJSON);
    sysmem_freeptr(text);
    return e;
}

namespace {

bool never_restored(kiv_symbol *k)
{
    static kiv_symbol *const skip[] = {sym("fallback_fontname"), sym("objectpalette_bgcolor"),
                                       sym("setmixerasyncmode"), sym("politeautocompletion")};
    // Comparing pointers is enough, since gensym returns the same symbol for the same name.
    for (kiv_symbol *s : skip)
        if (k == s)
            return true;
    return false;
}

void *hidden_saved_attr(const char *name)
{
    // The type is "atom" because the file may hold any kind of value for a name whose definition
    // is not known yet.
    return attribute_new(name, sym("atom"), 0, nullptr, nullptr);
}

} // namespace

extern "C" KIV_EXPORT kiv_err preferences_readattrsfile(void *x, const char *filename, kiv_symbol *key, short path,
                                                        kiv_dictionary **d, kiv_dictionary **sub)
{
    // Both results are cleared before any check, so after an error the caller finds null in them
    // and has nothing to free.
    if (d)
        *d = nullptr;
    if (sub)
        *sub = nullptr;
    if (!x || !filename || !key)
        return KIV_ERR_GENERIC;
    kiv_dictionary *file = kiv::prefs::read_or_set_aside(filename, path);
    if (!file)
        return KIV_ERR_GENERIC;
    void *entry = nullptr;
    // The entry under the key must itself be a dictionary; a file that can be read but has another
    // shape is refused and, unlike an unreadable one, not renamed.
    if (dictionary_getdictionary(file, key, &entry) != 0 || !entry ||
        object_classname(entry) != sym("dictionary")) {
        object_free(file);
        return KIV_ERR_GENERIC;
    }
    auto *values = static_cast<kiv_dictionary *>(entry);
    bool is_receiver = x == receiver();
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    dictionary_getkeys(values, &n, &keys);
    for (kiv_atom_long i = 0; i < n; i++) {
        kiv_symbol *k = keys[i];
        if (never_restored(k))
            continue;
        // For the receiver, attributes go on its class, where the define functions look them up.
        // For other objects they go on the object alone, so other instances of its class are
        // unaffected.
        if (is_receiver) {
            kiv_class *c = object_class(x);
            // The hidden attribute carries the value until the preference is defined. As it is
            // marked save, the next write keeps the entry even if no definition comes in this run.
            if (!class_attr_get(c, k)) {
                class_addattr(c, hidden_saved_attr(k->name));
                class_attr_addattr_parse(c, k->name, "save", sym("long"), 0, "1");
                class_attr_addattr_parse(c, k->name, "invisible", sym("long"), 0, "1");
            } else if (!attr_flag(x, k, "save")) {
                continue; // a setting of the receiver that is no saved preference
            }
        } else if (!object_attr_get(x, k)) {
            object_addattr(x, hidden_saved_attr(k->name));
            object_attr_addattr_parse(x, k->name, "save", sym("long"), 0, "1");
            object_attr_addattr_parse(x, k->name, "invisible", sym("long"), 0, "1");
        }
        // Setting goes through the attribute, so a setter installed on it sees the restored value.
        dictionary_getattribute(values, k, k, x);
    }
    dictionary_freekeys(values, n, keys);
    if (d) {
        *d = file;
        // The sub-dictionary lives inside the file's dictionary, so it is handed out only along
        // with that. The caller frees the file and must not use the sub-dictionary afterwards.
        if (sub)
            *sub = values;
    } else {
        object_free(file);
    }
    return 0;
}

// ---- the lifecycle ----

extern "C" KIV_EXPORT void preferences_read(void)
{
    short path = 0;
    if (preferences_folder("", 1, &path) != 0)
        return;
    Registry &r = reg();
    // The previous dictionary goes first, since reading again overwrites both pointers.
    if (r.startup)
        object_free(r.startup);
    r.startup = nullptr;
    r.startup_sub = nullptr;
    // Without a usable file or "preferences" entry, the initial values are set instead.
    if (preferences_readattrsfile(receiver(), kFileName, sym("preferences"), path, &r.startup, &r.startup_sub) != 0)
        preferences_setinitialvalues();
    preferences_notifylisteners(1, path);
    // Made after the values are restored, so that the first read does not itself queue a write.
    // Later reads keep the same watcher.
    if (!r.watcher)
        r.watcher = watcher_make();
}

extern "C" KIV_EXPORT void preferences_readearly(void)
{
    translation_definepref();
    short path = 0;
    if (preferences_folder("", 1, &path) != 0)
        return;
    kiv_dictionary *d = nullptr;
    // Read directly and not through read_or_set_aside, so an unreadable file stays where it is and
    // preferences_read deals with it, warning included.
    if (dictionary_read(kFileName, path, &d) != 0 || !d)
        return;
    void *sub = nullptr;
    if (dictionary_getdictionary(d, sym("preferences"), &sub) == 0 && sub &&
        object_classname(sub) == sym("dictionary")) {
        kiv_atom a;
        // Only a whole number is accepted; with another type or no entry the setting stays as it
        // is.
        if (dictionary_getatom(static_cast<kiv_dictionary *>(sub), sym("highdpirendering"), &a) == 0 &&
            a.type == KIV_A_LONG)
            jgraphics_set_highdpi(a.w.l != 0);
    }
    object_free(d);
}

extern "C" KIV_EXPORT kiv_err preferences_write(void)
{
    short path = 0;
    if (kiv_err e = preferences_folder("", 1, &path); e != 0)
        return e;
    kiv_err e = preferences_writeattrsfile(receiver(), sym("preferences"), kFileName, path, 0);
    // Listeners hear of the write only when the file was actually written.
    if (e == 0)
        preferences_notifylisteners(2, path);
    return e;
}

extern "C" KIV_EXPORT void preferences_shutdown(void)
{
    Registry &r = reg();
    // The watcher and its queue element go first, so no queued write can run during or after the
    // final one below, which is made whether or not anything changed.
    if (r.watcher)
        object_free(r.watcher);
    r.watcher = nullptr;
    preferences_write();
    if (r.startup)
        object_free(r.startup);
    r.startup = nullptr;
    r.startup_sub = nullptr;
}
