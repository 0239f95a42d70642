// The object palette's data: the object entries read from the interfaces
// folder's "obj-qlookup.json" and the packages' files, the categories built
// from them, the badges, the category filter and "addobjecttocategory".
#include "ui/palette/objdata.h"
#include "ui/palette/palette_testing.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "kernel/hooks.h"
#include "ui/menus/interface.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Loading runs once through objdata_init: the main file becomes g_data, package files add keys it
// lacks, each dictionary entry gets its derived keys, and Gathered sorts the entries into
// g_categories. The categories hold borrowed pointers to entries that g_data owns, so the lists
// must go before the data does. A filter run walks the same entries again and builds a separate
// table of the accepted ones, which the caller frees. Names and categories are compared as
// symbols, where one text has one symbol, while the order inside a category comes from folded
// names cached per entry.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

constexpr const char *kMainFile = "obj-qlookup.json";

kiv_dictionary *g_data = nullptr;
kiv_hashtab *g_categories = nullptr;
kiv_hashtab *g_provided = nullptr; // provider names' entries, by name
bool g_tried = false;
kiv_err g_result = -1;

// Where the tests point the interfaces folder and the packages' folders.
bool g_override = false;
short g_override_folder = 0;
std::vector<short> g_override_packages;
std::string g_override_name;

short interfaces_folder()
{
    // A folder name set by a test wins over a folder id. The path function resolves a file's path,
    // so a file name is added and only the folder id is kept; a path that doesn't resolve gives 0,
    // which load takes as no folder.
    if (!g_override_name.empty()) {
        char file[KIV_FILENAME_MAX];
        short id = 0;
        return path_frompotentialpathname((g_override_name + "/none").c_str(), &id, file) == 0 ? id : 0;
    }
    return g_override ? g_override_folder : jmenu_interfacesfolder();
}

std::vector<short> package_folders()
{
    if (g_override)
        return g_override_packages;
    std::vector<short> out;
    if (kiv_linklist *l = packages_createsubpathlist("interfaces", 0)) {
        const kiv_int32 n = linklist_getsize(l);
        for (kiv_int32 i = 0; i < n; i++)
            out.push_back(short(reinterpret_cast<kiv_ptr_int>(linklist_getindex(l, i))));
        freeobject(l);
    }
    return out;
}

// An atom's text as a symbol: symbols as they are, strings by their text;
// anything else is the empty symbol.
kiv_symbol *text_of(const kiv_atom &a)
{
    if (atom_gettype(&a) == KIV_A_SYM)
        return atom_getsym(&a);
    if (atom_gettype(&a) == KIV_A_OBJ) {
        void *o = atom_getobj(&a);
        if (o && object_classname_compare(o, S("string")))
            if (const char *t = string_getptr(static_cast<kiv_string *>(o)))
                return S(t);
    }
    return S("");
}

// The text of an entry's "name", folded to lower case (byte by byte); kept
// per entry, since sorting asks it again and again.
std::unordered_map<kiv_dictionary *, std::string> g_folded;

// Returns a reference into the cache. It stays good when a later call adds another name, because
// unordered_map doesn't move its elements on a rehash; name_before relies on this when it holds
// two at once. The entry must have its "name" before the first call, since the text is not read
// again.
const std::string &folded_name(kiv_dictionary *entry)
{
    auto it = g_folded.find(entry);
    if (it != g_folded.end())
        return it->second;
    std::string s;
    kiv_symbol *name = nullptr;
    if (dictionary_getsym(entry, S("name"), &name) == 0 && name)
        s = name->name;
    // Only the ASCII letters change, so "Cycle~" sorts as "cycle~" and the bytes of other
    // characters are compared as they are.
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return g_folded.emplace(entry, std::move(s)).first->second;
}

// Strict: equal names keep the order they came in.
kiv_atom_long name_before(void *a, void *b)
{
    return folded_name(static_cast<kiv_dictionary *>(a)) < folded_name(static_cast<kiv_dictionary *>(b));
}

kiv_objcategory *category_in(kiv_hashtab *table, kiv_symbol *name, bool make)
{
    void *v = nullptr;
    if (hashtab_lookup(table, name, &v) == 0 && v)
        return static_cast<kiv_objcategory *>(v);
    if (!make)
        return nullptr;
    auto *c = static_cast<kiv_objcategory *>(sysmem_newptrclear(sizeof(kiv_objcategory)));
    if (!c)
        return nullptr;
    c->name = name;
    c->entries = linklist_new();
    // The list only borrows its entries: one entry can stand in several categories, and the object
    // data or g_provided keeps it.
    linklist_flags(c->entries, KIV_LL_NOFREE);
    hashtab_storeflags(table, name, c, KIV_HT_NOTOBJ);
    return c;
}

