// Dictionaries: the getters, key lists, walks, key paths and the dump.
#include "containers/dictionary_attr.h"
#include "containers/dictionary_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace kiv::dict;

namespace {

// The entry of a key with a string value already turned into a symbol; cls,
// when given, the class of the object value left (null when there is none).
kiv_dictionary_entry *lookup(kiv_dictionary *d, kiv_symbol *key, kiv_class **cls = nullptr)
{
    // Callers must read the value type after this returns, not before: a string value has become a
    // symbol by then. Code that needs to see the string itself calls find_entry directly.
    kiv_dictionary_entry *e = find_entry(d, key);
    kiv_class *c = e && e->value.type == KIV_A_OBJ ? value_class_tosym(e) : nullptr;
    // Written even when the key is absent, so a caller's class pointer is null unless an object
    // was found.
    if (cls)
        *cls = c;
    return e;
}

// The class c is named name.
bool named(const kiv_class *c, kiv_symbol *name)
{
    // Symbols are compared by address, which works because gensym gives one symbol per text. A
    // null class is never a match.
    return c && c->c_sym == name;
}

// "%lld" of a symbol's text: leading blanks, a sign, digits; saturates at 64 bits.
bool text_tolong(const char *t, kiv_atom_long *out)
{
    // The cast keeps bytes above 127 from reaching isspace as negative numbers, for which its
    // behaviour is undefined.
    while (std::isspace(static_cast<unsigned char>(*t)))
        t++;
    bool neg = false;
    // The sign is stepped over in both cases; only a minus sets neg.
    if (*t == '+' || *t == '-')
        neg = *t++ == '-';
    // Texts such as "", "-" or "abc" end here with *out untouched. Text after the digits is
    // ignored, so "12abc" reads as 12.
    if (!std::isdigit(static_cast<unsigned char>(*t)))
        return false;
    uint64_t v = 0;
    // A negative number may reach 9223372036854775808, one more than a positive one. Working on
    // the unsigned magnitude lets 0 - v produce INT64_MIN without signed overflow.
    const uint64_t limit = neg ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    for (; std::isdigit(static_cast<unsigned char>(*t)); t++) {
        uint64_t dgt = uint64_t(*t - '0');
        // The test comes before the multiplication, so v never wraps. With limit
        // 9223372036854775807 and v 922337203685477580, a digit 7 still fits exactly, while 8
        // makes the bound 922337203685477579 and v becomes limit. Further digits then keep it
        // there.
        v = (v > (limit - dgt) / 10) ? limit : v * 10 + dgt;
    }
    *out = neg ? kiv_atom_long(0 - v) : kiv_atom_long(v);
    return true;
}

// "%f" of a symbol's text read as a single-precision number.
bool text_tofloat(const char *t, double *out)
{
    while (std::isspace(static_cast<unsigned char>(*t)))
        t++;
    // from_chars accepts a minus but no plus, so a plus is skipped by hand. In "+-5" it is left in
    // place, which makes the text fail instead of reading as -5.
    if (*t == '+' && t[1] != '-')
        t++;
    float f = 0;
    const char *end = t + std::strlen(t);
    // from_chars ignores the locale, so the decimal sign is a point everywhere. It stops at the
    // first character that doesn't fit, so "1.5x" reads as 1.5.
    auto r = std::from_chars(t, end, f, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument)
        return false;
    *out = double(f);
    return true;
}

// A float truncated toward zero through a 32-bit integer; outside that range
// (or NaN) the lowest 32-bit number.
kiv_atom_long float_tolong(double f)
{
    // The bounds are exclusive and one beyond the integer range on the low side, because the
    // fraction is dropped: -2147483648.5 still gives -2147483648. NaN fails both comparisons, so
    // the cast, undefined for such values, isn't reached.
    if (f > -2147483649.0 && f < 2147483648.0)
        return kiv_atom_long(int32_t(f));
    return INT32_MIN;
}

// Scratch space for building "$n" in dictionary_getstring, one per thread so that concurrent calls
// don't overwrite each other.
thread_local char t_dollar[16];

} // namespace

