// Object defaults: the class "defaults" whose attributes are the default
// values of marked class attributes, the global defaults object bound to
// "defs", change records and transactions, the packages' definition files and
// the per-patcher default table. (The preferences keep the file
// "defaults.kivdefaults" and the skins.)
#include "settings/defaults.h"
#include "settings/hooks.h"
#include "settings/settings.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_translation.h>

#include "kernel/builtin.h"
#include "kernel/hooks.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

kiv_symbol *sym(const char *t)
{
    return gensym(t);
}

using Atoms = std::vector<kiv_atom>;

// The name joins class and attribute with an underscore, so class "toggle" and attribute "size"
// give "toggle_size". Deleting a Definition does not free attr, which add_definition has handed to
// the defaults object.
struct Definition {
    kiv_symbol *name, *classname, *attrname;
    Atoms value;
    void *attr;
};

// One net change within a transaction: oldv is the value before the first set, newv the value
// after the latest.
struct Change {
    kiv_symbol *classname, *attrname, *name;
    Atoms oldv, newv;
};

// Both maps point at the same Definition objects. The defs map owns them and by_attr is an index
// for the accessors, so an entry has to be added to or removed from both together.
struct State {
    std::map<std::pair<kiv_symbol *, kiv_symbol *>, Definition *> defs;
    std::unordered_map<void *, Definition *> by_attr;
    // A flag, not a depth: transactions do not nest.
    int transaction = 0;
    std::vector<Change> pending;
};

// The object header comes first so that a Defaults pointer can be used as an object pointer. The
// C++ containers sit behind st because object_alloc does not run their constructors;
// defaults_alloc creates them and defaults_free deletes them.
struct Defaults {
    kiv_object ob;
    State *st;
};

// Stays null until the class is registered, and as_defaults rejects every pointer until then.
kiv_class *g_class = nullptr;
Defaults *g_global = nullptr;
// Set when a definition's value is set on the global object. Loading definitions and registering
// attributes leave it alone.
bool g_dirty = false;

// Class attributes marked before the global object could be made (any thread).
std::mutex g_queue_lock;
// Emptied by drain_queue, which runs at each call of patcher_defaults_global.
std::vector<std::pair<kiv_class *, void *>> g_queue;

Atoms atoms_of(kiv_atom_long ac, const kiv_atom *av)
{
    return ac > 0 && av ? Atoms(av, av + ac) : Atoms{};
}

bool same_atoms(kiv_atom_long ac, const kiv_atom *av, const Atoms &b)
{
    // An empty value equals nothing, not even another empty one. An attribute without atoms is
    // therefore never taken to hold its default.
    if (!av || ac != kiv_atom_long(b.size()) || ac < 1)
        return false;
    for (kiv_atom_long i = 0; i < ac; i++)
        if (!atom_equals(av + i, &b[size_t(i)]))
            return false;
    return true;
}

// A string atom becomes its symbol (default values are kept as symbols).
void strings_to_symbols(Atoms &v)
{
    for (kiv_atom &a : v)
        if (atomisstring(&a)) {
            const char *t = string_getptr(reinterpret_cast<kiv_string *>(a.w.o));
            atom_setsym(&a, sym(t ? t : ""));
        }
}

Defaults *as_defaults(void *x)
{
    // The object is tested for validity before its class is read.
    return x && g_class && !object_isnogood(x) && object_class(x) == g_class ? static_cast<Defaults *>(x) : nullptr;
}

kiv_symbol *category_of(kiv_symbol *classname)
{
    return classname == sym("jpatcher") ? sym("Patcher") : classname;
}

// ---- the definition's accessors ----

kiv_err def_get(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av)
{
    Defaults *d = as_defaults(x);
    if (!d || !ac || !av)
        return KIV_ERR_GENERIC;
    // Every definition shares this getter and def_set; the attribute pointer passed in tells them
    // which definition is meant.
    auto it = d->st->by_attr.find(attr);
    if (it == d->st->by_attr.end())
        return KIV_ERR_GENERIC;
    const Atoms &v = it->second->value;
    if (v.empty()) {
        *ac = 0;
        return 0;
    }
    // The caller's buffer is used when it is large enough, otherwise a new one takes its place.
    // With *ac at 1 and a value of four atoms, *av is set to a new block that the caller has to
    // free.
    if (!*av || *ac < kiv_atom_long(v.size())) {
        *av = static_cast<kiv_atom *>(sysmem_newptr(kiv_atom_long(v.size() * sizeof(kiv_atom))));
        if (!*av)
            return KIV_ERR_OUT_OF_MEM;
    }
    std::copy(v.begin(), v.end(), *av);
    *ac = kiv_atom_long(v.size());
    return 0;
}

