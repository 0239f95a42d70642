// A call through a bound slot of the GL extension table (the current-record
// test and one indirect call) against a direct call of the same GL function,
// on a headless EGL context: with the engine's record current (the test reads
// the thread's context as the engine made it current), and with none (the
// default table).
#include <benchmark/benchmark.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "gl_context.h"
#include "gl_egl.h"
#include "glext_table.h"
#include "kiv_test_env.h"
#include "peer_ratio.h"

namespace {

constexpr int kCalls = 100000;

// A desktop GL context current on the calling thread, without a surface; the
// display stays open until exit.
EGLContext make_current_context()
{
    EGLDisplay dpy = gl_egl_display();
    EGLint n = 0;
    EGLConfig config = nullptr;
    const EGLint attrs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    if (dpy == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_API) || !eglChooseConfig(dpy, attrs, &config, 1, &n) ||
        n < 1)
        return EGL_NO_CONTEXT;
    EGLContext ctx = eglCreateContext(dpy, config, EGL_NO_CONTEXT, nullptr);
    if (ctx == EGL_NO_CONTEXT || !gl_egl_makecurrent(EGL_NO_SURFACE, ctx))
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
    static glcontext rec = [] {
        glcontext r{};
        r.native = ctx;
        r.proctable = glext_newproctable();
        return r;
    }();
    glcontext_setcurrent(&rec);
    glext_proc<glext_slot::glActiveTexture>()(GL_TEXTURE0); // binds the record's slot
    if (!state.range(0)) {
        glcontext_setcurrent(nullptr); // releases the context: make it current again without the record
        gl_egl_makecurrent(EGL_NO_SURFACE, ctx);
    }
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
    glcontext_setcurrent(nullptr);
    gl_egl_makecurrent(EGL_NO_SURFACE, ctx);
}
BENCHMARK(BM_GlextBoundSlotCall)->ArgName("record")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
