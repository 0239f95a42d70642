// The extension table's selection, records' copies, the binding step of the
// lazy entry points and the one-time priming of the multi-texture slots.
#include <kiv/kiv_post.h>
#include <kiv/kiv_sysmem.h>

#include <new>
#include <utility>

#include "glext_lazy.h"
#include "gl_context.h"

namespace {

// Picks the table that GL calls go through and fills its slots. An unbound slot's lazy entry has
// glext_bind look the name up and store the address in the table current at that moment, so later
// calls through that table skip the lookup. A record's table starts as a copy of the default, and
// what either binds afterwards does not reach the other. Priming drives this same path for the
// multi-texture slots.
std::atomic<bool> g_primed{false};

} // namespace

glext_proctable *glext_getproctable()
{
    glcontext *rec = glcontext_getcurrent();
    return rec && rec->proctable ? rec->proctable : &glext_default_proctable;
}

glext_proctable *glext_newproctable()
{
    void *mem = sysmem_newptr(sizeof(glext_proctable));
    if (!mem)
        return nullptr;
    // sysmem hands out raw memory, so the table is constructed in place, and glext_freeproctable
    // runs the destructor by hand before releasing it.
    auto *t = new (mem) glext_proctable;
    for (int i = 0; i < GLEXT_NPROCS; i++)
        t->slots[i].store(glext_default_proctable.slots[i].load(std::memory_order_relaxed),
                          std::memory_order_relaxed);
    return t;
}

void glext_freeproctable(glext_proctable *t)
{
    if (!t)
        return;
    t->~glext_proctable();
    sysmem_freeptr(t);
}

void *glext_bind(int slot)
{
    void *p = glext_lookup(glext_slot_names[slot]);
    if (!p) {
        object_error(nullptr, "trq.gl: invalid extension called");
        return nullptr;
    }
    glext_getproctable()->slots[slot].store(p, std::memory_order_relaxed);
    return p;
}

const char *glext_slotname(int slot)
{
    return slot >= 0 && slot < GLEXT_NPROCS ? glext_slot_names[slot] : nullptr;
}

const char *glext_slotblock(int slot)
{
    return slot >= 0 && slot < GLEXT_NPROCS ? glext_slot_blocks[slot] : nullptr;
}

void *glext_lazyentry(int slot)
{
    return slot >= 0 && slot < GLEXT_NPROCS ? glext_lazy_entries[slot] : nullptr;
}

// ---- priming ----

namespace {

// The zero argument of each type: 0, or four zeros for a vector form.
template <class T>
struct zero_arg {
    static T get() { return T(0); }
};
// Four zeros cover the longest vector form, glMultiTexCoord4*v.
template <class T>
struct zero_arg<const T *> {
    static const T *get()
    {
        static const T zeros[4] = {};
        return zeros;
    }
};

template <class... P>
void call_with_zeros(void (*f)(GLenum, P...))
{
    f(GL_TEXTURE0, zero_arg<P>::get()...);
}

template <int First, int... I>
void call_run(std::integer_sequence<int, I...>)
{
    (call_with_zeros(glext_proc<First + I>()), ...);
}

// The runs go by slot number, so each block must span 32 slots: 71 - 40 + 1 = 32.
static_assert(glext_slot::glMultiTexCoord1d == 40 && glext_slot::glMultiTexCoord4sv == 71);
static_assert(glext_slot::glMultiTexCoord1dARB == 150 && glext_slot::glMultiTexCoord4svARB == 181);

} // namespace

kiv_int32 glext_initprocs()
{
    // Testing and setting the flag in one step lets only one of several racing threads prime.
    if (g_primed.exchange(true))
        return 0;
    call_run<glext_slot::glMultiTexCoord1d>(std::make_integer_sequence<int, 32>{});
    call_run<glext_slot::glMultiTexCoord1dARB>(std::make_integer_sequence<int, 32>{});
    return trq_gl_report_error("trq.gl.proc: initializing function pointers");
}
