// The container format: the bytes the writer makes, what the reader takes
// from hand-made files, and damaged files that fail or read a subset without
// reading out of bounds.
#include "coll_test_util.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <random>

namespace {

using namespace colltest;

struct Format : ::testing::Test {
    void SetUp() override { start(); }
};

TEST_F(Format, TheEmptyCollectiveIsAHeaderAndAnEmptyDirectory)
{
    const std::string bytes = build({});
    // The expected file is 24 bytes: a 16-byte header whose last field is the directory's offset,
    // here 16 because no data comes between, then a directory chunk of 8 header bytes and no
    // contents.
    EXPECT_EQ(bytes, std::string("kv@c", 4) + u32(16) + u32(0) + u32(16) + chunk("dlst", ""));
    kiv_xpcoll *x = open_bytes(bytes);
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(entries(x).empty());
    freeobject(x);
}

TEST_F(Format, StringFieldsEndWithANulAndPadToFour)
{
    struct Case {
        // Each length is the 8-byte chunk header plus the name and its NUL, rounded up to a
        // multiple of four. "abcd" needs 5 bytes, takes 8 and gives 16. A length of 0 stands for
        // no name field at all.
        const char *name;
        kiv_uint32 length;
    } cases[] = {{"abc", 12}, {"abcd", 16}, {"abcdefg", 16}, {"", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = build({{c.name, "TEXT", "xy"}});
        // Skips the header (16), the data "xy" (2) and the directory's own chunk header (8). The
        // directory starts right after the data, at 18, with no padding between them.
        const std::string dire = bytes.substr(16 + 2 + 8);
        // "type" then "fnam"
        ASSERT_EQ(dire.substr(0, 4), "dire");
        const std::string fields = dire.substr(8);
        ASSERT_EQ(fields.substr(0, 12), number("type", fourcc("TEXT")));
        if (c.length == 0) {
            // Without a name the size field follows directly on the 12 bytes of the type field.
            EXPECT_EQ(fields.substr(12, 4), "sz32");
            continue;
        }
        std::string padded = c.name;
        padded.resize(c.length - 8, '\0');
        EXPECT_EQ(fields.substr(12, c.length), chunk("fnam", padded));
    }
}

TEST_F(Format, EveryFieldIsWrittenInOrderAndReadBack)
{
    const std::string bytes = build({{"pic", "rsrc", "1234", 0, fourcc("PICT"), 128}, {"doc.txt", "TEXT", "hello", 1}});
    kiv_xpcoll *x = open_bytes(bytes);
    ASSERT_NE(x, nullptr);
    auto v = entries(x);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0]->type, fourcc("rsrc"));
    EXPECT_EQ(v[0]->restype, fourcc("PICT"));
    EXPECT_EQ(v[0]->resid, 128u);
    // The entry was added with flags 0; the resource flag comes with its resource type.
    EXPECT_EQ(v[0]->flags, kiv_uint32(KIV_XPCENTRY_RESOURCE));
    EXPECT_EQ(v[0]->offset, 16u);
    EXPECT_EQ(v[0]->size, 4u);
    // Data is packed without gaps: the first entry takes 4 bytes from 16, so the second begins at
    // 20.
    EXPECT_EQ(v[1]->offset, 20u);
    EXPECT_EQ(v[1]->size, 5u);
    EXPECT_EQ(v[1]->flags, 1u);
    EXPECT_STREQ(v[1]->name->name, "doc.txt");
    // an entry of another type never carries the resource fields
    EXPECT_EQ(bytes.find("rsid", bytes.find("doc.txt")), std::string::npos);
    freeobject(x);
}

TEST_F(Format, WriteReadWriteGivesTheSameBytes)
{
    // The list mixes a resource, a non-ASCII name and an entry with no name, which reads back as
    // an empty name that build() turns into a missing field again.
    const std::string first = build({{"A.kivpat", "JSON", "{}", 1}, {"pic", "rsrc", "zz", 0, fourcc("PICT"), 3},
                                     {"Über.txt", "TEXT", "hello", 32}, {"", "TEXT", "noname"}});
    kiv_xpcoll *x = open_bytes(first);
    ASSERT_NE(x, nullptr);
    std::vector<Entry> again;
    for (kiv_xpcentry *e : entries(x)) {
        kiv_filehandle f = nullptr;
        ASSERT_EQ(xpcoll_openentry(x, e, &f), 0) << e->name->name << " " << e->offset << " " << e->size;
        char t[5];
        fileformat_typetostring(e->type, t);
        // The resource flag is masked off because it was not among the flags given to build() the
        // first time; the type and resource fields bring it back.
        again.push_back({e->name->name, t, read_all(f), e->flags & ~kiv_uint32(KIV_XPCENTRY_RESOURCE), e->restype, e->resid});
        sysfile_close(f);
    }
    freeobject(x);
    EXPECT_EQ(build(again), first);
}

