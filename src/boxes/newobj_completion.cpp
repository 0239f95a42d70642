// Name completion of the object box: the typing mode, the candidates of a
// query (the name table, a custom class name space, the user history), the
// name put in place, and the ranking the completion window applies, with the
// process-wide table of preferred names from "winners.json".
#include "boxes/newobj_completion.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_receiver.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "boxes/box_private.h"
#include "boxes/box_seams.h"
#include "boxes/newobj.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

using namespace kiv::boxes;

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// Null until read_winners first runs, and loadWinners takes that null as "nothing read yet". Once
// made, the table is only cleared and refilled, never replaced.
kiv_hashtab *g_winners = nullptr;
kiv_hashtab *g_losers = nullptr;

// Copies into a new sysmem array (null when empty).
kiv_symbol **new_array(const std::vector<kiv_symbol *> &v)
{
    if (v.empty())
        return nullptr;
    // Null also stands for a failed allocation, so the query tests both of its arrays before it
    // reports a count.
    auto *out = static_cast<kiv_symbol **>(sysmem_newptr(kiv_atom_long(v.size() * sizeof(kiv_symbol *))));
    if (out)
        std::copy(v.begin(), v.end(), out);
    return out;
}

// ---- the handler methods ----

void *m_autocompletion(kiv_newobj *x, void **handler)
{
    // The box is its own handler: the methods registered at the end of this file are on the same
    // class.
    if (handler)
        *handler = x;
    return nullptr;
}

// 0 the caret is in the class name, 2 a later word begins with "@", else 1.
void *m_tokenmode(kiv_newobj *, const char *text, kiv_atom_long caret, kiv_atom_long *start)
{
    if (!text)
        return nullptr;
    const char *t = text;
    while (*t == ' ')
        t++;
    // The offset of the first character that is not a space: "  cycle" gives 2.
    if (start)
        *start = t - text;
    const char *space = std::strchr(t, ' ');
    // For "foo 1 @a" the space is at 3, so a caret at 2 gives 0, while a caret at 3 or later goes
    // on to the scan.
    if (!space || space - text > caret)
        return nullptr;
    // The scan covers the whole rest of the text and takes no account of the caret: "foo 1 @a"
    // gives 2 even with the caret on the 1. The mode travels as a number inside the returned
    // pointer.
    for (const char *w = space; *w;) {
        while (*w == ' ')
            w++;
        if (*w == '@')
            return reinterpret_cast<void *>(2);
        while (*w && *w != ' ')
            w++;
    }
    return reinterpret_cast<void *>(1);
}

void *m_autocompletion_query(kiv_newobj *x, const char *text, kiv_atom_long mode, kiv_atom_long *count,
                             kiv_symbol ***names, kiv_symbol ***kinds, kiv_hashtab **history)
{
    // These three outputs are required, and without them nothing is written. The history is
    // optional. They are reset before the text is looked at, so every later return leaves them
    // defined.
    if (!count || !names || !kinds)
        return nullptr;
    *count = 0;
    *names = *kinds = nullptr;
    if (history)
        *history = nullptr;
    if (!text)
        return nullptr;
    void *p = box_patcher(&x->box);
    kiv_symbol *ns = p ? object_attr_getsym(p, bsym().classnamespace) : nullptr;
    // A custom name space replaces both other sources: neither the name table nor the user history
    // is asked, and the history output stays null. In a mode other than 0 or 1 the result is
    // simply empty.
    if (ns && ns != bsym().empty && ns != bsym().box) {
        if (mode == 0 || mode == 1)
            completion_sources().namespace_names(x, ns, text, mode, count, names, kinds);
        return nullptr;
    }
    std::vector<kiv_symbol *> found;
    // Under two bytes of text the name table is skipped, so a single letter can bring up names
    // from the history alone.
    if ((mode == 0 || mode == 1) && std::strlen(text) >= 2) {
        kiv_atom_long n = 0;
        kiv_symbol **matches = nullptr;
        nametab_getmatches(text, &n, &matches, mode == 0 ? 1 : 0);
        // A null array makes an empty range whatever n says. The pointers are copied so that the
        // array can be freed at once.
        found.assign(matches, matches + (matches ? n : 0));
        if (matches)
            sysmem_freeptr(matches);
    }
    // The two arrays run in parallel, with "object" as the kind of each name. The count stays 0
    // unless both were allocated, so a reader that trusts it never indexes a null array.
    if (!found.empty()) {
        *names = new_array(found);
        *kinds = new_array(std::vector<kiv_symbol *>(found.size(), S("object")));
        *count = *names && *kinds ? kiv_atom_long(found.size()) : 0;
    }
    if (history) {
        // Made in every mode, even when no name matches. It maps a name to its use counter, the
        // form that the ranking reads through used().
        kiv_hashtab *h = hashtab_new(0);
        for (const auto &[name, counter] : completion_sources().history(S("newobj"), text))
            hashtab_storelong(h, name, counter);
        *history = h;
    }
    return nullptr;
}

