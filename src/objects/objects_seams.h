// The built-in objects' calls into the object box, which is not built yet.
// Each answers "no box" until the box's own code takes its place.
#pragma once

#include <cstddef>

// The text of a box (its atoms turned into text), cut to size - 1
// characters: false when the box has no text.
bool objects_box_text_seam(void *box, char *text, size_t size);
