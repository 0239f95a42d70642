// The one encoder and decoder of bytes as text in the 64-character alphabet
// of kiv_binarydata.h, and its prefixed form "N.text" (N the byte count in
// decimal) for plug-in state.
#pragma once

#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS

// Characters of the text of size bytes: ceil(8 * size / 6); 0 below 1.
KIV_EXPORT kiv_atom_long kiv_binarydata_textlength(kiv_atom_long size);
// Writes the text of size bytes and its NUL into out (textlength + 1 bytes).
KIV_EXPORT void kiv_binarydata_encode(const unsigned char *data, kiv_atom_long size, char *out);
// ORs the six bits of each of len characters into out, which holds size
// zeroed bytes: character i at bit 6i, bits at or past byte size dropped.
// 0, or -1 at a character outside the alphabet (out is then partly written).
KIV_EXPORT kiv_err kiv_binarydata_decode(const char *text, kiv_atom_long len, unsigned char *out, kiv_atom_long size);

// Bytes len characters carry: floor(6 * len / 8).
KIV_EXPORT kiv_atom_long kiv_binarydata_carried(kiv_atom_long len);
// The largest size that a text may ask for beyond what it carries, the rest
// zero-filled (256 MiB at first; a negative cap counts as 0).
KIV_EXPORT kiv_atom_long kiv_binarydata_zerofill_cap(void);
KIV_EXPORT void kiv_binarydata_set_zerofill_cap(kiv_atom_long cap);

// Reads the "N." in front of len bytes of text: 1 to 10 digits, no sign,
// then a full stop, with N at most carried(L) + 3 for the L characters after
// the stop. 0 with N in *size and the offset of the text in *start, else -1.
KIV_EXPORT kiv_err kiv_binarydata_parse_prefix(const char *text, kiv_atom_long len, kiv_atom_long *size,
                                               kiv_atom_long *start);
// The bytes of a prefixed text in a new zeroed sysmem block (null for N = 0):
// 0, or -1 (*data null, *size 0) for a bad prefix or character, or when the
// block cannot be had.
KIV_EXPORT kiv_err kiv_binarydata_decode_prefixed(const char *text, kiv_atom_long len, unsigned char **data,
                                                  kiv_atom_long *size);
// A new NUL-terminated sysmem block "N.text" of size bytes, its length
// without the NUL in *length (optional); null for a negative size, null data
// with a size above 0, or when the block cannot be had.
KIV_EXPORT char *kiv_binarydata_encode_prefixed(const unsigned char *data, kiv_atom_long size,
                                                kiv_atom_long *length);

KIV_END_DECLS
