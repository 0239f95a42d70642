// A count moved on by every change to an attribute table or by an attribute
// write, so that what is worked out from attributes (and from the attributes
// of attributes) can be kept while it stands still.
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<uint64_t> g_attr_generation;

inline uint64_t attr_generation()
{
    return g_attr_generation.load(std::memory_order_acquire);
}

inline void attr_generation_bump()
{
    g_attr_generation.fetch_add(1, std::memory_order_acq_rel);
}
