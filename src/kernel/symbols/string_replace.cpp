// Replacing every occurrence of a pattern in a text, through the toolkit's
// string replace (case-free matching compares whole characters, not bytes).
#include "kernel/symbols/string_replace.h"

#include <kiv/kiv_sysmem.h>

#include "platform/toolkit_text.h"

#include <cstring>

// Converts the three texts to juce strings, does the replacement there and copies the UTF-8 result
// into a sysmem block of its own, so the result shares no storage with the arguments.
// string_substitute_text forwards here.
extern "C" KIV_EXPORT char *string_replace_copy(const char *text, const char *find, const char *repl,
                                                kiv_int32 ignorecase)
{
    const juce::String source = kiv::platform::toolkit_text(text);
    const juce::String pattern = kiv::platform::toolkit_text(find);
    const juce::String result =
        pattern.isEmpty() ? source : source.replace(pattern, kiv::platform::toolkit_text(repl), ignorecase != 0);
    // The size is counted in bytes, not characters, since one character may take several bytes in
    // UTF-8.
    const size_t n = result.getNumBytesAsUTF8();
    // The block is cleared and one byte longer than the copy, which supplies the terminator.
    auto *out = static_cast<char *>(sysmem_newptrclear(kiv_atom_long(n) + 1));
    if (!out)
        return nullptr;
    std::memcpy(out, result.toRawUTF8(), n);
    return out;
}

extern "C" KIV_EXPORT char *string_substitute_text(const char *text, const char *find, const char *repl,
                                                   kiv_int32 ignorecase)
{
    return string_replace_copy(text, find, repl, ignorecase);
}
