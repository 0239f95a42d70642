// Text with every occurrence of a pattern replaced: the string object's
// "substitute" and the widget kit's callers share this one routine.
#pragma once

#include <kiv/kiv_types.h>

extern "C" {

// A new block (sysmem_newptrclear) holding text with every occurrence of find
// replaced by repl, scanning left to right without overlap; letters match
// case-free when ignorecase is non-zero. An empty find gives the text
// unchanged. Null when memory fails; the caller frees the block.
KIV_EXPORT char *string_replace_copy(const char *text, const char *find, const char *repl, kiv_int32 ignorecase);

// The same routine under its other name.
KIV_EXPORT char *string_substitute_text(const char *text, const char *find, const char *repl, kiv_int32 ignorecase);
}
