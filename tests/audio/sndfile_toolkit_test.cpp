// Sound-file headers of files the toolkit's writers made: frames, channels
// and rate as the toolkit's own reader sees them, and sample data found at
// the offset read.
#include "sndfile_test_util.h"

#include "audio/audio_testing.h"

namespace {

using namespace sndtest;

// The sample of a frame and channel, within the bit depth.
kiv_int32 sample(int frame, int channel, int bits)
{
    // Inputs are not negative, so the remainder lies in 0 to 2 * range - 1 and the result covers
    // just the signed range of the depth. With 16 bits, range is 32768: frame 1 of channel 0 gives
    // 7919 - 32768 = -24849, and frame 0 of channel 1 gives 104729 % 65536 - 32768 = 6425.
    // Neighbouring frames and channels differ, so swapped channels or a shifted offset show up as
    // mismatches.
    const kiv_int32 range = kiv_int32(1) << (bits - 1);
    return (frame * 7919 + channel * 104729) % (2 * range) - range;
}

// Rebuilds a signed sample from its bytes in the file, for comparison with what sample() gave for
// the same frame and channel.
kiv_int32 decoded(const unsigned char *p, int bytes, bool bigendian)
{
    uint32_t v = 0;
    // Goes from the most significant byte down; for little-endian data that byte is the last one,
    // hence the reversed index.
    for (int i = 0; i < bytes; i++)
        v |= uint32_t(p[bigendian ? i : bytes - 1 - i]) << (8 * (bytes - 1 - i));
    // Flipping the sign bit and then subtracting its weight extends the sign from any width. For
    // the 16-bit value 0xFFFE the flip gives 0x7FFE, and 32766 - 32768 = -2. The subtraction is
    // done in 64 bits so that it cannot wrap.
    const uint32_t sign = uint32_t(1) << (8 * bytes - 1);
    return kiv_int32(int64_t(v ^ sign) - int64_t(sign));
}

TEST(SoundFileToolkit, ToolkitFilesReadBack)
{
    kivtest::ensure_kernel();
    Folder folder;
    const struct {
        const char *what;
        int format, channels, bits;
        double rate;
        const char *name, *type;
    } rows[] = {
        {"WAV 16 bits", KIV_AUDIO_TEST_WAV, 2, 16, 44100, "t16.wav", "WAVE"},
        {"WAV 24 bits", KIV_AUDIO_TEST_WAV, 2, 24, 48000, "t24.wav", "WAVE"},
        {"WAV 16 bits, 6 channels", KIV_AUDIO_TEST_WAV, 6, 16, 48000, "t6.wav", "WAVE"},
        {"WAV 24 bits, mono", KIV_AUDIO_TEST_WAV, 1, 24, 96000, "m24.wav", "WAVE"},
        {"AIFF 16 bits", KIV_AUDIO_TEST_AIFF, 2, 16, 44100, "t16.aif", "AIFF"},
        {"AIFF 24 bits", KIV_AUDIO_TEST_AIFF, 2, 24, 48000, "t24.aiff", "AIFF"},
        {"AIFF 16 bits, 6 channels", KIV_AUDIO_TEST_AIFF, 6, 16, 22050, "t6.aif", "AIFF"},
    };
    // An odd count makes the mono 24-bit row 3003 bytes long. Chunks in WAV and AIFF files are
    // padded to an even length, so databytes has to be the true size without the pad byte.
    const int frames = 1001;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        // Interleaved: all the channels of frame 0, then those of frame 1. The loop that checks
        // the file walks in the same order.
        std::vector<kiv_int32> samples;
        for (int i = 0; i < frames; i++)
            for (int c = 0; c < r.channels; c++)
                samples.push_back(sample(i, c, r.bits));
        ASSERT_EQ(kiv_audio_test_toolkit_write(folder.full(r.name).c_str(), r.format, r.channels, r.bits, r.rate,
                                               samples.data(), frames),
                  0);
        kiv_audio_test_reading theirs{};
        ASSERT_EQ(kiv_audio_test_toolkit_read(folder.full(r.name).c_str(), &theirs), 0);
        EXPECT_EQ(theirs.frames, frames);

        sndfile_info_record rec{};
        ASSERT_EQ(sndfile_info(r.name, folder.id(), 0, &rec), 0);
        EXPECT_EQ(rec.filetype, fourcc(r.type));
        EXPECT_EQ(int64_t(rec.frames), theirs.frames);
        EXPECT_EQ(rec.channels, theirs.channels);
        EXPECT_EQ(double(rec.samplerate), theirs.rate);
        EXPECT_EQ(rec.bytespersample * 8, theirs.bits);
        EXPECT_EQ(rec.compression, fourcc("NONE"));
        EXPECT_EQ(rec.bigendian, r.format == KIV_AUDIO_TEST_AIFF ? 1u : 0u);
        EXPECT_EQ(uint64_t(rec.databytes), uint64_t(frames) * rec.framebytes);
        // The two chunk pointers in the record are the caller's to free, even though this test
        // does not look at them.
        sysmem_freeptr(rec.instchunk);
        sysmem_freeptr(rec.markchunk);
        // every sample lies where the header says
        const Bytes file = folder.read(r.name);
        // Has to hold before the loop below, which indexes the file's bytes by the header's offset
        // and would otherwise run past their end.
        ASSERT_LE(rec.dataoffset + uint64_t(rec.databytes), file.size());
        const int bytes = int(rec.bytespersample);
        // Mismatches are counted and reported once; a wrong offset would otherwise print up to
        // 6006 failures for the six-channel rows. Frame 2, channel 1 of six 16-bit channels lies
        // (2 * 6 + 1) * 2 = 26 bytes after dataoffset.
        int wrong = 0;
        for (int i = 0; i < frames; i++)
            for (int c = 0; c < r.channels; c++)
                wrong += decoded(&file[rec.dataoffset + (size_t(i) * size_t(r.channels) + size_t(c)) * size_t(bytes)],
                                 bytes, rec.bigendian != 0) != sample(i, c, r.bits);
        EXPECT_EQ(wrong, 0);
    }
}

// Headers written here read as the toolkit reads them.
TEST(SoundFileToolkit, OurHeadersReadByTheToolkit)
{
    kivtest::ensure_kernel();
    Folder folder;
    const struct {
        const char *name, *type;
        kiv_int32 channels, bytes, rate;
    } rows[] = {{"o.wav", "WAVE", 2, 2, 44100}, {"o6.wav", "WAVE", 6, 3, 48000}, {"o.aif", "AIFF", 2, 2, 44100},
                {"o24.aif", "AIFF", 1, 3, 96000}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        // Bytes for 1000 frames, 18000 for the six-channel row of 3-byte samples. The reader must
        // get back to 1000 frames from this size and the frame size.
        const kiv_int32 databytes = 1000 * r.channels * r.bytes;
        Bytes b = written(folder, fourcc(r.type), databytes, r.channels, r.bytes, r.rate, fourcc("NONE"));
        // The header already states databytes of sample data, so exactly that many zero bytes
        // follow it to make the file complete.
        b.resize(b.size() + size_t(databytes), 0);
        folder.write(r.name, b);
        kiv_audio_test_reading theirs{};
        ASSERT_EQ(kiv_audio_test_toolkit_read(folder.full(r.name).c_str(), &theirs), 0);
        EXPECT_EQ(theirs.frames, 1000);
        EXPECT_EQ(theirs.channels, r.channels);
        EXPECT_EQ(theirs.bits, r.bytes * 8);
        EXPECT_EQ(theirs.rate, double(r.rate));
    }
}

} // namespace
