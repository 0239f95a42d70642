// The sound-file object by direct calls: the raw format's bytes, opening by
// folder and from a path id, frames read and written, AIFF instrument and
// markers, and playback.
#include "sndfile_test_util.h"

#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "audio/audio_classes.h"
#include "audio/audio_testing.h"
#include "files/file_replace.h"
#include "kiv_test_console.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace {

using namespace sndtest;

// Looks up the method for a selector and calls it through a function type built from the arguments
// as written. Nothing converts them to the method's own parameter types, so callers spell these
// out, as in char(0), double(NAN) or a cast to const float pointer. A missing method fails the
// test and gives -99, which differs from the 0 and -1 the tests expect.
template <class... A> intptr_t call(void *x, const char *sel, A... a)
{
    auto m = reinterpret_cast<void *(*)(void *, A...)>(object_method_direct_getmethod(x, gensym(sel)));
    EXPECT_NE(m, nullptr) << sel;
    return m ? intptr_t(m(x, a...)) : -99;
}

// Owns one sound-file object for the length of a test. The kernel and the class are set up before
// the object is created, and initclass has to answer 0 for each Obj, not just the first.
struct Obj {
    void *x;
    Obj()
    {
        kivtest::ensure_kernel();
        EXPECT_EQ(jsoundfile_initclass(), 0);
        x = object_new(nullptr, gensym("jsoundfile"));
    }
    ~Obj() { freeobject(static_cast<kiv_object *>(x)); }
    intptr_t open(short path, const std::string &name, int channels = -1, int block = 0)
    {
        return call(x, "open", path, name.c_str(), channels, block);
    }
    intptr_t get(const char *sel) { return call(x, sel); }
};

// Lays out 32-bit words with the high byte first, whatever the host's byte order: 0x7FFFFFFF
// becomes 7F FF FF FF.
Bytes be(std::initializer_list<uint32_t> words)
{
    Bytes b;
    for (uint32_t w : words)
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(static_cast<unsigned char>(w >> s));
    return b;
}

// Folders have negative path ids: a file of one is opened by full name.
short folder_id(const Folder &f) { return f.id() < 0 ? f.id() : short(-f.id()); }

TEST(RawFormat, WriterVectors)
{
    // Samples sit at the top of 32 bits, so a 16-bit write keeps the upper two bytes: 0x7FFF0000
    // gives 7F FF. Three frames of two interleaved channels make 3 * 2 * 2 = 12 bytes.
    const kiv_int32 left[3] = {0x7FFF0000, 0x7FFF0000, 0x7FFF0000};
    const kiv_int32 right[3] = {kiv_int32(0x80000000), kiv_int32(0x80000000), kiv_int32(0x80000000)};
    const kiv_int32 *both[3] = {left, right, nullptr};
    unsigned char out[64] = {};
    ASSERT_EQ(kiv_audio_test_raw_write(16, 0, 2, both, 3, out, sizeof out), 12);
    EXPECT_EQ(Bytes(out, out + 12), Bytes({0x7F, 0xFF, 0x80, 0x00, 0x7F, 0xFF, 0x80, 0x00, 0x7F, 0xFF, 0x80, 0x00}));

    // Float samples travel as their bit pattern in an integer slot. They must not be scaled or
    // clamped on the way: 1.0f is 0x3F800000 and comes out as 3F 80 00 00.
    float one = 1.0f;
    kiv_int32 bits;
    std::memcpy(&bits, &one, sizeof bits);
    const kiv_int32 *f[2] = {&bits, nullptr};
    ASSERT_EQ(kiv_audio_test_raw_write(32, 1, 1, f, 1, out, sizeof out), 4);
    EXPECT_EQ(Bytes(out, out + 4), Bytes({0x3F, 0x80, 0x00, 0x00}));

    const kiv_int32 *silent[3] = {left, nullptr, nullptr}; // the null second channel is silence
    ASSERT_EQ(kiv_audio_test_raw_write(24, 0, 2, silent, 1, out, sizeof out), 6);
    EXPECT_EQ(Bytes(out, out + 6), Bytes({0x7F, 0xFF, 0x00, 0x00, 0x00, 0x00}));

    const struct {
        int bits;
        bool writer;
    } depths[] = {{8, true}, {16, true}, {24, true}, {32, true}, {0, false}, {12, false}};
    // The sign of the result is what counts here: a depth with a writer gives 0 or more, the
    // others a negative number.
    for (const auto &d : depths)
        EXPECT_EQ(kiv_audio_test_raw_write(d.bits, 0, 1, both, 1, out, sizeof out) >= 0, d.writer) << d.bits;
}

