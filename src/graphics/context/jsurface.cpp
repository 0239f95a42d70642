// Image surfaces: making them (empty, over caller memory, around a toolkit
// image), counting uses, pixel locks and pixels, clearing and scrolling, the
// device offset, and drawing a surface onto a context.
//
// Sizes come from callers and patches: every side is checked against the
// size cap and every byte count is computed in size_t before any memory is
// touched, so a bad request answers NULL without a large allocation.
#include "graphics/context/jgraphics_internal.h"
#include "graphics/context/jgraphics_private.h"
#include "graphics/context/raw_image.h"
#include "graphics/graphics_convert.h"
#include "graphics/graphics_testing.h"
#include "graphics/colours/jrgba_internal.h"

#include <algorithm>
#include <new>

using namespace kiv::graphics;

namespace {

// Relaxed loads and stores suffice because the cap stands alone: no other data is published
// through it. A new value governs later size checks only, so surfaces that already exist keep
// their size.
std::atomic<kiv_int32> g_size_cap{16384};

// Never refuses: a value that is neither ARGB32 nor RGB24, unknown values included, becomes single
// channel. Callers that must reject a format have to do so themselves.
juce::Image::PixelFormat pixel_format(kiv_jgraphics_format f)
{
    if (f == KIV_JGRAPHICS_FORMAT_ARGB32)
        return juce::Image::ARGB;
    if (f == KIV_JGRAPHICS_FORMAT_RGB24)
        return juce::Image::RGB;
    return juce::Image::SingleChannel;
}

// The lower bound differs by caller: 0 where an empty surface may be asked for, 1 where rows of
// caller memory must exist. Negative sides fail with either.
bool side_ok(kiv_int32 side, kiv_int32 least)
{
    return side >= least && side <= g_size_cap.load(std::memory_order_relaxed);
}

// The pixel stride of caller memory for the request, or 0 when the request
// is refused: no memory, a side out of range, or rows shorter than width
// pixels (the last row would run past the memory).
int check_caller_memory(const unsigned char *data, kiv_jgraphics_format format, kiv_int32 width, kiv_int32 height,
                        kiv_int32 stride)
{
    if (!data || !side_ok(width, 1) || !side_ok(height, 1))
        return 0;
    const int ps = raw_pixel_stride(pixel_format(format));
    // Ten RGB pixels need a stride of at least 30, and ten single-channel pixels need 40, because
    // caller memory spaces them four bytes apart. The product is taken in 64 bits so that a wide
    // row cannot wrap, and a negative stride is always too small.
    if (int64_t(stride) < int64_t(width) * ps)
        return 0;
    return ps;
}

// Answers null both for an invalid image and when the record cannot be allocated. The new record
// starts with a count of one, which the caller gives back through jgraphics_surface_destroy.
kiv_jsurface *surface_over(juce::Image image)
{
    if (!image.isValid())
        return nullptr;
    return new (std::nothrow) kiv_jsurface(std::move(image));
}

kiv_jsurface *create_for_data(unsigned char *data, kiv_jgraphics_format format, kiv_int32 width, kiv_int32 height,
                              kiv_int32 stride, kiv_jsurface_release release, void *arg)
{
    const juce::Image::PixelFormat f = pixel_format(format);
    // The stride must already have passed check_caller_memory, since nothing is checked here. Once
    // the image holds this object, release runs with arg in ~RawImage, when the last image sharing
    // the pixels lets go; that can be later than the surface's own end.
    auto *raw = new (std::nothrow) RawImage(f, width, height, raw_pixel_stride(f), stride, data, release, arg);
    if (!raw)
        return nullptr;
    // From here the image owns the memory's release, also if the record fails.
    return surface_over(juce::Image(raw));
}

} // namespace

// The body of both lock calls: a rectangle not inside the image gets no pointer.
unsigned char *jgraphics_image_surface_lockpixels_internal(kiv_jsurface *s, kiv_int32 x, kiv_int32 y, kiv_int32 w, kiv_int32 h, kiv_int32 *linestride,
                    kiv_int32 *pixelstride, juce::Image::BitmapData::ReadWriteMode mode)
{
    if (!s || !s->image.isValid())
        return nullptr;
    // A surface has one lock at a time. The earlier one ends here even if the new rectangle is
    // then refused, so a pointer from a previous call must not be used after any new lock request.
    s->lock.reset();
    // The sums are 64-bit so that a large x plus w cannot wrap to a small number. On an image 100
    // wide, x = 90 with w = 10 just fits, and x = 91 is refused. A refusal leaves both stride
    // outputs as the caller set them.
    if (x < 0 || y < 0 || w < 1 || h < 1 || int64_t(x) + w > s->image.getWidth() ||
        int64_t(y) + h > s->image.getHeight())
        return nullptr;
    // The BitmapData lives in the record, not on the stack, because the returned pointer has to
    // stay usable until unlock, the next lock or disposal.
    s->lock = std::make_unique<juce::Image::BitmapData>(s->image, x, y, w, h, mode);
    if (linestride)
        *linestride = s->lock->lineStride;
    if (pixelstride)
        *pixelstride = s->lock->pixelStride;
    return s->lock->data;
}