kiv_err def_set(void *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    Defaults *d = as_defaults(x);
    if (!d)
        return KIV_ERR_GENERIC;
    auto it = d->st->by_attr.find(attr);
    if (it == d->st->by_attr.end())
        return KIV_ERR_GENERIC;
    Definition &def = *it->second;
    Atoms next = atoms_of(ac, av);
    strings_to_symbols(next);
    // Inside a transaction nobody is notified. Repeated sets are folded into one record: a value
    // going from 1 to 2 and then to 3 leaves a single change from 1 to 3.
    if (d->st->transaction) {
        auto same = [&](const Change &c) { return c.classname == def.classname && c.attrname == def.attrname; };
        auto c = std::find_if(d->st->pending.begin(), d->st->pending.end(), same);
        if (c != d->st->pending.end())
            c->newv = next;
        else
            d->st->pending.push_back(Change{def.classname, def.attrname, def.name, def.value, next});
    } else {
        Atoms old = def.value;
        // The record borrows the arrays of old and next, which end with this call, so a receiver
        // must copy whatever it keeps.
        kiv_defaultchange rec{d,          kiv_atom_long(old.size()), old.data(),   def.attrname, def.classname,
                              kiv_atom_long(next.size()), next.data(), def.name};
        // Sent before the new value is stored: a listener that asks for the default now still gets
        // the old one and has to take the new one from the record.
        object_notify(d, sym("defaultvaluechanged"), &rec);
        kiv::settings_hooks.defaults_follow(d, sym("defaultvaluechanged"), &rec);
    }
    // Stored at once even in a transaction; ending the transaction only tells others about it.
    def.value = next;
    if (d == g_global)
        g_dirty = true;
    return 0;
}

// ---- definitions ----

void set_attrattr(void *d, kiv_symbol *name, const char *what, kiv_symbol *type, const Atoms &v)
{
    if (!v.empty())
        object_attr_addattr_atoms(d, name->name, what, type, 0, kiv_atom_long(v.size()),
                                  const_cast<kiv_atom *>(v.data()));
}

Atoms one_sym(kiv_symbol *s)
{
    kiv_atom a;
    atom_setsym(&a, s);
    return {a};
}

// Adds a definition of (class, attribute) to a defaults object; a later one
// for the same pair replaces the earlier in the table.
Definition *add_definition(Defaults *d, kiv_symbol *classname, kiv_symbol *attrname, kiv_symbol *label,
                           kiv_symbol *style, const Atoms &enumvals, const Atoms &value)
{
    std::string n = std::string(classname->name) + "_" + attrname->name;
    kiv_symbol *name = sym(n.c_str());
    // Made before the old attribute of that name is deleted, so the two cannot share an address
    // and the by_attr clean-up below cannot hit the new one.
    void *attr = attribute_new(n.c_str(), sym("atom"), 0, reinterpret_cast<kiv_method>(def_get),
                               reinterpret_cast<kiv_method>(def_set));
    if (!attr)
        return nullptr;
    auto *def = new Definition{name, classname, attrname, value, attr};
    // Strings become symbols here, so the stored value does not depend on string objects owned by
    // a dictionary that is freed later.
    strings_to_symbols(def->value);
    if (object_attr_get(d, name))
        object_deleteattr(d, name);
    object_addattr(d, attr);
    kiv_symbol *category = category_of(classname);
    set_attrattr(d, name, "label", sym("symbol"), one_sym(label ? symbol_tr(label) : sym("")));
    if (style)
        set_attrattr(d, name, "style", sym("symbol"), one_sym(style));
    set_attrattr(d, name, "classname", sym("symbol"), one_sym(classname));
    set_attrattr(d, name, "attrname", sym("symbol"), one_sym(attrname));
    set_attrattr(d, name, "enumvals", sym("atom"), enumvals);
    set_attrattr(d, name, "category", sym("symbol"), one_sym(category));
    if (category == sym("Patcher")) {
        kiv_atom one;
        atom_setlong(&one, 1);
        set_attrattr(d, name, "category_first", sym("atom"), {one});
    }
    auto key = std::make_pair(classname, attrname);
    // The index entry goes first, while the old definition can still be read for its attr; after
    // that the definition itself is deleted.
    if (auto old = d->st->defs.find(key); old != d->st->defs.end()) {
        d->st->by_attr.erase(old->second->attr);
        delete old->second;
    }
    d->st->defs[key] = def;
    d->st->by_attr[attr] = def;
    // The prototype of the "defaults" class remembers the value under the joined name. The
    // "defaultdefaults" message reads it back from there.
    if (kiv_dictionary *proto = dictionary_prototypefromclass(g_class); proto && !def->value.empty())
        dictionary_appendatoms(proto, name, kiv_atom_long(def->value.size()), def->value.data());
    return def;
}

