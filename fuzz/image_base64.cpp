// Base64 text of image bytes to a surface: always a surface (the image, or
// the 512 x 512 placeholder), and a small image read from text encodes to
// text that reads back with the same size.
#include "fuzz_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!kivfuzz::take(size) || size == 0)
        return 0;
    jgraphics_image_surface_set_size_cap(kivfuzz::kImageCap);
    const std::string text(reinterpret_cast<const char *>(data), size);
    kiv_jsurface *s = jgraphics_image_surface_create_from_base64(text.data(), kiv_atom_long(text.size()));
    if (!s)
        kivfuzz::fail("image_base64", "no surface, not even the placeholder");
    const int w = jgraphics_image_surface_get_width(s), h = jgraphics_image_surface_get_height(s);
    if (w * h > 65536) { // the placeholder, or an image big enough to be checked by the readers' targets
        jgraphics_surface_destroy(s);
        return 0;
    }
    kivfuzz::check_image("image_base64", s);
    char *again = nullptr;
    kiv_atom_long n = 0;
    jgraphics_image_surface_encode(s, &again, &n);
    if (!again || n < 2)
        kivfuzz::fail("image_base64", "a surface could not be encoded");
    kiv_jsurface *back = jgraphics_image_surface_create_from_base64(again, n - 1);
    if (jgraphics_image_surface_get_width(back) != jgraphics_image_surface_get_width(s) ||
        jgraphics_image_surface_get_height(back) != jgraphics_image_surface_get_height(s))
        kivfuzz::fail("image_base64", "the encoded text reads back with another size");
    sysmem_freeptr(again);
    jgraphics_surface_destroy(back);
    jgraphics_surface_destroy(s);
    return 0;
}
