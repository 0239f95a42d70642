// The context view, headless: the fall-back chain, the swap interval at the
// next swap, names, a matrix view sharing with the hidden root, the
// description, presentation, deferred rebuilds and the pick ray.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>
#include <trqlib/trqlib.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gl_present.h"
#include "gl_view.h"
#include "../sketchgl/sketchgl_test_util.h"
#include "matrix_view_test_util.h"

using namespace gltest;

namespace {

// Attribute, method and class names are looked up as interned symbols, so the symbols for one name
// can be compared by pointer, as the name checks below do.
kiv_symbol *sym(const char *s)
{
    return gensym(s);
}

// Sends a message without arguments. The method's answer comes back in a pointer-sized word, so it
// is narrowed through an integer to an error code; is_valid's 0 or 1 travels the same way.
trq_err call(void *x, const char *m)
{
    return trq_err(reinterpret_cast<kiv_ptr_int>(trq_object_method_imp(x, sym(m), 0)));
}

// The record belongs to the view and can be null, or replaced after a rebuild. Ask again after
// anything that may destroy or rebuild the context rather than keep an old pointer.
glcontext *record_of(void *view)
{
    return static_cast<glcontext *>(trq_object_method_imp(view, sym("getcontext"), 0));
}

// A window object made as the hidden root is, and its view.
struct WindowView {
    void *window = nullptr;
    void *view = nullptr;
    // The view is not returned by the window; it is found in the registry under the window's own
    // name. If the window could not be made, both pointers stay null and the tests stop at their
    // first assertion.
    WindowView()
    {
        window = trq_object_new_imp(sym("trq_gl_window_sketch"), 0);
        if (window)
            view = trq_object_findregistered(trq_attr_getsym(window, sym("name")));
    }
    ~WindowView()
    {
        // Nothing is left current before the window goes, because freeing it also frees the view
        // whose context may be the current one. A test that frees the window early must null the
        // member, or it would be freed twice here.
        glcontext_setcurrent(nullptr);
        if (window)
            trq_object_free(window);
    }
    // A copy would free the same window a second time.
    WindowView(const WindowView &) = delete;
    WindowView &operator=(const WindowView &) = delete;
};

// The driver's lookup, but with entries of the test's own for some names.
std::map<std::string, void *> g_offers;
// Counts lookups of the swap interval's name, whether or not an entry is offered for it.
int g_asked_interval = 0;

// Answers in a fixed order: the test's own entry, then null for the swap interval, then the
// driver. A test that offers no swap interval therefore sees it as missing even where the driver
// has one.
void *mixed_lookup(const char *name)
{
    if (std::strcmp(name, "wglSwapIntervalEXT") == 0)
        g_asked_interval++;
    auto it = g_offers.find(name);
    if (it != g_offers.end())
        return it->second;
    if (std::strcmp(name, "wglSwapIntervalEXT") == 0)
        return nullptr;
    return glext_lookup_driver(name);
}

// Puts mixed_lookup in force for a scope. The offers are global, so two of these must not overlap.
// The tests declare it ahead of the WindowView, so it is destroyed later and still answers while
// the window is being freed.
struct MixedLookup {
    explicit MixedLookup(std::map<std::string, void *> offers)
    {
        g_offers = std::move(offers);
        g_asked_interval = 0;
        // The offers and the counter are set before the switch, so the first lookup through the
        // new function already finds them ready.
        m_prev = glext_setlookup(&mixed_lookup);
    }
    ~MixedLookup()
    {
        // The earlier lookup goes back first, and then the offers it no longer needs are emptied.
        glext_setlookup(m_prev);
        g_offers.clear();
    }
    MixedLookup(const MixedLookup &) = delete;
    MixedLookup &operator=(const MixedLookup &) = delete;

private:
    glext_lookup_fn m_prev = nullptr;
};

// Walks key and value pairs up to EGL_NONE. With {EGL_SAMPLES, 4, EGL_NONE}, asking for
// EGL_SAMPLES gives 4 and asking for EGL_STEREO-like keys that are absent gives -1, which fails
// both the "== 1" and the "> 0" tests below. A null list also gives -1.
kiv_int32 value_of(const int *list, int attr)
{
    for (; list && list[0] != EGL_NONE; list += 2)
        if (list[0] == attr)
            return list[1];
    return -1;
}

// A chooser refusing stereo and multisampling; the engine's for the rest.
int refusing_chooser(void *dc, const int *attribs, const float *fattribs, unsigned max, int *formats,
                     unsigned *count)
{
    *count = 0;
    // The refusal is a successful call that found zero formats, not a failed call: it returns 1
    // with the count already set to 0.
    if (value_of(attribs, GL_EGL_STEREO) == 1 || value_of(attribs, EGL_SAMPLE_BUFFERS) > 0 ||
        value_of(attribs, EGL_SAMPLES) > 0)
        return 1;
    return gl_egl_choose(dc, attribs, fattribs, max, formats, count);
}

// The intervals asked for, in call order. It outlives a test, so a test that uses it clears it
// first.
std::vector<int> g_intervals;
int counting_interval(int interval)
{
    g_intervals.push_back(interval);
    return 1;
}

int g_swaps = 0;
// Stands in for the surface swap and reports success without touching the surface, so a test can
// tell whether a swap was reached.
unsigned int counting_swap(EGLDisplay, EGLSurface)
{
    g_swaps++;
    return 1;
}

// Every test starts with the kernel, the library, a display and the classes ready, and with no
// context current. A failed assertion in SetUp skips the test body. Setting up the classes for
// each test is harmless, since a second set-up runs no class-init again.
class ContextView : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        ASSERT_EQ(trq_init(), 0);
        ASSERT_NE(gl_egl_display(), EGL_NO_DISPLAY);
        trq_gl_classes_init();
        glcontext_setcurrent(nullptr);
    }
    void TearDown() override { glcontext_setcurrent(nullptr); }
};

} // namespace

