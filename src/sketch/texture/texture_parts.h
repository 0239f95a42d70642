// What the texture's files share among themselves.
#pragma once

#include <kiv/kiv_object.h>

#include "texture.h"

// Adds the attributes, in order, with their inspector texts.
void trq_gl_texture_add_attributes(kiv_class *c);
// A non-empty symbol: not null, not the empty symbol, with text.
bool trq_gl_texture_named(kiv_symbol *s);
// The stand-in for reading a file, until loading lands: 'EROR'.
trq_err trq_gl_texture_read(trq_gl_texture *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