// The new name in place of the first word; the selection at its end.
void *m_replacenametext(kiv_newobj *, kiv_symbol *name, const char *current, kiv_atom_long, char **out,
                        kiv_atom_long *selstart, kiv_atom_long *selend)
{
    if (!name || !out)
        return nullptr;
    const char *t = current ? current : "";
    while (*t == ' ')
        t++;
    const char *space = std::strchr(t, ' ');
    // Everything from the first space on is kept, and leading spaces are dropped: "  cyc 440" with
    // the name "cycle~" becomes "cycle~ 440", with both selection ends at 6.
    const std::string text = std::string(name->name) + (space ? space : "");
    *out = static_cast<char *>(sysmem_newptr(kiv_atom_long(text.size() + 1)));
    if (*out)
        std::memcpy(*out, text.c_str(), text.size() + 1);
    const auto n = kiv_atom_long(std::strlen(name->name));
    if (selstart)
        *selstart = n;
    if (selend)
        *selend = n;
    return nullptr;
}

void *m_getnametextandicon(kiv_newobj *, kiv_symbol *, kiv_symbol *kind, char **, void **icon)
{
    if (icon)
        *icon = kind ? filekind_nametoicon(kind) : nullptr;
    return nullptr;
}

void *m_getdescription(kiv_newobj *, kiv_symbol *, kiv_symbol *, char **text)
{
    if (text)
        *text = nullptr;
    return nullptr;
}

void *m_noinfo(kiv_newobj *, kiv_symbol *, kiv_atom_long *count, void **records)
{
    if (count)
        *count = 0;
    if (records)
        *records = nullptr;
    return nullptr;
}

// With n 0 every name that is not null passes, so an empty typed word puts all of them in the
// prefix group.
bool starts_nocase(kiv_symbol *s, const char *typed, size_t n)
{
    return s && std::strlen(s->name) >= n && strncasecmp(s->name, typed, n) == 0;
}

kiv_atom_long used(kiv_hashtab *history, kiv_symbol *s)
{
    kiv_atom_long v = 0;
    // A missing table, an unknown name and a stored 0 all read as never used.
    return history && hashtab_lookuplong(history, s, &v) == 0 ? v : 0;
}

// Takes out the first name of v that pick accepts.
template <class Pick>
kiv_symbol *take_first(std::vector<kiv_symbol *> &v, Pick pick)
{
    auto it = std::find_if(v.begin(), v.end(), pick);
    if (it == v.end())
        return nullptr;
    kiv_symbol *s = *it;
    // Erasing keeps the order of the names left behind, which the ranking relies on.
    v.erase(it);
    return s;
}

void read_winners(kiv_dictionary *d)
{
    if (!g_winners)
        g_winners = hashtab_new(0);
    if (!g_losers)
        g_losers = hashtab_new(0);
    // Emptied first, so that names from an earlier folder don't survive a new read.
    hashtab_clear(g_winners);
    hashtab_clear(g_losers);
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    // The outer keys only group the lists and their names don't matter: the lists of all inner
    // dictionaries are merged. An entry that is not a dictionary, or lacks a list, is skipped.
    for (kiv_atom_long i = 0; i < n; i++) {
        void *inner = nullptr;
        if (dictionary_getdictionary(d, keys[i], &inner) != 0 || !inner)
            continue;
        for (auto [key, table] : {std::pair{S("winners"), g_winners}, std::pair{S("losers"), g_losers}}) {
            kiv_atom_long ac = 0;
            kiv_atom *av = nullptr;
            if (dictionary_getatoms(static_cast<kiv_dictionary *>(inner), key, &ac, &av) != 0)
                continue;
            for (kiv_atom_long k = 0; k < ac; k++) {
                kiv_symbol *s = atom_symbol_or_string(av + k);
                hashtab_storelong(table, s ? s : bsym().empty, 1);
            }
        }
    }
    if (keys)
        dictionary_freekeys(d, n, keys);
}

} // namespace

