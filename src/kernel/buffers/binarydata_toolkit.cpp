// The toolkit's memory-block text form, for the tests and benchmarks of the
// binary-data codec.
#include <kiv/kiv_sysmem.h>

#include "kernel/buffers/binarydata_testing.h"

#include <juce_core/juce_core.h>

#include <cstring>

extern "C" {

// Runs the base-64 text form of JUCE's MemoryBlock behind plain pointers and sizes. The first two
// functions copy their result into a sysmem block that passes to the caller; the two "_once"
// functions do the same conversion and return only a length.
KIV_EXPORT char *kiv_binarydata_test_toolkit_encode(const unsigned char *data, kiv_atom_long size,
                                                    kiv_atom_long *length)
{
    if (length)
        *length = 0;
    // A negative size counts as empty, so it never turns into a huge size_t.
    const juce::MemoryBlock block(data, size_t(size > 0 ? size : 0));
    const juce::String text = block.toBase64Encoding();
    // This count leaves out the NUL, so both the allocation and the copy add one for it.
    const size_t n = text.getNumBytesAsUTF8();
    auto *out = static_cast<char *>(sysmem_newptr(kiv_atom_long(n) + 1));
    if (!out)
        return nullptr;
    std::memcpy(out, text.toRawUTF8(), n + 1);
    if (length)
        *length = kiv_atom_long(n);
    return out;
}

KIV_EXPORT kiv_err kiv_binarydata_test_toolkit_decode(const char *text, unsigned char **data, kiv_atom_long *size)
{
    *data = nullptr;
    *size = 0;
    juce::MemoryBlock block;
    if (!text || !block.fromBase64Encoding(juce::StringRef(text)))
        return KIV_ERR_GENERIC;
    // A text that decodes to nothing allocates no block: *data stays null and the call succeeds
    // with size 0.
    if (block.getSize() > 0) {
        *data = static_cast<unsigned char *>(sysmem_newptr(kiv_atom_long(block.getSize())));
        if (!*data)
            return KIV_ERR_GENERIC;
        std::memcpy(*data, block.getData(), block.getSize());
    }
    *size = kiv_atom_long(block.getSize());
    return KIV_ERR_NONE;
}

KIV_EXPORT kiv_atom_long kiv_binarydata_test_toolkit_encode_once(const unsigned char *data, kiv_atom_long size)
{
    const juce::MemoryBlock block(data, size_t(size > 0 ? size : 0));
    return kiv_atom_long(block.toBase64Encoding().getNumBytesAsUTF8());
}

KIV_EXPORT kiv_atom_long kiv_binarydata_test_toolkit_decode_once(const char *text)
{
    juce::MemoryBlock block;
    return block.fromBase64Encoding(juce::StringRef(text)) ? kiv_atom_long(block.getSize()) : -1;
}

} // extern "C"
