// PNG bytes to an image surface (libpng under the size cap).
#include "fuzz_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return kivfuzz::fuzz_image_reader("image_png", data, size, "\x89PNG\r\n\x1a\n");
}
