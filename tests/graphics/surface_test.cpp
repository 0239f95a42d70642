// Image surfaces: making them and refusing bad sizes, caller memory, pixels
// and locks, clearing and scrolling, the device offset, drawing a surface
// onto a context against the plain toolkit's drawing, and use counts.
#include <gtest/gtest.h>

#include <kiv/kiv_jgraphics.h>

#include "graphics/context/jgraphics_internal.h"
#include "graphics_test_util.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace graphicstest;




TEST(Surface, CreateMakesAtLeastOnePixel)
{
    // A zero size is raised to 1 by 1 here, whereas create_for_data refuses a zero width.
    kiv_jsurface *s = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 0, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(s), 1);
    EXPECT_EQ(jgraphics_image_surface_get_height(s), 1);
    EXPECT_EQ(pixel(s, 0, 0), 0u); // cleared
    jgraphics_surface_destroy(s);
    EXPECT_EQ(jgraphics_image_surface_get_width(nullptr), 0);
}

TEST(Surface, BadSizesAnswerNullWithoutAllocating)
{
    // 100000 by 100000 at four bytes a pixel is 40,000,000,000 bytes, beyond 32-bit arithmetic;
    // 16385 is one over the default cap of 16384; INT32_MIN cannot be negated in 32 bits.
    struct Case {
        int w, h;
    } cases[] = {{100000, 100000}, {-1, 10}, {10, -1}, {16385, 1}, {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}};
    static unsigned char memory[64];
    // Static so that the release callback can count without capturing, since only a lambda without
    // captures converts to a plain function pointer.
    static int released = 0;
    for (const Case &c : cases) {
        EXPECT_EQ(jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, c.w, c.h), nullptr) << c.w;
        EXPECT_EQ(jgraphics_image_surface_create_for_data(memory, KIV_JGRAPHICS_FORMAT_ARGB32, c.w, c.h, 16,
                                                          [](void *) { released++; }, nullptr),
                  nullptr)
            << c.w;
        // The huge row stride rules out too short a row as the reason, so the size itself has to
        // be refused.
        EXPECT_EQ(jgraphics_image_surface_create_for_data_premult(memory, KIV_JGRAPHICS_FORMAT_ARGB32, c.w, c.h,
                                                                  INT32_MAX, nullptr, nullptr),
                  nullptr);
    }
    // Caller memory needs memory, at least one pixel, and rows that hold a row.
    EXPECT_EQ(jgraphics_image_surface_create_for_data(nullptr, KIV_JGRAPHICS_FORMAT_ARGB32, 2, 2, 8, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_for_data(memory, KIV_JGRAPHICS_FORMAT_ARGB32, 0, 2, 8, nullptr, nullptr),
              nullptr);
    // Four pixels of four bytes need 16 bytes a row, so 15 is one short.
    EXPECT_EQ(jgraphics_image_surface_create_for_data(memory, KIV_JGRAPHICS_FORMAT_ARGB32, 4, 2, 15, nullptr, nullptr),
              nullptr);
    // The magnitude is right for four pixels of three bytes; the negative sign is what gets it
    // refused.
    EXPECT_EQ(jgraphics_image_surface_create_for_data(memory, KIV_JGRAPHICS_FORMAT_RGB24, 4, 2, -12, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_for_data(memory, KIV_JGRAPHICS_FORMAT_A8, 4, 2, 15, nullptr, nullptr),
              nullptr); // four bytes a single-channel pixel
    EXPECT_EQ(released, 0); // a refused request leaves the memory to the caller
}

TEST(Surface, TheSizeCapIsASetting)
{
    // The cap is shared by the whole process, so it is saved here and put back at the end;
    // otherwise later tests would be held to 64.
    const kiv_int32 cap = jgraphics_image_surface_get_size_cap();
    EXPECT_EQ(cap, 16384);
    jgraphics_image_surface_set_size_cap(64);
    EXPECT_EQ(jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_RGB24, 65, 1), nullptr);
    // Exactly at the cap on both sides is allowed. The cap limits each side, not the pixel count:
    // 65 by 1 is refused while 64 by 64 is made.
    kiv_jsurface *s = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_RGB24, 64, 64);
    EXPECT_NE(s, nullptr);
    jgraphics_surface_destroy(s);
    jgraphics_image_surface_set_size_cap(cap);
}

