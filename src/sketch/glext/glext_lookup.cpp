// Finding a slot's function: the replaceable lookup, and the driver's, which
// asks whether the current EGL context offers the name before it asks
// eglGetProcAddress (that answers a callable address for any gl name at all).
#include <EGL/egl.h>

#include <cstdio>
#include <cstring>

#include "glext_lazy.h"
#include "glext_wgl.h"

namespace {

std::atomic<glext_lookup_fn> g_lookup{nullptr};

int slot_of(const char *name)
{
    for (int i = 0; i < GLEXT_NPROCS; i++)
        if (std::strcmp(glext_slot_names[i], name) == 0)
            return i;
    return -1;
}

// The current context's version, major * 100 + minor; 0 for an OpenGL ES
// context or a version text that does not read.
int context_version()
{
    const char *v = reinterpret_cast<const char *>(glGetString(GL_VERSION));
    int major = 0, minor = 0;
    if (!v || std::strncmp(v, "OpenGL ES", 9) == 0 || std::sscanf(v, "%d.%d", &major, &minor) != 2)
        return 0;
    return major * 100 + minor;
}

bool has_extension(const char *ext, int version)
{
    if (version >= 300) {
        using getstringi_fn = const GLubyte *(APIENTRY *)(GLenum, GLuint);
        auto getstringi = reinterpret_cast<getstringi_fn>(eglGetProcAddress("glGetStringi"));
        GLint n = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &n);
        for (GLint i = 0; getstringi && i < n; i++) {
            const char *e = reinterpret_cast<const char *>(getstringi(GL_EXTENSIONS, GLuint(i)));
            if (e && std::strcmp(e, ext) == 0)
                return true;
        }
        return false;
    }
    const char *list = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
    const size_t len = std::strlen(ext);
    for (const char *p = list; p && *p;) {
        while (*p == ' ')
            p++;
        size_t n = std::strcspn(p, " ");
        if (n == len && std::strncmp(p, ext, len) == 0)
            return true;
        p += n;
    }
    return false;
}

// Whether the current context offers the functions of a version block
// ("GL_VERSION_1_4") or of an extension block ("GL_ARB_imaging").
bool context_offers(const char *block)
{
    const int version = context_version();
    int major = 0, minor = 0;
    if (std::sscanf(block, "GL_VERSION_%d_%d", &major, &minor) == 2)
        return version >= major * 100 + minor;
    return has_extension(block, version);
}

} // namespace

void *glext_lookup(const char *name)
{
    glext_lookup_fn f = g_lookup.load(std::memory_order_acquire);
    return f ? f(name) : glext_lookup_driver(name);
}

glext_lookup_fn glext_setlookup(glext_lookup_fn f)
{
    return g_lookup.exchange(f, std::memory_order_acq_rel);
}

void *glext_lookup_driver(const char *name)
{
    if (!name || eglGetCurrentContext() == EGL_NO_CONTEXT)
        return nullptr;
    if (std::strncmp(name, "wgl", 3) == 0)
        return glext_wgl_lookup(name);
    int slot = slot_of(name);
    if (slot < 0 || !context_offers(glext_slot_blocks[slot]))
        return nullptr;
    return reinterpret_cast<void *>(eglGetProcAddress(name));
}
