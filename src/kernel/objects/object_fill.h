// Filling a new instance (allocation, header, zeroing, the live-registry
// entry), inline for the callers that make many objects in a row.
#pragma once

#include "kernel/objects/class_private.h"
#include "kernel/objects/object_maker.h"
#include "kernel/objects/objlive.h"
#include "system/sysmem_slots.h"
#include "system/sysmem_slab.h"

#include <kiv/kiv_object.h>
#include <kiv/kiv_sysmem.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

// The instance of c itself (substituted: made for a subclass, so zeroed; its
// last `written` bytes are left for the caller).
inline void *object_fill_instance(kiv_class *c, kiv_atom_long extra, bool substituted, kiv_atom_long written)
{
    // Never less than the header, whatever the class says.
    kiv_atom_long header = c->c_tiny ? KIV_OBJECT_SHORT_HEADER_SIZE : KIV_OBJECT_HEADER_SIZE;
    kiv_atom_long size = std::max(c->c_size, header) + extra;
    std::atomic<uint64_t> *state = nullptr;
    void *p = size_t(size) <= kiv::slab::kMaxSize ? kiv::slab::alloc(size_t(size), false, &state) : nullptr;
    auto *o = static_cast<kiv_object *>(p ? p : kiv_sysmem_alloc_instance(size, &state));
    if (!o)
        return nullptr;
    o->o_messlist = c->c_messlist ? c->c_messlist + 1 : nullptr;
    // (The magic is read by validity questions on any thread.)
    std::atomic_ref<kiv_ptr_int>(o->o_magic).store(KIV_OBJECT_MAGIC, std::memory_order_relaxed);
    if (!c->c_tiny) {
        o->o_inlet = nullptr;
        o->o_outlet = nullptr;
    }
    if ((!(c->c_flags & KIV_CLASS_NOZERO) || substituted) && size - header > written)
        std::memset(reinterpret_cast<char *>(o) + header, 0, size_t(size - header - written));
    if (state) {
        objlive_enter_slot(state);
    } else if (!objlive_enter(o)) { // the registry could not grow: unusable as an object
        sysmem_freeptr(o);
        return nullptr;
    }
    return o;
}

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

// object_make, with the answer for a class asked about last taken inline.
inline void *object_make_inline(kiv_object_maker &m, kiv_class *c, kiv_atom_long extra, kiv_atom_long written = 0)
{
    if (__builtin_expect(c == m.asked && m.plain, 1))
        return object_fill_instance(c, extra < 0 ? 0 : extra, false, written < 0 ? 0 : written);
    return object_make(m, c, extra, written);
}
