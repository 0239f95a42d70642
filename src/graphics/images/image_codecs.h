// Image file bytes to toolkit images and back: PNG, JPEG and GIF reading,
// PNG and JPEG writing.
//
// The readers call libpng, libjpeg and giflib themselves, with error handling
// that stops the library at its first error: the toolkit's own readers let
// the libraries run on after an error, so damaged files crash them. The
// images they make are the toolkit's (the same formats and pixels as its
// readers give for good files). Every size an image header gives is checked
// against the surface size cap before any pixel memory is allocated.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <cstdint>

namespace kiv::graphics {

enum class ImageKind { Unknown, Png, Jpeg, Gif };

// What the first bytes say the data is (PNG, then JPEG, then GIF).
ImageKind image_kind(const uint8_t *data, size_t size);

enum class Decoded {
    AsRead, // ARGB for images with alpha (PNG alpha or transparency, GIF transparency), else RGB
    Argb    // ARGB always
};

// The image the bytes hold, or an invalid image: not PNG, JPEG or GIF,
// damaged, or a side below 1 or above the surface size cap.
juce::Image decode_image(const uint8_t *data, size_t size, Decoded format);

// The largest side each writer takes (the formats' own limits).
inline constexpr int kPngMaxSide = 1000000;
inline constexpr int kJpegMaxSide = 65500;

// PNG bytes of the image: colour type RGB for RGB images, RGBA otherwise (a
// single-channel image as white with its alpha); with dpi above 0 a pHYs
// chunk of dpi * 39.3700787 pixels per metre right after IHDR. False for an
// invalid image or a side over kPngMaxSide.
bool encode_png(const juce::Image &image, int dpi, juce::OutputStream &out);
// JPEG bytes at quality 0 ... 1. False for an invalid image or a side over
// kJpegMaxSide.
bool encode_jpeg(const juce::Image &image, float quality, juce::OutputStream &out);

// A new image of the toolkit's own type, or an invalid image when its pixel
// memory cannot be had (the toolkit does not throw then).
juce::Image new_image(juce::Image::PixelFormat format, int width, int height, bool clear);

} // namespace kiv::graphics
