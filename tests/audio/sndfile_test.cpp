// Sound-file headers: headers written and read back, the writers' bytes, the
// record's layout, the type found by suffix, and the writer's refusals.
#include "sndfile_test_util.h"

#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_symbol.h>

#include <cstddef>
#include <functional>

namespace {

using namespace sndtest;

// The record is laid out as externals compiled against it expect.
static_assert(offsetof(sndfile_info_record, samplerate) == 0);
static_assert(offsetof(sndfile_info_record, databytes) == 8);
static_assert(offsetof(sndfile_info_record, bytespersample) == 16);
static_assert(offsetof(sndfile_info_record, filetype) == 24);
static_assert(offsetof(sndfile_info_record, compression) == 28);
static_assert(offsetof(sndfile_info_record, name) == 32);
// The 128 bytes between offsets 32 and 160 are the name: 127 characters and the terminating zero.
// HeadersWrittenReadBack relies on this when it expects a long name cut at 127.
static_assert(offsetof(sndfile_info_record, bigendian) == 160);
static_assert(offsetof(sndfile_info_record, channels) == 164);
static_assert(offsetof(sndfile_info_record, frames) == 168);
static_assert(offsetof(sndfile_info_record, instchunk) == 176);
static_assert(offsetof(sndfile_info_record, markchunk) == 184);
static_assert(offsetof(sndfile_info_record, framebytes) == 192);
static_assert(offsetof(sndfile_info_record, dataoffset) == 200);
// The last field starts at 200 and takes 8 bytes, so a field added at the end shows up here even
// though no offset moves.
static_assert(sizeof(sndfile_info_record) == 208);

// GoogleTest makes a new fixture object for each test, so each test has a folder of its own and
// equal file names in two tests never meet.
class SoundFile : public ::testing::Test {
protected:
    void SetUp() override { kivtest::ensure_kernel(); }
    Folder folder;
};

// ---- written, then read back ----

struct RoundTrip {
    const char *what;
    // The type handed to the writer. It may differ from readtype: a .snd file is written as ULAW
    // and can be read as NxTS.
    const char *type;
    kiv_int32 databytes, channels, bytes, rate;
    const char *compression;
    size_t header;                      // bytes the writer writes
    // Left empty by most rows, so it is tested before it is called.
    std::function<void(Bytes &)> edit;  // applied to the file before reading
    std::string filename;               // "" for "t.snd"
    // read back
    const char *readtype;
    // Kept apart from rate because an edit can change what the header says after it was written.
    kiv_uint32 rate_read;
    kiv_int32 channels_read;
    int64_t bytes_read;
    const char *compression_read;
    uint64_t frames, offset;
    kiv_uint32 bigendian;
    int64_t databytes_read;
};

TEST_F(SoundFile, HeadersWrittenReadBack)
{
    const std::string longname = std::string(196, 'n') + ".aif"; // 200 characters
    // The returned function outlives this call, so it holds its own copies of the offset and the
    // bytes. Example: the rate at byte 28 becomes 0x400D with 0xAC45, which is 44101 / 2 =
    // 22050.5, and has to read as 22050.
    const auto patch = [](size_t at, Bytes with) {
        return [at, with](Bytes &b) { std::copy(with.begin(), with.end(), b.begin() + long(at)); };
    };
    // What is read is not always what was given. "sowt" comes back as "NONE" with bigendian 0,
    // since the byte order has a field of its own, and 8-bit WAVE written as "NONE" comes back as
    // "UNSN". In the last row the size field at byte 8 is all ones, and the reader takes the sound
    // up to the file's end, 1000 bytes.
    const std::vector<RoundTrip> rows = {
        {"AIFF stereo 16-bit", "AIFF", 4000, 2, 2, 44100, "NONE", 54, nullptr, "", "AIFF", 44100, 2, 2, "NONE", 1000,
         54, 1, 4000},
        {"AIFC float", "AIFF", 4000, 2, 4, 44100, "FL32", 72, nullptr, "", "AIFF", 44100, 2, 4, "FL32", 500, 72, 1,
         4000},
        {"AIFC sowt", "AIFF", 4000, 2, 2, 44100, "sowt", 72, nullptr, "", "AIFC", 44100, 2, 2, "NONE", 1000, 72, 0,
         4000},
        {"AIFF rate 22050.5", "AIFF", 800, 1, 2, 22050, "NONE", 54,
         patch(28, {0x40, 0x0D, 0xAC, 0x45, 0, 0, 0, 0, 0, 0}), "", "AIFF", 22050, 1, 2, "NONE", 400, 54, 1, 800},
        {"AIFF name of 200 characters", "AIFF", 400, 1, 1, 8000, "NONE", 54, nullptr, longname, "AIFF", 8000, 1, 1,
         "NONE", 400, 54, 1, 400},
        {"WAVE stereo", "WAVE", 4000, 2, 2, 44100, "NONE", 46, nullptr, "", "WAVE", 44100, 2, 2, "NONE", 1000, 46, 0,
         4000},
        {"WAVE 6 channels", "WAVE", 6000, 6, 2, 48000, "NONE", 68, nullptr, "", "WAVE", 48000, 6, 2, "NONE", 500, 68,
         0, 6000},
        {"WAVE 8-bit", "WAVE", 1000, 1, 1, 11025, "NONE", 46, nullptr, "", ".WAV", 11025, 1, 1, "UNSN", 1000, 46, 0,
         1000},
        {"WAVE float 64", "WAVE", 1600, 2, 8, 96000, "FL64", 46, nullptr, "", "WAVE", 96000, 2, 8, "FL64", 100, 46, 0,
         1600},
        {"WAVE 4 channels a-law", "WAVE", 400, 4, 1, 8000, "ALAW", 68, nullptr, "", "WAVE", 8000, 4, 1, "ALAW", 100,
         68, 0, 400},
        {".snd mu-law", "ULAW", 1000, 1, 1, 8000, "ULAW", 24, nullptr, "", "NxTS", 8000, 1, 1, "ULAW", 1000, 24, 1,
         1000},
        {".snd size to the end", "ULAW", 1000, 2, 2, 22050, "NONE", 24, patch(8, {0xFF, 0xFF, 0xFF, 0xFF}), "",
         "ULAW", 22050, 2, 2, "NONE", 250, 24, 1, 1000},
    };
    for (const RoundTrip &row : rows) {
        SCOPED_TRACE(row.what);
        // Starts at a value that is not success, so the check below also shows that the writer's
        // result arrived.
        kiv_err err = 1;
        Bytes file = written(folder, fourcc(row.type), row.databytes, row.channels, row.bytes, row.rate,
                             fourcc(row.compression), &err);
        EXPECT_EQ(err, 0);
        EXPECT_EQ(file.size(), row.header);
        // The writer leaves only the header. The promised sound is added before the edit, so that
        // the file is as long as its header says.
        file.resize(file.size() + size_t(row.databytes), 0x11);
        if (row.edit)
            row.edit(file);
        const std::string name = row.filename.empty() ? "t.snd" : row.filename;
        folder.write(name, file);
        sndfile_info_record rec{};
        ASSERT_EQ(sndfile_info(name.c_str(), folder.id(), fourcc(row.readtype), &rec), 0);
        EXPECT_EQ(rec.filetype, fourcc(row.readtype));
        EXPECT_EQ(rec.samplerate, row.rate_read);
        EXPECT_EQ(rec.channels, row.channels_read);
        EXPECT_EQ(rec.bytespersample, row.bytes_read);
        EXPECT_EQ(rec.compression, fourcc(row.compression_read));
        EXPECT_EQ(rec.frames, row.frames);
        EXPECT_EQ(rec.framebytes, uint64_t(row.channels_read) * uint64_t(row.bytes_read));
        EXPECT_EQ(rec.dataoffset, row.offset);
        EXPECT_EQ(rec.bigendian, row.bigendian);
        EXPECT_EQ(rec.databytes, row.databytes_read);
        // The record carries the name as it was passed, without the folder, and the 200-character
        // one is cut to 127.
        EXPECT_EQ(std::string(rec.name), name.substr(0, 127));
        EXPECT_EQ(rec.instchunk, nullptr);
        EXPECT_EQ(rec.markchunk, nullptr);
    }
}

// ---- the writers' bytes ----

Bytes hex(const char *text)
{
    Bytes b;
    // Blanks are skipped only between pairs, so each group in a golden string must have an even
    // number of digits.
    for (const char *c = text; *c;) {
        if (*c == ' ') {
            c++;
            continue;
        }
        b.push_back(static_cast<unsigned char>(std::stoi(std::string(c, 2), nullptr, 16)));
        c += 2;
    }
    return b;
}

TEST_F(SoundFile, WrittenHeadersAreByteExact)
{
    struct Golden {
        const char *what, *type;
        kiv_int32 databytes, channels, bytes, rate;
        const char *compression, *bytes_hex;
    };
    // The outer size is the whole file less the 8 bytes of its id and size: for the AIFF row 54 +
    // 4000 - 8 = 4046 = 0xFCE, for six channels 68 + 6000 - 8 = 6060 = 0x17AC. The SSND size is
    // 4000 + 8 = 0xFA8, and the frame count 4000 / 4 = 0x3E8.
    const Golden goldens[] = {
        {"AIFF", "AIFF", 4000, 2, 2, 44100, "NONE",
         "464F524D 00000FCE 41494646 "
         "434F4D4D 00000012 0002 000003E8 0010 400EAC44000000000000 "
         "53534E44 00000FA8 00000000 00000000"},
        {"AIFC", "AIFF", 4000, 2, 4, 44100, "FL32",
         "464F524D 00000FE0 41494643 "
         "46564552 00000004 A2805140 "
         "434F4D4D 00000018 0002 000001F4 0010 400EAC44000000000000 666C3332 0000 "
         "53534E44 00000FA8 00000000 00000000"},
        {"WAVE stereo", "WAVE", 4000, 2, 2, 44100, "NONE",
         "52494646 C60F0000 57415645 "
         "666D7420 12000000 0100 0200 44AC0000 10B10200 0400 1000 0000 "
         "64617461 A00F0000"},
        {"WAVE 6 channels", "WAVE", 6000, 6, 2, 48000, "NONE",
         "52494646 AC170000 57415645 "
         "666D7420 28000000 FEFF 0600 80BB0000 00CA0800 0C00 1000 1600 1000 3F000000 "
         "01000000 0000 1000 800000AA00389B71 "
         "64617461 70170000"},
        {".snd", "ULAW", 1000, 1, 1, 8000, "ULAW",
         "2E736E64 00000018 000003E8 00000001 00001F40 00000001"},
        {".snd 24-bit", "ULAW", 3000, 1, 3, 48000, "NONE",
         "2E736E64 00000018 00000BB8 00000004 0000BB80 00000001"},
    };
    for (const Golden &g : goldens) {
        SCOPED_TRACE(g.what);
        EXPECT_EQ(written(folder, fourcc(g.type), g.databytes, g.channels, g.bytes, g.rate, fourcc(g.compression)),
                  hex(g.bytes_hex));
    }
}

// The channel mask of the extensible form and the AIFC spellings.
TEST_F(SoundFile, ChannelMaskAndCompressionSpelling)
{
    const struct {
        kiv_int32 channels;
        uint32_t mask;
    } masks[] = {{3, 0x7}, {6, 0x3F}, {8, 0xFF}, {31, 0x7FFFFFFF}, {32, 0}, {33, 1}};
    // The expected masks follow (1 << (channels % 32)) - 1: six channels give 0x3F, 32 give 0 and
    // 33 give 1. The rows at 31, 32 and 33 pin down what happens where the shift count wraps.
    for (const auto &m : masks) {
        const Bytes b = written(folder, fourcc("WAVE"), 0, m.channels, 1, 8000, fourcc("NONE"));
        ASSERT_EQ(b.size(), 68u);
        // The mask lies 20 bytes into the format body, which starts at 20.
        EXPECT_EQ(native32(&b[40]), m.mask) << m.channels; // little-endian host
    }
    const struct {
        const char *given, *stored;
    } spellings[] = {{"ALAW", "alaw"}, {"FL32", "fl32"}, {"FL64", "fl64"}, {"ULAW", "ulaw"}, {"sowt", "sowt"},
                     {"IN24", "IN24"}};
    for (const auto &s : spellings) {
        const Bytes b = written(folder, fourcc("AIFF"), 0, 1, 2, 8000, fourcc(s.given));
        ASSERT_EQ(b.size(), 72u);
        // The code follows 12 bytes of form header, 12 of FVER, 8 of COMM header and the 18 fixed
        // COMM bytes, hence 50. Four of the codes are stored in lower case; "sowt" and "IN24" stay
        // as given.
        EXPECT_EQ(std::string(b.begin() + 50, b.begin() + 54), s.stored);
    }
}

// ---- refusals of the writer ----

TEST_F(SoundFile, WriterRefusesWithAnEmptyFile)
{
    // Some rows pass a check made only on a product. -2 times -2 is a positive 4, and 65536 times
    // 65536 is 2 to the power 32, which is 0 in 32 bits. 8 channels of 8 bytes at 96000000 Hz need
    // 6144000000 bytes per second, more than the 32-bit field of a WAVE header holds.
    const struct {
        const char *what, *type;
        kiv_int32 channels, bytes, rate;
    } rows[] = {
        {"no channels", "AIFF", 0, 2, 44100},
        {"no bytes per sample", "WAVE", 2, 0, 44100},
        {"negative channels", "WAVE", -2, -2, 44100},
        {"65536 channels of 65536 bytes", "AIFF", 65536, 65536, 44100},
        {"65536 channels of 65536 bytes, WAVE", "WAVE", 65536, 65536, 44100},
        {"bytes per second beyond 32 bits", "WAVE", 8, 8, 96000000},
        {"a rate of 0", "ULAW", 1, 2, 0},
        {"another type", "AIFC", 2, 2, 44100},
        {"type .snd by its own name", "NxTS", 2, 2, 44100},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        kiv_err err = 0;
        // The file must be empty as well, so a refusal has to come before the first byte is
        // written and leaves no half header behind.
        EXPECT_TRUE(written(folder, fourcc(r.type), 4000, r.channels, r.bytes, r.rate, fourcc("NONE"), &err).empty());
        EXPECT_EQ(err, -1);
    }
    EXPECT_EQ(sndfile_writeheader(nullptr, fourcc("AIFF"), 0, 1, 1, 8000, fourcc("NONE")), -1);
}

// ---- the type by suffix ----

TEST_F(SoundFile, TypeFoundBySuffix)
{
    const Bytes wave = written(folder, fourcc("WAVE"), 400, 2, 2, 44100, fourcc("NONE"));
    const Bytes aiff = written(folder, fourcc("AIFF"), 400, 2, 2, 44100, fourcc("NONE"));
    const Bytes snd = written(folder, fourcc("ULAW"), 400, 2, 2, 44100, fourcc("NONE"));
    folder.write("A.WAV", wave);
    folder.write("x.aiff", aiff);
    folder.write("b.Au", snd);
    // Holds valid WAVE bytes, so only the suffix can be the reason why it is not read.
    folder.write("a.txt", wave);
    const std::string full = folder.full("x.aiff");
    const struct {
        const char *what;
        std::string name;
        // The folder's id, or 0 when name is already a full path.
        short path;
        uint16_t result;
        const char *type;
    } rows[] = {
        {"upper-case suffix in a folder", "A.WAV", folder.id(), 0, "WAVE"},
        {"by full name", full, 0, 0, "AIFF"},
        {".au in a folder", "b.Au", folder.id(), 0, "NxTS"},
        {"a text file", "a.txt", folder.id(), kFailed, nullptr},
        {"a text file by full name", folder.full("a.txt"), 0, kFailed, nullptr},
        {"a missing file", "none.wav", folder.id(), kFailed, nullptr},
        {"a missing file by full name", folder.full("none.aif"), 0, kFailed, nullptr},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        sndfile_info_record rec{};
        // A type of 0 asks for the lookup by suffix; the last checks of this test show that an
        // explicit type wins over it.
        EXPECT_EQ(sndfile_info(r.name.c_str(), r.path, 0, &rec), r.result);
        if (r.type) {
            EXPECT_EQ(rec.filetype, fourcc(r.type));
            // The files are bare headers, so the count comes from the declared size: 400 bytes at
            // 4 bytes per frame.
            EXPECT_EQ(rec.frames, 100u);
        }
        sysmem_freeptr(rec.instchunk);
        sysmem_freeptr(rec.markchunk);
    }
    // the suffixes are in the file-format table now, with their kind
    kiv_uint32 type = 0;
    // No file of this name was written to the folder; the suffix alone gives the type.
    EXPECT_EQ(path_getfiletype("c.aifc", folder.id(), &type), 0);
    EXPECT_EQ(type, fourcc("AIFC"));
    EXPECT_EQ(fileformat_suffixtotype("d.snd"), fourcc("NxTS"));
    EXPECT_EQ(fileformat_suffixtotype("d.aif"), fourcc("AIFF"));
    kiv_symbol *kind = nullptr;
    EXPECT_EQ(filekind_findbysuffix("e.wav", 0, &kind), 0);
    EXPECT_EQ(kind, gensym("audiofile"));
    // a type of its own that is no sound type, and no arguments
    sndfile_info_record rec{};
    // The file is a good WAVE with a known suffix, yet the wrong type given by the caller is not
    // replaced by the right one.
    EXPECT_EQ(sndfile_info("A.WAV", folder.id(), fourcc("TEXT"), &rec), kFailed);
    EXPECT_EQ(sndfile_info(nullptr, folder.id(), 0, &rec), kFailed);
    EXPECT_EQ(sndfile_info("A.WAV", folder.id(), 0, nullptr), kFailed);
}

// Files of one family read as each of its types; a file of another family
// read as the wrong type fails.
TEST_F(SoundFile, EachTypeReadsItsFamily)
{
    const Bytes wave = written(folder, fourcc("WAVE"), 400, 2, 2, 44100, fourcc("NONE"));
    const Bytes aiff = written(folder, fourcc("AIFF"), 400, 2, 2, 44100, fourcc("NONE"));
    // A compression other than "NONE" makes the writer produce an AIFC form under the type AIFF,
    // so this file differs from the one above in its form and not only in its encoding.
    const Bytes aifc = written(folder, fourcc("AIFF"), 400, 2, 2, 44100, fourcc("ULAW"));
    const Bytes snd = written(folder, fourcc("ULAW"), 400, 2, 2, 44100, fourcc("NONE"));
    const struct {
        const Bytes *file;
        const char *types[2];
    } families[] = {{&aiff, {"AIFF", "AIFC"}}, {&aifc, {"AIFF", "AIFC"}}, {&wave, {"WAVE", ".WAV"}},
                    {&snd, {"NxTS", "ULAW"}}};
    const char *all[] = {"AIFF", "AIFC", "WAVE", ".WAV", "NxTS", "ULAW"};
    for (const auto &f : families) {
        for (const char *t : all) {
            sndfile_info_record rec{};
            // Each family has two names, and either must read both forms: a plain AIFF is accepted
            // as AIFC and the other way round. The other four types have to fail.
            const bool own = std::strcmp(t, f.types[0]) == 0 || std::strcmp(t, f.types[1]) == 0;
            EXPECT_EQ(info_of(*f.file, fourcc(t), &rec), own ? 0 : kFailed) << f.types[0] << " as " << t;
            // On a refusal this also checks that no chunk copy was left in the record.
            check_and_free(own ? 0 : kFailed, rec);
        }
    }
}

} // namespace
