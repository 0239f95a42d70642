// Bytes as text: the stored form decoded with a size taken from the input's
// first three bytes (at most 1 MiB) over the text after them, and the whole
// input read as the "N." prefixed form. What decodes encodes and decodes back
// to the same bytes; what fails leaves null outs and no block.
#include "fuzz_support.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_binarydata.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/buffers/binarydata.h"

namespace {

// Takes the same input through two text forms of binary data and requires that decoded bytes
// survive encoding and a second decode. The stored form goes through an atom array of size, type
// and string, and is encoded again by way of a dictionary. The prefixed form works on plain
// character buffers. Input that a decoder refuses ends that form's test early, after a check that
// the outs were reset. This constant is the largest size that the stored form asks for.
constexpr kiv_atom_long kMaxSize = 1 << 20;

std::string decoded(kiv_atomarray *a, bool &ok)
{
    unsigned char *data = nullptr;
    // Starts at -1 so that a failed decode has to store 0 itself to pass the check below.
    kiv_int32 size = -1;
    kiv_symbol *type = nullptr;
    // Counted just before the call, so a difference after a failure can only come from the
    // decoder.
    const kiv_atom_long blocks = sysmem_blockcount();
    ok = atomarray_decodebinarydata(a, &data, &size, &type) == 0;
    if (!ok) {
        if (data || size != 0 || type)
            kivfuzz::fail("binarydata", "a failed decode left outs set");
        if (sysmem_blockcount() != blocks)
            kivfuzz::fail("binarydata", "a failed decode left a block");
        return {};
    }
    // A decode that succeeds must give at least one byte, so a size atom of 0 has to be refused.
    // The type is compared by pointer, which works because gensym returns the same symbol for the
    // same name.
    if (!data || size < 1 || type != gensym("fuzz"))
        kivfuzz::fail("binarydata", "bad decoded outs");
    std::string r(reinterpret_cast<char *>(data), size_t(size));
    sysmem_freeptr(data);
    return r;
}

void stored_form(const uint8_t *data, size_t size)
{
    if (size < 3)
        return;
    // Three bytes, low byte first, reduced to 0 through 1048576. Bytes 00 00 10 (hex) give 1048576
    // and stay; 01 00 10 give 1048577 and wrap to 0.
    const kiv_atom_long want = kiv_atom_long(data[0] | data[1] << 8 | data[2] << 16) % (kMaxSize + 1);
    // the string holds the text up to its first NUL
    const std::string text(reinterpret_cast<const char *>(data + 3), size - 3);
    kiv_string *s = string_new(text.c_str());
    kiv_atom atoms[3];
    atom_setlong(&atoms[0], want);
    atom_setsym(&atoms[1], gensym("fuzz"));
    atom_setobj(&atoms[2], s);
    kiv_atomarray *a = atomarray_new(3, atoms);
    bool ok = false;
    const std::string bytes = decoded(a, ok);
    // The decoded bytes are already in a std::string, so the array and the string can go before
    // the result is looked at, on both outcomes.
    object_free(a);
    object_free(s);
    if (!ok)
        return;
    if (kiv_atom_long(bytes.size()) != want)
        kivfuzz::fail("binarydata", "decoded size differs from the size atom");

    kiv_dictionary *d = dictionary_new();
    if (binarydata_appendtodictionary(reinterpret_cast<const unsigned char *>(bytes.data()), kiv_int32(bytes.size()),
                                      gensym("k"), gensym("fuzz"), d) != 0)
        kivfuzz::fail("binarydata", "encode failed");
    void *back = nullptr;
    // The array is reached through the dictionary and is not freed separately, so it has to be
    // decoded before d is freed.
    dictionary_getatomarray(d, gensym("k"), &back);
    const std::string again = decoded(static_cast<kiv_atomarray *>(back), ok);
    if (!ok)
        kivfuzz::fail("binarydata", "the re-encoded block does not decode");
    kivfuzz::check_fixpoint("binarydata (stored)", bytes, again);
    object_free(d);
}

void prefixed_form(const uint8_t *data, size_t size)
{
    const char *text = reinterpret_cast<const char *>(data);
    unsigned char *bytes = nullptr;
    kiv_atom_long n = -1;
    if (kiv_binarydata_decode_prefixed(text, kiv_atom_long(size), &bytes, &n) != 0) {
        if (bytes || n != 0)
            kivfuzz::fail("binarydata", "a failed prefixed decode left outs set");
        return;
    }
    kiv_atom_long prefix = 0, start = 0;
    // The size in the prefix must equal the decoded size, and that may exceed what the characters
    // after the prefix carry by at most 3 bytes.
    if (kiv_binarydata_parse_prefix(text, kiv_atom_long(size), &prefix, &start) != 0 || prefix != n ||
        n > kiv_binarydata_carried(kiv_atom_long(size) - start) + 3)
        kivfuzz::fail("binarydata", "the prefix and the decoded size disagree");
    const std::string first(reinterpret_cast<char *>(bytes), size_t(n));
    sysmem_freeptr(bytes);

    kiv_atom_long len = 0;
    char *written = kiv_binarydata_encode_prefixed(reinterpret_cast<const unsigned char *>(first.data()), n, &len);
    if (!written)
        kivfuzz::fail("binarydata", "prefixed encode failed");
    // Reuses bytes and n for the second result; the first is already copied into a string and its
    // block freed.
    if (kiv_binarydata_decode_prefixed(written, len, &bytes, &n) != 0)
        kivfuzz::fail("binarydata", "the re-encoded text does not decode");
    const std::string second(reinterpret_cast<char *>(bytes), size_t(n));
    sysmem_freeptr(bytes);
    sysmem_freeptr(written);
    kivfuzz::check_fixpoint("binarydata (prefixed)", first, second);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!kivfuzz::take(size))
        return 0;
    stored_form(data, size);
    prefixed_form(data, size);
    return 0;
}
