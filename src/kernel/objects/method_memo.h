// The answer to "which method does this object have for one selector?",
// asked of the kernel once per class while no method is added, replaced or
// removed anywhere (the kernel's method generation stays).
#pragma once

#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "kernel/objects/class_private.h"
#include "kernel/objects/method_gen.h"
#include "kernel/objects/objlive.h"

#include <cstdint>

// One memo serves one selector, for kSlots classes at a time. Objects with methods of their own, and what
// is not a valid object, are asked each time (zgetfn posts what it posts for
// them). Zero-initialised, it needs no construction (a thread's own copy
// costs nothing to make).
template <unsigned kSlots>
class MethodMemoOf {
public:
    kiv_method find(void *obj, kiv_symbol *selector)
    {
        return objlive_valid(obj) ? find_valid(obj, selector) : zgetfn(obj, selector);
    }

    // find() of an object already known to be valid.
    kiv_method find_valid(void *obj, kiv_symbol *selector)
    {
        kiv_class *c = kobj_class(obj);
        if (!c || (c->c_flags & KIV_CLASS_OBJMETHODS))
            return zgetfn(obj, selector);
        if (const uint64_t gen = method_gen(); gen != gen_) {
            for (Slot &e : slots_)
                e.cls = nullptr;
            gen_ = gen;
        }
        const size_t i = (reinterpret_cast<uintptr_t>(c) >> 4) % kSlots;
        Slot &e = slots_[i];
        if (e.cls == c)
            return e.fn;
        if constexpr (kSlots % 2 == 0) {
            // two classes of one slot share it with its neighbour: the newer
            // answer first, the one it displaced beside it
            Slot &beside = slots_[i ^ 1];
            if (beside.cls == c)
                return beside.fn;
            beside = e;
        }
        e.fn = zgetfn(obj, selector);
        e.cls = c;
        return e.fn;
    }

    bool has(void *obj, kiv_symbol *selector) { return find(obj, selector) != nullptr; }

private:
    struct Slot {
        kiv_class *cls;
        kiv_method fn;
    };
    uint64_t gen_;
    Slot slots_[kSlots];
};
using MethodMemo = MethodMemoOf<32>;

// object_getmethod(obj, selector) == own, for a method own that is neither
// null nor method_false: for a valid object of the extension store's kind the
// two answer alike (a selector other than "free"), so the memo answers.
template <unsigned kSlots>
bool getmethod_is(MethodMemoOf<kSlots> &memo, void *obj, kiv_symbol *selector, kiv_method own)
{
    static kiv_symbol *const free_sym = gensym("free");
    if (selector != free_sym && objlive_valid(obj) && kobj_listmagic(obj) == KIV_MESSLIST_MAGIC_OBEX)
        return memo.find_valid(obj, selector) == own;
    return object_getmethod(obj, selector) == own;
}
