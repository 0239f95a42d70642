// The style menu (the patcher's, the library's and the factory's styles,
// with item numbers by section) and the editing behind it: importing a
// library style, renaming, defining a style from objects, copying a value.
#include "graphics/styles/style_private.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_jpopupmenu.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_strutil.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_translation.h>

#include <string>
#include <vector>

using namespace kiv::styles;

namespace {

// Item numbers of the sections; each section has room for kSectionSize.
constexpr kiv_atom_long kNoStyle = 1, kLocalBase = 2000, kLibraryBase = 4000, kFactoryBase = 6000;
constexpr kiv_atom_long kSectionSize = 2000;

// Takes over the array: the names are copied out and the array is freed here, also when n is zero
// or less, so callers must not use it afterwards.
std::vector<kiv_symbol *> taken(kiv_atom_long n, kiv_symbol **names)
{
    std::vector<kiv_symbol *> out(names, names + (n > 0 ? n : 0));
    sysmem_freeptr(names);
    return out;
}

std::vector<kiv_symbol *> local_names(void *x)
{
    kiv_atom_long n = 0;
    kiv_symbol **names = nullptr;
    style_getlist(x, &n, &names);
    return taken(n, names);
}

std::vector<kiv_symbol *> library_names()
{
    kiv_atom_long n = 0;
    kiv_symbol **names = nullptr;
    style_getlist(nullptr, &n, &names);
    return taken(n, names);
}

// The factory styles' names, sorted (the hidden ones are not listed).
std::vector<kiv_symbol *> factory_names()
{
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    {
        ReadGuard held;
        // A failed listing becomes zero names, and the keys pointer still goes to taken() to be
        // freed.
        if (hashtab_getkeys(table(Table::factory), &n, &keys) != 0)
            n = 0;
    }
    std::vector<kiv_symbol *> out = taken(n, keys);
    if (!out.empty())
        symbolarray_sort(kiv_atom_long(out.size()), out.data());
    return out;
}

// A section lists at most kSectionSize names: one more would take the next
// section's first number.
void limit(std::vector<kiv_symbol *> &names, const char *section)
{
    if (kiv_atom_long(names.size()) <= kSectionSize)
        return;
    post_warning("style menu: %ld %s styles, only the first %ld are listed", long(names.size()), section,
                 long(kSectionSize));
    names.resize(size_t(kSectionSize));
}

kiv_symbol *name_at(const std::vector<kiv_symbol *> &names, kiv_atom_long i)
{
    // Both bounds are checked because an item number may come from a menu built when the list was
    // longer; null then means there is no such name.
    return i >= 0 && i < kiv_atom_long(names.size()) ? names[size_t(i)] : nullptr;
}

kiv_symbol *stored_style(void *x)
{
    kiv_symbol *name = nullptr;
    object_obex_lookupsym(x, sy().style, &name);
    return name ? name : sy().empty;
}

// The table the object's styles are kept in: its patcher's, else the library.
kiv_hashtab *table_of(void *x)
{
    void *t = nullptr;
    // A patcher without a style table gives null, not the library's table, so a rename for an
    // object in a patcher cannot reach into the library.
    if (void *owner = style_ownerpatcher(x))
        return object_obex_lookup(owner, sy().styletab, &t) == 0 ? static_cast<kiv_hashtab *>(t) : nullptr;
    return table(Table::library);
}

} // namespace

extern "C" KIV_EXPORT const char *style_menulabel(void *x, kiv_symbol *name, const char **text)
{
    static std::string label; // kept until the next label
    label = name && name->name ? name->name : "";
    // A style Blue with the parent Red reads "Blue (based on Red)". A name that is not found, or a
    // style without a parent, gives the bare name.
    if (kiv_style *s = style_lookup(x, name))
        if (s->parentstyle && s->parentstyle->name[0]) {
            label += " (";
            label += str_tr("based on");
            label += " ";
            label += s->parentstyle->name;
            label += ")";
        }
    if (text)
        *text = label.c_str();
    return label.c_str();
}

