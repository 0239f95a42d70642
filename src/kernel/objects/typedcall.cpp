// Typed method calls by argument pattern.
//
// On x86-64 System V, integer and pointer arguments travel in rdi, rsi, rdx,
// rcx, r8, r9 (then the stack) and doubles in xmm0..xmm7, each sequence
// counted on its own. So a call through the shape
//     f(x, w1, w2, w3, w4, d1, d2, d3, d4)
// delivers the words and the doubles of any mix of up to four arguments
// exactly where a callee declared with that mix, in any order, expects them:
// its k-th word parameter reads wk's register, its k-th double reads dk's.
// Unused registers carry zeros the callee never reads. All-word lists of five
// to eight arguments use f(x, w1, ..., w8), whose stack words lie where the
// callee's do. These two shapes, and the same two without the object, cover
// all 34 supported patterns with no conversion and no table. Other ABIs take the
// libffi path, which builds the exact prototype of the pattern; tests run
// both and compare.
#include "kernel/objects/typedcall.h"

#include <kiv/kiv_post.h>

#include <ffi.h>

#include <cstdint>
#include <mutex>

#if defined(__x86_64__) && !defined(_WIN32)
#define KIV_TYPEDCALL_REGISTER_SHAPES 1
#include <emmintrin.h>
#else
#define KIV_TYPEDCALL_REGISTER_SHAPES 0
#endif

namespace {

template <class T>
inline T fn_as(kiv_method m)
{
    return reinterpret_cast<T>(reinterpret_cast<void (*)(void)>(m));
}

inline intptr_t word_of(const kiv_atom &a)
{
    switch (a.type) {
    case KIV_A_LONG:
        return intptr_t(a.w.l);
    case KIV_A_SYM:
        return reinterpret_cast<intptr_t>(a.w.s);
    default:
        return reinterpret_cast<intptr_t>(a.w.o);
    }
}

// Posts the error for an unsupported pattern.
void refuse(kiv_symbol *s, kiv_atom_long count, const kiv_atom *av)
{
    error("%s: %d: unknown argument combination", (s && s->name) ? s->name : "",
          int(typedcall_pattern(count, av)));
}

#if KIV_TYPEDCALL_REGISTER_SHAPES
// The converted atoms split into words and doubles, each in order; zeros
// past the last. (Zeroed with 16-byte stores: a block-fill
// instruction here would stall the loads of the call that follows.)
struct Split {
    intptr_t w[8];
    double d[4];
    Split()
    {
        for (int i = 0; i < 8; i += 2) {
            __m128i z = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i *>(&w[i]), z);
        }
        _mm_storeu_pd(&d[0], _mm_setzero_pd());
        _mm_storeu_pd(&d[2], _mm_setzero_pd());
    }
};

// Splits the atoms; false (after the error) for an unsupported pattern.
inline bool split(kiv_symbol *s, kiv_atom_long count, const kiv_atom *av, Split &out)
{
    if (count < 1 || count > 8) {
        refuse(s, count, av);
        return false;
    }
    int nw = 0, nd = 0;
    for (kiv_atom_long i = 0; i < count; i++) {
        if (av[i].type == KIV_A_FLOAT) {
            if (count > 4) { // floats only in lists of up to four
                refuse(s, count, av);
                return false;
            }
            out.d[nd++] = av[i].w.f;
        } else {
            out.w[nw++] = word_of(av[i]);
        }
    }
    return true;
}

#endif

// Checks the pattern; posts the error for an unsupported one.
bool accept(kiv_symbol *s, kiv_atom_long count, const kiv_atom *av)
{
    kiv_uint32 pattern = typedcall_pattern(count, av);
    if (count >= 1 && count <= 8 && typedcall_supported(pattern))
        return true;
    refuse(s, count, av);
    return false;
}

// ---- libffi: one prepared prototype per (object or not, count, float mask) ----

struct Prototype {
    std::once_flag once;
    bool ok = false;
    ffi_cif cif;
    ffi_type *types[9];
};

Prototype g_prototypes[2][9][16];

ffi_cif *prototype_for(bool with_object, kiv_atom_long count, const kiv_atom *av)
{
    unsigned mask = 0;
    for (kiv_atom_long i = 0; i < count && i < 4; i++)
        if (av[i].type == KIV_A_FLOAT)
            mask |= 1u << i;
    Prototype &p = g_prototypes[with_object][count][mask];
    std::call_once(p.once, [&] {
        unsigned n = 0;
        if (with_object)
            p.types[n++] = &ffi_type_pointer;
        for (kiv_atom_long i = 0; i < count; i++)
            p.types[n++] = (mask & (1u << i)) ? &ffi_type_double : &ffi_type_sint64;
        p.ok = ffi_prep_cif(&p.cif, FFI_DEFAULT_ABI, n, &ffi_type_pointer, p.types) == FFI_OK;
    });
    return p.ok ? &p.cif : nullptr;
}

