// Inline answers for walks over a patcher's boxes: the object a box wraps,
// and whether an object's class answers "subpatcher", asked once per class.
#pragma once

#include <kiv/kiv_class.h>
#include <kiv/kiv_jbox.h>

#include "kernel/class_private.h"
#include "kernel/method_gen.h"
#include "kernel/objlive.h"

#include <cstdint>

// The object box b wraps, else b (jbox_get_object's answer).
inline void *box_wrapped_object(void *b)
{
    if (!b || !objlive_valid(b))
        return b;
    const kiv_class *c = kobj_class(b);
    void *obj = c && (c->c_flags & KIV_CLASS_UI) ? static_cast<kiv_jbox *>(b)->b_object : nullptr;
    return obj ? obj : b;
}

// Whether class c has a "subpatcher" method of its own name (asked now).
bool class_answers_subpatcher(kiv_class *c);

// may_hold_subpatchers' answers for one walk: the class asked last is kept
// while no method changes anywhere.
class SubpatcherHolders {
public:
    bool may_hold(void *x)
    {
        if (!x || !objlive_valid(x))
            return false;
        kiv_class *c = kobj_class(x);
        const uint64_t gen = method_gen();
        if (gen_ == 0 || c != cls_ || gen != gen_) {
            cls_ = c;
            gen_ = gen;
            answers_ = c && class_answers_subpatcher(c);
        }
        return answers_;
    }

private:
    kiv_class *cls_ = nullptr;
    uint64_t gen_ = 0; // 0: nothing kept
    bool answers_ = false;
};