// Entries gathered for the categories of a table, in the order they came,
// then sorted once into each category's list (a stable sort: equal names
// keep that order).
struct Gathered {
    kiv_hashtab *table;
    std::vector<kiv_symbol *> order;
    std::unordered_map<kiv_symbol *, std::vector<kiv_dictionary *>> lists;

    void add(kiv_symbol *category, kiv_dictionary *entry)
    {
        auto [it, fresh] = lists.try_emplace(category);
        if (fresh)
            order.push_back(category);
        it->second.push_back(entry);
    }
    // Sorts each category once and writes it out: "Zeta", "alpha", "Beta" become "alpha", "Beta",
    // "Zeta". A category whose record can't be made is left out and the others still go in.
    void flush()
    {
        for (kiv_symbol *cat : order) {
            std::vector<kiv_dictionary *> &v = lists[cat];
            std::stable_sort(v.begin(), v.end(), [](kiv_dictionary *a, kiv_dictionary *b) {
                return folded_name(a) < folded_name(b);
            });
            kiv_objcategory *c = category_in(table, cat, true);
            if (!c)
                continue;
            // An empty list can take the sorted entries by plain appending; a list that already
            // has entries needs each new one put in its place.
            if (linklist_getsize(c->entries) == 0) {
                for (kiv_dictionary *e : v)
                    linklist_append(c->entries, e);
            } else {
                for (kiv_dictionary *e : v)
                    linklist_insert_sorted(c->entries, e, name_before);
            }
        }
    }
};

void insert_entry(kiv_hashtab *table, kiv_symbol *category, kiv_dictionary *entry)
{
    if (kiv_objcategory *c = category_in(table, category, true))
        linklist_insert_sorted(c->entries, entry, name_before);
}

bool contains(kiv_symbol *s, const char *part)
{
    // Matches any part of the name and minds case: "Audio" is found in "Audio Effects" but not in
    // "audio".
    return std::strstr(s->name, part) != nullptr;
}

// Loading: each category of the array, with its flags; "Unlisted" ends it.
void add_categories(Gathered &g, kiv_dictionary *entry, kiv_symbol *name, kiv_atomarray *array,
                    kiv_atom_long *flags)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (!array || atomarray_getatoms(array, &ac, &av) != 0)
        return;
    // With "Audio Effects", "Unlisted" and "Basic" in the array, the entry gets the audio bit and
    // is gathered under "Audio Effects"; the loop ends at the second name, so "Basic" is never
    // looked at.
    for (kiv_atom_long i = 0; i < ac; i++) {
        kiv_symbol *cat = text_of(av[i]);
        if (!cat->name[0]) {
            post("%s has an empty category\n", name->name);
            continue;
        }
        if (contains(cat, "Zuv") || contains(cat, "Audio"))
            *flags |= OBJDATA_FLAG_AUDIO;
        if (contains(cat, "Torrel"))
            *flags |= OBJDATA_FLAG_VIDEO;
        if (contains(cat, "Unlisted"))
            return;
        g.add(cat, entry);
    }
}

// Null for a missing dictionary, a missing key or a value of another type, so callers can chain
// lookups without a check in between.
kiv_atomarray *array_at(kiv_dictionary *d, const char *key)
{
    void *a = nullptr;
    if (!d || !dictionary_entryisatomarray(d, S(key)) || dictionary_getatomarray(d, S(key), &a) != 0)
        return nullptr;
    return static_cast<kiv_atomarray *>(a);
}

kiv_dictionary *dictionary_at(kiv_dictionary *d, const char *key)
{
    void *sub = nullptr;
    if (!d || !dictionary_entryisdictionary(d, S(key)) || dictionary_getdictionary(d, S(key), &sub) != 0)
        return nullptr;
    return static_cast<kiv_dictionary *>(sub);
}

