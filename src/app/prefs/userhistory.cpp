// The user history: per history name, the recently used texts, newest first,
// kept in "userhistory.kivpref" from one run to the next.
#include "app/prefs/prefs_internal.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <cstring>
#include <list>
#include <string>
#include <vector>

namespace {

const char kFileName[] = "userhistory.kivpref";

struct Entry {
    kiv_symbol *text, *kind, *othertext;
    // A higher number means more recent within the same history.
    kiv_atom_long seq;
};

struct History {
    kiv_symbol *name;
    std::list<Entry> entries; // newest first
    // The highest number given out so far; userhistory_add raises it before use.
    kiv_atom_long counter = 0;
};

// The histories in the order their names were first seen (main thread only).
std::vector<History> g_histories;
bool g_started = false;

kiv_symbol *sym(const char *t)
{
    return gensym(t);
}

// Names are symbols, so comparing pointers is enough. The pointer returned goes stale as soon as
// another history is added to the vector.
History *find(kiv_symbol *name)
{
    for (History &h : g_histories)
        if (h.name == name)
            return &h;
    return nullptr;
}

// The reference is good only until the next call that adds a history, since push_back may move
// them all. The callers finish with one history before asking for another.
History &find_or_make(kiv_symbol *name)
{
    if (History *h = find(name))
        return *h;
    g_histories.push_back(History{name, {}, 0});
    return g_histories.back();
}

void init()
{
    if (g_started)
        return;
    // Set whether or not the read succeeds, so a missing file is not tried again on each use until
    // userhistory_reset.
    g_started = true;
    userhistory_read();
}

// A text may be stored as a symbol or as a string, so both are tried. A missing key gives the
// empty symbol, never null.
kiv_symbol *sym_of(kiv_dictionary *d, const char *key)
{
    kiv_symbol *s = nullptr;
    if (dictionary_getsym(d, sym(key), &s) == 0 && s)
        return s;
    const char *t = nullptr;
    if (dictionary_getstring(d, sym(key), &t) == 0 && t)
        return sym(t);
    return sym("");
}

} // namespace

extern "C" KIV_EXPORT void userhistory_read(void)
{
    short path = 0;
    if (preferences_folder("", 0, &path) != 0)
        return;
    kiv_dictionary *d = kiv::prefs::read_or_set_aside(kFileName, path);
    if (!d)
        return;
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    // The stored order is kept, so the histories are made in the same order as they were written.
    dictionary_getkeys_ordered(d, &n, &keys);
    for (kiv_atom_long i = 0; i < n; i++) {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        if (dictionary_getatoms(d, keys[i], &ac, &av) != 0 || !av)
            continue;
        History &h = find_or_make(keys[i]);
        for (kiv_atom_long j = 0; j < ac; j++) {
            // Atoms that are not dictionaries are skipped, and the rest of the list is still read.
            if (av[j].type != KIV_A_OBJ || !av[j].w.o || object_classname(av[j].w.o) != sym("dictionary"))
                continue;
            auto *e = reinterpret_cast<kiv_dictionary *>(av[j].w.o);
            // The file is newest first, so the number falls with the position: three entries get
            // 3, 2 and 1. The stored "date" is not read back.
            h.entries.push_back(Entry{sym_of(e, "text"), sym_of(e, "kind"), sym_of(e, "othertext"), ac - j});
        }
        // Puts the counter at the highest number just given out, so after three loaded entries the
        // next one added gets 4.
        h.counter = ac;
    }
    dictionary_freekeys(d, n, keys);
    // The entries hold symbols only and no pointer into the dictionary, so it can go now.
    object_free(d);
}

extern "C" KIV_EXPORT void userhistory_add(kiv_symbol *name, kiv_symbol *text, kiv_symbol *kind,
                                           kiv_symbol *othertext)
{
    if (!name || !text)
        return;
    // Loads the saved entries first, so that the new one lands in front of them.
    init();
    History &h = find_or_make(name);
    for (auto it = h.entries.begin(); it != h.entries.end(); ++it)
        if (it->text == text) {
            // A text used again moves to the front with its new kind and othertext instead of
            // appearing twice. The loop must stop here because the iterator is no longer valid.
            h.entries.erase(it);
            break;
        }
    h.entries.push_front(Entry{text, kind ? kind : sym(""), othertext ? othertext : sym(""), ++h.counter});
}

// Collects the entries whose text contains the part, newest first; a null or empty part matches
// them all, and case matters. If the history is unknown, count and entries are left untouched, so
// the caller should set them beforehand.
extern "C" KIV_EXPORT void userhistory_find(kiv_symbol *name, const char *part, kiv_atom_long *count,
                                            void **entries)
{
    init();
    History *h = name ? find(name) : nullptr;
    if (!h || !count || !entries)
        return;
    std::vector<const Entry *> found;
    for (const Entry &e : h->entries)
        if (!part || std::strstr(e.text->name, part))
            found.push_back(&e);
    *count = kiv_atom_long(found.size());
    *entries = nullptr;
    // Known history but no match: the count is 0 and the array null.
    if (found.empty())
        return;
    // One block holds all the results. It is handed to the caller and nothing here frees it.
    auto *out = static_cast<kiv_historyentry *>(
        sysmem_newptrclear(kiv_atom_long(found.size() * sizeof(kiv_historyentry))));
    if (!out) {
        *count = 0;
        return;
    }
    for (size_t i = 0; i < found.size(); i++) {
        out[i].text = found[i]->text;
        out[i].kind = found[i]->kind;
        out[i].othertext = found[i]->othertext;
        out[i].seq = found[i]->seq;
    }
    *entries = out;
}

extern "C" KIV_EXPORT kiv_err userhistory_write(void)
{
    // With nothing in memory the file is left as it is, so a run that never used the history does
    // not empty it.
    if (g_histories.empty())
        return 0;
    short path = 0;
    if (kiv_err e = preferences_folder("", 1, &path); e != 0)
        return e;
    kiv_dictionary *d = dictionary_new();
    if (!d)
        return KIV_ERR_OUT_OF_MEM;
    for (const History &h : g_histories) {
        kiv_atomarray *list = atomarray_new(0, nullptr);
        if (!list)
            continue;
        // Makes the list responsible for the item dictionaries. The items and lists are not freed
        // one by one below; they go with the outer dictionary.
        atomarray_flags(list, KIV_ATOMARRAY_FLAG_FREECHILDREN);
        for (const Entry &e : h.entries) {
            kiv_dictionary *item = dictionary_new();
            if (!item)
                continue;
            dictionary_appendsym(item, sym("kind"), e.kind);
            // Left out when empty; sym_of gives the empty symbol for the missing key on the next
            // read.
            if (e.othertext != sym(""))
                dictionary_appendsym(item, sym("othertext"), e.othertext);
            dictionary_appendlong(item, sym("date"), e.seq);
            dictionary_appendsym(item, sym("text"), e.text);
            kiv_atom a;
            atom_setobj(&a, item);
            atomarray_appendatom(list, &a);
        }
        // Lists are stored under the history's name, with the entries in their newest-first order,
        // which userhistory_read relies on to number them.
        dictionary_appendatomarray(d, h.name, list);
    }
    kiv_err e = dictionary_write(d, kFileName, path);
    object_free(d);
    return e;
}

// Drops the histories in memory only. The next add or find reads the file again.
extern "C" KIV_EXPORT void userhistory_reset(void)
{
    g_histories.clear();
    g_started = false;
}
