// The pointer-size words of the kernel's variadic calls (object_new,
// object_method and the container calls that forward a message).
#pragma once

#include <cstdarg>

namespace kiv {

constexpr int kVarWords = 8;

// Reads n words (at most kVarWords) of the call's variable part into w.
void read_varwords(va_list ap, void **w, int n);

} // namespace kiv

// Inside a variadic function: the array w of the n words after the parameter `last`.
#define KIV_VARWORDS(w, last, n)                                                                                   \
    void *w[kiv::kVarWords] = {};                                                                                  \
    do {                                                                                                           \
        va_list varwords_ap;                                                                                       \
        va_start(varwords_ap, last);                                                                               \
        kiv::read_varwords(varwords_ap, w, n);                                                                     \
        va_end(varwords_ap);                                                                                       \
    } while (0)