TEST(Surface, PixelsRoundTripByFormat)
{
    const kiv_jrgba c = {0.2, 0.4, 0.6, 1};
    kiv_uint32 packed = 0;
    // The expected pixel comes from the library's own packing of the same colour, so the test does
    // not fix how 0.2 rounds.
    jrgba_to_colour(&packed, &c);
    kiv_jsurface *argb = filled(3, 3, c);
    EXPECT_EQ(pixel(argb, 1, 1), packed);

    kiv_jsurface *rgb = filled(3, 3, {0.2, 0.4, 0.6, 0.25}, KIV_JGRAPHICS_FORMAT_RGB24);
    kiv_jrgba back;
    jgraphics_image_surface_get_pixel(rgb, 2, 2, &back);
    EXPECT_EQ(back.alpha, 1.0); // RGB reads opaque

    kiv_jsurface *a8 = filled(3, 3, {0.2, 0.4, 0.6, 0.6}, kiv_jgraphics_format(5));
    jgraphics_image_surface_get_pixel(a8, 0, 0, &back);
    // 0.6 times 255 is 153, so the alpha passes through eight bits without loss and can be
    // compared exactly.
    EXPECT_EQ(back.alpha, 153.0 / 255.0); // single channel keeps alpha only

    // Outside the image: transparent black, and setting is ignored.
    jgraphics_image_surface_set_pixel(argb, -1, 0, c);
    // In an image three pixels wide, 3 is the first column past the edge.
    jgraphics_image_surface_set_pixel(argb, 3, 0, c);
    jgraphics_image_surface_get_pixel(argb, -1, 0, &back);
    EXPECT_EQ(back.red, 0.0);
    EXPECT_EQ(back.alpha, 0.0);
    jgraphics_image_surface_get_pixel(argb, INT32_MAX, INT32_MIN, &back);
    EXPECT_EQ(back.alpha, 0.0);

    // ARGB keeps premultiplied pixels: a half-transparent colour comes back to 8 bits.
    jgraphics_image_surface_set_pixel(argb, 0, 0, {1, 0.5, 0, 0.5});
    // The stored channels are the colour times alpha in 8 bits, roughly 128, 64 and 0. Reading
    // divides by the alpha of about a half, which doubles the rounding error, so the colours get
    // wider tolerances than alpha.
    jgraphics_image_surface_get_pixel(argb, 0, 0, &back);
    EXPECT_NEAR(back.red, 1.0, 2.0 / 255);
    EXPECT_NEAR(back.green, 0.5, 3.0 / 255);
    EXPECT_NEAR(back.alpha, 0.5, 1.0 / 255);
    for (kiv_jsurface *s : {argb, rgb, a8})
        jgraphics_surface_destroy(s);
}

