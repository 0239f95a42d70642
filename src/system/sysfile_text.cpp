// Character-set and line-break conversion of text files.
#include "system/sysfile_text.h"

#include <cstdint>

namespace kiv::text {

namespace {

void put_utf8(std::string &out, uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string from_utf16(std::string_view b, bool big_endian)
{
    std::string out;
    out.reserve(b.size());
    auto unit = [&](size_t i) -> uint32_t {
        const auto lo = static_cast<unsigned char>(b[i]), hi = static_cast<unsigned char>(b[i + 1]);
        return big_endian ? (uint32_t(lo) << 8 | hi) : (uint32_t(hi) << 8 | lo);
    };
    for (size_t i = 0; i + 1 < b.size(); i += 2) {
        uint32_t c = unit(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < b.size()) {
            const uint32_t d = unit(i + 2);
            if (d >= 0xDC00 && d < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
                i += 2;
            }
        }
        if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;  // unpaired surrogate
        put_utf8(out, c);
    }
    return out;
}

// Windows-1252 at 0x80-0x9F; the five unassigned bytes keep their Latin-1 values.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string from_cp1252(std::string_view b)
{
    std::string out;
    out.reserve(b.size() + b.size() / 4);
    for (const char ch : b) {
        const auto c = static_cast<unsigned char>(ch);
        put_utf8(out, (c >= 0x80 && c < 0xA0) ? kCp1252High[c - 0x80] : c);
    }
    return out;
}

}  // namespace

bool is_valid_utf8(std::string_view b)
{
    size_t i = 0;
    const size_t n = b.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(b[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n)
            return false;
        for (size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(b[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += len;
    }
    return true;
}

std::string to_utf8(std::string_view b)
{
    if (b.size() >= 3 && b.substr(0, 3) == "\xEF\xBB\xBF")
        b.remove_prefix(3);
    else if (b.size() >= 2 && b.substr(0, 2) == "\xFF\xFE")
        return from_utf16(b.substr(2), false);
    else if (b.size() >= 2 && b.substr(0, 2) == "\xFE\xFF")
        return from_utf16(b.substr(2), true);
    if (is_valid_utf8(b))
        return std::string(b);
    return from_cp1252(b);
}

std::string convert_linebreaks(std::string_view text, int flags)
{
    const char *brk;
    if (flags & 1)
        brk = "\r\n";
    else if (flags & 2)
        brk = "\r";
    else if (flags & 4)
        brk = "\r\n";
    else if (flags & 8)
        brk = "\n";
    else
        return std::string(text);
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += brk;
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += brk;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace kiv::text
