// A call through a bound slot of the GL extension table (the current-record
// test and one indirect call) against a direct call of the same GL function,
// on a headless EGL context: with the engine's record current (the test asks
// EGL for the thread's current context), and with none (the default table).
#include <benchmark/benchmark.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "glext_seams.h"
#include "glext_table.h"
#include "kiv_test_env.h"
#include "peer_ratio.h"

namespace {

constexpr int kCalls = 100000;

// A desktop GL context current on the calling thread, without a surface; the
// display stays open until exit.
EGLContext make_current_context()
{
    EGLDisplay dpy = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0, n = 0;
    EGLConfig config = nullptr;
    const EGLint attrs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, &major, &minor) || !eglBindAPI(EGL_OPENGL_API) ||
        !eglChooseConfig(dpy, attrs, &config, 1, &n) || n < 1)
        return EGL_NO_CONTEXT;
    EGLContext ctx = eglCreateContext(dpy, config, EGL_NO_CONTEXT, nullptr);
    if (ctx == EGL_NO_CONTEXT || !eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx))
        return EGL_NO_CONTEXT;
    return ctx;
}

void BM_GlextBoundSlotCall(benchmark::State &state)
{
    kivtest::ensure_kernel();
    static const EGLContext ctx = make_current_context();
    if (ctx == EGL_NO_CONTEXT) {
        state.SkipWithError("no EGL context");
        return;
    }
    static glcontext rec{ctx, glext_newproctable()};
    glcontext_stub_setcurrent(&rec);
    glext_proc<glext_slot::glActiveTexture>()(GL_TEXTURE0); // binds the record's slot
    glcontext_stub_setcurrent(state.range(0) ? &rec : nullptr);
    if (!state.range(0))
        glext_setlookup([](const char *) { return reinterpret_cast<void *>(&glActiveTexture); });
    glext_proc<glext_slot::glActiveTexture>()(GL_TEXTURE0); // binds the default table's slot
    glext_setlookup(nullptr);
    auto table = [] {
        for (int i = 0; i < kCalls; i++)
            glext_proc<glext_slot::glActiveTexture>()(GL_TEXTURE0);
    };
    auto direct = [] {
        for (int i = 0; i < kCalls; i++)
            glActiveTexture(GL_TEXTURE0);
    };
    for (auto _ : state)
        table();
    const kivbench::PeerTimes t = kivbench::alternate(table, direct, 15);
    state.SetItemsProcessed(int64_t(state.iterations()) * kCalls);
    state.counters["ns_per_call"] = t.ours / kCalls * 1e9;
    state.counters["direct_ns_per_call"] = t.peer / kCalls * 1e9;
    state.counters["x_direct"] = t.ours / t.peer;
    glcontext_stub_setcurrent(nullptr);
}
BENCHMARK(BM_GlextBoundSlotCall)->ArgName("record")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
