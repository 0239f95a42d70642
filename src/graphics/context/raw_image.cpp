// RawImage and RawImageType: toolkit pixel data over caller memory, and the
// image type that makes more of it from the C library's allocator.
#include "graphics/context/raw_image.h"

#include <cstdlib>
#include <cstring>

namespace kiv::graphics {

// Single channel takes 4 here and 1 in toolkit_pixel_stride, so the two must not be swapped: this
// one fits caller memory, the other fits memory that RawImageType allocates.
int raw_pixel_stride(juce::Image::PixelFormat format)
{
    return format == juce::Image::RGB ? 3 : 4;
}

int toolkit_pixel_stride(juce::Image::PixelFormat format)
{
    return format == juce::Image::RGB ? 3 : format == juce::Image::ARGB ? 4 : 1;
}

RawImage::RawImage(juce::Image::PixelFormat format, int width, int height, int pixelStride_, int lineStride_,
                   unsigned char *data_, kiv_jsurface_release release_, void *arg)
    : juce::ImagePixelData(format, width, height), pixelStride(pixelStride_), lineStride(lineStride_),
      data(data_), release(release_), releaseArg(arg)
{
}

// Runs when the last reference to the pixels goes. A null release means nobody is told, and the
// memory is left alone.
RawImage::~RawImage()
{
    if (release)
        release(releaseArg);
}

std::unique_ptr<juce::LowLevelGraphicsContext> RawImage::createLowLevelContext()
{
    // Listeners are told before drawing starts, because the context may write to the pixels
    // without any further notice. The image made from *this keeps the pixel data alive as long as
    // the renderer holds it.
    sendDataChangeMessage();
    return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer>(juce::Image(*this));
}

juce::ImagePixelData::Ptr RawImage::clone()
{
    // Both factors were checked when this image was made; the product fits a size_t.
    const size_t bytes = size_t(height) * size_t(lineStride);
    auto *copy = static_cast<unsigned char *>(std::malloc(bytes));
    if (!copy)
        return nullptr;
    // Whole strides are copied, padding included, so the copy keeps the same line and pixel
    // strides. The source must therefore be readable for the full stride of its last row too.
    for (int y = 0; y < height; y++)
        std::memcpy(copy + size_t(y) * size_t(lineStride), data + size_t(y) * size_t(lineStride), size_t(lineStride));
    return *new RawImage(pixelFormat, width, height, pixelStride, lineStride, copy, std::free, copy);
}

std::unique_ptr<juce::ImageType> RawImage::createType() const
{
    return std::make_unique<RawImageType>();
}

void RawImage::initialiseBitmapData(juce::Image::BitmapData &bitmap, int x, int y,
                                    juce::Image::BitmapData::ReadWriteMode mode)
{
    // The products are formed in size_t, since row times stride can exceed an int. With stride 40
    // and pixel stride 4, x = 2, y = 3 starts at byte 128.
    const size_t offset = size_t(y) * size_t(lineStride) + size_t(x) * size_t(pixelStride);
    bitmap.data = data + offset;
    bitmap.size = size_t(height) * size_t(lineStride) - offset;
    bitmap.pixelFormat = pixelFormat;
    bitmap.lineStride = lineStride;
    bitmap.pixelStride = pixelStride;
    if (mode != juce::Image::BitmapData::readOnly)
        sendDataChangeMessage();
}

juce::ImagePixelData::Ptr RawImageType::create(juce::Image::PixelFormat format, int width, int height,
                                               bool clear) const
{
    if (width < 1 || height < 1)
        return nullptr;
    const int ps = toolkit_pixel_stride(format);
    const size_t row = size_t(ps) * size_t(width);
    // The row length must fit an int because RawImage stores its stride as one. The division tests
    // the total without overflowing, and row cannot be 0 here.
    if (row > size_t(INT32_MAX) || size_t(height) > SIZE_MAX / row)
        return nullptr;
    const size_t bytes = row * size_t(height);
    void *block = clear ? std::calloc(bytes, 1) : std::malloc(bytes);
    if (!block)
        return nullptr;
    auto *mem = static_cast<unsigned char *>(block);
    // Rows are packed without padding. The block is both the pixel memory and the argument of
    // free, so it goes with the image.
    return *new RawImage(format, width, height, ps, int(row), mem, std::free, mem);
}

} // namespace kiv::graphics
