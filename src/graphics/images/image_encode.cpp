// Writing toolkit images as PNG and JPEG bytes with the toolkit's writers,
// and the PNG physical-size chunk they lack; see image_codecs.h.
#include "graphics/images/image_codecs.h"

#include "graphics/graphics_convert.h"

#include <zlib.h>

namespace kiv::graphics {

namespace {

bool sides_within(const juce::Image &image, int most)
{
    return image.isValid() && image.getWidth() <= most && image.getHeight() <= most;
}

void put_be32(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Passes PNG bytes on, with a pHYs chunk put right after IHDR: every PNG
// starts with the 8-byte signature and IHDR (length, type, 13 data bytes and
// CRC), 33 bytes in all.
class PhysInserter final : public juce::OutputStream {
public:
    static constexpr size_t kAfterIhdr = 33;

    PhysInserter(juce::OutputStream &out, uint32_t pixelsPerMetre) : out_(out)
    {
        put_be32(chunk_, 9);
        std::memcpy(chunk_ + 4, "pHYs", 4);
        put_be32(chunk_ + 8, pixelsPerMetre);
        put_be32(chunk_ + 12, pixelsPerMetre);
        chunk_[16] = 1; // the unit is the metre
        put_be32(chunk_ + 17, uint32_t(crc32(0, chunk_ + 4, 13))); // over type and data
    }

    bool write(const void *data, size_t n) override
    {
        const auto *p = static_cast<const uint8_t *>(data);
        if (written_ < kAfterIhdr && written_ + n >= kAfterIhdr) {
            const size_t head = kAfterIhdr - written_;
            ok_ = out_.write(p, head) && out_.write(chunk_, sizeof chunk_) && ok_;
            written_ += head;
            p += head;
            n -= head;
        }
        written_ += n;
        ok_ = (n == 0 || out_.write(p, n)) && ok_;
        return ok_;
    }
    void flush() override { out_.flush(); }
    juce::int64 getPosition() override { return juce::int64(written_); }
    bool setPosition(juce::int64) override { return false; }
    bool ok() const { return ok_ && written_ >= kAfterIhdr; }

private:
    juce::OutputStream &out_;
    uint8_t chunk_[21];
    size_t written_ = 0;
    bool ok_ = true;
};

} // namespace

bool encode_png(const juce::Image &image, int dpi, juce::OutputStream &out)
{
    if (!sides_within(image, kPngMaxSide))
        return false;
    // The toolkit's writer reads every image that is not RGB as 4-byte ARGB.
    const juce::Image source =
        image.getFormat() == juce::Image::SingleChannel ? image.convertedToFormat(juce::Image::ARGB) : image;
    if (!source.isValid())
        return false;
    juce::PNGImageFormat png;
    if (dpi <= 0)
        return png.writeImageToStream(source, out);
    const int64_t ppm = to_whole(double(dpi) * 39.3700787, Round::HalfUp, 0, INT32_MAX);
    PhysInserter withPhys(out, uint32_t(ppm));
    return png.writeImageToStream(source, withPhys) && withPhys.ok();
}

bool encode_jpeg(const juce::Image &image, float quality, juce::OutputStream &out)
{
    if (!sides_within(image, kJpegMaxSide))
        return false;
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality(quality);
    return jpeg.writeImageToStream(image, out);
}

} // namespace kiv::graphics
