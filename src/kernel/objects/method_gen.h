// The method generation: a process-wide number that changes whenever a method
// lookup could answer differently than before (a method added or replaced, a
// class's list rebuilt, per-object methods changed, an object that receives a
// connection freed). Caches of looked-up methods keep the generation they were
// filled at and are filled again when it has moved on.
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<uint64_t> kiv_method_gen; // starts at 1; 0 marks an empty cache

inline uint64_t method_gen()
{
    return kiv_method_gen.load(std::memory_order_acquire);
}

inline void methods_changed()
{
    kiv_method_gen.fetch_add(1, std::memory_order_acq_rel);
}
