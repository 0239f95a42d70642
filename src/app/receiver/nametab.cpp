// The name table: object class names to the files that implement them and
// the names of their help documents, and files back to their classes; the
// help-category tables of a box's general-help menu; and the receiver's
// messages that fill them.
//
// Entries arrive on any thread (mostly the main thread at start-up) and are
// never removed; lookups run on the main thread and on loading threads. One
// reader-writer lock guards each table set; lookups share it. A record never
// moves once made, so a class found stays valid for the process.
#include "app/receiver/receiver_private.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_patchertraversal.h>
#include <kiv/kiv_receiver.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

using namespace kiv::app;

namespace {

kiv_symbol *sym(const char *t)
{
    return gensym(t);
}

// Treats a null symbol, a symbol without a name and the symbol of "" alike, so callers need one
// test for "not given".
bool empty(kiv_symbol *s)
{
    return !s || !s->name || !s->name[0];
}

// One entry as nametab_add stores it. help falls back to the file when none was given, and extra
// is the symbol of "" rather than null.
struct Record {
    kiv_symbol *classname;
    kiv_symbol *file;
    kiv_symbol *help;
    kiv_symbol *extra;
};

// The maps hold pointers into records. This works because adding at the end of a deque leaves
// references to its existing elements valid; a vector would move them as it grows. Removing or
// changing a record would break readers, who use it after letting go of the lock.
struct NameTable {
    std::shared_mutex lock;
    std::deque<Record> records;                                // never freed
    std::unordered_map<kiv_symbol *, const Record *> byclass;  // the latest record of a class
    std::vector<kiv_symbol *> classes;                         // the class keys, in order of first entry
    // Holds every record made for a file, in order of arrival, including those a later entry for
    // the same class has replaced in byclass.
    std::unordered_map<kiv_symbol *, std::vector<const Record *>> byfile;
    std::unordered_map<kiv_symbol *, kiv_symbol *> byhelp;     // help name -> file
};

NameTable &table()
{
    // The first call makes the table, and the language guarantees this happens once even when
    // threads race. Since it is never destroyed, code that runs during exit can still look names
    // up.
    static auto *t = new NameTable; // lives for the process
    return *t;
}

// The latest record of a class, or null. Records never change once made.
const Record *listed(kiv_symbol *classname)
{
    NameTable &t = table();
    std::shared_lock<std::shared_mutex> g(t.lock);
    auto it = t.byclass.find(classname);
    return it == t.byclass.end() ? nullptr : it->second;
}

// Cuts a name that is too long and always ends it with a zero byte; a null symbol gives an empty
// text.
void copy_name(char *buf, size_t size, kiv_symbol *s)
{
    std::snprintf(buf, size, "%s", s && s->name ? s->name : "");
}

// ---- help categories ----

constexpr int kTables = 6;

struct Categories {
    std::shared_mutex lock;
    // Indexed by the KIV_HELPCATEGORY constants. Four of the tables lead from a trait of a box to
    // categories; the items and texts tables lead from a category to its menu entries.
    std::unordered_map<kiv_symbol *, std::vector<kiv_symbol *>> tables[kTables];
};

Categories &categories()
{
    static auto *c = new Categories; // lives for the process
    return *c;
}

// The list of a key in a table, copied (empty when there is none).
std::vector<kiv_symbol *> category_list(int which, kiv_symbol *key)
{
    // The copy is made while the lock is held, so the caller can walk the list, and ask for
    // further lists, without holding it.
    Categories &c = categories();
    std::shared_lock<std::shared_mutex> g(c.lock);
    auto it = c.tables[which].find(key);
    return it == c.tables[which].end() ? std::vector<kiv_symbol *>{} : it->second;
}

// Lets helpcategory_collect skip questions to the object and its text when no entry could match
// the answer.
bool category_table_used(int which)
{
    Categories &c = categories();
    std::shared_lock<std::shared_mutex> g(c.lock);
    return !c.tables[which].empty();
}

// The first word of an object box's text, or null.
kiv_symbol *first_word(void *box)
{
    if (!isnewex(box))
        return nullptr;
    void *tf = jbox_get_textfield(box);
    if (!tf || object_isnogood(tf))
        return nullptr;
    char *text = nullptr;
    kiv_int32 size = 0;
    object_method(tf, sym("gettextptr"), &text, &size);
    if (!text)
        return nullptr;
    // Counts the characters before the first blank: for "abc 500" that is 3, giving "abc". A text
    // that starts with a blank gives 0 and so counts as having no word.
    size_t n = std::strcspn(text, " \t\r\n");
    if (n == 0)
        return nullptr;
    // The word is copied out because the text goes on after it, while gensym needs a string that
    // ends there.
    std::string word(text, n);
    return sym(word.c_str());
}

// ---- the receiver's messages ----

void *m_objectfile(kiv_app *, kiv_symbol *classname, kiv_symbol *file, kiv_symbol *help, kiv_symbol *extra)
{
    nametab_add(classname, file, help, extra);
    return nullptr;
}

// A handler is told the key and the category but not which table is meant, so the table number is
// built into the function, one instance for each message.
template <int Table>
void *m_helpcategory(kiv_app *, kiv_symbol *key, kiv_symbol *category)
{
    helpcategory_add(Table, key, category);
    return nullptr;
}

// The item and its text are appended to two lists under the same category, so they stand at the
// same position in both. helpcategory_collect pairs them by that position.
void *m_categoryhelp(kiv_app *, kiv_symbol *category, kiv_symbol *item, kiv_symbol *text)
{
    helpcategory_add(KIV_HELPCATEGORY_ITEMS, category, item);
    helpcategory_add(KIV_HELPCATEGORY_TEXTS, category, text);
    return nullptr;
}

const Method kMethods[] = {
    {"objectfile", kmeth(m_objectfile), {S, S, OS, OS}, Doc::Shown},
    {"classnamehelpcategory", kmeth(m_helpcategory<KIV_HELPCATEGORY_CLASSNAME>), {S, S}, Doc::Sticky},
    {"texthelpcategory", kmeth(m_helpcategory<KIV_HELPCATEGORY_TEXT>), {S, S}, Doc::Sticky},
    {"taghelpcategory", kmeth(m_helpcategory<KIV_HELPCATEGORY_TAG>), {S, S}, Doc::Sticky},
    {"generalhelpcategory", kmeth(m_helpcategory<KIV_HELPCATEGORY_GENERAL>), {S, S}, Doc::Sticky},
    {"categoryhelp", kmeth(m_categoryhelp), {S, S, S}, Doc::Sticky},
};

} // namespace

