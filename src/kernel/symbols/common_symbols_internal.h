// Kernel access to the common-symbol table: KIV_CSYM(bang) is the symbol "bang".
#pragma once

#include <kiv/kiv_common_symbols.h>

#include <atomic>

namespace kiv {

// Null until the table is filled; published only once every slot is written.
extern __attribute__((visibility("hidden"))) std::atomic<kiv_common_symbols_table *> g_common_symbols;

// Fills the table when it is not filled yet and returns it.
__attribute__((visibility("hidden"))) kiv_common_symbols_table *common_symbols_fill();

inline kiv_common_symbols_table *common_symbols()
{
    kiv_common_symbols_table *t = g_common_symbols.load(std::memory_order_acquire);
    return t != nullptr ? t : common_symbols_fill();
}

} // namespace kiv

// The fill operation; does nothing once the table exists, so any code may call it first.
__attribute__((visibility("hidden"))) void common_symbols_init();

#define KIV_CSYM(field) (::kiv::common_symbols()->s_##field)