TEST_F(Format, AChecksumIsReadAndNotWritten)
{
    // Written by hand, since the writer does not produce a checksum field. The data is one byte at
    // offset 16, just behind the header.
    const std::string dire = chunk("dire", number("type", fourcc("TEXT")) + chunk("fnam", std::string("a\0\0\0", 4)) +
                                               number("sz32", 1) + number("of32", 16) + number("cksm", 77) +
                                               number("flag", 0));
    kiv_xpcoll *x = open_bytes(file_of("x", chunk("dlst", dire)));
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(entries(x).size(), 1u);
    EXPECT_EQ(entries(x)[0]->checksum, 77u);
    kiv_handle h = sysmem_newhandle(0);
    kiv_filehandle fh = nullptr;
    // The keep-memory flag lets the handle outlive the file, so the test frees it itself at the
    // end.
    sysfile_openhandle(h, KIV_SYSFILE_KEEPMEMORY, &fh);
    // Puts the new memory file in place of the collective's own. After the swap the local variable
    // holds the old file, which is the one closed.
    std::swap(x->file, fh);
    sysfile_close(fh);
    // the same entry written again
    kiv_handle data = handle_of("x");
    // Rebuilds what the entry describes, 16 header bytes and the byte "x" at offset 16, so that
    // the directory is written into a file that matches it.
    sysfile_setpos(x->file, KIV_SYSFILE_FROMSTART, 0);
    kiv::coll::write_header(x->file, 0);
    kiv_ptr_int put = 1;
    sysfile_write(x->file, &put, data->data);
    sysmem_freehandle(data);
    EXPECT_EQ(xpcoll_writedirectory(x), 0);
    const std::string out(h->data, size_t(h->size));
    EXPECT_EQ(out.find("cksm"), std::string::npos);
    // Finding the name field shows that a directory was really written; without it, the missing
    // checksum would prove nothing.
    EXPECT_NE(out.find("fnam"), std::string::npos);
    freeobject(x);
    sysmem_freehandle(h);
}

TEST_F(Format, TheReaderSkipsUnknownFieldsAndChildrenAndFoldsXdll)
{
    // The unknown field comes before the name, so the reader must step over it by its length to
    // reach the rest. The flag field has 8 bytes of contents where a number has 4.
    const std::string dire = chunk("dire", number("type", fourcc("xdll")) + number("zzzz", 5) +
                                               chunk("fnam", std::string("Ab\0\0", 4)) + number("sz32", 1) +
                                               number("of32", 16) + chunk("flag", "toolong!"));
    // The unknown chunk stands before the entry in the directory, so one that stopped at it would
    // give no entries.
    kiv_xpcoll *x = open_bytes(file_of("x", chunk("dlst", chunk("junk", "1234") + dire)));
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(entries(x).size(), 1u);
    kiv_xpcentry *e = entries(x)[0];
    EXPECT_EQ(e->type, fourcc("iLaF"));
    EXPECT_STREQ(e->name->name, "Ab");
    EXPECT_STREQ(e->lowername->name, "ab");
    EXPECT_EQ(e->flags, 0u);  // a number field of 8 bytes is ignored
    freeobject(x);
}