Definition *find_definition(Defaults *d, kiv_symbol *classname, kiv_symbol *attrname)
{
    if (!d)
        return nullptr;
    // The key compares symbol pointers, which works because equal names share one symbol.
    auto it = d->st->defs.find({classname, attrname});
    return it == d->st->defs.end() ? nullptr : it->second;
}

Atoms class_attr_atoms(kiv_class *c, kiv_symbol *attrname, const char *what)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    Atoms out;
    // The atoms are copied before the array is freed, so the result outlives it. An attribute
    // without this property gives an empty vector.
    if (class_attr_attr_getvalueof(c, attrname, sym(what), &ac, &av) == 0)
        out = atoms_of(ac, av);
    sysmem_freeptr(av);
    return out;
}

kiv_symbol *first_sym(const Atoms &v)
{
    return !v.empty() && v[0].type == KIV_A_SYM ? v[0].w.s : nullptr;
}

Atoms prototype_value(kiv_class *c, kiv_symbol *attrname)
{
    kiv_dictionary *proto = dictionary_prototypefromclass(c);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // Here the array is not freed, unlike in class_attr_atoms; the caller gets a copy.
    if (!proto || dictionary_getatoms(proto, attrname, &ac, &av) != 0)
        return {};
    return atoms_of(ac, av);
}

void register_now(kiv_class *c, void *attr)
{
    auto *a = static_cast<kiv_attr *>(attr);
    if (!c || !a || !a->name)
        return;
    kiv_symbol *classname = c->c_sym;
    kiv_symbol *label = first_sym(class_attr_atoms(c, a->name, "label"));
    kiv_symbol *style = first_sym(class_attr_atoms(c, a->name, "style"));
    Atoms value = prototype_value(c, a->name);
    // The pair may already be defined, for example by a package's definition file. Then the
    // definition is refreshed in place and its value is mostly kept.
    if (Definition *def = find_definition(g_global, classname, a->name)) {
        kiv_symbol *name = def->name;
        Atoms have = class_attr_atoms(c, a->name, "label"); // refreshed from the class
        kiv_atom_long lc = 0;
        kiv_atom *lv = nullptr;
        object_attr_attr_getvalueof(g_global, name, sym("label"), &lc, &lv);
        bool empty_label = lc < 1 || !lv || (lv->type == KIV_A_SYM && lv->w.s == sym(""));
        sysmem_freeptr(lv);
        // A label already present wins. Otherwise the class's own is used with the class name
        // added: "Size" of "toggle" becomes "Size (toggle)".
        if (empty_label && label) {
            std::string t = std::string(label->name) + " (" + classname->name + ")";
            set_attrattr(g_global, name, "label", sym("symbol"), one_sym(sym(t.c_str())));
        }
        if (style)
            set_attrattr(g_global, name, "style", sym("symbol"), one_sym(style));
        set_attrattr(g_global, name, "category", sym("symbol"), one_sym(category_of(classname)));
        // The class's value replaces the stored one only when the number of atoms differs. Four
        // stored atoms stay against four from the class, but give way to three.
        if (value.size() != def->value.size())
            def->value = value;
        return;
    }
    // A class attribute can opt out with a nonzero "nodefaultname". This is tested after the
    // branch above, so it prevents a new definition but does not remove an existing one.
    Atoms off = class_attr_atoms(c, a->name, "nodefaultname");
    if (!off.empty() && atom_getlong(&off[0]) != 0)
        return;
    add_definition(g_global, classname, a->name, label, style, class_attr_atoms(c, a->name, "enumvals"), value);
}

void drain_queue()
{
    for (;;) {
        std::vector<std::pair<kiv_class *, void *>> work;
        {
            // The lock is held just for the swap. Registering calls into class code, and if that
            // marked another attribute while the lock was held, patcher_defaults_registerattr
            // would wait for it forever. The outer loop picks up such late additions.
            std::lock_guard<std::mutex> g(g_queue_lock);
            work.swap(g_queue);
        }
        if (work.empty())
            return;
        for (auto &[c, a] : work)
            register_now(c, a);
    }
}

