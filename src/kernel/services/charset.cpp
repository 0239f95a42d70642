// Character sets: the named sets and the "charset_converter" class, UTF-8
// structure checks and walks, percent-encoding, the guess of a buffer's set,
// the Mac Roman to UTF-8 conversion of old documents, and UTF-8 <-> UTF-16.
//
// A conversion decodes the source bytes into code points and encodes them in
// the destination set. Bytes that are not valid in the source become U+FFFD;
// characters the destination lacks become "?" (U+FFFD in the Unicode sets).
// UTF-8, UTF-16 and Mac Roman are done here; the other sets go through iconv.
#include "kernel/services/charset_internal.h"

#include <kiv/kiv_charset.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "platform/utf8.h"
#include "system/hooks.h"

#include <utf8proc.h>

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

namespace {

// Unicode code points of the Mac OS Roman bytes 0x80..0xFF.
const uint16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// Covers code points up to U+FFFF, which is enough for the 16-bit Mac Roman table, so three bytes
// is the most it writes. U+00C4 becomes C3 84. It adds no terminator and returns the byte count.
size_t put_utf8(uint32_t cp, char *out)
{
    if (cp < 0x80) {
        out[0] = char(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = char(0xC0 | (cp >> 6));
        out[1] = char(0x80 | (cp & 0x3F));
        return 2;
    }
    out[0] = char(0xE0 | (cp >> 12));
    out[1] = char(0x80 | ((cp >> 6) & 0x3F));
    out[2] = char(0x80 | (cp & 0x3F));
    return 3;
}

} // namespace

// A negative length means up to the NUL. The isascii result covers the bytes read before the check
// stopped, and it is left untouched when text is null.
extern "C" KIV_EXPORT int charset_isvalidutf8(const char *text, kiv_int32 len, int *isascii)
{
    if (!text)
        return 0;
    const int64_t budget = len < 0 ? 2147483647 : len;
    if (budget == 0) {
        if (isascii)
            *isascii = 1;
        return 1;
    }
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    int ascii = 1;
    int64_t i = 0;
    bool valid = true;
    while (i < budget) {
        const unsigned char c = p[i];
        // With "ab" and its NUL, a length of 3 is valid; a length of 4 that takes in a byte after
        // the NUL is not.
        if (c == 0) {
            // a given length may count the NUL, but hold nothing after it
            if (len >= 0 && budget - i > 1)
                valid = false;
            break;
        }
        if (c < 0x80) {
            i++;
            continue;
        }
        ascii = 0;
        int follow;
        // C0 and C1 could only begin overlong forms of ASCII, and F5 and above lie beyond
        // U+10FFFF; a continuation byte cannot lead either. All of them end the check as invalid.
        if (c >= 0xC2 && c <= 0xDF)
            follow = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            follow = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            follow = 3;
        else {
            valid = false;
            break;
        }
        for (int k = 1; k <= follow; k++) {
            // The bound is tested before the byte is read, so a sequence cut off by the given
            // length fails without reading past it. Without a length, the NUL fails the
            // continuation test and stops the scan.
            if (i + k >= budget || (p[i + k] & 0xC0) != 0x80) {
                valid = false;
                break;
            }
        }
        if (!valid)
            break;
        i += 1 + follow;
    }
    if (isascii)
        *isascii = ascii;
    return valid ? 1 : 0;
}

// A negative length takes in the source's own NUL, which is then converted and counted: the single
// byte 8E gives C3 A9 00 and an outlen of 3. With a length of 1 the outlen is 2, and the closing
// NUL is there but not counted. The block passes to the caller.
extern "C" KIV_EXPORT char *charset_macromantoutf8(const char *text, kiv_int32 len, kiv_int32 *outlen)
{
    if (!text)
        return nullptr;
    const int64_t n = len < 0 ? int64_t(std::strlen(text)) + 1 : len;
    // every byte becomes at most three, plus the terminator
    char *out = static_cast<char *>(sysmem_newptr(n * 3 + 1));
    if (!out)
        return nullptr;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    size_t o = 0;
    for (int64_t i = 0; i < n; i++)
        o += put_utf8(p[i] < 0x80 ? p[i] : kMacRomanHigh[p[i] - 0x80], out + o);
    out[o] = 0;
    if (outlen)
        *outlen = kiv_int32(o);
    return out;
}

// Returns a symbol at least as usable as the one given: each failure falls back to the original.
extern "C" KIV_EXPORT kiv_symbol *charset_symbol_macromantoutf8(kiv_symbol *s)
{
    if (!s || !s->name)
        return s;
    int ascii = 1;
    // Only the ASCII flag matters here. It is already cleared at the first high byte, so it is
    // right even when the check then stops on an invalid sequence.
    charset_isvalidutf8(s->name, -1, &ascii);
    if (ascii)
        return s;
    char *t = charset_macromantoutf8(s->name, -1, nullptr);
    if (!t)
        return s;
    kiv_symbol *r = gensym(t);
    sysmem_freeptr(t);
    return r ? r : s;
}

// ---- code points in and out of the sets ----

namespace {

// Values above zero only, because charset_codepage returns 0 for an unknown set and the converter
// treats 0 as not set.
enum : kiv_int32 {
    kCpUtf8 = 65001,
    kCpUtf16Be = 1201,
    kCpUtf16Le = 1200,
    kCpLatin1 = 28591,
    kCpAscii = 20127,
    kCpMacRoman = 2,
    kCpWinAnsi = 1252,
    kCpShiftJis = 932,
};

constexpr char32_t kReplacement = 0xFFFD;

struct SetName {
    const char *name;
    kiv_int32 codepage;
};
// Names are matched exactly, case included. Plain "utf-16" means big-endian.
const SetName kSets[] = {
    {"utf-8", kCpUtf8},         {"utf-16", kCpUtf16Be}, {"utf-16be", kCpUtf16Be},
    {"utf-16le", kCpUtf16Le},   {"iso-8859-1", kCpLatin1}, {"us-ascii", kCpAscii},
    {"macroman", kCpMacRoman},  {"ms-ansi", kCpWinAnsi}, {"shift_jis", kCpShiftJis},
};

// Null marks a set that iconv does not handle here; decode and encode turn that into failure for
// an unknown number.
const char *iconv_name(kiv_int32 cp)
{
    switch (cp) {
    case kCpLatin1:
        return "ISO-8859-1";
    case kCpAscii:
        return "ASCII";
    case kCpWinAnsi:
        return "CP1252";
    case kCpShiftJis:
        return "CP932";
    default:
        return nullptr;
    }
}

// UTF-8 in and out: the platform's strict decoder and its encoder.
void decode_utf8(const unsigned char *p, size_t n, std::u32string &out)
{
    kiv::utf8::decode(reinterpret_cast<const char *>(p), n, out);
}

void encode_utf8(const std::u32string &in, std::string &out)
{
    kiv::utf8::encode(in, out);
}

// Unpaired surrogates and a lone last byte become U+FFFD.
template <class Unit>
void decode_utf16_units(Unit unit, size_t count, std::u32string &out)
{
    for (size_t i = 0; i < count; i++) {
        const char32_t u = unit(i);
        // A high surrogate followed by a low one is joined: D83D DE00 gives 0x10000 + (0x3D << 10)
        // + 0x200 = U+1F600. If the next unit does not match, only the first is replaced and the
        // next is decoded on its own.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count) {
            const char32_t v = unit(i + 1);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                out.push_back(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                i++;
                continue;
            }
        }
        out.push_back(u >= 0xD800 && u <= 0xDFFF ? kReplacement : u);
    }
}

// Units are put together from single bytes, so the input needs no alignment and the host's byte
// order plays no part. A byte order mark is not dropped; it comes out as U+FEFF.
void decode_utf16(const unsigned char *p, size_t n, bool big, std::u32string &out)
{
    decode_utf16_units([&](size_t i) { return big ? char32_t(p[2 * i] << 8 | p[2 * i + 1])
                                                  : char32_t(p[2 * i + 1] << 8 | p[2 * i]); },
                       n / 2, out);
    if (n % 2)
        out.push_back(kReplacement);
}

template <class Put>
void encode_utf16_units(const std::u32string &in, Put put)
{
    for (char32_t cp : in) {
        if (cp >= 0x10000) {
            // The 20 bits left after the subtraction are split ten and ten: U+10000 gives D800
            // DC00.
            cp -= 0x10000;
            put(char16_t(0xD800 + (cp >> 10)));
            put(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            put(char16_t(cp >= 0xD800 && cp <= 0xDFFF ? kReplacement : cp));
        }
    }
}

void encode_utf16(const std::u32string &in, bool big, std::string &out)
{
    encode_utf16_units(in, [&](char16_t u) {
        const char hi = char(u >> 8), lo = char(u & 0xFF);
        out.push_back(big ? hi : lo);
        out.push_back(big ? lo : hi);
    });
}

void decode_macroman(const unsigned char *p, size_t n, std::u32string &out)
{
    for (size_t i = 0; i < n; i++)
        out.push_back(p[i] < 0x80 ? char32_t(p[i]) : char32_t(kMacRomanHigh[p[i] - 0x80]));
}

// Searches the high half of the table backwards from code point to byte, so U+00E9 becomes 8E. A
// character without an entry, U+FFFD included, becomes a question mark.
void encode_macroman(const std::u32string &in, std::string &out)
{
    for (char32_t cp : in) {
        if (cp < 0x80) {
            out.push_back(char(cp));
            continue;
        }
        char b = '?';
        for (int k = 0; k < 128; k++) {
            if (kMacRomanHigh[k] == cp) {
                b = char(0x80 + k);
                break;
            }
        }
        out.push_back(b);
    }
}

// iconv with the replacement rules of the other sets: false when the set
// cannot be opened.
bool decode_iconv(const char *set, const unsigned char *p, size_t n, std::u32string &out)
{
    // Naming the byte order keeps iconv from putting a byte order mark in front of the output, and
    // lets the flush below build each code point from fixed byte positions.
    iconv_t cd = iconv_open("UTF-32LE", set);
    if (cd == iconv_t(-1))
        return false;
    char *in = const_cast<char *>(reinterpret_cast<const char *>(p));
    size_t left = n;
    char buf[1024];
    auto flush = [&](const char *end) {
        for (const char *q = buf; q + 4 <= end; q += 4) {
            const auto *u = reinterpret_cast<const unsigned char *>(q);
            out.push_back(char32_t(u[0]) | char32_t(u[1]) << 8 | char32_t(u[2]) << 16 | char32_t(u[3]) << 24);
        }
    };
    // The buffer holds 256 code points; E2BIG only means it is full, and the loop goes on with an
    // empty one. What was converted before an error is flushed first, so the replacement lands in
    // the right place. Each error uses up a byte, so the loop ends.
    while (left > 0) {
        char *o = buf;
        size_t room = sizeof buf;
        const size_t r = iconv(cd, &in, &left, &o, &room);
        flush(o);
        if (r == size_t(-1) && errno != E2BIG) {
            // an invalid or cut byte: one replacement, then on with the next byte
            out.push_back(kReplacement);
            in++;
            left--;
            // A call without buffers returns iconv to its initial state, so a broken sequence does
            // not affect the bytes that follow.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return true;
}

bool encode_iconv(const char *set, const std::u32string &in32, std::string &out)
{
    iconv_t cd = iconv_open(set, "UTF-32LE");
    if (cd == iconv_t(-1))
        return false;
    std::string bytes;
    bytes.reserve(in32.size() * 4);
    // Bytes are written low first to match the "UTF-32LE" given to iconv_open, whatever the host's
    // order.
    for (char32_t cp : in32)
        for (int k = 0; k < 4; k++)
            bytes.push_back(char((cp >> (8 * k)) & 0xFF));
    char *in = bytes.data();
    size_t left = bytes.size();
    char buf[1024];
    while (left > 0) {
        char *o = buf;
        size_t room = sizeof buf;
        const size_t r = iconv(cd, &in, &left, &o, &room);
        out.append(buf, size_t(o - buf));
        if (r == size_t(-1) && errno != E2BIG) {
            // a character the set lacks: its default character
            out.push_back('?');
            // One code point is four bytes of input, so skipping four keeps the rest aligned on
            // whole characters.
            const size_t skip = left < 4 ? left : 4;
            in += skip;
            left -= skip;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    // A final call without input lets iconv write the bytes that a set with shift states needs to
    // return to its initial state.
    char *o = buf;
    size_t room = sizeof buf;
    iconv(cd, nullptr, nullptr, &o, &room);
    out.append(buf, size_t(o - buf));
    iconv_close(cd);
    return true;
}

// Fails only when the number has no set or iconv cannot open it; malformed bytes turn into
// replacements instead.
bool decode(kiv_int32 cp, const unsigned char *p, size_t n, std::u32string &out)
{
    switch (cp) {
    case kCpUtf8:
        decode_utf8(p, n, out);
        return true;
    case kCpUtf16Be:
    case kCpUtf16Le:
        decode_utf16(p, n, cp == kCpUtf16Be, out);
        return true;
    case kCpMacRoman:
        decode_macroman(p, n, out);
        return true;
    default:
        return iconv_name(cp) && decode_iconv(iconv_name(cp), p, n, out);
    }
}

bool encode(kiv_int32 cp, const std::u32string &in, std::string &out)
{
    switch (cp) {
    case kCpUtf8:
        encode_utf8(in, out);
        return true;
    case kCpUtf16Be:
    case kCpUtf16Le:
        encode_utf16(in, cp == kCpUtf16Be, out);
        return true;
    case kCpMacRoman:
        encode_macroman(in, out);
        return true;
    default:
        return iconv_name(cp) && encode_iconv(iconv_name(cp), in, out);
    }
}

// ---- the converter class ----

struct Converter {
    kiv_object ob;
    kiv_int32 src;
    kiv_int32 dst;
};

kiv_class *g_converter_class = nullptr;
// Building and registering have separate flags because charset_converter_new may build the class
// on demand before start-up registers it.
std::once_flag g_converter_once;
std::once_flag g_register_once;

// The object holds only two numbers, so there is nothing to release.
void *converter_free(void *)
{
    return nullptr;
}

// The error code travels back as a pointer-sized value, and charset_convert casts it back the same
// way.
void *converter_convert_method(Converter *x, const char *text, kiv_atom_long len, char **out, kiv_int32 *outlen)
{
    return reinterpret_cast<void *>(
        intptr_t(charset_converter_convert(x, text, kiv_int32(len), out, outlen)));
}

void build_converter_class()
{
    std::call_once(g_converter_once, [] {
        for (const SetName &s : kSets)
            gensym(s.name);
        gensym("binary");
        gensym("convert");
        kiv_class *c = class_new("charset_converter", reinterpret_cast<kiv_method>(charset_converter_new),
                                 reinterpret_cast<kiv_method>(converter_free), sizeof(Converter), nullptr,
                                 KIV_A_CANT, 0);
        // If creation fails, the global stays null and later calls do not try again, as the flag
        // is already spent.
        if (!c)
            return;
        class_addmethod(c, reinterpret_cast<kiv_method>(converter_convert_method), "convert", KIV_A_CANT, 0);
        // Set last, so the global never points to a class that still lacks its method.
        g_converter_class = c;
    });
}

// Tells which bytes go through percent-encoding unchanged. The percent sign is not among them and
// becomes %25, so encoded text can be told from literal text.
bool is_safe_url_byte(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // strchr also finds the terminator of its string, so without the test of c a NUL would count
    // as a match.
    return c && std::strchr("!$&*+,-./;=?@_`", c) != nullptr;
}

// The byte length of the sequence a lead byte begins (1 for anything else).
int utf8_seqlen(unsigned char c)
{
    if (c >= 0xC2 && c <= 0xDF)
        return 2;
    if (c >= 0xE0 && c <= 0xEF)
        return 3;
    if (c >= 0xF0 && c <= 0xF4)
        return 4;
    // Stray continuation bytes and impossible leads count as one byte, so the walks below always
    // move on.
    return 1;
}

} // namespace

extern "C" KIV_EXPORT kiv_int32 charset_codepage(kiv_symbol *set)
{
    if (!set || !set->name)
        return 0;
    for (const SetName &s : kSets)
        if (std::strcmp(s.name, set->name) == 0)
            return s.codepage;
    return 0;
}

extern "C" KIV_EXPORT void *charset_converter_new(kiv_symbol *src, kiv_symbol *dst)
{
    build_converter_class();
    auto *x = static_cast<Converter *>(object_alloc(g_converter_class));
    if (!x)
        return nullptr;
    x->src = 0;
    x->dst = 0;
    // With either symbol missing, both numbers stay 0 and the call ends in the same error as an
    // unknown name.
    if (src && dst) {
        x->src = charset_codepage(src);
        x->dst = charset_codepage(dst);
    }
    if (!x->src || !x->dst) {
        error("charset: could not create new converter (bad or no character set supplied)");
        object_free(x);
        return nullptr;
    }
    return x;
}

// The length must be positive; a negative one does not mean up to the NUL here. The result block
// has no terminator added, and the outputs are written only on success.
extern "C" KIV_EXPORT kiv_err charset_converter_convert(void *conv, const char *text, kiv_int32 len, char **out,
                                                        kiv_int32 *outlen)
{
    auto *x = static_cast<Converter *>(conv);
    if (!x || !text || !out || !outlen || len <= 0 || !x->src || !x->dst)
        return KIV_ERR_GENERIC;
    std::u32string wide;
    if (!decode(x->src, reinterpret_cast<const unsigned char *>(text), size_t(len), wide) || wide.empty()) {
        error("charset: error getting wide character buffer size");
        return KIV_ERR_GENERIC;
    }
    std::string bytes;
    // The size limit keeps the byte count within the 32-bit outlen, as text can grow in
    // conversion.
    if (!encode(x->dst, wide, bytes) || bytes.empty() || bytes.size() > 0x7FFFFFFF) {
        error("charset: error getting multibyte character buffer size");
        return KIV_ERR_GENERIC;
    }
    char *block = static_cast<char *>(sysmem_newptr(kiv_atom_long(bytes.size())));
    if (!block) {
        error("charset: memory error allocating multibyte character buffer");
        return KIV_ERR_OUT_OF_MEM;
    }
    std::memcpy(block, bytes.data(), bytes.size());
    *out = block;
    *outlen = kiv_int32(bytes.size());
    return KIV_ERR_NONE;
}

// Works through the registered class rather than calling the converter directly, so it fails until
// charset_converter_initclass has run. On success the caller owns the block.
extern "C" KIV_EXPORT kiv_err charset_convert(kiv_symbol *src, const char *text, kiv_int32 len, kiv_symbol *dst,
                                              char **out, kiv_int32 *outlen)
{
    if (!src || !text || !dst || !out)
        return KIV_ERR_GENERIC;
    *out = nullptr;
    if (outlen)
        *outlen = 0;
    kiv_class *c = class_findbyname(gensym("nobox"), gensym("charset_converter"));
    if (!c || !c->c_newmess.m_fun)
        return KIV_ERR_GENERIC;
    void *conv = c->c_newmess.m_fun(src, dst);
    if (!conv)
        return KIV_ERR_GENERIC;
    char *block = nullptr;
    kiv_int32 n = 0;
    // The length is widened to pointer size because the arguments are passed as pointers; the
    // method narrows it again.
    const auto r = kiv_err(intptr_t(object_method_imp(conv, gensym("convert"), const_cast<char *>(text),
                                                      reinterpret_cast<void *>(intptr_t(len)), &block,
                                                      outlen ? &n : nullptr, nullptr, nullptr, nullptr,
                                                      nullptr)));
    // Freed before the result is looked at, so no return below can leave the converter behind.
    object_free(conv);
    if (r != KIV_ERR_NONE)
        return r;
    // The converter refuses an empty result, so n is at least 1 and the index is valid. A NUL is
    // added and counted unless the last byte is one already: "abc" goes from 3 to 4.
    // text_file_to_utf8 depends on this count.
    if (block[n - 1] != 0) {
        char *grown = static_cast<char *>(sysmem_resizeptr(block, kiv_atom_long(n) + 1));
        if (!grown) {
            sysmem_freeptr(block);
            return KIV_ERR_OUT_OF_MEM;
        }
        block = grown;
        block[n++] = 0;
    }
    *out = block;
    if (outlen)
        *outlen = n;
    return KIV_ERR_NONE;
}

// Counts by lead byte without checking the bytes that follow, and a sequence cut short by the NUL
// counts as one character. The letter a followed by U+00E9 gives 2 characters and 3 bytes; null
// gives 0 for both.
extern "C" KIV_EXPORT kiv_atom_long charset_utf8_count(const char *text, kiv_atom_long *bytecount)
{
    kiv_atom_long chars = 0, i = 0;
    if (text) {
        const auto *p = reinterpret_cast<const unsigned char *>(text);
        while (p[i]) {
            const int n = utf8_seqlen(p[i]);
            int k = 1;
            while (k < n && p[i + k])
                k++;
            i += k;
            chars++;
        }
    }
    if (bytecount)
        *bytecount = i;
    return chars;
}

namespace {

// n characters from p: forward stopping at the NUL; backward one byte, then
// over at most three continuation bytes, never before start (null: no bound).
unsigned char *utf8_step(unsigned char *start, unsigned char *p, kiv_int32 n)
{
    if (n > 0) {
        for (kiv_int32 c = 0; c < n && *p; c++) {
            const int len = utf8_seqlen(*p);
            int k = 1;
            // Looking for the NUL inside a sequence keeps a lead byte at the very end from
            // carrying the walk past the terminator.
            while (k < len && p[k])
                k++;
            p += k;
        }
        return p;
    }
    // The count is negated in 64 bits because the lowest 32-bit value has no positive counterpart
    // in 32 bits.
    for (int64_t c = 0; c < -int64_t(n); c++) {
        if (start && p <= start)
            break;
        // From just after C3 A9, the first step lands on A9, a continuation byte, and the inner
        // loop moves on to C3.
        p--;
        for (int k = 0; k < 3 && (*p & 0xC0) == 0x80 && (!start || p > start); k++)
            p--;
    }
    return p;
}

// The byte offset is relative to text, so a backward walk gives a negative one; null text gives
// null and 0.
char *utf8_offset(char *start, char *text, kiv_int32 n, kiv_atom_long *byteoffset)
{
    if (byteoffset)
        *byteoffset = 0;
    if (!text)
        return nullptr;
    auto *p = utf8_step(reinterpret_cast<unsigned char *>(start), reinterpret_cast<unsigned char *>(text), n);
    if (byteoffset)
        *byteoffset = reinterpret_cast<char *>(p) - text;
    return reinterpret_cast<char *>(p);
}

} // namespace

// A backward walk has no lower bound here, so the caller must know that enough characters come
// before text.
extern "C" KIV_EXPORT char *charset_utf8_offset(char *text, kiv_int32 n, kiv_atom_long *byteoffset)
{
    return utf8_offset(nullptr, text, n, byteoffset);
}

extern "C" KIV_EXPORT char *charset_utf8_offset_bounded(char *start, char *text, kiv_int32 n,
                                                       kiv_atom_long *byteoffset)
{
    // A position before start is moved up to it, and the byte offset is then measured from start.
    // Without a start, text itself is the bound, so a negative n does not move.
    if (start && text && text < start)
        text = start;
    return utf8_offset(start ? start : text, text, n, byteoffset);
}

// Encoding "a b" takes 1 + 3 + 1 bytes and the NUL, so a size of 6 is enough and 5 is not.
extern "C" KIV_EXPORT kiv_err charset_urlencode_sized(const char *src, char *dst, size_t size)
{
    if (!src || !dst || size == 0)
        return KIV_ERR_GENERIC;
    static const char kHex[] = "0123456789ABCDEF";
    size_t o = 0;
    for (const auto *p = reinterpret_cast<const unsigned char *>(src); *p; p++) {
        const size_t need = is_safe_url_byte(*p) ? 1 : 3;
        // The comparison includes equality to leave room for the NUL. When the result does not
        // fit, the destination is made empty instead of holding a cut-off text.
        if (o + need >= size) {
            dst[0] = 0;
            return KIV_ERR_GENERIC;
        }
        if (need == 1) {
            dst[o++] = char(*p);
        } else {
            dst[o++] = '%';
            dst[o++] = kHex[*p >> 4];
            dst[o++] = kHex[*p & 15];
        }
    }
    dst[o] = 0;
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err charset_urlencode(const char *src, char *dst)
{
    if (!src || !dst)
        return KIV_ERR_GENERIC;
    // the caller sized the destination: three bytes per source byte and the NUL
    return charset_urlencode_sized(src, dst, std::strlen(src) * 3 + 1);
}

// The tests run from strongest to weakest: valid UTF-8, which includes plain ASCII, then the byte
// order marks, then zero bytes as a sign of binary data. What is left is taken as Mac Roman, also
// null and a single high byte.
extern "C" KIV_EXPORT kiv_symbol *charset_detect(const char *buf, kiv_atom_long len)
{
    if (charset_isvalidutf8(buf, kiv_int32(len > 0x7FFFFFFF ? 0x7FFFFFFF : len), nullptr))
        return gensym("utf-8");
    if (!buf || len < 2)
        return gensym("macroman");
    const auto *p = reinterpret_cast<const unsigned char *>(buf);
    if (p[0] == 0xFF && p[1] == 0xFE)
        return gensym("utf-16le");
    if (p[0] == 0xFE && p[1] == 0xFF)
        return gensym("utf-16be");
    // The last part of the buffer is judged by the byte-wise loop below, where a single NUL means
    // binary. With 50 bytes a tenth would be 5, so the tail is raised to 10 and the pairs cover
    // the first 40 bytes.
    kiv_atom_long tail = len / 10;
    if (len > 40 && tail < 10)
        tail = 10;
    bool first = false, second = false;
    kiv_atom_long i = 0;
    // The first condition keeps the pair inside the buffer when the length is odd and the tail is
    // 0, as with 5 bytes. Pairs with zeros on both sides, or some on one side and some on the
    // other, mean binary.
    for (; i + 2 <= len && len - i > tail; i += 2) {
        if (!p[i] && !p[i + 1])
            return gensym("binary");
        if (p[i] && !p[i + 1])
            first = true;
        else if (!p[i] && p[i + 1])
            second = true;
        if (first && second)
            return gensym("binary");
    }
    for (; i < len; i++)
        if (!p[i])
            return gensym("binary");
    return gensym("macroman");
}

// outlen counts 16-bit units without the closing zero, so a character beyond U+FFFF counts as two.
// The block passes to the caller.
extern "C" KIV_EXPORT uint16_t *charset_utf8tounicode(const char *text, kiv_int32 *outlen)
{
    if (outlen)
        *outlen = 0;
    if (!text)
        return nullptr;
    std::u32string wide;
    decode_utf8(reinterpret_cast<const unsigned char *>(text), std::strlen(text), wide);
    std::u16string units;
    encode_utf16_units(wide, [&](char16_t u) { units.push_back(u); });
    auto *block = static_cast<uint16_t *>(sysmem_newptr(kiv_atom_long(units.size() + 1) * 2));
    if (!block)
        return nullptr;
    std::memcpy(block, units.data(), units.size() * 2);
    block[units.size()] = 0;
    if (outlen)
        *outlen = kiv_int32(units.size());
    return block;
}

extern "C" KIV_EXPORT char *charset_unicodetoutf8(const uint16_t *text, kiv_atom_long len, kiv_int32 *outlen)
{
    if (outlen)
        *outlen = 0;
    if (!text)
        return nullptr;
    size_t count = size_t(len);
    // Zero or a negative length means up to the first zero unit.
    if (len <= 0)
        for (count = 0; text[count]; count++) {
        }
    std::u32string wide;
    decode_utf16_units([&](size_t i) { return char32_t(text[i]); }, count, wide);
    std::string bytes;
    encode_utf8(wide, bytes);
    bool high = false;
    for (unsigned char c : bytes)
        high = high || c >= 0x80;
    // Only text with non-ASCII bytes needs composing, since ASCII is already in NFC. Here e
    // followed by U+0301, the bytes 65 CC 81, becomes C3 A9.
    if (high) {
        utf8proc_uint8_t *nfc = utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t *>(bytes.c_str()));
        if (!nfc)
            return nullptr;
        const size_t n = std::strlen(reinterpret_cast<char *>(nfc)) + 1;
        char *block = static_cast<char *>(sysmem_newptr(kiv_atom_long(n)));
        if (block) {
            // utf8proc allocates its result with malloc, so it is copied to a sysmem block and
            // freed here; callers then release both kinds of result the same way.
            std::memcpy(block, nfc, n);
            if (outlen)
                *outlen = kiv_int32(n);
        }
        std::free(nfc);
        return block;
    }
    char *block = static_cast<char *>(sysmem_newptr(kiv_atom_long(bytes.size() + 1)));
    if (!block)
        return nullptr;
    std::memcpy(block, bytes.c_str(), bytes.size() + 1);
    return block;
}

// Registers "charset_converter" in the "nobox" name space and makes the
// set-name symbols; start-up calls it once.
namespace {

// The text-file reader's conversion of bytes that are not UTF-8: by the set
// guess, "binary" and "utf-8" stay as they are, any other set is converted, in
// pieces that the converter's 32-bit length takes; false when they stay.
bool text_file_to_utf8(std::string_view b, std::string &out)
{
    // (the reader took the UTF-16 marks: the guess is no UTF-16 here)
    kiv_symbol *set = charset_detect(b.data(), kiv_atom_long(b.size()));
    // Symbols are unique per name, so comparing pointers is enough.
    if (set == gensym("utf-8") || set == gensym("binary"))
        return false;
    constexpr size_t kPiece = size_t(1) << 30;
    out.clear();
    // Mac Roman has one byte per character, so a cut between pieces cannot split one. If a later
    // piece fails, out still holds the earlier ones, and the caller must ignore it when the result
    // is false.
    for (size_t at = 0; at < b.size(); at += kPiece) {
        const size_t n = std::min(kPiece, b.size() - at);
        char *conv = nullptr;
        kiv_int32 len = 0;
        if (charset_convert(set, b.data() + at, kiv_int32(n), gensym("utf-8"), &conv, &len) != KIV_ERR_NONE || !conv)
            return false; // no converter: the bytes as they are
        // the converter ends its text with a NUL, adding one when the bytes had none
        const bool added = n == 0 || b[at + n - 1] != '\0';
        // For a piece of 3 ASCII bytes the converter reports 4, and only 3 are appended; otherwise
        // a NUL would end up between the pieces.
        out.append(conv, size_t(len > 0 ? len - (added ? 1 : 0) : 0));
        sysmem_freeptr(conv);
    }
    return true;
}

} // namespace

extern "C" KIV_EXPORT void charset_converter_initclass(void)
{
    // Has to come before the registration below, which does nothing for a class that is still
    // null.
    build_converter_class();
    std::call_once(g_register_once, [] {
        if (g_converter_class)
            class_register(gensym("nobox"), g_converter_class);
        // the converter is found by name from now on
        kiv_sysfile_set_text_converter(text_file_to_utf8);
    });
}
