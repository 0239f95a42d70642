// The interface colour table: entries by name, their change notice, the
// listeners that keep object attributes on a colour, and the dictionary of
// every colour. The class-init is last.
#include "graphics/colours/jcolor.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_strutil.h>
#include <kiv/kiv_stylecolors.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <vector>

namespace {

// The three globals are set in jcolor_init and nowhere else, and no code here clears them. g_table
// doubles as the sign that set-up is done, so a lookup made before then simply finds no entry.
kiv_class *g_jcolor = nullptr;
kiv_class *g_listener = nullptr;
kiv_hashtab *g_table = nullptr;

// An owner's links: colour name -> its attribute names.
struct kiv_jcolorlistener {
    kiv_object ob;
    // A plain pointer back to the object served, set once in listener_of; the obex entry of that
    // object leads the other way.
    void *owner;
    // Made with new in listener_of and deleted in listener_free, because class_new is told only
    // the size of this struct and cannot construct a map inside it.
    std::map<kiv_symbol *, std::vector<kiv_symbol *>> *links;
};

// The listeners of each colour name, in the order they linked to it: a
// change reaches only the listeners of its colour, not every listener.
std::unordered_map<kiv_symbol *, std::vector<kiv_jcolorlistener *>> &linked()
{
    // The map is never deleted, so a listener freed while the program shuts down can still take
    // itself out of it.
    static auto *m = new std::unordered_map<kiv_symbol *, std::vector<kiv_jcolorlistener *>>;
    return *m;
}

kiv_symbol *nobox()
{
    static kiv_symbol *s = gensym("nobox");
    return s;
}

kiv_symbol *listener_key()
{
    static kiv_symbol *s = gensym("__jcolorlistener__");
    return s;
}

// The finite test comes first, so infinity gives 0 and not 1: -0.2 gives 0, 1.7 gives 1, NaN gives
// 0.
double unit(double v)
{
    if (!std::isfinite(v))
        return 0.0;
    return v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v;
}

kiv_jrgba limited(const kiv_jrgba &c)
{
    return kiv_jrgba{unit(c.red), unit(c.green), unit(c.blue), unit(c.alpha)};
}

// Empty text becomes null like absent text, which lets jcolor_getcolorsdictionary leave the key
// out with a plain null test.
kiv_symbol *text_symbol(const char *t)
{
    return t && t[0] ? gensym(t) : nullptr;
}

// ---- listeners ----

void listener_free(kiv_jcolorlistener *x)
{
    if (x->links)
        for (auto &link : *x->links) {
            // linked() holds raw pointers, so a freed listener must leave the list of every colour
            // it linked; otherwise jcolor_announce would call into freed memory.
            std::vector<kiv_jcolorlistener *> &v = linked()[link.first];
            v.erase(std::remove(v.begin(), v.end(), x), v.end());
        }
    delete x->links;
    x->links = nullptr;
}

// A name without an entry is no error: the link waits, and the attributes are set when the colour
// is entered and announced.
void listener_apply(kiv_jcolorlistener *x, kiv_symbol *color, const std::vector<kiv_symbol *> &attrs)
{
    kiv_jcolor *e = jcolor_lookupentry(color);
    if (!e || !x->owner)
        return;
    // Copied before any setter runs, so all the attributes get the same value even if a setter
    // changes the entry.
    const kiv_jrgba c = e->oncolor;
    for (kiv_symbol *a : attrs)
        object_attr_setcolor(x->owner, a, &c);
}

// A change of the colour: every attribute of the owner linked to it.
void listener_changed(kiv_jcolorlistener *x, kiv_symbol *color)
{
    if (!x->links)
        return;
    auto it = x->links->find(color);
    if (it != x->links->end()) {
        const std::vector<kiv_symbol *> attrs = it->second; // a setter may link again
        listener_apply(x, it->first, attrs);
    }
}

// Finds the owner's single listener in its obex, or makes and stores one. The class test keeps
// some other object stored under that key from being cast to a listener.
kiv_jcolorlistener *listener_of(void *owner)
{
    void *l = nullptr;
    if (object_obex_lookup(owner, listener_key(), &l) == 0 && l && !object_isnogood(l) &&
        object_class(l) == g_listener)
        return static_cast<kiv_jcolorlistener *>(l);
    auto *x = static_cast<kiv_jcolorlistener *>(object_alloc(g_listener));
    if (!x)
        return nullptr;
    x->owner = owner;
    // jcolor_linkcolor uses links without a null test, so the map must exist before the listener
    // is handed out.
    x->links = new std::map<kiv_symbol *, std::vector<kiv_symbol *>>;
    if (object_obex_store(owner, listener_key(), x) != 0) {
        freeobject(x);
        return nullptr;
    }
    return x;
}

} // namespace

