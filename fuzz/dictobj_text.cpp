// Dictionary text ("parse": plain, JSON and compressed forms), with the
// dictionary-text atoms written back as a fixpoint.
//
// The first byte picks the form of the rest: even, one symbol holding the
// text; odd, the atoms that the text parses into.
#include "fuzz_support.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_dictobj.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_sysmem.h>

#include <vector>

namespace {

kiv_dictionary *parse(kiv_atom_long ac, const kiv_atom *av)
{
    kiv_dictionary *d = nullptr;
    if (dictobj_dictionaryfromatoms_extended(&d, gensym("parse"), ac, av) != 0)
        return nullptr;
    return d;
}

// The dictionary as atoms (a new block, or null when none) and their text.
kiv_atom *write(kiv_dictionary *d, kiv_atom_long &ac, std::string &text)
{
    ac = 0;
    kiv_atom *av = nullptr;
    text.clear();
    if (dictobj_dictionarytoatoms(d, &ac, &av) != 0 || !av || ac <= 0) {
        sysmem_freeptr(av);
        ac = 0;
        return nullptr;
    }
    kiv_atom_long size = 0;
    char *t = nullptr;
    if (atom_gettext(ac, av, &size, &t, 0) != 0 || !t)
        kivfuzz::fail("dictobj_text", "atom_gettext failed");
    text = t;
    sysmem_freeptr(t);
    return av;
}

// Keys and sub-dictionaries of the tree: what the written text's ":" and
// "{" symbols stand for when no key or value is itself one of them.
void count_structure(kiv_dictionary *d, long &keys, long &subs)
{
    kiv_atom_long n = 0;
    kiv_symbol **k = nullptr;
    if (dictionary_getkeys(d, &n, &k) != 0)
        return;
    for (kiv_atom_long i = 0; i < n; i++) {
        keys++;
        void *sub = nullptr;
        if (dictionary_entryisdictionary(d, k[i]) && dictionary_getdictionary(d, k[i], &sub) == 0 && sub) {
            subs++;
            count_structure(static_cast<kiv_dictionary *>(sub), keys, subs);
        }
    }
    dictionary_freekeys(d, n, k);
}

bool structure_is_plain(kiv_dictionary *d, kiv_atom_long ac, const kiv_atom *av)
{
    long keys = 0, subs = 0, colons = 0, opens = 0, closes = 0;
    count_structure(d, keys, subs);
    for (kiv_atom_long i = 0; i < ac; i++) {
        if (av[i].type == KIV_A_LONG || av[i].type == KIV_A_FLOAT)
            continue;
        if (av[i].type != KIV_A_SYM || !av[i].w.s)
            return false; // separators, dollars and objects read back as text
        const std::string t = av[i].w.s->name;
        // text that the writer escapes, drops or splits does not survive
        // a trip through dictionary text
        if (t.empty() || (t.size() > 1 && t.find_first_of(":{}") != std::string::npos) ||
            t.find_first_of(" \t\n\v\f\r\"\\,;$") != std::string::npos)
            return false;
        colons += t == ":";
        opens += t == "{";
        closes += t == "}";
    }
    return colons == keys && opens == subs && closes == subs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > kivfuzz::kMaxInput)
        return 0;
    kivfuzz::start_kernel();
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);

    kiv_dictionary *d = nullptr;
    if (data[0] % 2 == 0) {
        kiv_atom a;
        atom_setsym(&a, gensym(text.c_str()));
        d = parse(1, &a);
    } else {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        if (atom_setparse(&ac, &av, text.c_str()) == 0 && ac > 0)
            d = parse(ac, av);
        sysmem_freeptr(av);
    }
    if (!d)
        return 0;

    kiv_atom_long ac1 = 0;
    std::string first;
    kiv_atom *av1 = write(d, ac1, first);
    // Known losses, left open (fuzz/findings/dictobj_text/): a key or value
    // that is or holds ":", "{" or "}" is written bare and reads back as
    // structure; one holding white space, " \\ , ; or $, or an empty one,
    // changes on every trip. The check covers the rest.
    const bool plain = av1 && structure_is_plain(d, ac1, av1);
    object_free(d);
    if (!av1)
        return 0;
    // one more trip: the written atoms read back and are written again
    const bool checked = plain && first.find('\\') == std::string::npos;
    auto trip = [checked](kiv_atom_long &ac, kiv_atom *&av, std::string &text) {
        kiv_dictionary *dd = parse(ac, av);
        sysmem_freeptr(av);
        av = nullptr;
        if (!dd) {
            if (checked)
                kivfuzz::fail("dictobj_text", ("written atoms do not read back: " + text).c_str());
            text.clear();
            return;
        }
        av = write(dd, ac, text);
        object_free(dd);
    };
    std::string second = first;
    trip(ac1, av1, second);
    // Known loss, left open: atom_gettext escapes " \\ , ; $ with a backslash
    // and the dictionary-text tokeniser keeps it, so such text gains
    // backslashes on every trip (fuzz/findings/dictobj_text/).
    if (checked)
        kivfuzz::check_fixpoint("dictobj_text", first, second);
    sysmem_freeptr(av1);
    return 0;
}
