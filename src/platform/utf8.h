// UTF-8, read strictly: the one check and decoder of the whole program, and
// the encoder of code points.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kiv::utf8 {

// True when the bytes are well-formed UTF-8: no overlong form, surrogate,
// code point past U+10FFFF or cut sequence.
bool valid(std::string_view bytes);
// Appends the code points of n bytes of UTF-8 to out: overlong forms,
// surrogates and cut sequences become U+FFFD.
void decode(const char *text, size_t n, std::u32string &out);
// Appends the UTF-8 form of one code point (a surrogate becomes U+FFFD).
void append(std::string &out, char32_t cp);
// Appends the UTF-8 form of code points (surrogates become U+FFFD).
void encode(const std::u32string &in, std::string &out);

} // namespace kiv::utf8
