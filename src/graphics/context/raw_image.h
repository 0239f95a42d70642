// Toolkit pixel data over memory the caller owns (RawImage, type id 101),
// for image surfaces made over caller memory.
#pragma once

#include <kiv/kiv_jgraphics.h>

#include <juce_graphics/juce_graphics.h>

namespace kiv::graphics {

// Bytes from one pixel to the next over caller memory: 3 for RGB, 4 for every
// other format, single channel included (its value is each pixel's first byte).
int raw_pixel_stride(juce::Image::PixelFormat format);
// The same for memory the image type allocates: the toolkit's own layout
// (single channel one byte a pixel), which its format conversions assume.
int toolkit_pixel_stride(juce::Image::PixelFormat format);

class RawImage final : public juce::ImagePixelData {
public:
    RawImage(juce::Image::PixelFormat format, int width, int height, int pixelStride, int lineStride,
             unsigned char *data, kiv_jsurface_release release, void *arg);
    ~RawImage() override;

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override;
    // A copy in memory of its own, freed with the C library's free.
    Ptr clone() override;
    std::unique_ptr<juce::ImageType> createType() const override;
    void initialiseBitmapData(juce::Image::BitmapData &bitmap, int x, int y,
                              juce::Image::BitmapData::ReadWriteMode mode) override;

    const int pixelStride, lineStride;
    unsigned char *const data;

private:
    kiv_jsurface_release release;
    void *releaseArg;
};

class RawImageType final : public juce::ImageType {
public:
    static constexpr int kTypeId = 101;
    juce::ImagePixelData::Ptr create(juce::Image::PixelFormat format, int width, int height,
                                     bool clear) const override;
    int getTypeID() const override { return kTypeId; }
};

} // namespace kiv::graphics
