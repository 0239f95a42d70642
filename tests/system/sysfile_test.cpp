/*
 * Runs the file layer on disk files, memory blocks and handles, and checks positions, ends,
 * windows, text conversion, line breaks and whole-file copies. The fixture starts the kernel and
 * gives each test a fresh folder, both of which must come before any file call. Disk content is
 * mostly prepared and checked with standard streams, so an error in the layer cannot hide itself
 * by being made twice. Long tables of bytes, flags and expected bytes carry most cases, and each
 * row opens and closes its own file.
 */
#include <gtest/gtest.h>

#include "kiv_test_env.h"
#include <kiv/kiv_sysfile.h>
#include <kiv/kiv_sysmem.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The test framework makes a new fixture object for each test, so dir_ and the files in it are
// never shared between tests.
class Sysfile : public testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel(); // text conversion uses the kernel's character-set converter
        // A writable array and not a literal, because mkdtemp puts the real name over the X
        // characters.
        char tmpl[] = "/tmp/kiv_sysfile_XXXXXX";
        // A fatal failure in SetUp keeps the test body from running without its folder.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in the test body, so the folder goes away
        // either way.
        std::string cmd = "rm -rf '" + dir_ + "'";
        (void)std::system(cmd.c_str());
    }
    std::string path(const char *name) const { return dir_ + "/" + name; }
    std::string write_file(const char *name, const std::string &bytes) const
    {
        const std::string p = path(name);
        // The stream is a temporary that closes at the end of this statement, so the bytes are
        // written out before a test opens the path. Binary mode keeps line breaks as given.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // Reads around the layer under test. A file that cannot be opened gives an empty text, the
    // same as an empty file.
    static std::string read_file(const std::string &p)
    {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string dir_;
};

// Builds the string from the handle's size, so zero bytes inside or at the end are kept and
// compared.
std::string handle_text(kiv_handle h) { return std::string(h->data, static_cast<size_t>(h->size)); }

}  // namespace

TEST_F(Sysfile, NativeReadWritePositionsAndEnd)
{
    kiv_filehandle f = nullptr;
    ASSERT_EQ(sysfile_createpath(path("a.bin").c_str(), KIV_RW_PERM, &f), KIV_ERR_NONE);
    // The count goes both ways: bytes wanted on the way in, bytes done on the way out. It must be
    // set again before each call.
    kiv_ptr_int n = 10;
    ASSERT_EQ(sysfile_write(f, &n, "0123456789"), KIV_ERR_NONE);
    EXPECT_EQ(n, 10);
    kiv_ptr_int pos = -1, eof = -1;
    sysfile_getpos(f, &pos);
    sysfile_geteof(f, &eof);
    EXPECT_EQ(pos, 10);
    EXPECT_EQ(eof, 10);
    // Each seek starts where the last one ended: 2 from the start, 2 + 3 = 5, one before the end
    // of 10 is 9, and 9 - 9 is 0. The order of the rows therefore matters.
    struct Seek {
        int mode;
        kiv_ptr_int offset, expect;
    } seeks[] = {{KIV_SYSFILE_FROMSTART, 2, 2}, {KIV_SYSFILE_FROMMARK, 3, 5}, {KIV_SYSFILE_FROMLEOF, -1, 9},
                 {KIV_SYSFILE_ATMARK, -9, 0}};
    for (const Seek &s : seeks) {
        ASSERT_EQ(sysfile_setpos(f, s.mode, s.offset), KIV_ERR_NONE);
        sysfile_getpos(f, &pos);
        EXPECT_EQ(pos, s.expect);
    }
    // A place before the start is refused and the mark stays at 0, which the full read below
    // relies on.
    EXPECT_EQ(sysfile_setpos(f, KIV_SYSFILE_FROMSTART, -1), KIV_ERR_INVALID_PTR);
    char buf[32] = {};
    n = 32;  // more than there is: the count says what was read
    ASSERT_EQ(sysfile_read(f, &n, buf), KIV_ERR_NONE);
    EXPECT_EQ(n, 10);
    EXPECT_STREQ(buf, "0123456789");
    // Reading at the end is no error; a count of 0 is the only sign of it.
    n = 4;
    ASSERT_EQ(sysfile_read(f, &n, buf), KIV_ERR_NONE);
    EXPECT_EQ(n, 0);  // at the end
    // Shortens the file while the mark stands at 10, beyond the new end.
    ASSERT_EQ(sysfile_seteof(f, 4), KIV_ERR_NONE);
    sysfile_geteof(f, &eof);
    EXPECT_EQ(eof, 4);
    ASSERT_EQ(sysfile_close(f), KIV_ERR_NONE);
    EXPECT_EQ(read_file(path("a.bin")), "0123");

    EXPECT_EQ(sysfile_openpath(path("missing").c_str(), KIV_READ_PERM, &f), KIV_ERR_GENERIC);
    // f still held the closed file's handle, so this shows that a failed open clears it.
    EXPECT_EQ(f, nullptr);
    // A folder is refused like a missing file, although the path exists.
    EXPECT_EQ(sysfile_openpath(dir_.c_str(), KIV_READ_PERM, &f), KIV_ERR_GENERIC);
    ASSERT_EQ(sysfile_openpath(path("a.bin").c_str(), KIV_READ_PERM, &f), KIV_ERR_NONE);
    n = 1;
    EXPECT_NE(sysfile_write(f, &n, "x"), KIV_ERR_NONE);  // opened for reading only
    sysfile_close(f);
}