// Builds the menu and finds where current sits in it. Item numbers carry base as extra bits, which
// must not overlap the numbers themselves; style_handlemenu() compares bare numbers, so base has
// to be taken off before calling it. The row counts headers and the separator too. When no section
// has styles the menu stays empty, without even "No Style".
extern "C" KIV_EXPORT kiv_jpopupmenu *style_getmenu(void *x, kiv_symbol *current, kiv_atom_long base,
                                                    kiv_atom_long *currentrow, kiv_atom_long *section)
{
    if (currentrow)
        *currentrow = -1;
    if (section)
        *section = 0;
    if (!x)
        return nullptr;
    if (!current)
        current = sy().empty;
    kiv_jpopupmenu *menu = jpopupmenu_create();
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    kiv_atom_long row = 0;
    int sections = 0;
    bool nostyle = false;
    // Reads row by reference, so it must run before row moves past the item. With two local
    // styles, "No Style" is row 0, the separator 1, the local header 2 and the styles 3 and 4; a
    // library header is then row 5.
    auto mark = [&](kiv_atom_long sect) {
        if (currentrow)
            *currentrow = row;
        if (section)
            *section = sect;
    };
    // "No Style" and a separator open the first section shown
    auto open_section = [&](const char *header) {
        if (!nostyle) {
            if (current == sy().empty)
                mark(0);
            jpopupmenu_additem(menu, kNoStyle | base, str_tr("No Style"), nullptr, 0, 0, nullptr);
            jpopupmenu_addseparator(menu);
            row += 2;
            nostyle = true;
        }
        jpopupmenu_addheader(menu, str_tr(header));
        row++;
        sections++;
    };

    std::vector<kiv_symbol *> local = local_names(x);
    limit(local, "local");
    if (!local.empty()) {
        open_section("Local Styles:");
        for (size_t i = 0; i < local.size(); i++, row++) {
            const bool ticked = local[i] == current;
            if (ticked)
                mark(1);
            jpopupmenu_additem(menu, (kLocalBase + kiv_atom_long(i)) | base, style_menulabel(x, local[i], nullptr),
                               nullptr, ticked, 0, nullptr);
        }
    }
    std::vector<kiv_symbol *> library = library_names();
    limit(library, "library");
    if (!library.empty()) {
        open_section("Library Styles:");
        // Labels are looked up with no object, so the "based on" part describes the library's own
        // style. No library row is ticked or marked, even if current has the same name; picking
        // one goes through style_import().
        for (size_t i = 0; i < library.size(); i++, row++)
            jpopupmenu_additem(menu, (kLibraryBase + kiv_atom_long(i)) | base,
                               style_menulabel(nullptr, library[i], nullptr), nullptr, 0, 0, nullptr);
    }
    // Not cut to kSectionSize as the other two lists are: this is the last section, and
    // style_handlemenu() takes every number from kFactoryBase up as a factory style.
    const std::vector<kiv_symbol *> factory = factory_names();
    if (!factory.empty()) {
        // The section number counts only the sections shown: factory is 3 after both local and
        // library, 2 after one of them, and 1 alone.
        const int above = sections;
        open_section("Factory Styles:");
        for (size_t i = 0; i < factory.size(); i++, row++) {
            const bool ticked = factory[i] == current;
            if (ticked)
                mark(1 + above);
            jpopupmenu_additem(menu, (kFactoryBase + kiv_atom_long(i)) | base, factory[i]->name, nullptr, ticked, 0,
                               nullptr);
        }
    }
    return menu;
}

