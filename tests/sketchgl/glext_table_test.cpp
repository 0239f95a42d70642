// The extension table with fake drivers: its slots and their signatures, the
// lazy entry points' binding and failure, which table a call goes through,
// and two threads binding one slot of the default table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <latch>
#include <thread>
#include <utility>
#include <vector>

#include "sketchgl_test_util.h"

using namespace gltest;

namespace {

// ---- the generated table ----

template <class F>
struct result_of_slot;
// Takes the result type out of a function pointer type. The primary template has no definition, so
// a slot whose type is not a function pointer stops the build.
template <class R, class... P>
struct result_of_slot<R (*)(P...)> {
    using type = R;
};

// The counts overlap: a GLboolean result counts in valued as well as in boolean. With 1049 slots
// and 112 valued, 937 return nothing; of the 112, 22 are boolean and 90 are something else.
struct ResultCounts {
    int total = 0, valued = 0, boolean = 0;
};

// 0 for a slot returning nothing, 1 for GLboolean, 2 for any other result.
template <int S>
constexpr int result_kind()
{
    using R = typename result_of_slot<typename glext_fn<S>::type>::type;
    return std::is_void_v<R> ? 0 : std::is_same_v<R, GLboolean> ? 1 : 2;
}

template <int... N>
ResultCounts count_results(std::integer_sequence<int, N...>)
{
    // The pack expands to one element per slot number, so result_kind is instantiated for the
    // whole table and each slot must have a usable type.
    const int kinds[] = {result_kind<N>()...};
    ResultCounts c;
    for (int k : kinds) {
        c.total++;
        // The comparisons add 0 or 1: kind 1 raises both counts, kind 2 only valued.
        c.valued += k != 0;
        c.boolean += k == 1;
    }
    return c;
}

} // namespace

TEST(GlextTable, NamedSlotsAndRunBoundariesStandWhereTheListPutsThem)
{
    struct Case {
        int constant, slot;
        const char *name;
    };
    const Case cases[] = {
        {glext_slot::glBlendColor, 0, "glBlendColor"},
        {glext_slot::glTexImage3D, 35, "glTexImage3D"},
        {glext_slot::glTexSubImage3D, 36, "glTexSubImage3D"},
        {glext_slot::glActiveTextureARB, 148, "glActiveTextureARB"},
        {glext_slot::glAddSwapHintRectWIN, 953, "glAddSwapHintRectWIN"},
        {glext_slot::glBindFramebufferEXT, 954, "glBindFramebufferEXT"},
        {glext_slot::glBindRenderbufferEXT, 955, "glBindRenderbufferEXT"},
        {glext_slot::glCheckFramebufferStatusEXT, 956, "glCheckFramebufferStatusEXT"},
        {glext_slot::glDeleteFramebuffersEXT, 957, "glDeleteFramebuffersEXT"},
        {glext_slot::glDeleteRenderbuffersEXT, 958, "glDeleteRenderbuffersEXT"},
        {glext_slot::glFramebufferRenderbufferEXT, 959, "glFramebufferRenderbufferEXT"},
        {glext_slot::glFramebufferTexture2DEXT, 961, "glFramebufferTexture2DEXT"},
        {glext_slot::glGenFramebuffersEXT, 963, "glGenFramebuffersEXT"},
        {glext_slot::glGenRenderbuffersEXT, 964, "glGenRenderbuffersEXT"},
        {glext_slot::glRenderbufferStorageEXT, 970, "glRenderbufferStorageEXT"},
        {glext_slot::glDrawBuffersARB, 975, "glDrawBuffersARB"},
        {glext_slot::wglCreateBufferRegionARB, 976, "wglCreateBufferRegionARB"},
        {glext_slot::wglQueryFrameTrackingI3D, 1048, "wglQueryFrameTrackingI3D"},
    };
    for (const Case &c : cases) {
        // The generated constant is held against a number written out here, and the name is then
        // looked up by that number. An entry added to or dropped from the list would shift the
        // slots after it and fail at the next case.
        EXPECT_EQ(c.constant, c.slot) << c.name;
        ASSERT_NE(glext_slotname(c.slot), nullptr) << c.slot;
        EXPECT_STREQ(glext_slotname(c.slot), c.name);
    }
    // Valid slots run from 0 to GLEXT_NPROCS - 1, which is 1048; one step outside either end must
    // answer null and not read past the table.
    EXPECT_EQ(glext_slotname(-1), nullptr);
    EXPECT_EQ(glext_slotname(GLEXT_NPROCS), nullptr);
    EXPECT_EQ(glext_lazyentry(GLEXT_NPROCS), nullptr);
}

