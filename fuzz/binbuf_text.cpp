// Message-buffer text: binbuf_text and binbuf_totext reach a fixpoint.
#include "fuzz_support.h"

#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_sysmem.h>

namespace {

// Loads text into a fresh message buffer, writes it out, and requires that loading the output
// again gives the same output. The two ways of loading, replacing and appending, are tested
// separately because they treat separators differently. Every trip has its own buffer and handle,
// so nothing carries over between trips.
std::string totext(kiv_binbuf *b)
{
    kiv_handle h = sysmem_newhandle(0);
    if (!h)
        kivfuzz::fail("binbuf_text", "sysmem_newhandle failed");
    kiv_atom_long size = 0;
    if (binbuf_totext(b, h, &size) != 0)
        kivfuzz::fail("binbuf_text", "binbuf_totext failed");
    // The length comes from binbuf_totext, so a NUL inside the text would be kept. The empty
    // literal stands in for a null data pointer, which std::string must not be given.
    std::string out(h->data ? h->data : "", size_t(size));
    sysmem_freehandle(h);
    return out;
}

std::string roundtrip(const std::string &text, bool append)
{
    kiv_binbuf *b = binbuf_new();
    if (!b)
        kivfuzz::fail("binbuf_text", "binbuf_new failed");
    if (append)
        binbuf_addtext_ptr(b, text.data(), kiv_atom_long(text.size()));
    else
        binbuf_text_ptr(b, text.data(), kiv_atom_long(text.size()));
    std::string out = totext(b);
    freeobject(b);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!kivfuzz::take(size))
        return 0;
    const std::string text = kivfuzz::as_text(data, size);
    // binbuf_text keeps separators; binbuf_addtext turns them into symbols
    const std::string first = roundtrip(text, false);
    // The first output is compared with the second, not with the input, since loading may
    // normalise the text.
    kivfuzz::check_fixpoint("binbuf_text", first, roundtrip(first, false));
    const std::string added = roundtrip(text, true);
    kivfuzz::check_fixpoint("binbuf_addtext", added, roundtrip(added, true));
    return 0;
}