TEST_F(ContextView, AChooserRefusingStereoAndFsaaGivesTwoWarningsThenDoubleBufferAndDepth)
{
    // Only the chooser is replaced; the other names go to the driver, apart from the swap
    // interval, which is missing here.
    MixedLookup lookup({{"wglChoosePixelFormatARB", reinterpret_cast<void *>(&refusing_chooser)}});
    WindowView w;
    ASSERT_NE(w.view, nullptr);
    // shown: a hidden window that refuses is shown once instead (its own rebuild)
    ASSERT_EQ(trq_attr_setlong(w.window, sym("visible"), 1), 0);
    ASSERT_EQ(trq_attr_setlong(w.view, sym("stereo"), 1), 0);
    ASSERT_EQ(trq_attr_setlong(w.view, sym("fsaa"), 1), 0);
    // The root is asked for ahead of the console mark, so anything posted while getting it is not
    // counted among the view's warnings.
    ASSERT_NE(trq_gl_root_view(), nullptr) << "the root is made before the view";
    kivtest::ConsoleMark mark;
    const trq_err made = call(w.view, "make_current");
    const std::vector<std::string> lines = mark.lines();
    std::string all;
    for (const std::string &l : lines)
        all += l + "\n";
    EXPECT_EQ(made, 0) << all;
    glcontext *rec = record_of(w.view);
    ASSERT_NE(rec, nullptr);
    // An exact match, so a stereo or multisample bit left over from a refused attempt would fail
    // here.
    EXPECT_EQ(rec->flags, GLCONTEXT_DOUBLEBUFFER | GLCONTEXT_DEPTHBUFFER | GLCONTEXT_ACCELERATED);
    std::vector<std::string> warnings;
    for (const std::string &l : lines)
        if (l.find("warning: couldn't create context") != std::string::npos)
            warnings.push_back(l);
    // One warning per dropped feature, in the order they are dropped: stereo and fsaa are refused,
    // then fsaa alone, and the third attempt has neither and succeeds.
    ASSERT_EQ(warnings.size(), 2u) << all;
    EXPECT_NE(warnings[0].find("trying without stereo"), std::string::npos);
    EXPECT_NE(warnings[1].find("trying without fsaa"), std::string::npos);
    EXPECT_EQ(glcontext_getcurrent(), rec);
}