TEST(RawFormat, ReaderVectors)
{
    const Bytes file = be({1, 2, 3, 4});
    kiv_int32 a[8], b[8];
    kiv_int32 *dest[2] = {a, b};
    // With -1 as the third argument the reading reports the defaults and 0 frames, though 16 bytes
    // are there. The 7s put in beforehand show that the eight zeros were really written.
    kiv_audio_test_reading fresh{};
    std::fill(a, a + 8, 7);
    std::fill(b, b + 8, 7);
    ASSERT_EQ(kiv_audio_test_raw_read(file.data(), kiv_atom_long(file.size()), -1, 0, 8, 0, dest, &fresh), 0);
    EXPECT_EQ(fresh.rate, 44100);
    EXPECT_EQ(fresh.channels, 1);
    EXPECT_EQ(fresh.bits, 32);
    EXPECT_EQ(fresh.frames, 0);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(a[i], 0);

    // Eight frames are asked of a four-frame file: the first four are its words, the rest is
    // filled with zeros.
    ASSERT_EQ(kiv_audio_test_raw_read(file.data(), 16, 4, 0, 8, 0, dest, nullptr), 0);
    const kiv_int32 want[8] = {1, 2, 3, 4, 0, 0, 0, 0};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(a[i], want[i]) << i;
    // Starting at frame 2, two frames are the third and fourth words.
    ASSERT_EQ(kiv_audio_test_raw_read(file.data(), 16, 4, 2, 2, 0, dest, nullptr), 0);
    EXPECT_EQ(a[0], 3);
    EXPECT_EQ(a[1], 4);
}

