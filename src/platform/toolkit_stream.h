// A toolkit input stream over a file opened by name through the checked open:
// a regular file only, so a FIFO or a device named as a file never blocks.
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace kiv::platform {

// The stream of the file at the native full name, or null when file_open
// refuses it (kiv::plat::file_open_failure tells why).
std::unique_ptr<juce::InputStream> toolkit_file_stream(const char *native);

} // namespace kiv::platform
