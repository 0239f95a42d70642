// GIF bytes to an image surface (giflib under the size cap).
#include "fuzz_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return kivfuzz::fuzz_image_reader("image_gif", data, size, "GIF89a");
}
