// The extension procedure table: one slot for every GL function beyond 1.1
// and every wgl extension function, in a fixed order. A slot starts out
// holding its lazy entry point, which looks the function up on its first call,
// stores the address in that slot of the current table and calls it. Each GL
// context record may own a table; the default table serves everyone else.
#pragma once

#include <kiv/kiv_types.h>

#include <atomic>

#include "glext_slots.h" // glext_slot::<name>, the slot numbers; glext_fn<N>::type, the slot types

inline constexpr int GLEXT_NPROCS = 1049;

// Slots are read and bound from any thread: one relaxed load or store each.
struct glext_proctable {
    std::atomic<void *> slots[GLEXT_NPROCS];
};

// One for the process, constant-initialised with every slot unbound; never freed.
extern glext_proctable glext_default_proctable;

// The table to call through: the current GL context record's own, or the
// default table when no record is current or it has none. Never null.
glext_proctable *glext_getproctable();

// Slot N of the current table as its function's pointer. Fetch it afresh for
// every call: glext_proc<glext_slot::glActiveTextureARB>()(GL_TEXTURE0).
template <int N>
inline typename glext_fn<N>::type glext_proc()
{
    return reinterpret_cast<typename glext_fn<N>::type>(
        glext_getproctable()->slots[N].load(std::memory_order_relaxed));
}

// A record's own table: a copy of the default table as it is now (its bound
// slots stay bound); null when out of memory. Freed by glext_freeproctable.
glext_proctable *glext_newproctable();
void glext_freeproctable(glext_proctable *t);

// Calls the 64 multi-texture functions through the current table once per
// process (texture unit 0, zero coordinates), binding them, and answers the
// GL error check's result; 0 at once on every later call.
kiv_int32 glext_initprocs();

// The lookup a lazy entry point asks: the function's address, or null when the
// current context does not offer it (or no context is current).
typedef void *(*glext_lookup_fn)(const char *name);
void *glext_lookup(const char *name);
// Puts another lookup in place (null: the driver's again); answers the one it
// replaces. Tests model drivers with it.
glext_lookup_fn glext_setlookup(glext_lookup_fn f);
// The driver's lookup: a gl name when the current EGL context's version
// reaches the name's version block or lists its extension, through
// eglGetProcAddress; a wgl name from our own small table.
void *glext_lookup_driver(const char *name);

// The function name of a slot, the version or extension block that offers it,
// and its lazy entry point (what an unbound slot holds); null out of range.
const char *glext_slotname(int slot);
const char *glext_slotblock(int slot);
void *glext_lazyentry(int slot);
