// The readback's read of a 640 x 480 capture into a char matrix, against a
// plain glReadPixels of the same framebuffer into a buffer of the same size,
// on the headless pixel-buffer root.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <kiv/kiv_symbol.h>
#include <trqlib/trqlib.h>

#include <vector>

#include "gl_context.h"
#include "gl_egl.h"
#include "glext_table.h"
#include "kiv_test_env.h"
#include "peer_ratio.h"
#include "readback.h"
#include "texture_facts.h"

namespace {

// A small texture object that answers the three messages added in bench_class. It holds both the
// facts and the capture record, so one allocation carries all that the readback asks for.
struct BenchTexture {
    kiv_object header;
    trq_gl_texture_facts facts;
    trq_gl_capture_record record;
};

void *bench_facts(BenchTexture *x, trq_gl_texture_facts *out)
{
    *out = x->facts;
    // The copy handed out points at the record inside this object, so the pointer is good only
    // while the texture lives. The stored facts never carry it.
    out->capture = &x->record;
    return nullptr;
}

void *bench_bind(BenchTexture *x, kiv_symbol *, long, kiv_atom *)
{
    glBindTexture(x->facts.target, x->facts.name);
    return nullptr;
}

void *bench_unbind(BenchTexture *x, kiv_symbol *, long, kiv_atom *)
{
    glBindTexture(x->facts.target, 0);
    return nullptr;
}

kiv_class *bench_class()
{
    // Built and registered on the first call and then reused, so the class is registered once per
    // process. The kernel and trq_init have to run before that first call, as the benchmark below
    // does.
    static kiv_class *c = [] {
        kiv_class *k = trq_class_new("bench_readback_texture", nullptr, nullptr, sizeof(BenchTexture), KIV_A_CANT, 0);
        trq_class_addmethod(k, reinterpret_cast<kiv_method>(&bench_facts), "get_texture_facts", KIV_A_CANT, 0);
        trq_class_addmethod(k, reinterpret_cast<kiv_method>(&bench_bind), "bind", KIV_A_GIMME, 0);
        trq_class_addmethod(k, reinterpret_cast<kiv_method>(&bench_unbind), "unbind", KIV_A_GIMME, 0);
        trq_class_register(k);
        return k;
    }();
    return c;
}

void BM_ReadbackRead640x480(benchmark::State &state)
{
    kivtest::ensure_kernel();
    trq_init();
    trq_gl_classes_init();
    static glnativewindow window{0, 16, 16};
    static glcontext_request request{};
    // The library may call this function several times while it settles the iteration count, so
    // the context is made once and kept. The window and request are static too, since the request
    // holds the window's address. A null result is kept as well, and later calls then skip in the
    // same way.
    static glcontext *rec = [] {
        request.flags = GLCONTEXT_DOUBLEBUFFER | GLCONTEXT_DEPTHBUFFER | GLCONTEXT_ACCELERATED;
        request.kind = GLCONTEXT_NATIVE;
        request.nativewindow = &window;
        return trq_gl_create_context(nullptr, &request);
    }();
    if (!rec) {
        state.SkipWithError("no GL context");
        return;
    }
    glcontext_setcurrent(rec);
    constexpr kiv_int32 w = 640, h = 480;
    auto *tex = static_cast<BenchTexture *>(trq_object_alloc(bench_class()));
    tex->facts.target = GL_TEXTURE_2D;
    tex->facts.format = GL_BGRA;
    tex->facts.internal = GL_RGBA8;
    tex->facts.type = GL_UNSIGNED_BYTE;
    tex->facts.width = w;
    tex->facts.height = h;
    tex->facts.autoclear = 1;
    glGenTextures(1, &tex->facts.name);
    glBindTexture(GL_TEXTURE_2D, tex->facts.name);
    // A null pixel pointer gives the texture storage with undefined contents, which is enough
    // because only the time of the read matters, not the values.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    trq_gl_readback *rb = trq_gl_readback_new(gensym("trq_gl_readback_sketch"));
    trq_gl_readback_setup(rb, TRQ_GL_READBACK_FBO, tex);
    // One capture of the texture with nothing drawn in it. It comes before any read, and the peer
    // takes its framebuffer from rb->fbo.
    void *list[1] = {tex};
    trq_gl_readback_begin_capture(rb, 1, list);
    trq_gl_readback_end_capture(rb);
    void *matrix = trq_object_new_imp(gensym("trq_matrix"), 0);
    trq_matrix_copy_info copy;
    trq_matrix_copy_info_default(&copy);
    // 640 x 480 x 4 = 1,228,800 bytes, an exact fit for BGRA bytes with a pack alignment of 1. The
    // cast makes the product a size_t from the first factor on.
    std::vector<unsigned char> plain(size_t(w) * h * 4);
    auto ours = [&] { trq_gl_readback_read(rb, tex, matrix, &copy); };
    auto peer = [&] {
        // The old binding is saved and put back, so each side starts from the same framebuffer
        // however the two are interleaved.
        GLint saved = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &saved);
        glext_proc<glext_slot::glBindFramebufferEXT>()(GL_FRAMEBUFFER_EXT, rb->fbo->name);
        glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, plain.data());
        glext_proc<glext_slot::glBindFramebufferEXT>()(GL_FRAMEBUFFER_EXT, GLuint(saved));
    };
    // An untimed first read keeps any first-use work out of the loop.
    ours();
    for (auto _ : state)
        ours();
    // The counters come from this separate run of both sides, not from the loop above. Times are
    // in seconds, so 0.0005 is shown as 500 µs.
    const kivbench::PeerTimes t = kivbench::alternate(ours, peer, 30);
    state.counters["us"] = t.ours * 1e6;
    state.counters["peer_us"] = t.peer * 1e6;
    state.counters["x_peer"] = t.ours / t.peer;
    // Everything goes while the context is still current, which glDeleteTextures needs, and the
    // texture's name is read from tex before tex itself is freed.
    trq_object_free(matrix);
    trq_object_free(rb);
    glDeleteTextures(1, &tex->facts.name);
    trq_object_free(tex);
    glcontext_setcurrent(nullptr);
}
BENCHMARK(BM_ReadbackRead640x480)->Unit(benchmark::kMicrosecond);

} // namespace