extern "C" KIV_EXPORT void *jcolor_table(void)
{
    jcolor_init();
    return g_table;
}

extern "C" KIV_EXPORT kiv_symbol *jcolor_changednotice(void)
{
    static kiv_symbol *s = gensym("jcolor_changed");
    return s;
}

extern "C" KIV_EXPORT kiv_jcolor *jcolor_lookupentry(kiv_symbol *name)
{
    void *e = nullptr;
    // This does not call jcolor_init, so before set-up every name is reported as absent.
    if (!name || !g_table || hashtab_lookup(g_table, name, &e) != 0)
        return nullptr;
    return static_cast<kiv_jcolor *>(e);
}

extern "C" KIV_EXPORT kiv_err jcolor_getcolor(kiv_symbol *name, kiv_jrgba *on, kiv_jrgba *off)
{
    kiv_jcolor *e = jcolor_lookupentry(name);
    if (!e)
        return -1;
    if (on)
        *on = e->oncolor;
    // For a single-coloured entry *off keeps what the caller had in it, so a caller that reads it
    // regardless should fill it first.
    if (off && !(e->flags & KIV_JCOLOR_SINGLE))
        *off = e->offcolor;
    return 0;
}

extern "C" KIV_EXPORT kiv_jcolor *jcolor_new(kiv_symbol *name, const kiv_jrgba *on, const kiv_jrgba *off,
                                             kiv_uint32 flags, const char *label, const char *category)
{
    jcolor_init();
    if (!name || !g_jcolor)
        return nullptr;
    kiv_jcolor *e = jcolor_lookupentry(name);
    if (!e) {
        // Only a new name allocates. A present entry is overwritten below, so pointers to it stay
        // valid, but all its fields are replaced: a null label clears the old one.
        e = static_cast<kiv_jcolor *>(object_alloc(g_jcolor));
        if (!e)
            return nullptr;
        e->name = name;
        hashtab_storeflags(g_table, name, e, KIV_HT_NOFREE);
    }
    e->oncolor = limited(on ? *on : kiv_jrgba{0, 0, 0, 1});
    e->offcolor = off ? limited(*off) : kiv_jrgba{0, 0, 0, 0};
    // The single bit follows the off pointer and not the caller's flags: flags 1 with an off
    // colour is stored as 0, flags 0 without one as 1. No notice is sent here; the caller
    // announces when the entry is complete.
    e->flags = off ? (flags & ~kiv_uint32(KIV_JCOLOR_SINGLE)) : (flags | KIV_JCOLOR_SINGLE);
    e->label = text_symbol(label);
    e->category = text_symbol(category);
    return e;
}

extern "C" KIV_EXPORT void jcolor_announce(kiv_symbol *name)
{
    if (!g_table || !name)
        return;
    auto it = linked().find(name);
    if (it != linked().end()) {
        // a copy: an attribute setter may link or free listeners meanwhile
        const std::vector<kiv_jcolorlistener *> listeners = it->second;
        for (kiv_jcolorlistener *l : listeners) {
            // The live list is read again on each turn. If the setter run for listener A frees
            // listener B, B is still in the copy but no longer here, and is skipped. A listener
            // that links meanwhile is missed by the copy, but jcolor_linkcolor has already set its
            // attribute.
            const std::vector<kiv_jcolorlistener *> &now = linked()[name];
            if (std::find(now.begin(), now.end(), l) != now.end())
                listener_changed(l, name);
        }
    }
    // Sent last, so objects told by the table find the linked attributes already updated. It goes
    // out even when nothing is linked to the name.
    object_notify(g_table, jcolor_changednotice(), name);
}

