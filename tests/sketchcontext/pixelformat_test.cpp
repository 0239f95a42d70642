// Pixel-format descriptions: defaults and request flags, the attribute list
// in EGL's names, the chooser and classic roads, and the relaxing loop with a
// fake chooser.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../sketchgl/sketchgl_test_util.h"

using namespace gltest;

namespace {

// The value of an attribute in a list, or -1 when it is absent.
kiv_int32 value_of(const kiv_int32 *list, kiv_int32 attr)
{
    // The list is made of name and value pairs ended by EGL_NONE in a name's place. Stepping by
    // two matters because EGL_NONE is also a value: the pair EGL_CONFIG_CAVEAT, EGL_NONE must not
    // end the scan.
    for (const kiv_int32 *a = list; *a != EGL_NONE; a += 2)
        if (a[0] == attr)
            return a[1];
    return -1;
}

// What one chooser call asked for. The comparison lets a test check the whole series of calls
// against a list.
struct Seen {
    kiv_int32 samples, accelerated;
    bool operator==(const Seen &o) const { return samples == o.samples && accelerated == o.accelerated; }
};

std::vector<Seen> g_seen;
kiv_int32 g_offer = 0; // the config number the fake chooser answers when it finds one

// A chooser that offers no multisampling and no stereo, and otherwise the
// config g_offer; it records what each list asked.
BOOL APIENTRY fake_chooser(HDC, const int *attribs, const FLOAT *, UINT max, int *formats, UINT *count)
{
    const kiv_int32 samples = value_of(attribs, EGL_SAMPLES);
    const bool accelerated = value_of(attribs, EGL_CONFIG_CAVEAT) == EGL_NONE;
    // An absent sample count reads as -1 and is recorded as 0, so "not asked" and "none" look
    // alike in the series.
    g_seen.push_back({samples < 0 ? 0 : samples, accelerated ? 1 : 0});
    *count = 0;
    // Returning 1 with a count of 0 says that the call worked and nothing matched, which is what
    // makes the caller relax its request; a return of 0 would mean that the call failed.
    if (samples > 0 || value_of(attribs, GL_EGL_STEREO) == 1 || max < 1)
        return 1;
    formats[0] = g_offer;
    *count = 1;
    return 1;
}

// Taking the exact function type lets the compiler check the fake's signature before it is turned
// into an untyped address.
void *address(BOOL(APIENTRY *f)(HDC, const int *, const FLOAT *, UINT, int *, UINT *))
{
    return reinterpret_cast<void *>(f);
}

// Copies the engine's list into a vector and frees the original. The count is in 32-bit numbers
// and includes the closing EGL_NONE, 0 pair, while the free wants bytes, hence the 4.
std::vector<kiv_int32> attributes(glpixelformat &pf)
{
    kiv_int32 *list = nullptr, count = 0;
    EXPECT_EQ(glpixelformat_attributes(&pf, &list, &count), 0);
    std::vector<kiv_int32> v(list, list + count);
    trq_freebytes(list, kiv_atom_long(count) * 4);
    return v;
}

class PixelFormat : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        glcontext_setcurrent(nullptr);
        // The record of chooser calls is file-wide, so calls from an earlier test would otherwise
        // stay in it.
        g_seen.clear();
    }
};

} // namespace

