// The audio device bridge: the toolkit's callbacks reach the device object's
// plain functions with its argument, and a missing function is skipped.
#include <gtest/gtest.h>

#include "audio/audio_testing.h"

namespace {

// Keeps what one forwarded audio call delivered, so the test can compare it with what it passed
// in. The sizes start at -1, which the test never sends, so a field left unwritten cannot match by
// accident.
struct Heard {
    int audio = 0, lists = 0;
    void *user = nullptr;
    const float *const *in = nullptr;
    float *const *out = nullptr;
    int nin = -1, nout = -1, nsamples = -1;
};

void heard_audio(void *user, const float *const *in, int nin, float *const *out, int nout, int nsamples)
{
    auto *h = static_cast<Heard *>(user);
    h->audio++;
    h->user = user;
    h->in = in;
    h->nin = nin;
    h->out = out;
    h->nout = nout;
    h->nsamples = nsamples;
    // Lands in the test's c[3], so the callback needs at least two output channels of four
    // samples.
    out[1][3] = 0.5f; // the device's buffers themselves
}

void heard_list(void *user)
{
    static_cast<Heard *>(user)->lists++;
}

} // namespace

TEST(AudioDeviceBridge, ForwardsWithTheUserArgumentAndSkipsMissingFunctions)
{
    float a[8] = {}, b[8] = {}, c[8] = {};
    const float *in[1] = {a};
    float *out[2] = {b, c};
    // The four rows cover each pairing of present and missing, so neither function can depend on
    // the other.
    const struct Case {
        bool audio, list;
    } cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
    for (const Case &k : cases) {
        Heard h;
        // c outlives the loop pass, so an earlier pass's 0.5 has to be cleared.
        c[3] = 0;
        kiv_audio_test_wrapper_callback(k.audio ? heard_audio : nullptr, k.list ? heard_list : nullptr, &h, in, 1,
                                        out, 2, 8);
        EXPECT_EQ(h.audio, k.audio ? 1 : 0);
        EXPECT_EQ(h.lists, k.list ? 1 : 0);
        if (k.audio) {
            EXPECT_EQ(h.user, &h);
            EXPECT_EQ(h.in, in);
            EXPECT_EQ(h.nin, 1);
            EXPECT_EQ(h.out, out);
            EXPECT_EQ(h.nout, 2);
            EXPECT_EQ(h.nsamples, 8);
            EXPECT_EQ(c[3], 0.5f);
        }
    }
}
