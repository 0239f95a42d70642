// The atom text readers and the float-digit helpers.
//
// A reader call scans one word of text[*pos .. len), never past len and never
// past a NUL, and keeps at most KIV_READATOM_WORDSIZE - 1 characters of it in
// the caller's word buffer. Numbers are converted in the "C" locale.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_readatom.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "kernel/symbols/readatom_private.h"

#include <array>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace {

std::atomic<int> g_legacy{0};

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_hex(char c)
{
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// One or more digits from i to n, nothing else.
bool digits_to_end(const char *w, size_t i, size_t n)
{
    if (i == n)
        return false;
    for (; i < n; i++)
        if (!is_digit(w[i]))
            return false;
    return true;
}

// [-]digits, nothing else.
bool is_decimal(const char *w, size_t n)
{
    return digits_to_end(w, (n > 0 && w[0] == '-') ? 1 : 0, n);
}

// 0x + hexadecimal digits, nothing else.
bool is_hexnumber(const char *w, size_t n)
{
    if (n < 3 || w[0] != '0' || w[1] != 'x')
        return false;
    for (size_t i = 2; i < n; i++)
        if (!is_hex(w[i]))
            return false;
    return true;
}

// [-]digits with exactly one point and at least one digit; with `exponent`
// also [-]digits[.digits]e[+-]digits.
bool is_floatnumber(const char *w, size_t n, bool exponent)
{
    size_t i = (n > 0 && w[0] == '-') ? 1 : 0;
    size_t digits = 0, points = 0;
    for (; i < n; i++) {
        if (is_digit(w[i]))
            digits++;
        else if (w[i] == '.')
            points++;
        else
            break;
    }
    if (digits == 0 || points > 1)
        return false;
    if (i == n)
        return points == 1;
    if (!exponent || (w[i] != 'e' && w[i] != 'E'))
        return false;
    i++;
    if (i < n && (w[i] == '+' || w[i] == '-'))
        i++;
    return digits_to_end(w, i, n);
}

// "%lld": saturates at the 64-bit range.
kiv_atom_long decimal_value(const char *w, size_t n)
{
    int64_t v = 0;
    auto r = std::from_chars(w, w + n, v, 10);
    if (r.ec == std::errc::result_out_of_range)
        return w[0] == '-' ? INT64_MIN : INT64_MAX;
    return v;
}

// "%llx": read as unsigned 64 bits (saturating), kept as the same bits.
kiv_atom_long hex_value(const char *w, size_t n)
{
    uint64_t v = 0;
    auto r = std::from_chars(w + 2, w + n, v, 16);
    if (r.ec == std::errc::result_out_of_range)
        v = UINT64_MAX;
    return static_cast<kiv_atom_long>(v);
}

// The atom of an unquoted word of n characters that is no argument, when it
// reads as a number (true). A float is read from room, which holds the word
// and its NUL when the word is elsewhere.
bool word_number(const char *w, size_t n, kiv_atom *ap, bool legacy, char *room)
{
    if (is_decimal(w, n)) {
        atom_setlong(ap, decimal_value(w, n));
    } else if (is_hexnumber(w, n)) {
        atom_setlong(ap, hex_value(w, n));
    } else if (is_floatnumber(w, n, legacy)) {
        if (w != room) {
            std::memcpy(room, w, n);
            room[n] = '\0';
        }
        atom_setfloat(ap, kiv_strtod_c(room, nullptr));
    } else {
        return false;
    }
    return true;
}

// gensym of the n characters at w (a word of no NUL), answered from the
// symbols reads made lately (symbols live as long as the process, so any
// thread may take one another kept). Names the context numbering rewrites
// are always asked for.
std::atomic<kiv_symbol *> g_seen[64];

kiv_symbol *word_symbol(const char *w, size_t n)
{
    if (n >= 3 && w[0] == '-' && w[1] == '-' && w[2] == '-')
        return kiv::symtab::gensym_len(w, n);
    std::atomic<kiv_symbol *> &e =
        g_seen[(n * 7 + static_cast<unsigned char>(w[0]) * 31 + static_cast<unsigned char>(w[n - 1])) & 63];
    // (strncmp stops at the name's end; a name that matches all n bytes has
    // at least n, so its byte n is there)
    if (kiv_symbol *s = e.load(std::memory_order_acquire);
        s && std::strncmp(s->name, w, n) == 0 && s->name[n] == '\0')
        return s;
    kiv_symbol *s = kiv::symtab::gensym_len(w, n);
    if (s && s->name)
        e.store(s, std::memory_order_release);
    return s;
}

int read_atom(char *word, const char *text, kiv_atom_long *pos, kiv_atom_long len, kiv_atom *ap, int flags,
              bool legacy)
{
    if (!word || !text || !pos || !ap)
        return 0;
    const bool nosemi = (flags & KIV_READATOM_NOSEMI) != 0;
    const bool nocomma = (flags & KIV_READATOM_NOCOMMA) != 0;
    kiv_atom_long i = *pos < 0 ? 0 : *pos;
    auto at_end = [&](kiv_atom_long k) { return k >= len || text[k] == '\0'; };

    while (!at_end(i) && is_space(text[i]))
        i++;
    if (at_end(i)) {
        *pos = i;
        return 0;
    }
    if ((text[i] == ';' && !nosemi) || (text[i] == ',' && !nocomma)) {
        ap->type = text[i] == ';' ? KIV_A_SEMI : KIV_A_COMMA;
        ap->w.l = 0;
        *pos = i + 1;
        return 1;
    }

    size_t n = 0;
    bool quoted = false, inquote = false, escaped_first = false;
    auto append = [&](char c) {
        if (n < KIV_READATOM_WORDSIZE - 1)
            word[n++] = c;
    };
    while (!at_end(i)) {
        char c = text[i];
        if (!inquote && (is_space(c) || (c == ';' && !nosemi) || (c == ',' && !nocomma)))
            break;
        i++;
        if (c == '\\') {
            if (at_end(i))
                break;
            if (n == 0)
                escaped_first = true;
            append(text[i++]);
        } else if (c == '"') {
            quoted = true;
            inquote = !inquote;
        } else {
            append(c);
        }
    }
    word[n] = '\0';
    *pos = i;

    if (quoted) {
        atom_setsym(ap, gensym(word));
        return 1;
    }
    if (n == 0)
        return 0; // a lone backslash at the end
    // An escaped "$" is literal text, never an argument.
    if (word[0] == '$' && !escaped_first && n >= 2 && is_digit(word[1])) {
        if (n == 2) {
            ap->type = KIV_A_DOLLAR;
            ap->w.l = word[1] - '0';
            return 1;
        }
        if (word[2] < '1' || word[2] > '9') {
            ap->type = KIV_A_DOLLSYM;
            ap->w.s = gensym(word + 1);
            return 1;
        }
    }
    if (!word_number(word, n, ap, legacy, word))
        atom_setsym(ap, gensym(word));
    return 1;
}

} // namespace

