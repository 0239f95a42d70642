// Compressed patcher text: zlib streams in the 6-bit memory-block text form.
//
// Encoded text is "N." followed by ceil(8N/6) characters of the alphabet
// below, each carrying 6 bits of the compressed bytes, least significant bit
// first. Reading keeps only alphabet characters, so a block survives line
// rewrapping, indentation and HTML around it. Everything read is checked
// before it is trusted: the count must be plain decimal and covered by the
// characters that follow, the stream must end cleanly, and the inflated text
// is capped.
#include "containers/compressed_text.h"

#include <kiv/kiv_post.h>

#include <zlib.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr char kAlphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
constexpr char kBegin[] = "----------begin_kiv5_patcher----------";
constexpr char kEnd[] = "-----------end_kiv5_patcher-----------";
constexpr kiv_atom_long kMarkerLen = 38;
constexpr size_t kLine = 60;
static_assert(sizeof(kBegin) - 1 == kMarkerLen && sizeof(kEnd) - 1 == kMarkerLen);

int alphabet_value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 1;
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 27;
    if (c >= '0' && c <= '9')
        return c - '0' + 53;
    if (c == '+')
        return 63;
    if (c == '.')
        return 0;
    return -1;
}

bool deflate_bytes(const char *text, kiv_atom_long length, std::vector<unsigned char> &out)
{
    z_stream zs{};
    if (deflateInit2(&zs, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    out.resize(deflateBound(&zs, uLong(length)));
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text));
    zs.avail_in = uInt(length);
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    int rc = deflate(&zs, Z_FINISH);
    size_t n = zs.total_out;
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        return false;
    out.resize(n);
    return true;
}

std::string encode(const std::vector<unsigned char> &bytes)
{
    std::string s = std::to_string(bytes.size());
    s += '.';
    size_t nbits = bytes.size() * 8;
    for (size_t bit = 0; bit < nbits; bit += 6) {
        unsigned v = 0;
        for (unsigned k = 0; k < 6; ++k) {
            size_t b = bit + k;
            if (b < nbits && (bytes[b / 8] >> (b % 8)) & 1u)
                v |= 1u << k;
        }
        s += kAlphabet[v];
    }
    return s;
}

// Stores the text in h, NUL-terminated beyond its size.
kiv_err store_text(const std::string &s, kiv_handle h)
{
    kiv_atom_long n = kiv_atom_long(s.size());
    if (sysmem_resizehandle(h, n + 1) != 0)
        return KIV_ERR_GENERIC;
    std::memcpy(h->data, s.data(), s.size());
    h->data[n] = 0;
    return sysmem_resizehandle(h, n);
}

bool compress_to_text(const char *text, kiv_atom_long length, kiv_handle h, std::string &enc)
{
    if (!h || length < 0 || (!text && length > 0) || length > kiv_atom_long(UINT32_MAX))
        return false;
    std::vector<unsigned char> bytes;
    if (!deflate_bytes(text ? text : "", length, bytes))
        return false;
    enc = encode(bytes);
    return true;
}

// Decodes kept characters "N.xxxx" into bytes; false (with an error) when
// the count is not plain decimal or more characters are needed than follow.
bool decode(const std::string &kept, std::vector<unsigned char> &out)
{
    size_t dot = kept.find('.');
    if (dot == std::string::npos || dot == 0) {
        error("compression: encoded text has no byte count");
        return false;
    }
    size_t count = 0;
    for (size_t i = 0; i < dot; ++i) {
        char c = kept[i];
        if (c < '0' || c > '9' || count > (SIZE_MAX - 9) / 10) {
            error("compression: bad byte count in encoded text");
            return false;
        }
        count = count * 10 + size_t(c - '0');
    }
    size_t avail = kept.size() - dot - 1;
    // ceil(8 count / 6) without overflow: avail bounds count first.
    if (count > avail || (count * 8 + 5) / 6 > avail) {
        error("compression: encoded text is truncated (%zu bytes announced)", count);
        return false;
    }
    out.assign(count, 0);
    const char *p = kept.data() + dot + 1;
    size_t nbits = count * 8;
    for (size_t bit = 0, ci = 0; bit < nbits; bit += 6, ++ci) {
        unsigned v = unsigned(alphabet_value(static_cast<unsigned char>(p[ci])));
        for (unsigned k = 0; k < 6 && bit + k < nbits; ++k)
            if (v & (1u << k))
                out[(bit + k) / 8] |= static_cast<unsigned char>(1u << ((bit + k) % 8));
    }
    return true;
}

// Inflates a zlib stream; false (with an error) when it is damaged, does not
// end, or grows past the cap.
bool inflate_bytes(const std::vector<unsigned char> &in, std::vector<char> &out)
{
    z_stream zs{};
    if (inflateInit2(&zs, 15) != Z_OK)
        return false;
    zs.next_in = const_cast<Bytef *>(in.data());
    zs.avail_in = uInt(in.size());
    out.assign(32768, 0);
    size_t used = 0;
    int rc = Z_OK;
    for (;;) {
        if (out.size() - used < 1024)
            out.resize(out.size() + 32768); // room is capped below, so this stops past the cap
        size_t room = out.size() - used;
        kiv_atom_long left = kiv::ctext::kMaxInflated + 1 - kiv_atom_long(used);
        if (kiv_atom_long(room) > left)
            room = size_t(left);
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + used);
        zs.avail_out = uInt(room);
        rc = inflate(&zs, Z_NO_FLUSH);
        used = zs.total_out;
        if (kiv_atom_long(used) > kiv::ctext::kMaxInflated) {
            rc = Z_MEM_ERROR;
            break;
        }
        if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR))
            break;
        if (rc == Z_BUF_ERROR && zs.avail_in == 0)
            break; // input ran out before the end of the stream
    }
    inflateEnd(&zs);
    if (kiv_atom_long(used) > kiv::ctext::kMaxInflated) {
        error("compression: inflated text passes %lld bytes, refused",
              static_cast<long long>(kiv::ctext::kMaxInflated));
        return false;
    }
    if (rc != Z_STREAM_END) {
        error("compression: compressed data are damaged or incomplete");
        return false;
    }
    out.resize(used);
    return true;
}

