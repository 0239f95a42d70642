// Atoms: the tagged values every message carries.
//
// Text forms write into per-thread buffers of 32768 bytes, one per function, made
// on first use; a call overwrites only its own function's buffer on its own thread.
// Numbers are always formatted and parsed in the "C" locale.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_readatom.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/symbols/cformat.h"
#include "kernel/objects/objlive.h"
#include "kernel/symbols/string_seam.h"
#include "kernel/symbols/wellknown.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

constexpr size_t kTextSize = 32768;

// kBufCount sizes the array in text_buffer. A new text function needs its own entry before it, or
// it would overwrite another function's result.
enum TextBuffer { kBufString, kBufByType, kBufWord, kBufCount };

// The calling thread's buffer of kTextSize bytes, or null when memory fails.
char *text_buffer(TextBuffer which)
{
    // The buffers are freed when the thread ends, so a returned text must not outlive its thread.
    // After a failed allocation the slot stays null and the next call tries again.
    thread_local std::unique_ptr<char[]> bufs[kBufCount];
    std::unique_ptr<char[]> &b = bufs[which];
    if (!b)
        b.reset(new (std::nothrow) char[kTextSize]);
    return b.get();
}

kiv_symbol *empty_sym()
{
    return kiv_s_empty;
}

const char *sym_text(const kiv_symbol *s)
{
    return (s && s->name) ? s->name : "";
}

// The class name shown for an object atom: "NULL" for a null pointer.
const char *object_text(void *o)
{
    if (!o)
        return "NULL";
    return sym_text(object_classname(o));
}

// Float truncated toward zero to 32 bits; outside that range (or NaN) the
// lowest 32-bit value, by an explicit test rather than an undefined cast.
kiv_atom_long float_to_long32(double f)
{
    // Written as a negated range so that NaN, which fails every comparison, lands here too. The
    // bounds lie one past the 32-bit range because truncation comes afterwards: -2147483648.9
    // still gives -2147483648.
    if (!(f > -2147483649.0 && f < 2147483648.0))
        return INT32_MIN;
    return static_cast<kiv_atom_long>(static_cast<int32_t>(f));
}

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// "%lld" as scanf reads it: blanks, a sign, decimal digits (saturating).
bool parse_lld(const char *s, kiv_atom_long *out)
{
    while (is_space(*s))
        s++;
    bool neg = false;
    if (*s == '+' || *s == '-')
        neg = *s++ == '-';
    if (*s < '0' || *s > '9')
        return false;
    uint64_t v = 0;
    // A negative number may be one larger in magnitude than a positive one, so
    // "-9223372036854775808" is read exactly.
    const uint64_t limit = neg ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    for (; *s >= '0' && *s <= '9'; s++) {
        unsigned d = unsigned(*s - '0');
        // Tests for overflow before multiplying. Once v has reached the limit every further digit
        // keeps it there, while the loop still runs past the remaining digits.
        if (v > (limit - d) / 10)
            v = limit;
        else
            v = v * 10 + d;
    }
    // The lowest value has no positive counterpart to negate, so it is written out directly.
    if (neg)
        *out = v == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -static_cast<kiv_atom_long>(v);
    else
        *out = static_cast<kiv_atom_long>(v);
    // What follows the digits is ignored: "12abc" succeeds with 12.
    return true;
}

bool atom_isclass(const kiv_atom *a, kiv_symbol *classname)
{
    if (!a || a->type != KIV_A_OBJ || !a->w.o)
        return false;
    kiv_class *c = objlive_class(a->w.o); // (object_class's answer, inline)
    return c && c->c_sym == classname;
}

kiv_atom *new_atoms(kiv_atom_long n)
{
    // The upper bound keeps the byte count from overflowing. The block comes back cleared, belongs
    // to the caller and is freed with sysmem_freeptr.
    if (n < 1 || n > INT64_MAX / kiv_atom_long(sizeof(kiv_atom)))
        return nullptr;
    return static_cast<kiv_atom *>(sysmem_newptrclear(n * kiv_atom_long(sizeof(kiv_atom))));
}

} // namespace