TEST_F(Sysfile, MemoryFilesBehaveLikeNativeOnes)
{
    char text[] = "hello world";
    kiv_filehandle f = nullptr;
    // 11 leaves out the literal's zero byte, so the file's end is the end of the words.
    ASSERT_EQ(sysfile_openptrsize(text, 11, KIV_SYSFILE_KEEPMEMORY, &f), KIV_ERR_NONE);
    kiv_ptr_int eof = 0, n = 5;
    sysfile_geteof(f, &eof);
    EXPECT_EQ(eof, 11);
    char buf[16] = {};
    ASSERT_EQ(sysfile_read(f, &n, buf), KIV_ERR_NONE);
    EXPECT_EQ(std::string(buf, 5), "hello");
    n = 1;
    EXPECT_EQ(sysfile_write(f, &n, "x"), KIV_ERR_GENERIC);  // read-only
    // A window: position 0 is 6, the end is 6 + 3.
    ASSERT_EQ(sysfile_setwindow(f, 6, 3), KIV_ERR_NONE);
    sysfile_geteof(f, &eof);
    EXPECT_EQ(eof, 3);
    // The mark stood at 5 before the window was set, yet the read starts at "w": setting a window
    // moves the mark to its start. Asking for 10 gives just the 3 bytes inside.
    n = 10;
    ASSERT_EQ(sysfile_read(f, &n, buf), KIV_ERR_NONE);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "wor");
    // 9 + 5 is 14, more than the 11 bytes there are.
    EXPECT_EQ(sysfile_setwindow(f, 9, 5), KIV_ERR_GENERIC);  // past the end
    sysfile_close(f);  // the caller's buffer is kept

    // Without KEEPMEMORY the file owns its block.
    const kiv_atom_long before = sysmem_blockcount();
    // Allocated after the count was taken, so the count comes back to the same number only if
    // closing the file frees this block.
    char *block = static_cast<char *>(sysmem_newptr(4));
    ASSERT_EQ(sysfile_openptrsize(block, 4, 0, &f), KIV_ERR_NONE);
    sysfile_close(f);
    EXPECT_EQ(sysmem_blockcount(), before);

    // A handle can grow, so this file starts with no bytes and is writable, unlike the plain block
    // above.
    kiv_handle h = sysmem_newhandle(0);
    ASSERT_EQ(sysfile_openhandle(h, KIV_SYSFILE_KEEPMEMORY, &f), KIV_ERR_NONE);
    n = 3;
    ASSERT_EQ(sysfile_write(f, &n, "abc"), KIV_ERR_NONE);
    // A mark past the end is allowed. The write that follows fills the gap: 3 bytes, zeros at 3
    // and 4, then z at 5, which makes 6.
    ASSERT_EQ(sysfile_setpos(f, KIV_SYSFILE_FROMSTART, 5), KIV_ERR_NONE);
    n = 1;
    ASSERT_EQ(sysfile_write(f, &n, "z"), KIV_ERR_NONE);
    EXPECT_EQ(handle_text(h), std::string("abc\0\0z", 6));
    // Setting the end shrinks the handle itself, not just the file's idea of its size.
    ASSERT_EQ(sysfile_seteof(f, 2), KIV_ERR_NONE);
    EXPECT_EQ(handle_text(h), "ab");
    sysfile_close(f);
    // KEEPMEMORY leaves the handle with the caller, so it is freed here, after the file that used
    // it is closed.
    sysmem_freehandle(h);
}

