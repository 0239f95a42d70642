// JPEG bytes to an image surface (libjpeg under the size cap).
#include "fuzz_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return kivfuzz::fuzz_image_reader("image_jpeg", data, size, "\xff\xd8\xff");
}
