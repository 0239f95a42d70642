// The audio device wrapper's start and stop, and its callbacks: with a fake
// device, an open device is only started, no device means nothing happens,
// and with no I/O callback the device gets silence.
#include <gtest/gtest.h>

#include <kiv/kiv_callforms.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "audio/audio_testing.h"
#include "kiv_test_env.h"

#include <vector>

namespace {

// Gives each test its own wrapper object, driven by messages while a fake device counts what
// reaches it. The tests create and free the device themselves; the fixture owns just the wrapper.
struct Fixture : ::testing::Test {
    void *w = nullptr;
    void SetUp() override
    {
        kivtest::ensure_kernel();
        w = object_new_typed(gensym("nobox"), gensym("jaudiowrapper"), 0, nullptr);
        ASSERT_NE(w, nullptr);
    }
    void TearDown() override
    {
        // Detaches before freeing, also for a test that a failed ASSERT ended before its own
        // detach.
        kiv_audio_test_wrapper_setdevice(w, nullptr);
        freeobject(w);
    }
    // Returns a snapshot: a copy taken earlier does not follow later starts and stops, so it must
    // be fetched again.
    kiv_audio_test_fakecounts counts(void *d)
    {
        kiv_audio_test_fakecounts c{};
        kiv_audio_test_fakedevice_counts(d, &c);
        return c;
    }
};

// The callback is a plain function with no captures, so it reports through these globals. The
// count is zeroed just before the callback is installed.
int g_calls = 0;
void *g_wrapper = nullptr;

void doubled(void *wrapper, const float *const *, int, float *const *out, int nout, int n)
{
    g_calls++;
    g_wrapper = wrapper;
    for (int c = 0; c < nout; c++)
        for (int i = 0; i < n; i++)
            out[c][i] = 0.25f;
}

} // namespace

using Wrapper = Fixture;

TEST_F(Wrapper, StartAndStopWithoutADeviceDoNothing)
{
    object_method(w, gensym("start"));
    object_method(w, gensym("stop"));
    SUCCEED();
}

TEST_F(Wrapper, StartOpensAClosedDeviceWithAllItsChannelsOnce)
{
    // The last argument 0 makes a device that begins closed, with 2 inputs and 4 outputs for the
    // open to pass on.
    void *d = kiv_audio_test_fakedevice_new(2, 4, 0);
    kiv_audio_test_wrapper_setdevice(w, d);
    object_method(w, gensym("start"));
    kiv_audio_test_fakecounts c = counts(d);
    EXPECT_EQ(c.opens, 1);
    EXPECT_EQ(c.openedins, 2);
    EXPECT_EQ(c.openedouts, 4);
    EXPECT_EQ(c.starts, 1);
    object_method(w, gensym("stop"));
    object_method(w, gensym("start"));
    // The counts add up over the device's life: the second start takes starts from 1 to 2 while
    // opens stays at 1.
    c = counts(d);
    EXPECT_EQ(c.opens, 1); // open already: only started
    EXPECT_EQ(c.starts, 2);
    EXPECT_EQ(c.stops, 1);
    object_method(w, gensym("stop"));
    // The wrapper lets go first, so it never holds a pointer to a freed device.
    kiv_audio_test_wrapper_setdevice(w, nullptr);
    kiv_audio_test_fakedevice_free(d);
}

TEST_F(Wrapper, AnOpenDeviceIsOnlyStarted)
{
    void *d = kiv_audio_test_fakedevice_new(0, 2, 1);
    kiv_audio_test_wrapper_setdevice(w, d);
    object_method(w, gensym("start"));
    EXPECT_EQ(counts(d).opens, 0);
    EXPECT_EQ(counts(d).starts, 1);
    object_method(w, gensym("stop"));
    kiv_audio_test_wrapper_setdevice(w, nullptr);
    kiv_audio_test_fakedevice_free(d);
}

TEST_F(Wrapper, WithoutAnIOCallbackTheDeviceGetsSilence)
{
    void *d = kiv_audio_test_fakedevice_new(1, 2, 1);
    kiv_audio_test_wrapper_setdevice(w, d);
    object_method(w, gensym("start"));
    std::vector<float> a(64), b(64);
    float *out[2] = {a.data(), b.data()};
    ASSERT_EQ(kiv_audio_test_fakedevice_run(d, 64, out), 0);
    EXPECT_EQ(a, std::vector<float>(64, 0.0f));
    EXPECT_EQ(b, std::vector<float>(64, 0.0f));
    // set while the device runs: the next block goes through it
    g_calls = 0;
    object_method(w, gensym("setiocallback"), reinterpret_cast<void *>(doubled));
    ASSERT_EQ(kiv_audio_test_fakedevice_run(d, 64, out), 0);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_wrapper, w);
    EXPECT_EQ(a, std::vector<float>(64, 0.25f));
    // Both buffers still hold 0.25 from the block before, so the zeros expected below must be
    // written by the next run.
    object_method(w, gensym("setiocallback"), nullptr);
    ASSERT_EQ(kiv_audio_test_fakedevice_run(d, 64, out), 0);
    EXPECT_EQ(b, std::vector<float>(64, 0.0f));
    object_method(w, gensym("sethardwarecallback"), nullptr);
    object_method(w, gensym("stop"));
    kiv_audio_test_wrapper_setdevice(w, nullptr);
    kiv_audio_test_fakedevice_free(d);
}
