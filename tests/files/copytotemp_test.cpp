// Copies into the temporary folder: a new unique name with the file's
// extension, the same bytes, only this user may read it; failures leave
// nothing behind.
#include "files_test_util.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace {

using namespace filestest;

std::string slurp(const std::string &fullname)
{
    std::ifstream f(fullname, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

TEST(CopyToTemp, CopiesUnderANewNameWithTheExtension)
{
    kivtest::ensure_kernel();
    TempDir tmp;
    const short path = tmp.id();
    tmp.write("picture.png", "the bytes of a picture");
    tmp.write("noext", "x");
    short out1 = 0, out2 = 0;
    char name1[KIV_FILENAME_MAX] = "", name2[KIV_FILENAME_MAX] = "";
    ASSERT_EQ(path_copytotempfile(path, "picture.png", &out1, name1), 0);
    ASSERT_EQ(path_copytotempfile(path, "picture.png", &out2, name2), 0);
    EXPECT_EQ(out1, path_tempfolder());
    EXPECT_EQ(out2, out1);
    EXPECT_STRNE(name1, name2);
    EXPECT_STRNE(name1, "picture.png");
    EXPECT_EQ(std::string(name1).substr(std::strlen(name1) - 4), ".png");
    char full[KIV_PATH_MAX];
    ASSERT_EQ(path_topathname(out1, name1, full), 0);
    EXPECT_EQ(slurp(full), "the bytes of a picture");
    struct stat st {};
    ASSERT_EQ(stat(full, &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);
    EXPECT_EQ(path_deletefile(name1, out1), 0);
    EXPECT_EQ(path_deletefile(name2, out2), 0);

    char name3[KIV_FILENAME_MAX] = "";
    ASSERT_EQ(path_copytotempfile(path, "noext", &out1, name3), 0);
    EXPECT_EQ(std::strchr(name3, '.'), nullptr);
    path_deletefile(name3, out1);
}

TEST(CopyToTemp, FailuresLeaveNoCopy)
{
    kivtest::ensure_kernel();
    TempDir tmp;
    const short path = tmp.id();
    // an extension of this test's own, so that copies of other processes do not count
    const std::string ext = ".copy" + std::to_string(getpid());
    tmp.write("a" + ext, "a");
    const std::string temp = path_indexlookup(path_tempfolder())->name;
    auto count = [&] {
        size_t n = 0;
        for (const auto &e : std::filesystem::directory_iterator(temp))
            n += e.path().extension() == ext;
        return n;
    };
    short out = 0;
    char name[KIV_FILENAME_MAX] = "";
    EXPECT_NE(path_copytotempfile(path, ("missing" + ext).c_str(), &out, name), 0);
    EXPECT_NE(path_copytotempfile(12, ("a" + ext).c_str(), &out, name), 0); // a collective: none is loaded
    EXPECT_NE(path_copytotempfile(path, ("../a" + ext).c_str(), &out, name), 0);
    EXPECT_NE(path_copytotempfile(path, nullptr, &out, name), 0);
    EXPECT_EQ(count(), 0u);
}

} // namespace