TEST(Surface, PremultiplyingVariant)
{
    // Memory order blue, green, red, alpha.
    unsigned char px[3][4] = {{200, 100, 50, 128}, {10, 20, 30, 0}, {1, 2, 3, 255}};
    // The conversion happens in the caller's own memory, which is why px itself is compared below.
    kiv_jsurface *s =
        jgraphics_image_surface_create_for_data_premult(&px[0][0], KIV_JGRAPHICS_FORMAT_ARGB32, 3, 1, 12, nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    // With alpha 128 the first pixel is scaled by 128/255: 200 becomes 100, 100 becomes 50 and 50
    // becomes 25. Alpha 0 wipes the colour and alpha 255 leaves it as it was.
    const unsigned char want[3][4] = {{100, 50, 25, 128}, {0, 0, 0, 0}, {1, 2, 3, 255}};
    for (int i = 0; i < 3; i++)
        for (int b = 0; b < 4; b++)
            EXPECT_EQ(px[i][b], want[i][b]) << i << "/" << b;
    jgraphics_surface_destroy(s);

    // Two pixels of three bytes. Read as ARGB, the 128 at index 3 would pass for an alpha and turn
    // the first 200 into 100, so both bytes are checked.
    unsigned char rgb[6] = {200, 100, 50, 128, 1, 2};
    s = jgraphics_image_surface_create_for_data_premult(rgb, KIV_JGRAPHICS_FORMAT_RGB24, 2, 1, 6, nullptr, nullptr);
    EXPECT_EQ(rgb[0], 200); // other formats are not touched
    EXPECT_EQ(rgb[3], 128);
    jgraphics_surface_destroy(s);
}

TEST(Surface, CallerMemoryIsWrittenAndReleased)
{
    std::vector<unsigned char> mem(4 * 3 * 2, 0);
    // Counts the calls, and the pointer below records the argument, so the end of the test can
    // check both that the callback ran once and what it was given.
    static int released = 0;
    static void *released_arg = nullptr;
    kiv_jsurface *s = jgraphics_image_surface_create_for_data(
        mem.data(), KIV_JGRAPHICS_FORMAT_ARGB32, 3, 2, 12,
        [](void *arg) {
            released++;
            released_arg = arg;
        },
        &mem);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(kiv_graphics_test_surface_type_id(s), 101);
    jgraphics_image_surface_set_pixel(s, 2, 1, {1, 0.5, 0, 1});
    // Pixel (2, 1) starts at byte 20: one row of 12 bytes plus two pixels of four.
    const unsigned char *p = &mem[12 + 8];
    EXPECT_EQ(p[0], 0);   // blue
    EXPECT_EQ(p[1], 128); // green
    EXPECT_EQ(p[2], 255); // red
    EXPECT_EQ(p[3], 255); // alpha

    // The toolkit's copy holds pixels of its own.
    kiv_jsurface *copy = kiv_graphics_test_surface_copy(s);
    // Overwrites the red byte of that pixel after the copy was made. The copy must still read
    // 0xFFFF8000, while the surface on the caller's memory must see the change.
    mem[12 + 8 + 2] = 7;
    EXPECT_EQ(kiv_graphics_test_surface_type_id(copy), 101);
    EXPECT_EQ(pixel(copy, 2, 1), 0xFFFF8000u);
    EXPECT_NE(pixel(s, 2, 1), 0xFFFF8000u);
    // Converted images of this type come from the C library's memory too.
    kiv_jsurface *a8 = kiv_graphics_test_surface_convert(s, KIV_JGRAPHICS_FORMAT_A8);
    EXPECT_EQ(kiv_graphics_test_surface_type_id(a8), 101);
    kiv_jrgba c;
    jgraphics_image_surface_get_pixel(a8, 2, 1, &c);
    EXPECT_EQ(c.alpha, 1.0);
    jgraphics_surface_destroy(a8);
    jgraphics_surface_destroy(copy);

    // The copy and the converted image are gone by now, and neither may have released the caller's
    // memory; only destroying the original surface does.
    EXPECT_EQ(released, 0);
    jgraphics_surface_destroy(s);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(released_arg, &mem);
}

TEST(Surface, SingleChannelCallerMemoryHasFourBytesAPixel)
{
    // Ten pixels of four bytes make a 40-byte row, although the format has a single channel.
    std::vector<unsigned char> mem(40 * 3, 0);
    kiv_jsurface *s =
        jgraphics_image_surface_create_for_data(mem.data(), KIV_JGRAPHICS_FORMAT_A8, 10, 3, 40, nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    kiv_int32 ls = 0, ps = 0;
    unsigned char *p = jgraphics_image_surface_lockpixels(s, 3, 1, 1, 1, &ls, &ps);
    EXPECT_EQ(ls, 40);
    EXPECT_EQ(ps, 4);
    // Row 1 starts at byte 40 and column 3 lies 12 bytes further, so the pixel is at byte 52.
    EXPECT_EQ(p, mem.data() + 40 + 12);
    jgraphics_image_surface_unlockpixels(s, p);
    jgraphics_image_surface_set_pixel(s, 3, 1, {0, 0, 0, 1});
    EXPECT_EQ(mem[40 + 12], 255);
    // Only byte 52 may change; the other three bytes of the same pixel must stay zero as well.
    for (size_t i = 0; i < mem.size(); i++)
        if (i != 52) {
            EXPECT_EQ(mem[i], 0) << i;
        }
    jgraphics_surface_destroy(s);
}

TEST(Surface, LocksCheckTheRectangle)
{
    kiv_jsurface *s = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 200, 200);
    kiv_int32 ls = -1, ps = -1;
    // 190 plus 20 is 210, past the 200-pixel side. The request is refused whole, not clipped, and
    // the output arguments keep their -1.
    EXPECT_EQ(jgraphics_image_surface_lockpixels(s, 190, 190, 20, 20, &ls, &ps), nullptr);
    EXPECT_EQ(ls, -1);
    // Covers negative origins, an empty width, a rectangle one pixel too far (199 + 2 = 201), and
    // values whose 32-bit sum would wrap to -2 and slip through a plain comparison of x + w with
    // the width.
    struct Case {
        int x, y, w, h;
    } bad[] = {{-1, 0, 10, 10}, {0, -1, 10, 10}, {0, 0, 201, 1}, {0, 0, 0, 1}, {199, 0, 2, 1}, {0, 0, INT32_MAX, 1},
               {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}};
    for (const Case &c : bad)
        EXPECT_EQ(jgraphics_image_surface_lockpixels_readonly(s, c.x, c.y, c.w, c.h, &ls, &ps), nullptr) << c.x;

    unsigned char *whole = jgraphics_image_surface_lockpixels(s, 0, 0, 200, 200, &ls, &ps);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(ps, 4);
    // Rows may be padded, so 800 bytes is only the minimum for 200 pixels. Later offsets use ls
    // rather than assuming 800.
    EXPECT_GE(ls, 800);
    // Written before the second lock replaces this one, so the pixel check further down also shows
    // that the replaced lock's write is kept.
    whole[(10 * ls) + 5 * 4 + 3] = 255; // alpha of (5, 10), premultiplied black
    // A second lock replaces the first.
    const unsigned char *part = jgraphics_image_surface_lockpixels_readonly(s, 5, 10, 1, 1, nullptr, nullptr);
    // Both locks point into the same pixels: ten rows down and five pixels of four bytes across.
    EXPECT_EQ(part, whole + 10 * ls + 20);
    jgraphics_image_surface_unlockpixels_readonly(s, part);
    jgraphics_image_surface_unlockpixels(s, nullptr); // no lock held: nothing
    EXPECT_EQ(pixel(s, 5, 10), 0xFF000000u);
    EXPECT_EQ(jgraphics_image_surface_lockpixels(nullptr, 0, 0, 1, 1, nullptr, nullptr), nullptr);
    jgraphics_surface_destroy(s);
}

TEST(Surface, ClearMakesTheRectangleTransparent)
{
    kiv_jsurface *s = filled(10, 10, {1, 1, 1, 1});
    jgraphics_image_surface_clear(s, 2, 2, 3, 3);
    // A 3 by 3 rectangle from (2, 2) covers columns and rows 2 to 4, so (4, 4) is the last cleared
    // pixel and (5, 5) the first one kept.
    EXPECT_EQ(pixel(s, 2, 2), 0u);
    EXPECT_EQ(pixel(s, 4, 4), 0u);
    EXPECT_EQ(pixel(s, 5, 5), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(s, 1, 2), 0xFFFFFFFFu);
    jgraphics_image_surface_clear(s, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX); // huge: defined
    jgraphics_image_surface_clear(nullptr, 0, 0, 1, 1);
    jgraphics_surface_destroy(s);
}

TEST(Surface, ScrollMovesPixelsAndReportsTheExposedRegion)
{
    // The area is what the moved image no longer covers. For (10, 10) a 90 by 90 block stays
    // covered, leaving 10000 - 8100 = 1900 in two rectangles; for (200, 0) the shift exceeds the
    // width and all 10000 are exposed.
    struct Case {
        int dx, dy;
        int rects;
        double area;
    } cases[] = {{10, 0, 1, 10 * 100}, {10, 10, 2, 100 * 100 - 90 * 90}, {0, 0, 0, 0}, {-5, 0, 1, 500},
                 {200, 0, 1, 100 * 100}};
    for (const Case &c : cases) {
        kiv_jsurface *s = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 100, 100);
        jgraphics_image_surface_set_pixel(s, 20, 20, {1, 0, 0, 1});
        kiv_jpath *exposed = nullptr;
        jgraphics_image_surface_scroll(s, 0, 0, 100, 100, c.dx, c.dy, &exposed);
        // A path is handed out even for the (0, 0) move, where it holds no rectangles, so the
        // caller has to destroy it in each case.
        ASSERT_NE(exposed, nullptr);
        kiv_rect r[4];
        int n = kiv_graphics_test_path_rects(exposed, r, 4);
        EXPECT_EQ(n, c.rects) << c.dx << "," << c.dy;
        double area = 0;
        // n may be larger than the array, so the loop is bounded by 4 as well.
        for (int i = 0; i < n && i < 4; i++)
            area += r[i].width * r[i].height;
        // The exact sum also rules out overlap: two full strips for (10, 10) would add up to 2000
        // instead of 1900.
        EXPECT_EQ(area, c.area) << c.dx << "," << c.dy;
        if (c.dx == 10 && c.dy == 0) {
            EXPECT_EQ(r[0].x, 0);
            EXPECT_EQ(r[0].y, 0);
            EXPECT_EQ(r[0].width, 10);
            EXPECT_EQ(r[0].height, 100);
        }
        // The red dot starts at (20, 20) and leaves the image only in the 200-pixel case, which is
        // skipped. No case moves it below zero, so the lower edges need no check.
        if (20 + c.dx < 100 && 20 + c.dy < 100) {
            EXPECT_EQ(pixel(s, 20 + c.dx, 20 + c.dy), 0xFFFF0000u) << c.dx;
        }
        jgraphics_path_destroy(exposed);
        jgraphics_surface_destroy(s);
    }
    // Without a path pointer, and with sizes no image has.
    kiv_jsurface *s = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 10, 10);
    jgraphics_image_surface_scroll(s, 0, 0, 10, 10, 1, 1, nullptr);
    kiv_jpath *exposed = nullptr;
    jgraphics_image_surface_scroll(s, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MIN, &exposed);
    jgraphics_path_destroy(exposed);
    jgraphics_surface_destroy(s);
}

