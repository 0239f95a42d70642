// Helpers shared by the fill tests.
#pragma once

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "graphics/fills/fill_internal.h"
#include "graphics/graphics_testing.h"
#include "graphics/colours/jrgba_internal.h"

#include <memory>
#include <string>

namespace filltest {

// Equal names give the same symbol pointer, so tests may compare symbols with ==.
inline kiv_symbol *S(const char *t)
{
    return gensym(t);
}

// Lets Dict free its dictionary through object_free, also when a test ends early.
struct Free {
    void operator()(void *o) const { object_free(o); }
};
using Dict = std::unique_ptr<kiv_dictionary, Free>;

// A dictionary from JSON text.
inline Dict json(const char *text)
{
    Dict d(dictionary_new());
    dictionary_parsejson(d.get(), 0, text);
    return d;
}

inline kiv_jfill read(kiv_dictionary *d)
{
    // Zeroed first because a null dictionary leaves angle and proportion untouched; they then read
    // as 0.
    kiv_jfill f{};
    fill_fromdictionary(d, &f);
    return f;
}

// The keys of a dictionary in order, joined by spaces.
inline std::string keys_of(kiv_dictionary *d)
{
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    std::string out;
    for (kiv_atom_long i = 0; i < n; i++)
        out += (i ? " " : "") + std::string(keys[i]->name);
    // The names are copied into out before the key list is released.
    dictionary_freekeys(d, n, keys);
    return out;
}

inline kiv_uint32 packed(const kiv_jrgba &c)
{
    // One byte a channel, alpha on top: opaque black is 0xFF000000.
    kiv_uint32 p = 0;
    jrgba_to_colour(&p, &c);
    return p;
}

} // namespace filltest
