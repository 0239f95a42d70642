// Our own answers for the wgl slots: the swap interval, the extension strings
// and the pixel-format chooser over EGL; every other wgl name stays missing.
#include <EGL/egl.h>

#include <cstring>
#include <type_traits>

#include "gl_egl.h"
#include "glext_table.h"
#include "glext_wgl.h"

namespace {

// Works on the display current on the calling thread and folds EGL's boolean into the 1 or 0 of a
// BOOL.
BOOL APIENTRY swap_interval(int interval)
{
    return eglSwapInterval(eglGetCurrentDisplay(), interval) ? 1 : 0;
}

// The device context is ignored: the string comes from the current display, so this form and the
// one without an argument give the same answer.
const char *APIENTRY extensions_string_arb(HDC)
{
    return eglQueryString(eglGetCurrentDisplay(), EGL_EXTENSIONS);
}

const char *APIENTRY extensions_string_ext()
{
    return eglQueryString(eglGetCurrentDisplay(), EGL_EXTENSIONS);
}

BOOL APIENTRY choose_pixel_format(HDC dc, const int *attribs, const FLOAT *fattribs, UINT max, int *formats,
                                  UINT *count)
{
    return gl_egl_choose(dc, attribs, fattribs, max, formats, count);
}

// The table below keeps each function as a bare void pointer, which drops its signature. These
// checks stop the build when a function and its slot's type differ; otherwise a caller would call
// through the wrong type.
static_assert(std::is_same_v<decltype(&choose_pixel_format), glext_fn<glext_slot::wglChoosePixelFormatARB>::type>);
static_assert(std::is_same_v<decltype(&swap_interval), glext_fn<glext_slot::wglSwapIntervalEXT>::type>);
static_assert(std::is_same_v<decltype(&extensions_string_arb), glext_fn<glext_slot::wglGetExtensionsStringARB>::type>);
static_assert(std::is_same_v<decltype(&extensions_string_ext), glext_fn<glext_slot::wglGetExtensionsStringEXT>::type>);

struct WglAnswer {
    const char *name;
    void *address;
};

const WglAnswer kAnswers[] = {
    {"wglSwapIntervalEXT", reinterpret_cast<void *>(&swap_interval)},
    {"wglGetExtensionsStringARB", reinterpret_cast<void *>(&extensions_string_arb)},
    {"wglGetExtensionsStringEXT", reinterpret_cast<void *>(&extensions_string_ext)},
    {"wglChoosePixelFormatARB", reinterpret_cast<void *>(&choose_pixel_format)},
};

} // namespace

// The match is exact and by case. The name must not be null, since strcmp reads it.
void *glext_wgl_lookup(const char *name)
{
    for (const WglAnswer &a : kAnswers)
        if (std::strcmp(a.name, name) == 0)
            return a.address;
    return nullptr;
}