// ---- the class ----

void *defaults_alloc()
{
    // The class has to exist before object_alloc can use g_class.
    if (patcher_defaults_initclass() != 0)
        return nullptr;
    auto *d = static_cast<Defaults *>(object_alloc(g_class));
    if (d)
        d->st = new State;
    return d;
}

void defaults_free(Defaults *d)
{
    if (!d->st)
        return;
    // Each definition is in defs exactly once, so deleting through this map frees each one once;
    // by_attr holds the same pointers.
    for (auto &[key, def] : d->st->defs)
        delete def;
    delete d->st;
    d->st = nullptr;
}

void *m_notify(Defaults *, kiv_symbol *, kiv_symbol *, void *, void *)
{
    return nullptr;
}

void *m_initnameddefault(Defaults *d, kiv_symbol *classname, kiv_symbol *attrname)
{
    Defaults *global = static_cast<Defaults *>(patcher_defaults_global());
    // Gives a local defaults object its own copy of a global definition. Nothing happens for the
    // global object itself or for a pair that is already defined locally.
    if (!d || d == global || find_definition(d, classname, attrname))
        return nullptr;
    Definition *g = find_definition(global, classname, attrname);
    if (!g)
        return nullptr;
    // The label is read from the global attribute, since Definition does not store it. The value
    // is copied as it stands now; style and enumvals are not carried over.
    add_definition(d, classname, attrname, first_sym([&] {
                       kiv_atom_long ac = 0;
                       kiv_atom *av = nullptr;
                       object_attr_attr_getvalueof(global, g->name, sym("label"), &ac, &av);
                       Atoms v = atoms_of(ac, av);
                       sysmem_freeptr(av);
                       return v;
                   }()),
                   nullptr, {}, g->value);
    return nullptr;
}

void *m_createoverriddenprototype(Defaults *d, kiv_class *c)
{
    if (!d || !c)
        return nullptr;
    kiv_dictionary *out = dictionary_new();
    if (!out)
        return nullptr;
    if (kiv_dictionary *proto = dictionary_prototypefromclass(c))
        dictionary_clone_to_existing(proto, out);
    // Laid over the cloned prototype, so a value from this object replaces the class's own. The
    // key is the plain attribute name, as objects of the class know it, not the joined one.
    for (auto &[key, def] : d->st->defs)
        if (key.first == c->c_sym && !def->value.empty())
            dictionary_appendatoms(out, key.second, kiv_atom_long(def->value.size()), def->value.data());
    // Locked last, because the appends above need a writable dictionary.
    dictionary_readonly(out, 1);
    return out;
}

void *m_defaultdefaults(Defaults *d, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    kiv_dictionary *proto = dictionary_prototypefromclass(g_class);
    for (auto &[key, def] : d->st->defs) {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        if (proto && dictionary_getatoms(proto, def->name, &ac, &av) == 0)
            object_attr_setvalueof(d, def->name, ac, av);
    }
    return nullptr;
}

short first_definition_folder();