TEST(GlextTable, EntryPointsReturnValuesWhereTheirFunctionsDo)
{
    // The sequence runs from 0 to 1048. A wrong result type in the list shows up as a changed
    // count even when the slot is not named in this file.
    const ResultCounts c = count_results(std::make_integer_sequence<int, GLEXT_NPROCS>{});
    EXPECT_EQ(c.total, 1049);
    EXPECT_EQ(c.valued, 112);
    EXPECT_EQ(c.boolean, 22);
    // a few signatures as the slots' callers see them
    static_assert(std::is_same_v<glext_fn<glext_slot::glCheckFramebufferStatusEXT>::type, GLenum (*)(GLenum)>);
    // These are checked at compile time, so a wrong signature breaks the build and not the test
    // run.
    static_assert(std::is_same_v<glext_fn<glext_slot::glMapBuffer>::type, void *(*)(GLenum, GLenum)>);
    static_assert(std::is_same_v<glext_fn<glext_slot::wglGetExtensionsStringARB>::type, const char *(*)(HDC)>);
    static_assert(std::is_same_v<glext_fn<glext_slot::wglCreatePbufferARB>::type,
                                 HPBUFFERARB (*)(HDC, int, int, int, const int *)>);
}

TEST(GlextTable, EachSlotKnowsTheBlockThatOffersIt)
{
    // A block is either a GL version or an extension, and the tokens differ in prefix: the wgl
    // slot's block starts with WGL_, the others with GL_.
    const std::pair<int, const char *> cases[] = {
        {glext_slot::glBlendColor, "GL_VERSION_1_4"},
        {glext_slot::glTexImage3D, "GL_VERSION_1_2"},
        {glext_slot::glColorTable, "GL_ARB_imaging"},
        {glext_slot::glResetMinmax, "GL_ARB_imaging"},
        {glext_slot::glActiveTextureARB, "GL_ARB_multitexture"},
        {glext_slot::glBindProgramNV, "GL_NV_vertex_program"},
        {glext_slot::glAddSwapHintRectWIN, "GL_WIN_swap_hint"},
        {glext_slot::glBindFramebufferEXT, "GL_EXT_framebuffer_object"},
        {glext_slot::glDrawBuffersARB, "GL_ARB_draw_buffers"},
        {glext_slot::wglSwapIntervalEXT, "WGL_EXT_swap_control"},
    };
    for (const auto &[slot, block] : cases)
        EXPECT_STREQ(glext_slotblock(slot), block) << glext_slotname(slot);
}

TEST(GlextTable, TheDefaultTableStartsWithEveryLazyEntryPoint)
{
    // slots no test binds in the default table
    for (int slot : {0, glext_slot::glTexImage3D, glext_slot::glDrawBuffersARB, 1048}) {
        EXPECT_TRUE(unbound(&glext_default_proctable, slot)) << glext_slotname(slot);
        EXPECT_NE(glext_lazyentry(slot), nullptr);
    }
    // An entry point receives only the GL function's own arguments, so it must stand for a single
    // slot to know what to bind. unbound() also relies on each slot having its own entry.
    std::vector<void *> entries;
    for (int i = 0; i < GLEXT_NPROCS; i++)
        entries.push_back(glext_lazyentry(i));
    // std::unique drops only equal neighbours, so the addresses are sorted first; if nothing is
    // dropped, it returns the end.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(std::unique(entries.begin(), entries.end()), entries.end()) << "two slots share an entry point";
}

// ---- missing and bound names, through a record's table ----

class GlextRecord : public ::testing::Test {
protected:
    // Only the context is set up here. The tests make their own records and choose the engine's
    // current one, as they need different numbers of them.
    void SetUp() override
    {
        kivtest::ensure_kernel();
        ASSERT_TRUE(ctx.ok()) << "no EGL context on the surfaceless display";
        ASSERT_TRUE(ctx.make_current());
    }
    void TearDown() override { Context::release(); }
    Context ctx;
};

