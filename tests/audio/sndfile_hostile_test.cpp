// Sound-file headers from hostile bytes: lying chunk sizes and counts, short
// chunks, rates out of range, encodings nobody knows, and a mutation corpus
// of bit flips and truncations; each answer is a reading or 65535, and every
// chunk copy handed out stays inside its block.
#include "sndfile_test_util.h"

#include "kiv_test_console.h"

#include <kiv/kiv_console.h>

#include <cmath>

namespace {

using namespace sndtest;

// The reader hands out its chunk copies as sysmem blocks, and the tests count and free those
// blocks, so the kernel is brought up before each test body runs.
class SoundFileHostile : public ::testing::Test {
protected:
    void SetUp() override { kivtest::ensure_kernel(); }
};

// Puts the extra chunk between a common chunk and 8 bytes of sound, so the reader meets it before
// the SSND. An empty extra adds no bytes, which lets a row replace only the COMM.
Bytes aiff_with(const Bytes &extra, const Bytes &comm = chunk("COMM", comm_body(2, 2, 16)))
{
    return aiff_form({comm, extra, ssnd(8)});
}

// ---- the chunk copies ----

TEST_F(SoundFileHostile, InstrumentChunkCopied)
{
    // The copy is the 4-byte id, a 4-byte size and the 20-byte body, 28 bytes in all. Fields wider
    // than a byte are big-endian in the file and in the host's order in the copy, hence native16
    // and native32 here.
    sndfile_info_record rec{};
    ASSERT_EQ(info_of(aiff_with(chunk("INST", inst_body())), fourcc("AIFF"), &rec), 0);
    ASSERT_NE(rec.instchunk, nullptr);
    EXPECT_EQ(rec.markchunk, nullptr);
    const auto *p = static_cast<const unsigned char *>(rec.instchunk);
    EXPECT_EQ(std::string(p, p + 4), "INST");
    EXPECT_EQ(native32(p + 4), 20u);
    EXPECT_EQ(p[8], 60);
    // The detune is a signed byte: inst_body stores 0xFE, which must come back as -2 and not as
    // 254.
    EXPECT_EQ(int8_t(p[9]), -2);
    EXPECT_EQ(p[10], 24);
    EXPECT_EQ(p[11], 96);
    EXPECT_EQ(p[12], 1);
    EXPECT_EQ(p[13], 127);
    EXPECT_EQ(int16_t(native16(p + 14)), -6);
    const int loops[] = {1, 1, 2, 0, 3, 4};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(native16(p + 16 + 2 * i), loops[i]) << i;
    check_and_free(0, rec);

    // not asked for: skipped, the field left as it was
    int mine = 0;
    // The address of a local stands in as a mark that the reader must neither overwrite nor free.
    // For the same reason this record does not go through check_and_free, which would pass a stack
    // address to sysmem_freeptr.
    rec.instchunk = &mine;
    ASSERT_EQ(info_of(aiff_with(chunk("INST", inst_body())), fourcc("AIFF"), &rec, KIV_SNDFILE_WANT_MARK), 0);
    EXPECT_EQ(rec.instchunk, &mine);
    EXPECT_EQ(rec.markchunk, nullptr);
}

TEST_F(SoundFileHostile, MarkerChunkCopied)
{
    sndfile_info_record rec{};
    // The body takes 2 bytes for the count, then 7 + 5 = 12, 7 + 2 = 9 rounded up to 10, and 7 + 0
    // = 7 rounded up to 8, so 32 bytes. With the 8 bytes of id and size ahead of it, the markers
    // start at 10, 22 and 32 in the copy.
    const Bytes marks = mark_body(3, {{1, 100, "start"}, {2, 70000, "ab"}, {-3, 0xFFFFFFFF, ""}});
    ASSERT_EQ(info_of(aiff_with(chunk("MARK", marks)), fourcc("AIFF"), &rec), 0);
    ASSERT_NE(rec.markchunk, nullptr);
    const auto *p = static_cast<const unsigned char *>(rec.markchunk);
    EXPECT_EQ(std::string(p, p + 4), "MARK");
    EXPECT_EQ(native32(p + 4), marks.size());
    EXPECT_EQ(native16(p + 8), 3);
    // id, position, name; each marker 7 + name rounded up to even
    EXPECT_EQ(native16(p + 10), 1);
    EXPECT_EQ(native32(p + 12), 100u);
    // Within a marker the position lies 2 bytes in, the name's length 6 bytes in and the name 7
    // bytes in. The name has no terminating zero to rely on, so its length byte bounds the string.
    EXPECT_EQ(std::string(p + 17, p + 17 + p[16]), "start");
    EXPECT_EQ(native16(p + 22), 2);
    EXPECT_EQ(native32(p + 24), 70000u);
    EXPECT_EQ(std::string(p + 29, p + 29 + p[28]), "ab");
    EXPECT_EQ(int16_t(native16(p + 32)), -3);
    EXPECT_EQ(native32(p + 34), 0xFFFFFFFFu);
    EXPECT_EQ(walk_markers(p), 3);
    // This copy uses only 40 bytes, yet the block must have at least 272. walk_markers holds every
    // marker copy to the same minimum.
    EXPECT_GE(sysmem_ptrsize(rec.markchunk), 272);
    check_and_free(0, rec);
}

// ---- hostile rows ----

struct Hostile {
    // Rows fill these fields by position, so their order matters. The fields after result are
    // looked at only when result is 0.
    const char *what;
    Bytes file;
    const char *type;
    uint16_t result;
    // on success
    int markers = -1;       // the marker copy's count, -1 for no copy
    int inst_size = -1;     // the instrument copy's size field, -1 for no copy
    int64_t databytes = -1; // -1: not checked
    // Held in 64 bits so that -1 can mean "not checked" while the top reading, 4294967295, still
    // fits.
    int64_t rate = -1;
};

// Gives the 24 header bytes alone, with no sound after them: the magic, then five big-endian words
// with the rate fixed at 8000.
Bytes snd_header(uint32_t offset, uint32_t size, uint32_t encoding = 3, uint32_t channels = 1)
{
    Bytes b;
    text(b, ".snd");
    for (uint32_t v : {offset, size, encoding, 8000u, channels})
        be32(b, v);
    return b;
}

// One channel, 4 frames and 16 bits make exactly the 8 bytes of the SSND, so the rate is the only
// odd thing in the file.
Bytes with_rate(const Bytes &rate) { return aiff_form({chunk("COMM", comm_body(1, 4, 16, rate)), ssnd(8)}); }

std::vector<Hostile> hostile_rows()
{
    std::vector<Hostile> rows;
    auto add = [&](Hostile h) { rows.push_back(std::move(h)); };
    // markers that the count claims and the chunk does not hold
    add({"MARK of 1000 over two", aiff_with(chunk("MARK", mark_body(1000, {{1, 10, "a"}, {2, 20, "bc"}}))), "AIFF",
         0, 2});
    // Where the count claims more markers than the chunk holds, the copy's count is cut down to
    // the whole ones, so a caller who trusts the count stays inside. Here the third name claims
    // 200 bytes and has one, which leaves 2.
    add({"MARK of 3, the last name running out", aiff_with(chunk("MARK", [] {
             Bytes b = mark_body(3, {{1, 10, "a"}, {2, 20, "bc"}});
             b.insert(b.end(), {0, 3, 0, 0, 0, 30, 200, 'x'}); // a name of 200 in one byte
             return b;
         }())),
         "AIFF", 0, 2});
    // The body is only the two count bytes. A copy is still handed out, with a count of 0; a
    // missing copy would be -1 in the row.
    add({"MARK of 5 with no markers", aiff_with(chunk("MARK", mark_body(5, {}))), "AIFF", 0, 0});
    // sizes that lie
    for (uint32_t size : {0u, 7u}) {
        Bytes body(size, 0x7F);
        // A short INST is not refused: the copy keeps the declared size, and HostileRows checks
        // that the fields beyond it are zero.
        add({size ? "INST of size 7" : "INST of size 0", aiff_with(chunk("INST", size, body)), "AIFF", 0, -1,
             int(size)});
        // Seven bytes of 0x7F hold a count of 0x7F7F and then 5 bytes, fewer than the 7 the
        // smallest marker needs, so the copy's count is 0. With size 0 there is not even a count
        // to read.
        add({size ? "MARK of size 7" : "MARK of size 0", aiff_with(chunk("MARK", size, body)), "AIFF", 0, 0});
    }
    // The first two sizes wrap in 32-bit sums: 0xFFFFFFF8 + 8 is 0, and 0xFFFFFFFF plus its pad
    // byte is 0 too. An end computed that way would seem to lie inside the file. The third, 1000,
    // is a plain overrun.
    for (uint32_t size : {0xFFFFFFF8u, 0xFFFFFFFFu, 1000u}) {
        add({"INST past the end", aiff_with(chunk("INST", size, inst_body())), "AIFF", kFailed});
        add({"MARK past the end", aiff_with(chunk("MARK", size, mark_body(1, {{1, 1, "a"}}))), "AIFF", kFailed});
    }
    // the common chunk
    add({"COMM of size 10", aiff_form({chunk("COMM", 10, comm_body(2, 2, 16)), ssnd(8)}), "AIFF", kFailed});
    // All 18 bytes are there, but the declared size decides: with 17 the last byte of the rate
    // lies outside the chunk.
    add({"COMM of size 17", aiff_form({chunk("COMM", 17, comm_body(2, 2, 16)), ssnd(8)}), "AIFF", kFailed});
    add({"COMM cut by the end", aiff_form({chunk("COMM", 18, Bytes(6, 1))}), "AIFF", kFailed});
    // One byte follows the 18 fixed ones, too few for a four-character compression code. The lone
    // zero after the chunk pads its odd size to an even one.
    add({"COMM of size 19, half a compression", [] {
             Bytes c = comm_body(2, 2, 16);
             c.push_back('N');
             return aiff_form({chunk("COMM", c), Bytes{0}, ssnd(8)});
         }(),
         "AIFC", kFailed});
    add({"COMM of an unknown compression", [] {
             Bytes c = comm_body(2, 2, 16);
             text(c, "ima4");
             c.insert(c.end(), {0, 0});
             return aiff_form({chunk("COMM", c), ssnd(8)}, "AIFC");
         }(),
         "AIFC", kFailed});
    add({"no channels", aiff_with({}, chunk("COMM", comm_body(0, 2, 16))), "AIFF", kFailed});
    // The channel count is a signed 16-bit field, so 0xFFFE is -2. The sample size in the next row
    // is read the same way, 0xFFF0 being -16.
    add({"negative channels", aiff_with({}, chunk("COMM", comm_body(0xFFFE, 2, 16))), "AIFF", kFailed});
    add({"negative sample size", aiff_with({}, chunk("COMM", comm_body(2, 2, 0xFFF0))), "AIFF", kFailed});
    add({"sample size of 7 bits", aiff_with({}, chunk("COMM", comm_body(2, 2, 7))), "AIFF", kFailed});
    add({"no COMM", aiff_form({ssnd(8)}), "AIFF", kFailed});
    add({"another form", aiff_form({ssnd(8)}, "WAVE"), "AIFF", kFailed});
    // The size promises 4 more bytes, but the file ends before the form type.
    add({"FORM cut after its size", Bytes{'F', 'O', 'R', 'M', 0, 0, 0, 4}, "AIFF", kFailed});
    // the sound chunk
    add({"SSND of size 0", aiff_form({chunk("COMM", comm_body(2, 2, 16)), chunk("SSND", 0, {})}), "AIFF", 0, -1,
         -1, 0});
    // An SSND body starts with 8 bytes that are not sound, so the sound is the chunk size less 8.
    // With a size of 4 that difference would go below zero; the answer has to be 0 bytes.
    add({"SSND of size 4", aiff_form({chunk("COMM", comm_body(2, 2, 16)), chunk("SSND", 4, Bytes(4, 0))}), "AIFF",
         0, -1, -1, 0});
    // The reader has to go on past the sound to find the COMM. databytes is the 16 bytes of the
    // SSND, although the COMM speaks of only 2 frames of 4 bytes.
    add({"SSND before COMM, then more chunks", aiff_form({ssnd(16), chunk("COMM", comm_body(2, 2, 16)),
                                                          chunk("APPL", Bytes(3, 0)), Bytes{0}}),
         "AIFF", 0, -1, -1, 16});
    // rates
    add({"rate of exponent 0x7FFE", with_rate({0x7F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}), "AIFF", 0, -1, -1, -1,
         4294967295});
    // 0x400E with 0xAC44 is 44100; the sign bit makes it 0xC00E and the value -44100, which reads
    // as 0.
    add({"negative rate", with_rate({0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}), "AIFF", 0, -1, -1, -1, 0});
    // The highest exponent is a case of its own: it reads as 1 here, not as the upper limit that
    // the other huge rates get.
    add({"rate of exponent 0x7FFF", with_rate({0x7F, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}), "AIFF", 0, -1, -1, -1, 1});
    add({"rate of exponent 0xFFFF", with_rate({0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0}), "AIFF", 0, -1, -1, -1, 0});
    add({"rate of 1e300", with_rate({0x43, 0xE3, 0xBF, 0x21, 0xE4, 0x40, 0x03, 0xAC, 0xE0, 0}), "AIFF", 0, -1, -1, -1,
         4294967295});
    // The exponent is biased by 16383, so 0x401F means 2 to the power 32, one more than an
    // unsigned 32-bit number can hold. The reading stops at 4294967295.
    add({"rate of 2^32", with_rate({0x40, 0x1F, 0x80, 0, 0, 0, 0, 0, 0, 0}), "AIFF", 0, -1, -1, -1, 4294967295});
    // 0x3FFE is an exponent of -1, which makes the rate 0.5; the fraction is dropped and 0 is
    // left.
    add({"rate below one", with_rate({0x3F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}), "AIFF", 0, -1, -1, -1, 0});
    add({"rate of zero", with_rate(Bytes(10, 0)), "AIFF", 0, -1, -1, -1, 0});
    add({"denormal rate", with_rate({0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), "AIFF", 0, -1, -1, -1, 0});
    // .snd
    add({".snd offset past the end", snd_header(5000, 0xFFFFFFFF), "NxTS", 0, -1, -1, 0});
    add({".snd unknown encoding", snd_header(24, 100, 23), "NxTS", kFailed});
    // As a signed 32-bit number this count is negative, while a successful answer must have more
    // than 0 channels.
    add({".snd channels above 2^31", snd_header(24, 100, 3, 0x80000000u), "NxTS", kFailed});
    add({".snd cut", Bytes{'.', 's', 'n', 'd', 0, 0, 0, 24}, "NxTS", kFailed});
    add({".snd wrong magic", snd_header(24, 100), "AIFF", kFailed});
    // WAVE
    {
        // A sound 16-byte format body: tag 1, two channels, 44100 Hz, 176400 bytes per second, 4
        // bytes per frame, 16 bits. The rows below reuse its bytes, so what fails is the chunk
        // around them.
        Bytes fmt;
        for (uint32_t v : {1u, 2u})
            le16(fmt, v);
        le32(fmt, 44100);
        le32(fmt, 176400);
        le16(fmt, 4);
        le16(fmt, 16);
        Bytes riff;
        text(riff, "RIFF");
        le32(riff, 0xFFFFFFFF);
        text(riff, "WAVE");
        Bytes big = riff;
        text(big, "fmt ");
        le32(big, 42);
        raw(big, fmt);
        // The body is filled up to the 42 bytes declared, so the row fails on the size itself and
        // not on missing bytes. The longest format chunk the writer makes has 40.
        big.resize(big.size() + 26, 0);
        add({"WAVE fmt of 42 bytes", big, "WAVE", kFailed});
        Bytes cut = riff;
        text(cut, "fmt ");
        le32(cut, 16);
        raw(cut, Bytes(fmt.begin(), fmt.begin() + 6));
        add({"WAVE fmt cut by the end", cut, "WAVE", kFailed});
        Bytes lying = riff;
        text(lying, "data");
        // In 32 bits this size plus its pad byte is 0, so a wrapped skip would land on the "fmt "
        // right behind the data header instead of past the end.
        le32(lying, 0xFFFFFFFF);
        text(lying, "fmt ");
        add({"WAVE data of 4 GiB first", lying, "WAVE", kFailed});
        Bytes shortfmt = riff;
        text(shortfmt, "fmt ");
        // Four bytes cover the tag and the channel count only.
        le32(shortfmt, 4);
        raw(shortfmt, Bytes(fmt.begin(), fmt.begin() + 4));
        add({"WAVE fmt of 4 bytes: no sample width", shortfmt, "WAVE", kFailed});
        Bytes nofmt = riff;
        text(nofmt, "data");
        le32(nofmt, 4);
        raw(nofmt, Bytes(4, 0));
        add({"WAVE without fmt", nofmt, "WAVE", kFailed});
        Bytes notwave;
        text(notwave, "RIFF");
        le32(notwave, 4);
        text(notwave, "AVI ");
        add({"RIFF of another form", notwave, "WAVE", kFailed});
    }
    // info_of gives the memory file a valid pointer and a size of 0 for these, and the folder pass
    // reads a file of no bytes.
    add({"empty", {}, "AIFF", kFailed});
    add({"empty WAVE", {}, "WAVE", kFailed});
    add({"empty .snd", {}, "ULAW", kFailed});
    return rows;
}

TEST_F(SoundFileHostile, HostileRows)
{
    Folder folder;
    int n = 0;
    for (Hostile &h : hostile_rows()) {
        SCOPED_TRACE(h.what);
        // through a memory file and through sndfile_info on a file
        sndfile_info_record rec{};
        const uint16_t r = info_of(h.file, fourcc(h.type), &rec);
        const std::string name = "h" + std::to_string(n++) + ".snd";
        folder.write(name, h.file);
        sndfile_info_record byname{};
        // The type is passed in, so the .snd suffix of the scratch files plays no part. Both ways
        // of reading must give the same result.
        EXPECT_EQ(sndfile_info(name.c_str(), folder.id(), fourcc(h.type), &byname), r);
        check_and_free(r, byname);
        ASSERT_EQ(r, h.result);
        if (r == 0) {
            if (h.markers < 0) {
                EXPECT_EQ(rec.markchunk, nullptr);
            } else {
                ASSERT_NE(rec.markchunk, nullptr);
                EXPECT_EQ(native16(static_cast<unsigned char *>(rec.markchunk) + 8), h.markers);
            }
            if (h.inst_size < 0) {
                EXPECT_EQ(rec.instchunk, nullptr);
            } else {
                ASSERT_NE(rec.instchunk, nullptr);
                const auto *p = static_cast<const unsigned char *>(rec.instchunk);
                // The loop below starts at the first even offset not before the chunk's end: 8 for
                // size 0, and (8 + 7 + 1) & ~1 = 16 for size 7. The gain at 14, which size 7 cuts
                // in half, is thereby left out.
                EXPECT_EQ(native32(p + 4), uint32_t(h.inst_size));
                // every field past the chunk's end reads 0
                for (int i = (8 + h.inst_size + 1) & ~1; i < 28; i++)
                    EXPECT_EQ(p[i], 0) << i;
            }
            if (h.databytes >= 0) {
                EXPECT_EQ(rec.databytes, h.databytes);
            }
            if (h.rate >= 0) {
                EXPECT_EQ(int64_t(rec.samplerate), h.rate);
            }
            // The frame count must fit the sound that is there, whatever the COMM claims. In the
            // row with an empty SSND the COMM says 2 frames, but databytes is 0, so frames has to
            // be 0.
            EXPECT_LE(rec.frames * rec.framebytes, uint64_t(rec.databytes));
        }
        check_and_free(r, rec);
    }
}

// ---- WAVE encodings ----

Bytes patched(Bytes b, size_t at, const Bytes &with)
{
    // Overwrites in place and never grows the file, so at plus the length of with must not exceed
    // the size of b.
    std::copy(with.begin(), with.end(), b.begin() + long(at));
    return b;
}

TEST_F(SoundFileHostile, WaveEncodings)
{
    Folder folder;
    // Six channels make the writer use the extensible form, which carries a GUID; two channels get
    // the plain one. These are headers only, without sound behind them.
    const Bytes six = written(folder, fourcc("WAVE"), 600, 6, 2, 48000, fourcc("NONE"));
    const Bytes sixfloat = written(folder, fourcc("WAVE"), 600, 6, 4, 48000, fourcc("FL32"));
    const Bytes two = written(folder, fourcc("WAVE"), 400, 2, 2, 44100, fourcc("NONE"));
    // The patches below use fixed offsets into this header, so a change in its length has to stop
    // the test before they hit the wrong bytes.
    ASSERT_EQ(six.size(), 68u);
    // the GUID lies at 44: code, 0x0000, 0x0010 (little-endian), then eight bytes
    const struct {
        const char *what;
        Bytes file;
        const char *compression;
        int posts;
    } rows[] = {
        {"extensible", six, "NONE", 0},
        {"GUID byte-reversed", patched(six, 44, {0, 0, 0, 1, 0, 0, 0, 0x10}), "NONE", 0},
        {"float GUID byte-reversed", patched(sixfloat, 44, {0, 0, 0, 3, 0, 0, 0, 0x10}), "FL32", 0},
        {"mu-law GUID", patched(six, 44, {7}), "ULAW", 0},
        {"GUID of an unknown code", patched(six, 44, {2}), "????", 0},
        {"GUID with another tail", patched(six, 59, {0x72}), "????", 0},
        {"GUID with another third field", patched(six, 50, {0x11}), "????", 0},
        {"GUID reversed in part", patched(six, 44, {0, 0, 0, 1}), "????", 0},
        {"format tag 2", patched(two, 20, {2, 0}), "????", 1},
        {"format tag 0x55", patched(two, 20, {0x55, 0}), "????", 1},
        {"two format chunks of tag 2", [&] {
             // The format chunk runs from 12 to 38, 8 bytes of header and 18 of body. Inserting a
             // second copy right after it makes the reader parse the tag twice, so the message is
             // expected twice.
             Bytes b = patched(two, 20, {2, 0});
             Bytes fmt(b.begin() + 12, b.begin() + 38);
             b.insert(b.begin() + 38, fmt.begin(), fmt.end());
             return b;
         }(),
         "????", 2},
        {"a-law tag", patched(two, 20, {6, 0}), "ALAW", 0},
        {"mu-law tag", patched(two, 20, {7, 0}), "ULAW", 0},
        {"float tag", patched(two, 20, {3, 0}), "FL32", 0},
    };
    const char *text = "wave_parse: unknown WAVE_FORMAT_EXTENSIBLE SubFormat";
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        kivtest::ConsoleMark mark;
        sndfile_info_record rec{};
        ASSERT_EQ(info_of(r.file, fourcc("WAVE"), &rec), 0);
        EXPECT_EQ(rec.compression, fourcc(r.compression));
        EXPECT_EQ(mark.count(text), r.posts);
        check_and_free(0, rec);
    }
}

// ---- mutations ----

// Headers of each family, with the positions where their chunks begin.
struct Base {
    // The first letter matters: MutationCorpus picks the type from it, A for AIFF, W for WAVE and
    // anything else for NxTS.
    const char *what;
    Bytes file;
    std::vector<size_t> boundaries;
};

std::vector<size_t> chunk_starts(const Bytes &b, bool little, size_t first)
{
    std::vector<size_t> at;
    size_t pos = first;
    // Only a position with a whole 8-byte chunk header left counts as a start.
    while (pos + 8 <= b.size()) {
        at.push_back(pos);
        const unsigned char *p = &b[pos + 4];
        // The top byte is made unsigned before the shift, since a byte of 0x80 or more moved up by
        // 24 bits does not fit an int.
        const uint32_t size = little ? uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24)
                                     : uint32_t(uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]);
        // An odd chunk is followed by a pad byte: the 5-byte NAME moves the position on by 8 + 5 +
        // 1 = 14.
        pos += 8 + size + (size & 1);
    }
    return at;
}

