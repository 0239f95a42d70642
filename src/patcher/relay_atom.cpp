// The message relay's word-to-atom routine: a word of digits (with one
// leading '-') is a whole number, with one '.' a float, anything else a
// symbol. Whole numbers are read in 64 bits; past that range they become floats.
#include "patcher/patcher_private.h"

#include <initializer_list>
#include <kiv/kiv_atom.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C" KIV_EXPORT kiv_atom_long jpatcher_relay_texttoatom(kiv_atom *a, const char *text)
{
    if (!text || !text[0]) {
        if (a)
            atom_setsym(a, gensym(""));
        return 0;
    }
    if (!a)
        return 1;
    const size_t n = std::strlen(text);
    bool symbol = n == 1 && (text[0] < '0' || text[0] > '9');
    bool point = false;
    for (size_t i = 0; i < n && !symbol; i++) {
        const char c = text[i];
        if (c == '.') {
            symbol = point;
            point = true;
        } else if (c == '-') {
            symbol = i != 0;
        } else if (c < '0' || c > '9') {
            symbol = true;
        }
    }
    if (symbol) {
        atom_setsym(a, gensym(text));
    } else if (point) {
        atom_setfloat(a, kiv_strtod_c(text, nullptr));
    } else {
        errno = 0;
        char *end = nullptr;
        const long long v = std::strtoll(text, &end, 10);
        if (errno == ERANGE)
            atom_setfloat(a, kiv_strtod_c(text, nullptr));
        else
            atom_setlong(a, v);
    }
    return 1;
}