TEST_F(GlextRecord, MissingNamesAnswerZeroPostEveryTimeAndStayUnbound)
{
    // The order of these three matters on the way out: the fake lookup is removed first, then the
    // engine's current record is cleared, and only then is the table freed.
    Record a(ctx.get());
    CurrentRecord current(&a.rec);
    FakeLookup fake; // a driver that offers nothing
    struct Case {
        int slot;
        // Each call turns its result into text, so slots with different result types fit one loop;
        // the void call returns a fixed word.
        std::function<std::string()> call;
        const char *answer;
    };
    const Case cases[] = {
        {glext_slot::glCheckFramebufferStatusEXT,
         [] { return std::to_string(glext_proc<glext_slot::glCheckFramebufferStatusEXT>()(0x8D40)); }, "0"},
        {glext_slot::glIsFramebufferEXT,
         [] { return glext_proc<glext_slot::glIsFramebufferEXT>()(1) == GL_FALSE ? "false" : "true"; }, "false"},
        {glext_slot::wglGetExtensionsStringARB,
         [] { return glext_proc<glext_slot::wglGetExtensionsStringARB>()(nullptr) ? "text" : "null"; }, "null"},
        {glext_slot::glBindFramebufferEXT,
         [] {
             glext_proc<glext_slot::glBindFramebufferEXT>()(0x8D40, 1);
             return "nothing";
         },
         "nothing"},
    };
    for (const Case &c : cases) {
        const char *name = glext_slotname(c.slot);
        kivtest::ConsoleMark mark;
        // The driver's counter runs on through all the cases, so each case looks at the difference
        // from here.
        const int asked = fake.driver.asked;
        EXPECT_EQ(c.call(), c.answer) << name;
        EXPECT_EQ(c.call(), c.answer) << name;
        EXPECT_EQ(mark.count(kMissing), 2) << name;
        EXPECT_EQ(mark.lines(), std::vector<std::string>(2, kMissing)) << name;
        EXPECT_EQ(fake.driver.asked - asked, 2) << name << ": a failed lookup is asked again";
        // A failed call must store nothing: neither in the record's table, which the call went
        // through, nor in the default one.
        EXPECT_TRUE(unbound(a.table(), c.slot)) << name;
        EXPECT_TRUE(unbound(&glext_default_proctable, c.slot)) << name;
    }
}

namespace {

struct Seen {
    // Arguments of all types are kept as double so that one vector can hold them. The values used
    // convert exactly; the largest integer, 2 to the 40th, is well below the 2 to the 53rd where
    // double starts to skip integers.
    std::vector<double> args;
    int calls = 0;
};
Seen g_seen;

GLenum APIENTRY fake_check_status(GLenum target)
{
    g_seen.calls++;
    g_seen.args = {double(target)};
    // Not zero, so it cannot be mistaken for the answer of a missing function.
    return 0x8CD5;
}

// Twelve floats in a row: the caller passes a different value for each, so a dropped or swapped
// argument shows.
void APIENTRY fake_texcoord_colour_normal_vertex(GLfloat s, GLfloat t, GLfloat r, GLfloat g, GLfloat b, GLfloat a,
                                                 GLfloat nx, GLfloat ny, GLfloat nz, GLfloat x, GLfloat y, GLfloat z)
{
    g_seen.calls++;
    g_seen.args = {s, t, r, g, b, a, nx, ny, nz, x, y, z};
}

// Mixes an integer with doubles. The caller's -1e300 is outside float's range, so a narrowing on
// the way would be seen.
void APIENTRY fake_multitexcoord4d(GLenum target, GLdouble s, GLdouble t, GLdouble r, GLdouble q)
{
    g_seen.calls++;
    g_seen.args = {double(target), s, t, r, q};
}

// Takes and returns 64-bit values. With a target of 2 to the 40th, a divisor of 2 and a remainder
// of 1 the answer is 2 to the 40th plus 3, which a cut to 32 bits would reduce to 3.
INT64 APIENTRY fake_swap_msc(HDC dc, INT64 target, INT64 divisor, INT64 remainder)
{
    g_seen.calls++;
    g_seen.args = {double(reinterpret_cast<std::uintptr_t>(dc)), double(target), double(divisor), double(remainder)};
    return target + divisor + remainder;
}

// The lookup deals in void pointers, so the typed fakes are converted here, both for the offers
// and for comparing slots.
template <class F>
void *address(F f)
{
    return reinterpret_cast<void *>(f);
}

} // namespace

