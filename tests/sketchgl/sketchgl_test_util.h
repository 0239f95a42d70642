// Helpers of the extension loader's and the contexts' tests: plain EGL
// contexts on the engine's display (the surfaceless platform when DISPLAY is
// unset, kept open until exit), GL context records with tables of their own,
// the engine's current record, and fake lookups.
#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>

#include "gl_context.h"
#include "gl_egl.h"
#include "glext_table.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"

namespace gltest {

struct Egl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
};

// The engine's display and a config of it, found once per process.
inline const Egl &egl()
{
    static const Egl e = [] {
        Egl r;
        r.display = gl_egl_display();
        if (r.display == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_API))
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
    // Current on the calling thread, without a surface, through the engine's
    // EGL layer (as all code of the process makes contexts current).
    bool make_current() const { return gl_egl_makecurrent(EGL_NO_SURFACE, m_ctx); }
    static void release() { gl_egl_makecurrent(EGL_NO_SURFACE, EGL_NO_CONTEXT); }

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

// The engine's current record for the scope (made current with its
// context); afterwards none, and the context current before is again.
struct CurrentRecord {
    explicit CurrentRecord(glcontext *rec) : m_before(gl_egl_sync_current()) { glcontext_setcurrent(rec); }
    ~CurrentRecord()
    {
        glcontext_setcurrent(nullptr);
        gl_egl_makecurrent(EGL_NO_SURFACE, m_before);
    }
    CurrentRecord(const CurrentRecord &) = delete;
    CurrentRecord &operator=(const CurrentRecord &) = delete;

private:
    EGLContext m_before;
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

// A native-window context of the engine on a 16 x 16 pixel buffer, as the
// hidden root is made (double buffer, depth, accelerated), sharing with share
// when given; nothing current and the record destroyed at the end.
struct RootContext {
    glnativewindow window{0, 16, 16};
    glcontext_request request{};
    glcontext *rec = nullptr;
    explicit RootContext(glcontext *share = nullptr,
                         kiv_int32 flags = GLCONTEXT_DOUBLEBUFFER | GLCONTEXT_DEPTHBUFFER | GLCONTEXT_ACCELERATED)
    {
        request.flags = flags;
        request.kind = GLCONTEXT_NATIVE;
        request.share = share;
        request.nativewindow = &window;
        rec = trq_gl_create_context(nullptr, &request);
    }
    ~RootContext()
    {
        glcontext_setcurrent(nullptr);
        if (rec)
            glcontext_destroy(rec);
        glpixelformat_free(request.format);
    }
    RootContext(const RootContext &) = delete;
    RootContext &operator=(const RootContext &) = delete;
};

inline constexpr const char *kMissing = "trq.gl: invalid extension called";

} // namespace gltest