TEST_F(Format, BrokenChunksFailTheDirectory)
{
    const std::string field = number("type", 1);
    // A chunk's length counts its own 8-byte header, so 0 is too small for any chunk, and 400 is
    // too much for a child with only 20 bytes in the file.
    struct Case {
        const char *what;
        std::string file;
    } cases[] = {
        {"a directory that is not dlst", file_of("", chunk("dlsX", ""))},
        {"a child shorter than its header", file_of("", chunk("dlst", std::string("dire", 4) + u32(0) + "pad!"))},
        {"a child past its parent", file_of("", chunk("dlst", std::string("dire", 4) + u32(400) + field))},
        {"a field past its dire", file_of("", chunk("dlst", chunk("dire", std::string("type", 4) + u32(99))))},
        {"a header claiming 0xFFFFFFF0 bytes", std::string("kv@c", 4) + u32(0xFFFFFFF0u) + u32(0) + u32(16) + chunk("dlst", "")},
        {"a header shorter than 16", std::string("kv@c", 4) + u32(12) + u32(16) + chunk("dlst", "")},
        {"a directory past the end", std::string("kv@c", 4) + u32(16) + u32(0) + u32(4000) + chunk("dlst", "")},
        {"a directory chunk past the end", std::string("kv@c", 4) + u32(16) + u32(0) + u32(16) + std::string("dlst", 4) + u32(0x7FFFFFFF)},
        {"nothing", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh mark for each case, so a message printed for an earlier one does not count.
        kivtest::ConsoleMark mark;
        EXPECT_EQ(open_bytes(c.file), nullptr);
        EXPECT_TRUE(mark.has("error") || mark.has("making directory") || mark.has("opening file"));
    }
}

// 0 when the bytes fail to open as a collective with at most 512 MiB of
// address space.
int open_limited(const std::string &file)
{
    rlimit r{};
    // Lowering the hard limit as well cannot be undone by an ordinary process, so this may run
    // only in a child that exits afterwards.
    r.rlim_cur = r.rlim_max = rlim_t(512) << 20;
    setrlimit(RLIMIT_AS, &r);
    return open_bytes(file) == nullptr ? 0 : 1;
}

TEST_F(Format, AHeaderClaimingGigabytesAllocatesNothing)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address space limit does not hold under AddressSanitizer";
#else
    // The header length claims 16 bytes less than 4 GiB in a file of 24 bytes. Exit code 0 means
    // the open was refused within the limit; trying to allocate the claimed size would end the
    // child differently.
    const std::string file = std::string("kv@c", 4) + u32(0xFFFFFFF0u) + u32(0) + u32(16) + chunk("dlst", "");
    // in a child limited to 512 MiB of address space, a 4 GiB allocation aborts it
    EXPECT_EXIT(std::_Exit(open_limited(file)), ::testing::ExitedWithCode(0), "");
#endif
}

TEST_F(Format, AnEntryOutsideTheFileIsKeptAndRefusesToOpen)
{
    const std::string data(200, 'd');
    struct Case {
        kiv_uint32 of32, sz32;
        // The data ends at 216, so 16 + 200 just fits, while 214 + 100 = 314 lies past the end of
        // the 280-byte file. The last two sums pass 32 bits: 0xFFFFFFF0 + 0x20 would wrap to 16
        // and look valid, so the check needs wider arithmetic.
        bool opens;
    } cases[] = {{16, 200, true}, {16 + 200 - 2, 100, false}, {0xFFFFFFF0u, 0x20, false}, {16, 0xFFFFFFFFu, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.of32);
        const std::string dire = chunk("dire", number("type", fourcc("TEXT")) + chunk("fnam", std::string("e\0\0\0", 4)) +
                                                   number("sz32", c.sz32) + number("of32", c.of32));
        std::string file = file_of(data, chunk("dlst", dire));
        kiv_xpcoll *x = open_bytes(file);
        ASSERT_NE(x, nullptr);
        ASSERT_EQ(entries(x).size(), 1u);
        kiv_filehandle f = nullptr;
        EXPECT_EQ(xpcoll_openentry(x, entries(x)[0], &f) == 0, c.opens);
        if (f)
            sysfile_close(f);
        freeobject(x);
    }
}

TEST_F(Format, LongAndUnterminatedNamesAreCutAt511)
{
    // 600 bytes with no NUL
    const std::string longname(600, 'n');
    std::string dire = chunk("dire", number("type", fourcc("TEXT")) + chunk("fnam", longname) + number("sz32", 0) +
                                         number("of32", 16));
    kiv_xpcoll *x = open_bytes(file_of("", chunk("dlst", dire)));
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(entries(x).size(), 1u);
    EXPECT_EQ(std::strlen(entries(x)[0]->name->name), 511u);
    freeobject(x);
    // a cut never splits a character: 255 two-byte letters and one more
    std::string wide;
    // 256 letters of two bytes make 512 bytes. A cut at 511 would fall inside the last letter, so
    // the whole letter goes and 510 bytes remain.
    for (int i = 0; i < 256; i++)
        wide += "\xC3\xA9";
    EXPECT_EQ(kiv::coll::clean_name(wide.data(), wide.size()).size(), 510u);
    // names in NFC: "e" and a combining accent become one letter
    EXPECT_EQ(kiv::coll::clean_name("e\xCC\x81", 3), "\xC3\xA9");
}