void prepare_entry(Gathered &g, kiv_symbol *name, kiv_dictionary *entry)
{
    dictionary_appendsym(entry, S("name"), name);
    kiv_atom_long flags = 0;
    if (kiv_dictionary *palette = dictionary_at(entry, "palette")) {
        flags |= OBJDATA_FLAG_PALETTE;
        // A palette's own category array stands in for the entry's top-level one, which is then
        // not read.
        add_categories(g, entry, name, array_at(palette, "category"), &flags);
        kiv_symbol *s = nullptr;
        if (dictionary_getsym(palette, S("action"), &s) == 0 && s)
            dictionary_appendsym(entry, S("palette_action"), s);
        s = nullptr;
        dictionary_getsym(palette, S("caption"), &s);
        // The caption falls back to the object's name, while "palette_action" and "pic" are only
        // written when the palette has them.
        dictionary_appendsym(entry, S("palette_caption"), s ? s : name);
        s = nullptr;
        if (dictionary_getsym(palette, S("pic"), &s) == 0 && s)
            dictionary_appendsym(entry, S("pic"), s);
    } else {
        add_categories(g, entry, name, array_at(entry, "category"), &flags);
    }
    // Written last, since add_categories fills in the audio and video bits: a palette entry in
    // "Audio Effects" ends up with 1 | 8 = 9. The filter reads this value back to choose the
    // category array.
    dictionary_appendlong(entry, S("flags"), flags);
}

// The package files: each key the object data lacks is copied in.
void read_package_files()
{
    for (short folder : package_folders()) {
        kiv_pathfolder *f = path_openfolder(folder);
        if (!f)
            continue;
        // The names are gathered first so the folder is closed before any file in it is read. A
        // match needs only part of the name, so "my-obj-qlookup.json" counts too.
        std::vector<std::string> names;
        char name[KIV_FILENAME_MAX];
        kiv_uint32 type = 0;
        while (path_foldernextfile(f, &type, name))
            if (std::strstr(name, kMainFile))
                names.push_back(name);
        path_closefolder(f);
        for (const std::string &n : names) {
            kiv_dictionary *d = nullptr;
            if (dictionary_read(n.c_str(), folder, &d) != 0 || !d) {
                error("objdata_init: error reading dictionary %s", n.c_str());
                continue;
            }
            kiv_atom_long count = 0;
            kiv_symbol **keys = nullptr;
            dictionary_getkeys_ordered(d, &count, &keys);
            for (kiv_atom_long i = 0; i < count; i++) {
                // The first to bring a key keeps it: the main file goes before the packages, and
                // an earlier package before a later one.
                if (dictionary_hasentry(g_data, keys[i]))
                    continue;
                if (kiv_dictionary *sub = dictionary_at(d, keys[i]->name)) {
                    // The value belongs to d, which is freed below, so g_data gets a clone of its
                    // own.
                    dictionary_appenddictionary(g_data, keys[i], dictionary_clone(sub));
                } else {
                    kiv_atom_long ac = 0;
                    kiv_atom *av = nullptr;
                    if (dictionary_getatoms(d, keys[i], &ac, &av) == 0 && ac > 0)
                        dictionary_appendatoms(g_data, keys[i], ac, av);
                }
            }
            dictionary_freekeys(d, count, keys);
            freeobject(d);
        }
    }
}

void publish()
{
    // Callers can look these functions up by symbol; "thing" then holds a function pointer, not an
    // object, so no message may be sent to it.
    S("objdata_ismemberofcategory")->thing =
        reinterpret_cast<kiv_object *>(reinterpret_cast<void *>(&objdata_ismemberofcategory));
    S("objdata_getcategorybadge")->thing =
        reinterpret_cast<kiv_object *>(reinterpret_cast<void *>(&objdata_getcategorybadge));
}

kiv_err load()
{
    const short folder = interfaces_folder();
    if (!folder)
        return -1;
    kiv_dictionary *d = nullptr;
    if (dictionary_read(kMainFile, folder, &d) != 0 || !d) {
        post("no obj-qlookup.json in your interfaces folder\n");
        return -1;
    }
    // Set before the package files are read, because read_package_files tests and fills g_data.
    g_data = d;
    read_package_files();
    g_categories = hashtab_new(KIV_HASHTAB_DEFAULT_SLOTS);
    kiv_atom_long count = 0;
    kiv_symbol **keys = nullptr;
    dictionary_getkeys_ordered(g_data, &count, &keys);
    Gathered g{g_categories, {}, {}};
    for (kiv_atom_long i = 0; i < count; i++)
        if (kiv_dictionary *entry = dictionary_at(g_data, keys[i]->name))
            prepare_entry(g, keys[i], entry);
    dictionary_freekeys(g_data, count, keys);
    g.flush();
    publish();
    return 0;
}

