// The extension table on Mesa's driver, headless: which names the support
// rule lets through, our own wgl answers, and the one-time priming.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sketchgl_test_util.h"

using namespace gltest;

namespace {

// Runs the tests on a real driver context, made current without a surface, with a record over that
// context as the engine's current one. A call through glext_proc therefore binds in rec's table,
// and the tests tell a bound slot from an unbound one by comparing it with its lazy entry point.
// Each test gets its own record with its own table copy, so a binding made in one does not reach
// the next.
class GlextDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        // A fatal failure in SetUp makes gtest skip the test body, so no test calls GL without a
        // context.
        ASSERT_TRUE(ctx.ok()) << "no EGL context on the surfaceless display";
        ASSERT_TRUE(ctx.make_current());
        glcontext_setcurrent(&rec.rec);
    }
    void TearDown() override
    {
        // The engine must let go of rec before the fixture's members are destroyed, or it would
        // keep a pointer to a dead record.
        glcontext_setcurrent(nullptr);
        Context::release();
    }
    Context ctx;
    // Declared after ctx because the initializer reads ctx.get(); members are destroyed in
    // reverse, so the record goes before its context.
    Record rec{ctx.get()};
};

} // namespace

TEST_F(GlextDriver, TheDriversLookupAnswersWhatTheContextOffers)
{
    struct Case {
        const char *name;
        bool found;
    };
    const Case cases[] = {
        {"glTexImage3D", true},              // OpenGL 1.2
        {"glActiveTextureARB", true},        // an extension the context lists
        {"glBindFramebufferEXT", true},
        {"glDrawBuffersARB", true},
        {"glColorTable", false},             // the imaging block, not listed
        {"glResetMinmax", false},
        {"glBindProgramNV", false},          // an extension not listed
        {"glAddSwapHintRectWIN", false},
        {"glNotAFunctionOfAnyTable", false}, // no slot of that name
        {"wglSwapIntervalEXT", true},        // our own wgl answers
        {"wglGetExtensionsStringARB", true},
        {"wglGetExtensionsStringEXT", true},
        {"wglChoosePixelFormatARB", true},
        {"wglGetSwapIntervalEXT", false},
        {"wglCreatePbufferARB", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(glext_lookup_driver(c.name) != nullptr, c.found) << c.name;
    // Without a context even the names found above must give null, our own wgl answers included.
    Context::release();
    for (const Case &c : cases)
        EXPECT_EQ(glext_lookup_driver(c.name), nullptr) << c.name << " with no context current";
}

TEST_F(GlextDriver, EveryNameTheEngineCallsIsOffered)
{
    // Slots by number: 35 and 36 are the 3D texture calls, 148 is glActiveTextureARB, 954 to 970
    // are framebuffer object calls and 975 is glDrawBuffersARB.
    std::vector<int> slots = {35, 36, 148, 954, 955, 956, 957, 958, 959, 961, 963, 964, 970, 975};
    // This run and the one from 150 to 181 hold 32 slots each, the same 64 that the priming test
    // expects to be bound.
    for (int i = 40; i <= 71; i++)
        slots.push_back(i);
    for (int i = 150; i <= 181; i++)
        slots.push_back(i);
    for (int slot : slots)
        EXPECT_NE(glext_lookup_driver(glext_slotname(slot)), nullptr) << glext_slotname(slot);
}

TEST_F(GlextDriver, NamesOutsideTheContextsVersionAndExtensionsPostAndStayUnbound)
{
    kivtest::ConsoleMark mark;
    glext_proc<glext_slot::glBindProgramNV>()(0x8620, 1);
    glext_proc<glext_slot::glColorTable>()(0x80D0, GL_RGBA, 4, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The comparison is exact: one line for each of the two calls and nothing else in between.
    EXPECT_EQ(mark.lines(), std::vector<std::string>(2, kMissing));
    EXPECT_TRUE(unbound(rec.table(), glext_slot::glBindProgramNV));
    EXPECT_TRUE(unbound(rec.table(), glext_slot::glColorTable));

    // A second mark keeps the two lines posted above out of the check on the supported call.
    kivtest::ConsoleMark after;
    // Unit 1 is not GL's initial unit, so reading it back shows that this first call reached the
    // driver and was not spent on binding.
    glext_proc<glext_slot::glActiveTextureARB>()(GL_TEXTURE0 + 1);
    GLint unit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    EXPECT_EQ(unit, GLint(GL_TEXTURE0 + 1));
    EXPECT_EQ(slot_value(rec.table(), glext_slot::glActiveTextureARB),
              reinterpret_cast<void *>(eglGetProcAddress("glActiveTextureARB")));
    // gtest evaluates the streamed message only on failure, so lines()[0] is read only when there
    // is a line.
    EXPECT_TRUE(after.lines().empty()) << after.lines()[0];
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GlextDriver, NoContextCurrentCountsAsMissing)
{
    Context::release();
    // rec is still the engine's current record, but its context is not current on the thread, so
    // calls fall back to the default table.
    ASSERT_EQ(glext_getproctable(), &glext_default_proctable);
    kivtest::ConsoleMark mark;
    glext_proc<glext_slot::glTexImage3D>()(GL_TEXTURE_3D, 0, GL_RGBA, 1, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(glext_proc<glext_slot::wglGetExtensionsStringEXT>()(), nullptr);
    EXPECT_EQ(mark.lines(), std::vector<std::string>(2, kMissing));
    // A binding left in the default table would be copied into every record made later.
    EXPECT_TRUE(unbound(&glext_default_proctable, glext_slot::glTexImage3D));
    EXPECT_TRUE(unbound(&glext_default_proctable, glext_slot::wglGetExtensionsStringEXT));
}

TEST_F(GlextDriver, OurWglAnswersSpeakEgl)
{
    kivtest::ConsoleMark mark;
    const char *arb = glext_proc<glext_slot::wglGetExtensionsStringARB>()(nullptr);
    const char *ext = glext_proc<glext_slot::wglGetExtensionsStringEXT>()();
    ASSERT_NE(arb, nullptr);
    ASSERT_NE(ext, nullptr);
    EXPECT_STREQ(arb, eglQueryString(egl().display, EGL_EXTENSIONS));
    EXPECT_STREQ(ext, arb);
    EXPECT_NE(std::strstr(arb, "EGL_KHR_surfaceless_context"), nullptr) << arb;
    // no surface to swap: the interval is refused, and the slot is bound all the same
    EXPECT_EQ(glext_proc<glext_slot::wglSwapIntervalEXT>()(1), 0);
    EXPECT_FALSE(unbound(rec.table(), glext_slot::wglSwapIntervalEXT));
    EXPECT_TRUE(mark.lines().empty()) << mark.lines()[0];

    // the chooser answers EGL config numbers for an engine attribute list
    UINT n = 0;
    EXPECT_EQ(glext_proc<glext_slot::wglChoosePixelFormatARB>()(nullptr, nullptr, nullptr, 1, nullptr, &n), 0);
    EXPECT_EQ(n, 0u);
    // The list uses EGL's tokens and ends with an EGL_NONE pair. It asks for 16 depth bits, yet
    // the first format must have 24.
    const int attrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_DEPTH_SIZE, 16,
                         EGL_NONE, 0};
    int format = 0;
    EXPECT_EQ(glext_proc<glext_slot::wglChoosePixelFormatARB>()(nullptr, attrs, nullptr, 1, &format, &n), 1);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(gl_egl_config_attrib(format, EGL_DEPTH_SIZE), 24) << "a 24-bit depth buffer comes first";
    EXPECT_FALSE(unbound(rec.table(), glext_slot::wglChoosePixelFormatARB));
    EXPECT_TRUE(mark.lines().empty()) << mark.lines()[0];
}

namespace {

std::atomic<int> g_asked{0};

// Counts the request and passes it on, so real driver addresses are bound while the number of
// lookups can be checked.
void *counting_lookup(const char *name)
{
    g_asked++;
    return glext_lookup_driver(name);
}

} // namespace

// The priming runs once per process: both calls are made here.
TEST_F(GlextDriver, PrimingBindsTheMultiTextureSlotsOnceAndLeavesZeroCoordinates)
{
    // Non-zero coordinates first, so the zeros read back below must come from the priming.
    glTexCoord4f(1, 2, 3, 4);
    glext_lookup_fn prev = glext_setlookup(&counting_lookup);
    kivtest::ConsoleMark mark;
    EXPECT_EQ(glext_initprocs(), 0);
    EXPECT_TRUE(mark.lines().empty()) << mark.lines()[0];
    // 32 slots from 40 to 71 and 32 from 150 to 181, one lookup each.
    EXPECT_EQ(g_asked, 64);
    for (int slot = 40; slot <= 71; slot++)
        EXPECT_FALSE(unbound(rec.table(), slot)) << glext_slotname(slot);
    for (int slot = 150; slot <= 181; slot++)
        EXPECT_FALSE(unbound(rec.table(), slot)) << glext_slotname(slot);
    GLfloat coords[4] = {-1, -1, -1, -1};
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, coords);
    // All four must be zero, q too, although GL's initial q is 1.
    EXPECT_EQ(std::vector<GLfloat>(coords, coords + 4), std::vector<GLfloat>(4, 0.0f));

    // a second record, made and current: nothing is called
    Record second(ctx.get());
    glcontext_setcurrent(&second.rec);
    g_asked = 0;
    EXPECT_EQ(glext_initprocs(), 0);
    EXPECT_EQ(g_asked, 0);
    // The priming bound rec's table and not the default one, so the second record's copy still
    // holds the lazy entry points.
    EXPECT_TRUE(unbound(second.table(), glext_slot::glMultiTexCoord1d));
    EXPECT_TRUE(unbound(second.table(), glext_slot::glMultiTexCoord4svARB));
    EXPECT_TRUE(mark.lines().empty()) << mark.lines()[0];
    glext_setlookup(prev);
}
