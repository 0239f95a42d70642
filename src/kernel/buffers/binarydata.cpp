// Bytes as text in the 64-character alphabet: the codec, its "N." prefixed
// form, and the dictionary entry of the size, a type and the text.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_binarydata.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/buffers/atomarray_private.h"
#include "kernel/buffers/binarydata.h"
#include "kernel/symbols/string_seam.h"

#include <array>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace {

// Turns bytes into text six bits at a time, lowest bits first, and back again. The bare encode and
// decode work in buffers of the caller; the prefixed pair puts the byte count and a full stop in
// front and allocates sysmem blocks; the dictionary pair keeps size, type and text as three atoms
// of an atomarray. Decoding ORs bits into its output, so the callers here hand it cleared blocks.
// The one piece of mutable shared state is the zero-fill cap, which atomarray_decodebinarydata
// consults before it allocates.
constexpr char kAlphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
// 64 characters and the closing NUL; a character lost or doubled in the literal would shift the
// value of those after it.
static_assert(sizeof kAlphabet == 65);

// Has both top bits set, which no value from 0 to 63 has, so a few lookups ORed together still
// show a bad one under the mask 0xC0.
constexpr uint8_t kBad = 255;
// Each byte's value in the alphabet, or kBad.
constexpr std::array<uint8_t, 256> kValues = [] {
    std::array<uint8_t, 256> t{};
    for (auto &v : t)
        v = kBad;
    // Stops before the literal's own NUL, so a NUL byte inside a text stays kBad and is refused.
    for (int i = 0; i < 64; i++)
        t[static_cast<unsigned char>(kAlphabet[i])] = uint8_t(i);
    return t;
}();
static_assert(kValues['.'] == 0 && kValues['a'] == 27 && kValues['+'] == 63 && kValues['='] == kBad);

constexpr kiv_atom_long kInt32Max = 2147483647;
std::atomic<kiv_atom_long> g_zerofill_cap{kiv_atom_long(256) * 1024 * 1024};

} // namespace

