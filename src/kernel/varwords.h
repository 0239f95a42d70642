// The pointer-size words of the kernel's variadic calls (object_new,
// object_method and the container calls that forward a message).
#pragma once

#include <cstdarg>

namespace kiv {

constexpr int kVarWords = 8;

// Reads n words (at most kVarWords) of the call's variable part into w.
void read_varwords(va_list ap, void **w, int n);

} // namespace kiv
