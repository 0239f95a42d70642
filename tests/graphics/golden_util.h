// Renders against reviewed images in tests/data/graphics: anti-aliased edges
// may move by 2 per channel, and 99.5 % of the pixels must be exact.
// KIV_GOLDEN_WRITE=1 in the environment writes the renders instead.
#pragma once

#include <kiv/kiv_jgraphics.h>

#include <gtest/gtest.h>

#include "graphics_test_util.h"

#include <cstdlib>
#include <string>

namespace graphicstest {

// Maps a scene's name to a file in the test data folder and either writes the render there or
// compares it with what is stored. expect_golden asks golden_writing first, so a writing run
// compares nothing. A comparing run checks the number of pixels, then each channel of the pixels
// that differ, and last the share of exact ones.
inline std::string golden_file(const char *name)
{
    return std::string(KIV_TEST_DATA) + "/graphics/" + name + ".png";
}

inline bool golden_writing()
{
    const char *write = std::getenv("KIV_GOLDEN_WRITE");
    // Only the first character counts: "1" and "10" turn writing on; unset, empty or "0" leave it
    // off.
    return write && *write == '1';
}

inline void expect_golden(const char *name, kiv_jsurface *render)
{
    const std::string file = golden_file(name);
    if (golden_writing()) {
        ASSERT_EQ(kiv_graphics_test_write_png(render, file.c_str()), 0) << file;
        GTEST_SKIP() << "wrote " << file;
    }
    kiv_jsurface *golden = kiv_graphics_test_read_png(file.c_str());
    ASSERT_NE(golden, nullptr) << file << " is missing: run with KIV_GOLDEN_WRITE=1 and review it";
    const int w = jgraphics_image_surface_get_width(render);
    const std::vector<kiv_uint32> want = raw_pixels(golden), got = raw_pixels(render);
    // Freed as soon as its pixels are copied, because the ASSERTs below can leave the function
    // early.
    jgraphics_surface_destroy(golden);
    // Must come before the loop, which uses one index for both lists.
    ASSERT_EQ(want.size(), got.size()) << name;
    size_t exact = 0;
    for (size_t i = 0; i < got.size(); i++) {
        if (got[i] == want[i]) {
            exact++;
            continue;
        }
        for (int shift = 0; shift < 32; shift += 8) {
            const int a = int(got[i] >> shift & 0xff), b = int(want[i] >> shift & 0xff);
            ASSERT_LE(std::abs(a - b), 2) << name << " pixel " << i % size_t(w) << "," << i / size_t(w);
        }
    }
    // On a 200 x 200 render, 200 of the 40000 pixels may be off.
    EXPECT_GE(double(exact) / double(got.size()), 0.995) << name;
}

} // namespace graphicstest
