// Making many instances in a row (a document read): the questions about the
// class (whether the kernel runs, start-up steps, a subclass waiting to be
// made) asked once per class and read, each instance of a plain class then
// only allocated, filled and entered.
#pragma once

#include <kiv/kiv_types.h>

struct kiv_class;

struct kiv_object_maker {
    bool started = false;       // the kernel was seen started
    kiv_class *asked = nullptr; // the class the answer below is for
    bool plain = false;         // its instances take no start-up step
    kiv_atom_long uncounted = 0; // instances made that their class is still to count
};

// object_alloc_extra(c, extra), without its out-of-line questions where the
// answer is known: no start-up step for plain classes. A maker serves one
// read (made afresh for the next). The caller writes the instance's last
// `written` bytes itself right after (never the header), so only the bytes
// before them are zeroed.
void *object_make(kiv_object_maker &m, kiv_class *c, kiv_atom_long extra, kiv_atom_long written = 0);