extern "C" {

KIV_EXPORT kiv_atom_long kiv_binarydata_textlength(kiv_atom_long size)
{
    // Keeps the division below to positive sizes.
    if (size < 1)
        return 0;
    // ceil(8 * size / 6) without the product, which would wrap for huge sizes
    const kiv_atom_long rest = size % 3;
    // No padding is written: one byte left over takes 2 characters, two bytes take 3. Size 5 gives
    // 1 * 4 + 3 = 7.
    return size / 3 * 4 + (rest ? rest + 1 : 0);
}

KIV_EXPORT kiv_atom_long kiv_binarydata_carried(kiv_atom_long len)
{
    // Split by four so that 6 * len is never formed. Length 7 gives 3 + 3 * 3 / 4 = 5; length 5
    // gives 3 + 0, since a single leftover character holds no whole byte.
    return len < 1 ? 0 : len / 4 * 3 + len % 4 * 3 / 4;
}

KIV_EXPORT void kiv_binarydata_encode(const unsigned char *data, kiv_atom_long size, char *out)
{
    if (!out)
        return;
    char *o = out;
    kiv_atom_long i = 0;
    if (data && size > 0) {
        for (; size - i >= 3; i += 3, o += 4) {
            // The first byte sits in the lowest bits. Bytes 1, 2, 3 make 0x030201, whose six-bit
            // pieces from the bottom are 1, 8, 48 and 0: the text "AHv.".
            const uint32_t v = uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 | uint32_t(data[i + 2]) << 16;
            o[0] = kAlphabet[v & 63];
            o[1] = kAlphabet[v >> 6 & 63];
            o[2] = kAlphabet[v >> 12 & 63];
            // v has 24 bits, so the top piece is below 64 without a mask.
            o[3] = kAlphabet[v >> 18];
        }
        const kiv_atom_long rest = size - i;
        if (rest > 0) {
            // A missing second byte counts as zero bits. The single byte 255 gives the pieces 63
            // and 3, the text "+C".
            const uint32_t v = uint32_t(data[i]) | (rest > 1 ? uint32_t(data[i + 1]) << 8 : 0);
            *o++ = kAlphabet[v & 63];
            *o++ = kAlphabet[v >> 6 & 63];
            // Two bytes leave at most four bits here, so the index stays at or below 15.
            if (rest > 1)
                *o++ = kAlphabet[v >> 12];
        }
    }
    *o = 0;
}

KIV_EXPORT kiv_err kiv_binarydata_decode(const char *text, kiv_atom_long len, unsigned char *out, kiv_atom_long size)
{
    // An empty text succeeds, even a null one, and leaves out as it was.
    if (len <= 0)
        return KIV_ERR_NONE;
    if (!text)
        return KIV_ERR_GENERIC;
    // With no output the size becomes 0: no group is written and the loop at the end only checks
    // the characters.
    if (!out || size < 0)
        size = 0;
    const auto *t = reinterpret_cast<const unsigned char *>(text);
    // whole groups first: four characters give three bytes
    const kiv_atom_long groups = len / 4 < size / 3 ? len / 4 : size / 3;
    for (kiv_atom_long g = 0; g < groups; g++) {
        const uint32_t a = kValues[t[4 * g]], b = kValues[t[4 * g + 1]], c = kValues[t[4 * g + 2]],
                       d = kValues[t[4 * g + 3]];
        // One test for all four characters: valid values stay below 64, while kBad sets the top
        // two bits.
        if ((a | b | c | d) & 0xC0)
            return KIV_ERR_GENERIC;
        const uint32_t v = a | b << 6 | c << 12 | d << 18;
        out[3 * g] = uint8_t(v);
        out[3 * g + 1] = uint8_t(v >> 8);
        out[3 * g + 2] = uint8_t(v >> 16);
    }
    // then one character at a time; those past the size are only checked
    for (kiv_atom_long i = 4 * groups; i < len; i++) {
        const uint32_t v = kValues[t[i]];
        if (v == kBad)
            return KIV_ERR_GENERIC;
        // Gives the byte that holds bit 6i, again without forming 6 * i. Character 6 starts at bit
        // 36: byte 3 + 12 / 8 = 4, shift 12 % 8 = 4.
        const kiv_atom_long byte = i / 4 * 3 + i % 4 * 6 / 8;
        const int shift = int(i % 4 * 6 % 8);
        if (byte < size) {
            // Neighbouring characters share a byte, so the bits are ORed in; that is why out must
            // be zeroed beforehand.
            out[byte] |= uint8_t(v << shift);
            // At shift 0 or 2 the six bits fit in one byte; at 4 or 6 the upper ones run into the
            // next byte, or are dropped at the end of the output.
            if (shift > 2 && byte + 1 < size)
                out[byte + 1] |= uint8_t(v >> (8 - shift));
        }
    }
    return KIV_ERR_NONE;
}

KIV_EXPORT kiv_atom_long kiv_binarydata_zerofill_cap(void)
{
    // Relaxed order is enough, as the number stands alone and announces no other data.
    return g_zerofill_cap.load(std::memory_order_relaxed);
}

KIV_EXPORT void kiv_binarydata_set_zerofill_cap(kiv_atom_long cap)
{
    g_zerofill_cap.store(cap < 0 ? 0 : cap, std::memory_order_relaxed);
}

KIV_EXPORT kiv_err kiv_binarydata_parse_prefix(const char *text, kiv_atom_long len, kiv_atom_long *size,
                                               kiv_atom_long *start)
{
    if (size)
        *size = 0;
    if (start)
        *start = 0;
    if (!text || !size || !start)
        return KIV_ERR_GENERIC;
    constexpr kiv_atom_long kMaxDigits = 10;
    kiv_atom_long n = 0, i = 0;
    // May take an eleventh digit, so that an overlong number shows as i above kMaxDigits; reading
    // stops there however many digits follow.
    for (; i < len && i <= kMaxDigits && text[i] >= '0' && text[i] <= '9'; i++)
        n = n * 10 + (text[i] - '0');
    if (i == 0 || i > kMaxDigits || i >= len || text[i] != '.')
        return KIV_ERR_GENERIC;
    // Ties the later allocation to the length of the text. Four characters after the stop carry 3
    // bytes, so an N of 6 passes and 7 is refused.
    if (n > kiv_binarydata_carried(len - i - 1) + 3)
        return KIV_ERR_GENERIC;
    *size = n;
    *start = i + 1;
    return KIV_ERR_NONE;
}

KIV_EXPORT kiv_err kiv_binarydata_decode_prefixed(const char *text, kiv_atom_long len, unsigned char **data,
                                                  kiv_atom_long *size)
{
    if (data)
        *data = nullptr;
    if (size)
        *size = 0;
    kiv_atom_long n = 0, start = 0;
    if (!data || !size || kiv_binarydata_parse_prefix(text, len, &n, &start) != KIV_ERR_NONE)
        return KIV_ERR_GENERIC;
    // Cleared because decode ORs into it, and because N may exceed what the text carries by up to
    // 3 bytes, which then stay zero.
    auto *block = static_cast<unsigned char *>(sysmem_newptrclear(n));
    // A null block is accepted for N = 0; decode then just checks whatever characters follow the
    // stop.
    if (n > 0 && !block)
        return KIV_ERR_GENERIC;
    if (kiv_binarydata_decode(text + start, len - start, block, n) != KIV_ERR_NONE) {
        // The outputs were cleared on entry and are set only after a full decode, so the caller
        // never sees this block.
        sysmem_freeptr(block);
        return KIV_ERR_GENERIC;
    }
    *data = block;
    *size = n;
    return KIV_ERR_NONE;
}

KIV_EXPORT char *kiv_binarydata_encode_prefixed(const unsigned char *data, kiv_atom_long size,
                                                kiv_atom_long *length)
{
    if (length)
        *length = 0;
    if (size < 0 || (!data && size > 0))
        return nullptr;
    // The longest 64-bit decimal takes 20 characters with its sign, so to_chars cannot run out of
    // room.
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, size);
    const kiv_atom_long prefix = written.ptr - digits;
    // Bytes 1, 2, 3 become "3.AHv.": 1 digit + 1 stop + 4 characters = 6, in a block of 7.
    const kiv_atom_long total = prefix + 1 + kiv_binarydata_textlength(size);
    auto *out = static_cast<char *>(sysmem_newptr(total + 1));
    if (!out)
        return nullptr;
    std::memcpy(out, digits, size_t(prefix));
    out[prefix] = '.';
    // Also writes the NUL that closes the whole block, including for size 0.
    kiv_binarydata_encode(data, size, out + prefix + 1);
    if (length)
        *length = total;
    return out;
}

