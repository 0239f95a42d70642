// The outside "yaml" class: dictionaries to and from YAML files, over libyaml.
#pragma once

#include <kiv/kiv_dictionary.h>

extern "C" {
// Registers the class "yaml" in "nobox" (once). 0, or -1 when it cannot.
KIV_EXPORT kiv_err yaml_classinit(void);
// The work behind the two methods, on memory text. Read: 0 with a new
// dictionary in *out, else non-zero (and *out untouched). Write: 0 with the
// text in a new handle in *out (NUL-terminated, the NUL not counted).
KIV_EXPORT kiv_err yaml_text_todictionary(const char *text, kiv_atom_long length, kiv_dictionary **out);
KIV_EXPORT kiv_err yaml_dictionary_totext(kiv_dictionary *d, kiv_handle *out);
}

namespace kiv::yaml {
// Nesting refused beyond this depth, also where aliases expand.
constexpr int kMaxDepth = 1024;
// Values (scalars and collections, aliases counted as expanded) refused beyond this count.
constexpr kiv_atom_long kMaxNodes = 1000000;
// Result codes of the reader.
enum : kiv_err { kErrSyntax = 1, kErrDepth = 2, kErrAliasSize = 3, kErrShape = 4, kErrFile = 5 };
} // namespace kiv::yaml

// Fills the containers' hook for the class above (start-up).
void yaml_fill_hooks();
