// GL context records on the engine's EGL display, headless: the current
// record and its test, from this thread and from another, the support record,
// sharing, matrix records, and the GL error check.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <kiv/kiv_symbol.h>
#include <trqlib/trqlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "gl_symbols.h"
#include "../sketchgl/sketchgl_test_util.h"

using namespace gltest;

namespace {

// Each test starts and ends with no record current on its thread, so a context left over from one
// test cannot satisfy the checks of the next. Tests take a root context from RootContext and look
// at its rec and request members. Posts are caught by a ConsoleMark set before the call under
// test.
class GlContext : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        // A fatal failure here keeps the test body from running, so no test goes on without the
        // engine or an EGL display. TearDown still runs after it.
        ASSERT_EQ(trq_init(), 0);
        ASSERT_NE(gl_egl_display(), EGL_NO_DISPLAY);
        glcontext_setcurrent(nullptr);
    }
    void TearDown() override { glcontext_setcurrent(nullptr); }
};

GLint integer(GLenum what)
{
    // glGetIntegerv writes nothing when it refuses the enum, so a failed query shows up as -1 and
    // not as an uninitialised value.
    GLint v = -1;
    glGetIntegerv(what, &v);
    return v;
}

} // namespace

// A record is answered only while the engine's pointer names it, its native handle is set and EGL
// has that same context current. The test breaks these conditions one at a time and restores them
// in between.
TEST_F(GlContext, TheRecordAnswersOnlyWhileItsOwnContextIsTheThreadsCurrentOne)
{
    EXPECT_EQ(glcontext_getcurrent(), nullptr) << "no context";
    RootContext root;
    ASSERT_NE(root.rec, nullptr);
    EXPECT_EQ(glcontext_getcurrent(), root.rec) << "after creation";
    EXPECT_EQ(eglGetCurrentContext(), root.rec->native);

    // Kept so that the handle can be put back: the comparisons with eglGetCurrentContext further
    // down need the real one.
    void *native = root.rec->native;
    root.rec->native = nullptr;
    EXPECT_EQ(glcontext_getcurrent(), nullptr) << "a record whose native handle is null";
    root.rec->native = native;
    EXPECT_EQ(glcontext_getcurrent(), root.rec);

    Context other;
    // The test switches contexts here without calling glcontext_setcurrent, so the getter has to
    // notice by itself that the thread's context is no longer root's.
    ASSERT_TRUE(other.make_current());
    EXPECT_EQ(glcontext_getcurrent(), nullptr) << "another context of the test made current";
    EXPECT_TRUE(glcontext_setcurrent(root.rec));
    EXPECT_EQ(glcontext_getcurrent(), root.rec);
    EXPECT_EQ(eglGetCurrentContext(), root.rec->native);
    // Setting the record that is already current must report success too, not "nothing changed".
    EXPECT_TRUE(glcontext_setcurrent(root.rec)) << "already current";

    glcontext_setcurrent(nullptr);
    EXPECT_EQ(glcontext_getcurrent(), nullptr);
    EXPECT_EQ(glcontext_getcaps(), nullptr);
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    // the pointer is cleared whatever EGL answers
    EXPECT_TRUE(glcontext_setcurrent(root.rec));
    EGLContext native_before = eglGetCurrentContext();
    // The handle is null only while the clear runs and is restored before the check. The null
    // answer from glcontext_getcaps therefore cannot be blamed on a missing handle.
    root.rec->native = nullptr;
    glcontext_setcurrent(nullptr);
    root.rec->native = native_before;
    EXPECT_EQ(glcontext_getcaps(), nullptr);
}

