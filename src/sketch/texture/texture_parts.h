// What the texture's files share among themselves.
#pragma once

#include <kiv/kiv_object.h>

#include "texture.h"

// Adds the attributes, in order, with their inspector texts.
void trq_gl_texture_add_attributes(kiv_class *c);
// A non-empty symbol: not null, not the empty symbol, with text.
bool trq_gl_texture_named(kiv_symbol *s);

// A matrix's information (false when it answers none) and its cells.
bool trq_gl_texture_matrix_info(void *m, trq_matrix_info *info);
void *trq_gl_texture_matrix_data(void *m);
// 0 when the matrix holds the w x h x d image GL reads from it (rows of
// rowlen pixels, or of w when rowlen is 0, in that format and type); else
// 'EROR', posted against the texture.
trq_err trq_gl_texture_check_source(trq_gl_texture *x, const trq_matrix_info &info, kiv_int32 w, kiv_int32 h,
                                    kiv_int32 d, kiv_int32 rowlen, kiv_uint32 format, kiv_uint32 type);
// Makes the texture's drawing context current: through its render, or true
// at once when the context its name was made in is the current one.
bool trq_gl_texture_own_context(trq_gl_texture *x);