TEST_F(Sysfile, ReadTextFileFlags)
{
    // UTF-16-like halves without a byte-order mark: the guess calls them binary
    std::string halves;
    // The explicit length of 4 keeps the zero bytes, which a plain literal would cut at the first
    // one. This makes 120 bytes, and the single E9 after them is the one that cannot be decoded.
    for (int i = 0; i < 30; i++)
        halves += std::string("h\0i\0", 4);
    halves += "\xE9";
    // A maxlen of 0 sets no limit, while 2 reads "he" out of "hello". A byte-order mark picks the
    // decoding and is dropped, except with NOCONVERT. In the UTF-16 row the bytes 3D D8 00 DE are
    // the pair D83D DE00, which is U+1F600, or F0 9F 98 80 in UTF-8.
    struct Case {
        std::string bytes;
        kiv_ptr_int maxlen;
        int flags;
        std::string expect;
    } cases[] = {
        {"a\r\nb\rc\nd", 0, 0, "a\r\nb\rc\nd"},
        {"a\r\nb\rc\nd", 0, KIV_TEXT_LB_LF, "a\nb\nc\nd"},
        {"a\r\nb\rc\n", 0, KIV_TEXT_LB_CR, "a\rb\rc\r"},
        {"\xEF\xBB\xBFhi", 0, 0, "hi"},
        {"\xEF\xBB\xBFhi", 0, KIV_TEXT_NOCONVERT, "\xEF\xBB\xBFhi"},
        {"\xEF\xBB\xBFhi", 0, KIV_TEXT_NULLTERM, std::string("hi\0", 3)},
        {std::string("\xFF\xFEh\0\xE9\0\x3D\xD8\x00\xDE", 10), 0, 0, "h\xC3\xA9\xF0\x9F\x98\x80"},
        {std::string("\xFE\xFF\0h\0\xE9", 6), 0, 0, "h\xC3\xA9"},
        // 8-bit text goes by the set guess: Mac Roman here (0x8E is e acute)
        {"caf\x8E", 0, 0, "caf\xC3\xA9"},
        {"caf\xE9 \x80", 0, 0, "caf\xC3\x88 \xC3\x84"},
        // bytes the guess calls binary stay as they are, but for sequences that
        // cannot be decoded: each of those is U+FFFD
        {std::string("\0\0\xFF\xFE", 4), 0, 0, std::string("\0\0\xEF\xBF\xBD\xEF\xBF\xBD", 8)},
        {halves, 0, 0, halves.substr(0, halves.size() - 1) + "\xEF\xBF\xBD"},
        // zero bytes inside 8-bit text the guess does not call binary are converted too
        {std::string("h\0i\0\xE9\0", 6), 0, 0, std::string("h\0i\0\xC3\x88\0", 7)},
        // a UTF-8 mark before text that is not UTF-8: the mark goes, the rest is guessed
        {"\xEF\xBB\xBF\x8E", 0, 0, "\xC3\xA9"},
        {"caf\xE9", 0, KIV_TEXT_NOCONVERT, "caf\xE9"},
        {"hello", 2, 0, "he"},
        {"", 0, KIV_TEXT_NULLTERM, std::string("\0", 1)},
        {"", 0, 0, ""},
        {"\xEF\xBB\xBF", 0, 0, ""},
    };
    // read into an empty handle and into one that holds text, which the read replaces
    for (const char *held : {"", "old text\r\n"}) {
        for (const Case &c : cases) {
            const std::string p = write_file("t.txt", c.bytes);
            kiv_filehandle f = nullptr;
            ASSERT_EQ(sysfile_openpath(p.c_str(), KIV_READ_PERM, &f), KIV_ERR_NONE);
            // Sized without a zero byte, so the handle holds exactly the old text; any of it left
            // after the read would show in the comparison.
            kiv_handle h = sysmem_newhandle(kiv_atom_long(std::strlen(held)));
            std::memcpy(h->data, held, std::strlen(held));
            ASSERT_EQ(sysfile_readtextfile(f, h, c.maxlen, c.flags), KIV_ERR_NONE);
            EXPECT_EQ(handle_text(h), c.expect) << "flags " << c.flags << " input " << c.bytes << " held " << held;
            sysmem_freehandle(h);
            sysfile_close(f);
        }
    }
}