void *call_ffi(kiv_method fn, bool with_object, void *x, kiv_atom_long count, const kiv_atom *av)
{
    ffi_cif *cif = prototype_for(with_object, count, av);
    if (!cif)
        return nullptr;
    int64_t words[8];
    double doubles[8];
    void *values[9];
    unsigned n = 0;
    if (with_object)
        values[n++] = &x;
    for (kiv_atom_long i = 0; i < count; i++) {
        if (av[i].type == KIV_A_FLOAT) {
            doubles[i] = av[i].w.f;
            values[n++] = &doubles[i];
        } else {
            words[i] = int64_t(word_of(av[i]));
            values[n++] = &words[i];
        }
    }
    void *result = nullptr;
    ffi_call(cif, FFI_FN(fn), &result, values);
    return result;
}

} // namespace

kiv_uint32 typedcall_pattern(kiv_atom_long count, const kiv_atom *av)
{
    kiv_uint32 pattern = 0;
    for (kiv_atom_long i = 0; i < count && i < 8; i++)
        pattern |= kiv_uint32(av[i].type == KIV_A_FLOAT ? 2 : 1) << (4 * i);
    return pattern;
}

bool typedcall_supported(kiv_uint32 pattern)
{
    int digits = 0;
    bool any_float = false;
    for (kiv_uint32 p = pattern; p; p >>= 4) {
        kiv_uint32 d = p & 0xF;
        if (d != 1 && d != 2)
            return false;
        any_float |= d == 2;
        digits++;
    }
    if (digits == 0)
        return false;
    return digits <= 4 || !any_float;
}

extern "C" KIV_EXPORT void *typedcall_object(kiv_method fn, void *x, kiv_symbol *s, kiv_atom_long count,
                                             const kiv_atom *av)
{
#if KIV_TYPEDCALL_REGISTER_SHAPES
    Split a;
    if (!split(s, count, av, a))
        return nullptr;
    if (count <= 4) {
        using shape = void *(*)(void *, intptr_t, intptr_t, intptr_t, intptr_t, double, double, double,
                                double);
        return fn_as<shape>(fn)(x, a.w[0], a.w[1], a.w[2], a.w[3], a.d[0], a.d[1], a.d[2],
                                           a.d[3]);
    }
    using shape8 = void *(*)(void *, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                             intptr_t);
    return fn_as<shape8>(fn)(x, a.w[0], a.w[1], a.w[2], a.w[3], a.w[4], a.w[5], a.w[6], a.w[7]);
#else
    if (!accept(s, count, av))
        return nullptr;
    return call_ffi(fn, true, x, count, av);
#endif
}

extern "C" KIV_EXPORT void *typedcall_new(kiv_method fn, kiv_symbol *s, kiv_atom_long count,
                                          const kiv_atom *av)
{
#if KIV_TYPEDCALL_REGISTER_SHAPES
    Split a;
    if (!split(s, count, av, a))
        return nullptr;
    if (count <= 4) {
        using shape = void *(*)(intptr_t, intptr_t, intptr_t, intptr_t, double, double, double, double);
        return fn_as<shape>(fn)(a.w[0], a.w[1], a.w[2], a.w[3], a.d[0], a.d[1], a.d[2], a.d[3]);
    }
    using shape8 = void *(*)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);
    return fn_as<shape8>(fn)(a.w[0], a.w[1], a.w[2], a.w[3], a.w[4], a.w[5], a.w[6], a.w[7]);
#else
    if (!accept(s, count, av))
        return nullptr;
    return call_ffi(fn, false, nullptr, count, av);
#endif
}

extern "C" KIV_EXPORT void *typedcall_object_ffi(kiv_method fn, void *x, kiv_symbol *s, kiv_atom_long count,
                                                 const kiv_atom *av)
{
    if (!accept(s, count, av))
        return nullptr;
    return call_ffi(fn, true, x, count, av);
}

extern "C" KIV_EXPORT void *typedcall_new_ffi(kiv_method fn, kiv_symbol *s, kiv_atom_long count,
                                              const kiv_atom *av)
{
    if (!accept(s, count, av))
        return nullptr;
    return call_ffi(fn, false, nullptr, count, av);
}