TEST_F(GlContext, TheRootIsAnAcceleratedCompatibilityContextOnA16By16PixelBufferWithADepthBuffer)
{
    // Set before the creation, so that posts made while choosing the format or making the context
    // reach the checks at the end.
    kivtest::ConsoleMark mark;
    RootContext root;
    ASSERT_NE(root.rec, nullptr);
    EXPECT_EQ(root.rec->kind, GLCONTEXT_NATIVE);
    EXPECT_EQ(root.rec->flags, GLCONTEXT_DOUBLEBUFFER | GLCONTEXT_DEPTHBUFFER | GLCONTEXT_ACCELERATED);
    EXPECT_EQ(root.request.status, 0);
    ASSERT_NE(root.request.format, nullptr) << "the description used is handed back";
    EXPECT_EQ(root.request.format->drawable, 2) << "headless, a pixel buffer";
    EXPECT_EQ(root.request.format->accelerated, 1);
    // The depth flag stands for 16 bits in a description, but EGL treats a depth size as a
    // minimum, so a config with 24 bits is a proper answer to it.
    EXPECT_EQ(integer(GL_DEPTH_BITS), 24);
    // Zeroed first because a failing eglQuerySurface leaves them alone; the size checks would then
    // see 0 and not a stray value.
    EGLint w = 0, h = 0;
    eglQuerySurface(gl_egl_display(), root.rec->dc, EGL_WIDTH, &w);
    eglQuerySurface(gl_egl_display(), root.rec->dc, EGL_HEIGHT, &h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    // The record's format points at a number. Asking the config of that number for its
    // EGL_CONFIG_ID gives the same number back, so it is EGL's own config id and not a position in
    // some list.
    EXPECT_EQ(gl_egl_config_attrib(*root.rec->format, EGL_CONFIG_ID), *root.rec->format);
    EXPECT_NE(std::string(trq_gl_get_version()).find("(Compatibility Profile)"), std::string::npos);
    EXPECT_STREQ(root.rec->extensions, trq_gl_get_extensions());
    // GL starts a double-buffered context on GL_BACK and a single-buffered one on GL_FRONT, so
    // this shows that GL itself sees the double buffer, beyond what the record's flags say.
    EXPECT_EQ(integer(GL_DRAW_BUFFER), GLint(GL_BACK));
    // GL's initial state has multisampling enabled, so GL_FALSE means it was switched off after
    // the context was made.
    EXPECT_EQ(glIsEnabled(0x809D), GL_FALSE) << "no samples: multisampling off";
    EXPECT_EQ(root.rec->scale, 1.0f);
    EXPECT_NE(root.rec->proctable, nullptr);
    // gtest evaluates the streamed message only when the check fails, so lines()[0] is never read
    // from an empty list.
    EXPECT_TRUE(mark.lines().empty()) << mark.lines()[0];
    EXPECT_FALSE(mark.has("software renderer"));
}

TEST_F(GlContext, AContextSharingWithTheRootSeesItsTexturesAndOneThatDoesNotShareDoesNot)
{
    RootContext root;
    ASSERT_NE(root.rec, nullptr);
    GLuint tex = 0;
    glGenTextures(1, &tex);
    // glGenTextures only reserves a name; glIsTexture answers true once the name has been bound.
    // Without this bind the sharing check would fail even with working sharing.
    glBindTexture(GL_TEXTURE_2D, tex);
    const unsigned char pixel[4] = {1, 2, 3, 4};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Both are declared after root and so are destroyed before it, the sharing context never
    // outliving its source. Since alone is created last, neither check may rely on what creation
    // left current.
    RootContext shared(root.rec), alone;
    ASSERT_NE(shared.rec, nullptr);
    ASSERT_NE(alone.rec, nullptr);
    // glIsTexture answers for the current context, so each record is made current before it is
    // asked about the same name.
    ASSERT_TRUE(glcontext_setcurrent(shared.rec));
    EXPECT_EQ(glIsTexture(tex), GL_TRUE);
    ASSERT_TRUE(glcontext_setcurrent(alone.rec));
    EXPECT_EQ(glIsTexture(tex), GL_FALSE);
}

TEST_F(GlContext, AFailedShareFailsTheCreation)
{
    // This record is current when the bad creation runs, which lets the last check show that the
    // failure did not switch or clear it.
    RootContext root;
    ASSERT_NE(root.rec, nullptr);
    // a share source that is no context of the display
    glcontext bogus{};
    // A non-null handle that EGL never handed out. It gets past a null test, and EGL refuses it
    // with 0x3006, which the post prints in decimal as 12294.
    bogus.native = reinterpret_cast<void *>(std::uintptr_t(0x10));
    kivtest::ConsoleMark mark;
    RootContext shared(&bogus);
    EXPECT_EQ(shared.rec, nullptr);
    // A failed creation hands back no description, so the caller has nothing to free.
    EXPECT_EQ(shared.request.format, nullptr);
    EXPECT_EQ(shared.request.status, kiv_int32(TRQ_ERR_GENERIC));
    EXPECT_TRUE(mark.has("trq.gl.context: wglCreateContext failed - 12294 (EGL_BAD_CONTEXT)"))
        << (mark.lines().empty() ? "" : mark.lines()[0]);
    EXPECT_TRUE(mark.has("Please make sure that your monitor is set to 32 bit resolution."));
    EXPECT_EQ(glcontext_getcurrent(), root.rec) << "a failed creation leaves the current record alone";
}

// Each case must return no record, give no description, post exactly the listed lines and leave
// nothing current.
TEST_F(GlContext, CreationRefusesMissingTargetsAndStereo)
{
    struct Case {
        const char *what;
        kiv_int32 kind;
        // The value 5 in the cases is 1 + 4, double buffer and acceleration with no depth buffer.
        kiv_int32 flags;
        bool window;
        std::vector<std::string> posts;
        // The null window target is refused with status 0, so the null return value is what tells
        // a caller of failure; status only adds a reason in the other two cases.
        trq_err status;
    };
    const Case cases[] = {
        {"a null window target", GLCONTEXT_WINDOW, 5, false, {"trq.gl.context: NULL target"}, 0},
        {"a native window kind with no handle", GLCONTEXT_NATIVE, 5, false,
         {"trq.gl.context: no device for new gl context!"}, TRQ_ERR_INVALID_PTR},
        {"stereo, which EGL cannot give", GLCONTEXT_NATIVE, 5 | GLCONTEXT_STEREO, true,
         {"trq.gl.pbuffer: unable to get a valid pixel format!", "trq.gl.context: unable to get a valid pixel format!"},
         TRQ_ERR_GENERIC},
    };
    for (const Case &c : cases) {
        // The first member is the X window id, 0 here because there is no X window; the other two
        // are width and height.
        glnativewindow w{0, 16, 16};
        glcontext_request req{};
        req.flags = c.flags;
        req.kind = c.kind;
        req.nativewindow = c.window ? &w : nullptr;
        // A new mark for each case keeps earlier posts out. The lines are compared as a whole, so
        // an extra post or another order fails; for stereo the chooser's line comes before the
        // context's.
        kivtest::ConsoleMark mark;
        EXPECT_EQ(trq_gl_create_context(nullptr, &req), nullptr) << c.what;
        EXPECT_EQ(req.format, nullptr) << c.what;
        EXPECT_EQ(req.status, kiv_int32(c.status)) << c.what;
        // stereo: the one relaxing step that runs (acceleration) finds nothing either
        EXPECT_EQ(mark.lines(), c.posts) << c.what;
        EXPECT_EQ(glcontext_getcurrent(), nullptr) << c.what;
    }
}

// The call works on the pointer passed in: it stores the current record's support record there
// when there is one, then answers by whether word 0 of what the pointer names is set.
TEST_F(GlContext, TheSupportRecordCountsOnceItsFirstWordIsSet)
{
    EXPECT_FALSE(glcontext_getcapabilities(nullptr));
    // Starts null so the next check can tell that a call with nothing current stores nothing.
    glcapabilities *caps = nullptr;
    EXPECT_FALSE(glcontext_getcapabilities(&caps)) << "nothing current, nothing stored";
    EXPECT_EQ(caps, nullptr);
    RootContext root;
    ASSERT_NE(root.rec, nullptr);
    EXPECT_TRUE(glcontext_getcapabilities(&caps)) << "creation probed the record";
    ASSERT_NE(caps, nullptr);
    EXPECT_EQ(caps, root.rec->caps);
    EXPECT_EQ(caps, trq_gl_support_get()) << "one record for the process";
    EXPECT_EQ(glcontext_getcaps(), root.rec->caps);
    // The pointer stays valid and non-null, so only the cleared word can turn the answer to false.
    caps->word[0] = 0;
    EXPECT_FALSE(glcontext_getcapabilities(&caps)) << "word 0 not set";
    // The support record is shared by the whole process, so the word is set again here; otherwise
    // later tests would meet a record that does not count.
    caps->word[0] = 1;
    EXPECT_TRUE(glcontext_getcapabilities(&caps));
    glcapabilities *none = nullptr;
    glcontext_setcurrent(nullptr);
    // With nothing current the two pointers differ only in what they held before: caps still names
    // a record whose word 0 is 1, while none is null and has nothing to be judged by.
    EXPECT_TRUE(glcontext_getcapabilities(&caps)) << "the record stored before still counts";
    EXPECT_FALSE(glcontext_getcapabilities(&none));
}

// A matrix target gets no context of its own. Creation converts the thread's current record to the
// matrix kind and returns it, so it fails when none is current, and destroying the result destroys
// the root's record.
TEST_F(GlContext, AMatrixTargetTakesOverTheCurrentRecordAndItsDestructionLeavesNoCurrentRecord)
{
    trq_matrix_info info{};
    trq_matrix_info_default(&info);
    info.dim[0] = 8;
    info.dim[1] = 6;
    void *matrix = trq_object_new_imp(gensym("trq_matrix"), 1, &info);
    ASSERT_NE(matrix, nullptr);
    {
        // This request lives in its own scope because the successful attempt below starts again
        // from a zeroed one.
        glcontext_request req{};
        req.flags = GLCONTEXT_ACCELERATED | GLCONTEXT_DOUBLEBUFFER;
        req.kind = GLCONTEXT_MATRIX;
        kivtest::ConsoleMark mark;
        EXPECT_EQ(trq_gl_create_context(matrix, &req), nullptr) << "no record current to take over";
        EXPECT_EQ(req.format, nullptr);
    }
    RootContext root;
    ASSERT_NE(root.rec, nullptr);
    // Saved before the takeover so the test can show that the GL context underneath stays the same
    // one.
    void *native = root.rec->native;
    glcontext_request req{};
    req.flags = GLCONTEXT_ACCELERATED | GLCONTEXT_DOUBLEBUFFER;
    req.kind = GLCONTEXT_MATRIX;
    glcontext *m = trq_gl_create_context(matrix, &req);
    // From here m and root.rec name a single record, which matters when it is destroyed.
    ASSERT_EQ(m, root.rec);
    EXPECT_EQ(m->kind, GLCONTEXT_MATRIX);
    EXPECT_EQ(m->native, native);
    EXPECT_EQ(m->target, matrix);
    EXPECT_NE(m->owned, nullptr) << "the internal matrix";
    EXPECT_NE(m->proctable, nullptr);
    ASSERT_NE(req.format, nullptr);
    // The description handed back is the matrix's own: drawable 1, single-buffered and
    // unaccelerated, although the request asked for a double buffer and acceleration.
    EXPECT_EQ(req.format->drawable, 1);
    EXPECT_EQ(req.format->doublebuffer, 0);
    EXPECT_EQ(req.format->accelerated, 0);
    EXPECT_EQ(glcontext_getcurrent(), m);
    // The caller owns the description a request hands back. Freeing it leaves the record in place,
    // which is destroyed separately.
    glpixelformat_free(req.format);

    // the context view makes nothing current only after destroying a matrix record
    EXPECT_TRUE(glcontext_destroy(m));
    // The record was just destroyed through m, so root must not keep a pointer to it.
    root.rec = nullptr;
    EXPECT_EQ(glcontext_getcurrent(), nullptr);
    EXPECT_EQ(glcontext_getcaps(), nullptr);
    // With no record to supply a table, the getter falls back to the default one.
    EXPECT_EQ(glext_getproctable(), &glext_default_proctable);
    glcontext_setcurrent(nullptr);
    // The matrix belongs to the test and not to the record. It is freed after the record whose
    // target it was has gone.
    trq_object_free(matrix);
}

// The current record belongs to a thread. The reader never makes a context current, so it must see
// a null record and the default table throughout, even while the main thread's record appears and
// disappears.
TEST_F(GlContext, AThreadWithNoContextNeverGetsARecordWhileTheDrawingThreadMakesAndFreesThem)
{
    std::atomic<bool> stop{false};
    // The reader only counts; the check on answered is made once, after the join, so a fault would
    // not report a failure on every pass of the loop.
    std::atomic<long> calls{0}, answered{0};
    std::thread reader([&] {
        while (!stop.load()) {
            if (glcontext_getcurrent())
                answered++;
            if (glext_getproctable() != &glext_default_proctable)
                answered++;
            calls++;
        }
    });
    // Each pass creates a root and lets it go at the closing brace, giving the reader twenty
    // creations and twenty destructions to run against.
    for (int i = 0; i < 20; i++) {
        RootContext root;
        ASSERT_NE(root.rec, nullptr);
        EXPECT_EQ(glcontext_getcurrent(), root.rec);
    }
    // Waits until the reader has made at least 1000 passes. Otherwise the loop above could finish
    // before the thread was ever scheduled, and the test would pass without having looked.
    while (calls.load() < 1000)
        std::this_thread::yield();
    // Must come before the join, since the reader leaves its loop only when it sees this flag.
    stop = true;
    reader.join();
    EXPECT_EQ(answered.load(), 0);
}

// ---- the GL error check ----

namespace {

// The error readers are installed as plain function pointers, which cannot carry state, so the
// count and the code to answer live at file level.
std::atomic<int> g_reads{0};
std::atomic<unsigned int> g_code{0};

// Counts the read and passes on GL's real answer, for tests about when GL is asked.
unsigned int counting_geterror()
{
    g_reads++;
    return glGetError();
}

// Answers g_code without asking GL, which lets a test feed in codes that GL would not raise on
// demand.
unsigned int fixed_geterror()
{
    g_reads++;
    return g_code.load();
}

// Installs a reader for the length of a scope and puts the previous one back at its end, even when
// an ASSERT leaves the test early. The read count starts from 0 with each installation.
struct ErrorRead {
    trq_gl_geterror_fn prev;
    explicit ErrorRead(trq_gl_geterror_fn f) : prev(trq_gl_set_geterror(f)) { g_reads = 0; }
    ~ErrorRead() { trq_gl_set_geterror(prev); }
};

} // namespace

TEST_F(GlContext, TheErrorCheckAsksGlNothingWithNoContextAndPostsWhatGlReports)
{
    ErrorRead read(&counting_geterror);
    kivtest::ConsoleMark mark;
    EXPECT_EQ(trq_gl_report_error("label"), 0);
    // glGetError has no meaning without a current context, so the check must return 0 before it
    // reaches the reader.
    EXPECT_EQ(g_reads, 0);
    RootContext root;
    ASSERT_NE(root.rec, nullptr);
    // Reset so that reads made while the root was being created do not count.
    g_reads = 0;
    kivtest::ConsoleMark after;
    EXPECT_EQ(trq_gl_report_error("label"), 0);
    // Zero is not a capability, so GL records GL_INVALID_ENUM, 0x500, for the next read.
    glEnable(0);
    EXPECT_EQ(trq_gl_report_error("label"), 0x500);
    // One read for each of the two checks made with a context, whether or not it finds an error.
    EXPECT_EQ(g_reads, 2);
    EXPECT_EQ(after.lines(), std::vector<std::string>{"label: GL Error: Invalid enumeration"});
    // Asks GL directly: reading an error clears it, so none is left for the caller to find after
    // the check.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "the check took the error";
}

TEST_F(GlContext, EachGlErrorCodeHasItsTextAndOthersTakeGlusOrUnknown)
{
    RootContext root;
    ASSERT_NE(root.rec, nullptr);
    // Installed after the root exists, so the made-up codes cannot be seen by any check during
    // creation, and removed before the root is destroyed.
    ErrorRead read(&fixed_geterror);
    // The seven GL codes come back as the result itself, with the engine's own text. Other codes
    // give TRQ_ERR_GENERIC and a differently shaped post that carries the number in decimal:
    // 0x1234 appears as 4660. GLU supplies the text for 100900, and a code it does not know
    // becomes "unknown".
    struct Case {
        unsigned int code;
        trq_err result;
        const char *post;
    };
    const Case cases[] = {
        {0x500, 0x500, "lbl: GL Error: Invalid enumeration"},
        {0x501, 0x501, "lbl: GL Error: Invalid value"},
        {0x502, 0x502, "lbl: GL Error: Invalid operation"},
        {0x503, 0x503, "lbl: GL Error: Stack overflow"},
        {0x504, 0x504, "lbl: GL Error: Stack underflow"},
        {0x505, 0x505, "lbl: GL Error: Out of memory"},
        {0x506, 0x506, "lbl: GL Error: Invalid Framebuffer Operation"},
        {100900, TRQ_ERR_GENERIC, "lbl : opengl error 100900 : invalid enumerant"},
        {0x1234, TRQ_ERR_GENERIC, "lbl : opengl error 4660 : unknown"},
        {13, TRQ_ERR_GENERIC, "lbl : opengl error 13 : unknown"},
    };
    for (const Case &c : cases) {
        g_code = c.code;
        kivtest::ConsoleMark mark;
        EXPECT_EQ(trq_gl_report_error("lbl"), c.result) << c.code;
        EXPECT_EQ(mark.lines(), std::vector<std::string>{c.post}) << c.code;
    }
    g_code = 0x501;
    void *object = trq_object_new_imp(gensym("trq_anim_node"), 0);
    ASSERT_NE(object, nullptr);
    kivtest::ConsoleMark mark;
    // The variant that takes an object gives the same result and text as the plain one.
    EXPECT_EQ(trq_gl_report_error_for(object, "lbl"), 0x501);
    EXPECT_TRUE(mark.has("lbl: GL Error: Invalid value"));
    trq_object_free(object);
}

TEST_F(GlContext, PostedErrorsAreCutAt2047Characters)
{
    // The full text would be "head:" and 5000 letters, 5005 characters. The post keeps the first
    // 2047, that is the five of "head:" and 2042 of the letters, so the end is lost and not the
    // start.
    const std::string long_text(5000, 'x');
    kivtest::ConsoleMark mark;
    trq_gl_post_error(nullptr, "%s:%s", "head", long_text.c_str());
    const std::vector<std::string> lines = mark.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), 2047u);
    EXPECT_EQ(lines[0].substr(0, 6), "head:x");
}

