// Making many instances in a row (a document read): whether the kernel runs
// asked once, each instance of a plain class then only allocated, filled and entered.
#pragma once

#include <kiv/kiv_types.h>

struct kiv_class;

struct kiv_object_maker {
    bool started = false; // the kernel was seen started
};

// object_alloc_extra(c, extra), without its out-of-line questions where the
// answer is known: no start-up step for plain classes.
void *object_make(kiv_object_maker &m, kiv_class *c, kiv_atom_long extra);
