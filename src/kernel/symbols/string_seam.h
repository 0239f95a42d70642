// What the atoms need of string objects (string_object.cpp, string_seam.cpp).
#pragma once

#include "kernel/builtin.h"

#include <cstddef>

// The text of a live string object, or null.
const char *kiv_string_text(void *x);
// A new string object holding the text, or null when none can be made.
void *kiv_string_make(const char *text);
// Frees a string object made by kiv_string_make or the string class.
void kiv_string_release(void *x);
// True for a live object of the class "string".
bool kiv_is_string_object(void *x);