namespace {

// Takes 64-bit values so that callers can add an offset first and narrow afterwards. Each of the
// four numbers is clamped by itself, so clamping the position does not shorten the size.
juce::Rectangle<int> pixel_rect(int64_t x, int64_t y, int64_t w, int64_t h)
{
    return {clamp_pixel(x), clamp_pixel(y), clamp_pixel(w), clamp_pixel(h)};
}

} // namespace

// The source colour's alpha is also the opacity of drawn images.
juce::Graphics *kiv::graphics::graphics_in_source_colour(kiv_jgraphics *g)
{
    // Null when there is no context or its state has no graphics; both drawing calls below stop on
    // that. Otherwise the colour is set anew on each call, so a changed source colour takes effect
    // at the next draw.
    juce::Graphics *tg = g ? g->state().graphics() : nullptr;
    if (tg)
        tg->setColour(juce::Colour(g->state().sourceColour));
    return tg;
}

// Empties the record without freeing it; jgraphics_surface_destroy deletes it afterwards. The lock
// and the graphics go before the image because both work on its pixels. A graphics object is
// deleted only when ownsGraphics says the surface made it its own, but the pointer is cleared
// either way.
void jgraphics_surface_dispose(kiv_jsurface *s)
{
    referenced_forget(s);
    s->lock.reset();
    if (s->ownsGraphics)
        delete s->graphics;
    s->graphics = nullptr;
    s->ownsGraphics = false;
    s->image = {};
}

// Copying a juce::Image shares its pixels, so what is drawn on this surface also shows in the
// image passed in. The size cap is not applied on this path.
kiv_jsurface *jgraphics_surface_wrapimage(const juce::Image &image)
{
    return surface_over(image);
}

// ---- making and counting ----

extern "C" KIV_EXPORT kiv_int32 jgraphics_image_surface_get_size_cap(void)
{
    return g_size_cap.load(std::memory_order_relaxed);
}

extern "C" KIV_EXPORT void jgraphics_image_surface_set_size_cap(kiv_int32 cap)
{
    // Zero and negative caps become 1, so a one-pixel surface can still be requested.
    g_size_cap.store(std::max<kiv_int32>(cap, 1), std::memory_order_relaxed);
}

extern "C" KIV_EXPORT kiv_jsurface *jgraphics_image_surface_create(kiv_jgraphics_format format, kiv_int32 width,
                                                                   kiv_int32 height)
{
    if (!side_ok(width, 0) || !side_ok(height, 0))
        return nullptr;
    // A side of 0 passes the check but becomes one pixel, because the toolkit has no valid image
    // without pixels. A request for 0 by 20 therefore gives a cleared 1 by 20 image, and the width
    // read back is 1.
    juce::Image image(pixel_format(format), std::max(width, 1), std::max(height, 1), true, juce::NativeImageType());
    // The toolkit does not throw when its pixel memory cannot be had.
    if (juce::Image::BitmapData(image, juce::Image::BitmapData::readOnly).data == nullptr)
        return nullptr;
    return surface_over(std::move(image));
}

extern "C" KIV_EXPORT kiv_jsurface *jgraphics_image_surface_create_for_data(unsigned char *data,
                                                                            kiv_jgraphics_format format,
                                                                            kiv_int32 width, kiv_int32 height,
                                                                            kiv_int32 stride,
                                                                            kiv_jsurface_release release, void *arg)
{
    if (!check_caller_memory(data, format, width, height, stride))
        return nullptr;
    return create_for_data(data, format, width, height, stride, release, arg);
}

// Scales the colour bytes of ARGB pixels by their alpha in the caller's own memory, then wraps
// that memory without a copy. The caller sees the changed bytes, and passing the same memory
// through twice would scale it twice. Other formats are wrapped unchanged.
extern "C" KIV_EXPORT kiv_jsurface *jgraphics_image_surface_create_for_data_premult(
    unsigned char *data, kiv_jgraphics_format format, kiv_int32 width, kiv_int32 height, kiv_int32 stride,
    kiv_jsurface_release release, void *arg)
{
    if (!check_caller_memory(data, format, width, height, stride))
        return nullptr;
    if (format == KIV_JGRAPHICS_FORMAT_ARGB32) {
        for (kiv_int32 y = 0; y < height; y++) {
            // Each row starts from the stride rather than where the last one ended, so padding
            // after the pixels is neither read nor changed.
            unsigned char *p = data + size_t(y) * size_t(stride);
            for (kiv_int32 x = 0; x < width; x++, p += 4) {
                const unsigned a = p[3];
                // Opaque pixels must be skipped, not just for speed: the shift below would turn
                // 255 at alpha 255 into (65025 + 127) >> 8 = 254.
                if (a >= 255)
                    continue;
                // Only the three colour bytes change and the alpha stays. A byte of 200 at alpha
                // 128 gives (25600 + 127) >> 8 = 100.
                for (int i = 0; i < 3; i++)
                    p[i] = a ? static_cast<unsigned char>((p[i] * a + 127) >> 8) : 0;
            }
        }
    }
    return create_for_data(data, format, width, height, stride, release, arg);
}

