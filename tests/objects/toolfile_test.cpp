// The buffered byte file: block writes, reads across the buffer, memory mode,
// the rest of a file taken into memory, and failed writes.
#include <gtest/gtest.h>

#include <kiv/kiv_object.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_toolfile.h>

#include "kiv_test_env.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives each test a new directory and removes it afterwards. Only the file "a" is deleted there,
// so a test that creates another name would leave the directory behind.
class Toolfile : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/kiv_toolfile_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        // The file goes first because rmdir works on empty directories only. Tests that made no
        // file are fine, as the result is ignored.
        std::remove(file("a").c_str());
        rmdir(dir.c_str());
    }
    std::string file(const char *name) const { return dir + "/" + name; }
    // Returns -1 if the file cannot be examined, which keeps a missing file apart from an empty
    // one with size 0.
    static long size_of(const std::string &p)
    {
        struct stat st{};
        return stat(p.c_str(), &st) == 0 ? long(st.st_size) : -1;
    }
    static std::string bytes(int n)
    {
        std::string s;
        // The pattern runs through all 256 byte values before it repeats, zero and 255 included (i
        // = 36 gives 255). A reader that took 255 for the end mark -1 would stop early.
        for (int i = 0; i < n; i++)
            s.push_back(char(i * 7 + 3));
        return s;
    }
    std::string dir;
};

// A non-zero type opens the file for writing in these tests; those that read pass 0.
constexpr kiv_uint32 kType = 0x54455854; // "TEXT"

TEST_F(Toolfile, WritesWholeBlocksThenTheRestOnFree)
{
    const std::string path = file("a");
    kiv_toolfile *t = toolfile_new(path.c_str(), 0, kType);
    ASSERT_NE(t, nullptr);
    // One byte more than a block of 512, so that the last byte forces the first write.
    const std::string data = bytes(513);
    for (int i = 0; i < 512; i++)
        ASSERT_EQ(toolfile_putc(t, (unsigned char)data[size_t(i)]), 0);
    // The full buffer is still in memory. It is written when byte 513 needs room, which the next
    // size check shows.
    EXPECT_EQ(size_of(path), 0);
    ASSERT_EQ(toolfile_putc(t, (unsigned char)data[512]), 0);
    EXPECT_EQ(size_of(path), 512);
    // Freeing writes the one byte left in the buffer, so the size goes from 512 to 513.
    freeobject(reinterpret_cast<kiv_object *>(t));
    EXPECT_EQ(size_of(path), 513);

    std::ifstream in(path, std::ios::binary);
    const std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(back, data);
}

TEST_F(Toolfile, ReadsByteExactAcrossTheBufferAndReportsTheEnd)
{
    const std::string path = file("a");
    // Two full blocks and 276 bytes more, so the reads meet both a block edge and a short last
    // block.
    const std::string data = bytes(1300);
    {
        std::ofstream out(path, std::ios::binary);
        out << data;
    }
    kiv_toolfile *t = toolfile_new(path.c_str(), 0, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(toolfile_getsize(t), 1300);
    std::string got;
    char chunk[300];
    // Taking one byte first shifts the chunks to offset 1. The second covers bytes 301 to 600 and
    // so crosses the edge at 512, and the last returns 99.
    got.push_back(char(toolfile_getc(t)));
    for (kiv_int32 n; (n = toolfile_fread(t, chunk, 300)) > 0;)
        got.append(chunk, size_t(n));
    EXPECT_EQ(got, data);
    EXPECT_EQ(toolfile_getc(t), -1);
    // The end is reported again on a repeated call, and the zero-length read after it returns 0.
    EXPECT_EQ(toolfile_getc(t), -1);
    EXPECT_EQ(toolfile_fread(t, chunk, 0), 0);

    // Rewinding after the end makes the first byte readable again.
    toolfile_rewind(t);
    EXPECT_EQ(toolfile_getc(t), (unsigned char)data[0]);
    freeobject(reinterpret_cast<kiv_object *>(t));
}

TEST_F(Toolfile, EmptyFileEndsAtOnce)
{
    const std::string path = file("a");
    { std::ofstream out(path, std::ios::binary); }
    kiv_toolfile *t = toolfile_new(path.c_str(), 0, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(toolfile_getc(t), -1);
    EXPECT_EQ(toolfile_getc(t), -1);
    freeobject(reinterpret_cast<kiv_object *>(t));
    // A missing file opened for reading gives null, so there is no object to free.
    EXPECT_EQ(toolfile_new(file("missing").c_str(), 0, 0), nullptr);
}

TEST_F(Toolfile, LoadRestKeepsTheBufferedBytes)
{
    const std::string path = file("a");
    const std::string data = bytes(2000);
    {
        std::ofstream out(path, std::ios::binary);
        out << data;
    }
    kiv_toolfile *t = toolfile_new(path.c_str(), 0, 0);
    ASSERT_NE(t, nullptr);
    char head[10];
    ASSERT_EQ(toolfile_fread(t, head, 10), 10); // 512 read, 502 still buffered
    // The rest is the 502 buffered bytes plus 1488 still on disk. Losing the buffered part would
    // leave a gap right after the first ten bytes.
    toolfile_loadrest(t);
    std::string got(head, 10);
    char chunk[700];
    for (kiv_int32 n; (n = toolfile_fread(t, chunk, 700)) > 0;)
        got.append(chunk, size_t(n));
    EXPECT_EQ(got, data);
    EXPECT_EQ(toolfile_geterror(t), 0);
    freeobject(reinterpret_cast<kiv_object *>(t));
}

TEST_F(Toolfile, MemoryModeReadsTheGivenCountAndRestoresTheLock)
{
    kiv_handle h = sysmem_newhandle(100);
    ASSERT_NE(h, nullptr);
    for (int i = 0; i < 100; i++)
        h->data[i] = char(i);
    // The count, 40, is the limit and not the handle's size of 100, so asking for 100 below
    // returns 40.
    kiv_toolfile *t = toolfile_fromhandle(h, 40);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(h->flags & KIV_HANDLE_LOCKED, 0);
    char buf[100];
    EXPECT_EQ(toolfile_fread(t, buf, 100), 40);
    EXPECT_EQ(buf[39], 39);
    EXPECT_EQ(toolfile_getc(t), -1);
    toolfile_rewind(t);
    EXPECT_EQ(toolfile_getc(t), 0);
    // Freeing the file gives up the lock but not the handle, which is still read on the next line
    // and is freed by the test.
    freeobject(reinterpret_cast<kiv_object *>(t));
    EXPECT_EQ(h->flags & KIV_HANDLE_LOCKED, 0);
    sysmem_freehandle(h);
}

TEST_F(Toolfile, FailedWriteIsReported)
{
    // This device can be opened, but writing to it fails as on a full disk. Systems without it
    // skip the test.
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    kiv_toolfile *t = toolfile_new("/dev/full", 0, kType);
    ASSERT_NE(t, nullptr);
    const std::string data = bytes(600);
    const kiv_int32 n = toolfile_fwrite(t, data.data(), 600);
    EXPECT_EQ(n, 512); // the first block fails when the 513th byte needs room
    EXPECT_EQ(toolfile_geterror(t), -1);
    // The error stays: after the failed block even a single byte is refused, and closing reports
    // failure too.
    EXPECT_EQ(toolfile_putc(t, 'x'), -1);
    EXPECT_NE(toolfile_flushclose(t), 0);
}

} // namespace
