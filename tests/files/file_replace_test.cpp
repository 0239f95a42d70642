// A save keeps the file's identity: its mode stays, and a symbolic link (or
// a chain of them) still names the saved file, which is replaced where it is.
#include "files_test_util.h"

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "files/file_replace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>

namespace {

std::string read_all(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

mode_t mode_of(const std::string &file)
{
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool is_link(const std::string &file)
{
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The names in a folder.
std::vector<std::string> names_in(const std::string &folder)
{
    std::vector<std::string> v;
    for (const auto &e : std::filesystem::directory_iterator(folder))
        v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

// Saves a dictionary of one entry as name in the folder, as a document is saved.
kiv_err save(short path, const char *name, long value)
{
    kiv_dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("saved"), value);
    const kiv_err e = dictionary_write(d, name, path);
    object_free(d);
    return e;
}

// The streaming pair, as the sound-file writer uses it.
kiv_err stream_save(const std::string &full, const std::string &bytes)
{
    char temp[4096];
    if (file_replace_tempname(full.c_str(), temp, sizeof temp) != KIV_ERR_NONE)
        return KIV_ERR_GENERIC;
    std::ofstream(temp, std::ios::binary) << bytes;
    kiv_replace_stage stage = KIV_REPLACE_CREATE;
    return file_replace_commit(temp, full.c_str(), true, &stage);
}

class FileReplace : public ::testing::Test {
protected:
    void SetUp() override { kivtest::ensure_kernel(); }
    filestest::TempDir t;
};

TEST_F(FileReplace, TheModeOfTheOldFileIsKept)
{
    for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0755)}) {
        SCOPED_TRACE(mode);
        const std::string doc = t.write("doc.json", "{ }");
        const std::string raw = t.write("raw.bin", "old");
        ASSERT_EQ(chmod(doc.c_str(), mode), 0);
        ASSERT_EQ(chmod(raw.c_str(), mode), 0);
        ASSERT_EQ(save(t.id(), "doc.json", 7), KIV_ERR_NONE);
        EXPECT_NE(read_all(doc).find("\"saved\" : 7"), std::string::npos) << read_all(doc);
        EXPECT_EQ(mode_of(doc), mode);
        ASSERT_EQ(stream_save(raw, "new"), KIV_ERR_NONE);
        EXPECT_EQ(read_all(raw), "new");
        EXPECT_EQ(mode_of(raw), mode);
        EXPECT_EQ(names_in(t.dir()), (std::vector<std::string>{"doc.json", "raw.bin"}));
    }
}

TEST_F(FileReplace, ALinkOrAChainOfLinksStillNamesTheSavedFile)
{
    struct Case {
        const char *what;
        std::vector<std::pair<std::string, std::string>> links; // link name, what it names
        std::string saved_as;                                    // the name the save is given
    } cases[] = {
        {"a link to a document in another folder", {{"a/link.json", "@/b/doc.json"}}, "a/link.json"},
        {"a relative link", {{"a/link.json", "../b/doc.json"}}, "a/link.json"},
        {"a chain of two", {{"a/first.json", "@/c/second.json"}, {"c/second.json", "../b/doc.json"}}, "a/first.json"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        filestest::TempDir d;
        const std::string doc = d.write("b/doc.json", "{ \"saved\" : 1 }");
        ASSERT_EQ(chmod(doc.c_str(), 0640), 0);
        d.sub("a");
        d.sub("c");
        for (const auto &[link, to] : c.links) {
            const std::string target = to[0] == '@' ? d.dir() + to.substr(1) : to;
            ASSERT_EQ(symlink(target.c_str(), (d.dir() + "/" + link).c_str()), 0);
        }
        const std::string folder = c.saved_as.substr(0, c.saved_as.find('/'));
        const std::string name = c.saved_as.substr(c.saved_as.find('/') + 1);
        ASSERT_EQ(save(d.id(folder), name.c_str(), 2), KIV_ERR_NONE);
        for (const auto &l : c.links)
            EXPECT_TRUE(is_link(d.dir() + "/" + l.first)) << l.first;
        const std::string text = read_all(doc);
        EXPECT_NE(text.find("\"saved\" : 2"), std::string::npos) << text;
        EXPECT_EQ(read_all(d.dir() + "/" + c.saved_as), text);
        EXPECT_EQ(mode_of(doc), 0640);
        // no temporary file left in either folder
        EXPECT_EQ(names_in(d.dir() + "/b"), std::vector<std::string>{"doc.json"});
        EXPECT_EQ(names_in(d.dir() + "/a").size(), 1u);
        // the streaming pair follows the chain the same way
        ASSERT_EQ(stream_save(d.dir() + "/" + c.saved_as, "streamed"), KIV_ERR_NONE);
        EXPECT_TRUE(is_link(d.dir() + "/" + c.saved_as));
        EXPECT_EQ(read_all(doc), "streamed");
        EXPECT_EQ(mode_of(doc), 0640);
        EXPECT_EQ(names_in(d.dir() + "/b"), std::vector<std::string>{"doc.json"});
    }
}

TEST_F(FileReplace, ALinkLoopIsRefusedAndANewFileIsMade)
{
    ASSERT_EQ(symlink("two.json", (t.dir() + "/one.json").c_str()), 0);
    ASSERT_EQ(symlink("one.json", (t.dir() + "/two.json").c_str()), 0);
    EXPECT_NE(save(t.id(), "one.json", 3), KIV_ERR_NONE);
    EXPECT_TRUE(is_link(t.dir() + "/one.json"));
    EXPECT_EQ(names_in(t.dir()), (std::vector<std::string>{"one.json", "two.json"}));
    // a file that was not there yet is made as before
    ASSERT_EQ(save(t.id(), "fresh.json", 4), KIV_ERR_NONE);
    EXPECT_NE(read_all(t.dir() + "/fresh.json").find("\"saved\" : 4"), std::string::npos);
}

} // namespace
