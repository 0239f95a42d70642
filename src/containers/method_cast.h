// A function of any signature as a method-table entry.
#pragma once

#include <kiv/kiv_types.h>

namespace kiv::cont {

template <class F> kiv_method M(F f)
{
    return reinterpret_cast<kiv_method>(reinterpret_cast<void (*)(void)>(f));
}

} // namespace kiv::cont