TEST_F(GlContext, OnlyAnEmbeddedWindowRecordWithoutItsWindowFailsTheUpdate)
{
    struct Case {
        kiv_int32 kind;
        bool native;
        bool result;
        std::vector<std::string> posts;
    };
    // Kind and native handle decide together. An embedded window record fails only when it has a
    // native context and no window; without the context it succeeds silently, as the other three
    // kinds do with one.
    const Case cases[] = {
        {GLCONTEXT_PWINDOW, true, false, {"trq_gl_update_context: no HWND for trq.pwindow!"}},
        {GLCONTEXT_PWINDOW, false, true, {}},
        {GLCONTEXT_WINDOW, true, true, {}},
        {GLCONTEXT_MATRIX, true, true, {}},
        {GLCONTEXT_NATIVE, true, true, {}},
    };
    for (const Case &c : cases) {
        // Zeroed, so no case has a window; kind and native are the only differences between them.
        glcontext rec{};
        rec.kind = c.kind;
        rec.native = c.native ? reinterpret_cast<void *>(std::uintptr_t(0x10)) : nullptr;
        kivtest::ConsoleMark mark;
        EXPECT_EQ(trq_gl_update_context(&rec), c.result) << c.kind;
        EXPECT_EQ(mark.lines(), c.posts) << c.kind;
    }
}

