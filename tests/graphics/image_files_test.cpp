// Image files: reading PNG, JPEG and GIF files and bytes against the
// toolkit's own readers, base64 text and the placeholder picture, headers
// claiming huge images and damaged files, writing PNG (with its physical
// size) and JPEG files and bytes, failed writes, the resources and the file
// types.
#include <gtest/gtest.h>

#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_sysmem.h>

#include "../files/files_test_util.h"
#include "files/file_replace.h"
#include "graphics/context/jgraphics_internal.h"
#include "graphics_test_util.h"
#include "image_test_util.h"

#include <png.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

using namespace graphicstest;

// Gives each test two folder ids: one for the stored images, which are only read, and one for a
// temporary folder that takes whatever a test writes. The tests bring the same picture in by
// different routes, from a file, from bytes, from base64 text or through the toolkit's reader, and
// compare format and pixels. Text and byte blocks handed out by the write and encode calls are
// freed by the test with sysmem_freeptr, while resource bytes stay with their module.
struct ImageFiles : ::testing::Test {
    short data = 0; // the folder of the image fixtures
    filestest::TempDir tmp;
    short out = 0;
    void SetUp() override
    {
        // Comes before the folder ids are asked for and before any image call.
        kivtest::ensure_kernel();
        data = folder_id(fixture_folder());
        out = tmp.id();
        // 0 stands for no folder, and a read from it gives no surface. A failed ASSERT in SetUp
        // keeps the test body from running, so a missing folder does not show up as a failed image
        // read.
        ASSERT_NE(data, 0);
        ASSERT_NE(out, 0);
    }
};

TEST_F(ImageFiles, A24BitPngIsArgbFromAFileAndRgbFromItsBytes)
{
    Surface file(jgraphics_image_surface_create_from_file("rgb24.png", data));
    const std::string bytes = slurp(fixture("rgb24.png"));
    Surface mem(jgraphics_image_surface_create_from_filedata(bytes.data(), kiv_atom_long(bytes.size())));
    ASSERT_TRUE(file && mem);
    EXPECT_EQ(kiv_graphics_test_surface_format(file), KIV_JGRAPHICS_FORMAT_ARGB32);
    EXPECT_EQ(kiv_graphics_test_surface_format(mem), KIV_JGRAPHICS_FORMAT_RGB24);
    EXPECT_EQ(jgraphics_image_surface_get_width(file), 12);
    EXPECT_EQ(jgraphics_image_surface_get_height(file), 10);
    EXPECT_TRUE(same_pixels(file, mem));
    // At (3, 2) that is 60, 50 and 225, or 3c, 32 and e1 in hex, under full alpha.
    EXPECT_EQ(pixel(mem, 3, 2), 0xff3c32e1u); // (x * 20, y * 25, 255 - x * 10)
}

// Every kind of PNG and a JPEG read as the toolkit reads them: the same
// format from bytes, ARGB from files, the same pixels.
TEST_F(ImageFiles, ReadersGiveTheToolkitsImages)
{
    for (const char *name : {"rgb24.png", "rgba.png", "gray.png", "grayalpha.png", "gray1.png", "rgb16.png",
                             "palette.png", "palette_trns.png", "interlaced.png", "photo.jpg"}) {
        SCOPED_TRACE(name);
        // The toolkit's own reading is the reference, so no pixel values are spelled out for these
        // files.
        Surface want(kiv_graphics_test_toolkit_load(fixture(name).c_str()));
        ASSERT_TRUE(want);
        const std::string bytes = slurp(fixture(name));
        Surface mem(jgraphics_image_surface_create_from_filedata(bytes.data(), kiv_atom_long(bytes.size())));
        Surface file(jgraphics_image_surface_create_from_file(name, data));
        ASSERT_TRUE(mem && file);
        EXPECT_EQ(kiv_graphics_test_surface_format(mem), kiv_graphics_test_surface_format(want));
        EXPECT_EQ(kiv_graphics_test_surface_format(file), KIV_JGRAPHICS_FORMAT_ARGB32);
        EXPECT_TRUE(same_pixels(mem, want));
        EXPECT_TRUE(same_pixels(file, want));
    }
}

