// Entry points for the binary-data tests and benchmarks: the toolkit's own
// memory-block text form ("N." and the text), reached with plain values only,
// since the toolkit is private to the library.
#pragma once

#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS
// The toolkit's text of size bytes in a new NUL-terminated sysmem block, its
// length in *length (optional); null when the block cannot be had.
KIV_EXPORT char *kiv_binarydata_test_toolkit_encode(const unsigned char *data, kiv_atom_long size,
                                                    kiv_atom_long *length);
// The toolkit's reading of a text: 0 with a new sysmem block (null when
// empty) and its size, or -1 when the toolkit refuses the text.
KIV_EXPORT kiv_err kiv_binarydata_test_toolkit_decode(const char *text, unsigned char **data, kiv_atom_long *size);
// One encode and one decode by the toolkit with nothing copied out, for
// timing: the text's length, the block's size (-1 when refused).
KIV_EXPORT kiv_atom_long kiv_binarydata_test_toolkit_encode_once(const unsigned char *data, kiv_atom_long size);
KIV_EXPORT kiv_atom_long kiv_binarydata_test_toolkit_decode_once(const char *text);
KIV_END_DECLS
