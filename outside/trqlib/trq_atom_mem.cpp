// Atoms, memory blocks, and the library object kept inside a kernel box
// object.
#include "trq_internal.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_sysmem.h>

namespace {

// Gives guarded access to kernel atoms, memory blocks and the pointer a box object keeps under the
// key made here. The atom calls answer a null atom with an error code, a zero value or the empty
// symbol instead of passing it to the kernel. Both allocation calls use the same kernel allocator,
// and both release calls give blocks back to it. The key is made on first use and then reused, so
// the get and set calls reach the same entry.
kiv_symbol *trqob_key()
{
    static kiv_symbol *const s = gensym("trqob");
    return s;
}

} // namespace

extern "C" {

// ---- atoms ----

TRQ_EXPORT trq_err trq_atom_setlong(kiv_atom *a, kiv_atom_long v)
{
    return a ? trq::from_kernel(atom_setlong(a, v)) : TRQ_ERR_INVALID_PTR;
}

TRQ_EXPORT trq_err trq_atom_setfloat(kiv_atom *a, double v)
{
    return a ? trq::from_kernel(atom_setfloat(a, v)) : TRQ_ERR_INVALID_PTR;
}

TRQ_EXPORT trq_err trq_atom_setsym(kiv_atom *a, kiv_symbol *v)
{
    return a ? trq::from_kernel(atom_setsym(a, v ? v : trq::syms().empty)) : TRQ_ERR_INVALID_PTR;
}

TRQ_EXPORT trq_err trq_atom_setobj(kiv_atom *a, void *v)
{
    return a ? trq::from_kernel(atom_setobj(a, v)) : TRQ_ERR_INVALID_PTR;
}

TRQ_EXPORT kiv_atom_long trq_atom_getlong(const kiv_atom *a)
{
    return a ? atom_getlong(a) : 0;
}

TRQ_EXPORT double trq_atom_getfloat(const kiv_atom *a)
{
    return a ? atom_getfloat(a) : 0.0;
}

TRQ_EXPORT kiv_symbol *trq_atom_getsym(const kiv_atom *a)
{
    kiv_symbol *s = a ? atom_getsym(a) : nullptr;
    // Never null: a null atom and a null symbol from the kernel both end as the empty symbol.
    return s ? s : trq::syms().empty;
}

TRQ_EXPORT void *trq_atom_getobj(const kiv_atom *a)
{
    return a ? atom_getobj(a) : nullptr;
}

// ---- memory ----

TRQ_EXPORT void *trq_getbytes(kiv_atom_long size)
{
    return sysmem_newptr(size);
}

TRQ_EXPORT void trq_freebytes(void *p, kiv_atom_long size)
{
#ifndef NDEBUG
    // Only debug builds compare sizes. A mismatch is reported and the block is still freed, since
    // the size plays no part in the release.
    if (p && sysmem_ptrsize(p) != size)
        error("trq_freebytes: block %p freed with size %lld, made with %lld", p, static_cast<long long>(size),
              static_cast<long long>(sysmem_ptrsize(p)));
#else
    (void)size;
#endif
    sysmem_freeptr(p);
}

TRQ_EXPORT void *trq_newptr(kiv_atom_long size)
{
    return sysmem_newptr(size);
}

TRQ_EXPORT void trq_disposeptr(void *p)
{
    sysmem_freeptr(p);
}

// ---- the library object in a box ----

TRQ_EXPORT void *kiv_trq_obex_trqob_get(void *x)
{
    if (!x || object_isnogood(x))
        return nullptr;
    void *v = nullptr;
    return object_obex_lookup(x, trqob_key(), &v) == 0 ? v : nullptr;
}

TRQ_EXPORT trq_err kiv_trq_obex_trqob_set(void *x, void *trqob)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    if (object_isnogood(x))
        return TRQ_ERR_INVALID_OBJECT;
    // Null means remove. The answer is 0 whether or not an entry was there.
    if (!trqob) {
        object_obex_chuck(x, trqob_key());
        return 0;
    }
    return trq::from_kernel(object_obex_storeflags(x, trqob_key(), trqob, KIV_HT_NOTOBJ));
}

} // extern "C"