TEST_F(ImageFiles, GifFilesLoad)
{
    const kiv_uint32 colours[4] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff};
    Surface plain(jgraphics_image_surface_create_from_file("palette.gif", data));
    const std::string bytes = slurp(fixture("palette.gif"));
    Surface mem(jgraphics_image_surface_create_from_filedata(bytes.data(), kiv_atom_long(bytes.size())));
    Surface interlaced(jgraphics_image_surface_create_from_file("interlaced.gif", data));
    Surface transparent(jgraphics_image_surface_create_from_file("transparent.gif", data));
    ASSERT_TRUE(plain && mem && interlaced && transparent);
    EXPECT_EQ(kiv_graphics_test_surface_format(mem), KIV_JGRAPHICS_FORMAT_RGB24);
    const std::string tbytes = slurp(fixture("transparent.gif"));
    Surface tmem(jgraphics_image_surface_create_from_filedata(tbytes.data(), kiv_atom_long(tbytes.size())));
    // The transparent entry decides the format: these bytes come back with alpha, those of the
    // plain GIF without.
    EXPECT_EQ(kiv_graphics_test_surface_format(tmem), KIV_JGRAPHICS_FORMAT_ARGB32);
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 12; x++) {
            // The four colours run in diagonals: at (3, 2) the index is (3 + 4) % 4 = 3, which is
            // white, or nothing at all in the transparent file.
            const int index = (x + 2 * y) % 4;
            EXPECT_EQ(pixel(plain, x, y), colours[index]) << x << "," << y;
            // A transparent pixel must read as 0 altogether, not as white with alpha 0.
            EXPECT_EQ(pixel(transparent, x, y), index == 3 ? 0u : colours[index]) << x << "," << y;
        }
    EXPECT_TRUE(same_pixels(plain, mem));
    EXPECT_TRUE(same_pixels(plain, interlaced));
}

TEST_F(ImageFiles, WhatGivesNoSurface)
{
    // Taken before the first call, so the check at the end covers all the failures in between.
    kivtest::ConsoleMark mark;
    // A name that promises a PNG over content that is none: the bytes have to decide.
    tmp.write("notes.png", "not an image at all");
    EXPECT_EQ(jgraphics_image_surface_create_from_file("rgb24.png", 0), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_from_file("missing.png", data), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_from_file("notes.png", out), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_from_file(nullptr, data), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_from_filedata(nullptr, 10), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_from_filedata("x", 0), nullptr);
    // The signature alone, with no header after it.
    EXPECT_EQ(jgraphics_image_surface_create_from_filedata("GIF89a", 6), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_from_base64(nullptr, 4), nullptr);
    // Null or a length of 0 gives no surface; only a text that is there but holds no image gives
    // the placeholder.
    EXPECT_EQ(jgraphics_image_surface_create_from_base64("QUJD", 0), nullptr);
    EXPECT_TRUE(mark.lines().empty()); // failures post nothing
}

TEST_F(ImageFiles, AFileOfACollectiveIsReadFromATemporaryCopy)
{
    // no collective is loaded: the copy fails
    kivtest::ConsoleMark mark;
    EXPECT_EQ(jgraphics_image_surface_create_from_file("rgb24.png", 7), nullptr);
    // Unlike the silent failures of the test above, this one posts a line, and exactly once.
    EXPECT_EQ(mark.count("jgraphics_image_surface_create_from_file: unable to write temp file"), 1);
}

