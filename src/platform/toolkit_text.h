// UTF-8 text of the system as toolkit strings.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace kiv::platform {

// The toolkit's string of a UTF-8 text (up to its NUL, or n bytes): a
// malformed or cut sequence becomes U+FFFD, since the toolkit's own reader
// trusts the lead byte and would follow it past the text's end. Null gives
// the empty string.
juce::String toolkit_text(const char *text);
juce::String toolkit_text(const char *text, size_t n);

} // namespace kiv::platform
