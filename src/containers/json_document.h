// Reading a patcher document's JSON text for loading it.
#pragma once

#include <kiv/kiv_atom.h>

namespace kiv::json {

// As the reader's "parse" (reader made by "jsonreader"), but the string
// values that loading turns into symbols when it reads them (a box record's
// "id", "kivclass" and "text", a cord's "source" and "destination" and
// their items) are made symbols at once, with the same ";", "," and "$"
// forms; a text starting "---" and the one-byte texts "$", ";" and "," stay
// strings. Another reader object is asked its own "parse".
kiv_err parse_document(void *reader, const char *text, kiv_atom *out);

} // namespace kiv::json