namespace kiv::app {

std::span<const Method> nametab_methods()
{
    return kMethods;
}

} // namespace kiv::app

// ---- the name table ----

extern "C" KIV_EXPORT void nametab_add(kiv_symbol *classname, kiv_symbol *file, kiv_symbol *help, kiv_symbol *extra)
{
    if (empty(classname) || empty(file))
        return;
    NameTable &t = table();
    std::unique_lock<std::shared_mutex> g(t.lock);
    const bool helpgiven = !empty(help);
    // Without a help name the file's name is stored as the help, so a listed class has a help name
    // either way.
    const Record &r = t.records.emplace_back(Record{classname, file, helpgiven ? help : file, extra ? extra : sym("")});
    // A later entry for a class replaces the earlier one here, while added is true only the first
    // time. If class "a" is entered for file "x" and then "y", byclass gives "y", classes holds
    // "a" once, and byfile has a record under both files.
    auto [it, added] = t.byclass.insert_or_assign(classname, &r);
    (void)it;
    if (added)
        t.classes.push_back(classname);
    t.byfile[file].push_back(&r);
    // Only a help name that was really given is entered, so nametab_helptofile does not find a
    // class whose help fell back to its file. When two files give the same help name, the later
    // one wins.
    if (helpgiven)
        t.byhelp[help] = file;
}

// The buffer must hold at least 256 bytes. An unknown class empties it and returns 0.
extern "C" KIV_EXPORT kiv_int32 nametab_lookup(char *buf, kiv_symbol *classname)
{
    if (!classname || !buf)
        return 0;
    const Record *r = listed(classname);
    if (!r) {
        buf[0] = '\0';
        return 0;
    }
    if (!empty(r->help))
        copy_name(buf, 256, r->help);
    return 1;
}

