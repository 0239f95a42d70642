// Kernel-internal posting helpers.
#pragma once

#include <kiv/kiv_types.h>

#include "kernel/builtin.h"

KIV_BEGIN_DECLS

// The message the error subscribers get for a posted text: a first symbol
// "<classname>:" when there is an object, then the text's atoms. Writes at most
// max atoms and returns their count.
KIV_EXPORT kiv_atom_long post_relaymessage(void *x, const char *text, kiv_atom *out, kiv_atom_long max);

KIV_END_DECLS