TEST_F(PixelFormat, DefaultsAndRequestFlags)
{
    glpixelformat *pf = glpixelformat_new();
    ASSERT_NE(pf, nullptr);
    const kiv_int32 defaults[] = {0, 4, 32, 0, 1, 0, 0, 0, 0, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 1, 1, 1, 0};
    // The description is compared as a flat array of 23 numbers in field order. The size check
    // stops the build if a field is added without a default for it here.
    static_assert(sizeof(glpixelformat) == sizeof defaults);
    EXPECT_EQ(std::vector<kiv_int32>(reinterpret_cast<kiv_int32 *>(pf), reinterpret_cast<kiv_int32 *>(pf) + 23),
              std::vector<kiv_int32>(defaults, defaults + 23));
    struct Case {
        kiv_int32 flags;
        kiv_int32 doublebuffer, accelerated, samples, samplebuffers, depth, stereo;
    };
    // Each flag is tried alone and then all together. Flag 2 stands for 16 depth bits, and flag 8
    // sets two fields, 4 samples and 1 sample buffer.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0},      {1, 1, 0, 0, 0, 0, 0},      {2, 0, 0, 0, 0, 16, 0},
        {4, 0, 1, 0, 0, 0, 0},      {8, 0, 0, 4, 1, 0, 0},      {32, 0, 0, 0, 0, 0, 1},
        {1 | 2 | 4 | 8 | 32, 1, 1, 4, 1, 16, 1},
    };
    for (const Case &c : cases) {
        // Differs from the default of 32, so a call that reset the whole description would be
        // caught. The same description serves all cases, so each call must also clear what the
        // previous flags had set.
        pf->colorbits = 24;
        EXPECT_EQ(glpixelformat_fromflags(pf, c.flags), 0);
        EXPECT_EQ(pf->doublebuffer, c.doublebuffer) << c.flags;
        EXPECT_EQ(pf->accelerated, c.accelerated) << c.flags;
        EXPECT_EQ(pf->samples, c.samples) << c.flags;
        EXPECT_EQ(pf->samplebuffers, c.samplebuffers) << c.flags;
        EXPECT_EQ(pf->depthbits, c.depth) << c.flags;
        EXPECT_EQ(pf->stereo, c.stereo) << c.flags;
        EXPECT_EQ(pf->colorbits, 24) << "other fields keep their values";
    }
    EXPECT_EQ(glpixelformat_fromflags(nullptr, 5), TRQ_ERR_INVALID_PTR);
    glpixelformat_free(pf);
}

TEST_F(PixelFormat, TheAttributeListAsksEglForWhatTheDescriptionWants)
{
    struct Case {
        const char *what;
        void (*set)(glpixelformat &);
        std::vector<kiv_int32> list;
    };
    // The lists are compared whole, order included. Acceleration is asked for as a caveat of
    // EGL_NONE, and an unaccelerated description leaves that pair out. The double buffer of the
    // first case adds no pair, since EGL has no config attribute for it.
    const Case cases[] = {
        {"the root: a pixel buffer, double buffer, depth, accelerated",
         [](glpixelformat &p) {
             glpixelformat_fromflags(&p, 1 | 2 | 4);
             p.drawable = 2;
         },
         {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_COLOR_BUFFER_TYPE,
          EGL_RGB_BUFFER, EGL_CONFIG_CAVEAT, EGL_NONE, EGL_BUFFER_SIZE, 32, EGL_DEPTH_SIZE, 16, EGL_NONE, 0}},
        {"a window with antialiasing and stereo, not accelerated",
         [](glpixelformat &p) { glpixelformat_fromflags(&p, 8 | 32); },
         {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_COLOR_BUFFER_TYPE,
          EGL_RGB_BUFFER, EGL_BUFFER_SIZE, 32, GL_EGL_STEREO, 1, EGL_SAMPLE_BUFFERS, 1, EGL_SAMPLES, 4, EGL_NONE, 0}},
        {"a bitmap of float RGBA with every count and a texture binding",
         [](glpixelformat &p) {
             p.drawable = 1;
             p.isfloat = 1;
             p.redbits = p.greenbits = p.bluebits = p.alphabits = 16;
             p.colorbits = 64;
             p.stencilbits = 8;
             // The accumulation and auxiliary buffers set here leave no trace in the expected
             // list, as EGL has no attributes for them.
             p.accumredbits = 8;
             p.auxbuffers = 2;
             p.options = GLPIXELFORMAT_BIND_TEXTURE;
             p.accelerated = 0;
         },
         {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_BIND_TO_TEXTURE_RGBA, EGL_TRUE, EGL_COLOR_BUFFER_TYPE,
          EGL_RGB_BUFFER, EGL_COLOR_COMPONENT_TYPE_EXT, EGL_COLOR_COMPONENT_TYPE_FLOAT_EXT, EGL_BUFFER_SIZE, 64,
          EGL_RED_SIZE, 16, EGL_GREEN_SIZE, 16, EGL_BLUE_SIZE, 16, EGL_ALPHA_SIZE, 16, EGL_STENCIL_SIZE, 8, EGL_NONE,
          0}},
        {"float kind 8 and an R texture: no pixel type",
         [](glpixelformat &p) {
             p.isfloat = 1;
             // With this kind the list carries neither a colour buffer type nor a component type,
             // unlike the float case above; the surface type and the default 32 bits remain.
             p.floatkind = 8;
             p.texture_format = 1;
             p.accelerated = 0;
         },
         {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_BUFFER_SIZE, 32, EGL_NONE, 0}},
    };
    for (const Case &c : cases) {
        glpixelformat pf;
        glpixelformat_init(&pf);
        c.set(pf);
        EXPECT_EQ(attributes(pf), c.list) << c.what;
    }
    kiv_int32 *list = nullptr, count = 0;
    // A null description gives an error and stores no list, so there is nothing to free.
    EXPECT_EQ(glpixelformat_attributes(nullptr, &list, &count), TRQ_ERR_GENERIC);
    EXPECT_EQ(list, nullptr);
}

