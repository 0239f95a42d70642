// Compressed patcher text, headless and in the clipboard block: the inflated
// text compresses and inflates back unchanged, and compressing is a fixpoint.
//
// The first byte picks the form of the rest: even, headless; odd, a block
// found anywhere in the text.
#include "fuzz_support.h"

#include <kiv/kiv_compression.h>
#include <kiv/kiv_sysmem.h>

#include "containers/compressed_text.h"

namespace {

using Codec = kiv_err (*)(const char *, kiv_atom_long, kiv_handle);

// Runs the codec on the text: false when it refuses it.
bool run(Codec fn, const std::string &in, std::string &out)
{
    kiv_handle h = sysmem_newhandle(0);
    if (!h)
        kivfuzz::fail("compressed_text", "sysmem_newhandle failed");
    const bool ok = fn(in.data(), kiv_atom_long(in.size()), h) == 0;
    if (ok)
        out.assign(h->data ? h->data : "", size_t(h->size));
    sysmem_freehandle(h);
    return ok;
}

// The inflated size counts a NUL that the text did not have.
std::string strip_nul(std::string s)
{
    if (!s.empty() && s.back() == '\0')
        s.pop_back();
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > kivfuzz::kMaxInput)
        return 0;
    kivfuzz::start_kernel();
    const bool headless = data[0] % 2 == 0;
    const Codec inflate = headless ? compression_decompressjson_headless : compression_decompressjson;
    const Codec deflate = headless ? compression_compressjson_headless : compression_compressjson;
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);

    std::string plain;
    if (!run(inflate, text, plain))
        return 0;
    plain = strip_nul(plain);
    std::string first;
    if (!run(deflate, plain, first))
        kivfuzz::fail("compressed_text", "inflated text cannot be compressed");
    std::string again;
    if (!run(inflate, first, again))
        kivfuzz::fail("compressed_text", "compressed text does not inflate");
    kivfuzz::check_fixpoint("compressed_text (inflated)", plain, strip_nul(again));
    std::string second;
    if (!run(deflate, strip_nul(again), second))
        kivfuzz::fail("compressed_text", "inflated text cannot be compressed");
    kivfuzz::check_fixpoint("compressed_text", first, second);
    return 0;
}