namespace {

// What a character is to a word read without flags: part of it, its end
// (NUL, a blank, ";" or ","), or a quote or backslash the reader resolves.
constexpr unsigned char kEnds = 1, kQuoting = 2;
constexpr auto kWordChar = [] {
    std::array<unsigned char, 256> t{};
    for (const char c : {'\0', ' ', '\t', '\n', '\v', '\f', '\r', ';', ','})
        t[static_cast<unsigned char>(c)] = kEnds;
    t[static_cast<unsigned char>('"')] = t[static_cast<unsigned char>('\\')] = kQuoting;
    return t;
}();

// word_number of a plain word: a word that starts with no digit, "-" or "."
// is no number, and [-]digits of at most 18 digits are read here.
inline bool plain_number(const char *w, size_t n, kiv_atom *ap, bool legacy, char *room)
{
    const char c = w[0];
    if (!is_digit(c) && c != '-' && c != '.')
        return false;
    const size_t first = c == '-' ? 1 : 0;
    if (n > first && n - first <= 18) {
        int64_t v = 0;
        size_t i = first;
        for (; i < n && is_digit(w[i]); i++)
            v = v * 10 + (w[i] - '0');
        if (i == n) {
            ap->type = KIV_A_LONG;
            ap->w.l = first ? -v : v;
            return true;
        }
    }
    return word_number(w, n, ap, legacy, room);
}

} // namespace