namespace {

// A number from an entry: a whole or float number converted, a symbol read as
// text (a warning and 0 when it is no number), anything else 0.
template <class T>
kiv_err get_number(kiv_dictionary *d, kiv_symbol *key, T *value, T (*from_float)(double),
                   bool (*from_text)(const char *, T *))
{
    // A string value arrives here as a symbol, so strings and symbols share the text case below.
    // The two function pointers hold what differs between the long and float getters.
    kiv_dictionary_entry *e = lookup(d, key);
    if (!e || !value)
        return KIV_ERR_GENERIC;
    const kiv_atom &a = e->value;
    switch (a.type) {
    case KIV_A_LONG:
        *value = T(a.w.l);
        break;
    case KIV_A_FLOAT:
        *value = from_float(a.w.f);
        break;
    case KIV_A_SYM:
        // A null symbol is tested first so its name is never read. The readers leave value alone
        // when they fail, hence the explicit 0 after the warning.
        if (!a.w.s || !from_text(a.w.s->name, value)) {
            post_warning("%s: bad number", a.w.s ? a.w.s->name : "");
            *value = T(0);
        }
        break;
    default:
        *value = T(0);
    }
    // An entry that exists counts as success even when its value gave 0, so the getters with
    // defaults use their default only for an absent key.
    return KIV_ERR_NONE;
}

// Fills the from_float slot for the float getter, where no conversion is wanted.
double float_as_is(double f)
{
    return f;
}

} // namespace

extern "C" KIV_EXPORT kiv_err dictionary_getlong(kiv_dictionary *d, kiv_symbol *key, kiv_atom_long *value)
{
    // A float 3.9 gives 3, and so does the symbol "3.9", whose reading stops at the point.
    return get_number<kiv_atom_long>(d, key, value, float_tolong, text_tolong);
}

extern "C" KIV_EXPORT kiv_err dictionary_getfloat(kiv_dictionary *d, kiv_symbol *key, double *value)
{
    // A float value keeps its double precision, but a number held as text is rounded to single
    // precision first: "0.1" comes back as about 0.100000001.
    return get_number<double>(d, key, value, float_as_is, text_tofloat);
}

