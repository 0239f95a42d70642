// Helpers of the image file tests: the fixtures, surfaces that free
// themselves, pixel comparison, the placeholder's look, peak memory, and
// PNG facts read back with libpng.
#pragma once

#include <kiv/kiv_base64.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_sysmem.h>

#include "graphics_test_util.h"

#include <dlfcn.h>
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace graphicstest {

inline std::string fixture_folder()
{
    return std::string(KIV_TEST_DATA) + "/graphics";
}

inline std::string fixture(const char *name)
{
    return fixture_folder() + "/" + name;
}

inline short folder_id(const std::string &folder)
{
    kiv_pathrecord rec{};
    std::snprintf(rec.name, sizeof rec.name, "%s", folder.c_str());
    return path_addrecord(&rec);
}

inline std::string slurp(const std::string &fullname)
{
    std::ifstream f(fullname, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline std::string base64_of(const std::string &bytes)
{
    char *text = nullptr;
    kiv_atom_long n = 0;
    base64_encode(reinterpret_cast<const unsigned char *>(bytes.data()), kiv_atom_long(bytes.size()), &text, &n);
    std::string r = text ? text : "";
    sysmem_freeptr(text);
    return r;
}

// A surface released when it goes out of scope.
class Surface {
public:
    explicit Surface(kiv_jsurface *s) : s_(s) {}
    ~Surface() { jgraphics_surface_destroy(s_); }
    Surface(const Surface &) = delete;
    Surface &operator=(const Surface &) = delete;
    kiv_jsurface *get() const { return s_; }
    operator kiv_jsurface *() const { return s_; }
    explicit operator bool() const { return s_ != nullptr; }

private:
    kiv_jsurface *s_;
};

// The same size and the same straight 8-bit colour at every pixel.
inline bool same_pixels(kiv_jsurface *a, kiv_jsurface *b)
{
    const int w = jgraphics_image_surface_get_width(a), h = jgraphics_image_surface_get_height(a);
    if (!a || !b || w != jgraphics_image_surface_get_width(b) || h != jgraphics_image_surface_get_height(b))
        return false;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (pixel(a, x, y) != pixel(b, x, y))
                return false;
    return true;
}

// The same as far as premultiplied pixels keep colour: the same alpha, and
// each colour within what one step of premultiplied colour spans at it.
inline bool near_pixels(kiv_jsurface *a, kiv_jsurface *b)
{
    const int w = jgraphics_image_surface_get_width(a), h = jgraphics_image_surface_get_height(a);
    if (!a || !b || w != jgraphics_image_surface_get_width(b) || h != jgraphics_image_surface_get_height(b))
        return false;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const kiv_uint32 p = pixel(a, x, y), q = pixel(b, x, y);
            const int alpha = int(p >> 24);
            if (alpha != int(q >> 24))
                return false;
            for (int shift = 0; alpha && shift < 24; shift += 8)
                if (std::abs(int(p >> shift & 0xff) - int(q >> shift & 0xff)) > 256 / alpha + 1)
                    return false;
        }
    return true;
}

// The straight RGBA bytes of PNG file bytes, as libpng reads them (empty
// when they are no PNG).
inline std::string png_rgba(const std::string &bytes)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return {};
    image.format = PNG_FORMAT_RGBA;
    std::string out(PNG_IMAGE_SIZE(image), '\0');
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr))
        out.clear();
    png_image_free(&image);
    return out;
}

// 512 x 512: a lighter border round mid grey, with white text in the middle.
inline bool is_placeholder(kiv_jsurface *s)
{
    if (jgraphics_image_surface_get_width(s) != 512 || jgraphics_image_surface_get_height(s) != 512)
        return false;
    if (pixel(s, 1, 1) != 0xffb4b4b4u || pixel(s, 510, 300) != 0xffb4b4b4u || pixel(s, 30, 30) != 0xff808080u ||
        pixel(s, 256, 480) != 0xff808080u)
        return false;
    int white = 0;
    for (int y = 150; y < 370; y++)
        for (int x = 0; x < 512; x++)
            white += pixel(s, x, y) == 0xffffffffu;
    return white > 5000;
}

// Peak resident memory since it was made (the kernel's high-water mark, reset
// first where the kernel allows it).
class PeakMemory {
public:
    PeakMemory()
    {
        std::ofstream("/proc/self/clear_refs") << "5";
        start_ = hwm_kb();
    }
    double grown_mb() const { return double(hwm_kb() - start_) / 1024.0; }

private:
    static long hwm_kb()
    {
        std::ifstream f("/proc/self/status");
        std::string line;
        while (std::getline(f, line))
            if (line.rfind("VmHWM:", 0) == 0)
                return std::stol(line.substr(6));
        return 0;
    }
    long start_;
};

struct PngFacts {
    bool read = false;
    int colour_type = -1;
    bool has_phys = false;
    png_uint_32 x_ppm = 0, y_ppm = 0;
    int unit = -1;
};

// Reads a PNG file's header chunks with libpng, every check sum checked.
inline PngFacts read_png_facts(const std::string &fullname)
{
    PngFacts r;
    FILE *f = std::fopen(fullname.c_str(), "rb");
    if (!f)
        return r;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
        png_read_info(png, info);
        r.colour_type = png_get_color_type(png, info);
        r.has_phys = png_get_pHYs(png, info, &r.x_ppm, &r.y_ppm, &r.unit) != 0;
        r.read = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return r;
}

// The program's own module: not the library.
inline void *dlopen_self()
{
    return dlopen(nullptr, RTLD_LAZY);
}

} // namespace graphicstest
