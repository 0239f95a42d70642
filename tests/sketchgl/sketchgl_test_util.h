// Helpers of the extension loader's tests: headless EGL contexts (the
// surfaceless platform, kept open until exit), GL context records with tables
// of their own, the engine's current record, and fake lookups.
#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>

#include "glext_seams.h"
#include "glext_table.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"

namespace gltest {

struct Egl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
};

// The surfaceless display, made once per process and never terminated.
inline const Egl &egl()
{
    static const Egl e = [] {
        Egl r;
        r.display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (r.display == EGL_NO_DISPLAY || !eglInitialize(r.display, &major, &minor) || !eglBindAPI(EGL_OPENGL_API))
            return Egl{};
        const EGLint attrs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLint n = 0;
        if (!eglChooseConfig(r.display, attrs, &r.config, 1, &n) || n < 1)
            return Egl{};
        return r;
    }();
    return e;
}

// A desktop GL context of the display, destroyed with the object.
class Context {
public:
    Context()
    {
        eglBindAPI(EGL_OPENGL_API);
        if (egl().display != EGL_NO_DISPLAY)
            m_ctx = eglCreateContext(egl().display, egl().config, EGL_NO_CONTEXT, nullptr);
    }
    ~Context()
    {
        if (eglGetCurrentContext() == m_ctx)
            release();
        if (m_ctx != EGL_NO_CONTEXT)
            eglDestroyContext(egl().display, m_ctx);
    }
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;
    EGLContext get() const { return m_ctx; }
    bool ok() const { return m_ctx != EGL_NO_CONTEXT; }
    // Current on the calling thread, without a surface.
    bool make_current() const { return eglMakeCurrent(egl().display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_ctx); }
    static void release() { eglMakeCurrent(egl().display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT); }

private:
    EGLContext m_ctx = EGL_NO_CONTEXT;
};

// A GL context record over a native context, with its own copy of the default
// table as it is when the record is made (or none).
struct Record {
    glcontext rec{};
    explicit Record(void *native, bool own_table = true)
    {
        rec.native = native;
        rec.proctable = own_table ? glext_newproctable() : nullptr;
    }
    ~Record()
    {
        glext_freeproctable(rec.proctable);
    }
    Record(const Record &) = delete;
    Record &operator=(const Record &) = delete;
    glext_proctable *table() const { return rec.proctable; }
};

// The engine's current record for the scope; none again afterwards.
struct CurrentRecord {
    explicit CurrentRecord(glcontext *rec) { glcontext_stub_setcurrent(rec); }
    ~CurrentRecord() { glcontext_stub_setcurrent(nullptr); }
};

inline void *slot_value(const glext_proctable *t, int slot)
{
    return t->slots[slot].load(std::memory_order_relaxed);
}

inline bool unbound(const glext_proctable *t, int slot)
{
    return slot_value(t, slot) == glext_lazyentry(slot);
}

// A driver that offers exactly the functions of a map (name to address) and
// counts the names it is asked for.
struct FakeDriver {
    std::map<std::string, void *> offers;
    std::atomic<int> asked{0};
};

inline std::atomic<FakeDriver *> &fake_driver()
{
    static std::atomic<FakeDriver *> d{nullptr};
    return d;
}

inline void *fake_lookup(const char *name)
{
    FakeDriver *d = fake_driver().load();
    d->asked++;
    auto it = d->offers.find(name);
    return it == d->offers.end() ? nullptr : it->second;
}

// The fake driver answers every lookup for the scope.
struct FakeLookup {
    FakeDriver driver;
    explicit FakeLookup(std::map<std::string, void *> offers = {})
    {
        driver.offers = std::move(offers);
        fake_driver().store(&driver);
        m_prev = glext_setlookup(&fake_lookup);
    }
    ~FakeLookup()
    {
        glext_setlookup(m_prev);
        fake_driver().store(nullptr);
    }
    FakeLookup(const FakeLookup &) = delete;
    FakeLookup &operator=(const FakeLookup &) = delete;

private:
    glext_lookup_fn m_prev = nullptr;
};

inline constexpr const char *kMissing = "trq.gl: invalid extension called";

} // namespace gltest