// Opaque and fully transparent pixels come back exactly; colour under
// partial alpha keeps what premultiplied pixels can keep.
TEST_F(ImageFiles, EncodedTextReadsBackToTheSamePixels)
{
    for (const char *name : {"rgb24.png", "photo.jpg", "transparent.gif", "rgba.png"}) {
        SCOPED_TRACE(name);
        Surface s(jgraphics_image_surface_create_from_file(name, data));
        ASSERT_TRUE(s);
        char *text = nullptr;
        kiv_atom_long length = 0;
        jgraphics_image_surface_encode(s, &text, &length);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(size_t(length), std::strlen(text) + 1); // the NUL is counted
        // The reported length counts the final NUL, which is not part of the text to decode, hence
        // the - 1.
        Surface back(jgraphics_image_surface_create_from_base64(text, length - 1));
        // strcmp is 0 only for "rgba.png", so that file, with its partial alpha, gets the looser
        // comparison and the other three must match exactly.
        EXPECT_TRUE(std::strcmp(name, "rgba.png") ? same_pixels(s, back) : near_pixels(s, back));
        sysmem_freeptr(text);
    }
    // Values that are neither null nor 0, so that the checks below prove both outputs are reset
    // when there is no surface.
    char *text = reinterpret_cast<char *>(1);
    kiv_atom_long length = 5;
    jgraphics_image_surface_encode(nullptr, &text, &length);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(length, 0);
    jgraphics_image_surface_encode(nullptr, nullptr, &length); // nothing happens
}

TEST_F(ImageFiles, TextThatIsNoImageGivesThePlaceholder)
{
    // Three ways to fail: text that is not base64, base64 whose bytes are no image, and an image
    // whose header claims too much.
    const std::string huge = base64_of(slurp(fixture("huge.png")));
    for (const std::string &text : {std::string("this is not base64!"), std::string("QUJDRA=="), huge}) {
        SCOPED_TRACE(text.substr(0, 20));
        Surface s(jgraphics_image_surface_create_from_base64(text.data(), kiv_atom_long(text.size())));
        ASSERT_TRUE(s);
        EXPECT_EQ(jgraphics_image_surface_get_width(s), 512);
        EXPECT_EQ(jgraphics_image_surface_get_height(s), 512);
        EXPECT_TRUE(is_placeholder(s));
    }
}

// A header claiming a huge image, or a chunk claiming more bytes than the
// file holds, fails before the memory is taken.
TEST_F(ImageFiles, HugeHeadersFailWithoutALargeAllocation)
{
    // Made before the first read, so that the growth checked after the loop covers all the reads
    // in it.
    PeakMemory peak;
    for (const char *name : {"huge.png", "huge.jpg", "huge.gif", "hugechunk.png"}) {
        SCOPED_TRACE(name);
        const std::string bytes = slurp(fixture(name));
        EXPECT_EQ(jgraphics_image_surface_create_from_filedata(bytes.data(), kiv_atom_long(bytes.size())), nullptr);
        EXPECT_EQ(jgraphics_image_surface_create_from_file(name, data), nullptr);
        // The same bytes as text end in the placeholder, where the two reads above give null.
        Surface p(jgraphics_image_surface_create_from_base64(base64_of(bytes).c_str(),
                                                             kiv_atom_long(base64_of(bytes).size())));
        EXPECT_TRUE(is_placeholder(p));
    }
    // The placeholders themselves need little of this: 512 x 512 pixels of 4 bytes are 1 MB.
    EXPECT_LT(peak.grown_mb(), 64.0);
    // the cap is the surface size cap: a lower one refuses a 12 x 10 image
    const kiv_int32 cap = jgraphics_image_surface_get_size_cap();
    // The cap is shared state, so the old value is put back right after. The check in between is
    // an EXPECT and not an ASSERT, so the cap is put back even when it fails.
    jgraphics_image_surface_set_size_cap(11);
    EXPECT_EQ(jgraphics_image_surface_create_from_file("rgb24.png", data), nullptr);
    jgraphics_image_surface_set_size_cap(cap);
}