TEST(Surface, DeviceOffsetMovesTheDrawingOriginByRoundedSteps)
{
    kiv_jsurface *target = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 20, 20);
    double x = 9, y = 9;
    jgraphics_surface_set_device_offset(target, 1.5, 1.5); // no graphics object yet: only stored
    jgraphics_surface_get_device_offset(target, &x, &y);
    EXPECT_EQ(x, 1.5);
    // Back to zero before the graphics object is made, so the 1.5 cannot take part in the pixel
    // checks.
    jgraphics_surface_set_device_offset(target, 0, 0);

    kiv_jgraphics *g = jgraphics_create(target); // makes the graphics object
    jgraphics_surface_set_device_offset(target, 2.5, -2.5);
    jgraphics_surface_get_device_offset(target, &x, &y);
    // The offset reads back as it was given, 2.5 and -2.5; only the drawing uses the rounded
    // steps.
    EXPECT_EQ(x, 2.5);
    EXPECT_EQ(y, -2.5);
    jgraphics_surface_get_device_offset(target, nullptr, &y);
    kiv_jsurface *dot = filled(1, 1, {1, 0, 0, 1});
    // Halves round upward, so 2.5 becomes 3 and -2.5 becomes -2. Drawing at (0, 2) therefore lands
    // on (3, 0).
    jgraphics_image_surface_draw(g, dot, {0, 0, 1, 1}, {0, 2, 1, 1});
    EXPECT_EQ(pixel(target, 3, 0), 0xFFFF0000u); // the origin moved by (3, -2)
    EXPECT_EQ(pixel(target, 0, 2), 0u);
    jgraphics_surface_set_device_offset(target, std::nan(""), 1e300); // defined
    jgraphics_surface_destroy(dot);
    jgraphics_destroy(g);
    jgraphics_surface_destroy(target);
}

