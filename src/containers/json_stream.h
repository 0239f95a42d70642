// Writing JSON text piece by piece with the JSON writer's own layout: a
// dictionary whose atom arrays (named beforehand) have their items written
// by the caller as the writer reaches them.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_sysmem.h>

struct kiv_jsonwriter;

namespace kiv::json {

// An atom array of the dictionary written whose items items() writes
// instead (each with separator() before it), once (the array is then
// forgotten); the next one, or null.
struct Splice {
    const void *array;
    void (*items)(void *context, kiv_jsonwriter *w);
    void *context;
    Splice *next;
};

// The JSON text of d (as dictionary_tojson gives it) with the splices'
// items in their arrays, as a new handle (with room for about expect bytes
// from the start); an error when refused.
kiv_err write_spliced(kiv_dictionary *d, Splice *splices, kiv_handle *out, size_t expect = 0);

// The pieces, for a splice's items. A container is an address that names
// what is written, none of those being written (the guard against nesting
// takes it as it is).
bool failed(kiv_jsonwriter *w);
// ", " before every item but the first.
void separator(kiv_jsonwriter *w, kiv_atom_long i);
// A dictionary opened (false when refused), its entries each a key and a
// value, then closed with what open gave.
bool open_dictionary(kiv_jsonwriter *w, const void *container, kiv_uint32 &first);
void close_dictionary(kiv_jsonwriter *w, kiv_uint32 first);
void key(kiv_jsonwriter *w, kiv_symbol *key);
// owned: the object value is its container's.
void value(kiv_jsonwriter *w, const kiv_atom &a, bool owned);
// n atoms as an atom array holding them writes them.
void items(kiv_jsonwriter *w, const void *container, kiv_atom_long n, const kiv_atom *av, bool owned);
// Quoted text, as a string object's.
void text(kiv_jsonwriter *w, const char *t);

} // namespace kiv::json
