// The records a completion handler gives the completion window for the
// arguments and attributes of a class.
#pragma once

#include <kiv/kiv_types.h>

// One record of a handler's "getargumentinfo" answer. The handler gives an
// array of them in one memory block (sysmem), which the window frees; the
// texts stay the handler's.
struct kiv_completion_argument {
    kiv_symbol *name;
    const char *type;        // may be null
    const char *description; // may be null
    kiv_atom_long optional;  // 0: required
};

// One record of "getattributeinfo"; same ownership.
struct kiv_completion_attribute {
    kiv_symbol *name;
    const char *type;        // may be null
    const char *description; // may be null
    kiv_atom_long count;     // number of values
    kiv_atom_long visible;   // set by the window's filter
};