// Files that crash the toolkit's own readers (a damaged check sum, a scan
// naming 200 components, a loop in the GIF code table, an image of width 0).
TEST_F(ImageFiles, DamagedFilesFailSafely)
{
    // This loop asks only that every read returns. Whatever comes back, a surface or null, goes
    // straight to destroy.
    for (const char *name : {"damaged.png", "badscan.jpg", "codeloop.gif", "zerowidth.gif"}) {
        SCOPED_TRACE(name);
        const std::string bytes = slurp(fixture(name));
        jgraphics_surface_destroy(
            jgraphics_image_surface_create_from_filedata(bytes.data(), kiv_atom_long(bytes.size())));
        // Three cuts: 7 bytes, which ends inside the 8-byte PNG signature, half the file, and all
        // but the last byte.
        for (size_t cut : {size_t(7), bytes.size() / 2, bytes.size() - 1})
            jgraphics_surface_destroy(jgraphics_image_surface_create_from_filedata(bytes.data(), kiv_atom_long(cut)));
    }
    // These three must also give no surface. "codeloop.gif" is not in the list, so either outcome
    // is accepted for it.
    for (const char *name : {"damaged.png", "badscan.jpg", "zerowidth.gif"}) {
        const std::string bytes = slurp(fixture(name));
        EXPECT_EQ(jgraphics_image_surface_create_from_filedata(bytes.data(), kiv_atom_long(bytes.size())), nullptr)
            << name;
    }
}

TEST_F(ImageFiles, WritePngAddsThePhysicalSize)
{
    Surface s(jgraphics_image_surface_create_from_file("rgba.png", data));
    ASSERT_TRUE(s);
    // Every round writes over the same file. A resolution of 0 right after 72, and a negative one
    // after 300, would show a size chunk that was wrongly kept.
    for (int dpi : {72, 0, 300, -5}) {
        SCOPED_TRACE(dpi);
        ASSERT_EQ(jgraphics_image_surface_writepng(s, "out.png", out, dpi), 0);
        const PngFacts facts = read_png_facts(tmp.dir() + "/out.png");
        ASSERT_TRUE(facts.read);
        EXPECT_EQ(facts.has_phys, dpi > 0);
        // Pixels per metre are dpi / 0.0254, rounded: 72 gives 2834.6 and so 2835, 300 gives
        // 11811. Without the chunk the facts are expected to read 0.
        const png_uint_32 ppm = dpi == 72 ? 2835u : dpi == 300 ? 11811u : 0u;
        EXPECT_EQ(facts.x_ppm, ppm);
        EXPECT_EQ(facts.x_ppm, facts.y_ppm);
        EXPECT_EQ(facts.colour_type, PNG_COLOR_TYPE_RGB_ALPHA);
        // the toolkit's own bytes, with the 21-byte chunk right after IHDR
        kiv_atom_long n = 0;
        // Encoded from the same surface in each round and freed once copied into a string.
        void *plain = kiv_graphics_test_toolkit_png(s, &n);
        std::string want(static_cast<const char *>(plain), size_t(n));
        sysmem_freeptr(plain);
        const std::string got = slurp(tmp.dir() + "/out.png");
        if (dpi > 0) {
            // 21 bytes are the chunk's length (4), its name (4), its data (9) and its check sum
            // (4).
            ASSERT_EQ(got.size(), want.size() + 21);
            // The PNG signature takes 8 bytes and the IHDR chunk 25, so the new chunk starts at
            // 33. The explicit count of 8 is needed because the literal begins with NULs, which
            // would otherwise end the string at once.
            EXPECT_EQ(got.substr(33, 8), std::string("\0\0\0\x09pHYs", 8));
            // With bytes 33 to 53 cut out, the rest has to be the toolkit's output, byte for byte.
            EXPECT_TRUE(got.substr(0, 33) + got.substr(54) == want);
        } else {
            EXPECT_EQ(got, want);
        }
        Surface back(jgraphics_image_surface_create_from_file("out.png", out));
        // Near and not same, because this image has partial alpha, which premultiplied pixels
        // cannot keep exactly.
        EXPECT_TRUE(near_pixels(s, back));
    }
    // 24-bit surfaces are written as RGB
    Surface rgb(jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_RGB24, 5, 4));
    ASSERT_EQ(jgraphics_image_surface_writepng(rgb, "rgb.png", out, 96), 0);
    EXPECT_EQ(read_png_facts(tmp.dir() + "/rgb.png").colour_type, PNG_COLOR_TYPE_RGB);
    // No surface means -1, and no file may be created, not even an empty one.
    EXPECT_EQ(jgraphics_image_surface_writepng(nullptr, "none.png", out, 72), -1);
    EXPECT_FALSE(std::filesystem::exists(tmp.dir() + "/none.png"));
}

