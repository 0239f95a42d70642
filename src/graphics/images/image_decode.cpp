// Reading PNG (libpng), JPEG (libjpeg) and GIF (giflib) bytes into toolkit
// images; see image_codecs.h.
//
// libpng and libjpeg report errors by a long jump back to where the reading
// started. The functions that set the jump point hold only plain C state, and
// the toolkit objects they write into (the image, its bitmap data) live in
// their callers, so a jump never skips a destructor. Each library reads the
// header first; the sides it found are checked against the surface size cap
// before the image is made, so a header claiming a huge image costs nothing.
#include "graphics/images/image_codecs.h"

#include "graphics/context/jgraphics_internal.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstring>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace kiv::graphics {

namespace {

bool side_fits(uint64_t side)
{
    return side >= 1 && side <= uint64_t(jgraphics_image_surface_get_size_cap());
}

// ARGB pixels in memory order blue, green, red, alpha, premultiplied as the
// toolkit's readers premultiply them.
void premultiply_rows(const juce::Image::BitmapData &bits)
{
    for (int y = 0; y < bits.height; y++) {
        auto *p = reinterpret_cast<juce::PixelARGB *>(bits.getLinePointer(y));
        for (int x = 0; x < bits.width; x++)
            p[x].premultiply();
    }
}

// ---- PNG ----

constexpr png_alloc_size_t kPngChunkMax = 8000000;

struct PngInput {
    const uint8_t *data;
    size_t size, pos;
};

void png_read_bytes(png_structp png, png_bytep out, png_size_t n)
{
    auto *in = static_cast<PngInput *>(png_get_io_ptr(png));
    if (n > in->size - in->pos)
        png_error(png, "truncated");
    std::memcpy(out, in->data + in->pos, n);
    in->pos += n;
}

void png_on_error(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void png_on_warning(png_structp, png_const_charp) {}

struct PngHeader {
    png_uint_32 width = 0, height = 0;
    bool alpha = false;
};

// Reads up to the image data and sets the toolkit's transforms: 8 bits a
// channel, RGB, and an alpha channel (opaque filler where the file has none),
// in the toolkit's byte order.
bool png_begin(png_structp png, png_infop info, PngHeader *h, bool wantAlpha)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    int depth = 0, colour = 0;
    png_get_IHDR(png, info, &h->width, &h->height, &depth, &colour, nullptr, nullptr, nullptr);
    if (!side_fits(h->width) || !side_fits(h->height))
        return false;
    png_bytep trans = nullptr;
    int ntrans = 0;
    png_color_16p transcolour = nullptr;
    png_get_tRNS(png, info, &trans, &ntrans, &transcolour);
    h->alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || ntrans != 0;
    if (depth == 16)
        png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_PALETTE || depth < 8)
        png_set_expand(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_expand(png);
    if (h->alpha || wantAlpha)
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER); // opaque alpha where the file has none
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

bool png_rows(png_structp png, png_infop info, png_bytepp rows, size_t rowbytes)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    if (png_get_rowbytes(png, info) != rowbytes)
        return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

// Whether every chunk up to IEND lies within the bytes. libpng allocates a
// chunk's claimed length before it reads it, and only warns when that is
// absurd; a chunk that runs past the end could never be read anyway.
bool png_chunks_fit(const uint8_t *data, size_t size)
{
    for (size_t at = 8; size - at >= 8;) {
        const uint32_t n = uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 |
                           data[at + 3];
        if (n > size - at - 8 || size - at - 8 - n < 4)
            return false;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0)
            break;
        at += size_t(n) + 12;
    }
    return true;
}

