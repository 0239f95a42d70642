// Base-64 text: what decodes encodes and decodes back unchanged, and the
// encoded text is a fixpoint.
//
// The first byte picks the reader for the rest: 0 one line, 1 lines, 2 the
// general call with its flag from bit 2.
#include "fuzz_support.h"

#include <kiv/kiv_base64.h>
#include <kiv/kiv_sysmem.h>

namespace {

std::string decode(int how, const std::string &text, bool newlines)
{
    unsigned char *out = nullptr;
    kiv_atom_long n = 0;
    kiv_err err;
    if (how == 0)
        err = base64_decode_oneline(text.data(), kiv_atom_long(text.size()), &out, &n);
    else if (how == 1)
        err = base64_decode_lines(text.data(), kiv_atom_long(text.size()), &out, &n);
    else
        err = base64_decode(text.data(), kiv_atom_long(text.size()), &out, &n, newlines ? 1 : 0);
    if (err != 0)
        kivfuzz::fail("base64", "decode failed");
    if (n < 0 || (n > 0 && !out))
        kivfuzz::fail("base64", "bad decoded length");
    std::string r(reinterpret_cast<char *>(out), size_t(n));
    sysmem_freeptr(out);
    return r;
}

std::string encode(const std::string &bytes)
{
    char *text = nullptr;
    kiv_atom_long n = 0;
    if (base64_encode(reinterpret_cast<const unsigned char *>(bytes.data()), kiv_atom_long(bytes.size()), &text, &n) != 0 ||
        !text)
        kivfuzz::fail("base64", "encode failed");
    std::string r(text);
    sysmem_freeptr(text);
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > kivfuzz::kMaxInput)
        return 0;
    kivfuzz::start_kernel();
    const int how = data[0] % 3;
    const bool newlines = (data[0] & 4) != 0;
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    const std::string bytes = decode(how, text, newlines);
    const std::string first = encode(bytes);
    const std::string back = decode(0, first, false);
    kivfuzz::check_fixpoint("base64 (decoded)", bytes, back);
    kivfuzz::check_fixpoint("base64", first, encode(back));
    return 0;
}