// ---- the small utilities ----

TEST(GlUtilities, TheDebugPrintWritesStandardOutput)
{
    // Capturing has to start before the print, and GetCapturedStdout ends it, so the text can be
    // fetched only once.
    testing::internal::CaptureStdout();
    trq_gl_debug_print("scene %d of %s\n", 3, "four");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "scene 3 of four\n");
}

TEST_F(GlContext, TheVersionTestReadsThreeNumbersOfTheContextsVersion)
{
    RootContext root;
    ASSERT_NE(root.rec, nullptr);
    const std::string version = trq_gl_get_version();
    // rfind with position 0 tests for a prefix. The cases below are worked out for version 4.5, so
    // another driver version stops the test here with its string shown.
    ASSERT_EQ(version.rfind("4.5 (Compatibility Profile)", 0), 0u) << version;
    struct Case {
        kiv_int32 major, minor, release;
        bool yes;
    };
    // The version begins "4.5" with no third number, which counts as 0: 4.5.0 is met and 4.5.1 is
    // not. An earlier number decides before a later one is looked at, so 2.1.9 and 4.4.99 are met
    // although 9 and 99 exceed the release.
    const Case cases[] = {{4, 5, 0, true}, {4, 5, 1, false}, {2, 1, 9, true}, {5, 0, 0, false},
                          {4, 4, 99, true}, {4, 6, 0, false}, {3, 9, 9, true}, {1, 0, 0, true}};
    for (const Case &c : cases)
        EXPECT_EQ(trq_gl_version_atleast(c.major, c.minor, c.release), c.yes)
            << c.major << "." << c.minor << "." << c.release;
    glcontext_setcurrent(nullptr);
    EXPECT_FALSE(trq_gl_version_atleast(1, 0, 0)) << "no context, no version";
}

