// Calls of the string object into the widget kit, not built yet: a minimal
// stand-in until that layer exists; buffers_seams.cpp holds it.
#pragma once

// string_substitute_text of the widget kit: a new sysmem text with every
// occurrence of find replaced by repl (letters case-free when nocase); null
// when memory fails.
char *kiv_string_substitute_text_seam(const char *text, const char *find, const char *repl, bool nocase);