TEST(Surface, DrawMatchesThePlainToolkitAtTheSourceAlpha)
{
    // Red varies with the column and green with the row, so all 16 pixels differ and a shifted or
    // flipped copy cannot match the reference.
    kiv_jsurface *src = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 4, 4);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            jgraphics_image_surface_set_pixel(src, x, y, {x / 3.0, y / 3.0, 0.5, 1});
    // from and to go to the function under test; the integer fields are the rectangles the
    // reference draws with, rounded by hand. In the third case 1.4 becomes 1, while 0.5 becomes 1
    // and 2.5 becomes 3.
    struct Case {
        kiv_rect from, to;
        kiv_uint32 colour;
        int dx, dy, dw, dh, sx, sy, sw, sh;
    } cases[] = {
        {{0, 0, 4, 4}, {2, 3, 4, 4}, 0xFF000000, 2, 3, 4, 4, 0, 0, 4, 4},
        {{0, 0, 4, 4}, {1, 1, 16, 8}, 0x80000000, 1, 1, 16, 8, 0, 0, 4, 4},       // half transparent, scaled
        {{1.4, 0.5, 2, 2}, {0.5, 2.5, 10, 10}, 0xFF000000, 1, 3, 10, 10, 1, 1, 2, 2}, // rounded halves upward
    };
    for (const Case &c : cases) {
        kiv_graphics_test_image *view = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, 24, 24);
        kiv_graphics_test_image *ref = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, 24, 24);
        kiv_jgraphics *g = jgraphics_create_for_view(kiv_graphics_test_image_graphics(view), nullptr, 24, 24);
        // The colour is black throughout; its alpha is what the drawing uses, 1 for 0xFF and
        // 128/255 for 0x80.
        jgraphics_set_source_rgba(g, 0, 0, 0, double(c.colour >> 24) / 255.0);
        jgraphics_image_surface_draw(g, src, c.from, c.to);
        kiv_graphics_test_reference_draw(ref, src, c.dx, c.dy, c.dw, c.dh, c.sx, c.sy, c.sw, c.sh,
                                         double(c.colour >> 24) / 255.0);
        int drawn = 0;
        for (int y = 0; y < 24; y++)
            for (int x = 0; x < 24; x++) {
                kiv_uint32 a = kiv_graphics_test_image_pixel(view, x, y);
                ASSERT_EQ(a, kiv_graphics_test_image_pixel(ref, x, y)) << x << "," << y;
                // Counting non-empty pixels guards against both images being blank, which would
                // also match. The source is opaque, so each destination pixel counts: 16 by 8
                // gives 128.
                drawn += a != 0;
            }
        EXPECT_EQ(drawn, c.dw * c.dh);
        if (c.colour == 0x80000000) {
            // (5, 5) lies inside the 16 by 8 destination, and an opaque source drawn at 0x80
            // leaves an alpha of about 128.
            EXPECT_NEAR(double(kiv_graphics_test_image_pixel(view, 5, 5) >> 24), 128, 1);
        }
        jgraphics_destroy(g);
        kiv_graphics_test_image_free(view);
        kiv_graphics_test_image_free(ref);
    }
    jgraphics_surface_destroy(src);
}