// Turns a number back into a name by reading the lists again, so their order must match the one
// style_getmenu() used. 2003 is the fourth local style and 4000 the first library style. Numbers
// from 0 to 1999 give the empty symbol, while a negative number or one past the end of its list
// gives null.
extern "C" KIV_EXPORT kiv_symbol *style_handlemenu(void *x, kiv_atom_long itemnumber, kiv_symbol **result)
{
    kiv_symbol *name = nullptr;
    if (itemnumber < 0) {
        name = nullptr;
    } else if (itemnumber < kLocalBase) {
        name = sy().empty;
    } else if (itemnumber < kLibraryBase) {
        name = name_at(local_names(x), itemnumber - kLocalBase);
    } else if (itemnumber < kFactoryBase) {
        // the list may have changed since the menu was made
        name = name_at(library_names(), itemnumber - kLibraryBase);
        // The import may store the style under another name, so the result can differ from the
        // name shown in the menu.
        if (name)
            style_import(x, &name);
    } else {
        name = name_at(factory_names(), itemnumber - kFactoryBase);
    }
    if (result)
        *result = name;
    return name;
}

extern "C" KIV_EXPORT void style_import(void *x, kiv_symbol **name)
{
    if (!name || !*name)
        return;
    void *owner = style_ownerpatcher(x);
    kiv_style *lib = style_lookup(nullptr, *name);
    if (!owner || !lib)
        return;
    // The same style object, or one with equal contents, is used as it is and nothing is copied. A
    // different style of that name is kept, and the import gets a unique name, passed back through
    // name.
    if (kiv_style *local = style_lookup(x, *name)) {
        if (local == lib || style_equals(local, lib)) {
            *name = local->name;
            return;
        }
        *name = style_uniquename(x, *name);
    }
    kiv_style *s = style_new(*name);
    if (!s)
        return;
    s->multi = lib->multi;
    s->classname = lib->classname;
    style_flattenchain(nullptr, lib, s, 1);
    s->parentstyle = lib->parentstyle;
    style_store(owner, *name, s);
}

extern "C" KIV_EXPORT kiv_err style_rename(void *x, kiv_symbol *oldname, kiv_symbol *newname)
{
    if (!oldname || !newname || !style_lookup(x, oldname))
        return -1;
    kiv_hashtab *t = table_of(x);
    void *owner = style_ownerpatcher(x);
    void *v = nullptr;
    if (!t || hashtab_lookup(t, style_patcherkey(x, oldname), &v) != 0 || !as_style(v))
        return -1; // found only among the factory styles: nothing of the object's to rename
    kiv_style *s = as_style(v);
    // A name in use is not refused but turned into a unique one, so the final name may differ from
    // the one asked for; it ends up as x's stored style.
    if (style_lookup(x, newname))
        newname = style_uniquename(x, newname);
    {
        // The table key is made from the name, so the style is taken out under the old key and
        // stored again under the new one. In between, styles of the same owner based on the old
        // name are pointed to the new one, or they would lose their parent. One write guard spans
        // all of it.
        WriteGuard held;
        hashtab_chuckkey(t, style_patcherkey(x, oldname));
        s->name = newname;
        kiv_atom_long n = 0;
        kiv_symbol **keys = nullptr;
        if (hashtab_getkeys(t, &n, &keys) == 0)
            for (kiv_atom_long i = 0; i < n; i++) {
                void *other = nullptr;
                if (hashtab_lookup(t, keys[i], &other) == 0)
                    if (kiv_style *o = as_style(other); o && o->patcher == owner && o->parentstyle == oldname)
                        o->parentstyle = newname;
            }
        sysmem_freeptr(keys);
        hashtab_store(t, style_patcherkey(x, newname), s);
    }
    object_obex_storesym(x, sy().style, newname);
    if (owner)
        style_patcherpass(owner, oldname, newname);
    return 0;
}

// Reads and writes under the same key and class name. When from has no value to give, it returns 1
// and leaves the target as it was.
extern "C" KIV_EXPORT kiv_err style_copyvalue(kiv_style *from, kiv_style *to, kiv_symbol *key, kiv_symbol *classname)
{
    if (!as_style(from) || !as_style(to) || !key)
        return 1;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (style_getvalue(from, key, key, classname, &ac, &av, nullptr) != 0) {
        sysmem_freeptr(av);
        return 1;
    }
    style_setvalueof(to, key, classname, ac, av);
    style_attr_setinherited_internal(to, key, nullptr, 1, 0);
    sysmem_freeptr(av);
    return 0;
}

