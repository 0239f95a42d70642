// Box colours: the table, the palette and the settings file.
#include <gtest/gtest.h>

#include <kiv/kiv_boxcolor.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "console_lines.h"
#include "settings/boxcolor.h"
#include "kiv_test_env.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Checks the colour table, the fixed palette and the settings file against a private folder. The
// fixture points XDG_CONFIG_HOME at a temporary folder, so the library's reads and writes stay
// away from the user's own settings. The table is shared by the whole process, so it is put back
// to its start colours before and after each test. Tests change it through boxcolor_set,
// boxcolor_read or a message to the kiv receiver, then look at the result through get() and
// read_file().
class BoxColor : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        boxcolor_restorestart();
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir_ = fs::temp_directory_path() / ("kiv_boxcolor_" + std::to_string(getpid()));
        // Clears what an earlier process with the same id may have left. The folder is not made
        // here, so a test starts with no settings file at all.
        fs::remove_all(dir_);
        // getenv gives null for an unset variable, which must not reach std::string. The value is
        // copied because the setenv below may invalidate the pointer. Unset and empty both become
        // an empty old_, and TearDown unsets the variable for either.
        old_ = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    }
    void TearDown() override
    {
        if (old_.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
        fs::remove_all(dir_);
        boxcolor_restorestart();
    }
    // write_file and the library must agree on this path, or boxcolor_read would see no file.
    fs::path file() const { return dir_ / "Kiv" / "kivboxcolors.txt"; }
    // A missing file reads as an empty string, so a failed save shows up as text that is not
    // found.
    std::string read_file() const
    {
        std::ifstream in(file());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void write_file(const std::string &text) const
    {
        fs::create_directories(file().parent_path());
        // The stream is a temporary: it closes at the end of the statement, so the text is on disk
        // before boxcolor_read opens the file.
        std::ofstream(file()) << text;
    }
    // Starts from the marker {1, 2, 3}. box_getcolor leaves the colour alone for an index outside
    // the table, so getting the marker back means the index was refused.
    static kiv_rgbcolor get(int i)
    {
        kiv_rgbcolor c = {1, 2, 3};
        box_getcolor(nullptr, i, &c);
        return c;
    }
    fs::path dir_;
    std::string old_;
};

bool same(const kiv_rgbcolor &a, const kiv_rgbcolor &b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

TEST_F(BoxColor, IndexOfAColour)
{
    const kiv_rgbcolor grey = {0xAAAA, 0xAAAA, 0xAAAA}, off = {0xAAAA, 0xAAAA, 0xAAAB};
    EXPECT_EQ(boxcolor_rgb2index(&grey), 0);
    // The match is exact on 16 bits per channel; a blue value one higher already finds nothing.
    EXPECT_EQ(boxcolor_rgb2index(&off), -1);
    boxcolor_set(9, &grey, 0);
    EXPECT_EQ(boxcolor_rgb2index(&grey), 0); // the lower of two equal entries
    const kiv_rgbcolor last = {0xFFFF, 0x8A3C, 0xD709};
    EXPECT_EQ(boxcolor_rgb2index(&last), 15);
}

TEST_F(BoxColor, GettersIgnoreIndicesOutsideTheirTables)
{
    // Must come before the first get(), since the posts are counted from here: three refused
    // indices and one good one make four.
    console_lines_clear();
    const kiv_rgbcolor untouched = {1, 2, 3};
    for (int i : {-1, 16, 1000})
        EXPECT_TRUE(same(get(i), untouched)) << i;
    EXPECT_TRUE(same(get(3), kiv_rgbcolor{0xCCCC, 0x8CCC, 0x8CCC}));
    int posts = 0;
    for (const std::string &s : tablestest::posted())
        posts += s == "box_getcolor: we need a simple way to do this.";
    EXPECT_EQ(posts, 4); // on every call

    kiv_rgbcolor c = untouched;
    // The palette has its own range, 0 to 47, wider than the table's 0 to 15.
    palette_getcolor(nullptr, 47, &c);
    EXPECT_TRUE(same(c, kiv_rgbcolor{0x5EB3, 0xCDDD, 0xCDDD}));
    // The call before filled c, so the marker has to be set again; the refused calls that follow
    // leave it in place.
    c = untouched;
    palette_getcolor(nullptr, 48, &c);
    EXPECT_TRUE(same(c, untouched));
    palette_getcolor(nullptr, -1, &c);
    EXPECT_TRUE(same(c, untouched));
    palette_getcolor(nullptr, 2, &c);
    EXPECT_TRUE(same(c, kiv_rgbcolor{0xCE00, 0x9C00, 0x6300}));
}

TEST_F(BoxColor, SetWithSaveWritesTheHighBytes)
{
    const kiv_rgbcolor c = {0x1234, 0x5678, 0x9ABC};
    boxcolor_set(3, &c, 1);
    const std::string text = read_file();
    // Only the high byte of each channel is stored: 0x1234 gives 0x12 = 18, 0x5678 gives 86 and
    // 0x9ABC gives 154. The last number is the save flag, written as 0 so that reading the file
    // does not save it again.
    EXPECT_NE(text.find("kiv boxcolor 3 18 86 154 0;"), std::string::npos) << text;
    EXPECT_NE(text.find("kiv boxcolor 0 170 170 170 0;"), std::string::npos);
    EXPECT_NE(text.find("kiv boxcolor 15 255 138 215 0;"), std::string::npos);
    int lines = 0;
    for (char ch : text)
        lines += ch == '\n';
    // A save writes the whole table, one line per entry, not just the changed colour.
    EXPECT_EQ(lines, 16);
    EXPECT_FALSE(fs::exists(file().string() + ".tmp"));
    boxcolor_set(16, &c, 1); // ignored
    boxcolor_set(-1, &c, 1);
    EXPECT_EQ(read_file(), text);
}

TEST_F(BoxColor, ReadingSetsEntriesOneToFifteenOnly)
{
    std::string text;
    for (int i = 0; i < 16; i++)
        text += "kiv boxcolor " + std::to_string(i) + " " + std::to_string(i) + " " + std::to_string(2 * i) + " " +
                std::to_string(255 - i) + " 0;\n";
    write_file(text);
    ASSERT_EQ(boxcolor_read(), 0);
    // Entry 0 has a line in the file too, yet keeps its start colour.
    EXPECT_TRUE(same(get(0), kiv_rgbcolor{0xAAAA, 0xAAAA, 0xAAAA}));
    // A stored byte comes back as the high byte with a zero low byte. For i = 5 the line holds 5
    // 10 250, which gives 0x0500, 0x0A00 and 0xFA00.
    for (int i = 1; i < 16; i++)
        EXPECT_TRUE(same(get(i), kiv_rgbcolor{uint16_t(i * 256), uint16_t(2 * i * 256), uint16_t((255 - i) * 256)}))
            << i;
    EXPECT_EQ(read_file(), text); // save flags of 0 write nothing
}

TEST_F(BoxColor, FileLinesMustBeBoxcolorWithFiveWholeNumbers)
{
    // a receiver of its own bound to a name, which the file must not reach
    gensym("kiv_boxcolor_target")->thing = nullptr;
    write_file("kiv boxcolor 5 255 0 0 0;\n"
               "kiv boxcolor 6 999 -4 128 0;\n"
               "kiv boxcolor 7 1.5 2 3 0;\n"
               "kiv boxcolor 8 1 2 3;\n"
               "kiv boxcolor 9 1 2 3 0 7;\n"
               "kiv_boxcolor_target boxcolor 10 1 2 3 0;\n"
               "kiv debug 1;\n"
               "kiv boxcolor 11 x 2 3 0;\n"
               "kiv boxcolor 12 1 2 3 0");
    // Taken before the read, so refused lines can be compared with the colours that were there.
    kiv_rgbcolor start[16];
    for (int i = 0; i < 16; i++)
        start[i] = get(i);
    ASSERT_EQ(boxcolor_read(), 0);
    EXPECT_TRUE(same(get(5), kiv_rgbcolor{0xFF00, 0, 0}));
    // 999 becomes 255 and then 0xFF00, -4 becomes 0, and 128 becomes 0x8000.
    EXPECT_TRUE(same(get(6), kiv_rgbcolor{0xFF00, 0, 0x8000})); // clamped to 0-255
    for (int i : {7, 8, 9, 10, 11, 12})
        EXPECT_TRUE(same(get(i), start[i])) << i;
}

TEST_F(BoxColor, SaveThatCannotMakeTheFolderFails)
{
    // the settings folder would have to be made inside a plain file
    fs::create_directories(dir_);
    std::ofstream(dir_ / "plainfile") << "x";
    // A folder cannot be made below a plain file, whatever rights the process has. TearDown
    // restores the variable from old_, so changing it a second time does no harm.
    setenv("XDG_CONFIG_HOME", (dir_ / "plainfile").c_str(), 1);
    EXPECT_EQ(boxcolor_save(), -1);
    const kiv_rgbcolor c = {0x0100, 0x0200, 0x0300};
    boxcolor_set(2, &c, 1);
    EXPECT_TRUE(same(get(2), c)); // the table still changes
}

TEST_F(BoxColor, MissingFileChangesNothing)
{
    // No file is a normal first start: the read reports success and does not create one.
    ASSERT_EQ(boxcolor_read(), 0);
    EXPECT_TRUE(same(get(1), kiv_rgbcolor{0xCCCC, 0x9C28, 0x6147}));
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(BoxColor, TheReceiverAnswersBoxcolor)
{
    void *kiv = gensym("kiv")->thing;
    ASSERT_NE(kiv, nullptr);
    kiv_atom av[5];
    // Index, red, green, blue and save flag, in the order of a line in the file. The channels are
    // bytes here and are multiplied by 256: 16 becomes 0x1000.
    const kiv_atom_long v[5] = {4, 16, 32, 64, 1};
    for (int i = 0; i < 5; i++) {
        av[i].type = KIV_A_LONG;
        av[i].w.l = v[i];
    }
    typedmess(kiv, gensym("boxcolor"), 5, av);
    EXPECT_TRUE(same(get(4), kiv_rgbcolor{0x1000, 0x2000, 0x4000}));
    // The flag of 1 causes the save, but the line written still ends in 0.
    EXPECT_NE(read_file().find("kiv boxcolor 4 16 32 64 0;"), std::string::npos);
    // A message cannot change entry 0, just as a line in the file cannot.
    av[0].w.l = 0;
    typedmess(kiv, gensym("boxcolor"), 5, av);
    EXPECT_TRUE(same(get(0), kiv_rgbcolor{0xAAAA, 0xAAAA, 0xAAAA}));
}

} // namespace