extern "C" KIV_EXPORT void jcolor_setcolor(kiv_symbol *name, const kiv_jrgba *c)
{
    kiv_jcolor *e = jcolor_lookupentry(name);
    if (!e)
        return;
    // A null colour keeps the present one but still announces it.
    if (c)
        e->oncolor = limited(*c);
    jcolor_announce(name);
}

extern "C" KIV_EXPORT void jcolor_fromatoms(kiv_atom_long ac, const kiv_atom *av, kiv_jrgba *c)
{
    if (!c)
        return;
    *c = kiv_jrgba{0, 0, 0, 1};
    if (ac < 3 || !av)
        return;
    double v[4] = {0, 0, 0, 1};
    // The atom type decides the scale: a whole 255 gives 1.0 and a whole 1 about 0.0039, while a
    // float 1.0 stays 1.0. Nothing is limited here; jcolor_new does that for the table.
    for (kiv_atom_long i = 0; i < std::min<kiv_atom_long>(ac, 4); i++)
        v[i] = av[i].type == KIV_A_LONG ? double(av[i].w.l) * 0.00392156862745098 : atom_getfloat(&av[i]);
    *c = kiv_jrgba{v[0], v[1], v[2], v[3]};
}

extern "C" KIV_EXPORT kiv_jcolor *jcolor_fromdictionary(kiv_dictionary *d)
{
    kiv_symbol *id = nullptr;
    if (!d || dictionary_getsym(d, gensym("id"), &id) != 0 || !id || !id->name[0])
        return nullptr;
    // Returns false and leaves the default when the key is absent. A list that is present but too
    // short still counts as true, with opaque black as its value.
    auto colour = [d](const char *key, kiv_jrgba *c) {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        if (!dictionary_hasentry(d, gensym(key)) || dictionary_getatoms(d, gensym(key), &ac, &av) != 0)
            return false;
        jcolor_fromatoms(ac, av, c);
        return true;
    };
    kiv_jrgba on = {0, 0, 0, 1}, off = {0, 0, 0, 0};
    colour("oncolor", &on);
    // The presence of the key alone decides between a one-colour and a two-colour entry.
    const bool two = colour("offcolor", &off);
    kiv_atom_long flags = 0;
    dictionary_getlong(d, gensym("flags"), &flags);
    const char *label = nullptr, *category = nullptr;
    kiv_symbol *s = nullptr;
    if (dictionary_getsym(d, gensym("label"), &s) == 0 && s)
        label = s->name;
    // Cleared so that the label's symbol cannot pass for the category.
    s = nullptr;
    if (dictionary_getsym(d, gensym("category"), &s) == 0 && s)
        category = s->name;
    kiv_jcolor *e = jcolor_new(id, &on, two ? &off : nullptr, kiv_uint32(flags), label, category);
    // Announced after the entry is filled, because listeners read the colour back from the table;
    // this also serves links made before the colour existed.
    if (e)
        jcolor_announce(id);
    return e;
}

extern "C" KIV_EXPORT kiv_err jcolor_linkcolor(void *object, kiv_symbol *colorname, kiv_symbol *attrname)
{
    jcolor_init();
    if (!object || object_isnogood(object) || !colorname || !attrname || !g_listener)
        return KIV_ERR_INVALID_PTR;
    kiv_jcolorlistener *x = listener_of(object);
    if (!x)
        return KIV_ERR_GENERIC;
    // This test must come before the [] below, which creates the key. The other way round the name
    // would always be found, and the listener would never join linked() or hear of a change.
    if (x->links->find(colorname) == x->links->end())
        linked()[colorname].push_back(x);
    std::vector<kiv_symbol *> &attrs = (*x->links)[colorname];
    // Linking the same pair twice keeps one name in the list, so a change sets the attribute once.
    if (std::find(attrs.begin(), attrs.end(), attrname) == attrs.end())
        attrs.push_back(attrname);
    if (kiv_jcolor *e = jcolor_lookupentry(colorname)) {
        const kiv_jrgba c = e->oncolor;
        object_attr_setcolor(object, attrname, &c);
    }
    return 0;
}