// A single-channel surface (one byte a pixel, or four over caller memory)
// is written as white with its alpha, without reading past its memory.
TEST_F(ImageFiles, SingleChannelSurfacesWriteAsWhiteWithTheirAlpha)
{
    // An alpha of 0.6 is stored as 0.6 x 255 = 153, the value expected for this surface below.
    Surface own(filled(7, 5, {0, 0, 0, 0.6}, KIV_JGRAPHICS_FORMAT_A8));
    // Exactly 7 x 5 pixels of 4 bytes with nothing behind them, so reading beyond the last row
    // leaves the block. Declared before the surface that uses it, so it is destroyed after it.
    std::vector<unsigned char> memory(7 * 5 * 4, 51);
    Surface caller(jgraphics_image_surface_create_for_data(memory.data(), KIV_JGRAPHICS_FORMAT_A8, 7, 5, 28, nullptr,
                                                            nullptr));
    for (kiv_jsurface *s : {own.get(), caller.get()}) {
        const unsigned char alpha = s == own.get() ? 153 : 51;
        // White stays at full strength whatever the alpha, as PNG colours are not premultiplied.
        const std::string want = std::string(3, '\xff') + char(alpha);
        ASSERT_EQ(jgraphics_image_surface_writepng(s, "a8.png", out, 0), 0);
        EXPECT_EQ(read_png_facts(tmp.dir() + "/a8.png").colour_type, PNG_COLOR_TYPE_RGB_ALPHA);
        std::string rgba = png_rgba(slurp(tmp.dir() + "/a8.png"));
        // Has to hold before the last pixel is cut out: on a shorter string, size - 4 could wrap
        // around.
        ASSERT_EQ(rgba.size(), 7u * 5 * 4);
        EXPECT_EQ(rgba.substr(0, 4), want);
        // The last pixel comes out right only if the rows were stepped with the surface's own
        // stride, 28 bytes for the caller's memory.
        EXPECT_EQ(rgba.substr(rgba.size() - 4), want);
        void *bytes = nullptr;
        kiv_atom_long n = 0;
        jgraphics_write_image_surface_to_filedata(s, 0, &bytes, &n);
        ASSERT_NE(bytes, nullptr);
        rgba = png_rgba(std::string(static_cast<const char *>(bytes), size_t(n)));
        EXPECT_EQ(rgba.substr(rgba.size() - 4), want);
        sysmem_freeptr(bytes);
        char *text = nullptr;
        jgraphics_image_surface_encode(s, &text, &n);
        ASSERT_NE(text, nullptr);
        Surface back(jgraphics_image_surface_create_from_base64(text, n - 1));
        EXPECT_EQ(jgraphics_image_surface_get_width(back), 7);
        // (6, 4) is again the last pixel of the 7 x 5 surface.
        EXPECT_EQ(pixel(back, 6, 4) >> 24, alpha);
        sysmem_freeptr(text);
    }
}

