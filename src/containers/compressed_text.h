// The clipboard block form of compressed patcher text.
#pragma once

#include <kiv/kiv_compression.h>
#include <kiv/kiv_export.h>

extern "C" {
// The full block ("<pre><code>", markers, 60-character lines, CR LF) into h. 0 or -1.
KIV_EXPORT kiv_err compression_compressjson(const char *text, kiv_atom_long length, kiv_handle h);
// Finds a block in any text and inflates it into h: 0; -1 when no block is
// found (h untouched) or the data are refused (with an error).
KIV_EXPORT kiv_err compression_decompressjson(const char *text, kiv_atom_long length, kiv_handle h);
// 1 when the text holds the begin marker with at least one character after it.
KIV_EXPORT int compression_hasheader(const char *text, kiv_atom_long length);
}

namespace kiv::ctext {
// Largest inflated text accepted.
constexpr kiv_atom_long kMaxInflated = kiv_atom_long(256) * 1024 * 1024;
} // namespace kiv::ctext
