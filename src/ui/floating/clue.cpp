// Hover help texts: the clue table read from "kivclues.json" (by class and
// element), the current headline and text, and jclue_settext. The table is
// loaded when the clue window is first shown; until then lookups find
// nothing and set texts are only stored.
#include "ui/floating/clue.h"

#include "ui/menus/interface.h"
#include "ui/windows/menubar.h"

#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_translation.h>

#include <mutex>
#include <string>
#include <unordered_map>

namespace kiv::floating {

namespace {

struct ClueRecord {
    kiv_symbol *headline;
    kiv_symbol *text;
};

using ElementTable = std::unordered_map<kiv_symbol *, ClueRecord>;

struct ClueState {
    // Both levels are keyed by symbol pointer, which works because gensym gives one symbol per
    // spelling.
    std::unordered_map<kiv_symbol *, ElementTable> table;
    std::string headline, text;
    kiv_int32 kind = 0;
    bool loaded = false;
    // what the last call asked, for the tests
    kiv_int32 lastKind = -2;
    int calls = 0;
};

ClueState &state()
{
    // Allocated once and kept until the process ends, so calls made during static destruction
    // still find it.
    static auto *s = new ClueState;
    return *s;
}

std::mutex &lock()
{
    // This mutex is not recursive. A function here must release it before calling another that
    // takes it.
    static auto *m = new std::mutex;
    return *m;
}

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

kiv_symbol *empty()
{
    return gensym("");
}

// Null stands for a missing key, so callers test one value for both failure and absence.
kiv_symbol *sym_of(kiv_dictionary *d, const char *key)
{
    kiv_symbol *s = nullptr;
    if (dictionary_getsym(d, S(key), &s) != 0 || !s)
        return nullptr;
    return s;
}

// The dictionaries of an array entry.
template <class F>
void each_dictionary(kiv_dictionary *d, const char *key, F f)
{
    void *arr = nullptr;
    if (dictionary_getatomarray(d, S(key), &arr) != 0 || !arr)
        return;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    atomarray_getatoms(static_cast<kiv_atomarray *>(arr), &ac, &av);
    for (kiv_atom_long i = 0; i < ac; i++)
        if (av[i].type == KIV_A_OBJ && av[i].w.o && object_classname(av[i].w.o) == S("dictionary"))
            f(reinterpret_cast<kiv_dictionary *>(av[i].w.o));
}

} // namespace

void clue_load_dictionary(kiv_dictionary *d)
{
    if (!d)
        return;
    // The dictionary is read and translated into a local table without the lock, which is then
    // held only while the finished tables are moved in.
    std::unordered_map<kiv_symbol *, ElementTable> read;
    each_dictionary(d, "clues", [&](kiv_dictionary *c) {
        kiv_symbol *cls = sym_of(c, "class");
        if (!cls)
            return;
        ElementTable elements;
        each_dictionary(c, "elements", [&](kiv_dictionary *e) {
            kiv_symbol *id = sym_of(e, "id");
            if (!id)
                return;
            kiv_symbol *head = sym_of(e, "head");
            kiv_symbol *text = sym_of(e, "text");
            // An empty headline is kept as it is and not sent to the translation.
            if (head && head->name[0])
                head = symbol_tr(head);
            if (text)
                text = symbol_tr(text);
            elements[id] = ClueRecord{head ? head : empty(), text ? text : empty()};
        });
        read[cls] = std::move(elements); // a class listed twice: the later table
    });
    std::lock_guard<std::mutex> g(lock());
    // Each class read replaces its whole element table, while classes absent from this dictionary
    // keep theirs.
    for (auto &[cls, elements] : read)
        state().table[cls] = std::move(elements);
    // This also stops a later clue_load_file from reading the file.
    state().loaded = true;
}

namespace {
short g_folder_override = 0;
}

void clue_folder_override(short path)
{
    g_folder_override = path;
}

void clue_load_file()
{
    {
        // The inner block releases the lock before clue_load_dictionary takes it again.
        std::lock_guard<std::mutex> g(lock());
        if (state().loaded)
            return;
        // Set before the read, so a missing folder or an unreadable file is not tried again.
        state().loaded = true;
    }
    const short folder = g_folder_override ? g_folder_override : jmenu_interfacesfolder();
    if (!folder)
        return;
    kiv_dictionary *d = nullptr;
    if (dictionary_read("kivclues.json", folder, &d) == 0 && d) {
        clue_load_dictionary(d);
        // The table holds symbols and no pointers into the dictionary, so it can be freed here.
        object_free(d);
    }
}

bool clue_lookup(kiv_symbol *cls, kiv_symbol *element, std::string &headline, std::string &text)
{
    std::lock_guard<std::mutex> g(lock());
    auto c = state().table.find(cls);
    if (c == state().table.end())
        return false;
    auto e = c->second.find(element);
    if (e == c->second.end())
        return false;
    // The outputs are written only when class and element are both found; otherwise the caller's
    // strings stay unchanged.
    headline = e->second.headline->name;
    text = e->second.text->name;
    return true;
}

void clue_show(kiv_symbol *cls, kiv_symbol *element)
{
    std::string headline, text;
    // clue_lookup has released the lock when jclue_settext takes it. With no entry, the current
    // clue stays.
    if (clue_lookup(cls, element, headline, text))
        jclue_settext(0, headline.c_str(), text.c_str());
}

void clue_texts(kiv_int32 *kind, std::string *headline, std::string *text)
{
    std::lock_guard<std::mutex> g(lock());
    if (kind)
        *kind = state().kind;
    if (headline)
        *headline = state().headline;
    if (text)
        *text = state().text;
}

void clue_test_add(kiv_symbol *cls, kiv_symbol *element, const char *headline, const char *text)
{
    std::lock_guard<std::mutex> g(lock());
    // Leaves the loaded flag alone, so a file loaded later can still replace this class's table.
    state().table[cls][element] = ClueRecord{gensym(headline ? headline : ""), gensym(text ? text : "")};
}

kiv_int32 clue_test_last(int *calls)
{
    std::lock_guard<std::mutex> g(lock());
    if (calls)
        *calls = state().calls;
    return state().lastKind;
}

} // namespace kiv::floating

// The menu bar's command help: the clue table's class "commands".
bool kiv::windows::clue_lookup(const std::string &key, std::string &headline, std::string &text)
{
    return kiv::floating::clue_lookup(gensym("commands"), gensym(key.c_str()), headline, text);
}

extern "C" KIV_EXPORT void jclue_settext(kiv_int32 kind, const char *headline, const char *text)
{
    using namespace kiv::floating;
    {
        std::lock_guard<std::mutex> g(lock());
        ClueState &s = state();
        ++s.calls;
        s.lastKind = kind;
        // A negative kind changes the texts but keeps the current kind: after 1, a call with -1
        // leaves kind at 1 and lastKind at -1.
        if (kind >= 0)
            s.kind = kind;
        // A pointer to the stored string's own buffer means no change; null stores an empty
        // string.
        if (headline != s.headline.c_str())
            s.headline = headline ? headline : "";
        if (text != s.text.c_str())
            s.text = text ? text : "";
    }
    // Called after the lock is released, because an existing clue object reads the texts back
    // through clue_texts, which locks again.
    clue_window_changed();
}
