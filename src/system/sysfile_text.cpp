// Character-set and line-break conversion of text files.
#include "system/sysfile_text.h"

#include <kiv/kiv_charset.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/charset_internal.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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

// The bytes converted from a character set (single bytes per character:
// converted in pieces that the converter's 32-bit length takes).
std::string from_charset(std::string_view b, kiv_symbol *set)
{
    constexpr size_t kPiece = size_t(1) << 30;
    std::string out;
    for (size_t at = 0; at < b.size(); at += kPiece) {
        const size_t n = std::min(kPiece, b.size() - at);
        char *conv = nullptr;
        kiv_int32 len = 0;
        if (charset_convert(set, b.data() + at, kiv_int32(n), gensym("utf-8"), &conv, &len) != KIV_ERR_NONE || !conv)
            return std::string(b); // no converter: the bytes as they are
        // the converter ends its text with a NUL, adding one when the bytes had none
        const bool added = n == 0 || b[at + n - 1] != '\0';
        out.append(conv, size_t(len > 0 ? len - (added ? 1 : 0) : 0));
        sysmem_freeptr(conv);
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
    // the set guess decides: "binary" stays as it is, any other set is converted
    kiv_symbol *set = charset_detect(b.data(), kiv_atom_long(b.size()));
    if (set == gensym("utf-8") || set == gensym("binary"))
        return std::string(b);
    if (set == gensym("utf-16le") || set == gensym("utf-16be"))
        return from_utf16(b.substr(2), set == gensym("utf-16be"));
    return from_charset(b, set);
}

std::string convert_linebreaks(std::string_view text, int flags)
{
    std::string_view brk;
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
    const size_t n = text.size();
    if (n == 0)
        return out;
    out.reserve(n + n / 16);
    const char *const d = text.data();
    // where c is first found from i on, before end (end: nowhere)
    auto find = [&](char c, size_t i, size_t end) {
        const void *at = std::memchr(d + i, c, end - i);
        return at ? size_t(static_cast<const char *>(at) - d) : end;
    };
    size_t lf = find('\n', 0, n); // the next line feed
    for (size_t i = 0; i < n;) {
        // the run up to the next break is copied whole
        if (lf < i)
            lf = find('\n', i, n);
        const size_t j = find('\r', i, lf);
        out.append(d + i, j - i);
        if (j == n)
            break;
        out += brk;
        i = text[j] == '\r' && j + 1 < n && text[j + 1] == '\n' ? j + 2 : j + 1;
    }
    return out;
}

}  // namespace kiv::text