// The buffer must hold at least 512 bytes. For an unknown class it receives the class name itself,
// on the footing that a file often bears its class's name, and the result is 0 to tell the two
// cases apart.
extern "C" KIV_EXPORT kiv_int32 nametab_filename(char *buf, kiv_symbol *classname)
{
    if (!buf || !classname)
        return 0;
    const Record *r = listed(classname);
    copy_name(buf, 512, r ? r->file : classname);
    return r ? 1 : 0;
}

extern "C" KIV_EXPORT kiv_int32 nametab_classforfile(const char *name, kiv_symbol **classname)
{
    // The lookup below works on this copy, so the caller's name is left alone. The copy is
    // interned afterwards, since the symbol has to match the file keys of the table.
    char stripped[KIV_FILENAME_MAX];
    std::snprintf(stripped, sizeof stripped, "%s", name ? name : "");
    // the document and external formats (JSON: this system's patchers)
    kiv_uint32 types[] = {KIV_FOURCC('?', '?', '?', '?'), KIV_FOURCC('i', 'L', 'a', 'F'), KIV_TYPE_KIVB,
                          KIV_TYPE_TEXT, KIV_FOURCC('i', 'L', 'a', 'X'), KIV_TYPE_EXTERNAL, KIV_TYPE_JSON};
    fileformat_lookup(stripped, types, kiv_int32(sizeof types / sizeof types[0]), 0);
    kiv_symbol *file = sym(stripped);
    kiv_symbol *found = nullptr;
    {
        NameTable &t = table();
        std::shared_lock<std::shared_mutex> g(t.lock);
        auto it = t.byfile.find(file);
        // When a file holds several classes, the one entered first is returned, unlike byclass,
        // where the latest entry counts.
        if (it != t.byfile.end() && !it->second.empty())
            found = it->second.front()->classname;
    }
    // When nothing is found the caller still receives a usable name, that of the file; the return
    // value tells which it is.
    if (classname)
        *classname = found ? found : file;
    return found ? 1 : 0;
}

extern "C" KIV_EXPORT kiv_symbol *nametab_helptofile(kiv_symbol *help)
{
    NameTable &t = table();
    std::shared_lock<std::shared_mutex> g(t.lock);
    auto it = t.byhelp.find(help);
    return it == t.byhelp.end() ? nullptr : it->second;
}

// Null means the class is not listed; a listed class without an extra name gives the symbol of "".
extern "C" KIV_EXPORT kiv_symbol *nametab_getextra(kiv_symbol *classname)
{
    const Record *r = listed(classname);
    return r ? r->extra : nullptr;
}

// The names are collected under the shared lock and used after it is released. A class that is
// already loaded gets no alias, as it can be found without one.
extern "C" KIV_EXPORT void nametab_addaliases(kiv_symbol *file)
{
    std::vector<kiv_symbol *> names;
    {
        NameTable &t = table();
        std::shared_lock<std::shared_mutex> g(t.lock);
        auto it = t.byfile.find(file);
        if (it == t.byfile.end())
            return;
        for (const Record *r : it->second)
            names.push_back(r->classname);
    }
    // outside the lock: declaring an alias may look the table up again
    for (kiv_symbol *n : names)
        if (!class_getifloaded_casefree(sym("box"), n))
            alias(n->name);
}