TEST_F(ContextView, SyncRebuildsNothingAndTheNextSwapSetsTheIntervalWhileDepthRebuildsAtOnce)
{
    MixedLookup lookup({{"wglSwapIntervalEXT", reinterpret_cast<void *>(&counting_interval)}});
    g_intervals.clear();
    WindowView w;
    ASSERT_NE(w.view, nullptr);
    ASSERT_EQ(call(w.view, "make_current"), 0);
    glcontext *rec = record_of(w.view);
    ASSERT_NE(rec, nullptr);
    // The native handle is kept as well as the record, so a context rebuilt inside the same record
    // would still be noticed.
    void *native = rec->native;
    struct Case {
        const char *attr;
        kiv_atom_long value;
        bool rebuilds;
        std::vector<int> intervals; // after the next swap
    };
    // The rows build on each other and the lists are cumulative. Sync 0 adds 0 at its swap, sync 1
    // adds 1, and the depth rebuild adds another 1 because the new context has to be given the
    // unchanged sync again.
    const Case cases[] = {
        {"sync", 0, false, {0}},
        {"sync", 1, false, {0, 1}},
        {"depthbuffer", 0, true, {0, 1, 1}},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(trq_attr_setlong(w.view, sym(c.attr), c.value), 0) << c.attr;
        // Fetched anew in each row, since the depth row may have replaced the record.
        glcontext *now = record_of(w.view);
        ASSERT_NE(now, nullptr) << c.attr;
        if (c.rebuilds) {
            // The missing depth bit is the proof of the rebuild. Comparing pointers would not do,
            // as a new record may land at the old one's address.
            EXPECT_FALSE(now->flags & GLCONTEXT_DEPTHBUFFER) << c.attr << ": rebuilt at once, on the main thread";
        } else {
            EXPECT_EQ(now, rec) << c.attr;
            EXPECT_EQ(now->native, native) << c.attr;
            // The expected list includes the coming swap's value, so before the swap the recorded
            // one must be one shorter: for the first row, 0 + 1 == 1.
            EXPECT_TRUE(g_intervals.size() + 1 == c.intervals.size()) << c.attr << ": not called before the swap";
        }
        EXPECT_EQ(call(w.view, "swap"), 0) << c.attr;
        EXPECT_EQ(g_intervals, c.intervals) << c.attr;
    }
}

// A missing entry must not be remembered as final. The lookup count rises by one with each swap,
// 1, 2, 3, while the record's pointer stays null.
TEST_F(ContextView, ANullSwapIntervalAnswerIsLookedUpAgainAtTheNextSwap)
{
    MixedLookup lookup({});
    WindowView w;
    ASSERT_NE(w.view, nullptr);
    ASSERT_EQ(call(w.view, "make_current"), 0);
    for (int i = 1; i <= 3; i++) {
        EXPECT_EQ(call(w.view, "swap"), 0);
        EXPECT_EQ(g_asked_interval, i);
        EXPECT_EQ(record_of(w.view)->swapinterval, nullptr);
    }
    // A result of 1 does not prove that an interval was set: a null record gives 0, but a record
    // without the entry also gives 1.
    EXPECT_EQ(trq_gl_context_swapinterval(nullptr, 1), 0);
    EXPECT_EQ(trq_gl_context_swapinterval(record_of(w.view), 1), 1) << "missing: no call, still 1";
}