extern "C" KIV_EXPORT kiv_dictionary *jcolor_getcolorsdictionary(void *)
{
    kiv_atom_long count = 0;
    kiv_symbol **keys = nullptr;
    if (!g_table || hashtab_getkeys(g_table, &count, &keys) != 0 || count <= 0 || !keys) {
        if (keys)
            sysmem_freeptr(keys);
        return nullptr;
    }
    // A hash table has no useful key order; sorting by name gives the same list for the same
    // colours.
    symbolarray_sort(count, keys);
    kiv_dictionary *out = dictionary_new();
    kiv_atomarray *colors = atomarray_new(0, nullptr);
    atomarray_flags(colors, KIV_ATOMARRAY_FLAG_FREECHILDREN); // the element dictionaries go with it
    for (kiv_atom_long i = 0; i < count; i++) {
        kiv_jcolor *e = jcolor_lookupentry(keys[i]);
        if (!e)
            continue;
        kiv_dictionary *el = dictionary_new();
        dictionary_appendsym(el, gensym("id"), e->name);
        auto put = [el](const char *key, const kiv_jrgba &c) {
            kiv_atom av[4];
            // Stored as floats on purpose, since jcolor_fromatoms would divide whole numbers by
            // 255 when reading them back.
            atom_setfloat(&av[0], c.red);
            atom_setfloat(&av[1], c.green);
            atom_setfloat(&av[2], c.blue);
            atom_setfloat(&av[3], c.alpha);
            dictionary_appendatoms(el, gensym(key), 4, av);
        };
        put("oncolor", e->oncolor);
        // Leaving the key out is what makes jcolor_fromdictionary read the entry back as
        // single-coloured.
        if (!(e->flags & KIV_JCOLOR_SINGLE))
            put("offcolor", e->offcolor);
        if (e->category)
            dictionary_appendsym(el, gensym("category"), e->category);
        if (e->label)
            dictionary_appendsym(el, gensym("label"), e->label);
        kiv_atom a;
        atom_setobj(&a, el);
        atomarray_appendatom(colors, &a);
    }
    sysmem_freeptr(keys);
    dictionary_appendatomarray(out, gensym("colors"), colors);
    kiv_dictionary *style = dictionary_new();
    style_appenddefaultcolors(style);
    dictionary_appenddictionary(out, gensym("styledefaults"), style);
    return out;
}

extern "C" KIV_EXPORT kiv_err jcolor_exportcolors(const char *filename, short path)
{
    kiv_dictionary *d = jcolor_getcolorsdictionary(nullptr);
    if (!d)
        return -1;
    // The error is kept until the dictionary is freed, so success and failure release it alike.
    kiv_err err = dictionary_write(d, filename, path);
    freeobject(d);
    return err;
}

extern "C" KIV_EXPORT void jcolor_init(void)
{
    // g_table is set only after both classes exist, so a failed attempt leaves it null and the
    // next call tries again.
    if (g_table)
        return;
    kiv_class *c = class_new("jcolor", nullptr, nullptr, sizeof(kiv_jcolor), nullptr, 0);
    kiv_class *l = class_new("jcolorlistener", nullptr, reinterpret_cast<kiv_method>(listener_free),
                             sizeof(kiv_jcolorlistener), nullptr, 0);
    if (!c || !l)
        return;
    class_register(nobox(), c);
    class_register(nobox(), l);
    g_jcolor = c;
    g_listener = l;
    g_table = hashtab_new(0);
    // The entries outlive any removal from the table, as other code keeps pointers to them.
    hashtab_flags(g_table, KIV_HT_NOFREE | KIV_HT_NONOTIFY);
    object_register(nobox(), gensym("__jcolor_table__"), g_table);
}