juce::Image decode_png(const uint8_t *data, size_t size, Decoded format)
{
    if (!png_chunks_fit(data, size))
        return {};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_on_error, png_on_warning);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    PngInput in{data, size, 0};
    PngHeader h;
    juce::Image image;
    if (info) {
        png_set_read_fn(png, &in, png_read_bytes);
        const int cap = jgraphics_image_surface_get_size_cap();
        png_set_user_limits(png, png_uint_32(cap), png_uint_32(cap));
        // no decompressed text or profile longer than libpng's usual limit
        png_set_chunk_malloc_max(png, std::max<png_alloc_size_t>(size, kPngChunkMax));
        if (png_begin(png, info, &h, format == Decoded::Argb)) {
            const bool argb = h.alpha || format == Decoded::Argb;
            image = new_image(argb ? juce::Image::ARGB : juce::Image::RGB, int(h.width), int(h.height), false);
        }
    }
    if (image.isValid()) {
        juce::Image::BitmapData bits(image, juce::Image::BitmapData::writeOnly);
        juce::HeapBlock<png_bytep> rows(size_t(bits.height));
        for (int y = 0; y < bits.height; y++)
            rows[y] = bits.getLinePointer(y);
        if (!png_rows(png, info, rows, size_t(bits.width) * size_t(bits.pixelStride)))
            image = {};
        else if (bits.pixelFormat == juce::Image::ARGB)
            premultiply_rows(bits);
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return image;
}

// ---- JPEG ----

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void jpeg_on_error(j_common_ptr c)
{
    std::longjmp(reinterpret_cast<JpegError *>(c->err)->jump, 1);
}

void jpeg_on_message(j_common_ptr, int) {}
void jpeg_on_output(j_common_ptr) {}

struct JpegReader {
    jpeg_decompress_struct cinfo;
    JpegError err;
};

bool jpeg_begin(JpegReader &r, const uint8_t *data, size_t size, bool argb)
{
    if (setjmp(r.err.jump))
        return false;
    jpeg_mem_src(&r.cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&r.cinfo, TRUE);
    if (!side_fits(r.cinfo.image_width) || !side_fits(r.cinfo.image_height))
        return false;
    r.cinfo.out_color_space = argb ? JCS_EXT_BGRA : JCS_EXT_BGR;
    return true;
}

bool jpeg_rows(JpegReader &r, uint8_t *first, size_t linestride, JDIMENSION height)
{
    if (setjmp(r.err.jump))
        return false;
    jpeg_start_decompress(&r.cinfo);
    if (r.cinfo.output_height != height)
        return false;
    while (r.cinfo.output_scanline < height) {
        JSAMPROW row = first + size_t(r.cinfo.output_scanline) * linestride;
        if (jpeg_read_scanlines(&r.cinfo, &row, 1) != 1)
            return false;
    }
    jpeg_finish_decompress(&r.cinfo);
    return true;
}

juce::Image decode_jpeg(const uint8_t *data, size_t size, Decoded format)
{
    JpegReader r;
    std::memset(&r, 0, sizeof r);
    r.cinfo.err = jpeg_std_error(&r.err.mgr);
    r.err.mgr.error_exit = jpeg_on_error;
    r.err.mgr.emit_message = jpeg_on_message;
    r.err.mgr.output_message = jpeg_on_output;
    jpeg_create_decompress(&r.cinfo);
    const bool argb = format == Decoded::Argb;
    juce::Image image;
    if (jpeg_begin(r, data, size, argb))
        image = new_image(argb ? juce::Image::ARGB : juce::Image::RGB, int(r.cinfo.image_width),
                          int(r.cinfo.image_height), false);
    if (image.isValid()) {
        juce::Image::BitmapData bits(image, juce::Image::BitmapData::writeOnly);
        if (!jpeg_rows(r, bits.data, size_t(bits.lineStride), JDIMENSION(bits.height)))
            image = {};
    }
    jpeg_destroy_decompress(&r.cinfo);
    return image;
}

// ---- GIF ----

struct GifInput {
    const uint8_t *data;
    size_t size, pos;
};

int gif_read_bytes(GifFileType *gif, GifByteType *out, int n)
{
    auto *in = static_cast<GifInput *>(gif->UserData);
    const size_t take = std::min(size_t(n < 0 ? 0 : n), in->size - in->pos);
    std::memcpy(out, in->data + in->pos, take);
    in->pos += take;
    return int(take);
}

