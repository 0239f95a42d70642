// What the atom text readers take for a number, for other kernel code.
#pragma once

#include <cstddef>

// True when either reader (with or without exponents) reads the n characters
// of w as a number.
bool readatom_is_number(const char *w, size_t n);