TEST_F(GlextRecord, AFoundNameIsBoundInTheCurrentTableAndCalledWithTheArgumentsUnchanged)
{
    Record a(ctx.get());
    CurrentRecord current(&a.rec);
    FakeLookup fake({{"glCheckFramebufferStatusEXT", address(&fake_check_status)},
                     {"glTexCoord2fColor4fNormal3fVertex3fSUN", address(&fake_texcoord_colour_normal_vertex)},
                     {"glMultiTexCoord4dARB", address(&fake_multitexcoord4d)},
                     {"wglSwapBuffersMscOML", address(&fake_swap_msc)}});
    struct Case {
        int slot;
        void *fn;
        std::function<double()> call;
        double answer;
        std::vector<double> args;
    };
    const Case cases[] = {
        {glext_slot::glCheckFramebufferStatusEXT, address(&fake_check_status),
         [] { return double(glext_proc<glext_slot::glCheckFramebufferStatusEXT>()(0x8D40)); }, double(0x8CD5),
         {double(0x8D40)}},
        {glext_slot::glTexCoord2fColor4fNormal3fVertex3fSUN, address(&fake_texcoord_colour_normal_vertex),
         [] {
             glext_proc<glext_slot::glTexCoord2fColor4fNormal3fVertex3fSUN>()(1.5f, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
                                                                             -12.25f);
             return 0.0;
         },
         0, {1.5, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -12.25}},
        {glext_slot::glMultiTexCoord4dARB, address(&fake_multitexcoord4d),
         [] {
             glext_proc<glext_slot::glMultiTexCoord4dARB>()(GL_TEXTURE0 + 3, 0.125, -1e300, 3, 4);
             return 0.0;
         },
         0, {double(GL_TEXTURE0 + 3), 0.125, -1e300, 3, 4}},
        {glext_slot::wglSwapBuffersMscOML, address(&fake_swap_msc),
         [] {
             // The handle is just the number 64 in pointer form; the fake turns it back into a
             // number and never follows it.
             return double(glext_proc<glext_slot::wglSwapBuffersMscOML>()(reinterpret_cast<HDC>(std::uintptr_t(64)),
                                                                         INT64(1) << 40, 2, 1));
         },
         double((INT64(1) << 40) + 3), {64, double(INT64(1) << 40), 2, 1}},
    };
    kivtest::ConsoleMark mark;
    for (const Case &c : cases) {
        const char *name = glext_slotname(c.slot);
        const int asked = fake.driver.asked;
        // Cleared once per case, before the first of the two calls, so the call count below must
        // come to 2.
        g_seen = {};
        EXPECT_EQ(c.call(), c.answer) << name;
        EXPECT_EQ(g_seen.args, c.args) << name;
        // The slot holds the function itself, no longer the lazy entry point.
        EXPECT_EQ(slot_value(a.table(), c.slot), c.fn) << name;
        EXPECT_TRUE(unbound(&glext_default_proctable, c.slot)) << name;
        // from now on the call goes straight to the function
        EXPECT_EQ(c.call(), c.answer) << name;
        EXPECT_EQ(g_seen.calls, 2) << name;
        // Two calls but one lookup: the second call found the slot already bound.
        EXPECT_EQ(fake.driver.asked - asked, 1) << name;
    }
    EXPECT_TRUE(mark.lines().empty()) << mark.lines()[0];
}

GLboolean APIENTRY fake_is_renderbuffer(GLuint name)
{
    // True for 7 only, so calling with 7 through one record and 8 through the other also shows
    // that the argument arrives.
    return name == 7 ? GL_TRUE : GL_FALSE;
}

TEST_F(GlextRecord, BindingInOneRecordsTableLeavesAnotherRecordsSlotUnbound)
{
    Record a(ctx.get()), b(ctx.get());
    FakeLookup fake({{"glIsRenderbufferEXT", address(&fake_is_renderbuffer)}});
    const int slot = glext_slot::glIsRenderbufferEXT;
    {
        // The scope ends a's turn as current record before b is made current below; CurrentRecord
        // leaves none current when it goes.
        CurrentRecord current(&a.rec);
        EXPECT_EQ(glext_proc<glext_slot::glIsRenderbufferEXT>()(7), GL_TRUE);
    }
    EXPECT_EQ(slot_value(a.table(), slot), address(&fake_is_renderbuffer));
    EXPECT_TRUE(unbound(b.table(), slot));
    EXPECT_TRUE(unbound(&glext_default_proctable, slot));
    // b binds its own on its first call
    CurrentRecord current(&b.rec);
    EXPECT_EQ(glext_proc<glext_slot::glIsRenderbufferEXT>()(8), GL_FALSE);
    EXPECT_EQ(slot_value(b.table(), slot), address(&fake_is_renderbuffer));
    // One lookup per table: a's binding does not spare b its own.
    EXPECT_EQ(fake.driver.asked, 2);
}

