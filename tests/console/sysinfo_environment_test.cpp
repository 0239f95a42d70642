// The process environment as a dictionary, read in a child process started
// with an environment of our own making (entries without "=", names given
// twice and bytes that are not UTF-8 included).
#include <gtest/gtest.h>
#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysinfo.h>
#include <kiv/kiv_sysmem.h>

#include "kiv_test_env.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr const char *kDumpVar = "KIV_ENV_DUMP";

// One dictionary entry as text: the key, and each atom as "L:", "F:" or
// "S:" and its value.
using Entry = std::pair<std::string, std::vector<std::string>>;

std::vector<Entry> entries_of(kiv_dictionary *d)
{
    std::vector<Entry> out;
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    for (kiv_atom_long i = 0; i < n; i++) {
        Entry e{keys[i]->name, {}};
        void *array = nullptr;
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        if (dictionary_getatomarray(d, keys[i], &array) != 0 ||
            atomarray_getatoms(static_cast<kiv_atomarray *>(array), &ac, &av) != 0) {
            e.second.push_back("<no atom array>");
            ac = 0;
        }
        for (kiv_atom_long k = 0; k < ac; k++) {
            char buf[64];
            if (av[k].type == KIV_A_LONG)
                std::snprintf(buf, sizeof buf, "L:%lld", static_cast<long long>(av[k].w.l));
            else if (av[k].type == KIV_A_FLOAT)
                std::snprintf(buf, sizeof buf, "F:%.17g", av[k].w.f);
            else if (av[k].type == KIV_A_SYM)
                std::snprintf(buf, sizeof buf, "S:%s", av[k].w.s->name);
            else
                std::snprintf(buf, sizeof buf, "?:%d", av[k].type);
            e.second.push_back(buf);
        }
        out.push_back(std::move(e));
    }
    dictionary_freekeys(d, n, keys);
    return out;
}

// Lines of "key\tatom\tatom...".
std::string dump_text(const std::vector<Entry> &entries)
{
    std::string t;
    for (const Entry &e : entries) {
        t += e.first;
        for (const std::string &a : e.second)
            t += "\t" + a;
        t += "\n";
    }
    return t;
}

std::string self_path()
{
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    return n > 0 ? std::string(self, size_t(n)) : std::string();
}

// Runs this program's dump test with exactly the given environment; its exit
// status, or -1.
int run_child(const std::vector<std::string> &env)
{
    const std::string self = self_path();
    const std::string filter = "--gtest_filter=EnvironmentChild.Dump";
    std::vector<char *> argv = {const_cast<char *>(self.c_str()), const_cast<char *>(filter.c_str()), nullptr};
    std::vector<char *> envp;
    for (const std::string &e : env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

// In the child only: writes the environment dictionary to the dump file.
TEST(EnvironmentChild, Dump)
{
    const char *path = std::getenv(kDumpVar);
    if (!path)
        GTEST_SKIP() << "run by Environment.ReadInAChild";
    kivtest::ensure_kernel();
    kiv_dictionary *d = sysinfo_gestalt_get_environment();
    ASSERT_NE(d, nullptr);
    std::ofstream(path, std::ios::binary) << dump_text(entries_of(d));
    object_free(d);
}

TEST(Environment, ReadInAChild)
{
    char folder[] = "/tmp/kivenv_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dump = std::string(folder) + "/dump";

    std::string wide = "KIVENV_WIDE=";
    std::vector<std::string> words;
    for (int i = 0; i < 300; i++) {
        words.push_back("S:w" + std::to_string(i));
        wide += (i ? " w" : "w") + std::to_string(i);
    }
    std::vector<std::string> env = {
        std::string(kDumpVar) + "=" + dump,
        "KIVENV_N=12 abc 3.5",
        "KIVENV_EMPTY=",
        "=x",
        "KIVENV_NOEQUALS",
        "KIVENV_DUP=first",
        wide,
        "KIVENV_DUP=second",
        "KIVENV_\xFF=a\xFE" "b",
        "KIVENV_LAST=-4 2.25",
    };
    std::vector<Entry> want = {
        {kDumpVar, {"S:" + dump}},
        {"KIVENV_N", {"L:12", "S:abc", "F:3.5"}},
        {"KIVENV_EMPTY", {}},
        {"", {"S:x"}},
        {"KIVENV_DUP", {"S:first"}},
        {"KIVENV_WIDE", words},
        {"KIVENV_\xEF\xBF\xBD", {"S:a\xEF\xBF\xBD" "b"}},
        {"KIVENV_LAST", {"L:-4", "F:2.25"}},
    };
    // what the sanitizers and the loader need is passed on; those lines are
    // checked by name and place only
    std::vector<std::string> passed;
    for (const char *name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "LD_LIBRARY_PATH"})
        if (const char *v = std::getenv(name)) {
            env.push_back(std::string(name) + "=" + v);
            passed.push_back(name);
        }

    ASSERT_EQ(run_child(env), 0);
    std::ifstream in(dump, std::ios::binary);
    const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(dump.c_str());
    rmdir(folder);

    std::string ours;
    std::vector<std::string> names;
    for (size_t at = 0; at < got.size();) {
        const size_t end = got.find('\n', at);
        const std::string line = got.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
        at = end == std::string::npos ? got.size() : end + 1;
        const std::string key = line.substr(0, line.find_first_of("\t\n"));
        if (names.size() < passed.size() && key == passed[names.size()])
            names.push_back(key);
        else
            ours += line;
    }
    EXPECT_EQ(ours, dump_text(want));
    EXPECT_EQ(names, passed);
}

TEST(Environment, CallerFreesEverything)
{
    kivtest::ensure_kernel();
    // (a first call makes the symbols of the names, which stay)
    object_free(sysinfo_gestalt_get_environment());
    const kiv_atom_long blocks = sysmem_blockcount();
    kiv_dictionary *d = sysinfo_gestalt_get_environment();
    ASSERT_NE(d, nullptr);
    // every entry of this process's environment with a "=" and a new name is there
    if (const char *path = std::getenv("PATH")) {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        EXPECT_EQ(dictionary_getatoms(d, gensym("PATH"), &ac, &av), 0);
        EXPECT_GE(ac, path[0] ? 1 : 0);
    }
    object_free(d);
    EXPECT_EQ(sysmem_blockcount(), blocks);
}
