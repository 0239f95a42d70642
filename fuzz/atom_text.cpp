// Atom text: atom_setparse and atom_gettext reach a fixpoint.
#include "fuzz_support.h"

#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_sysmem.h>

#include <cstring>

namespace {

// Parses NUL-terminated text and writes it back with the flags.
std::string roundtrip(const char *text, kiv_atom_long flags)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (atom_setparse(&ac, &av, text) != 0)
        return std::string();
    std::string out;
    if (ac > 0 && av) {
        kiv_atom_long size = 0;
        char *t = nullptr;
        if (atom_gettext(ac, av, &size, &t, flags) != 0 || !t)
            kivfuzz::fail("atom_text", "atom_gettext failed");
        out = t;
        sysmem_freeptr(t);
    }
    sysmem_freeptr(av);
    return out;
}

// A small fixed buffer: the parse stops when the room is full.
void into_buffer(const char *text)
{
    kiv_atom buffer[8];
    kiv_atom *av = buffer;
    kiv_atom_long ac = 8;
    atom_setparse(&ac, &av, text);
    if (ac < 0 || ac > 8 || av != buffer)
        kivfuzz::fail("atom_text", "atom_setparse overran the caller's array");
    char small[16];
    char *t = small;
    kiv_atom_long size = sizeof small;
    if (ac > 0)
        atom_gettext(ac, av, &size, &t, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!kivfuzz::take(size))
        return 0;
    const std::string text = kivfuzz::as_text(data, size);
    into_buffer(text.c_str());
    const std::string first = roundtrip(text.c_str(), 0);
    const std::string second = roundtrip(first.c_str(), 0);
    // an empty symbol is written as nothing (its separator stays): one more
    // trip must settle
    if (first != second)
        kivfuzz::check_fixpoint("atom_text (second trip)", second, roundtrip(second.c_str(), 0));
    return 0;
}