TEST_F(Format, AnEntryEndingPast4GiBIsRefusedAndTheCollectiveStaysValid)
{
    filestest::TempDir tmp;
    const short folder = tmp.id();
    kiv_xpcoll *x = xpcoll_createfile("big.kvf", folder);
    ASSERT_NE(x, nullptr);
    kiv_handle small = handle_of("small");
    ASSERT_NE(xpcoll_addhandle(x, small, gensym("first.txt"), fourcc("TEXT"), 0, 0, 0, 0), nullptr);
    // the file grown (sparse) to just below 4 GiB
    ASSERT_EQ(sysfile_seteof(x->file, kiv_ptr_int(0xFFFFFF00u)), 0);
    kiv_handle big = handle_of(std::string(512, 'b'));
    kivtest::ConsoleMark mark;
    // 0xFFFFFF00 + 512 is 0x100000100, more than the 32-bit offset and size fields can describe.
    // The refusal must leave the entry list as it was.
    EXPECT_EQ(xpcoll_addhandle(x, big, gensym("second.txt"), fourcc("TEXT"), 0, 0, 0, 0), nullptr);
    EXPECT_TRUE(mark.has("4 GB"));
    EXPECT_EQ(linklist_getsize(x->entries), 1);
    // Cuts the file back to its 16-byte header and the 5 bytes of "small", so the directory does
    // not land near the 4 GiB mark.
    ASSERT_EQ(sysfile_seteof(x->file, 21), 0);
    sysmem_freehandle(small);
    sysmem_freehandle(big);
    ASSERT_EQ(xpcoll_finish(x), 0);
    kiv_xpcoll *back = xpcoll_open("big.kvf", folder, KIV_TYPE_COLLECTIVE, 0, 0, nullptr);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(entries(back).size(), 1u);
    EXPECT_STREQ(entries(back)[0]->name->name, "first.txt");
    xpcoll_dereference(back);
}

TEST_F(Format, AFileThatCannotBeCreatedSaysSo)
{
    kivtest::ConsoleMark mark;
    EXPECT_EQ(xpcoll_createfile("nofolder.kvf", short(-30000)), nullptr);
    EXPECT_TRUE(mark.has("nofolder.kvf: can't create file error"));
}

// Every entry of a collective read whole through its volume; false when
// something could not be read.
bool read_every_entry(kiv_xpcoll *x)
{
    for (kiv_xpcentry *e : entries(x)) {
        kiv_filehandle f = nullptr;
        // An entry that refuses to open is accepted, since damage may have moved it outside the
        // file. Only one that opens and then gives fewer bytes than its size counts as a failure.
        if (xpcoll_openentry(x, e, &f) != 0)
            continue;
        const std::string bytes = read_all(f);
        sysfile_close(f);
        if (bytes.size() != e->size)
            return false;
    }
    return true;
}

TEST_F(Format, DamagedCopiesFailOrReadASubsetQuickly)
{
    const std::string good = build({{"one.txt", "TEXT", "first entry", 1}, {"two.kivpat", "JSON", "{ }", 16},
                                    {"pic", "rsrc", "pixels", 0, fourcc("PICT"), 9}, {"four.txt", "TEXT", "4444", 32},
                                    {"five.bin", "BINA", std::string(40, '\x05'), 8}});
    filestest::TempDir tmp;
    const short folder = tmp.id();
    // The fixed seed gives the same 200 damaged copies in every run, so an index in a failure
    // message names a case that can be repeated.
    std::mt19937 rng(20270101);
    for (int i = 0; i < 200; i++) {
        std::string bad = good;
        // Every fourth copy is cut to a random shorter length, possibly 0. The others get one to
        // three flipped bits: one for i = 0, two for i = 1, three for i = 2.
        if (i % 4 == 3) {
            bad.resize(rng() % good.size());
        } else {
            for (int k = 0; k < 1 + i % 3; k++)
                bad[rng() % bad.size()] ^= char(1 << (rng() % 8));
        }
        SCOPED_TRACE(i);
        // each open and read whole without running away: well under 100 ms
        // (the fastest of three runs; a sanitized build on a loaded machine
        // takes ten times its idle time, a runaway walk takes seconds)
        auto timed = [](auto run) {
            double best = 1e9;
            // Stops at the first run under 100 ms, so usually there is just one. The work may be
            // done up to three times and must therefore open and free its own collective each
            // time.
            for (int r = 0; r < 3 && best >= 100.0; r++) {
                const auto t0 = std::chrono::steady_clock::now();
                run();
                const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - t0;
                best = std::min(best, took.count());
            }
            EXPECT_LT(best, 100.0);
        };
        timed([&] {
            if (kiv_xpcoll *x = open_bytes(bad)) {
                // Damage may lose entries but must not invent them: the undamaged file has five.
                // Failing to open at all is accepted too.
                EXPECT_LE(entries(x).size(), 5u);
                EXPECT_TRUE(read_every_entry(x));
                freeobject(x);
            }
        });
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before the file is opened. Truncating matters because the previous copy may have been
        // longer.
        std::ofstream(tmp.dir() + "/bad.kvf", std::ios::binary | std::ios::trunc) << bad;
        timed([&] {
            if (kiv_xpcoll *x = xpcoll_open("bad.kvf", folder, KIV_TYPE_COLLECTIVE, 0, 0, nullptr)) {
                xpcoll_reference(x);
                EXPECT_TRUE(read_every_entry(x));
                xpcoll_dereference(x);
            }
        });
    }
}

}  // namespace
