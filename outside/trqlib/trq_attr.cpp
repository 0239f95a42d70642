// Attributes by name (on the object, else on its interfaces), touching,
// setting as a user, and the filters of attribute objects.
#include "trq_internal.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_object.h>

#include <algorithm>

namespace {

using trq::syms;

// The object that holds the attribute, or null when x is no live object.
void *holder(void *x, kiv_symbol *name)
{
    // A dead object is stopped here, before its class or attributes are read. Null from this
    // function therefore means a bad argument, not a missing attribute.
    if (!x || !name || object_isnogood(x))
        return nullptr;
    // This gives x itself when neither x nor an interface has the name, so the kernel call made
    // next decides what an unknown attribute yields.
    return trq::attr_holder(x, name);
}

// Called only after holder gave null. With x and name both set, the one cause left is a dead
// object.
trq_err set_result(void *x, kiv_symbol *name)
{
    return !x || !name ? TRQ_ERR_INVALID_PTR : TRQ_ERR_INVALID_OBJECT;
}

} // namespace

extern "C" {

TRQ_EXPORT kiv_atom_long trq_attr_getlong(void *x, kiv_symbol *name)
{
    void *h = holder(x, name);
    return h ? object_attr_getlong(h, name) : 0;
}

TRQ_EXPORT trq_err trq_attr_setlong(void *x, kiv_symbol *name, kiv_atom_long v)
{
    void *h = holder(x, name);
    return h ? trq::from_kernel(object_attr_setlong(h, name, v)) : set_result(x, name);
}

TRQ_EXPORT double trq_attr_getfloat(void *x, kiv_symbol *name)
{
    void *h = holder(x, name);
    return h ? object_attr_getfloat(h, name) : 0.0;
}

TRQ_EXPORT trq_err trq_attr_setfloat(void *x, kiv_symbol *name, double v)
{
    void *h = holder(x, name);
    return h ? trq::from_kernel(object_attr_setfloat(h, name, v)) : set_result(x, name);
}

TRQ_EXPORT kiv_symbol *trq_attr_getsym(void *x, kiv_symbol *name)
{
    void *h = holder(x, name);
    kiv_symbol *s = h ? object_attr_getsym(h, name) : nullptr;
    return s ? s : syms().empty;
}

TRQ_EXPORT trq_err trq_attr_setsym(void *x, kiv_symbol *name, kiv_symbol *v)
{
    void *h = holder(x, name);
    // A null v is stored as the empty symbol, matching the getter, which reports a null symbol as
    // the empty one.
    return h ? trq::from_kernel(object_attr_setsym(h, name, v ? v : syms().empty)) : set_result(x, name);
}

TRQ_EXPORT kiv_atom_long trq_attr_getlong_array(void *x, kiv_symbol *name, kiv_atom_long max, kiv_atom_long *v)
{
    void *h = holder(x, name);
    // The kernel's count is capped at max, so a caller can use it as the loop limit over v: a
    // reported 10 with max 4 gives 4. Without a buffer or room the kernel is not called.
    return h && v && max > 0 ? std::min(object_attr_getlong_array(h, name, max, v), max) : 0;
}

TRQ_EXPORT trq_err trq_attr_setlong_array(void *x, kiv_symbol *name, kiv_atom_long count, const kiv_atom_long *v)
{
    // Tested before the holder is sought, so a negative count gives the pointer error even for a
    // dead object. A null v is accepted when count is 0.
    if (count < 0 || (count > 0 && !v))
        return TRQ_ERR_INVALID_PTR;
    void *h = holder(x, name);
    return h ? trq::from_kernel(object_attr_setlong_array(h, name, count, v)) : set_result(x, name);
}

TRQ_EXPORT kiv_atom_long trq_attr_getfloat_array(void *x, kiv_symbol *name, kiv_atom_long max, float *v)
{
    void *h = holder(x, name);
    return h && v && max > 0 ? std::min(object_attr_getfloat_array(h, name, max, v), max) : 0;
}

TRQ_EXPORT trq_err trq_attr_setfloat_array(void *x, kiv_symbol *name, kiv_atom_long count, const float *v)
{
    if (count < 0 || (count > 0 && !v))
        return TRQ_ERR_INVALID_PTR;
    void *h = holder(x, name);
    return h ? trq::from_kernel(object_attr_setfloat_array(h, name, count, v)) : set_result(x, name);
}

TRQ_EXPORT trq_err trq_attr_user_touch(void *x, kiv_symbol *name)
{
    void *h = holder(x, name);
    return h ? trq::from_kernel(object_attr_touch(h, name)) : set_result(x, name);
}

TRQ_EXPORT trq_err trq_attr_user_setvalueof(void *x, kiv_symbol *name, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 0 || (ac > 0 && !av))
        return TRQ_ERR_INVALID_PTR;
    void *h = holder(x, name);
    if (!h)
        return set_result(x, name);
    // The question goes to the object that holds the attribute, which may be an interface of x.
    // The plain setters above skip this test, so only this call refuses on behalf of a user.
    if (!object_attr_usercanset(h, name))
        return TRQ_ERR_GENERIC;
    return trq::from_kernel(object_attr_setvalueof(h, name, ac, av));
}

TRQ_EXPORT trq_err trq_attr_addfilterset_proc(void *attr, kiv_method proc)
{
    // attr is the attribute object itself, not its owner, so no holder is looked up.
    if (!attr || !proc)
        return TRQ_ERR_INVALID_PTR;
    if (object_isnogood(attr))
        return TRQ_ERR_INVALID_OBJECT;
    return trq::from_kernel(attr_addfilterset_proc(attr, proc));
}

TRQ_EXPORT trq_err trq_attr_addfilterset_clip(void *attr, double min, double max, kiv_atom_long usemin,
                                              kiv_atom_long usemax)
{
    if (!attr)
        return TRQ_ERR_INVALID_PTR;
    if (object_isnogood(attr))
        return TRQ_ERR_INVALID_OBJECT;
    return trq::from_kernel(attr_addfilterset_clip(attr, min, max, usemin, usemax));
}

} // extern "C"