// A provider name's entry, made once per name.
kiv_dictionary *provided_entry(kiv_symbol *name, kiv_symbol *role)
{
    // Kept for later filter runs too: filtered tables only point to these entries, so they can't
    // belong to one run.
    if (!g_provided)
        g_provided = hashtab_new(0);
    void *v = nullptr;
    if (hashtab_lookup(g_provided, name, &v) == 0 && v)
        return static_cast<kiv_dictionary *>(v);
    kiv_dictionary *d = dictionary_new();
    dictionary_appendsym(d, S("name"), name);
    dictionary_appendlong(d, S("flags"), OBJDATA_FLAG_PROVIDED);
    dictionary_appendsym(d, S("rolename"), role ? role : S(""));
    hashtab_store(g_provided, name, d);
    return d;
}

void filter_providers(kiv_hashtab *out, objdata_filter_fn fn, void *context, long count, void **providers)
{
    for (long p = 0; p < count; p++) {
        void *provider = providers ? providers[p] : nullptr;
        if (!provider || object_isnogood(provider))
            continue;
        kiv_atom_long n = 0;
        kiv_symbol **names = nullptr, **roles = nullptr;
        kiv_symbol *label = nullptr;
        // The provider allocates the two arrays and this function frees them below, even when
        // there is no label to list the names under.
        object_method(provider, S("execute"), &n, &names, &roles);
        object_method(provider, S("getlabel"), &label);
        for (kiv_atom_long i = 0; i < n && names && label; i++) {
            kiv_symbol *role = roles ? roles[i] : nullptr;
            // Providers have no digest, so the filter gets null for it, and the role, which may be
            // null, in place of the "object" kind.
            if (!names[i] || !fn(context, names[i], nullptr, OBJDATA_FLAG_PROVIDED, role))
                continue;
            insert_entry(out, label, provided_entry(names[i], role));
        }
        if (names)
            sysmem_freeptr(names);
        if (roles)
            sysmem_freeptr(roles);
    }
}

} // namespace

extern "C" KIV_EXPORT kiv_err objdata_init(void)
{
    if (g_tried)
        return g_result;
    // Set before loading, so a failed load is not tried again and a call made during the load gets
    // -1 instead of starting a second one.
    g_tried = true;
    g_result = load();
    return g_result;
}

extern "C" KIV_EXPORT kiv_dictionary *objdata_get(void)
{
    return g_data;
}

extern "C" KIV_EXPORT kiv_hashtab *objdata_categories(void)
{
    return g_categories;
}

extern "C" KIV_EXPORT kiv_hashtab *objdata_filtercategories(objdata_filter_fn fn, void *context, long options,
                                                            long providercount, void **providers)
{
    if (!g_data || !fn)
        return nullptr;
    static kiv_symbol *const s_flags = S("flags"), *const s_digest = S("digest");
    kiv_hashtab *out = hashtab_new(KIV_HASHTAB_DEFAULT_SLOTS);
    Gathered g{out, {}, {}};
    kiv_atom_long count = 0;
    kiv_symbol **keys = nullptr;
    dictionary_getkeys_ordered(g_data, &count, &keys);
    for (kiv_atom_long i = 0; i < count; i++) {
        void *sub = nullptr;
        if (dictionary_getdictionary(g_data, keys[i], &sub) != 0 || !sub)
            continue;
        auto *entry = static_cast<kiv_dictionary *>(sub);
        // "name" is the entry's key (loading set it so)
        kiv_atom_long flags = 0;
        kiv_symbol *name = keys[i], *digest = nullptr;
        dictionary_getlong(entry, s_flags, &flags);
        dictionary_getsym(entry, s_digest, &digest);
        if (!fn(context, name, digest, flags, S("object")))
            continue;
        // The same choice as in prepare_entry, made from the stored flag. An accepted entry
        // without such an array is in no category of the result.
        kiv_atomarray *array = (flags & OBJDATA_FLAG_PALETTE) ? array_at(dictionary_at(entry, "palette"), "category")
                                                              : array_at(entry, "category");
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        if (!array || atomarray_getatoms(array, &ac, &av) != 0)
            continue;
        for (kiv_atom_long k = 0; k < ac; k++) {
            kiv_symbol *cat = text_of(av[k]);
            if (cat->name[0] && cat != S("Unlisted"))
                g.add(cat, entry);
        }
    }
    dictionary_freekeys(g_data, count, keys);
    // Flushed before the providers run, so their names are sorted into finished lists.
    g.flush();
    if (options & OBJDATA_FILTER_PROVIDERS)
        filter_providers(out, fn, context, providercount, providers);
    return out;
}

