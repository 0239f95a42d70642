// The GL text object's text: made from message atoms (a bounded buffer) or
// from the rows of a char matrix.
#pragma once

#include <kiv/kiv_types.h>

#include <cstdint>
#include <string>

inline constexpr std::size_t SKETCH_TEXT_CHARS = 1023; // the buffer's 1024 with its terminator
inline constexpr kiv_atom_long SKETCH_TEXT_ATOMS = 256;
inline constexpr kiv_int32 SKETCH_TEXT_MATRIX_SIDE = 1024;

// "text" (append false) or "append" (true) of the atoms: symbols by name,
// whole numbers in decimal, floats with places digits (trailing zeros cut
// with chomp, the point kept), blanks between; at most 256 atoms and 1023
// characters. "text" with none, or with the symbol "nothing" first, is one
// blank.
void sketch_text_from_atoms(std::string &buffer, bool append, kiv_atom_long ac, const kiv_atom *av,
                            kiv_int32 places, bool chomp);

// A float as the text object writes it.
std::string sketch_text_float(double value, kiv_int32 places, bool chomp);

// The rows of a char matrix as lines: columns and rows at most 1024 each, the
// byte of one plane of each cell, a row ending at its first 0 byte and
// without its trailing white space. Nothing is written into the matrix.
std::string sketch_text_from_matrix(const unsigned char *data, kiv_int32 columns, kiv_int32 rows, kiv_int32 colstride,
                                    kiv_int32 rowstride, kiv_int32 plane);