// A strict check: no overlong form, surrogate, code point past U+10FFFF or
// cut sequence.
bool well_formed(const std::string &t)
{
    for (size_t i = 0; i < t.size();) {
        const auto c = static_cast<unsigned char>(t[i]);
        // The first byte gives the length. 80 to C1 and F5 to FF give 0: they are continuation
        // bytes, starts of overlong pairs, or starts of values beyond Unicode.
        size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        // Also refuses a sequence cut off by the end of the text, so the loop below never reads
        // past it.
        if (n == 0 || i + n > t.size())
            return false;
        // The shift leaves the value bits of the first byte: 1F for two bytes, 0F for three, 07
        // for four.
        uint32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (size_t k = 1; k < n; k++) {
            const auto cc = static_cast<unsigned char>(t[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            // Each further byte adds six bits: E2 82 AC goes 2, 82, 20AC, the euro sign.
            cp = cp << 6 | (cc & 0x3F);
        }
        // Two-byte forms need no check here, since starting at C2 already rules out overlong ones.
        // ED A0 80 decodes to D800, a surrogate, and is refused.
        if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += n;
    }
    return true;
}

TEST_F(Sysfile, ReadTextFileGivesWellFormedUtf8WhateverTheSetGuess)
{
    struct Case {
        // An empty expect means that no exact text is asked for, only that the result is
        // well-formed.
        std::string bytes, expect; // expect: with flags 0
    } cases[] = {
        // binary bytes with a UTF-16 mark inside
        {std::string("\x00\x01\x02\xFF\xFE\x00\x00\x6B\x69\x76\x62", 11),
         std::string("\x00\x01\x02\xEF\xBF\xBD\xEF\xBF\xBD\x00\x00kivb", 15)},
        // a UTF-32 mark, big-endian
        {std::string("\x00\x00\xFE\xFF\x00", 5), std::string("\x00\x00\xEF\xBF\xBD\xEF\xBF\xBD\x00", 9)},
        // cut and overlong sequences, a surrogate, a code point past U+10FFFF
        {std::string("\x01a\xE2\x82\x00\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80", 14), ""},
        // well-formed text stays as it is
        {"kiv \xE2\x82\xAC 1", "kiv \xE2\x82\xAC 1"},
    };
    for (const Case &c : cases) {
        // No flag, then one bit at a time. Only the result without flags is compared exactly, as
        // some bits change line breaks or add a zero byte.
        for (int flags : {0, 1, 2, 4, 8, 0x200}) {
            // Adds the bytes and flags to the message of any failure in this scope, with
            // unprintable bytes written as escapes.
            SCOPED_TRACE(testing::PrintToString(c.bytes) + " flags " + std::to_string(flags));
            // from a file, and from memory
            for (bool file : {true, false}) {
                kiv_filehandle f = nullptr;
                // The memory file works on this copy without owning it, so it is declared outside
                // the branch and lives until the file is closed.
                std::string copy = c.bytes;
                if (file) {
                    ASSERT_EQ(sysfile_openpath(write_file("u.txt", c.bytes).c_str(), KIV_READ_PERM, &f), KIV_ERR_NONE);
                } else {
                    ASSERT_EQ(sysfile_openptrsize(copy.data(), kiv_ptr_int(copy.size()), KIV_SYSFILE_KEEPMEMORY, &f),
                              KIV_ERR_NONE);
                }
                kiv_handle h = sysmem_newhandle(0);
                ASSERT_EQ(sysfile_readtextfile(f, h, 0, flags), KIV_ERR_NONE);
                std::string text = handle_text(h);
                // The added zero byte counts in the handle's size, so it is checked and taken off
                // before the text itself is judged.
                if (flags & KIV_TEXT_NULLTERM) {
                    // Must stop here when the text is empty, because back() and pop_back() need at
                    // least one character.
                    ASSERT_FALSE(text.empty());
                    EXPECT_EQ(text.back(), '\0');
                    text.pop_back();
                }
                EXPECT_TRUE(well_formed(text)) << testing::PrintToString(text);
                if (flags == 0 && !c.expect.empty()) {
                    EXPECT_EQ(text, c.expect);
                }
                sysmem_freehandle(h);
                sysfile_close(f);
            }
        }
    }
    // without conversion the bytes stay as they are
    std::string bytes("\x00\x01\x02\xFF\xFE\x00\x00\x6B\x69\x76\x62", 11);
    kiv_filehandle f = nullptr;
    ASSERT_EQ(sysfile_openptrsize(bytes.data(), kiv_ptr_int(bytes.size()), KIV_SYSFILE_KEEPMEMORY, &f), KIV_ERR_NONE);
    kiv_handle h = sysmem_newhandle(0);
    ASSERT_EQ(sysfile_readtextfile(f, h, 0, KIV_TEXT_NOCONVERT), KIV_ERR_NONE);
    EXPECT_EQ(handle_text(h), bytes);
    sysmem_freehandle(h);
    sysfile_close(f);
}

TEST_F(Sysfile, WriteTextFileLineBreaks)
{
    // CR LF counts as one break and any other CR or LF as one each, so "\n\r" is two breaks and
    // gives "\r\r". The native break is CR LF in these rows, and flags of 0 change nothing.
    struct Case {
        std::string text;
        int flags;
        std::string expect;
    } cases[] = {
        {"a\rb\nc\r\n", KIV_TEXT_LB_NATIVE, "a\r\nb\r\nc\r\n"},
        {std::string("a\nb\0", 4), KIV_TEXT_LB_NATIVE, "a\r\nb"},  // less the trailing NUL
        {"a\rb\nc\r\n", 0, "a\rb\nc\r\n"},
        {"a\rb\nc\r\n", KIV_TEXT_LB_LF, "a\nb\nc\n"},
        {"\r\n\n\rtext with no break at its end", KIV_TEXT_LB_NATIVE, "\r\n\r\n\r\ntext with no break at its end"},
        {"ends on a lone\r", KIV_TEXT_LB_LF, "ends on a lone\n"},
        {"\n\r", KIV_TEXT_LB_CR, "\r\r"},
        {"no breaks", KIV_TEXT_LB_LF, "no breaks"},
        {"x\ry\r\rz\nw\r\n", KIV_TEXT_LB_LF, "x\ny\n\nz\nw\n"},
    };
    for (const Case &c : cases) {
        kiv_filehandle f = nullptr;
        // The rows share one file name, so creating it has to empty it: a long row followed by a
        // shorter one would otherwise leave a tail.
        ASSERT_EQ(sysfile_createpath(path("w.txt").c_str(), KIV_WRITE_PERM, &f), KIV_ERR_NONE);
        kiv_handle h = sysmem_newhandle(static_cast<kiv_atom_long>(c.text.size()));
        std::memcpy(h->data, c.text.data(), c.text.size());
        ASSERT_EQ(sysfile_writetextfile(f, h, c.flags), KIV_ERR_NONE);
        sysfile_close(f);
        sysmem_freehandle(h);
        EXPECT_EQ(read_file(path("w.txt")), c.expect);
    }
    // No file and no text is accepted as nothing to do, not as an error.
    EXPECT_EQ(sysfile_writetextfile(nullptr, nullptr, 1), KIV_ERR_NONE);
    kiv_filehandle f = nullptr;
    ASSERT_EQ(sysfile_createpath(path("n.txt").c_str(), KIV_WRITE_PERM, &f), KIV_ERR_NONE);
    EXPECT_EQ(sysfile_writetextfile(f, nullptr, 1), KIV_ERR_NONE);  // nothing written
    sysfile_close(f);
    EXPECT_EQ(read_file(path("n.txt")), "");
    // A write error is reported.
    ASSERT_EQ(sysfile_openpath(path("n.txt").c_str(), KIV_READ_PERM, &f), KIV_ERR_NONE);
    // One byte is needed so that there is something to write and the read-only file can refuse it.
    kiv_handle h = sysmem_newhandle(1);
    h->data[0] = 'x';
    EXPECT_EQ(sysfile_writetextfile(f, h, 0), KIV_ERR_GENERIC);
    sysmem_freehandle(h);
    sysfile_close(f);
}

// Long texts: breaks at every place in and across the converter's blocks and
// pieces (CR LF pairs split between them too), each flag, written and read back.
TEST_F(Sysfile, LongTextsConvertEveryBreakWherever)
{
    // A plain model of the conversion that looks at one character at a time and so has no block
    // borders to get wrong. Its results are what the layer is held to.
    auto convert = [](const std::string &t, const char *brk) {
        std::string out;
        for (size_t i = 0; i < t.size(); i++) {
            if (t[i] == '\r' || t[i] == '\n') {
                out += brk;
                // Skips the LF of a pair so that it is not counted again. The length check comes
                // first, for a CR that is the very last character.
                if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n')
                    i++;
            } else {
                out += t[i];
            }
        }
        return out;
    };
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    unsigned seed = 12345;
    // The unsigned product wraps round by definition. The comma makes the lambda answer the upper
    // bits, 0 to 32767, because the low bits of such a generator repeat quickly.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    // The two breaks must stay at places 2 and 3, since the text builder below picks them by
    // index.
    const char pool[] = {'a', 'b', '\r', '\n', ' ', '"', '\xE9', '\0'};
    std::vector<std::string> texts;
    // The lengths lie just below, at and just above powers of two such as 16, 4096 and 65536,
    // where a converter working in blocks changes over.
    for (size_t len : {15, 16, 17, 31, 33, 4095, 4096, 4097, 65535, 65536, 65537, 200003}) {
        // One character in density is forced to be a break, and the rest still draw one in 2 of 8
        // cases. A density of 2 gives about five breaks in eight characters, 40 far fewer.
        for (int density : {2, 9, 40}) {
            std::string t;
            for (size_t i = 0; i < len; i++)
                t += next() % density == 0 ? pool[2 + next() % 2] : pool[next() % 8];
            if (t.back() == '\0')
                t.back() = 'z'; // a trailing NUL is not written
            texts.push_back(t);
        }
        // only line feeds, as a document's JSON text holds
        std::string lf;
        // Breaks fall at 22, 45, 68 and so on; 23 is odd, so they drift through every place of a
        // block whose size is a power of two.
        for (size_t i = 0; i < len; i++)
            lf += i % 23 == 22 ? '\n' : 'x';
        texts.push_back(lf);
        texts.push_back(std::string(len, '\n'));
        std::string pairs;
        // Adds whole pairs, so an odd length is rounded up (15 gives 16 bytes) and no pair is cut
        // at the end.
        while (pairs.size() < len)
            pairs += "\r\n";
        texts.push_back(pairs);
    }
    const struct {
        int flags;
        const char *brk;
    } kinds[] = {{KIV_TEXT_LB_NATIVE, "\r\n"}, {KIV_TEXT_LB_CR, "\r"}, {KIV_TEXT_LB_CRLF, "\r\n"},
                 {KIV_TEXT_LB_LF, "\n"}};
    // Twelve lengths with six texts each, under four flags, make 288 rounds, each one writing and
    // reading. The assertions end the test at the first mismatch instead of printing many long
    // texts.
    for (const std::string &t : texts) {
        for (const auto &k : kinds) {
            const std::string want = convert(t, k.brk);
            kiv_filehandle f = nullptr;
            ASSERT_EQ(sysfile_createpath(path("l.txt").c_str(), KIV_WRITE_PERM, &f), KIV_ERR_NONE);
            kiv_handle h = sysmem_newhandle(static_cast<kiv_atom_long>(t.size()));
            std::memcpy(h->data, t.data(), t.size());
            ASSERT_EQ(sysfile_writetextfile(f, h, k.flags), KIV_ERR_NONE);
            sysfile_close(f);
            sysmem_freehandle(h);
            ASSERT_EQ(read_file(path("l.txt")), want) << "written, length " << t.size() << " flags " << k.flags;
            write_file("r.txt", t);
            ASSERT_EQ(sysfile_openpath(path("r.txt").c_str(), KIV_READ_PERM, &f), KIV_ERR_NONE);
            h = sysmem_newhandle(0);
            // NOCONVERT leaves the line breaks as the only change. The pool holds the byte E9,
            // which a character-set conversion would rewrite and the model does not.
            ASSERT_EQ(sysfile_readtextfile(f, h, 0, k.flags | KIV_TEXT_NOCONVERT), KIV_ERR_NONE);
            ASSERT_EQ(handle_text(h), want) << "read, length " << t.size() << " flags " << k.flags;
            sysmem_freehandle(h);
            sysfile_close(f);
        }
    }
}

TEST_F(Sysfile, WholeFileReadsAndCopy)
{
    const std::string big(10000, 'q');
    const std::string p = write_file("big", big);
    kiv_filehandle f = nullptr;
    ASSERT_EQ(sysfile_openpath(p.c_str(), KIV_READ_PERM, &f), KIV_ERR_NONE);
    kiv_handle h = nullptr;
    // Starting from a null handle, the call makes one itself, and the caller has to free it.
    ASSERT_EQ(sysfile_readtohandle(f, &h), KIV_ERR_NONE);
    EXPECT_EQ(handle_text(h), big);
    sysmem_freehandle(h);
    char *block = nullptr;
    // Gives the whole file again with no seek in between, although the read above already went
    // through it.
    ASSERT_EQ(sysfile_readtoptr(f, &block), KIV_ERR_NONE);
    // The block is exactly as long as the file, with no zero byte added, so the string below needs
    // its length given.
    EXPECT_EQ(sysmem_ptrsize(block), 10000);
    EXPECT_EQ(std::string(block, 10000), big);
    sysmem_freeptr(block);

    // Copy all from position 3 into a longer file, whose end is then set.
    kiv_filehandle to = nullptr;
    write_file("dst", std::string(20000, 'z'));
    ASSERT_EQ(sysfile_openpath(path("dst").c_str(), KIV_RW_PERM, &to), KIV_ERR_NONE);
    sysfile_setpos(f, KIV_SYSFILE_FROMSTART, 3);
    // A count of 0 copies from the mark to the end: 10000 - 3 = 9997 bytes. The target held 20000,
    // so its end has to be pulled in as well.
    ASSERT_EQ(sysfile_copydata(f, to, 0), KIV_ERR_NONE);
    kiv_ptr_int eof = 0;
    sysfile_geteof(to, &eof);
    EXPECT_EQ(eof, 9997);
    // The copy left both marks further on, so both files go back to the start for the next one.
    sysfile_setpos(f, KIV_SYSFILE_FROMSTART, 0);
    sysfile_setpos(to, KIV_SYSFILE_FROMSTART, 0);
    ASSERT_EQ(sysfile_copydata(f, to, 5), KIV_ERR_NONE);
    // Closed before the standard stream reads the file. Five bytes are all that is left, so a copy
    // with a count sets the target's end too.
    sysfile_close(to);
    EXPECT_EQ(read_file(path("dst")), "qqqqq");
    sysfile_close(f);

    // An empty file reads into an empty block, not a failure.
    write_file("empty", "");
    ASSERT_EQ(sysfile_openpath(path("empty").c_str(), KIV_READ_PERM, &f), KIV_ERR_NONE);
    ASSERT_EQ(sysfile_readtoptr(f, &block), KIV_ERR_NONE);
    // A block of size 0 is still a block: the caller can tell it from a failed read and has to
    // free it.
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(sysmem_ptrsize(block), 0);
    sysmem_freeptr(block);
    sysfile_close(f);
}
