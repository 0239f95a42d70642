// Inline answers for walks over a patcher's boxes: the object a box wraps,
// and whether an object's class answers "subpatcher", asked once per class.
#pragma once

#include <kiv/kiv_class.h>
#include <kiv/kiv_jbox.h>

#include "kernel/builtin.h"

#include <cstdint>
#include <vector>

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
        return answers(kobj_class(x));
    }

    // may_hold of a valid object of class c.
    bool answers(kiv_class *c)
    {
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

// A patcher's boxes as one walk found them, in its order: each box, its
// serial, its object (jbox_get_object's answer) and that object's class
// (null when it is no valid object).
struct FoundBoxes {
    void *patcher = nullptr;
    std::vector<void *> boxes, objs;
    std::vector<uint64_t> serials;
    std::vector<kiv_class *> classes;
};
// Offers found to the load notifications of its patcher, which take it when
// they start before any other code runs; null withdraws it.
void patcher_loadbang_offer(FoundBoxes *found);
// Whether "loadbang" sent to x reaches the patcher's own notifications first.
bool patcher_loadbang_is_own(void *x);