// Collects the values that the objects set locally into one style, stores it, then puts the
// objects on it. The first object must not be null, as it decides the parent and the patcher that
// receives the style; later null entries are skipped.
extern "C" KIV_EXPORT kiv_style *style_define(kiv_atom_long count, void **objects, kiv_symbol *name)
{
    if (count < 1 || !objects || !objects[0] || !name)
        return nullptr;
    void *first = objects[0];
    kiv_style *s = style_new(name);
    if (!s)
        return nullptr;
    s->multi = count > 1 ? 1 : 0;
    // Only when the first object already uses this name does the new style start from a flattened
    // copy of the old one, which keeps the values that no object overrides.
    kiv_style *existing = stored_style(first) == name ? style_lookup(first, name) : nullptr;
    if (existing)
        style_flattenchain(nullptr, existing, s, 1);
    kiv_style *deflt = style_default_get();

    for (kiv_atom_long i = 0; i < count; i++) {
        void *o = objects[i];
        if (!o)
            continue;
        kiv_symbol *classname = object_classname(o);
        for (kiv_symbol *attrname : stylenames_of(object_class(o))) {
            if (attrname == sy().style || attrname == sy().parentstyle)
                continue;
            void *attr = object_attr_get(o, attrname);
            if (!class_attr_isstyled(attr))
                continue;
            kiv_symbol *mapped = object_attr_stylemapname(o, attrname);
            kiv_symbol *key = mapped ? mapped : attrname;
            // Only keys that the default style has can be collected; with no default style,
            // nothing is taken from the objects.
            if (!deflt || !deflt->values || !dictionary_hasentry(deflt->values, key))
                continue;
            if (!is_local(o, attrname)) {
                if (existing)
                    style_copyvalue(existing, s, key, classname);
                continue;
            }
            if (kiv_dictionary *fill = is_fill_attr(attr) ? own_fill(o, attrname) : nullptr) {
                kiv_atom a;
                atom_setobj(&a, fill);
                style_setvalueof(s, key, classname, 1, &a);
            } else {
                kiv_atom_long ac = 0;
                kiv_atom *av = nullptr;
                if (object_attr_getvalueof(o, attrname, &ac, &av) == 0 && ac > 0)
                    style_setvalueof(s, key, classname, ac, av);
                sysmem_freeptr(av);
            }
            style_attr_setinherited_internal(s, key, nullptr, 1, 0);
            style_attr_setinherited_internal(o, attrname, nullptr, 0, 0);
        }
    }

    // Must be read before the steps below: style_store() can free existing, and the loop
    // overwrites the first object's stored style with name. A new style is thus based on the style
    // the first object used until now.
    s->parentstyle = existing ? existing->parentstyle : stored_style(first);
    void *owner = style_ownerpatcher(first);
    style_store(owner, name, s); // replaces (and frees) the style redefined

    for (kiv_atom_long i = 0; i < count; i++) {
        void *o = objects[i];
        if (!o)
            continue;
        object_obex_storesym(o, sy().style, name);
        for (kiv_symbol *n : stylenames_of(object_class(o))) {
            style_attr_setinherited_internal(o, n, nullptr, 0, 1);
            object_notify(o, sy().attr_modified, object_attr_get(o, n));
        }
        style_attr_setinherited_internal(o, sy().style, nullptr, 1, 0);
        // By now existing may have been freed. It serves only as a flag that a style was
        // redefined, so that its other users are redrawn, and must not be dereferenced.
        if (existing)
            if (void *p = style_ownerpatcher(o))
                style_redrawusers(p, name);
    }
    if (void *p = style_ownerpatcher(objects[count - 1]); p && object_classname(p) == sy().jpatcher)
        object_method(p, gensym("dirty"));
    return s;
}
