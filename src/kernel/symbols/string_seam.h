// What the atoms need of string objects (string_object.cpp, string_seam.cpp).
#pragma once

#include "kernel/objects/object_maker.h"

#include <cstddef>

// The text of a live string object, or null.
const char *kiv_string_text(void *x);
// A new string object holding the text, or null when none can be made.
void *kiv_string_make(const char *text);
// Frees a string object made by kiv_string_make or the string class.
void kiv_string_release(void *x);
// True for a live object of the class "string".
bool kiv_is_string_object(void *x);
// A new string object holding the len bytes of text (plus a NUL), kept in the
// object's own block (made through maker when given); null when none can be made.
void *kiv_string_make_len(const char *text, size_t len, kiv_object_maker *maker = nullptr);
