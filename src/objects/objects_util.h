// Shared pieces of the built-in object classes: whole-number conversions and
// wrapping arithmetic, the box being made, and tooltip texts.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_types.h>

#include <cstdint>

// Floats to whole numbers truncated toward zero. NaN, an infinity or a value
// outside the range gives the lowest number of the width (the processor's
// "integer indefinite"), by an explicit test rather than an undefined cast.
inline kiv_atom_long obj_trunc64(double f)
{
    if (!(f >= -9223372036854775808.0 && f < 9223372036854775808.0))
        return INT64_MIN;
    return static_cast<kiv_atom_long>(f);
}

inline kiv_atom_long obj_trunc32(double f)
{
    if (!(f > -2147483649.0 && f < 2147483648.0))
        return INT32_MIN;
    return static_cast<int32_t>(f);
}

// The low 32 bits of v as a signed number, widened again.
inline kiv_atom_long obj_low32(kiv_atom_long v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// Signed arithmetic that wraps modulo 2^64 (computed unsigned).
inline kiv_atom_long obj_add(kiv_atom_long a, kiv_atom_long b)
{
    return static_cast<kiv_atom_long>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

inline kiv_atom_long obj_sub(kiv_atom_long a, kiv_atom_long b)
{
    return static_cast<kiv_atom_long>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

inline kiv_atom_long obj_mul(kiv_atom_long a, kiv_atom_long b)
{
    return static_cast<kiv_atom_long>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

inline kiv_atom_long obj_neg(kiv_atom_long a)
{
    return static_cast<kiv_atom_long>(0 - static_cast<uint64_t>(a));
}

// Truncating quotient and remainder; the caller never passes b = 0. The one
// overflowing case, INT64_MIN by -1, gives INT64_MIN and 0.
inline kiv_atom_long obj_div(kiv_atom_long a, kiv_atom_long b)
{
    return b == -1 ? obj_neg(a) : a / b;
}

inline kiv_atom_long obj_mod(kiv_atom_long a, kiv_atom_long b)
{
    return b == -1 ? 0 : a % b;
}

// Shifts by the low six bits of n; the right shift keeps the sign.
inline kiv_atom_long obj_shl(kiv_atom_long a, kiv_atom_long n)
{
    return static_cast<kiv_atom_long>(static_cast<uint64_t>(a) << (n & 63));
}

inline kiv_atom_long obj_shr(kiv_atom_long a, kiv_atom_long n)
{
    return a >> (n & 63);
}

// The object bound to "#B": the box being made, against which errors at
// creation are posted (null outside creation).
void *objects_creating_box();

// Tooltip texts: the environment's buffers hold 512 bytes.
constexpr int kObjectsAssistMax = 512;
void objects_assist(char *s, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// Adds the methods of the numbered inlets 1 to n: "in<k>" (a whole number),
// "ft<k>" (a float) and "sm<k>" (any atoms).
void objects_add_slot_methods(kiv_class *c, const kiv_method *ins, const kiv_method *fts, const kiv_method *sms,
                              int n);

// One atom as the kernel writes it as text (symbols as they are), into buf.
const char *objects_atomtext(const kiv_atom *a, char *buf, kiv_atom_long size);

// The atoms after a matched element: nothing gives bang; a symbol first
// makes a message of that selector; a lone number goes alone, several as a
// list; an atom of another type first sends nothing.
void objects_outlet_rest(void *out, kiv_atom_long ac, kiv_atom *av);

// A message out of out as it came: bang, int and float as themselves,
// "list" as a list, any other selector as a message.
void objects_outlet_message(void *out, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);

// The preset buffer being recorded (the binbuf bound to "_preset"), or null.
void *objects_preset_buffer();

// An atom count as the outlets take it (at most 32767).
inline short objects_short_count(kiv_atom_long ac)
{
    return short(ac > 32767 ? 32767 : ac < 0 ? 0 : ac);
}

// Arguments of an object made with none: two zeros, kept in the caller's
// two-atom array.
inline void objects_default_two_zeros(kiv_atom_long &ac, kiv_atom *&av, kiv_atom *two)
{
    if (ac <= 0 || !av) {
        atom_setlong(&two[0], 0);
        atom_setlong(&two[1], 0);
        ac = 2;
        av = two;
    }
}

// Proxies for inlets n down to 1 (so they stand left to right), inlet k's at
// index k - 1 of a new array; null when the array cannot be made. And their
// freeing, array and all.
void **objects_proxies_new(void *owner, kiv_int32 n, kiv_int32 *inletloc);
void objects_proxies_free(void **proxies, kiv_int32 n);