// "dumpclass" class [registry]: the class's marked attributes as a definition file.
void *m_dumpclass(Defaults *, kiv_symbol *classname, kiv_symbol *registry)
{
    if (!classname)
        return nullptr;
    kiv_class *c = class_findbyname(registry && *registry->name ? registry : sym("box"), classname);
    if (!c) {
        object_error(nullptr, "defaults dump: unknown class %s", classname->name);
        return nullptr;
    }
    short folder = first_definition_folder();
    if (!folder) {
        object_error(nullptr, "defaults dump: no default-definitions folder");
        return nullptr;
    }
    const char *n = classname->name;
    // The class name becomes the file name, so an empty or overlong name, a leading dot or a slash
    // ends the dump before anything is built.
    if (!*n || *n == '.' || std::strchr(n, '/') || std::strlen(n) > 200)
        return nullptr;
    kiv_atomarray *list = atomarray_new(0, nullptr);
    if (!list)
        return nullptr;
    // With this flag, freeing the list also frees the entry dictionaries, which the early returns
    // below rely on.
    atomarray_flags(list, KIV_ATOMARRAY_FLAG_FREECHILDREN);
    kiv_atom_long count = 0;
    kiv_symbol **keys = nullptr;
    hashtab_getkeys(c->c_attributes, &count, &keys);
    for (kiv_atom_long i = 0; i < count; i++) {
        // An attribute takes part only if it has "defaultname", and those atoms become the entry's
        // "default". The keys written here are the ones read_definition_file looks for.
        Atoms value = class_attr_atoms(c, keys[i], "defaultname");
        if (value.empty())
            continue;
        kiv_dictionary *e = dictionary_new();
        if (!e)
            continue;
        dictionary_appendatoms(e, sym("default"), kiv_atom_long(value.size()), value.data());
        dictionary_appendsym(e, sym("class"), classname);
        dictionary_appendsym(e, sym("attr"), keys[i]);
        for (const char *what : {"label", "style", "enumvals"}) {
            Atoms v = class_attr_atoms(c, keys[i], what);
            if (!v.empty())
                dictionary_appendatoms(e, sym(what), kiv_atom_long(v.size()), v.data());
        }
        kiv_atom a;
        atom_setobj(&a, e);
        atomarray_appendatom(list, &a);
    }
    sysmem_freeptr(keys);
    if (atomarray_getsize(list) == 0) {
        object_free(list);
        return nullptr;
    }
    kiv_dictionary *out = dictionary_new();
    if (!out) {
        object_free(list);
        return nullptr;
    }
    // From here on just the outer dictionary is freed, and the list goes with it.
    dictionary_appendatomarray(out, sym("definitions"), list);
    std::string file = std::string(n) + ".kivdefines";
    dictionary_write(out, file.c_str(), folder); // posts "error %d writing %s"
    object_free(out);
    return nullptr;
}

void *m_command_enable(Defaults *)
{
    return reinterpret_cast<void *>(kiv_ptr_int(1));
}

} // namespace