TEST_F(ImageFiles, AFailedWriteLeavesTheOldFile)
{
    Surface s(jgraphics_image_surface_create_from_file("rgba.png", data));
    const std::string old = tmp.write("keep.png", "the old file's bytes");
    const std::string oldjpg = tmp.write("keep.jpg", "the old jpeg's bytes");
    // Both writers are made to fail at each stage, so neither a broken write nor a failed rename
    // may touch the old file.
    for (kiv_replace_stage stage : {KIV_REPLACE_WRITE, KIV_REPLACE_RENAME}) {
        file_replace_test_fail_next(stage);
        EXPECT_EQ(jgraphics_image_surface_writepng(s, "keep.png", out, 72), -1);
        // Armed again for the second writer, since one call covers only the next replacement.
        file_replace_test_fail_next(stage);
        EXPECT_EQ(jgraphics_image_surface_writejpeg(s, "keep.jpg", out), -1);
    }
    EXPECT_EQ(slurp(old), "the old file's bytes");
    EXPECT_EQ(slurp(oldjpg), "the old jpeg's bytes");
    size_t files = 0;
    for (const auto &e : std::filesystem::directory_iterator(tmp.dir()))
        files += e.is_regular_file();
    // The two files are "keep.png" and "keep.jpg".
    EXPECT_EQ(files, 2u); // no temporary file stays behind
    // the next write succeeds and replaces it
    EXPECT_EQ(jgraphics_image_surface_writepng(s, "keep.png", out, 72), 0);
    // Read through the path of the old file: where plain text stood there is now a PNG.
    EXPECT_TRUE(read_png_facts(old).read);
}

TEST_F(ImageFiles, JpegFilesAndBytes)
{
    Surface s(jgraphics_image_surface_create_from_file("rgba.png", data));
    ASSERT_EQ(jgraphics_image_surface_writejpeg(s, "out.jpg", out), 0);
    const std::string jpg = slurp(tmp.dir() + "/out.jpg");
    ASSERT_GT(jpg.size(), 2u);
    // The marker that starts every JPEG.
    EXPECT_EQ(jpg.substr(0, 2), "\xff\xd8");
    Surface back(jgraphics_image_surface_create_from_filedata(jpg.data(), kiv_atom_long(jpg.size())));
    // The source has alpha, but JPEG cannot hold any, so the bytes read back as a 24-bit surface.
    EXPECT_EQ(kiv_graphics_test_surface_format(back), KIV_JGRAPHICS_FORMAT_RGB24);
    EXPECT_EQ(jgraphics_image_surface_get_width(back), 12);
    EXPECT_EQ(jgraphics_image_surface_writejpeg(nullptr, "none.jpg", out), -1);

    struct Case {
        int format;
        const char *magic;
    } cases[] = {{0, "\x89PNG"}, {1, "\xff\xd8"}, {2, nullptr}, {-1, nullptr}};
    for (const Case &c : cases) {
        // Set to non-null and 99 so that an unknown format has to reset both, not merely leave
        // them alone.
        void *bytes = reinterpret_cast<void *>(1);
        kiv_atom_long n = 99;
        jgraphics_write_image_surface_to_filedata(s, c.format, &bytes, &n);
        if (!c.magic) {
            EXPECT_EQ(bytes, nullptr) << c.format;
            EXPECT_EQ(n, 0) << c.format;
            continue;
        }
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(std::memcmp(bytes, c.magic, std::strlen(c.magic)), 0) << c.format;
        Surface read(jgraphics_image_surface_create_from_filedata(bytes, n));
        EXPECT_EQ(jgraphics_image_surface_get_height(read), 10);
        sysmem_freeptr(bytes);
    }
    // JPEG bytes at quality 0.85 are smaller than the file at the best quality
    void *bytes = nullptr;
    kiv_atom_long n = 0;
    Surface photo(jgraphics_image_surface_create_from_file("photo.jpg", data));
    jgraphics_write_image_surface_to_filedata(photo, 1, &bytes, &n);
    ASSERT_EQ(jgraphics_image_surface_writejpeg(photo, "best.jpg", out), 0);
    // The bytes come from the same surface as the file, so only the quality can make them smaller.
    EXPECT_LT(size_t(n), slurp(tmp.dir() + "/best.jpg").size());
    sysmem_freeptr(bytes);
}

