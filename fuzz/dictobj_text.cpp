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

// Text that dictionary text cannot say as it stands: structure characters
// in a word without white space (they split it), and a text that reads as a
// number (dictionary text keeps no quotes to tell them apart).
bool sayable_text(const char *t)
{
    const std::string s = t ? t : "";
    if (s.find_first_of(" \t\n\v\f\r") == std::string::npos && s.find_first_of(":{}") != std::string::npos)
        return false;
    return s.empty() || s.find_first_not_of("0123456789.-+eE") != std::string::npos;
}

// Whether dictionary text can hold the whole tree: every key and text
// sayable, and no empty sub-dictionary (it is written as no value, which
// reads back as "*").
bool sayable(kiv_dictionary *d, int depth = 0)
{
    kiv_atom_long n = 0;
    kiv_symbol **k = nullptr;
    if (depth > 64 || dictionary_getkeys(d, &n, &k) != 0)
        return false;
    bool ok = true;
    for (kiv_atom_long i = 0; ok && i < n; i++) {
        ok = sayable_text(k[i]->name);
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        if (!ok || dictionary_getatoms(d, k[i], &ac, &av) != 0 || ac < 1)
            continue;
        if (atomisdictionary(&av[0])) {
            auto *sub = reinterpret_cast<kiv_dictionary *>(av[0].w.o);
            ok = dictionary_getentrycount(sub) > 0 && sayable(sub, depth + 1);
            continue;
        }
        for (kiv_atom_long j = 0; ok && j < ac; j++)
            if (av[j].type == KIV_A_SYM)
                ok = sayable_text(av[j].w.s->name);
    }
    dictionary_freekeys(d, n, k);
    return ok;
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
    // Checked where dictionary text can hold the tree; any other tree still
    // runs the whole path.
    // A first word that begins with "{" makes the atoms JSON text.
    const bool checked = av1 && sayable(d) && !(av1[0].type == KIV_A_SYM && av1[0].w.s->name[0] == '{');
    object_free(d);
    if (!av1)
        return 0;
    // one more trip: the written atoms read back and are written again
    kiv_dictionary *dd = parse(ac1, av1);
    sysmem_freeptr(av1);
    if (!dd) {
        if (checked)
            kivfuzz::fail("dictobj_text", ("written atoms do not read back: " + first).c_str());
        return 0;
    }
    kiv_atom_long ac2 = 0;
    std::string second;
    kiv_atom *av2 = write(dd, ac2, second);
    object_free(dd);
    sysmem_freeptr(av2);
    if (checked)
        kivfuzz::check_fixpoint("dictobj_text", first, second);
    return 0;
}