// With prefix set, a class matches when its name starts with the text; otherwise the text may
// stand anywhere in it. For "cd", the name "abcd" matches only in the second case. Texts shorter
// than two characters and an empty table return with count and array untouched, so callers set
// them beforehand. A non-null array belongs to the caller.
extern "C" KIV_EXPORT void nametab_getmatches(const char *text, kiv_atom_long *count, kiv_symbol ***array,
                                              kiv_int32 prefix)
{
    if (!text || !count || !array)
        return;
    const size_t len = std::strlen(text);
    if (len < 2)
        return;
    NameTable &t = table();
    std::shared_lock<std::shared_mutex> g(t.lock);
    if (t.classes.empty())
        return;
    // Sized for the case that every class matches, so the loop needs no check for room.
    auto **out = static_cast<kiv_symbol **>(sysmem_newptr(kiv_atom_long(t.classes.size() * sizeof(kiv_symbol *))));
    if (!out) {
        *count = 0;
        *array = nullptr;
        return;
    }
    kiv_atom_long n = 0;
    const std::string_view wanted(text, len);
    for (kiv_symbol *c : t.classes) {
        const bool keep = prefix ? std::strncmp(c->name, text, len) == 0
                                 : std::string_view(c->name).find(wanted) != std::string_view::npos;
        if (keep)
            out[n++] = c;
    }
    if (n == 0) {
        sysmem_freeptr(out);
        out = nullptr;
    }
    *count = n;
    *array = out;
}

// ---- help categories ----

extern "C" KIV_EXPORT void helpcategory_add(kiv_int32 which, kiv_symbol *key, kiv_symbol *value)
{
    // Valid tables are 0 to 5. Repeated values are kept, so entering one twice lists it twice.
    if (which < 0 || which >= kTables || !key || !value)
        return;
    Categories &c = categories();
    std::unique_lock<std::shared_mutex> g(c.lock);
    c.tables[which][key].push_back(value);
}

// Works in two stages: it gathers categories from the class name, the general help name, the first
// word of the text and the tags, then turns each category into its menu entries. The outputs are
// cleared first, so each early return leaves a valid empty result. The array belongs to the
// caller.
extern "C" KIV_EXPORT void helpcategory_collect(void *box, kiv_atom_long *count, void *menu, kiv_symbol ***array)
{
    (void)menu;
    if (count)
        *count = 0;
    if (array)
        *array = nullptr;
    if (!box || object_isnogood(box))
        return;
    // A box without a good object behind it is examined itself instead.
    void *subject = jbox_get_object(box);
    if (!subject || object_isnogood(subject))
        subject = box;
    std::vector<kiv_symbol *> found = category_list(KIV_HELPCATEGORY_CLASSNAME, object_classname(subject));
    auto add = [&found](const std::vector<kiv_symbol *> &more) { found.insert(found.end(), more.begin(), more.end()); };
    // The object is asked only if it has the method, so others are not sent a message they do not
    // know.
    if (category_table_used(KIV_HELPCATEGORY_GENERAL) && zgetfn(subject, sym("generalhelpname"))) {
        kiv_symbol *general = nullptr;
        object_method(subject, sym("generalhelpname"), &general);
        if (general)
            add(category_list(KIV_HELPCATEGORY_GENERAL, general));
    }
    if (category_table_used(KIV_HELPCATEGORY_TEXT))
        if (kiv_symbol *word = first_word(box))
            add(category_list(KIV_HELPCATEGORY_TEXT, word));
    if (category_table_used(KIV_HELPCATEGORY_TAG) && ispatcher(subject)) {
        kiv_symbol *tag = object_attr_getsym(subject, sym("tags"));
        if (!empty(tag))
            add(category_list(KIV_HELPCATEGORY_TAG, tag));
    }
    std::vector<kiv_symbol *> items, texts;
    for (kiv_symbol *cat : found) {
        std::vector<kiv_symbol *> i = category_list(KIV_HELPCATEGORY_ITEMS, cat);
        std::vector<kiv_symbol *> m = category_list(KIV_HELPCATEGORY_TEXTS, cat);
        items.insert(items.end(), i.begin(), i.end());
        texts.insert(texts.end(), m.begin(), m.end());
    }
    // The count comes from the items although the array carries the texts.
    if (count)
        *count = kiv_atom_long(items.size());
    if (items.empty() || !array)
        return;
    auto **out = static_cast<kiv_symbol **>(sysmem_newptrclear(kiv_atom_long(items.size() * sizeof(kiv_symbol *))));
    if (!out) {
        if (count)
            *count = 0;
        return;
    }
    // The array was allocated cleared, so with three items and two texts the third place stays
    // null.
    for (size_t k = 0; k < items.size() && k < texts.size(); k++)
        out[k] = texts[k];
    *array = out;
}