TEST_F(ContextView, ASecondViewGivenATakenNameKeepsItsOwnAndTheRegistryNeverHoldsTwo)
{
    WindowView a, b;
    ASSERT_NE(a.view, nullptr);
    ASSERT_NE(b.view, nullptr);
    struct Case {
        void *view;
        const char *name;
        trq_err result;
        const char *keeps; // the view's name afterwards
        bool posts;
    };
    // The order of the rows matters. While a holds "alpha", b is refused it and stays "beta";
    // setting "beta" on b again is no clash with itself. Once a moves to "gamma", "alpha" is free
    // and b can take it.
    const Case cases[] = {
        {a.view, "alpha", 0, "alpha", false},
        {b.view, "beta", 0, "beta", false},
        {b.view, "alpha", TRQ_ERR_GENERIC, "beta", true},
        {b.view, "beta", 0, "beta", false},
        {a.view, "gamma", 0, "gamma", false},
        {b.view, "alpha", 0, "alpha", false},
    };
    for (const Case &c : cases) {
        kivtest::ConsoleMark mark;
        EXPECT_EQ(trq_attr_setsym(c.view, sym("name"), sym(c.name)), c.result) << c.name;
        EXPECT_EQ(trq_attr_getsym(c.view, sym("name")), sym(c.keeps)) << c.name;
        // Checked after a refusal too, so a view that lost its registration while failing to get
        // the new name would be caught.
        EXPECT_EQ(trq_object_findregistered(sym(c.keeps)), c.view) << c.name;
        EXPECT_EQ(mark.has(std::string("object already registered under name: ") + c.name), c.posts) << c.name;
        // The refused row posts exactly one line and the others none; the mark is made anew for
        // each row so earlier lines do not count.
        EXPECT_EQ(mark.lines().size(), c.posts ? 1u : 0u) << c.name;
    }
    EXPECT_EQ(trq_object_findregistered(sym("beta")), nullptr) << "the old name is let go";
    EXPECT_EQ(trq_object_findregistered(sym("gamma")), a.view);
}

TEST_F(ContextView, AMatrixViewRendersThroughItsOwnContextSharingWithTheRootWhichOutlivesIt)
{
    void *root = trq_gl_root_view();
    ASSERT_NE(root, nullptr);
    glcontext *rootrec = record_of(root);
    ASSERT_NE(rootrec, nullptr);
    // The texture has to be created in the root's context, so that seeing it from the matrix
    // view's context proves sharing.
    ASSERT_EQ(call(root, "make_current"), 0);
    GLuint tex = 0;
    glGenTextures(1, &tex);
    // A generated name becomes a texture only when first bound; without this glIsTexture would
    // answer false even in the root's own context.
    glBindTexture(GL_TEXTURE_2D, tex);
    const unsigned char pixel[4] = {1, 2, 3, 4};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);

    void *matrix = nullptr, *view = nullptr;
    ASSERT_NO_FATAL_FAILURE(matrixviewtest::make_matrix_and_view("offscreen", matrix, view));
    // The view is not valid until it has a matrix to draw into; the same question answers 1 after
    // the attach.
    ASSERT_EQ(call(view, "is_valid"), 0) << "no target";
    ASSERT_EQ(trq_object_method_imp(view, sym("attach"), 1, matrix), nullptr);
    EXPECT_EQ(trq_attr_getsym(view, sym("name")), sym("offscreen")) << "the matrix's name";
    EXPECT_EQ(call(view, "make_current"), 0);
    glcontext *rec = record_of(view);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->kind, GLCONTEXT_MATRIX);
    EXPECT_EQ(rec->target, matrix);
    EXPECT_NE(rec->native, rootrec->native) << "a context of its own";
    EXPECT_EQ(glcontext_getcurrent(), rec);
    EGLint w = 0, h = 0;
    // The record's dc is used as an EGL surface here. Its size is 16 by 16, although the view's
    // frame below is 8 by 6, so the surface must not be taken for the size of the output.
    eglQuerySurface(gl_egl_display(), rec->dc, EGL_WIDTH, &w);
    eglQuerySurface(gl_egl_display(), rec->dc, EGL_HEIGHT, &h);
    EXPECT_EQ(w, 16) << "a surface of the root window's";
    EXPECT_EQ(h, 16);
    EXPECT_EQ(glIsTexture(tex), GL_TRUE) << "shares with the root view";
    EXPECT_EQ(call(view, "is_valid"), 1);
    EXPECT_EQ(call(view, "reshape"), 0);
    // Starting at -1 shows up an output that get_frame leaves unwritten.
    kiv_int32 f[4] = {-1, -1, -1, -1};
    EXPECT_EQ(trq_object_method_imp(view, sym("get_frame"), 4, &f[0], &f[1], &f[2], &f[3]), nullptr);
    EXPECT_EQ(f[2], 8);
    EXPECT_EQ(f[3], 6);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char read[4] = {0, 0, 0, 0};
    // The pixel at 2,2 lies inside both the 8 by 6 frame and the 16 by 16 surface. The buffer
    // starts at zero, so the 255 must come from the red clear.
    glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, read);
    EXPECT_EQ(read[0], 255);
    EXPECT_EQ(read[1], 0);

    // The view is freed while its context is current, which must leave no current record behind
    // instead of a pointer to a freed one.
    trq_object_free(view);
    EXPECT_EQ(glcontext_getcurrent(), nullptr);
    EXPECT_EQ(record_of(root), rootrec) << "the root's context stays";
    // The root is current again before the texture is checked and deleted, as both calls act on
    // the current context.
    EXPECT_EQ(call(root, "make_current"), 0);
    EXPECT_EQ(glcontext_getcurrent(), rootrec);
    EXPECT_EQ(glIsTexture(tex), GL_TRUE);
    glDeleteTextures(1, &tex);
    // Freeing the view did not free its target; the matrix is the test's own to release, after the
    // view.
    trq_object_free(matrix);
}