TEST_F(PixelFormat, RelaxingDropsSamplesTwoAtATimeBeforeAcceleration)
{
    // Offers the fake under the name the engine looks the driver's chooser up by, so the engine
    // calls it and g_seen gets each attempt.
    FakeLookup fake({{"wglChoosePixelFormatARB", address(&fake_chooser)}});
    struct Case {
        const char *what;
        kiv_int32 flags;
        std::vector<Seen> seen;
        kiv_int32 format;
        kiv_int32 accelerated;
    };
    // With 4 samples the attempts ask for 4, 2 and 0 samples, all accelerated. The fake accepts
    // the third unless stereo is wanted; then one more attempt without acceleration follows and
    // also fails, as stereo is never dropped.
    const Case cases[] = {
        {"stereo, 4 samples and depth: nothing is found", 2 | 4 | 8 | 32, {{4, 1}, {2, 1}, {0, 1}, {0, 0}}, 0, 0},
        {"4 samples and depth: found without samples, still accelerated", 2 | 4 | 8, {{4, 1}, {2, 1}, {0, 1}}, 7, 1},
        {"found at once", 1 | 2 | 4, {{0, 1}}, 7, 1},
    };
    for (const Case &c : cases) {
        g_seen.clear();
        g_offer = 7;
        glnativewindow window{0, 16, 16};
        glpixelformat pf;
        glpixelformat_init(&pf);
        glpixelformat_fromflags(&pf, c.flags);
        glpixelformat_work work{};
        work.desc = &pf;
        // The chosen number lives in an engine block of its own, set to 0 beforehand; 0 afterwards
        // means that no config was found.
        work.format = static_cast<kiv_int32 *>(trq_getbytes(sizeof(kiv_int32)));
        *work.format = 0;
        work.window = &window;
        EXPECT_EQ(glpixelformat_select(&work), 0) << c.what;
        // Returns 0 even when nothing was found, so the outcome has to be read from *work.format.
        EXPECT_EQ(glpixelformat_relax(&work), 0) << c.what;
        EXPECT_EQ(g_seen, c.seen) << c.what;
        EXPECT_EQ(*work.format, c.format) << c.what;
        EXPECT_EQ(pf.accelerated, c.accelerated) << c.what;
        // Depth is not among the things given up: the 16 bits asked for are still there after all
        // the relaxing.
        EXPECT_EQ(pf.depthbits, 16) << c.what;
        if (work.attrs)
            trq_freebytes(work.attrs, kiv_atom_long(work.nattrs) * 4);
        trq_freebytes(work.format, sizeof(kiv_int32));
    }
}

