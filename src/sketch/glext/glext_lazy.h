// What the generated lazy entry points and default table are built on: the
// binding step they share and the generated per-slot arrays.
#pragma once

#include "glext_table.h"

// The generated arrays, one entry per slot.
extern void *const glext_lazy_entries[GLEXT_NPROCS];
extern const char *const glext_slot_names[GLEXT_NPROCS];
extern const char *const glext_slot_blocks[GLEXT_NPROCS];

// Looks the slot's name up; when found, stores the address in that slot of
// the current table and answers it. When missing, posts "trq.gl: invalid
// extension called", leaves the slot as it was and answers null.
void *glext_bind(int slot);

template <class F>
struct glext_result;
template <class R, class... P>
struct glext_result<R (*)(P...)> {
    using type = R;
};

// The body of lazy entry point N: bind, then call the slot of the current
// table (selected again) with the arguments unchanged; zero of the result
// type (or nothing) when the function is missing.
template <int N, class... A>
inline typename glext_result<typename glext_fn<N>::type>::type glext_enter(A... a)
{
    using R = typename glext_result<typename glext_fn<N>::type>::type;
    if (!glext_bind(N))
        return R();
    return glext_proc<N>()(a...);
}