TEST(GlUtilities, BlendFactorsAndErrorCodes)
{
    // Indexed by the engine's blend number. Both ends of the range, 0 and 11, give GL_ZERO, and so
    // does the negative index tried after the loop.
    const kiv_uint32 factors[] = {GL_ZERO,
                                  GL_ONE,
                                  GL_DST_COLOR,
                                  GL_SRC_COLOR,
                                  GL_ONE_MINUS_DST_COLOR,
                                  GL_ONE_MINUS_SRC_COLOR,
                                  GL_SRC_ALPHA,
                                  GL_ONE_MINUS_SRC_ALPHA,
                                  GL_DST_ALPHA,
                                  GL_ONE_MINUS_DST_ALPHA,
                                  GL_SRC_ALPHA_SATURATE,
                                  GL_ZERO};
    for (kiv_int32 i = 0; i <= 11; i++)
        EXPECT_EQ(trq_gl_blend_factor(i), factors[i]) << i;
    EXPECT_EQ(trq_gl_blend_factor(-1), kiv_uint32(GL_ZERO));
    // Codes -4 to -2 have errors of their own and 0 stays 0. The others tried, the positive 1 and
    // 2 included, become the generic error, so a positive code does not count as success.
    const std::pair<kiv_int32, trq_err> codes[] = {
        {-4, TRQ_ERR_OUT_OF_MEMORY}, {-3, TRQ_ERR_DUPLICATE}, {-2, TRQ_ERR_INVALID_PTR},
        {-1, TRQ_ERR_GENERIC},       {0, 0},                  {1, TRQ_ERR_GENERIC},
        {2, TRQ_ERR_GENERIC},
    };
    for (const auto &c : codes)
        EXPECT_EQ(trq_gl_errcode(c.first), c.second) << c.first;
}