extern "C" KIV_EXPORT kiv_err patcher_defaults_initclass(void)
{
    static std::once_flag once;
    // Tried once per run. If creation or registration fails, g_class stays null and every later
    // call returns an error without trying again.
    std::call_once(once, [] {
        kiv_class *c = class_new("defaults", kmeth(patcher_defaults_new), kmeth(defaults_free), sizeof(Defaults),
                                 nullptr, 0);
        if (!c)
            return;
        class_addmethod(c, kmeth(m_notify), "notify", KIV_A_CANT, 0);
        class_addmethod(c, kmeth(m_initnameddefault), "initnameddefault", KIV_A_CANT, 0);
        class_addmethod(c, kmeth(m_createoverriddenprototype), "createoverriddenprototype", KIV_A_CANT, 0);
        class_addmethod(c, kmeth(m_defaultdefaults), "defaultdefaults", KIV_A_GIMME, 0);
        // The hook is looked at only here, so it must be filled before the class is first needed;
        // otherwise the class has no "loadskin" message.
        if (kiv_method loadskin = kiv::settings_hooks.defaults_loadskin)
            class_addmethod(c, loadskin, "loadskin", KIV_A_GIMME, 0);
        class_addmethod(c, kmeth(m_command_enable), "command_enable", KIV_A_CANT, 0);
        class_addmethod(c, kmeth(m_dumpclass), "dumpclass", KIV_A_SYM, KIV_A_OPTSYM, 0);
        if (class_register(sym("nobox"), c) != 0) {
            class_free(c);
            return;
        }
        g_class = c;
    });
    return g_class ? 0 : KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT void *patcher_defaults_new(void)
{
    return defaults_alloc();
}

extern "C" KIV_EXPORT void *patcher_defaults_global(void)
{
    if (!g_global) {
        g_global = static_cast<Defaults *>(defaults_alloc());
        if (!g_global)
            return nullptr;
        object_register(sym("nobox"), symbol_unique(), g_global);
        // Binding the symbol lets messages sent to "defs" reach the object.
        sym("defs")->thing = &g_global->ob;
    }
    // Done at each call, so attributes marked since the last one are defined before the caller
    // looks. g_global has to be set by now, as register_now works on it directly.
    drain_queue();
    return g_global;
}

extern "C" KIV_EXPORT void patcher_defaults_registerattr(kiv_class *c, void *attr)
{
    if (!c || !attr)
        return;
    // Only queues the pair, which allows calls from any thread. The class and attribute must stay
    // valid until the queue is drained, when their properties are read.
    std::lock_guard<std::mutex> g(g_queue_lock);
    g_queue.emplace_back(c, attr);
}

extern "C" KIV_EXPORT void patcher_defaults_begintransaction(void *defaults)
{
    if (Defaults *d = as_defaults(defaults)) {
        // Starting again before the end drops the changes recorded so far, though their values
        // remain stored.
        d->st->transaction = 1;
        d->st->pending.clear();
    }
}

extern "C" KIV_EXPORT void patcher_defaults_endtransaction(void *defaults)
{
    Defaults *d = as_defaults(defaults);
    if (!d)
        return;
    // Listeners fetch the changes with patcher_defaults_applypending while this runs, so the list
    // may be cleared only after both calls.
    object_notify(d, sym("defaultupdatetransaction"), nullptr);
    kiv::settings_hooks.defaults_follow(d, sym("defaultupdatetransaction"), nullptr);
    d->st->pending.clear();
    d->st->transaction = 0;
}

extern "C" KIV_EXPORT kiv_atom_long patcher_defaults_hasdefinition(void *defaults, kiv_symbol *classname,
                                                                  kiv_symbol *attrname)
{
    // Looks in the given object alone, without falling back to the global one.
    return find_definition(as_defaults(defaults), classname, attrname) ? 1 : 0;
}

extern "C" KIV_EXPORT kiv_atom_long patcher_defaults_pendingcount(void *defaults)
{
    Defaults *d = as_defaults(defaults);
    return d ? kiv_atom_long(d->st->pending.size()) : 0;
}

extern "C" KIV_EXPORT void patcher_defaults_replaceifunchanged(void *x, const kiv_defaultchange *change)
{
    if (!x || !change)
        return;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (object_attr_getvalueof(x, change->attrname, &ac, &av) != 0) {
        sysmem_freeptr(av);
        return;
    }
    // An object follows a new default only while it still holds the old one. When the default goes
    // from 1 to 2, an object at 1 becomes 2 and one set to 5 stays at 5.
    bool same = same_atoms(ac, av, atoms_of(change->oldc, change->oldv));
    sysmem_freeptr(av);
    if (same)
        object_attr_setvalueof(x, change->attrname, change->newc, change->newv);
}

extern "C" KIV_EXPORT void patcher_defaults_applypending(void *defaults, void *x)
{
    Defaults *d = as_defaults(defaults);
    if (!d || !x)
        return;
    kiv_symbol *cn = object_classname(x);
    for (Change &c : d->st->pending) {
        if (c.classname != cn)
            continue;
        // Since a record spans the whole transaction, the object is compared with the default from
        // before its first change.
        kiv_defaultchange rec{d, kiv_atom_long(c.oldv.size()), c.oldv.data(), c.attrname, c.classname,
                              kiv_atom_long(c.newv.size()), c.newv.data(), c.name};
        patcher_defaults_replaceifunchanged(x, &rec);
    }
}

namespace {

// The defaults object x answers to first: its own, else its patcher's.
Defaults *own_defaults(void *x)
{
    void *d = nullptr;
    // The object's own entry wins over its patcher's. The search stops at the direct patcher and
    // does not climb to parents.
    if (object_obex_lookup(x, sym("defaults"), &d) == 0 && as_defaults(d))
        return static_cast<Defaults *>(d);
    void *p = nullptr;
    if (object_obex_lookup(x, sym("#P"), &p) == 0 && p && !object_isnogood(p) &&
        object_obex_lookup(p, sym("defaults"), &d) == 0 && as_defaults(d))
        return static_cast<Defaults *>(d);
    return nullptr;
}

} // namespace

extern "C" KIV_EXPORT kiv_err patcher_defaults_get(void *x, kiv_symbol *attrname, kiv_atom_long *ac, kiv_atom **av,
                                                   char *alloc)
{
    // Cleared before any check, so after a failure the caller knows there is nothing to free.
    if (alloc)
        *alloc = 0;
    if (!x || !attrname || !ac || !av)
        return KIV_ERR_GENERIC;
    kiv_symbol *cn = object_classname(x);
    // A local definition hides the global one even if its value is empty; the call then fails
    // instead of trying the global value.
    Definition *def = find_definition(own_defaults(x), cn, attrname);
    if (!def)
        def = find_definition(static_cast<Defaults *>(patcher_defaults_global()), cn, attrname);
    if (!def || def->value.empty())
        return KIV_ERR_GENERIC;
    *av = static_cast<kiv_atom *>(sysmem_newptr(kiv_atom_long(def->value.size() * sizeof(kiv_atom))));
    if (!*av)
        return KIV_ERR_OUT_OF_MEM;
    std::copy(def->value.begin(), def->value.end(), *av);
    *ac = kiv_atom_long(def->value.size());
    if (alloc)
        *alloc = 1;
    return 0;
}

extern "C" KIV_EXPORT kiv_atom_long patcher_defaults_attrisdefault(void *x, kiv_symbol *attrname)
{
    kiv_atom_long dc = 0, vc = 0;
    kiv_atom *dv = nullptr, *vv = nullptr;
    char alloc = 0;
    if (patcher_defaults_get(x, attrname, &dc, &dv, &alloc) != 0)
        return 0;
    bool same = false;
    if (object_attr_getvalueof(x, attrname, &vc, &vv) == 0)
        same = same_atoms(vc, vv, atoms_of(dc, dv));
    sysmem_freeptr(vv);
    if (alloc)
        sysmem_freeptr(dv);
    return same ? 1 : 0;
}

extern "C" KIV_EXPORT kiv_atom_long patcher_defaults_plcolorisdefault(void *x, const double *rgba)
{
    kiv_atom_long dc = 0;
    kiv_atom *dv = nullptr;
    char alloc = 0;
    if (!rgba || patcher_defaults_get(x, sym("default_plcolor"), &dc, &dv, &alloc) != 0)
        return 0;
    // The count decides whether the loop runs at all, so dv is never read past its end.
    bool same = dc == 4;
    for (int i = 0; same && i < 4; i++)
        same = float(atom_getfloat(dv + i)) == float(rgba[i]);
    if (alloc)
        sysmem_freeptr(dv);
    return same ? 1 : 0;
}

// ---- the packages' definition files ----

namespace {

kiv_symbol *entry_sym(kiv_dictionary *d, const char *key)
{
    kiv_atom a;
    if (dictionary_getatom(d, sym(key), &a) != 0)
        return nullptr;
    // Text may be stored as a string or as a symbol; both come out as a symbol, and any other type
    // gives null.
    Atoms v{a};
    strings_to_symbols(v);
    return first_sym(v);
}

Atoms entry_atoms(kiv_dictionary *d, const char *key)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    return dictionary_getatoms(d, sym(key), &ac, &av) == 0 ? atoms_of(ac, av) : Atoms{};
}

// The definitions of one definition file: a dictionary whose "definitions"
// are dictionaries with "class" and "attr" (others contribute nothing).
void read_definition_file(Defaults *d, const char *name, short path)
{
    kiv_dictionary *file = nullptr;
    if (dictionary_read(name, path, &file) != 0 || !file)
        return;
    for (const kiv_atom &a : entry_atoms(file, "definitions")) {
        if (a.type != KIV_A_OBJ || !a.w.o || object_classname(a.w.o) != sym("dictionary"))
            continue;
        auto *e = reinterpret_cast<kiv_dictionary *>(a.w.o);
        kiv_symbol *cls = entry_sym(e, "class"), *attr = entry_sym(e, "attr");
        if (!cls || !attr)
            continue;
        kiv_symbol *label = entry_sym(e, "label"), *style = entry_sym(e, "style");
        add_definition(d, cls, attr, label ? label : sym(""), style ? style : sym(""), entry_atoms(e, "enumvals"),
                       entry_atoms(e, "default"));
    }
    // Freed after the loop because the entry dictionaries belong to it. The definitions keep their
    // own copies of the values.
    object_free(file);
}

// The packages' "default-definitions" folders.
std::vector<short> definition_folders()
{
    std::vector<short> out;
    kiv_linklist *folders = packages_createsubpathlist("default-definitions", 1);
    if (!folders)
        return out;
    // The list holds path numbers in place of pointers. Zeros are left out, which lets
    // first_definition_folder use 0 for "no folder".
    for (kiv_int32 i = 0, n = linklist_getsize(folders); i < n; i++)
        if (short path = short(reinterpret_cast<kiv_ptr_int>(linklist_getindex(folders, i))))
            out.push_back(path);
    object_free(folders);
    return out;
}

// Every JSON file of the packages' "default-definitions" folders.
void read_definition_folders(Defaults *d)
{
    for (short path : definition_folders()) {
        kiv_pathfolder *f = path_openfolder(path);
        if (!f)
            continue;
        kiv_uint32 type = 0;
        char name[KIV_FILENAME_MAX];
        while (path_foldernextfile(f, &type, name))
            if (type == KIV_TYPE_JSON)
                read_definition_file(d, name, path);
        path_closefolder(f);
    }
}

short first_definition_folder()
{
    std::vector<short> folders = definition_folders();
    return folders.empty() ? 0 : folders.front();
}

} // namespace

