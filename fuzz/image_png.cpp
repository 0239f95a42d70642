// PNG bytes to an image surface (libpng under the size cap). Every chunk's
// check sum is made right first, so that changed bytes reach the reader
// instead of failing the check.
#include "fuzz_image.h"

#include <zlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > kivfuzz::kMaxInput)
        return 0;
    std::string bytes(reinterpret_cast<const char *>(data), size);
    bytes.replace(0, std::min<size_t>(8, bytes.size()), "\x89PNG\r\n\x1a\n", 8);
    auto *p = reinterpret_cast<unsigned char *>(bytes.data());
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const size_t n = size_t(p[at]) << 24 | size_t(p[at + 1]) << 16 | size_t(p[at + 2]) << 8 | p[at + 3];
        if (n > bytes.size() - at - 12)
            break;
        const uLong crc = crc32(0, p + at + 4, uInt(n + 4));
        for (int i = 0; i < 4; i++)
            p[at + 8 + n + size_t(i)] = static_cast<unsigned char>(crc >> (24 - 8 * i));
        at += n + 12;
    }
    return kivfuzz::fuzz_image_reader("image_png", p, bytes.size(), "");
}