extern "C" KIV_EXPORT kiv_jsurface *jgraphics_surface_reference(kiv_jsurface *s)
{
    return count_up(s);
}

extern "C" KIV_EXPORT void jgraphics_surface_destroy(kiv_jsurface *s)
{
    // Only the call for which count_down answers true tears the surface down. The record is noted
    // as freed before the delete, while its address still belongs to it.
    if (count_down(s)) {
        jgraphics_surface_dispose(s);
        record_freed(KIV_GRAPHICS_FREED_SURFACE, s);
        delete s;
    }
}

// ---- pixels ----

extern "C" KIV_EXPORT kiv_int32 jgraphics_image_surface_get_width(kiv_jsurface *s)
{
    // Also 0 when the surface has no image, as a view surface does. This is the size in image
    // pixels, not the logical width kept in the record.
    return s ? s->image.getWidth() : 0;
}

extern "C" KIV_EXPORT kiv_int32 jgraphics_image_surface_get_height(kiv_jsurface *s)
{
    return s ? s->image.getHeight() : 0;
}

extern "C" KIV_EXPORT unsigned char *jgraphics_image_surface_lockpixels(kiv_jsurface *s, kiv_int32 x, kiv_int32 y,
                                                                        kiv_int32 width, kiv_int32 height,
                                                                        kiv_int32 *linestride,
                                                                        kiv_int32 *pixelstride)
{
    return jgraphics_image_surface_lockpixels_internal(s, x, y, width, height, linestride, pixelstride,
                                                       juce::Image::BitmapData::readWrite);
}

// Shares the single lock slot with the writable call, so taking a read-only lock ends a writable
// one and the reverse. The mode matters to the pixel data: RawImage announces a change for every
// mode but read-only.
extern "C" KIV_EXPORT const unsigned char *jgraphics_image_surface_lockpixels_readonly(
    kiv_jsurface *s, kiv_int32 x, kiv_int32 y, kiv_int32 width, kiv_int32 height, kiv_int32 *linestride,
    kiv_int32 *pixelstride)
{
    return jgraphics_image_surface_lockpixels_internal(s, x, y, width, height, linestride, pixelstride,
                                                       juce::Image::BitmapData::readOnly);
}

// The pointer argument is ignored: whatever lock the surface holds is released, and without one
// nothing happens.
extern "C" KIV_EXPORT void jgraphics_image_surface_unlockpixels(kiv_jsurface *s, unsigned char *)
{
    if (s && s->image.isValid())
        s->lock.reset();
}

extern "C" KIV_EXPORT void jgraphics_image_surface_unlockpixels_readonly(kiv_jsurface *s, const unsigned char *)
{
    if (s)
        s->lock.reset();
}

extern "C" KIV_EXPORT void jgraphics_image_surface_get_pixel(kiv_jsurface *s, kiv_int32 x, kiv_int32 y,
                                                             kiv_jrgba *color)
{
    if (!color)
        return;
    // A null surface, and a position outside the image, read as packed 0, which is transparent
    // black. The output is therefore written whenever color is given.
    jrgba_frompacked(color, s ? s->image.getPixelAt(x, y).getARGB() : 0);
}

extern "C" KIV_EXPORT void jgraphics_image_surface_set_pixel(kiv_jsurface *s, kiv_int32 x, kiv_int32 y,
                                                             kiv_jrgba color)
{
    if (!s)
        return;
    kiv_uint32 packed = 0;
    jrgba_to_colour(&packed, &color);
    // The toolkit ignores positions outside the image, so no range check is needed here. The write
    // reaches every image that shares these pixels.
    s->image.setPixelAt(x, y, juce::Colour(packed));
}

extern "C" KIV_EXPORT void jgraphics_image_surface_clear(kiv_jsurface *s, kiv_int32 x, kiv_int32 y, kiv_int32 width,
                                                         kiv_int32 height)
{
    if (s && s->image.isValid())
        s->image.clear(pixel_rect(x, y, width, height));
}