TEST(Surface, DrawFastPutsTheImageAtTheUserOrigin)
{
    ImageContext c(20, 20);
    kiv_jsurface *target = c.surface;
    kiv_jgraphics *g = c.g;
    kiv_jsurface *dot = filled(2, 1, {0, 0, 1, 1});
    // This rounding differs from that of jgraphics_image_surface_draw, which takes halves upward
    // and would put 4.5 at 5.
    jgraphics_translate(g, 4.5, 5.5); // ties go to even: (4, 6)
    jgraphics_image_surface_draw_fast(g, dot);
    EXPECT_EQ(pixel(target, 4, 6), 0xFF0000FFu);
    EXPECT_EQ(pixel(target, 5, 6), 0xFF0000FFu);
    EXPECT_EQ(pixel(target, 6, 6), 0u);
    EXPECT_EQ(pixel(target, 4, 5), 0u);
    // NaN and huge positions and rectangles stay defined.
    jgraphics_translate(g, std::nan(""), 1e300);
    jgraphics_image_surface_draw_fast(g, dot);
    // Clears the NaN translation so that the odd rectangles below are tried under an ordinary
    // matrix.
    jgraphics_identity_matrix(g);
    const double inf = std::numeric_limits<double>::infinity();
    jgraphics_image_surface_draw(g, dot, {0, 0, 2, 1}, {-inf, 0, inf, 1e300});
    jgraphics_image_surface_draw(g, dot, {std::nan(""), 0, 1e300, -1e300}, {0, 0, 5, 5});
    jgraphics_image_surface_draw(g, dot, {0, 0, 0, 0}, {0, 0, 5, 5});
    jgraphics_image_surface_draw(g, nullptr, {0, 0, 1, 1}, {0, 0, 5, 5});
    jgraphics_image_surface_draw_fast(g, nullptr);
    jgraphics_surface_destroy(dot);
}

