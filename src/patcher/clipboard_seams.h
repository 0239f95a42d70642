// The store behind the "clipboard" class (clipboard_seams.cpp).
#pragma once

#include <cstddef>
#include <string>

// Puts text on the clipboard (null: empties it).
void clipboard_store_seam(const char *text, size_t length);
// The clipboard's text, or null when it holds none.
const std::string *clipboard_fetch_seam();