TEST_F(PixelFormat, MatrixTargetsAndDriversWithoutTheChooserTakeTheClassicRoad)
{
    struct Case {
        const char *what;
        bool chooser_offered;
        kiv_int32 drawable;
    };
    const Case cases[] = {
        {"a matrix target", true, 1},
        {"a driver without the chooser", false, 2},
    };
    for (const Case &c : cases) {
        g_seen.clear();
        std::map<std::string, void *> offers;
        // In the first case the chooser is on offer and must still go uncalled, so the matrix
        // target alone decides the road. In the second there is none to find.
        if (c.chooser_offered)
            offers["wglChoosePixelFormatARB"] = address(&fake_chooser);
        FakeLookup fake(offers);
        glnativewindow window{0, 16, 16};
        glpixelformat pf;
        glpixelformat_init(&pf);
        // Asks for antialiasing on purpose. The classic road cannot give it and writes that back:
        // samples fall from 4 to 0, and the colour bits, set to 0 below, become 32.
        glpixelformat_fromflags(&pf, 1 | 2 | 8);
        pf.drawable = c.drawable;
        pf.colorbits = 0;
        std::vector<kiv_int32> list = attributes(pf);
        // Both start at -1, a value the checks below refuse, so an output the call did not write
        // would be noticed.
        kiv_int32 format = -1, legacy = -1;
        EXPECT_TRUE(glpixelformat_choose_native(&window, nullptr, &pf, list.data(), &format, &legacy)) << c.what;
        EXPECT_EQ(legacy, 1) << c.what;
        EXPECT_TRUE(g_seen.empty()) << c.what << ": the chooser is not called";
        EXPECT_EQ(pf.samples, 0) << c.what;
        EXPECT_EQ(pf.colorbits, 32) << c.what;
        ASSERT_GT(format, 0) << c.what;
        EXPECT_TRUE(gl_egl_config_attrib(format, EGL_SURFACE_TYPE) & EGL_PBUFFER_BIT) << c.what;
        EXPECT_GE(gl_egl_config_attrib(format, EGL_DEPTH_SIZE), 16) << c.what;
    }
    // the classic descriptor
    glpixelformat pf;
    glpixelformat_init(&pf);
    // 0x118 is 280; its low byte 0x18, or 24, is what the descriptor's depth field keeps.
    pf.depthbits = 0x118; // the low byte only
    pf.accelerated = 0;
    const glpixelformat_descriptor d = glpixelformat_descriptor_of(&pf);
    EXPECT_EQ(d.size, 40);
    EXPECT_EQ(d.version, 1);
    // The generic flag follows from accelerated being 0, while the window and double-buffer flags
    // come from the defaults.
    EXPECT_EQ(d.flags, GLPFD_SUPPORT_OPENGL | GLPFD_DRAW_TO_WINDOW | GLPFD_GENERIC_FORMAT | GLPFD_DOUBLEBUFFER);
    EXPECT_EQ(d.colorbits, 32);
    EXPECT_EQ(d.depthbits, 0x18);
}

TEST_F(PixelFormat, ChoosingForPixelBuffersAnswersABlockOrSaysWhyNot)
{
    glnativewindow window{0, 16, 16};
    glpixelformat pf;
    glpixelformat_init(&pf);
    glpixelformat_fromflags(&pf, 2 | 4);
    pf.drawable = 2;
    kivtest::ConsoleMark mark;
    // The answer is a block holding one config number, owned by the caller and freed below with
    // that same size. The 16 depth bits of the flag are a minimum, met here by a config with 24.
    kiv_int32 *block = glpixelformat_choose(&pf, nullptr, &window);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(gl_egl_config_attrib(*block, EGL_DEPTH_SIZE), 24);
    trq_freebytes(block, sizeof(kiv_int32));
    EXPECT_TRUE(mark.lines().empty()) << mark.lines()[0];

    // Only stereo changes from the request that just succeeded, so it alone causes the refusal.
    // The mark was still empty before this, so the one line it holds afterwards comes from the
    // second call.
    pf.stereo = 1;
    EXPECT_EQ(glpixelformat_choose(&pf, nullptr, &window), nullptr);
    EXPECT_EQ(mark.lines(), std::vector<std::string>{"trq.gl.pbuffer: unable to get a valid pixel format!"});
}