TEST(SoundFileObject, Opening)
{
    Folder folder;
    Obj o;
    EXPECT_EQ(uint32_t(o.get("getformat")), fourcc("FLAC"));
    // 40 bytes read as 32-bit mono make 40 / 4 = 10 frames, the length expected below.
    folder.write("noise.bin", Bytes(40, 0x11));
    ASSERT_EQ(o.open(0, folder.full("noise.bin")), 0);
    EXPECT_EQ(uint32_t(o.get("getformat")), fourcc("DATA"));
    EXPECT_EQ(o.get("getchannelcount"), 1);
    EXPECT_EQ(o.get("getsr"), 44100);
    EXPECT_EQ(o.get("getlength"), 10);
    EXPECT_EQ(o.get("getbitspersample"), 32);

    folder.write("noise.xyz", Bytes(40, 0x11));
    // A refused open must also clear what the good open before it had set, so each getter answers
    // 0 and not the old 44100 or 10.
    EXPECT_EQ(o.open(folder_id(folder), "noise.xyz"), -1);
    const char *getters[] = {"getsr", "getchannelcount", "getlength", "getbitspersample", "getisfloatdata"};
    for (const char *g : getters)
        EXPECT_EQ(o.get(g), 0) << g;
    EXPECT_NE(o.open(folder.id(), "missing.wav"), 0);
    for (const char *g : getters)
        EXPECT_EQ(o.get(g), 0) << g;

    // refused sizes and counts write and answer nothing
    ASSERT_EQ(o.open(0, folder.full("noise.bin")), 0);
    // The 9s are a marker: a frame count of -1 or a start of -5 must leave the whole buffer alone,
    // not even zero it.
    float dest[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    call(o.x, "readfloats", dest, 0, -1, 1);
    call(o.x, "readfloats", dest, -5, 2, 1);
    for (float f : dest)
        EXPECT_EQ(f, 9.0f);
    EXPECT_EQ(call(o.x, "writefloats", static_cast<const float *>(dest), 2, -2, 16, char(0)), -1);
}


TEST(SoundFileObject, RawClampTableAndRates)
{
    Folder folder;
    Obj o;
    call(o.x, "format", fourcc("DATA"));
    ASSERT_EQ(o.open(folder_id(folder), "c.raw"), -1); // not there yet: no reader, the name is kept
    // Full scale is symmetric: 1.0 gives 0x7FFFFFFF and -1.0 gives 0x80000001, not 0x80000000. 2.0
    // is held at the top value, and NAN ends at the bottom one, not at zero.
    const float src[5] = {1.0f, 2.0f, -1.0f, NAN, 0.0f};
    ASSERT_EQ(call(o.x, "writefloats", src, 5, 1, 32, char(0)), 0);
    const Bytes got = folder.read("c.raw");
    EXPECT_EQ(got, be({0x7FFFFFFF, 0x7FFFFFFF, 0x80000001, 0x80000001, 0}));

    // The rate becomes an integer: NAN turns into 0, a huge value stops at INT32_MAX, and 48000.7
    // loses its fraction instead of rounding up.
    EXPECT_EQ(call(o.x, "sr", double(NAN)), 0);
    EXPECT_EQ(call(o.x, "sr", 1e300), INT32_MAX);
    EXPECT_EQ(call(o.x, "sr", 48000.7), 48000);
}

TEST(SoundFileObject, MixdownAndRoundTrips)
{
    Folder folder;
    Obj o;
    call(o.x, "sr", 44100.0);
    call(o.x, "format", fourcc("WAVE"));
    ASSERT_EQ(o.open(folder_id(folder), "st.wav"), -1);
    // Two interleaved frames, left 1 and right 0. Read back as one channel they are averaged, (1 +
    // 0) / 2 = 0.5, not summed or cut to the left channel.
    const float st[4] = {1.0f, 0.0f, 1.0f, 0.0f};
    ASSERT_EQ(call(o.x, "writefloats", st, 2, 2, 32, char(0)), 0);
    ASSERT_EQ(o.open(folder_id(folder), "st.wav"), 0);
    float mono[2] = {};
    call(o.x, "readfloats", mono, 0, 2, 1);
    EXPECT_FLOAT_EQ(mono[0], 0.5f);

    const struct {
        const char *format, *name;
        int bits;
        char floatflag;
        double tolerance;
    } rows[] = {
        {"WAVE", "w32.wav", 32, 0, 1e-6},  {"WAVE", "w32f.wav", 32, 1, 1e-6}, {"AIFF", "a24.aif", 24, 0, 1e-5},
        {"AIFF", "a24f.aif", 24, 1, 1e-5}, {"FLAC", "f24.flac", 24, 0, 1e-5},
    };
    const int frames = 441;
    // Ten whole periods of 1000 Hz at half scale, well away from the clamp.
    std::vector<float> sine(frames);
    for (int i = 0; i < frames; i++)
        sine[size_t(i)] = float(0.5 * std::sin(2 * M_PI * 1000 * i / 44100.0));
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        // Set again for each row, since a successful open can change the object's format. The open
        // that follows fails because the file does not exist yet, but it names the target of the
        // write.
        call(o.x, "format", fourcc(r.format));
        ASSERT_EQ(o.open(folder_id(folder), r.name), -1);
        ASSERT_EQ(call(o.x, "writefloats", static_cast<const float *>(sine.data()), frames, 1, r.bits, r.floatflag), 0);
        // A second reader checks the file, so matching mistakes in the object's own writer and
        // reader cannot cancel out.
        kiv_audio_test_reading theirs{};
        ASSERT_EQ(kiv_audio_test_toolkit_read(folder.full(r.name).c_str(), &theirs), 0);
        EXPECT_EQ(theirs.frames, frames);
        EXPECT_EQ(theirs.bits, r.bits);
        ASSERT_EQ(o.open(folder_id(folder), r.name), 0);
        std::vector<float> back(frames);
        call(o.x, "readfloats", back.data(), 0, frames, 1);
        for (int i = 0; i < frames; i++)
            ASSERT_NEAR(back[size_t(i)], sine[size_t(i)], r.tolerance) << i;
        // a mono file read with 2 channels fills both
        std::vector<float> two(size_t(frames) * 2);
        // The result is interleaved: entries 20 and 21 are the two channels of frame 10.
        call(o.x, "readfloats", two.data(), 0, frames, 2);
        EXPECT_EQ(two[20], two[21]);
    }

    // failed writes leave the old file byte for byte
    const Bytes before = folder.read("w32.wav");
    call(o.x, "format", fourcc("WAVE"));
    ASSERT_EQ(o.open(folder_id(folder), "w32.wav"), 0);
    // Makes the next replacement fail at its write step, so it is armed right before the call it
    // is meant for.
    file_replace_test_fail_next(KIV_REPLACE_WRITE);
    EXPECT_EQ(call(o.x, "writefloats", st, 2, 2, 16, char(0)), -1);
    EXPECT_TRUE(kivtest::console_has("not enough memory for file"));
    EXPECT_EQ(folder.read("w32.wav"), before);
    // The current name is still w32.wav, so a format that does not fit it is refused, with a
    // different message from the failure above.
    call(o.x, "format", fourcc("AIFF"));
    EXPECT_EQ(call(o.x, "writefloats", st, 2, 2, 32, char(0)), -1);
    EXPECT_TRUE(kivtest::console_has("bogus format specified"));
    EXPECT_EQ(folder.read("w32.wav"), before);
}

