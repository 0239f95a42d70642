// UTF-8 structure checks and the Mac Roman to UTF-8 conversion used when old
// documents and old text are read.
#include <kiv/kiv_charset.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <cstdint>
#include <cstring>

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

extern "C" KIV_EXPORT kiv_symbol *charset_symbol_macromantoutf8(kiv_symbol *s)
{
    if (!s || !s->name)
        return s;
    int ascii = 1;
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