TEST_F(ImageFiles, TheFileTypes)
{
    // Compared place by place, not as a set: "FLI " is in the list twice, and the order is part of
    // the result. Shorter codes are filled up to four characters with blanks.
    const char *want[] = {"MooV", "sooV", "TVex", "MPG ", "MPEG", "VfW ", "dvc!", "FLI ", "GIFf", "BINA", "qmed", "Cach",
                          "SWFL", "RTSP", "SDP ", "SwaT", ".SMI", "JPEG", "3DMF", "MPGv", "MPGx", "BMP ", "8BPS", "PNGf",
                          "PNG ", "qdgx", "qtif", "SGI ", "TPIC", "TIFF", "FLI ", "PICS", "PICT", "svg "};
    const kiv_uint32 *first = nullptr;
    for (int call = 0; call < 2; call++) {
        kiv_int32 count = 0;
        const kiv_uint32 *types = nullptr;
        // Starts at 5 so that the 0 below must have been written by the call; it tells the caller
        // that there is no array to free.
        char allocated = 5;
        const kiv_uint32 *r = jgraphics_getfiletypes(nullptr, &count, &types, &allocated);
        // Stops the test on another count, as the loop below reads 34 entries.
        ASSERT_EQ(count, 34);
        EXPECT_EQ(r, types);
        EXPECT_EQ(allocated, 0);
        if (call == 0)
            first = r;
        EXPECT_EQ(r, first); // the same array every time
        for (int i = 0; i < 34; i++) {
            const char *c = want[i];
            // The first character goes into the highest byte: "PNG " becomes 0x504e4720.
            const kiv_uint32 code = kiv_uint32(c[0]) << 24 | kiv_uint32(c[1]) << 16 | kiv_uint32(c[2]) << 8 |
                                    kiv_uint32(c[3]);
            EXPECT_EQ(types[i], code) << i;
        }
    }
}

TEST_F(ImageFiles, TheLibrarysResources)
{
    void *self = jgraphics_resource_module();
    ASSERT_NE(self, nullptr);
    // The placeholder picture is itself a resource of the library, under this name.
    Surface p(jgraphics_image_surface_create_from_resource(self, "missing_image"));
    EXPECT_TRUE(is_placeholder(p));
    void *bytes = nullptr;
    kiv_atom_long n = 0;
    EXPECT_EQ(jgraphics_get_resource_data(self, "missing_image", nullptr, nullptr, &bytes, &n), 0);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::memcmp(bytes, "\x89PNG", 4), 0);
    EXPECT_GT(n, 1000);
    void *again = nullptr;
    jgraphics_get_resource_data(self, "missing_image", nullptr, nullptr, &again, &n);
    // A second request gives the same address, so the bytes are borrowed: the caller must not free
    // them, and this test does not.
    EXPECT_EQ(again, bytes); // the module's own bytes

    // unknown names and other modules have none: nothing is written
    void *other = dlopen_self();
    for (const void *module : {static_cast<const void *>(nullptr), static_cast<const void *>(self),
                               static_cast<const void *>(other)}) {
        // Only the library's own module is asked for an unknown name. The null module and the
        // other one get the name that exists, so there it is the module that has to be turned
        // down.
        const char *name = module == self ? "no_such_resource" : "missing_image";
        EXPECT_EQ(jgraphics_image_surface_create_from_resource(module, name), nullptr);
        void *d = reinterpret_cast<void *>(3);
        kiv_atom_long size = 7;
        // The result is 0 here as well as for a resource that exists, so it does not tell the two
        // apart. A caller has to set the pointer beforehand and see whether it changed, as the 3
        // and the 7 do here.
        EXPECT_EQ(jgraphics_get_resource_data(module, name, nullptr, nullptr, &d, &size), 0);
        EXPECT_EQ(d, reinterpret_cast<void *>(3));
        EXPECT_EQ(size, 7);
    }
}

} // namespace