TEST(SoundFileObject, Playback)
{
    Folder folder;
    Obj o;
    double a[600], b[600];
    double *outs[2] = {a, b};
    // With no file open, playing must still write zeros over the 5s; leaving the buffers alone
    // would be heard as noise.
    std::fill(a, a + 600, 5.0);
    call(o.x, "playsamples", 2, 64, outs);
    EXPECT_EQ(a[0], 0.0);
    EXPECT_EQ(b[63], 0.0);

    // a 2-second ramp at 1000 Hz
    const int frames = 2000;
    std::vector<float> ramp(frames);
    for (int i = 0; i < frames; i++)
        ramp[size_t(i)] = float(i) / frames;
    // At 1000 Hz a block of 100 samples is 0.1 seconds and a twentieth of the 2000-frame file,
    // which keeps the positions below easy to work out.
    call(o.x, "sr", 1000.0);
    call(o.x, "format", fourcc("WAVE"));
    ASSERT_EQ(o.open(folder_id(folder), "ramp.wav"), -1);
    ASSERT_EQ(call(o.x, "writefloats", static_cast<const float *>(ramp.data()), frames, 1, 32, char(0)), 0);
    ASSERT_EQ(o.open(folder_id(folder), "ramp.wav", 2, 512), 0);
    // Starts as a number, so the NaN must come from the object: before playback there is no
    // position.
    double pos = 0;
    call(o.x, "getposition", &pos);
    EXPECT_TRUE(std::isnan(pos));
    const double rate = 1000.0;
    call(o.x, "preparetoplay", 100, &rate);
    static std::atomic<int> runouts{0};
    runouts = 0;
    // The plus sign turns the lambda into a plain function pointer, which is what the method
    // receives. Such a lambda cannot capture, hence the static counter.
    call(o.x, "setcallback", static_cast<void *>(nullptr), +[](void *) { runouts++; });
    call(o.x, "start");
    // Collects 10 * 100 = 1000 of 2000 frames, so the position, a fraction of the file, is 0.5.
    // Neighbours must differ by 1 / 2000 = 0.0005 within 0.0001: a repeated frame would give 0 and
    // a skipped one 0.001, and both fail.
    std::vector<double> got;
    for (int k = 0; k < 10; k++) {
        call(o.x, "playsamples", 2, 100, outs);
        got.insert(got.end(), a, a + 100);
    }
    call(o.x, "getposition", &pos);
    EXPECT_NEAR(pos, 0.5, 0.01);
    // 100 does not divide 512: the output stays continuous across the wrap
    for (size_t i = 1; i < got.size(); i++)
        ASSERT_NEAR(got[i] - got[i - 1], 1.0 / frames, 1e-4) << i;
    // Brings the total to 2500 frames, 500 past the end. The callback must run once for the
    // run-out, not again for each block after it.
    for (int k = 0; k < 15; k++)
        call(o.x, "playsamples", 2, 100, outs);
    EXPECT_EQ(runouts.load(), 1);
    // A new start plays from the beginning and arms the callback again, so another 2500 frames add
    // exactly one.
    call(o.x, "start");
    for (int k = 0; k < 25; k++)
        call(o.x, "playsamples", 2, 100, outs);
    EXPECT_EQ(runouts.load(), 2);

    // speed: -1 ignored, 2 twice as fast
    const double minus = -1, two = 2;
    // The speed is passed by address. After the ignored -1, 500 frames still move the position by
    // 500 / 2000 = 0.25.
    call(o.x, "speed", &minus);
    call(o.x, "start");
    for (int k = 0; k < 5; k++)
        call(o.x, "playsamples", 2, 100, outs);
    call(o.x, "getposition", &pos);
    EXPECT_NEAR(pos, 0.25, 0.01);
    // Takes effect without a new start: 500 output samples now use up 1000 frames, and 0.25 + 0.5
    // = 0.75.
    call(o.x, "speed", &two);
    for (int k = 0; k < 5; k++)
        call(o.x, "playsamples", 2, 100, outs);
    call(o.x, "getposition", &pos);
    EXPECT_NEAR(pos, 0.75, 0.02);
}

