// The "understands" question asked of an object by the box and patcher code.
#pragma once

#include <kiv/kiv_types.h>

// The object's answer to "understands" with the selector, as a number: a
// whole number unchanged, a float truncated, a symbol read as a number ("%s:
// bad number" and 0 when it is none). An invalid object posts "method
// understands called on invalid object" and answers 0.
long long kiv_understands_reply(void *obj, kiv_symbol *selector);
