// Kernel-internal posting helpers.
#pragma once

#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS

// The message the error subscribers get for a posted text: a first symbol
// "<classname>:" when there is an object, then the text's atoms. Writes at most
// max atoms and returns their count.
KIV_EXPORT kiv_atom_long post_relaymessage(void *x, const char *text, kiv_atom *out, kiv_atom_long max);

// Cuts a text of len bytes so that it does not end inside a UTF-8 character;
// returns the new length.
KIV_EXPORT size_t kiv_utf8_cutlength(const char *text, size_t len);

KIV_END_DECLS