namespace {

std::vector<kiv_symbol *> g_tomatrix;

// Records the name from a message with exactly one atom. Any other count is ignored, so a
// malformed message shows up as a missing entry.
kiv_err receive_tomatrix(void *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac == 1)
        g_tomatrix.push_back(trq_atom_getsym(av));
    return 0;
}

// The class is registered with a constructor that makes nothing; the test gets its instance from
// trq_object_alloc instead.
void *no_new()
{
    return nullptr;
}

// A capture texture that records the names "tomatrix" gives it.
kiv_class *capture_class()
{
    // The static initialiser runs once per process, so the class is registered once however often
    // it is asked for.
    static kiv_class *c = [] {
        kiv_class *k = trq_class_new("test_capture_texture", reinterpret_cast<kiv_method>(&no_new), nullptr,
                                     sizeof(kiv_object) + 16, KIV_A_CANT, 0);
        trq_class_addmethod(k, reinterpret_cast<kiv_method>(&receive_tomatrix), "tomatrix", KIV_A_GIMME, 0);
        trq_class_register(k);
        return k;
    }();
    return c;
}

} // namespace

TEST_F(ContextView, DescribeAndPresentationAnswerAsTheEngineNeeds)
{
    WindowView w;
    ASSERT_NE(w.view, nullptr);
    ASSERT_EQ(call(w.view, "make_current"), 0);
    kiv_dictionary *d = dictionary_new();
    ASSERT_EQ(trq_object_method_imp(w.view, sym("describe"), 1, d), nullptr);
    for (const char *key : {"targettype", "sync", "stereo", "depthbuffer", "doublebuffer", "fsaa", "name",
                            "idlemouse", "rect", "context"})
        EXPECT_TRUE(dictionary_hasentry(d, sym(key))) << key;
    kiv_symbol *type = nullptr;
    dictionary_getsym(d, sym("targettype"), &type);
    EXPECT_EQ(type, sym("trq.window"));
    kiv_atom_long count = 0;
    kiv_atom *rect = nullptr;
    dictionary_getatoms(d, sym("rect"), &count, &rect);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(trq_atom_getlong(&rect[2]), 320);
    // The nested dictionary is read out of d and not released on its own, so it is used only
    // before d is freed.
    kiv_dictionary *c = nullptr;
    dictionary_getdictionary(d, sym("context"), reinterpret_cast<void **>(&c));
    ASSERT_NE(c, nullptr);
    for (const char *key : {"extensions", "vendor", "renderer", "version", "glsl_version"}) {
        kiv_symbol *s = nullptr;
        EXPECT_EQ(dictionary_getsym(c, sym(key), &s), 0) << key;
        EXPECT_TRUE(s && *s->name) << key;
    }
    object_free(d);

    EXPECT_EQ(trq_gl_context_swap(nullptr), 0);
    // a matrix record hands its frame over and swaps no surface
    trq_matrix_info info{};
    trq_matrix_info_default(&info);
    void *matrix = trq_object_new_imp(sym("trq_matrix"), 1, &info);
    ASSERT_EQ(trq_object_register(matrix, sym("presented")), 0);
    void *capture = trq_object_alloc(capture_class());
    ASSERT_NE(capture, nullptr);
    // A hand-made record with just the fields set below; the rest are zero. It lives on the stack,
    // and the matrix and capture it points at are freed separately.
    glcontext rec{};
    rec.kind = GLCONTEXT_MATRIX;
    rec.target = matrix;
    rec.capture = capture;
    // A real surface is given on purpose: with it present, a swap count of 0 shows that the
    // record's kind decides, not a missing surface.
    rec.dc = record_of(w.view)->dc;
    g_swaps = 0;
    g_tomatrix.clear();
    // The swap function is global, so the earlier one is kept and put back below for later tests.
    trq_gl_swapbuffers_fn before = trq_gl_set_swapbuffers(&counting_swap);
    // The matrix record's swap sends "tomatrix" to the capture with the target's registered name,
    // which is why the matrix was registered as "presented" first.
    EXPECT_EQ(trq_gl_context_swap(&rec), 1);
    EXPECT_EQ(g_swaps, 0);
    ASSERT_EQ(g_tomatrix.size(), 1u);
    EXPECT_EQ(g_tomatrix[0], sym("presented"));
    EXPECT_EQ(trq_gl_context_swap(record_of(w.view)), 1) << "a window record swaps its surface";
    EXPECT_EQ(g_swaps, 1);
    trq_gl_set_swapbuffers(before);
    object_free(capture);
    trq_object_free(matrix);

    EXPECT_EQ(trq_gl_sys_registrations(), 1) << "the creations set up once";
    trq_gl_sys_init();
    EXPECT_EQ(trq_gl_sys_registrations(), 1);
}

