// Message-buffer files: the "kivb" binary document byte by byte, read-back,
// refusals of damaged files, text files, and saving through a temporary file.
#include <gtest/gtest.h>

#include <kiv/kiv_post.h>

#include "buffers_support.h"
#include "files/path_files_min.h"
#include "kernel/buffers/binbuf_private.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

using namespace buftest;

namespace {

using Bytes = std::vector<unsigned char>;

// Gives each test an empty folder of its own under /tmp. The code under test reaches it through
// the path id m_path, while read_file and write_file go to the same files through m_dir with plain
// streams, so what the kernel writes is checked without the kernel's own reader.
class Kivb : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        // mkdtemp replaces the six X characters in place, so the template has to be a writable
        // array and not a string literal.
        char tmpl[] = "/tmp/kivb_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        m_path = path_new_from_folder_min(m_dir.c_str());
        ASSERT_LT(m_path, -1); // folders have negative path ids
    }
    void TearDown() override
    {
        // rmdir removes only an empty folder, so the files have to go first.
        for (const auto &f : files())
            std::remove((m_dir + "/" + f).c_str());
        rmdir(m_dir.c_str());
    }
    // Lists the names in m_dir except those that begin with a dot. readdir promises no order, so
    // the tests compare the result only with lists of a single name.
    std::vector<std::string> files() const
    {
        std::vector<std::string> r;
        if (DIR *d = opendir(m_dir.c_str())) {
            while (dirent *e = readdir(d))
                if (e->d_name[0] != '.')
                    r.push_back(e->d_name);
            closedir(d);
        }
        return r;
    }
    Bytes read_file(const char *name) const
    {
        std::ifstream f(m_dir + "/" + name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    void write_file(const char *name, const Bytes &b) const
    {
        std::ofstream f(m_dir + "/" + name, std::ios::binary);
        f.write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
    }
    // The tokens written for the atoms (the 4-byte header removed).
    Bytes tokens(std::vector<kiv_atom> v)
    {
        kiv_binbuf *b = binbuf_new();
        binbuf_grow(b, kiv_atom_long(v.size()), v.data(), false);
        EXPECT_EQ(binbuf_write(b, "t.kivb", m_path, 1), 0);
        freeobject(b);
        Bytes all = read_file("t.kivb");
        EXPECT_GE(all.size(), 4u);
        // The header is checked here once for each call, which lets the callers' tables list the
        // token bytes alone.
        EXPECT_EQ(Bytes(all.begin(), all.begin() + 4), (Bytes{3, 0, 0, 0}));
        return Bytes(all.begin() + 4, all.end());
    }
    std::string m_dir;
    short m_path = 0;
};

// One row of the format table: the atoms to save and the exact token bytes expected for them.
struct Golden {
    const char *what;
    std::vector<kiv_atom> atoms;
    Bytes bytes;
};

TEST_F(Kivb, GoldenBytes)
{
    // A small value sits in the low half of the type byte: 7 gives 0x57, and 15 is the last that
    // fits, so 16 becomes 0x11 with the byte 0x10 after it. Longer values go low byte first: 40000
    // is 0x9C40 and is stored as 40 9C 00 00. One byte holds 200 but -1 needs two, so the single
    // byte is unsigned. A repeated symbol writes its index again without the text. Dollar 17 keeps
    // only its low four bits, 17 - 16 = 1, hence 0xC1.
    const std::vector<Golden> cases = {
        {"7 is one byte", {L(7)}, {0x57}},
        {"15 and 16", {L(15), L(16)}, {0x5F, 0x11, 0x10}},
        {"200 in one byte", {L(200)}, {0x11, 0xC8}},
        {"-1 in two signed bytes", {L(-1)}, {0x12, 0xFF, 0xFF}},
        {"-32768 still two bytes", {L(-32768)}, {0x12, 0x00, 0x80}},
        {"32767 two bytes", {L(32767)}, {0x12, 0xFF, 0x7F}},
        {"40000 four bytes", {L(40000)}, {0x14, 0x40, 0x9C, 0x00, 0x00}},
        {"-40000 four bytes", {L(-40000)}, {0x14, 0xC0, 0x63, 0xFF, 0xFF}},
        {"float single", {F(1.0)}, {0x24, 0x00, 0x00, 0x80, 0x3F}},
        {"first symbol, then again", {S("ab"), S("ab")}, {0x70, 'a', 'b', 0, 0x70}},
        {"dollar symbol shares the table", {S("x"), DS("1y"), DS("1y")}, {0x70, 'x', 0, 0x91, '1', 'y', 0, 0x91}},
        {"separators", {T(KIV_A_SEMI), T(KIV_A_COMMA)}, {0xA0, 0xB0}},
        {"dollar 3 and 17", {T(KIV_A_DOLLAR, 3), T(KIV_A_DOLLAR, 17)}, {0xC3, 0xC1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tokens(c.atoms), c.bytes);
    }
}

TEST_F(Kivb, LargeIndicesAndWarnings)
{
    // The symbols s0 to s16 take the indices 0 to 16. Index 15 is the last that fits in half a
    // byte, so s16 is the first to need an index byte, and the second s16 shows that form without
    // the text.
    std::vector<kiv_atom> v;
    for (int i = 0; i < 17; i++)
        v.push_back(S(("s" + std::to_string(i)).c_str()));
    v.push_back(S("s16"));
    Bytes b = tokens(v);
    // the seventeenth symbol has index 16: 0x31 and one byte, then its text
    const Bytes tail = {0x31, 0x10, 's', '1', '6', 0, 0x31, 0x10};
    ASSERT_GE(b.size(), tail.size());
    EXPECT_EQ(Bytes(b.end() - long(tail.size()), b.end()), tail);

    Console con;
    // Only the low 32 bits are stored: 0x100000001 becomes 1 and is then written in the one-byte
    // form, 0x51.
    EXPECT_EQ(tokens({L(0x100000001LL)}), (Bytes{0x51}));
    EXPECT_TRUE(con.has("bf_putatom: atom contains value too big for binbuf!"));
    Console con2;
    // The same cut for a negative value: 4294967296 - 3000000000 = 1294967296, which is
    // 0x4D2FA200, stored low byte first.
    EXPECT_EQ(tokens({L(-3000000000LL)}), (Bytes{0x14, 0x00, 0xA2, 0x2F, 0x4D}));
    EXPECT_TRUE(con2.has("bf_putatom: atom contains value too big for binbuf!"));
    Console con3;
    tokens({T(KIV_A_DOLLAR, 17)});
    EXPECT_TRUE(con3.has("bf_putatom: $17"));
}

TEST_F(Kivb, ReadBackGivesTheSameBuffer)
{
    kiv_binbuf *b = binbuf_new();
    // The text mixes integers of each stored width, a float that single precision holds exactly,
    // both separators and both dollar forms. The quoted "12" has to come back as a symbol and not
    // as a number, and x occurs twice so that the symbol table is used on reading too.
    const char *text = "kiv x 1 200 -1 40000 -70000 2.5 \"a b\" $1 $2x; y, z \"12\" x";
    binbuf_text_ptr(b, text, kiv_atom_long(std::strlen(text)));
    std::vector<kiv_atom> more = {F(0.1), T(KIV_A_DOLLAR, 17)};
    binbuf_grow(b, 2, more.data(), false);
    ASSERT_EQ(binbuf_write(b, "doc.kivb", m_path, 1), 0);
    kiv_binbuf *r = binbuf_new();
    // The target starts with other contents, so the comparison below also proves that reading
    // replaces them and does not append.
    binbuf_text_ptr(r, "old contents", 12);
    ASSERT_EQ(binbuf_read(r, "doc.kivb", m_path, 1), 0);
    // Two atoms are expected to change on the way through the file, so the wanted list is the
    // source with just those two adjusted.
    auto want = atoms_of(b);
    want[want.size() - 2] = F(double(0.1f)); // floats come back in single precision
    want.back() = T(KIV_A_DOLLAR, 1);        // dollar 17 was written as $1
    EXPECT_TRUE(same_atoms(atoms_of(r), want)) << text_of(atoms_of(r));
    EXPECT_EQ(files(), (std::vector<std::string>{"doc.kivb"})) << "no temporary file stays";
    freeobject(b);
    freeobject(r);
}

// A damaged file with the code binbuf_read must return for it and a piece of the message it must
// print.
struct Damaged {
    const char *what;
    Bytes bytes;
    kiv_err result;
    const char *text;
};

TEST_F(Kivb, DamagedFilesAreRefused)
{
    // A header that is not recognised gives -1; the old format and damage after a good header give
    // 1. Some cases put the valid token 0x57 before the damage, so that an atom has already been
    // read when the error comes. In 0x72 the index is 2 while the table is still empty, where only
    // index 0 could introduce a new text. The unknown byte is reported in decimal: 0x40 is 64.
    const std::vector<Damaged> cases = {
        {"version 1", {1, 0, 0, 0, 0x57}, -1, "bad magic number"},
        {"version 4", {4, 0, 0, 0}, -1, "bad magic number"},
        {"short header", {3, 0}, -1, "bad magic number"},
        {"old format", {0, 0, 0, 1, 5, 6}, 1, "can't read old format files"},
        {"truncated integer", {3, 0, 0, 0, 0x57, 0x14, 1, 2}, 1, "file ends inside a token"},
        {"truncated symbol text", {3, 0, 0, 0, 0x70, 'a', 'b'}, 1, "file ends inside a token"},
        {"symbol index past the table", {3, 0, 0, 0, 0x72, 'a', 0}, 1, "bad symbol index 2"},
        {"symbol used before any entry", {2, 0, 0, 0, 0x31, 5}, 1, "bad symbol index 5"},
        {"unknown kind", {3, 0, 0, 0, 0x57, 0x40}, 1, "bad file byte 64"},
        {"unknown float size", {3, 0, 0, 0, 0x22, 0, 0}, 1, "unknown floating-point size"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        write_file("bad.kivb", c.bytes);
        kiv_binbuf *b = binbuf_new();
        // One atom is put in first, so that a count of 0 after the failed read shows the buffer
        // was emptied and not merely left alone.
        binbuf_text_ptr(b, "x", 1);
        Console con;
        EXPECT_EQ(binbuf_read(b, "bad.kivb", m_path, 1), c.result);
        EXPECT_TRUE(con.has(c.text)) << (con.lines().empty() ? "" : con.lines().back());
        EXPECT_EQ(binbuf_getnatom(b), 0) << "never a half-read buffer";
        freeobject(b);
    }
    // an over-long symbol text
    Bytes longsym = {3, 0, 0, 0, 0x70};
    // The text is properly ended by a zero byte, so length is its only fault: 5000 characters
    // against a limit of 4095.
    longsym.insert(longsym.end(), 5000, 'a');
    longsym.push_back(0);
    write_file("bad.kivb", longsym);
    kiv_binbuf *b = binbuf_new();
    Console con;
    EXPECT_NE(binbuf_read(b, "bad.kivb", m_path, 1), 0);
    EXPECT_TRUE(con.has("symbol text longer than 4095"));
    EXPECT_EQ(binbuf_getnatom(b), 0);
    Console con2;
    EXPECT_NE(binbuf_read(b, "missing.kivb", m_path, 1), 0);
    EXPECT_TRUE(con2.has("missing.kivb: error"));
    freeobject(b);
}

TEST_F(Kivb, MacRomanSymbolsAreConverted)
{
    // The file begins with 2, whereas binbuf_write puts 3 there. 0x8E is e acute in Mac Roman and
    // must arrive as the UTF-8 pair C3 A9, while plain ASCII text stays as it is.
    write_file("mr.kivb", {2, 0, 0, 0, 0x70, 'c', 0x8E, 0, 0x71, 'o', 'k', 0});
    kiv_binbuf *b = binbuf_new();
    ASSERT_EQ(binbuf_read(b, "mr.kivb", m_path, 1), 0);
    const auto v = atoms_of(b);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_STREQ(v[0].w.s->name, "c\xC3\xA9");
    EXPECT_STREQ(v[1].w.s->name, "ok");
    freeobject(b);
}

TEST_F(Kivb, TextFiles)
{
    kiv_binbuf *b = binbuf_new();
    binbuf_text_ptr(b, "a 1.5; b \"c d\"", 14);
    // The last argument chooses the format: 0 writes text and 1 writes the binary document.
    ASSERT_EQ(binbuf_write(b, "t.txt", m_path, 0), 0);
    const Bytes bytes = read_file("t.txt");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "a 1.5;\r\nb \"c d\"");
    kiv_binbuf *r = binbuf_new();
    ASSERT_EQ(binbuf_read(r, "t.txt", m_path, 0), 0);
    // The line break written after the semicolon counts as blank space on reading, so it adds no
    // atom.
    EXPECT_TRUE(same_atoms(atoms_of(r), atoms_of(b)));

    kiv_handle h = nullptr;
    kiv_atom_long size = 0;
    ASSERT_EQ(readtohandle("t.txt", m_path, &h, &size), 0);
    EXPECT_EQ(size, kiv_atom_long(bytes.size()));
    // A successful readtohandle leaves the handle to the caller, who frees it.
    sysmem_freehandle(h);
    Console con;
    EXPECT_EQ(readtohandle("none.txt", m_path, &h, &size), 1);
    EXPECT_TRUE(con.has("none.txt: can't open"));
    freeobject(b);
    freeobject(r);
}

TEST_F(Kivb, FailedSaveKeepsTheOldFile)
{
    write_file("keep.kivb", {3, 0, 0, 0, 0x57});
    kiv_binbuf *b = binbuf_new();
    binbuf_text_ptr(b, "new", 3);
    // a path id under which the folder is gone: the temporary file cannot be made
    const std::string gone = m_dir + "/gone";
    const short bad = path_new_from_folder_min(gone.c_str());
    Console con;
    EXPECT_EQ(binbuf_write(b, "keep.kivb", bad, 1), 1);
    EXPECT_TRUE(con.has("keep.kivb: error"));
    EXPECT_EQ(read_file("keep.kivb"), (Bytes{3, 0, 0, 0, 0x57}));
    // a final name that is a folder: the rename fails, the temporary file is removed
    ASSERT_EQ(mkdir((m_dir + "/dir.kivb").c_str(), 0700), 0);
    Console con2;
    EXPECT_EQ(binbuf_write(b, "dir.kivb", m_path, 1), 1);
    EXPECT_TRUE(con2.has("dir.kivb: error"));
    // The folder has to go before the next check, because files() lists folders as well as files.
    rmdir((m_dir + "/dir.kivb").c_str());
    EXPECT_EQ(files(), (std::vector<std::string>{"keep.kivb"}));
    // a successful save replaces it
    ASSERT_EQ(binbuf_write(b, "keep.kivb", m_path, 1), 0);
    EXPECT_EQ(read_file("keep.kivb"), (Bytes{3, 0, 0, 0, 0x70, 'n', 'e', 'w', 0}));
    freeobject(b);
}

TEST_F(Kivb, SymbolTooLongToReadIsNotSaved)
{
    write_file("keep.kivb", {3, 0, 0, 0, 0x57});
    kiv_binbuf *b = binbuf_new();
    // The two lengths lie on either side of the reader's limit: 4095 must save and load, 4096 must
    // be refused at saving, since the file could not be read again.
    const std::string longest(4095, 'a'), over(4096, 'b');
    kiv_atom a[2];
    atom_setsym(&a[0], gensym(longest.c_str()));
    atom_setsym(&a[1], gensym(over.c_str()));
    binbuf_append(b, nullptr, 1, a);
    ASSERT_EQ(binbuf_write(b, "ok.kivb", m_path, 1), 0); // 4095 characters read back
    kiv_binbuf *back = binbuf_new();
    EXPECT_EQ(binbuf_read(back, "ok.kivb", m_path, 1), 0);
    freeobject(back);
    binbuf_append(b, nullptr, 1, a + 1);
    Console con;
    // The refusal must leave keep.kivb with its earlier bytes, which the check after the message
    // confirms.
    EXPECT_EQ(binbuf_write(b, "keep.kivb", m_path, 1), 1);
    EXPECT_TRUE(con.has("keep.kivb: symbol text longer than 4095 characters"));
    EXPECT_EQ(read_file("keep.kivb"), (Bytes{3, 0, 0, 0, 0x57}));
    freeobject(b);
}

TEST_F(Kivb, WholeDocuments)
{
    void *rec = make_recorder("kivb_rec");
    kiv_binbuf *b = binbuf_new();
    binbuf_text_ptr(b, "kivb_rec hello $1; kivb_rec 5", 29);
    ASSERT_EQ(binbuf_write(b, "doc.kivb", m_path, 1), 0);
    // The arguments count from 0, so $1 takes the second entry, the symbol arg.
    std::vector<kiv_atom> args = {L(0), S("arg")};
    // The log is one list shared by the whole test program, so entries from earlier tests must go
    // first.
    log().clear();
    bf_singlefast("doc.kivb", m_path, 2, args.data());
    EXPECT_EQ(log(), (std::vector<std::string>{"kivb_rec: hello arg", "kivb_rec: int 5"}));

    binbuf_text_ptr(b, "table 4 5 6", 11);
    ASSERT_EQ(binbuf_write(b, "tab.kivb", m_path, 1), 0);
    kiv_handle h = nullptr;
    kiv_atom_long n = 0;
    binarydocument_load("tab.kivb", m_path, &h, &n, 0, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(n, 3);
    // The handle holds the table's numbers as 32-bit integers, and n counts the numbers, not the
    // bytes.
    int32_t vals[3];
    std::memcpy(vals, h->data, sizeof vals);
    EXPECT_EQ(vals[2], 6);
    sysmem_freehandle(h);

    int flag = 0;
    ASSERT_EQ(binarydocument_sniff("tab.kivb", m_path, &flag), 0);
    EXPECT_EQ(flag, 1);
    write_file("bad.kivb", {9, 0, 0, 0});
    Console con;
    EXPECT_EQ(bf_singlefast("bad.kivb", m_path, 0, nullptr), nullptr);
    EXPECT_TRUE(con.has("bad.kivb: can't open, bad header."));
    // The name must stop pointing at the recorder before that is freed; otherwise a later message
    // to kivb_rec would reach freed memory.
    gensym("kivb_rec")->thing = nullptr;
    freeobject(rec);
    freeobject(b);
}

} // namespace

// binbuf_istable returns null in both cases here, so the handle is what tells them apart: it is
// set for a table and stays null when the contents were evaluated instead.
TEST(BinbufIsTable, TableGivesItsIntegersAndOtherwiseEvaluates)
{
    kivtest::ensure_kernel();
    kiv_binbuf *b = binbuf_new();
    ASSERT_EQ(binbuf_text_ptr(b, "table 1 2 -3", 12), 0);
    kiv_handle h = nullptr;
    kiv_atom_long n = 0;
    EXPECT_EQ(binbuf_istable(b, &h, &n), nullptr);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(n, 3);
    int32_t v[3];
    std::memcpy(v, h->data, sizeof v);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[2], -3);
    sysmem_freehandle(h);

    // Not a table, and nothing made: evaluated, no object comes back.
    ASSERT_EQ(binbuf_text_ptr(b, "nosuchreceiver 1", 16), 0);
    // h still holds the address freed above, so it is cleared to make the null check below mean
    // something.
    h = nullptr;
    EXPECT_EQ(binbuf_istable(b, &h, &n), nullptr);
    EXPECT_EQ(h, nullptr);
    freeobject(reinterpret_cast<kiv_object *>(b));
}