std::vector<Base> bases()
{
    Folder folder;
    std::vector<Base> out;
    Bytes aiff = aiff_form({chunk("COMM", comm_body(2, 3, 16)), chunk("INST", inst_body()),
                            chunk("MARK", mark_body(2, {{1, 0, "loop"}, {2, 3, "end"}})),
                            chunk("NAME", Bytes{'t', 'u', 'n', 'e', '!'}), Bytes{0}, ssnd(12)});
    out.push_back({"AIFF", aiff, chunk_starts(aiff, false, 12)});
    Bytes aifc = written(folder, fourcc("AIFF"), 24, 2, 4, 44100, fourcc("FL32"));
    // The writer makes the header alone, so the 24 bytes of sound it promises are added here.
    aifc.resize(aifc.size() + 24, 0);
    out.push_back({"AIFC", aifc, chunk_starts(aifc, false, 12)});
    for (kiv_int32 channels : {2, 6}) {
        Bytes wave = written(folder, fourcc("WAVE"), 24, channels, 2, 44100, fourcc("NONE"));
        wave.resize(wave.size() + 24, 0);
        out.push_back({channels == 2 ? "WAVE" : "WAVE extensible", wave, chunk_starts(wave, true, 12)});
    }
    Bytes snd = written(folder, fourcc("ULAW"), 24, 2, 2, 44100, fourcc("NONE"));
    snd.resize(snd.size() + 24, 0);
    // This format has no chunks, so the cuts go at each 4-byte header field and at 24, where the
    // sound starts.
    out.push_back({".snd", snd, {0, 4, 8, 12, 16, 20, 24}});
    return out;
}