TEST_F(ContextView, ADeferredRebuildOfAFreedViewDoesNothingAndOneOfALiveViewRebuilds)
{
    for (const bool freed : {true, false}) {
        WindowView w;
        ASSERT_NE(w.view, nullptr);
        ASSERT_EQ(call(w.view, "make_current"), 0);
        // An attribute set off the main thread queues its rebuild. Joining at once means the
        // setter has finished, so the depth bit still being there shows the work was put off
        // rather than merely late.
        std::thread([&] { trq_attr_setlong(w.view, sym("depthbuffer"), 0); }).join();
        ASSERT_NE(record_of(w.view), nullptr);
        EXPECT_TRUE(record_of(w.view)->flags & GLCONTEXT_DEPTHBUFFER) << "queued, not run";
        if (freed) {
            trq_object_free(w.window); // frees the view with it
            // Keeps the destructor from freeing the window again at the end of this pass.
            w.window = nullptr;
        }
        kivtest::ConsoleMark mark;
        // Runs the queued call. In the first pass its view is already gone, and the call must
        // neither touch it nor post anything.
        mainthread_pump_pass();
        // The message after << is evaluated only on failure, so the first line is never read from
        // an empty list.
        EXPECT_TRUE(mark.lines().empty()) << mark.lines()[0];
        if (!freed) {
            ASSERT_NE(record_of(w.view), nullptr);
            EXPECT_FALSE(record_of(w.view)->flags & GLCONTEXT_DEPTHBUFFER) << "rebuilt by the queued call";
        }
    }
}