extern "C" KIV_EXPORT void objdata_freecategories(kiv_hashtab *categories)
{
    if (!categories)
        return;
    kiv_atom_long count = 0;
    kiv_symbol **keys = nullptr;
    hashtab_getkeys(categories, &count, &keys);
    for (kiv_atom_long i = 0; i < count; i++) {
        void *v = nullptr;
        // Each record and its list go first, as the table is the way to reach them; the entries
        // stay with their owners.
        if (hashtab_lookup(categories, keys[i], &v) == 0 && v) {
            auto *c = static_cast<kiv_objcategory *>(v);
            linklist_chuck(c->entries);
            sysmem_freeptr(c);
        }
    }
    if (keys)
        sysmem_freeptr(keys);
    hashtab_chuck(categories);
}

extern "C" KIV_EXPORT int objdata_categoryorder(const kiv_objcategory *a, const kiv_objcategory *b)
{
    // Equal names share one symbol, so a pointer test is enough to give 0 for a category against
    // itself.
    if (!a || !b || a->name == b->name)
        return 0;
    static kiv_symbol *const basic = S("Basic");
    if (a->name == basic)
        return 1;
    if (b->name == basic)
        return 0;
    // Byte order, so capitals come first: "Zeta" goes before "alpha" (90 against 97).
    return std::strcmp(a->name->name, b->name->name) < 0;
}

extern "C" KIV_EXPORT long objdata_ismemberofcategory(kiv_symbol *objectname, kiv_symbol *category)
{
    if (!g_categories || !objectname || !category)
        return 0;
    // Looks without making, so asking about an unknown category leaves the table as it is.
    kiv_objcategory *c = category_in(g_categories, category, false);
    if (!c)
        return 0;
    const kiv_int32 n = linklist_getsize(c->entries);
    for (kiv_int32 i = 0; i < n; i++) {
        kiv_symbol *name = nullptr;
        if (dictionary_getsym(static_cast<kiv_dictionary *>(linklist_getindex(c->entries, i)), S("name"), &name) == 0 &&
            name == objectname)
            return 1;
    }
    return 0;
}

extern "C" KIV_EXPORT kiv_symbol *objdata_getcategorybadge(kiv_symbol *category)
{
    auto badge = kiv::kernel_hooks.category_badge;
    return badge && category ? badge(category) : nullptr;
}

extern "C" KIV_EXPORT void objdata_addobjecttocategory(kiv_symbol *objectname, kiv_symbol *category)
{
    if (!g_data || !g_categories || !objectname || !category)
        return;
    kiv_dictionary *entry = dictionary_at(g_data, objectname->name);
    kiv_objcategory *c = entry ? category_in(g_categories, category, false) : nullptr;
    if (!c)
        return;
    linklist_insert_sorted(c->entries, entry, name_before);
    kiv_dictionary *palette = dictionary_at(entry, "palette");
    // The filter reads the entries' arrays and not g_categories, so the new name is added there as
    // well. array_at accepts a null palette; such an entry only joins the list.
    if (kiv_atomarray *array = array_at(palette, "category")) {
        kiv_atom a;
        atom_setobj(&a, string_new(category->name));
        atomarray_appendatom(array, &a);
    }
}

// ---- test entry points ----

extern "C" KIV_EXPORT void kiv_palette_test_folders(short interfaces, const short *packages, int count)
{
    g_override = true;
    // A folder name would win over the id given here, so it is dropped.
    g_override_name.clear();
    g_override_folder = interfaces;
    g_override_packages.assign(packages, packages + (packages && count > 0 ? count : 0));
}

extern "C" KIV_EXPORT void kiv_palette_test_folder_name(const char *fullname)
{
    // Only the interfaces folder is replaced; the package folders still depend on
    // kiv_palette_test_folders. Data already loaded stays until the reset.
    g_override_name = fullname ? fullname : "";
}

extern "C" KIV_EXPORT short objdata_interfacesfolder(void)
{
    return interfaces_folder();
}

extern "C" KIV_EXPORT void kiv_palette_test_reset(void)
{
    if (g_categories)
        objdata_freecategories(g_categories);
    g_categories = nullptr;
    if (g_data)
        freeobject(g_data);
    g_data = nullptr;
    // The cache is keyed by entry address, and a new dictionary could get the address of a freed
    // one and with it the old name.
    g_folded.clear();
    g_tried = false;
    g_result = -1;
}
