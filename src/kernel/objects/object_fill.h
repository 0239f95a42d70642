// Filling a new instance (allocation, header, zeroing, the live-registry
// entry), inline for the callers that make many objects in a row: the fill
// itself is in kernel/builtin.h, the copies of its parts here.
#pragma once

#include "kernel/builtin.h"
#include "kernel/objects/class_private.h"
#include "kernel/objects/objlive.h"
#include "system/sysmem_slots.h"

#include <kiv/kiv_object.h>
#include <kiv/kiv_sysmem.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

// n bytes (w to 2w) as two overlapping moves of w bytes.
template <size_t w>
inline void object_fill_copy_ends(char *d, const char *s, size_t n)
{
    char a[w], b[w];
    std::memcpy(a, s, w);
    std::memcpy(b, s + n - w, w);
    std::memcpy(d, a, w);
    std::memcpy(d + n - w, b, w);
}

// Copies n bytes whose count is known; short copies (the common keys, texts
// and atom runs of a document) in a few fixed-size moves instead of a
// library call.
inline void object_fill_copy(void *dst, const void *src, size_t n)
{
    auto *d = static_cast<char *>(dst);
    auto *s = static_cast<const char *>(src);
    // (the destination may be declared as a short tail that the block runs on past)
    __asm__("" : "+r"(d));
    if (n > 32)
        std::memcpy(d, s, n);
    else if (n >= 16)
        object_fill_copy_ends<16>(d, s, n);
    else if (n >= 8)
        object_fill_copy_ends<8>(d, s, n);
    else if (n >= 4)
        object_fill_copy_ends<4>(d, s, n);
    else
        for (size_t i = 0; i < n; i++)
            d[i] = s[i];
}