bool readatom_each(char *word, const char *text, kiv_atom_long len, bool legacy,
                   bool (*put)(void *, const kiv_atom &), void *to)
{
    if (!word || !text)
        return true;
    kiv_atom_long pos = 0;
    kiv_atom a;
    for (;;) {
        kiv_atom_long i = pos;
        while (i < len && text[i] && is_space(text[i]))
            i++;
        if (i >= len || !text[i])
            return true;
        // a word of plain characters that fits the word room is taken as it
        // stands; any other word, and "," and ";", go through the reader
        kiv_atom_long e = i;
        unsigned char seen = text[i] == '$' ? kQuoting : 0;
        for (; e < len; e++) {
            const unsigned char k = kWordChar[static_cast<unsigned char>(text[e])];
            if (k == kEnds)
                break;
            seen |= k;
        }
        const bool plain = seen == 0;
        const size_t n = size_t(e - i);
        if (plain && n > 0 && n < KIV_READATOM_WORDSIZE - 1) {
            pos = e;
            if (!plain_number(text + i, n, &a, legacy, word)) {
                a.type = KIV_A_SYM;
                a.w.s = word_symbol(text + i, n);
            }
        } else {
            pos = i;
            if (!read_atom(word, text, &pos, len, &a, 0, legacy))
                return true;
        }
        if (!put(to, a))
            return false;
    }
}

bool readatom_is_number(const char *w, size_t n)
{
    return is_decimal(w, n) || is_hexnumber(w, n) || is_floatnumber(w, n, true);
}

extern "C" KIV_EXPORT int readatom_flags(char *word, const char *text, kiv_atom_long *pos, kiv_atom_long len,
                                         kiv_atom *ap, int flags)
{
    return read_atom(word, text, pos, len, ap, flags, false);
}

extern "C" KIV_EXPORT int readatom_legacy(char *word, const char *text, kiv_atom_long *pos, kiv_atom_long len,
                                          kiv_atom *ap, int flags)
{
    return read_atom(word, text, pos, len, ap, flags, true);
}

extern "C" KIV_EXPORT int readatom_setlegacy(int on)
{
    return g_legacy.exchange(on ? 1 : 0);
}

extern "C" KIV_EXPORT int readatom_getlegacy(void)
{
    return g_legacy.load();
}

extern "C" KIV_EXPORT int readatom(char *word, const char **text, kiv_atom_long *pos, kiv_atom_long end, kiv_atom *ap)
{
    if (!text)
        return 0;
    return read_atom(word, *text, pos, end, ap, 0, g_legacy.load() != 0);
}

// ---- float digits ----

extern "C" KIV_EXPORT int float_text_roundartefact(char *d)
{
    if (!d || strnlen(d, 5) < 5)
        return 0;
    if (d[1] == '9' && d[2] == '9') {
        if (d[0] == '9') {
            d[0] = '0';
            d[1] = '\0';
            return 1;
        }
        d[0] = is_digit(d[0]) ? char(d[0] + 1) : d[0];
        d[1] = '\0';
        return 0;
    }
    if (d[2] == '9' && (d[3] == '8' || d[3] == '9')) {
        // d[1] is not '9' here, so there is no carry
        if (is_digit(d[1]))
            d[1] = char(d[1] + 1);
        d[2] = '\0';
        return 0;
    }
    if ((d[1] == '0' && d[2] == '0') || (d[2] == '0' && d[3] == '0')) {
        if (d[1] != '0')
            d[2] = '\0';
        else if (d[0] != '0')
            d[1] = '\0';
        else
            d[0] = '\0';
    }
    return 0;
}

extern "C" KIV_EXPORT kiv_err float_text_incrementint_sized(char *text, size_t size, int sign)
{
    (void)sign; // the magnitude grows the same way for either sign
    if (!text || size == 0)
        return KIV_ERR_GENERIC;
    const size_t len = strnlen(text, size);
    if (len >= size)
        return KIV_ERR_GENERIC;
    size_t start = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    size_t end = start;
    while (end < len && is_digit(text[end]))
        end++;
    if (end == start)
        return KIV_ERR_GENERIC;
    size_t k = end;
    while (k > start && text[k - 1] == '9')
        k--;
    if (k == start) {
        // all nines: one more digit in front
        if (len + 2 > size)
            return KIV_ERR_GENERIC;
        std::memmove(text + start + 1, text + start, len - start + 1);
        text[start] = '1';
        for (size_t j = start + 1; j <= end; j++)
            text[j] = '0';
        return KIV_ERR_NONE;
    }
    text[k - 1] = char(text[k - 1] + 1);
    for (size_t j = k; j < end; j++)
        text[j] = '0';
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err float_text_incrementint(char *text, int sign)
{
    // the caller's buffer holds one more character than the text
    return float_text_incrementint_sized(text, text ? std::strlen(text) + 2 : 0, sign);
}