TEST_F(ContextView, ThePickRayWithoutACameraFollowsTheViewportAndAnEmptyOneLeavesTheOutput)
{
    WindowView w;
    ASSERT_NE(w.view, nullptr);
    ASSERT_EQ(call(w.view, "make_current"), 0);
    // With both matrices at identity the ray depends on the viewport alone. They are set on the
    // view's context, which was made current above.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    struct Case {
        GLint vw, vh;
        float expect[6];
    };
    // For point 4,4 in a 16 by 16 viewport, x is 2 * 4 / 16 - 1 = -0.5; y is counted from the top,
    // so it is 2 * (16 - 4) / 16 - 1 = 0.5. The ray starts at z -1 and ends 100 further on, at 99.
    // A zero width or height would divide by zero, so those rows expect no write.
    const Case cases[] = {
        {16, 16, {-0.5f, 0.5f, -1.0f, -0.5f, 0.5f, 99.0f}},
        {0, 16, {7, 7, 7, 7, 7, 7}},
        {16, 0, {7, 7, 7, 7, 7, 7}},
    };
    for (const Case &c : cases) {
        glViewport(0, 0, c.vw, c.vh);
        // The sevens are a marker that no computed value here equals, so an untouched output can
        // be told from a written one.
        float out[6] = {7, 7, 7, 7, 7, 7};
        EXPECT_EQ(trq_object_method_imp(w.view, sym("calcpickray"), 3, reinterpret_cast<void *>(kiv_ptr_int(4)),
                                        reinterpret_cast<void *>(kiv_ptr_int(4)), out),
                  nullptr);
        for (int i = 0; i < 6; i++)
            EXPECT_NEAR(out[i], c.expect[i], 1e-4) << c.vw << "x" << c.vh << " [" << i << "]";
    }
}

TEST_F(ContextView, CreatingASubWindowForABoxWithoutANativeParentPostsAndAnswersNull)
{
    kiv_dictionary *box = dictionary_new();
    kivtest::ConsoleMark mark;
    EXPECT_EQ(trq_gl_create_window(reinterpret_cast<void *>(kiv_ptr_int(1)), box), nullptr);
    EXPECT_TRUE(mark.has("create window: not using Kiv 5"));
    // A second mark sees only what is posted after it, so the line from the first call does not
    // count. A null box is turned down silently, unlike one without a native parent.
    kivtest::ConsoleMark none;
    EXPECT_EQ(trq_gl_create_window(reinterpret_cast<void *>(kiv_ptr_int(1)), nullptr), nullptr);
    EXPECT_TRUE(none.lines().empty());
    // A null in either argument gives null; with both present the chooser's name is found.
    EXPECT_EQ(trq_gl_sys_getprocaddress(nullptr, "wglSwapIntervalEXT"), nullptr);
    EXPECT_EQ(trq_gl_sys_getprocaddress(box, nullptr), nullptr);
    EXPECT_NE(trq_gl_sys_getprocaddress(box, "wglChoosePixelFormatARB"), nullptr);
    object_free(box);
}

