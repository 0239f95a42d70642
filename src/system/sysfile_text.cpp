// Character-set and line-break conversion of text files.
#include "system/sysfile_text.h"

#include "platform/utf8.h"
#include "system/hooks.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kiv::text {

namespace {

// Tells whether file bytes are already UTF-8, decodes them when they are not, and rewrites line
// breaks in pieces of bounded size. utf8_as_is and to_utf8 must agree on marks and validity, since
// a caller skips to_utf8 when the first says nothing changes. The installed converter is one
// atomic pointer shared by all callers. Both the string form of the break conversion and the file
// writer run through convert_linebreaks_to and differ only in the put they pass.
std::string from_utf16(std::string_view b, bool big_endian)
{
    std::string out;
    out.reserve(b.size());
    // lo and hi are the first and second byte in file order; big_endian decides which one weighs
    // more. The caller makes sure that i + 1 is inside.
    auto unit = [&](size_t i) -> uint32_t {
        const auto lo = static_cast<unsigned char>(b[i]), hi = static_cast<unsigned char>(b[i + 1]);
        return big_endian ? (uint32_t(lo) << 8 | hi) : (uint32_t(hi) << 8 | lo);
    };
    // An odd last byte forms no unit and is dropped.
    for (size_t i = 0; i + 1 < b.size(); i += 2) {
        uint32_t c = unit(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < b.size()) {
            // If this is not a second half, only the first becomes U+FFFD; d is read again as a
            // unit of its own in the next round.
            const uint32_t d = unit(i + 2);
            if (d >= 0xDC00 && d < 0xE000) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
                i += 2;
            }
        }
        if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;  // unpaired surrogate
        kiv::utf8::append(out, c);
    }
    return out;
}

std::atomic<bool (*)(std::string_view, std::string &)> g_converter{nullptr};

// The text as it is when it is well-formed UTF-8; else each sequence that
// cannot be decoded becomes U+FFFD.
std::string well_formed(std::string text)
{
    if (kiv::utf8::valid(text))
        return text;
    std::u32string wide;
    kiv::utf8::decode(text.data(), text.size(), wide);
    std::string out;
    // Only a guess to save reallocations: one bad byte can become the three bytes of U+FFFD.
    out.reserve(text.size() + text.size() / 2);
    kiv::utf8::encode(wide, out);
    return out;
}

}  // namespace

int utf8_as_is(std::string_view b)
{
    if (b.size() >= 3 && b.substr(0, 3) == "\xEF\xBB\xBF")
        return kiv::utf8::valid(b.substr(3)) ? 3 : -1;
    if (b.size() >= 2 && (b.substr(0, 2) == "\xFF\xFE" || b.substr(0, 2) == "\xFE\xFF"))
        return -1;
    // The bytes FF and FE never occur in valid UTF-8, so a UTF-16 mark right after a UTF-8 one
    // also fails the test above and reaches to_utf8.
    return kiv::utf8::valid(b) ? 0 : -1;
}

std::string to_utf8(std::string_view b)
{
    if (b.size() >= 3 && b.substr(0, 3) == "\xEF\xBB\xBF")
        b.remove_prefix(3);
    // (a UTF-16 mark is taken after a UTF-8 one too)
    if (b.size() >= 2 && b.substr(0, 2) == "\xFF\xFE")
        return from_utf16(b.substr(2), false);
    if (b.size() >= 2 && b.substr(0, 2) == "\xFE\xFF")
        return from_utf16(b.substr(2), true);
    if (kiv::utf8::valid(b))
        return std::string(b);
    // the character sets decide, once they are there; whatever set they name
    // ("binary" bytes too), what comes out is well-formed
    std::string out;
    // The acquire pairs with the release in kiv_sysfile_set_text_converter. When the converter
    // answers false, its output is ignored and the original bytes are used.
    if (auto convert = g_converter.load(std::memory_order_acquire); convert && convert(b, out))
        return well_formed(std::move(out));
    return well_formed(std::string(b));
}

std::string_view linebreak_for(int flags)
{
    // The lowest bit set wins: flags 1 and 8 together give CR LF.
    if (flags & 1)
        return "\r\n";
    if (flags & 2)
        return "\r";
    if (flags & 4)
        return "\r\n";
    if (flags & 8)
        return "\n";
    return {};
}

bool convert_linebreaks_to(std::string_view text, std::string_view brk, char *buf, size_t cap,
                           bool (*put)(void *ctx, const char *bytes, size_t n), void *ctx)
{
    const char *const d = text.data();
    const size_t n = text.size();
    // brk must not be empty; both callers return earlier in that case.
    const char b0 = brk[0], b1 = brk.size() > 1 ? brk[1] : 0;
    const size_t bn = brk.size();
    size_t used = 0, i = 0;
    // one step writes at most 16 bytes and a break; the tail at most twice its bytes
    constexpr size_t kStep = 16 + 2;
    // Empties buf when fewer than need bytes are free and does not test again, so cap itself must
    // be at least kStep.
    auto room = [&](size_t need) {
        if (cap - used >= need)
            return true;
        const bool ok = put(ctx, buf, used);
        used = 0;
        return ok;
    };
    // Looks ahead in the whole text, not in the current block, so a pair split between two 16-byte
    // blocks still counts once.
    auto put_break = [&] {
        // a CR LF pair is one break
        i += d[i] == '\r' && i + 1 < n && d[i + 1] == '\n' ? 2 : 1;
        buf[used] = b0;
        // Written for a one-byte break too, where used does not count it and the next output
        // covers it; kStep leaves room for it.
        buf[used + 1] = b1;
        used += bn;
    };
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    while (i + 16 <= n) {
        if (!room(kStep))
            return false;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i));
        const unsigned m = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
        // the whole block goes out; only the bytes before its first break count
        _mm_storeu_si128(reinterpret_cast<__m128i *>(buf + used), v);
        if (!m) {
            used += 16;
            i += 16;
            continue;
        }
        // Bit k of m stands for byte k, and m is not 0 here, as __builtin_ctz needs. For "ab", LF,
        // "cd" and more, k is 2: two bytes are kept, the break overwrites the third, and the next
        // load starts at "cd".
        const size_t k = size_t(__builtin_ctz(m));
        used += k;
        i += k;
        put_break();
    }
#endif
    // Takes the last bytes, fewer than 16, or the whole text where SSE2 is absent.
    while (i < n) {
        if (!room(kStep))
            return false;
        const char c = d[i];
        if (c == '\r' || c == '\n') {
            put_break();
        } else {
            buf[used++] = c;
            i++;
        }
    }
    return used == 0 || put(ctx, buf, used);
}

std::string convert_linebreaks(std::string_view text, int flags)
{
    const std::string_view brk = linebreak_for(flags);
    if (brk.empty())
        return std::string(text);
    std::string out;
    if (text.empty())
        return out;
    out.reserve(text.size() + text.size() / 16);
    char buf[4096];
    convert_linebreaks_to(
        text, brk, buf, sizeof buf,
        [](void *ctx, const char *bytes, size_t n) {
            static_cast<std::string *>(ctx)->append(bytes, n);
            // This sink never refuses, so the result of the conversion needs no test.
            return true;
        },
        &out);
    return out;
}

}  // namespace kiv::text

void kiv_sysfile_set_text_converter(bool (*fn)(std::string_view bytes, std::string &out))
{
    kiv::text::g_converter.store(fn, std::memory_order_release);
}