// Moves a rectangle of pixels by dx, dy within the image and, if asked, reports the area it
// uncovered as a new path that the caller owns. If the surface has no image, *invalid is not
// written, so callers should set it beforehand.
extern "C" KIV_EXPORT void jgraphics_image_surface_scroll(kiv_jsurface *s, kiv_int32 x, kiv_int32 y,
                                                          kiv_int32 width, kiv_int32 height, kiv_int32 dx,
                                                          kiv_int32 dy, kiv_jpath **invalid)
{
    if (!s || !s->image.isValid())
        return;
    const juce::Rectangle<int> from = pixel_rect(x, y, width, height);
    // Adding dx in 64 bits and clamping afterwards keeps a huge offset from overflowing int.
    const juce::Rectangle<int> to = pixel_rect(int64_t(from.getX()) + dx, int64_t(from.getY()) + dy, from.getWidth(),
                                               from.getHeight());
    if (invalid) {
        // What is left of the source once the target is taken away needs repainting. Moving (0, 0,
        // 10, 10) by dx = 3 leaves the strip (0, 0, 3, 10); a move of 10 or more leaves the whole
        // source.
        juce::RectangleList<int> exposed(from);
        exposed.subtract(to);
        *invalid = new (std::nothrow) kiv_jpath{exposed.toPath()};
    }
    // Uncovered pixels keep their old contents, since only the target area is written.
    s->image.moveImageSection(to.getX(), to.getY(), from.getX(), from.getY(), from.getWidth(), from.getHeight());
}

extern "C" KIV_EXPORT void jgraphics_surface_get_device_offset(kiv_jsurface *s, double *x, double *y)
{
    if (!s)
        return;
    if (x)
        *x = s->deviceOffsetX;
    if (y)
        *y = s->deviceOffsetY;
}

extern "C" KIV_EXPORT void jgraphics_surface_set_device_offset(kiv_jsurface *s, double x, double y)
{
    if (!s)
        return;
    // The toolkit's setOrigin adds to the current origin, so it must be given the difference from
    // the stored offset. Going from 10 to 15 passes 5; passing 15 would put the origin at 25. The
    // difference has to be taken before the fields are overwritten.
    const double ddx = x - s->deviceOffsetX, ddy = y - s->deviceOffsetY;
    s->deviceOffsetX = x;
    s->deviceOffsetY = y;
    if (s->graphics)
        s->graphics->setOrigin(to_pixel(ddx, Round::HalfUp), to_pixel(ddy, Round::HalfUp));
}

// ---- drawing a surface onto a context ----

extern "C" KIV_EXPORT void jgraphics_image_surface_draw(kiv_jgraphics *g, kiv_jsurface *s, kiv_rect src,
                                                        kiv_rect dst)
{
    if (!s || !s->image.isValid())
        return;
    juce::Graphics *tg = graphics_in_source_colour(g);
    if (!tg)
        return;
    // Only the corners are mapped: a rotation is not honoured.
    const juce::AffineTransform t = g->state().full();
    // Two opposite corners go through the transform and the size is their difference. With a scale
    // of 2 and a shift of 10, x = 5 and width = 20 map to 20 and 60, so the image is drawn 40
    // wide. The source rectangle stays in image pixels and is not transformed.
    float x0 = float(dst.x), y0 = float(dst.y);
    float x1 = float(dst.x + dst.width), y1 = float(dst.y + dst.height);
    t.transformPoint(x0, y0);
    t.transformPoint(x1, y1);
    tg->drawImage(s->image, to_pixel(x0, Round::HalfUp), to_pixel(y0, Round::HalfUp),
                  to_pixel(x1 - x0, Round::HalfUp), to_pixel(y1 - y0, Round::HalfUp),
                  to_pixel(src.x, Round::HalfUp), to_pixel(src.y, Round::HalfUp),
                  to_pixel(src.width, Round::HalfUp), to_pixel(src.height, Round::HalfUp));
}

// Draws the whole image at its own pixel size. Only the point (0, 0) is mapped, so the context's
// translation moves the image, but its scale and rotation do not change how it looks.
extern "C" KIV_EXPORT void jgraphics_image_surface_draw_fast(kiv_jgraphics *g, kiv_jsurface *s)
{
    juce::Graphics *tg = graphics_in_source_colour(g);
    if (!tg)
        return;
    float px = 0.0f, py = 0.0f;
    g->state().full().transformPoint(px, py);
    // The position is rounded to whole pixels before the translation is built, so the image is not
    // resampled between pixels.
    if (s && s->image.isValid() && !tg->isClipEmpty())
        tg->drawImageTransformed(s->image, juce::AffineTransform::translation(float(to_pixel(px, Round::Even)),
                                                                               float(to_pixel(py, Round::Even))));
}