// Reorders names in place. Typing "me" for metro, message, number, home, with message used 3 times
// and home 5, gives message, home, metro, number: the best match leads, then used names come
// before unused ones, even where they don't begin with the typed word.
void AutoCompletionRanking::rankCandidates(const char *typed, kiv_symbol **names, kiv_atom_long count,
                                             kiv_hashtab *history)
{
    if (!names || count <= 0)
        return;
    const char *word = typed ? typed : "";
    const size_t n = std::strlen(word);
    std::vector<kiv_symbol *> rest(names, names + count);
    // Taken out before the split, so that it can't be listed a second time.
    kiv_symbol *exact = take_first(rest, [&](kiv_symbol *s) { return s && strcasecmp(s->name, word) == 0; });
    std::vector<kiv_symbol *> P, R, HP, HR;
    for (kiv_symbol *s : rest)
        (starts_nocase(s, word, n) ? P : R).push_back(s);
    auto by_use = [&](std::vector<kiv_symbol *> &from, std::vector<kiv_symbol *> &to) {
        std::vector<kiv_symbol *> keep;
        for (kiv_symbol *s : from)
            (used(history, s) ? to : keep).push_back(s);
        from.swap(keep);
        // Highest counter first; the stable sort leaves names with equal counters in the order
        // they came in.
        std::stable_sort(to.begin(), to.end(),
                         [&](kiv_symbol *a, kiv_symbol *b) { return used(history, a) > used(history, b); });
    };
    by_use(P, HP);
    by_use(R, HR);
    auto any = [](kiv_symbol *) { return true; };
    auto winner = [](kiv_symbol *s) { return isWinner(s); };
    // The first place follows another order than the rest: an unused name with the typed prefix
    // beats a used one without it. Winners matter only here, to choose among unused names.
    kiv_symbol *best = exact;
    if (!best)
        best = take_first(HP, any);
    if (!best)
        best = take_first(P, winner);
    if (!best)
        best = take_first(P, any);
    if (!best)
        best = take_first(HR, any);
    if (!best)
        best = take_first(R, winner);
    if (!best)
        best = take_first(R, any);
    std::vector<kiv_symbol *> out;
    out.reserve(size_t(count));
    if (best)
        out.push_back(best);
    for (const auto *part : {&HP, &HR, &P, &R})
        out.insert(out.end(), part->begin(), part->end());
    if (kiv_atom_long(out.size()) < count)
        post("we lost %d entries along the way\n", int(count - kiv_atom_long(out.size())));
    std::copy(out.begin(), out.end(), names);
}

bool AutoCompletionRanking::isWinner(kiv_symbol *name)
{
    kiv_atom_long v = 0;
    // Being in the table is what counts, not the stored value. Before any load the answer is
    // false, so ranking works without the file.
    return g_winners && name && hashtab_lookuplong(g_winners, name, &v) == 0;
}

void AutoCompletionRanking::loadWinnersFrom(short path)
{
    kiv_dictionary *d = nullptr;
    if (dictionary_read("winners.json", path, &d) != 0 || !d) {
        if (d)
            freeobject(d);
        if (g_winners)
            hashtab_clear(g_winners); // that folder names none
        return;
    }
    read_winners(d);
    // Can be freed here because the tables keep only symbols, not the dictionary's atoms.
    freeobject(d);
}

void AutoCompletionRanking::loadWinners()
{
    // An emptied table also counts as loaded. If the read fails while there is no table yet, the
    // pointer stays null and the next call searches again.
    if (g_winners)
        return;
    short found = 0;
    // The application's folder goes before the support folder, and the first with an "interfaces"
    // subfolder wins, whether or not it holds the file.
    for (short base : {path_getapppath(), path_getsupportpath()}) {
        short sub = 0;
        if (base && path_getsubfolder(base, "interfaces", &sub) == 0 && sub) {
            found = sub;
            break;
        }
    }
    if (!found) {
        char name[KIV_PATH_MAX] = "interfaces";
        kiv_uint32 type = 0;
        const kiv_uint32 folder = KIV_TYPE_FOLDER;
        short p = 0;
        // Reset on failure, so that a value left by the failed call is not taken for a folder.
        if (locatefile_search(name, &p, &type, &folder, 1, 0) == 0 && path_getsubfolder(p, "interfaces", &found) != 0)
            found = 0;
    }
    if (found)
        loadWinnersFrom(found);
}

void newobj_completion_register(kiv_class *c)
{
    // Seven functions answer eight messages, as m_noinfo serves both info requests.
    class_addmethod(c, kmeth(m_autocompletion), "autocompletion", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_autocompletion_query), "autocompletion_query", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_tokenmode), "tokenmode", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_getdescription), "getdescription", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_getnametextandicon), "getnametextandicon", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_noinfo), "getargumentinfo", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_noinfo), "getattributeinfo", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_replacenametext), "replacenametext", KIV_A_CANT, 0);
}