TEST(Surface, FreedExactlyAtItsLastUse)
{
    FreedLog log;
    kiv_jsurface *s = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 4, 4);
    // Emptied once s exists, so an earlier object freed at the same address cannot be mistaken for
    // it.
    log.clear();
    EXPECT_EQ(kiv_graphics_test_surface_uses(s), 1u);
    EXPECT_EQ(jgraphics_surface_reference(s), s);
    kiv_jpattern *p = jgraphics_pattern_create_for_surface(s);
    log.clear();
    // One use from creating the surface, one from the explicit reference and one held by the
    // pattern.
    EXPECT_EQ(kiv_graphics_test_surface_uses(s), 3u);
    EXPECT_EQ(jgraphics_pattern_get_surface(p), s);
    EXPECT_EQ(jgraphics_pattern_get_type(p), KIV_JGRAPHICS_PATTERN_TYPE_SURFACE);
    // These two calls give back the creation and the reference, leaving the pattern as the only
    // holder.
    jgraphics_surface_destroy(s);
    jgraphics_surface_destroy(s);
    EXPECT_FALSE(log.has(s)); // the pattern still holds a use
    // Freeing the pattern drops the last use, so the surface must go with it in the same call.
    jgraphics_pattern_destroy(p);
    EXPECT_TRUE(log.has(p));
    EXPECT_TRUE(log.has(s));
    jgraphics_surface_destroy(nullptr);
    EXPECT_EQ(jgraphics_surface_reference(nullptr), nullptr);
}

TEST(Surface, AWrappedImageSharesItsPixels)
{
    kiv_graphics_test_image *img = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, 5, 5);
    // The surface and the image are two handles on the same pixels, and each is released by its
    // own call at the end.
    kiv_jsurface *s = kiv_graphics_test_image_surface(img);
    ASSERT_NE(s, nullptr);
    jgraphics_image_surface_set_pixel(s, 1, 2, {0, 1, 0, 1});
    // Green written through the surface has to show up in the image without any copying back.
    EXPECT_EQ(kiv_graphics_test_image_pixel(img, 1, 2), 0xFF00FF00u);
    jgraphics_surface_destroy(s);
    kiv_graphics_test_image_free(img);
}

} // namespace
