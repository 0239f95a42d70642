// The GL text object's geometry chunks merged into one triangle chunk.
#pragma once

#include <trqlib/trqlib.h>

// Fans and strips made triangles (a fan or strip of fewer than 3 vertices
// gives none), each vertex copying min(plane count, 8) float planes and the
// rest 0, then every chunk's triangles in one chunk of 8 planes. The list is
// deleted; answers the merged chunk, or null when nothing is left or memory
// ran out ("trq.gl.text: out of memory!", posted for owner).
trq_glchunk *sketch_text_merge_chunks(trq_glchunk *list, void *owner);
