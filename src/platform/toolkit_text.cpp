#include "platform/toolkit_text.h"

#include "platform/utf8.h"

#include <cstring>
#include <limits>
#include <string>
#include <string_view>

juce::String kiv::platform::toolkit_text(const char *text, size_t n)
{
    if (!text || n == 0)
        return {};
    n = strnlen(text, n);
    if (kiv::utf8::valid(std::string_view(text, n)))
        return juce::String::fromUTF8(text, int(n));
    std::u32string wide;
    kiv::utf8::decode(text, n, wide);
    static_assert(sizeof(juce::juce_wchar) == sizeof(char32_t));
    return juce::String(juce::CharPointer_UTF32(reinterpret_cast<const juce::juce_wchar *>(wide.c_str())));
}

juce::String kiv::platform::toolkit_text(const char *text)
{
    // (the sized form finds the NUL: the text is scanned for it once)
    return toolkit_text(text, std::numeric_limits<size_t>::max());
}
