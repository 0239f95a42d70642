// Internals of the symbol table shared with the rest of the kernel and its tests.
#pragma once

#include <kiv/kiv_types.h>

#include "kernel/builtin.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kiv::symtab {

inline constexpr int kStaticCount = 533;          // compiled-in records; the last is ""
inline constexpr int kStaticSlots = 1973;         // open-addressed table of those records
inline constexpr int kBucketCount = 32768;        // run-time chain heads allocated
inline constexpr uint32_t kBucketModulus = 32749; // chain index = hash % this
inline constexpr int kRecordsPerBlock = 160;      // run-time records per pool block
inline constexpr int kRecordBlockBytes = 3840;
inline constexpr int kNameBlockBytes = 32768;
inline constexpr int kHashedBytes = 16;

// Hash of a name of len bytes: at most 16 bytes, each as a signed char, from the start,
// or from the last 16 for an "obj:" reference name longer than 16. Nothing past the
// len bytes is read.
inline uint32_t symbol_hash(const char *name, size_t len)
{
    const char *p = name;
    if (len > static_cast<size_t>(kHashedBytes) && std::strncmp(name, "obj:", 4) == 0)
        p = name + (len - kHashedBytes);
    const size_t rest = len - static_cast<size_t>(p - name);
    const size_t n = rest < static_cast<size_t>(kHashedBytes) ? rest : static_cast<size_t>(kHashedBytes);
    uint32_t h = 1;
    for (size_t i = 0; i < n && p[i] != '\0'; ++i) {
        const uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(p[i])));
        h = (h + c) * c;
    }
    return h;
}

inline uint32_t symbol_hash(const char *name)
{
    return symbol_hash(name, std::strlen(name));
}

// Strict byte-wise order of symbol texts, for sorting (symbol_compare is not strict).
inline bool symbol_less(const kiv_symbol *a, const kiv_symbol *b)
{
    return std::strcmp(a->name, b->name) < 0;
}

} // namespace kiv::symtab