TEST_F(ContextView, KeyMouseAndWheelEventsFillTheirRecords)
{
    // Made without a window or a context: recording events needs neither.
    void *view = trq_object_new_imp(sym("trq_gl_context_view_sketch"), 0);
    ASSERT_NE(view, nullptr);
    // Method arguments are passed as pointer-sized words, so plain integers are cast to fit.
    const auto word = [](kiv_ptr_int v) { return reinterpret_cast<void *>(v); };
    // A point is packed in one word, y in the upper 32 bits and x in the lower, so this one reads
    // back as 105, 45.
    const kiv_ptr_int point = (kiv_ptr_int(45) << 32) | 105;
    const float deltas[2] = {0.5f, -1.5f};
    trq_object_method_imp(view, sym("handle_key"), 5, sym("key"), word(1), word(97), word(65), word(1 | 8 | 32));
    trq_object_method_imp(view, sym("handle_mouse"), 4, sym("mousedown"), word(1), word(point), word(2 | 16));
    trq_object_method_imp(view, sym("handle_mousewheel"), 6, sym("mousewheel"), word(0), word(point), word(4),
                          deltas);
    struct Case {
        const char *getter;
        kiv_symbol *event;
        std::vector<double> atoms;
    };
    // The modifier word is spread over separate atoms, and the key row keeps its 8 as 8 rather
    // than 1. The wheel row has the two deltas after its eight other atoms; 0.5 and -1.5 are exact
    // in float, so they compare equal as doubles.
    const Case cases[] = {
        {"get_key_info", sym("keydown"), {97, 65, 1, 1, 0, 0, 8, 0}},
        {"get_mouse_info", sym("mousedown"), {105, 45, 1, 0, 1, 0, 0, 1}},
        {"get_mousewheel_info", sym("mousewheel"), {105, 45, 0, 0, 0, 1, 0, 0, 0.5, -1.5}},
    };
    for (const Case &c : cases) {
        // The getter writes a pointer to a record into the caller's variable; the test only reads
        // through it and does not free it.
        glview_eventinfo *info = nullptr;
        EXPECT_EQ(trq_object_method_imp(view, sym(c.getter), 1, &info), nullptr) << c.getter;
        ASSERT_NE(info, nullptr) << c.getter;
        EXPECT_EQ(info->event, c.event) << c.getter;
        ASSERT_EQ(info->count, kiv_atom_long(c.atoms.size())) << c.getter;
        for (size_t i = 0; i < c.atoms.size(); i++)
            EXPECT_DOUBLE_EQ(trq_atom_getfloat(&info->atoms[i]), c.atoms[i]) << c.getter << " [" << i << "]";
    }
    EXPECT_EQ(trq_err(reinterpret_cast<kiv_ptr_int>(trq_object_method_imp(view, sym("get_key_info"), 0))),
              TRQ_ERR_INVALID_PTR);
    // Press and release both arrive as "key"; the second word decides, 1 giving "keydown" and 0
    // "keyup".
    trq_object_method_imp(view, sym("handle_key"), 5, sym("key"), word(0), word(97), word(65), word(0));
    glview_eventinfo *key = nullptr;
    trq_object_method_imp(view, sym("get_key_info"), 1, &key);
    EXPECT_EQ(key->event, sym("keyup"));
    trq_object_free(view);
}

TEST_F(ContextView, AViewFollowingAnotherLetsGoWhenThatOneCloses)
{
    WindowView leader, follower;
    ASSERT_NE(leader.view, nullptr);
    ASSERT_NE(follower.view, nullptr);
    // The follower refers to the leader by registered name, so the name has to be in place before
    // shared_context is set.
    ASSERT_EQ(trq_attr_setsym(leader.view, sym("name"), sym("leader")), 0);
    ASSERT_EQ(call(follower.view, "make_current"), 0);
    // Changing what a context shares with drops the existing one at once; the follower has no
    // record until make_current builds it again.
    ASSERT_EQ(trq_attr_setsym(follower.view, sym("shared_context"), sym("leader")), 0);
    EXPECT_EQ(record_of(follower.view), nullptr) << "destroyed, rebuilt on next use";
    ASSERT_EQ(call(follower.view, "make_current"), 0);
    ASSERT_EQ(call(leader.view, "make_current"), 0);
    EXPECT_EQ(trq_attr_getlong(leader.view, sym("shared")), 1);
    ASSERT_NE(record_of(follower.view), nullptr);

    // Closing the leader reaches its follower too: the follower's shared_context goes back to
    // "nothing" and its context is destroyed, so no context is left built on one that is gone.
    EXPECT_EQ(call(leader.view, "destroy"), 0);
    EXPECT_EQ(trq_attr_getsym(follower.view, sym("shared_context")), sym("nothing"));
    EXPECT_EQ(record_of(follower.view), nullptr);
    EXPECT_NE(record_of(trq_gl_root_view()), nullptr) << "the root stays";
}