TEST_F(GlContext, TheInformationStringsAreTheDriversAndGlus)
{
    RootContext root;
    ASSERT_NE(root.rec, nullptr);
    // Filled only after the root is current, because the driver has no strings to give without a
    // context.
    const std::pair<const char *, GLenum> strings[] = {
        {trq_gl_get_extensions(), GL_EXTENSIONS}, {trq_gl_get_glsl_version(), 0x8B8C},
        {trq_gl_get_renderer(), GL_RENDERER},     {trq_gl_get_vendor(), GL_VENDOR},
        {trq_gl_get_version(), GL_VERSION},
    };
    for (const auto &s : strings) {
        ASSERT_NE(s.first, nullptr) << s.second;
        EXPECT_STREQ(s.first, reinterpret_cast<const char *>(glGetString(s.second))) << s.second;
    }
    // This string comes from the GLU library and not from the driver, so it is compared with a
    // fixed text and not with glGetString.
    EXPECT_STREQ(trq_gl_get_glu_version(), "1.3");
}

TEST(GlClasses, TheSetUpMakesEachGlSymbolOnce)
{
    kivtest::ensure_kernel();
    trq_gl_classes_init();
    // The second call must leave the symbols as they are; the checks below run on the state after
    // both.
    trq_gl_classes_init();
    // The order is that of the fields in trq_gl_symbols, since names and fields are matched by
    // position. A new field needs its name at the same place here.
    const std::vector<std::string> names = {
        "fbo", "setup", "draw", "drawto", "ob3d_draw", "get_ob3d", "ob3d_ui", "trq_gl_render_sketch", "render_ptr",
        "get_render_ptr", "draw_chunk", "get_chunk", "ignore_textures", "ignore_normals", "ignore_colors",
        "ignore_edges", "getoffset", "getoffsetcount", "dest_closing", "trq_gl_texture_sketch", "trq_gl_cubemap",
        "bind_texture", "none", "capturing", "shared_context", "shader_bound", "bind", "unbind", "begin_capture",
        "end_capture", "capture", "this_is_the_trq_class3d", "trq_gl_shader", "trq_gl_material", "trq_glchunk",
        "rebuild_geometry", "set_projection", "set_modelview", "update", "worldpos", "worldrot", "worldscale", "add",
        "multiply", "screen", "exclusion", "colorblend", "alphablend", "coloradd", "alphaadd", "nobox", "atomarray",
        "typedmess", "dim", "type", "flip", "fsaa"};
    const trq_gl_symbols &s = trq_gl_syms();
    // The struct is read below as an array of pointers. This holds it to exactly 57 of them with
    // no padding, so adding or removing a field stops the build until the list above is brought in
    // line.
    static_assert(sizeof(trq_gl_symbols) == 57 * sizeof(kiv_symbol *));
    const auto *fields = reinterpret_cast<kiv_symbol *const *>(&s);
    // Fatal because the loop uses the list's length to index the fields; a longer list would read
    // past the struct.
    ASSERT_EQ(names.size(), 57u);
    for (size_t i = 0; i < names.size(); i++)
        EXPECT_EQ(fields[i], gensym(names[i].c_str())) << names[i];
    std::vector<kiv_symbol *> sorted(fields, fields + names.size());
    // Sorting brings equal pointers side by side, and unique returns the end only if it found no
    // such pair. Two fields that hold the same symbol would fail here even though each matches its
    // name.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << "a symbol made twice";
}