void kiv::defaults::read_definitions(void *global)
{
    // The pointer is cast without a check, so it must be a live defaults object.
    read_definition_folders(static_cast<Defaults *>(global));
}

void *kiv::defaults::global_made()
{
    // Null until something has asked for the global object; unlike patcher_defaults_global this
    // neither creates it nor drains the queue.
    return g_global;
}

bool kiv::defaults::changed()
{
    return g_dirty;
}

void kiv::defaults::set_changed(bool on)
{
    g_dirty = on;
}

// ---- the per-patcher table ----

namespace {

// Each entry keeps its patcher's serial: a patcher made later at a freed
// one's address does not take the freed one's defaults.
struct TableEntry {
    // The application-wide entry uses 0.
    uint64_t serial = 0;
    Atoms atoms;
};

std::mutex g_table_lock;
// Attribute name first, then patcher address. Access goes through g_table_lock.
std::unordered_map<kiv_symbol *, std::unordered_map<void *, TableEntry>> g_table;

void *application_wide()
{
    // A marker, not an object: it must never be dereferenced, so callers compare against it before
    // asking for a serial or a parent.
    return reinterpret_cast<void *>(kiv_ptr_int(-1));
}

void *parent_of(void *patcher)
{
    if (!patcher || patcher == application_wide() || object_isnogood(patcher))
        return nullptr;
    return object_attr_getobj(patcher, sym("parentpatcher"));
}

} // namespace

