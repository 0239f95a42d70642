// Shared set-up of the preferences tests: a settings folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>

#include "app/prefs/prefs_internal.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace prefstest {

namespace fs = std::filesystem;

// Equal texts give the same pointer, so tests compare symbols with EXPECT_EQ directly.
inline kiv_symbol *S(const char *t)
{
    return gensym(t);
}

// Runs the queued qelems on this (the main) thread until none is left.
inline void drain()
{
    // The limit of 50 rounds keeps a qelem that queues itself again from hanging the test.
    for (int i = 0; i < 50 && qelem_queuedcount() > 0; i++)
        qelem_service();
}

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        post_setecho(0);
        // The process id and test name keep the folders of tests running side by side apart.
        root_ = fs::temp_directory_path() / ("kivprefs-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "home");
        // The old values must be saved before the two setenv calls replace them.
        save_env("XDG_CONFIG_HOME", old_config_);
        save_env("HOME", old_home_);
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        setenv("HOME", (root_ / "home").c_str(), 1);
    }
    void TearDown() override
    {
        // Runs pending writes while the environment still points at the test's folder. After the
        // restore they could land in the user's own settings.
        drain();
        restore_env("XDG_CONFIG_HOME", old_config_);
        restore_env("HOME", old_home_);
        fs::remove_all(root_);
    }
    fs::path settings() const { return root_ / "config" / "Kiv"; }
    std::string read(const char *name) const
    {
        // A missing file reads as an empty string. Binary mode keeps "\r\n" as written, which the
        // text preference tests compare.
        std::ifstream in(settings() / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void write(const char *name, const std::string &text) const
    {
        fs::create_directories(settings());
        // The temporary stream closes at the end of the statement, so the text is in the file on
        // return.
        std::ofstream(settings() / name, std::ios::binary) << text;
    }
    // The "preferences" entry of the preferences file, or null (freed by the caller through *whole).
    kiv_dictionary *saved(kiv_dictionary **whole) const
    {
        *whole = nullptr;
        short path = 0;
        if (preferences_folder("", 0, &path) != 0 || dictionary_read("kivpreferences.kivpref", path, whole) != 0 ||
            !*whole)
            return nullptr;
        // The entry lies inside *whole and is valid only until that is freed. It stays null if the
        // file has no such entry.
        void *sub = nullptr;
        dictionary_getdictionary(*whole, S("preferences"), &sub);
        return static_cast<kiv_dictionary *>(sub);
    }
    fs::path root_;

private:
    static void save_env(const char *name, std::string &out)
    {
        const char *v = std::getenv(name);
        // The "=" tells an empty variable from an unset one: unset gives "", empty gives "=", and
        // "a" gives "=a". restore_env skips that first character.
        out = v ? std::string("=") + v : std::string();
    }
    static void restore_env(const char *name, const std::string &v)
    {
        if (v.empty())
            unsetenv(name);
        else
            setenv(name, v.c_str() + 1, 1);
    }
    std::string old_config_, old_home_;
};

} // namespace prefstest