TEST(SoundFileObject, OpenAndCloseWhilePlaying)
{
    Folder folder;
    Obj o;
    std::vector<float> ramp(4000, 0.25f);
    call(o.x, "format", fourcc("WAVE"));
    call(o.x, "sr", 44100.0);
    ASSERT_EQ(o.open(folder_id(folder), "p.wav"), -1);
    ASSERT_EQ(call(o.x, "writefloats", static_cast<const float *>(ramp.data()), 4000, 1, 16, char(0)), 0);
    std::atomic<bool> done{false};
    // Stands in for the audio thread and plays without pause while the main thread opens, starts
    // and closes the same object. No sample is checked: the test passes when both threads get
    // through to the end.
    std::thread audio([&] {
        double a[64], b[64];
        double *outs[2] = {a, b};
        while (!done)
            call(o.x, "playsamples", 2, 64, outs);
    });
    const double rate = 44100;
    for (int k = 0; k < 200; k++) {
        o.open(folder_id(folder), "p.wav", 2, 512);
        call(o.x, "preparetoplay", 64, &rate);
        call(o.x, "start");
        // Closes on every third pass; on the others the next open replaces a file that is still
        // playing.
        if (k % 3 == 0)
            call(o.x, "close");
    }
    // The thread uses o and done by reference, so it has to be stopped and joined before they go
    // out of scope.
    done = true;
    audio.join();
}