KIV_EXPORT kiv_err binarydata_appendtodictionary(const unsigned char *data, kiv_int32 size, kiv_symbol *key,
                                                 kiv_symbol *type, kiv_dictionary *d)
{
    if (size < 0 || (!data && size > 0))
        return KIV_ERR_GENERIC;
    // Without a dictionary or key there is nowhere to store the entry, which counts as success.
    if (!d || !key)
        return KIV_ERR_NONE;
    // (sysmem_newptr posts its own failure line)
    auto *text = static_cast<char *>(sysmem_newptr(kiv_binarydata_textlength(size) + 1));
    if (!text)
        return KIV_ERR_GENERIC;
    kiv_binarydata_encode(data, size, text);
    // the string takes the block in place of its first text
    kiv_string *s = string_new("ooboo");
    // Once the string is there it answers for the block; only when string_new fails must the block
    // be freed here.
    if (s)
        object_method(s, gensym("setptr"), text);
    else
        sysmem_freeptr(text);

    kiv_atom atoms[3];
    atom_setlong(&atoms[0], size);
    atom_setsym(&atoms[1], type ? type : gensym(""));
    atom_setobj(&atoms[2], s);
    kiv_atomarray *array = atomarray_new(3, atoms);
    // From here on an entry that cannot be built or stored is dropped and the call still returns
    // KIV_ERR_NONE. The array does not free its children yet, so array and string are freed one by
    // one.
    if (!array || object_classname(array) != gensym("atomarray") || atomarray_getsize(array) != 3) {
        if (array)
            object_free(array);
        if (s)
            object_free(s);
        return KIV_ERR_NONE;
    }
    // Set only after the checks above: from now on freeing the array frees the string too, so the
    // failure path below frees just the array.
    atomarray_flags(array, KIV_ATOMARRAY_FLAG_FREECHILDREN);
    kiv_atom entry;
    atom_setobj(&entry, array);
    if (dictionary_appendatom_flags(d, key, &entry, 0) != KIV_ERR_NONE)
        object_free(array);
    return KIV_ERR_NONE;
}

KIV_EXPORT kiv_err atomarray_decodebinarydata(kiv_atomarray *x, unsigned char **data, kiv_int32 *size,
                                              kiv_symbol **type)
{
    if (!x || !data || !size || !type)
        return KIV_ERR_GENERIC;
    *data = nullptr;
    *size = 0;
    *type = nullptr;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // The class must match exactly, and the three atoms read below must exist.
    if (object_class(x) != kiv_atomarray_class() || atomarray_getatoms(x, &ac, &av) != KIV_ERR_NONE || ac < 3)
        return KIV_ERR_GENERIC;
    const kiv_atom_long want = atom_getlong(&av[0]);
    // The size goes out as a kiv_int32, hence the upper limit; an entry of size 0 is refused as
    // well.
    if (want < 1 || want > kInt32Max)
        return KIV_ERR_GENERIC;
    void *holder = atom_gettype(&av[2]) == KIV_A_OBJ ? atom_getobj(&av[2]) : nullptr;
    if (!holder || !kiv_is_string_object(holder))
        return KIV_ERR_GENERIC;
    const char *text = string_getptr(static_cast<kiv_string *>(holder));
    const kiv_atom_long len = text ? kiv_atom_long(std::strlen(text)) : 0;
    // a size the text cannot carry is zero-filled only up to the cap
    if (want > kiv_binarydata_carried(len) && want > kiv_binarydata_zerofill_cap())
        return KIV_ERR_GENERIC;
    // Cleared for the ORing decoder; bytes that the text does not reach stay zero.
    auto *block = static_cast<unsigned char *>(sysmem_newptrclear(want));
    if (!block)
        return KIV_ERR_GENERIC;
    if (kiv_binarydata_decode(text, len, block, want) != KIV_ERR_NONE) {
        sysmem_freeptr(block);
        return KIV_ERR_GENERIC;
    }
    *data = block;
    *size = kiv_int32(want);
    *type = atom_getsym(&av[1]);
    return KIV_ERR_NONE;
}

} // extern "C"
