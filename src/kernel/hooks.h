// What the kernel asks of the rooms above it, and its start-up, which runs
// their steps in its own list. A hook starts as the kernel's answer while the
// room that gives it has not started; that room fills it at start-up
// (kernel_init fills them all before the kernel's list runs, unless a hook
// says otherwise). Hooks are read without a lock: each is filled before any
// thread but the starting one can ask it.
#pragma once

#include <kiv/kiv_types.h>

struct kiv_class;

namespace kiv {

struct KernelHooks {
    // The parameter system: a box class with "getvalueof" and "setvalueof"
    // methods as it registers, and each new instance of such a class.
    void (*class_parameter_init)(kiv_class *c);
    void (*object_parameter_init)(void *x, kiv_atom_long a, kiv_atom_long b);
};

extern KernelHooks kernel_hooks;

// ---- start-up ----

// Where a step of another room runs in the kernel's list.
enum class KernelPlace {
    Creator, // after the scheduler and "reg_object", before any box class registers
    Classes, // with the kernel's classes, after the extension store's ("obex_tester")
    Last,    // after every class of the kernel
};

// A step of another room: recorded under its name as the kernel's own are.
struct KernelStep {
    const char *name;
    KernelPlace place;
    kiv_err (*run)();
};

// The kernel's tables and classes in their fixed order, the count steps run
// in their places (each place's in list order); once, later calls do nothing.
kiv_err kernel_start(const KernelStep *steps, int count);

} // namespace kiv