TEST_F(GlextRecord, TheCurrentRecordsTableServesOnlyWhileItsContextIsTheThreadsCurrentOne)
{
    Context other;
    ASSERT_TRUE(other.ok());
    // The second record has a null table pointer. The third has a table but no native context, so
    // it can match no current context.
    Record withtable(ctx.get()), notable(ctx.get(), false), deleted(nullptr);
    struct Case {
        const char *what;
        glcontext *engine_current;
        const Context *egl_current;
        glext_proctable *expected;
    };
    const Case cases[] = {
        {"the record's context is current", &withtable.rec, &ctx, withtable.table()},
        {"another context made current outside the engine", &withtable.rec, &other, &glext_default_proctable},
        {"no context current on the thread", &withtable.rec, nullptr, &glext_default_proctable},
        {"a record without a table", &notable.rec, &ctx, &glext_default_proctable},
        {"a record whose context was deleted", &deleted.rec, &ctx, &glext_default_proctable},
        {"no record current", nullptr, &ctx, &glext_default_proctable},
    };
    for (const Case &c : cases) {
        // The record is set first and the context afterwards, so a case can pair a record with a
        // context that is not its own. At the end of each pass the destructor puts back the
        // context it found.
        CurrentRecord current(c.engine_current);
        if (c.egl_current)
            ASSERT_TRUE(c.egl_current->make_current()) << c.what;
        else
            Context::release();
        // Compares table addresses, not contents, since an unused copy and the default table can
        // hold the same entries.
        EXPECT_EQ(glext_getproctable(), c.expected) << c.what;
    }
}

// ---- the default table ----

void APIENTRY fake_generate_mipmap(GLenum) {}

TEST(GlextDefault, ANameBoundWhileNoRecordIsCurrentIsInheritedByRecordsMadeAfterwards)
{
    kivtest::ensure_kernel();
    const int slot = glext_slot::glGenerateMipmapEXT;
    // A binding in the default table outlasts the test, so this slot must be one that no earlier
    // test binds there.
    ASSERT_TRUE(unbound(&glext_default_proctable, slot)) << "bound in the default table by an earlier test";
    glcontext_setcurrent(nullptr);
    // Made before the binding, to show that a record copies the default table once and does not
    // follow later changes.
    Record before(nullptr);
    FakeLookup fake({{"glGenerateMipmapEXT", address(&fake_generate_mipmap)}});
    // With no record current the call goes through the default table, and the fake lookup answers
    // without needing a context.
    glext_proc<glext_slot::glGenerateMipmapEXT>()(GL_TEXTURE_2D);
    EXPECT_EQ(slot_value(&glext_default_proctable, slot), address(&fake_generate_mipmap));
    Record after(nullptr);
    EXPECT_EQ(slot_value(after.table(), slot), address(&fake_generate_mipmap));
    EXPECT_TRUE(unbound(before.table(), slot));
    // every other slot of the new table is as the default table has it
    for (int i = 0; i < GLEXT_NPROCS; i++)
        ASSERT_EQ(slot_value(after.table(), i), slot_value(&glext_default_proctable, i)) << glext_slotname(i);
}

namespace {

// Atomic because both threads may be inside the fake at the same time.
std::atomic<int> g_fence_calls{0};

GLboolean APIENTRY fake_is_fence(GLuint fence)
{
    g_fence_calls++;
    return fence == 3 ? GL_TRUE : GL_FALSE;
}

} // namespace

TEST(GlextDefault, TwoThreadsCallingOneUnboundSlotAtOnceStoreOneAddress)
{
    kivtest::ensure_kernel();
    const int slot = glext_slot::glIsFenceNV;
    ASSERT_TRUE(unbound(&glext_default_proctable, slot)) << "bound in the default table by an earlier test";
    glcontext_setcurrent(nullptr);
    FakeLookup fake({{"glIsFenceNV", address(&fake_is_fence)}});
    // Each thread waits until the other has arrived, so the two first calls start as close
    // together as possible.
    std::latch start(2);
    GLboolean answers[2] = {GL_FALSE, GL_FALSE};
    auto caller = [&](int i) {
        start.arrive_and_wait();
        // Each thread writes only its own element, and the answers are read after both joins, so
        // the array needs no lock.
        answers[i] = glext_proc<glext_slot::glIsFenceNV>()(3);
    };
    // New threads start with no EGL context current, so both calls use the default table.
    std::thread t0(caller, 0), t1(caller, 1);
    t0.join();
    t1.join();
    EXPECT_EQ(answers[0], GL_TRUE);
    EXPECT_EQ(answers[1], GL_TRUE);
    // Whichever thread binds the slot, neither call may be lost: each must reach the function
    // once.
    EXPECT_EQ(g_fence_calls, 2);
    EXPECT_EQ(slot_value(&glext_default_proctable, slot), address(&fake_is_fence));
    // One lookup if the second thread finds the slot already bound, two if both enter the lazy
    // entry point before either has stored. Both outcomes are allowed, as the address stored is
    // the same.
    EXPECT_GE(fake.driver.asked, 1);
    EXPECT_LE(fake.driver.asked, 2);
}
