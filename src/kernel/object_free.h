// Freeing objects from inside the kernel: object_free's and freeobject's
// steps for containers that free the values they own, without the exported calls.
#pragma once

#include <kiv/kiv_types.h>

// object_free(x): the same steps, lines and answer.
kiv_err object_free_owned(void *x);
// freeobject(x) when x is a valid object; nothing at all otherwise (the
// check `!object_isnogood(x)` before freeobject, in one step).
void freeobject_if_valid(void *x);