// ---- setters ----

extern "C" KIV_EXPORT kiv_err atom_setlong(kiv_atom *a, kiv_atom_long b)
{
    if (!a)
        return KIV_ERR_INVALID_PTR;
    a->type = KIV_A_LONG;
    a->w.l = b;
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err atom_setfloat(kiv_atom *a, double b)
{
    if (!a)
        return KIV_ERR_INVALID_PTR;
    a->type = KIV_A_FLOAT;
    a->w.f = b;
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err atom_setsym(kiv_atom *a, kiv_symbol *s)
{
    if (!a)
        return KIV_ERR_INVALID_PTR;
    a->type = KIV_A_SYM;
    // A null symbol is stored as given; atom_getsym and the text forms later read it as empty.
    a->w.s = s;
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err atom_setobj(kiv_atom *a, void *o)
{
    if (!a)
        return KIV_ERR_INVALID_PTR;
    a->type = KIV_A_OBJ;
    // Only the pointer is stored: no reference is taken, and an object the atom held before is not
    // released.
    a->w.o = static_cast<kiv_object *>(o);
    return KIV_ERR_NONE;
}

// ---- getters ----

extern "C" KIV_EXPORT int atom_gettype(const kiv_atom *a)
{
    return a ? int(a->type) : int(KIV_A_END);
}

extern "C" KIV_EXPORT kiv_atom_long atom_getlong(const kiv_atom *a)
{
    if (!a)
        return 0;
    switch (a->type) {
    case KIV_A_LONG:
        return a->w.l;
    case KIV_A_FLOAT:
        // Floats are held to 32 bits although the result is wider: the float 3000000000.0 gives
        // -2147483648, while a long atom of 3000000000 comes back whole.
        return float_to_long32(a->w.f);
    case KIV_A_SYM: {
        const char *t = sym_text(a->w.s);
        kiv_atom_long v = 0;
        if (parse_lld(t, &v))
            return v;
        post_warning("%s: bad number", t);
        return 0;
    }
    default:
        return 0;
    }
}

extern "C" KIV_EXPORT double atom_getfloat(const kiv_atom *a)
{
    if (!a)
        return 0.0;
    switch (a->type) {
    case KIV_A_FLOAT:
        return a->w.f;
    case KIV_A_LONG:
        return static_cast<double>(a->w.l);
    case KIV_A_SYM: {
        const char *t = sym_text(a->w.s);
        char *end = nullptr;
        // Symbols are read in single precision, so "0.1" comes back as about 0.10000000149, not as
        // the nearest double. If end has not moved past t, no number was found.
        float f = kiv_strtof_c(t, &end);
        if (end && end != t)
            return static_cast<double>(f);
        post_warning("%s: bad number", t);
        return 0.0;
    }
    default:
        return 0.0;
    }
}

extern "C" KIV_EXPORT kiv_symbol *atom_getsym(const kiv_atom *a)
{
    if (!a)
        return empty_sym();
    if (a->type == KIV_A_SYM)
        return a->w.s ? a->w.s : empty_sym();
    // A string object's text is turned into a symbol; if it has no text the result is the empty
    // symbol, so callers never get null from here.
    if (atomisstring(a)) {
        const char *t = kiv_string_text(a->w.o);
        return t ? gensym(t) : empty_sym();
    }
    return empty_sym();
}

extern "C" KIV_EXPORT void *atom_getobj(const kiv_atom *a)
{
    return (a && a->type == KIV_A_OBJ) ? static_cast<void *>(a->w.o) : nullptr;
}

extern "C" KIV_EXPORT int atom_getcharfix(const kiv_atom *a)
{
    if (!a)
        return 0;
    // Longs are taken as 0 to 255 already and only clamped (300 gives 255), while floats are
    // scaled from 0.0 to 1.0: 0.5 becomes 127.5 and then 127.
    if (a->type == KIV_A_LONG)
        return a->w.l < 0 ? 0 : a->w.l > 255 ? 255 : int(a->w.l);
    if (a->type == KIV_A_FLOAT) {
        double v = a->w.f * 255.0;
        // The negated test also sends NaN to 0, before the cast to int.
        if (!(v > 0.0))
            return 0;
        return v >= 255.0 ? 255 : int(v);
    }
    return 0;
}

namespace {

bool arg_ok(const void *out, kiv_atom_long idx, kiv_atom_long ac, const kiv_atom *av)
{
    // idx counts from 0. When this fails the atom_arg_ functions leave the output untouched, so a
    // default the caller stored there beforehand survives.
    return out && av && ac > 0 && idx >= 0 && idx < ac;
}

} // namespace

extern "C" KIV_EXPORT kiv_err atom_arg_getlong(kiv_atom_long *c, kiv_atom_long idx, kiv_atom_long ac,
                                               const kiv_atom *av)
{
    // Only the position is checked, not the type: an object atom within range succeeds and writes
    // 0.
    if (!arg_ok(c, idx, ac, av))
        return KIV_ERR_GENERIC;
    *c = atom_getlong(av + idx);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err atom_arg_getdouble(double *c, kiv_atom_long idx, kiv_atom_long ac,
                                                 const kiv_atom *av)
{
    if (!arg_ok(c, idx, ac, av))
        return KIV_ERR_GENERIC;
    *c = atom_getfloat(av + idx);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err atom_arg_getfloat(float *c, kiv_atom_long idx, kiv_atom_long ac,
                                                const kiv_atom *av)
{
    if (!arg_ok(c, idx, ac, av))
        return KIV_ERR_GENERIC;
    *c = static_cast<float>(atom_getfloat(av + idx));
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err atom_arg_getsym(kiv_symbol **c, kiv_atom_long idx, kiv_atom_long ac,
                                              const kiv_atom *av)
{
    if (!arg_ok(c, idx, ac, av))
        return KIV_ERR_GENERIC;
    *c = atom_getsym(av + idx);
    return KIV_ERR_NONE;
}

// ---- type tests ----

extern "C" KIV_EXPORT int atomisstring(const kiv_atom *a)
{
    static kiv_symbol *const name = gensym("string");
    return atom_isclass(a, name);
}

extern "C" KIV_EXPORT int atomisdictionary(const kiv_atom *a)
{
    static kiv_symbol *const name = gensym("dictionary");
    // (a dictionary's entries lie past its header: asked for with it)
    if (a && a->type == KIV_A_OBJ && a->w.o)
        objlive_prefetch_body(a->w.o);
    return atom_isclass(a, name);
}

extern "C" KIV_EXPORT int atomisatomarray(const kiv_atom *a)
{
    static kiv_symbol *const name = gensym("atomarray");
    return atom_isclass(a, name);
}

namespace {

bool long_equals_float(kiv_atom_long l, double f)
{
    if (!std::isfinite(f))
        return false;
    double t = std::trunc(f);
    // Keeps the cast below defined. The upper bound is exclusive because 2 to the 63rd is itself a
    // double but does not fit a 64-bit integer.
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0))
        return false;
    // The float is truncated, not rounded, so the tolerance works in one direction: 3 equals
    // 3.0005, but not 2.9995, which truncates to 2.
    return static_cast<kiv_atom_long>(t) == l && std::fabs(f - t) < 0.001;
}

} // namespace

extern "C" KIV_EXPORT int atom_equals(const kiv_atom *a, const kiv_atom *b)
{
    if (!a || !b)
        return 0;
    // Symbols are compared by pointer, not by text.
    if (a->type == KIV_A_SYM && b->type == KIV_A_SYM)
        return a->w.s == b->w.s;
    if (a->type == KIV_A_LONG && b->type == KIV_A_LONG)
        return a->w.l == b->w.l;
    // Two floats must match exactly, without the tolerance used against longs; a NaN equals
    // nothing, not even itself.
    if (a->type == KIV_A_FLOAT && b->type == KIV_A_FLOAT)
        return a->w.f == b->w.f;
    if (a->type == KIV_A_LONG && b->type == KIV_A_FLOAT)
        return long_equals_float(a->w.l, b->w.f);
    if (a->type == KIV_A_FLOAT && b->type == KIV_A_LONG)
        return long_equals_float(b->w.l, a->w.f);
    // Other pairs are unequal, including two atoms that hold the same object.
    return 0;
}

// ---- temporary arrays ----

extern "C" KIV_EXPORT kiv_err atom_alloc(kiv_atom_long *ac, kiv_atom **av, char *alloc)
{
    if (!ac || !av)
        return KIV_ERR_INVALID_PTR;
    // *ac and *av are read before they are written, so the caller must set them first: to its own
    // array and count, or to zero and null to get a new one. *alloc then tells whether the caller
    // has to free *av.
    if (*ac > 0 && *av) {
        if (alloc)
            *alloc = 0;
        return KIV_ERR_NONE;
    }
    kiv_atom *p = new_atoms(1);
    if (!p)
        return KIV_ERR_OUT_OF_MEM;
    *av = p;
    *ac = 1;
    if (alloc)
        *alloc = 1;
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err atom_alloc_array(kiv_atom_long n, kiv_atom_long *ac, kiv_atom **av, char *alloc)
{
    if (!ac || !av || n < 1)
        return KIV_ERR_INVALID_PTR;
    if (*ac > 0 && *av) {
        // The caller's array is never replaced by a larger one. When it is too small the call
        // fails and leaves *ac, *av and *alloc unchanged.
        if (*ac < n)
            return KIV_ERR_GENERIC;
        *ac = n;
        if (alloc)
            *alloc = 0;
        return KIV_ERR_NONE;
    }
    kiv_atom *p = new_atoms(n);
    if (!p)
        return KIV_ERR_OUT_OF_MEM;
    *av = p;
    *ac = n;
    if (alloc)
        *alloc = 1;
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err atoms_copy_alloc(kiv_atom_long n, const kiv_atom *src, kiv_atom_long *ac, kiv_atom **av)
{
    if (!ac || !av || n < 0 || (n > 0 && !src))
        return KIV_ERR_GENERIC;
    if (*ac > 0 && *av) {
        // A short array takes what fits and the call still succeeds: with n at 5 and *ac at 3,
        // three atoms are copied and *ac stays 3. Callers that need them all must compare *ac with
        // n.
        kiv_atom_long m = n < *ac ? n : *ac;
        if (m > 0)
            std::memmove(*av, src, size_t(m) * sizeof(kiv_atom));
        *ac = m;
        return KIV_ERR_NONE;
    }
    // No array is made for zero atoms, and *av keeps the value it came in with.
    if (n == 0) {
        *ac = 0;
        return KIV_ERR_NONE;
    }
    // Nothing reports that this block is new. The caller has to know from what it passed in
    // whether to free it.
    kiv_atom *p = new_atoms(n);
    if (!p)
        return KIV_ERR_GENERIC;
    std::memcpy(p, src, size_t(n) * sizeof(kiv_atom));
    *av = p;
    *ac = n;
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_atom *atom_dynamic_start(const kiv_atom *static_array, kiv_atom_long static_count,
                                                   kiv_atom_long needed)
{
    // Returns the caller's own array when it is large enough, otherwise a cleared one; the static
    // atoms are not copied over. The result is null when memory fails.
    if (needed >= 1 && needed > static_count)
        return new_atoms(needed);
    return const_cast<kiv_atom *>(static_array);
}

extern "C" KIV_EXPORT void atom_dynamic_end(const kiv_atom *static_array, kiv_atom *request_array)
{
    // Needs the same static_array that was given to atom_dynamic_start, since comparing the two
    // pointers is how a borrowed array is told from an allocated one.
    if (request_array && request_array != static_array)
        sysmem_freeptr(request_array);
}

// ---- text forms ----

extern "C" KIV_EXPORT const char *atom_string(const kiv_atom *a)
{
    // Number and dollar texts last until this thread's next call, so two of them in one printf
    // would show the same text. Plain symbols return the symbol's own name, so the result must not
    // be written to.
    char *buf = text_buffer(kBufString);
    if (!buf)
        return "";
    int type = a ? int(a->type) : int(KIV_A_END);
    switch (type) {
    case KIV_A_SEMI:
        return ";";
    case KIV_A_COMMA:
        return ",";
    case KIV_A_SYM:
        return sym_text(a->w.s);
    case KIV_A_OBJ:
        return object_text(a->w.o);
    case KIV_A_LONG:
        kiv_snprintf_c(buf, kTextSize, "%lld", static_cast<long long>(a->w.l));
        return buf;
    case KIV_A_FLOAT:
        kiv_snprintf_c(buf, kTextSize, "%.2f", a->w.f);
        return buf;
    case KIV_A_DOLLAR:
        kiv_snprintf_c(buf, kTextSize, "$%lld", static_cast<long long>(a->w.l));
        return buf;
    case KIV_A_DOLLSYM:
        kiv_snprintf_c(buf, kTextSize, "$%s", sym_text(a->w.s));
        return buf;
    case KIV_A_END:
        return "(end)";
    default:
        return "?";
    }
}

extern "C" KIV_EXPORT const char *atom_text_bytype(int type, const void *value)
{
    char *buf = text_buffer(kBufByType);
    if (!buf)
        return "";
    // These three carry no value, so they are answered before value is checked for null.
    switch (type) {
    case KIV_A_SEMI:
        return ";";
    case KIV_A_COMMA:
        return ",";
    case KIV_A_END:
        return "(end)";
    default:
        break;
    }
    if (!value)
        return "?";
    switch (type) {
    case KIV_A_SYM:
        // value points at the field itself, so for a symbol or an object it is a pointer to a
        // pointer.
        return sym_text(*static_cast<kiv_symbol *const *>(value));
    case KIV_A_OBJ:
        return object_text(*static_cast<void *const *>(value));
    case KIV_A_LONG:
        kiv_snprintf_c(buf, kTextSize, "%lld", static_cast<long long>(*static_cast<const kiv_atom_long *>(value)));
        return buf;
    case KIV_A_DOLLAR:
        kiv_snprintf_c(buf, kTextSize, "$%lld", static_cast<long long>(*static_cast<const kiv_atom_long *>(value)));
        return buf;
    case KIV_A_DOLLSYM:
        kiv_snprintf_c(buf, kTextSize, "$%s", sym_text(*static_cast<kiv_symbol *const *>(value)));
        return buf;
    default:
        return "?";
    }
}

extern "C" KIV_EXPORT size_t postatom_imp_sized(const kiv_atom *a, char *text, size_t size)
{
    if (!text || size == 0)
        return 0;
    // The atom is appended, so text must hold a terminated string before the first call. If no
    // terminator is found within size, the text is cut to size - 1 and nothing is added.
    size_t len = strnlen(text, size);
    if (len >= size) {
        text[size - 1] = '\0';
        return size - 1;
    }
    if (!a)
        return len;
    char *at = text + len;
    size_t room = size - len;
    int n = 0;
    switch (a->type) {
    case KIV_A_SYM:
        n = kiv_snprintf_c(at, room, "%s ", sym_text(a->w.s));
        break;
    case KIV_A_OBJ:
        n = kiv_snprintf_c(at, room, "%s ", object_text(a->w.o));
        break;
    case KIV_A_LONG:
        n = kiv_snprintf_c(at, room, "%lld ", static_cast<long long>(a->w.l));
        break;
    case KIV_A_FLOAT:
        n = kiv_snprintf_c(at, room, "%f ", a->w.f);
        break;
    case KIV_A_DOLLAR:
        n = kiv_snprintf_c(at, room, "$%lld ", static_cast<long long>(a->w.l));
        break;
    case KIV_A_DOLLSYM:
        n = kiv_snprintf_c(at, room, "$%s", sym_text(a->w.s));
        break;
    default:
        break;
    }
    if (n < 0)
        n = 0;
    // kiv_snprintf_c reports the length it wanted, not what it wrote. With size 8, "abc" in the
    // buffer and the long 12345, room is 5 and "12345 " wants 6, so the buffer ends as "abc1234"
    // and the result is 7.
    return size_t(n) < room ? len + size_t(n) : size - 1;
}

extern "C" KIV_EXPORT kiv_atom_long atoms_totext_sized(char *text, size_t size, kiv_atom_long ac, const kiv_atom *av)
{
    if (!text || size == 0)
        return 0;
    // postatom_imp_sized appends to what it finds, so leftover text has to be cleared first. This
    // also leaves an empty string when there are no atoms.
    text[0] = '\0';
    size_t len = 0;
    for (kiv_atom_long i = 0; av && i < ac; i++)
        len = postatom_imp_sized(av + i, text, size);
    // Removes the separator left after the last atom: 1 and foo build "1 foo " and end as "1 foo",
    // length 5.
    if (len > 0 && text[len - 1] == ' ')
        text[--len] = '\0';
    return kiv_atom_long(len);
}

extern "C" KIV_EXPORT kiv_atom_long atoms_fromtext_sized(const char *text, kiv_atom_long max, kiv_atom_long *ac,
                                                         kiv_atom *av)
{
    kiv_atom_long count = 0;
    char *word = text_buffer(kBufWord);
    if (text && word && av) {
        const kiv_atom_long len = kiv_atom_long(std::strlen(text));
        // Read once, so the whole text goes through the same reader even if the setting changes
        // meanwhile.
        const bool legacy = readatom_getlegacy() != 0;
        kiv_atom_long pos = 0;
        while (count < max) {
            // The reader moves pos past what it consumed and uses word as scratch space. Each atom
            // is written straight into av, which must have room for max of them.
            int got = legacy ? readatom_legacy(word, text, &pos, len, av + count, 0)
                             : readatom_flags(word, text, &pos, len, av + count, 0);
            if (!got)
                break;
            count++;
        }
    }
    // Written on every path, so the caller sees 0 when the text, av or the scratch buffer is
    // missing.
    if (ac)
        *ac = count;
    return count;
}

// The forms without a size: the caller's buffer must hold the result.
constexpr size_t kUnbounded = size_t(PTRDIFF_MAX);

extern "C" KIV_EXPORT size_t postatom_imp(const kiv_atom *a, char *text)
{
    return postatom_imp_sized(a, text, kUnbounded);
}

extern "C" KIV_EXPORT kiv_atom_long atoms_totext(char *text, kiv_atom_long ac, const kiv_atom *av)
{
    return atoms_totext_sized(text, kUnbounded, ac, av);
}

extern "C" KIV_EXPORT kiv_atom_long atoms_fromtext(const char *text, kiv_atom_long *ac, kiv_atom *av)
{
    // The limit is only the largest count whose size in bytes can be expressed, so in practice av
    // must have room for every atom in the text.
    return atoms_fromtext_sized(text, kiv_atom_long(PTRDIFF_MAX / kiv_atom_long(sizeof(kiv_atom))), ac, av);
}

// ---- argument substitution ----

namespace {

// The text that stands for argument d: its atom_string text, "#d" when
// unresolved placeholders are kept, else "0".
std::string arg_text(kiv_atom_long d, kiv_atom_long argc, const kiv_atom *argv, bool keep)
{
    // Arguments count from 0. The text is copied into the returned string at once, so a later
    // atom_string call can't change it. A float argument is shortened to two decimals here:
    // 3.14159 becomes "3.14".
    if (argv && d >= 0 && d < argc)
        return atom_string(argv + d);
    if (keep)
        return "#" + std::to_string(d);
    return "0";
}

// The atom for a lone placeholder d.
void set_arg_atom(kiv_atom *a, kiv_atom_long d, kiv_atom_long argc, const kiv_atom *argv, bool keep)
{
    // The whole atom is copied, so the argument keeps its type and a float its full precision,
    // unlike in arg_text.
    if (argv && d >= 0 && d < argc)
        *a = argv[d];
    else if (keep)
        atom_setsym(a, gensym(("#" + std::to_string(d)).c_str()));
    else
        atom_setlong(a, 0);
}

std::string cut(std::string s)
{
    // Holds a substituted text to 32767 bytes, counted in bytes and not in characters.
    if (s.size() > kTextSize - 1)
        s.resize(kTextSize - 1);
    return s;
}

} // namespace

namespace {

// Returns 1 when the atom was replaced and 0 when it was left alone. In text a placeholder is one
// digit at the very start: "#12" means argument 1 followed by "2", and "a#1" is not touched.
int substitute(kiv_atom *a, kiv_atom_long argc, const kiv_atom *argv, char marker, int keep_unresolved,
               int keep_string)
{
    const bool keep = keep_unresolved != 0;

    if (marker == '$' && a->type == KIV_A_DOLLAR) {
        set_arg_atom(a, a->w.l, argc, argv, keep);
        return 1;
    }
    // This type's text is stored without its "$", so the digit comes first: "1-in" with foo as
    // argument 1 becomes the symbol "foo-in".
    if (marker == '$' && a->type == KIV_A_DOLLSYM) {
        const char *t = sym_text(a->w.s);
        if (t[0] < '0' || t[0] > '9')
            return 0;
        atom_setsym(a, gensym(cut(arg_text(t[0] - '0', argc, argv, keep) + (t + 1)).c_str()));
        return 1;
    }

    const bool is_string = atomisstring(a) != 0;
    const char *t = nullptr;
    if (a->type == KIV_A_SYM && a->w.s)
        t = sym_text(a->w.s);
    else if (is_string)
        t = kiv_string_text(a->w.o);
    if (!t || t[0] != marker || t[1] < '0' || t[1] > '9')
        return 0;

    const kiv_atom_long d = t[1] - '0';
    // Remembered now because the atom is overwritten below, and t may still point into this
    // object's text.
    void *old_string = is_string ? static_cast<void *>(a->w.o) : nullptr;
    // A placeholder standing alone becomes a copy of the argument, so "#1" can turn into a number
    // or an object. With more text after it the result is always text.
    if (t[2] == '\0') {
        set_arg_atom(a, d, argc, argv, keep);
    } else {
        std::string text = cut(arg_text(d, argc, argv, keep) + (t + 2));
        // A string atom stays a string if a new one can be made, and otherwise becomes a symbol
        // with the same text.
        void *fresh = is_string ? kiv_string_make(text.c_str()) : nullptr;
        if (fresh)
            atom_setobj(a, fresh);
        else
            atom_setsym(a, gensym(text.c_str()));
    }
    // Released last, since the text after the placeholder was read from it. With keep_string set
    // it stays alive and remains the caller's to release.
    if (old_string && !keep_string)
        kiv_string_release(old_string);
    return 1;
}

} // namespace

extern "C" KIV_EXPORT int atom_substitute_arg(kiv_atom *a, kiv_atom_long argc, const kiv_atom *argv, char marker,
                                              int keep_unresolved, int keep_string)
{
    if (!a)
        return 0;
    // No exception may leave through the C interface. The new text is complete before substitute
    // writes to the atom, which is why a failure leaves it unchanged; keep that order.
    try {
        return substitute(a, argc, argv, marker, keep_unresolved, keep_string);
    } catch (...) {
        return 0; // no memory for the text: the atom is left as it was
    }
}