extern "C" KIV_EXPORT kiv_err dictionary_getsym(kiv_dictionary *d, kiv_symbol *key, kiv_symbol **value)
{
    kiv_dictionary_entry *e = lookup(d, key);
    if (!e || !value)
        return KIV_ERR_GENERIC;
    // Numbers are not turned into text. A wrong type overwrites *value with the empty symbol,
    // whereas an absent key leaves it as it was; both return an error.
    if (e->value.type != KIV_A_SYM) {
        *value = kiv_sym_empty();
        return KIV_ERR_GENERIC;
    }
    *value = e->value.w.s;
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err dictionary_getstring(kiv_dictionary *d, kiv_symbol *key, const char **value)
{
    // The text returned belongs to a symbol or is a literal, so the caller must not free it. Longs
    // and floats are not formatted: they give "" with success.
    kiv_dictionary_entry *e = lookup(d, key);
    if (!e || !value)
        return KIV_ERR_GENERIC;
    const kiv_atom &a = e->value;
    switch (a.type) {
    case KIV_A_SYM:
        *value = a.w.s ? a.w.s->name : "";
        break;
    case KIV_A_OBJ: // (no string: lookup turned it into a symbol)
        *value = "";
        break;
    case KIV_A_SEMI:
        *value = ";";
        break;
    case KIV_A_COMMA:
        *value = ",";
        break;
    case KIV_A_DOLLAR: {
        kiv_atom_long n = a.w.l;
        // Only 0 to 9 are kept: 3 gives "$3", while 12 gives "$0". The result is the interned
        // symbol's name, since t_dollar is overwritten by the next such call on this thread.
        std::snprintf(t_dollar, sizeof t_dollar, "$%d", int(n >= 0 && n <= 9 ? n : 0));
        *value = gensym(t_dollar)->name;
        break;
    }
    // The joined string is a temporary that dies with the statement, so the name of its symbol is
    // returned instead.
    case KIV_A_DOLLSYM:
        *value = gensym((std::string("$") + (a.w.s ? a.w.s->name : "")).c_str())->name;
        break;
    default:
        *value = "";
    }
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err dictionary_getatom(kiv_dictionary *d, kiv_symbol *key, kiv_atom *value)
{
    // The atom is copied as a plain struct: an object in it is the same object the entry holds,
    // not a clone.
    kiv_dictionary_entry *e = lookup(d, key);
    if (!e || !value)
        return KIV_ERR_GENERIC;
    *value = e->value;
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err dictionary_getobject(kiv_dictionary *d, kiv_symbol *key, void **obj)
{
    // Cleared before the lookup, so an absent key and a value of another type both leave null. A
    // string value fails too, having become a symbol.
    if (!obj)
        return KIV_ERR_GENERIC;
    *obj = nullptr;
    kiv_dictionary_entry *e = lookup(d, key);
    if (!e || e->value.type != KIV_A_OBJ)
        return KIV_ERR_GENERIC;
    *obj = e->value.w.o;
    return KIV_ERR_NONE;
}

namespace {

kiv_err get_classed(kiv_dictionary *d, kiv_symbol *key, void **out, kiv_symbol *cls)
{
    if (!out)
        return KIV_ERR_GENERIC;
    kiv_class *c = nullptr;
    kiv_dictionary_entry *e = lookup(d, key, &c);
    if (!e)
        return KIV_ERR_GENERIC; // absent: *out untouched
    // A value of another kind clears *out, unlike an absent key. A caller that must tell the two
    // apart can preset *out.
    if (!named(c, cls)) {
        *out = nullptr;
        return KIV_ERR_GENERIC;
    }
    *out = e->value.w.o;
    return KIV_ERR_NONE;
}

} // namespace

extern "C" KIV_EXPORT kiv_err dictionary_getdictionary(kiv_dictionary *d, kiv_symbol *key, void **out)
{
    return get_classed(d, key, out, syms().dictionary);
}

extern "C" KIV_EXPORT kiv_err dictionary_getatomarray(kiv_dictionary *d, kiv_symbol *key, void **out)
{
    return get_classed(d, key, out, syms().atomarray);
}

extern "C" KIV_EXPORT kiv_err dictionary_getatoms_ext(kiv_dictionary *d, kiv_symbol *key,
                                                      kiv_atom_long convertstrings, kiv_atom_long *argc,
                                                      kiv_atom **argv)
{
    // find_entry is used instead of lookup, which would convert a string whatever convertstrings
    // says.
    kiv_dictionary_entry *e = find_entry(d, key);
    if (!e || !argc || !argv)
        return KIV_ERR_GENERIC;
    return entry_values(e, convertstrings != 0, argc, argv);
}

extern "C" KIV_EXPORT kiv_err dictionary_getatoms(kiv_dictionary *d, kiv_symbol *key, kiv_atom_long *argc,
                                                  kiv_atom **argv)
{
    return dictionary_getatoms_ext(d, key, 1, argc, argv);
}

extern "C" KIV_EXPORT kiv_atom_long dictionary_getatoms_poundargs(kiv_dictionary *d, kiv_symbol *key,
                                                                  kiv_atom_long argc, kiv_atom *argv, void *x,
                                                                  void *y, kiv_atom_long *outc, kiv_atom **outv)
{
    (void)x, (void)y;
    // Substitutes '#' arguments in the entry's atoms and, when something changed, hands back the
    // atoms as they were before. The result is 1 only in that case.
    kiv_dictionary_entry *e = find_entry(d, key);
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    if (!e || entry_values(e, false, &n, &av) != 0 || n <= 0)
        return 0;
    kiv_atom *copy = nullptr;
    // The old atoms must be saved before the loop, which overwrites av. Without both output
    // pointers the substitution still takes place, but nothing is reported.
    if (outc && outv) {
        copy = static_cast<kiv_atom *>(sysmem_newptr(n * kiv_atom_long(sizeof(kiv_atom))));
        if (copy)
            std::memcpy(copy, av, size_t(n) * sizeof(kiv_atom));
    }
    bool changed = false;
    for (kiv_atom_long i = 0; i < n; i++) {
        // The substitution stands first in the condition so that it runs even when there is no
        // copy. The rest of the loop is only for atoms that were substituted and have a saved old
        // value.
        if (!atom_substitute_arg(&av[i], argc, argv, '#', 0, 1) || !copy)
            continue;
        kiv_atom &c = copy[i];
        if (c.type == KIV_A_OBJ)
            if (const char *t = string_text(c.w.o)) {
                // The text belongs to the string object, so it is interned before that object is
                // freed. Freeing is right here because the substitution has replaced the string in
                // av, leaving this copy as its holder.
                kiv_symbol *s = gensym(t);
                object_free(c.w.o);
                atom_setsym(&c, s);
            }
        const char *now = av[i].type == KIV_A_SYM && av[i].w.s ? av[i].w.s->name : atom_string(&av[i]);
        // Old and new are compared as text: "#1" replaced by 5 compares "#1" with "5" and counts
        // as a change, while a replacement that reads the same does not. An old value that is
        // still no symbol always counts.
        if (c.type != KIV_A_SYM || std::strcmp(c.w.s->name, now) != 0)
            changed = true;
    }
    if (!copy)
        return 0;
    // Unchanged atoms are reported as an empty result, and only the array itself is released.
    if (!changed) {
        sysmem_freeptr(copy);
        *outc = 0;
        *outv = nullptr;
        return 0;
    }
    // Strings left in the copy were not substituted, so the entry still holds them. They become
    // symbols here without being freed, and the caller gets no object it shares with the entry
    // through a string.
    for (kiv_atom_long i = 0; i < n; i++)
        if (copy[i].type == KIV_A_OBJ)
            if (const char *t = string_text(copy[i].w.o))
                atom_setsym(&copy[i], gensym(t));
    *outc = n;
    *outv = copy;
    // The array now belongs to the caller, who releases it with sysmem_freeptr.
    return 1;
}

extern "C" KIV_EXPORT kiv_err dictionary_copyatoms(kiv_dictionary *d, kiv_symbol *key, kiv_atom_long *argc,
                                                   kiv_atom **argv)
{
    if (!argc || !argv)
        return KIV_ERR_GENERIC;
    // Locals take the looked-up atoms, so a failed lookup leaves the caller's argc and argv alone.
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    if (dictionary_getatoms_ext(d, key, 1, &n, &av) != 0)
        return KIV_ERR_GENERIC;
    return atoms_copy_alloc(n, av, argc, argv);
}

// ---- with defaults ----

extern "C" KIV_EXPORT kiv_err dictionary_getdeflong(kiv_dictionary *d, kiv_symbol *key, kiv_atom_long *value,
                                                    kiv_atom_long def)
{
    // The error is still returned after the default is stored, so a caller can tell a default from
    // a real value. Text that is no number gives 0, not def.
    kiv_err err = dictionary_getlong(d, key, value);
    if (err && value)
        *value = def;
    return err;
}

extern "C" KIV_EXPORT kiv_err dictionary_getdeffloat(kiv_dictionary *d, kiv_symbol *key, double *value, double def)
{
    kiv_err err = dictionary_getfloat(d, key, value);
    if (err && value)
        *value = def;
    return err;
}

extern "C" KIV_EXPORT kiv_err dictionary_getdefsym(kiv_dictionary *d, kiv_symbol *key, kiv_symbol **value,
                                                   kiv_symbol *def)
{
    // Here the default also covers an entry of the wrong type: dictionary_getsym reports that as
    // an error, and its empty symbol is replaced by def.
    kiv_err err = dictionary_getsym(d, key, value);
    if (err && value)
        *value = def;
    return err;
}

extern "C" KIV_EXPORT kiv_err dictionary_getdefstring(kiv_dictionary *d, kiv_symbol *key, const char **value,
                                                      const char *def)
{
    // The default is for an absent key only; a number under the key gives "" instead.
    kiv_err err = dictionary_getstring(d, key, value);
    if (err && value)
        *value = def;
    return err;
}

extern "C" KIV_EXPORT kiv_err dictionary_getdefatom(kiv_dictionary *d, kiv_symbol *key, kiv_atom *value,
                                                    const kiv_atom *def)
{
    // A null def leaves *value as it was.
    kiv_err err = dictionary_getatom(d, key, value);
    if (err && value && def)
        *value = *def;
    return err;
}

extern "C" KIV_EXPORT kiv_err dictionary_getdefatoms(kiv_dictionary *d, kiv_symbol *key, kiv_atom_long *argc,
                                                     kiv_atom **argv, kiv_atom *def)
{
    // On failure argv is def itself, not a copy. The length of def is not stored in argc, so the
    // caller has to supply it.
    kiv_err err = dictionary_getatoms_ext(d, key, 1, argc, argv);
    if (err && argv)
        *argv = def;
    return err;
}

extern "C" KIV_EXPORT kiv_err dictionary_copydefatoms(kiv_dictionary *d, kiv_symbol *key, kiv_atom_long *argc,
                                                      kiv_atom **argv, kiv_atom *def)
{
    return dictionary_getdefatoms(d, key, argc, argv, def);
}

// ---- tests and counts ----

extern "C" KIV_EXPORT kiv_atom_long dictionary_hasentry(kiv_dictionary *d, kiv_symbol *key)
{
    // find_entry makes this a pure test: a string value stays a string.
    return find_entry(d, key) ? 1 : 0;
}

extern "C" KIV_EXPORT kiv_atom_long dictionary_entryisdictionary(kiv_dictionary *d, kiv_symbol *key)
{
    kiv_class *c = nullptr;
    // lookup must run first, as it fills c. The class is not consulted when the key is absent.
    return lookup(d, key, &c) && named(c, syms().dictionary);
}

extern "C" KIV_EXPORT kiv_atom_long dictionary_entryisatomarray(kiv_dictionary *d, kiv_symbol *key)
{
    kiv_class *c = nullptr;
    return lookup(d, key, &c) && named(c, syms().atomarray);
}

extern "C" KIV_EXPORT kiv_atom_long dictionary_entryisstring(kiv_dictionary *d, kiv_symbol *key)
{
    // lookup can't be used here: it would turn the string into a symbol and the test would fail
    // for exactly the values it looks for.
    kiv_dictionary_entry *e = find_entry(d, key);
    return e && e->value.type == KIV_A_OBJ && is_class(e->value.w.o, syms().string);
}

extern "C" KIV_EXPORT kiv_atom_long dictionary_getentrycount(kiv_dictionary *d)
{
    if (!d)
        return 0;
    Guard g(d);
    return d->entries.count;
}

// ---- keys and walks ----

extern "C" KIV_EXPORT kiv_err dictionary_getkeys(kiv_dictionary *d, kiv_atom_long *count, kiv_symbol ***keys)
{
    if (!d || !count || !keys)
        return KIV_ERR_GENERIC;
    *count = 0;
    *keys = nullptr;
    // In table order: by slot (the low 32 bits of the key modulo the slot
    // count), and within a slot in insertion order.
    struct Key {
        uint32_t slot;
        kiv_symbol *key;
    };
    // The keys are gathered under the guard, while sorting and allocating happen after it is
    // released.
    std::vector<Key> v;
    {
        Guard g(d);
        // 59 stands in as the slot count when the dictionary has no table.
        const uint32_t slots = uint32_t(d->table ? hashtab_getslotcount(d->table) : 59);
        v.reserve(d->entries.count);
        kiv_dict_run *run = nullptr;
        kiv_uint32 i = 0;
        // With 59 slots, a key whose low 32 bits are 4096 goes to slot 25. Slots come from symbol
        // addresses, so this order can differ from one run to the next.
        while (kiv_dictionary_entry *e = walk_next(d, run, i))
            v.push_back(Key{uint32_t(reinterpret_cast<uintptr_t>(e->key())) % slots, e->key()});
    }
    // An empty dictionary is a success with count 0 and null keys, so callers must check the
    // count.
    if (v.empty())
        return KIV_ERR_NONE;
    // The sort must be stable: the walk gathered the keys in insertion order, and that has to
    // survive within a slot.
    std::stable_sort(v.begin(), v.end(), [](const Key &a, const Key &b) { return a.slot < b.slot; });
    // The array is the caller's, to be released with dictionary_freekeys; the symbols in it are
    // not.
    auto **out = static_cast<kiv_symbol **>(sysmem_newptr(kiv_atom_long(v.size() * sizeof(kiv_symbol *))));
    if (!out)
        return KIV_ERR_GENERIC;
    for (size_t k = 0; k < v.size(); k++)
        out[k] = v[k].key;
    *count = kiv_atom_long(v.size());
    *keys = out;
    return KIV_ERR_NONE;
}

namespace {
// Under the guard: the keys in order into out (room for every live entry).
kiv_atom_long keys_in_order(kiv_dictionary *d, kiv_symbol **out)
{
    kiv_atom_long got = 0;
    for (kiv_dict_run *r = d->entries.first; r; r = r->next) {
        const kiv_dictionary_entry *e = r->entries();
        // A place in a run whose keyword is null holds no live entry and is skipped, so the result
        // can be shorter than the sum of the used counts.
        for (kiv_uint32 i = 0, n = r->used; i < n; i++)
            if (e[i].keyword)
                out[got++] = e[i].key();
    }
    return got;
}
} // namespace

extern "C" KIV_EXPORT kiv_err dictionary_getkeys_ordered(kiv_dictionary *d, kiv_atom_long *count,
                                                         kiv_symbol ***keys)
{
    if (!d || !count || !keys)
        return KIV_ERR_GENERIC;
    *count = 0;
    *keys = nullptr;
    // The guard is held from reading the count until the keys are written, so no entry can be
    // added that the array has no room for.
    Guard g(d);
    const kiv_atom_long n = d->entries.count;
    if (n == 0)
        return KIV_ERR_NONE;
    auto **out = static_cast<kiv_symbol **>(sysmem_newptr(n * kiv_atom_long(sizeof(kiv_symbol *))));
    if (!out)
        return KIV_ERR_GENERIC;
    *count = keys_in_order(d, out);
    *keys = out;
    return KIV_ERR_NONE;
}

kiv_atom_long dictionary_keys_into(kiv_dictionary *d, kiv_symbol **out, kiv_atom_long room)
{
    if (!d || !out)
        return 0;
    Guard g(d);
    const kiv_atom_long n = d->entries.count;
    // With too little room out is untouched and the needed count comes back, so the caller must
    // compare the result with room before reading out: 20 keys and room for 16 return 20.
    return n > room ? n : keys_in_order(d, out);
}

kiv_atom_long dictionary_entries_into(kiv_dictionary *d, kiv_symbol **keys, kiv_dictionary_entry **entries,
                                      kiv_atom_long room)
{
    if (!d || !keys || !entries)
        return 0;
    // The guard ends with the call, so the entry pointers are good only as long as the caller
    // knows those entries stay in the dictionary.
    Guard g(d);
    const kiv_atom_long n = d->entries.count;
    if (n > room)
        return n;
    kiv_atom_long got = 0;
    // A null run and index 0 start the walk at the first entry; walk_next moves both on.
    kiv_dict_run *run = nullptr;
    kiv_uint32 i = 0;
    while (kiv_dictionary_entry *e = walk_next(d, run, i)) {
        keys[got] = e->key();
        entries[got++] = e;
    }
    return got;
}

kiv_err dictionary_entry_getatoms(kiv_dictionary_entry *e, kiv_atom_long *argc, kiv_atom **argv)
{
    if (!e || !argc || !argv)
        return KIV_ERR_GENERIC;
    // Gives what dictionary_getatoms would, strings converted, without a second search for the
    // key.
    return entry_values(e, true, argc, argv);
}

extern "C" KIV_EXPORT void dictionary_freekeys(kiv_dictionary *d, kiv_atom_long count, kiv_symbol **keys)
{
    (void)d, (void)count;
    sysmem_freeptr(keys);
}

extern "C" KIV_EXPORT kiv_err dictionary_funall(kiv_dictionary *d, kiv_dictionary_fn fn, void *arg)
{
    if (!d || !fn)
        return KIV_ERR_GENERIC;
    // Returning true keeps the walk going; whatever fn returns is ignored, so a callback can't end
    // it early.
    for_each(d, [&](kiv_dictionary_entry *e) {
        fn(e, arg);
        return true;
    });
    return KIV_ERR_NONE;
}

// ---- key paths ----

namespace {

// Reads "%ld" at t: an optional sign and digits. False when none.
bool read_index(const char *t, kiv_atom_long *out)
{
    kiv_atom_long v = 0;
    // Digits are read up to the first other character, so the closing bracket may stay in the
    // text. On failure *out keeps the caller's value.
    if (!text_tolong(t, &v))
        return false;
    *out = v;
    return true;
}

void put_error(char *errtext, const char *fmt, kiv_atom_long n, const char *name)
{
    if (!errtext)
        return;
    // A format without %ld must not be given n, since its %s would then take the number for a
    // pointer. A non-null errtext needs room for 256 bytes.
    if (std::strstr(fmt, "%ld"))
        std::snprintf(errtext, 256, fmt, long(n), name);
    else
        std::snprintf(errtext, 256, fmt, name);
}

} // namespace

extern "C" KIV_EXPORT kiv_err dictionary_get_ex(kiv_dictionary *d, kiv_symbol *key, kiv_atom_long *argc,
                                                kiv_atom **argv, char *errtext)
{
    if (!d || !key || !argc || !argv)
        return KIV_ERR_GENERIC;
    std::string path(key->name, strnlen(key->name, 2047));
    kiv_dictionary *cur = d;
    size_t start = 0;
    // Each part before a "::" has to lead to a dictionary, which becomes cur. For "a::b[2]::c" the
    // loop enters a, then item 2 of b, and leaves "c" as the last part.
    for (size_t sep; (sep = path.find("::", start)) != std::string::npos; start = sep + 2) {
        std::string part = path.substr(start, sep - start);
        size_t lb = part.rfind('[');
        // A part without both brackets is taken as a plain key, even if it ends in ']'.
        if (!part.empty() && part.back() == ']' && lb != std::string::npos) {
            kiv_atom_long n = -1;
            // n stays -1 when no number can be read, and that is the index the message then shows.
            bool ok = read_index(part.c_str() + lb + 1, &n);
            // Cutting "b[2]" to "b" serves both the search and the messages. It has to follow the
            // reading of the index, which needs the bracket text.
            part.resize(lb);
            kiv_atom_long ac = 0;
            kiv_atom *av = nullptr;
            kiv_dictionary_entry *e = find_entry(cur, gensym(part.c_str()));
            // A negative or unreadable index is out of range.
            if (!ok || n < 0 || !e || entry_values(e, true, &ac, &av) != 0 || ac <= n) {
                put_error(errtext, "index %ld out of range for dictionary named %s", n, part.c_str());
                return KIV_ERR_GENERIC;
            }
            if (av[n].type != KIV_A_OBJ || !is_class(av[n].w.o, syms().dictionary)) {
                put_error(errtext, "index %ld for dictionary named %s is not itself a dictionary", n,
                          part.c_str());
                return KIV_ERR_GENERIC;
            }
            cur = reinterpret_cast<kiv_dictionary *>(av[n].w.o);
        } else {
            void *sub = nullptr;
            // Without an index the value itself must be a dictionary; an atom array holding one is
            // not entered.
            if (dictionary_getdictionary(cur, gensym(part.c_str()), &sub) != 0 || !sub) {
                put_error(errtext, "no dictionary named %s, cannot get value", 0, part.c_str());
                return KIV_ERR_GENERIC;
            }
            cur = static_cast<kiv_dictionary *>(sub);
        }
    }
    std::string last = path.substr(start);
    bool indexed = false;
    kiv_atom_long item = 0;
    if (!last.empty() && last.back() == ']') {
        size_t lb = last.find('[');
        if (lb != std::string::npos) {
            indexed = true;
            // An unreadable index becomes -1, so the range check further down handles it like a
            // negative one.
            if (!read_index(last.c_str() + lb + 1, &item))
                item = -1;
            last.resize(lb);
        }
    }
    // A path of one plain part uses the caller's symbol directly. This saves interning it again
    // and keeps a key longer than the 2047 characters copied into path whole.
    kiv_symbol *k = (start == 0 && !indexed) ? key : gensym(last.c_str());
    // Locals protect argc and argv when the last key is absent. That case returns success, so a
    // caller should preset both to recognise it.
    kiv_atom_long ac = *argc;
    kiv_atom *av = *argv;
    if (dictionary_getatoms_ext(cur, k, 1, &ac, &av) != 0)
        return KIV_ERR_NONE; // absent: argc and argv as they were
    if (indexed) {
        // An index out of range on the last part is no error, unlike one earlier in the path: with
        // 3 atoms, index 3 gives count 0 and a null pointer. A valid index points into the
        // existing array, nothing is copied.
        if (item < 0 || item >= ac) {
            *argc = 0;
            *argv = nullptr;
        } else {
            *argc = 1;
            *argv = av + item;
        }
        return KIV_ERR_NONE;
    }
    *argc = ac;
    *argv = av;
    return KIV_ERR_NONE;
}

// ---- dump ----

namespace {

void dump_line(bool console, const char *text)
{
    // The text is passed as an argument and not as the format, so a percent sign in a key or value
    // is printed as it stands.
    if (console)
        cpost("%s\n", text);
    else
        post("%s", text);
}

// Declared ahead because dump_value and dump_dict call each other.
void dump_dict(kiv_dictionary *d, bool recurse, bool console, int depth);

void dump_value(const kiv_atom &a, bool recurse, bool console, int depth)
{
    // The depth limit ends the descent even if a dictionary contains itself. Without recurse only
    // the top entries' own lines are printed.
    if (!recurse || a.type != KIV_A_OBJ || depth >= kMaxDepth)
        return;
    if (is_class(a.w.o, syms().dictionary)) {
        dump_line(console, "--begin--");
        dump_dict(reinterpret_cast<kiv_dictionary *>(a.w.o), recurse, console, depth + 1);
        dump_line(console, "--end--");
    } else if (is_class(a.w.o, syms().atomarray)) {
        kiv_atom_long n = 0;
        kiv_atom *av = nullptr;
        atomarray_getatoms(reinterpret_cast<kiv_atomarray *>(a.w.o), &n, &av);
        char line[2048];
        std::snprintf(line, sizeof line, "-> atomarray (%ld items)", long(n));
        dump_line(console, line);
        // Dictionaries among the items are dumped in full, one level deeper. An atom array inside
        // the array gets its item line but is not opened.
        for (kiv_atom_long i = 0; i < n; i++) {
            std::snprintf(line, sizeof line, "%ld: %s", long(i), atom_string(&av[i]));
            dump_line(console, line);
            if (av[i].type == KIV_A_OBJ && is_class(av[i].w.o, syms().dictionary)) {
                dump_line(console, "--begin--");
                dump_dict(reinterpret_cast<kiv_dictionary *>(av[i].w.o), recurse, console, depth + 1);
                dump_line(console, "--end--");
            }
        }
    }
}

void dump_dict(kiv_dictionary *d, bool recurse, bool console, int depth)
{
    // Depth isn't tested here: dump_value checks it before coming back with depth + 1.
    for_each(d, [&](kiv_dictionary_entry *e) {
        char line[2048];
        // Long values are cut to fit the line buffer, as snprintf stops at its size.
        std::snprintf(line, sizeof line, "key: %s, type %ld, value %s", e->key()->name, long(e->value.type),
                      atom_string(&e->value));
        dump_line(console, line);
        dump_value(e->value, recurse, console, depth);
        return true;
    });
}

} // namespace

extern "C" KIV_EXPORT kiv_err dictionary_dump(kiv_dictionary *d, kiv_atom_long recurse, kiv_atom_long toconsole)
{
    if (!d)
        return KIV_ERR_GENERIC;
    dump_dict(d, recurse != 0, toconsole != 0, 0);
    return KIV_ERR_NONE;
}