// The first image of the file, as the toolkit reads GIF files: sized by its
// image descriptor, ARGB (transparent where nothing was decoded) when a
// graphic control block before it names a transparent colour, else RGB.
// Data that ends early or breaks off leaves the rest of the image as it was.
juce::Image gif_first_image(GifFileType *gif, Decoded format)
{
    if (gif->SWidth <= 0 || gif->SHeight <= 0)
        return {};
    int transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR || type == TERMINATE_RECORD_TYPE)
            return {};
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType *ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR)
                return {};
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4 && (ext[1] & 1))
                transparent = ext[4];
            while (ext)
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR)
                    return {};
            continue;
        }
        if (type == IMAGE_DESC_RECORD_TYPE)
            break;
    }
    if (DGifGetImageDesc(gif) == GIF_ERROR)
        return {};
    const int w = gif->Image.Width, h = gif->Image.Height;
    if (!side_fits(uint64_t(w < 0 ? 0 : w)) || !side_fits(uint64_t(h < 0 ? 0 : h)))
        return {};
    juce::PixelARGB palette[256] = {};
    if (const ColorMapObject *map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap)
        for (int i = 0; i < std::min(map->ColorCount, 256); i++)
            palette[i].setARGB(0xff, map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
    if (transparent >= 0)
        palette[transparent].setARGB(0, 0, 0, 0);
    const bool argb = transparent >= 0 || format == Decoded::Argb;
    juce::Image image = new_image(argb ? juce::Image::ARGB : juce::Image::RGB, w, h, true);
    if (!image.isValid())
        return {};
    juce::Image::BitmapData bits(image, juce::Image::BitmapData::writeOnly);
    juce::HeapBlock<GifPixelType> line{size_t(w)};
    // rows in the order the file holds them: interlaced files in four passes
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    const bool interlaced = gif->Image.Interlace;
    for (int pass = 0; pass < (interlaced ? 4 : 1); pass++) {
        for (int y = interlaced ? kStart[pass] : 0; y < h; y += interlaced ? kStep[pass] : 1) {
            if (DGifGetLine(gif, line, w) == GIF_ERROR)
                return image;
            uint8_t *p = bits.getLinePointer(y);
            for (int x = 0; x < w; x++, p += bits.pixelStride) {
                const juce::PixelARGB c = palette[line[x]];
                if (argb)
                    reinterpret_cast<juce::PixelARGB *>(p)->set(c);
                else
                    reinterpret_cast<juce::PixelRGB *>(p)->set(c);
            }
        }
    }
    return image;
}

juce::Image decode_gif(const uint8_t *data, size_t size, Decoded format)
{
    GifInput in{data, size, 0};
    int err = 0;
    GifFileType *gif = DGifOpen(&in, gif_read_bytes, &err);
    if (!gif)
        return {};
    juce::Image image = gif_first_image(gif, format);
    DGifCloseFile(gif, &err);
    return image;
}

} // namespace

juce::Image new_image(juce::Image::PixelFormat format, int width, int height, bool clear)
{
    juce::Image image(format, width, height, clear, juce::NativeImageType());
    if (juce::Image::BitmapData(image, juce::Image::BitmapData::readOnly).data == nullptr)
        return {};
    return image;
}

ImageKind image_kind(const uint8_t *data, size_t size)
{
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!data)
        return ImageKind::Unknown;
    if (size >= 8 && std::memcmp(data, kPng, 8) == 0)
        return ImageKind::Png;
    if (size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff)
        return ImageKind::Jpeg;
    if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
        return ImageKind::Gif;
    return ImageKind::Unknown;
}

juce::Image decode_image(const uint8_t *data, size_t size, Decoded format)
{
    switch (image_kind(data, size)) {
    case ImageKind::Png:
        return decode_png(data, size, format);
    case ImageKind::Jpeg:
        return decode_jpeg(data, size, format);
    case ImageKind::Gif:
        return decode_gif(data, size, format);
    case ImageKind::Unknown:
        break;
    }
    return {};
}

} // namespace kiv::graphics