extern "C" KIV_EXPORT kiv_err patcher_setdefault(void *patcher, kiv_symbol *attrname, kiv_atom_long ac, kiv_atom *av)
{
    if (!attrname || ac < 0 || (ac > 0 && !av))
        return KIV_ERR_GENERIC;
    const uint64_t serial = patcher == application_wide() ? 0 : object_serial(patcher);
    std::lock_guard<std::mutex> g(g_table_lock);
    // Replaces an earlier entry. With ac at 0 an empty entry is stored, which patcher_getdefault
    // still finds and reports as zero atoms instead of looking further up.
    g_table[attrname][patcher] = TableEntry{serial, atoms_of(ac, av)};
    return 0;
}

extern "C" KIV_EXPORT kiv_err patcher_getdefault(void *patcher, kiv_symbol *attrname, kiv_atom_long *ac, kiv_atom *av)
{
    if (!attrname || !ac || !av)
        return KIV_ERR_GENERIC;
    std::vector<std::pair<void *, uint64_t>> chain;
    // The chain of parents is collected before the lock is taken, so no object is queried while
    // holding it. The limit of 256 ends the walk even if the parents form a loop.
    for (void *p = patcher; p && chain.size() < 256; p = parent_of(p))
        chain.emplace_back(p, p == application_wide() ? 0 : object_serial(p));
    chain.emplace_back(application_wide(), 0);
    std::lock_guard<std::mutex> g(g_table_lock);
    auto t = g_table.find(attrname);
    if (t == g_table.end())
        return KIV_ERR_GENERIC;
    // Nearest first: the patcher itself, its parents, then the application-wide entry. A different
    // serial counts as no entry.
    for (const auto &[p, serial] : chain) {
        auto e = t->second.find(p);
        if (e == t->second.end() || e->second.serial != serial)
            continue;
        const Atoms &atoms = e->second.atoms;
        kiv_atom_long n = kiv_atom_long(atoms.size());
        // A positive *ac is the room in av: of four atoms, 2 lets two through. With zero or less
        // there is no limit, and av must have room for the whole entry.
        if (*ac > 0)
            n = std::min(n, *ac);
        std::copy(atoms.begin(), atoms.begin() + n, av);
        *ac = n;
        return 0;
    }
    return KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT kiv_err patcher_removedefault(void *patcher, kiv_symbol *attrname)
{
    std::lock_guard<std::mutex> g(g_table_lock);
    auto t = g_table.find(attrname);
    // Removes by address without comparing serials. Defaults set on parents or application-wide
    // remain and show through again.
    if (t == g_table.end() || t->second.erase(patcher) == 0)
        return KIV_ERR_GENERIC;
    return 0;
}

void settings_fill_hooks()
{
    // From this point attributes marked through the kernel's hook land in the queue above.
    kiv::kernel_hooks.defaults_registerattr = patcher_defaults_registerattr;
}