bool keep_char(unsigned char c)
{
    return alphabet_value(c) >= 0;
}

// First position of the begin marker with at least one character after it, or -1.
kiv_atom_long find_begin(const char *text, kiv_atom_long length)
{
    if (!text || length <= kMarkerLen)
        return -1;
    for (kiv_atom_long p = 0; p < length - kMarkerLen; ++p)
        if (text[p] == '-' && std::memcmp(text + p, kBegin, size_t(kMarkerLen)) == 0)
            return p;
    return -1;
}

// Decodes and inflates the kept characters into h. full: always add a NUL;
// else add one only when the last byte is not 0.
kiv_err finish(const std::string &kept, kiv_handle h, bool full)
{
    try {
        std::vector<unsigned char> bytes;
        std::vector<char> text;
        if (!decode(kept, bytes) || !inflate_bytes(bytes, text))
            return KIV_ERR_GENERIC;
        kiv_atom_long n = kiv_atom_long(text.size());
        bool nul = full || n == 0 || text.back() != 0;
        if (sysmem_resizehandle(h, n + (nul ? 1 : 0)) != 0)
            return KIV_ERR_GENERIC;
        if (n)
            std::memcpy(h->data, text.data(), size_t(n));
        if (nul)
            h->data[n] = 0;
        return KIV_ERR_NONE;
    } catch (const std::bad_alloc &) {
        error("compression: out of memory");
        return KIV_ERR_GENERIC;
    }
}

} // namespace

extern "C" KIV_EXPORT kiv_err compression_compressjson(const char *text, kiv_atom_long length, kiv_handle h)
{
    try {
        std::string enc;
        if (!compress_to_text(text, length, h, enc))
            return KIV_ERR_GENERIC;
        std::string out;
        size_t l = enc.size() + 13;
        out.reserve(l + 2 * (l / kLine) + 107);
        out += "<pre><code>\r\n";
        out += kBegin;
        out += "\r\n";
        for (size_t i = 0; i < enc.size(); i += kLine) {
            out.append(enc, i, kLine);
            out += "\r\n";
        }
        out += kEnd;
        out += "\r\n</code></pre>\r\n";
        return store_text(out, h);
    } catch (const std::bad_alloc &) {
        return KIV_ERR_GENERIC;
    }
}

extern "C" KIV_EXPORT kiv_err compression_compressjson_headless(const char *text, kiv_atom_long length,
                                                                kiv_handle h)
{
    try {
        std::string enc;
        if (!compress_to_text(text, length, h, enc))
            return KIV_ERR_GENERIC;
        return store_text(enc, h);
    } catch (const std::bad_alloc &) {
        return KIV_ERR_GENERIC;
    }
}

extern "C" KIV_EXPORT int compression_hasheader(const char *text, kiv_atom_long length)
{
    // only a null or empty text is refused here: the reader's own search decides the rest
    if (!text || length <= 0)
        return 0;
    return find_begin(text, length) >= 0 ? 1 : 0;
}

extern "C" KIV_EXPORT kiv_err compression_decompressjson(const char *text, kiv_atom_long length, kiv_handle h)
{
    if (!h)
        return KIV_ERR_GENERIC;
    kiv_atom_long p = find_begin(text, length);
    if (p < 0)
        return KIV_ERR_GENERIC;
    try {
        std::string kept;
        for (p += kMarkerLen; p < length && text[p]; ++p) {
            unsigned char c = static_cast<unsigned char>(text[p]);
            if (c == '-' && p + kMarkerLen <= length && std::memcmp(text + p, kEnd, size_t(kMarkerLen)) == 0)
                break;
            if (keep_char(c))
                kept += char(c);
        }
        return finish(kept, h, true);
    } catch (const std::bad_alloc &) {
        error("compression: out of memory");
        return KIV_ERR_GENERIC;
    }
}

extern "C" KIV_EXPORT kiv_err compression_decompressjson_headless(const char *text, kiv_atom_long length,
                                                                  kiv_handle h)
{
    if (!h || !text || length <= 0)
        return KIV_ERR_GENERIC;
    try {
        std::string kept;
        kept.reserve(size_t(length));
        for (kiv_atom_long p = 0; p < length && text[p]; ++p)
            if (keep_char(static_cast<unsigned char>(text[p])))
                kept += text[p];
        return finish(kept, h, false);
    } catch (const std::bad_alloc &) {
        cpost("sysmem_newptr: unable to allocate block of size %lld!\n", static_cast<long long>(length));
        return KIV_ERR_GENERIC;
    }
}