// One mutated file read as each type: a reading or 65535, copies inside.
void read_each_way(const Bytes &b, int &calls)
{
    static const char *types[] = {"AIFF", "AIFC", "WAVE", ".WAV", "NxTS", "ULAW"};
    for (const char *t : types) {
        sndfile_info_record rec{};
        // The record goes in by reference, and info_of has finished before check_and_free begins,
        // so the check sees what the reader filled in.
        check_and_free(info_of(b, fourcc(t), &rec), rec);
        calls++;
    }
}

TEST_F(SoundFileHostile, MutationCorpus)
{
    // the console's lines are blocks too: counted without them
    console_lines_clear();
    const kiv_atom_long blocks = sysmem_blockcount();
    int calls = 0;
    for (const Base &base : bases()) {
        SCOPED_TRACE(base.what);
        // every base reads as its own family
        sndfile_info_record rec{};
        const char *own = base.what[0] == 'A' ? "AIFF" : base.what[0] == 'W' ? "WAVE" : "NxTS";
        ASSERT_EQ(info_of(base.file, fourcc(own), &rec), 0);
        check_and_free(0, rec);
        // Without boundaries the next loop would pass having read nothing.
        ASSERT_FALSE(base.boundaries.empty());
        // cut at every chunk boundary, inside each chunk's header and one byte after it
        for (size_t at : base.boundaries)
            for (size_t cut : {at, at + 4, at + 7, at + 9})
                if (cut <= base.file.size())
                    read_each_way(Bytes(base.file.begin(), base.file.begin() + long(cut)), calls);
        // Runs up to and including the full length, so the uncut file is read as every type too.
        for (size_t cut = 0; cut <= base.file.size(); cut++)
            read_each_way(Bytes(base.file.begin(), base.file.begin() + long(cut)), calls);
        // every bit of the header flipped
        for (size_t i = 0; i < base.file.size(); i++) {
            for (int bit = 0; bit < 8; bit++) {
                // A new copy for each flip, so that exactly one bit differs from the base.
                Bytes b = base.file;
                b[i] ^= static_cast<unsigned char>(1 << bit);
                read_each_way(b, calls);
            }
        }
        // whole bytes set to the extremes
        for (size_t i = 0; i < base.file.size(); i++) {
            // As the top byte of a big number these give a zero, the largest positive range, the
            // most negative one and a size close to 4 GiB.
            for (unsigned char v : {0x00, 0x7F, 0x80, 0xFF}) {
                Bytes b = base.file;
                b[i] = v;
                read_each_way(b, calls);
            }
        }
    }
    console_lines_clear();
    EXPECT_EQ(sysmem_blockcount(), blocks); // every copy handed out was freed
    // Proves the loops really ran. Each byte yields 8 flips and 4 set values, 12 files read as 6
    // types, or 72 calls; the 140-byte AIFF base alone gives 10080.
    EXPECT_GT(calls, 30000);
}

} // namespace