// A 16-bit mono AIFF of 8 frames with markers 1 (frame 2) and 2 (frame 6)
// and an instrument whose sustain loop runs from marker 1 to 2; the marker
// block claims `count` markers.
Bytes aiff_with_loop(uint16_t count)
{
    Bytes body = {'A', 'I', 'F', 'F'};
    auto put = [&](std::initializer_list<int> v) {
        for (int b : v)
            body.push_back(static_cast<unsigned char>(b));
    };
    put({'C', 'O', 'M', 'M', 0, 0, 0, 18, 0, 1, 0, 0, 0, 8, 0, 16, 0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0});
    // The chunk size stays 18, two bytes of count and two markers of eight bytes, whatever count
    // says. With 500 the count bytes are 1 and 244, and the chunk still ends after the second
    // marker.
    put({'M', 'A', 'R', 'K', 0, 0, 0, 18, count >> 8, count & 0xFF});
    put({0, 1, 0, 0, 0, 2, 1, 'a'});
    put({0, 2, 0, 0, 0, 6, 1, 'b'});
    put({'I', 'N', 'S', 'T', 0, 0, 0, 20, 60, 0, 0, 127, 1, 127, 0, 0});
    put({0, 1, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0});
    put({'S', 'S', 'N', 'D', 0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0});
    // Each sample is i * 500, high byte first: the last is 3500, stored as 13 and 172.
    for (int i = 0; i < 8; i++)
        put({(i * 500) >> 8, (i * 500) & 0xFF});
    // The outer size covers the whole body, so the header is made once the body is complete.
    Bytes file = {'F', 'O', 'R', 'M'};
    for (int sh = 24; sh >= 0; sh -= 8)
        file.push_back(static_cast<unsigned char>(body.size() >> sh));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

TEST(SoundFileObject, SustainLoopAndMarkers)
{
    Folder folder;
    Obj o;
    folder.write("loop.aif", aiff_with_loop(2));
    ASSERT_EQ(o.open(folder_id(folder), "loop.aif"), 0);
    EXPECT_EQ(uint32_t(o.get("getformat")), fourcc("AIFF"));
    // The loop's ends are marker ids, not frames: 1 and 2 here, which searchmarkers turns into
    // frames 2 and 6. An id that is not in the file gives 0.
    EXPECT_EQ(o.get("getsustainloopmode"), 1);
    EXPECT_EQ(o.get("getsustainloopstart"), 1);
    EXPECT_EQ(o.get("getsustainloopend"), 2);
    EXPECT_EQ(o.get("getbasepitch"), 60);
    EXPECT_EQ(o.get("gethighpitch"), 127);
    EXPECT_EQ(o.get("gethighvelocity"), 127);
    EXPECT_EQ(call(o.x, "searchmarkers", 1), 2);
    EXPECT_EQ(call(o.x, "searchmarkers", 2), 6);
    EXPECT_EQ(call(o.x, "searchmarkers", 3), 0);

    // a later WAVE open keeps the instrument values
    std::vector<float> frames(16, 0.25f);
    call(o.x, "format", fourcc("WAVE"));
    call(o.x, "sr", 44100.0);
    ASSERT_EQ(o.open(folder_id(folder), "w.wav"), -1);
    ASSERT_EQ(call(o.x, "writefloats", static_cast<const float *>(frames.data()), 16, 1, 16, char(0)), 0);
    ASSERT_EQ(o.open(folder_id(folder), "w.wav"), 0);
    // The format follows the new file while loop and pitch stay as the AIFF left them, so these
    // getters may describe an earlier file.
    EXPECT_EQ(uint32_t(o.get("getformat")), fourcc("WAVE"));
    EXPECT_EQ(o.get("getsustainloopstart"), 1);
    EXPECT_EQ(o.get("getsustainloopend"), 2);
    EXPECT_EQ(o.get("getbasepitch"), 60);
}

TEST(SoundFileObject, LyingMarkerCount)
{
    Folder folder;
    Obj o;
    folder.write("lie.aif", aiff_with_loop(500));
    ASSERT_EQ(o.open(folder_id(folder), "lie.aif"), 0);
    // The search has to end with the markers really present: 7 is not found despite the claimed
    // 500, and marker 2 still gives its frame.
    EXPECT_EQ(call(o.x, "searchmarkers", 7), 0);
    EXPECT_EQ(call(o.x, "searchmarkers", 2), 6);
}

} // namespace
