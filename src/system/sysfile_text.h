// Text conversions of the text-file reader and writer.
#pragma once

#include <kiv/kiv_sysfile.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace kiv::text {

// UTF-8 of file bytes: a UTF-8 byte-order mark dropped, UTF-16 with a
// byte-order mark decoded; bytes that are not valid UTF-8 go to the character
// sets' converter (system/hooks.h), which keeps "binary" bytes as they are and
// converts any other set (Mac Roman for most 8-bit text); kept as they are
// while there is none. The result is always well-formed UTF-8: a sequence
// that cannot be decoded, in what is kept or converted, becomes U+FFFD.
std::string to_utf8(std::string_view bytes);
// When to_utf8(bytes) is bytes less a leading UTF-8 byte-order mark: the
// mark's length (3 or 0); -1 when it converts.
int utf8_as_is(std::string_view bytes);
// Every CR, LF and CR LF becomes the break chosen by the low four text flags
// (1 native = CR LF, 2 CR, 4 CR LF, 8 LF); 0 leaves the text as it is.
std::string convert_linebreaks(std::string_view text, int flags);
// The break the low four text flags choose (empty for none of them).
std::string_view linebreak_for(int flags);
// The text with each CR, LF and CR LF as brk (one or two bytes), handed to put
// in pieces made in buf (cap at least 64 bytes); false when a put refused.
bool convert_linebreaks_to(std::string_view text, std::string_view brk, char *buf, size_t cap,
                           bool (*put)(void *ctx, const char *bytes, size_t n), void *ctx);
// Writes text as sysfile_writetextfile writes a handle holding it (defined in sysfile.cpp).
kiv_err write_text(kiv_filehandle f, const char *bytes, size_t n, int flags);

}  // namespace kiv::text
