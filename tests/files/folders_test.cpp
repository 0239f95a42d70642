// The fixed folders' Linux places, and packages kept out in safe mode.
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "files_test_util.h"
#include "platform/posix_folders.h"

namespace {

// Sets (or with null unsets) an environment variable for one scope.
class Env {
public:
    // The old value is copied before the change, because the pointer from getenv may no longer
    // hold once setenv or unsetenv has run.
    Env(const char *name, const char *value) : m_name(name)
    {
        const char *old = std::getenv(name);
        m_had = old != nullptr;
        if (old)
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // m_had tells a variable that was unset from one set to an empty string, so each goes back to
    // exactly what it was.
    ~Env()
    {
        if (m_had)
            setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name, m_old;
    bool m_had = false;
};

}  // namespace

TEST(FixedFolders, XdgPlacesTable)
{
    Env home("HOME", "/home/someone");
    // The second row shows that "Kiv" is added to the config and data folders but not to the
    // temporary one, and that "/var/tmp/" loses its last slash. In the third row relative or empty
    // values are ignored, and the places come from HOME and /tmp as if nothing were set.
    struct Case {
        const char *config, *data, *tmp;
        std::string want_config, want_data, want_tmp;
    } cases[] = {
        {nullptr, nullptr, nullptr, "/home/someone/.config/Kiv", "/home/someone/.local/share/Kiv", "/tmp"},
        {"/etc/xdg-test", "/srv/data", "/var/tmp/", "/etc/xdg-test/Kiv", "/srv/data/Kiv", "/var/tmp"},
        {"relative/cfg", "", "rel", "/home/someone/.config/Kiv", "/home/someone/.local/share/Kiv", "/tmp"},
    };
    for (const Case &c : cases) {
        Env a("XDG_CONFIG_HOME", c.config), b("XDG_DATA_HOME", c.data), t("TMPDIR", c.tmp);
        EXPECT_EQ(kiv::plat::folder_user_config(), c.want_config);
        EXPECT_EQ(kiv::plat::folder_user_data(), c.want_data);
        EXPECT_EQ(kiv::plat::folder_temp(), c.want_tmp);
    }
    Env docs("XDG_DOCUMENTS_DIR", "/no/such/documents");
    EXPECT_EQ(kiv::plat::folder_user_documents(), ""); // missing: none
    std::string exe = kiv::plat::folder_executable();
    // The assertion has to stop the test here, since exe[0] below needs at least one character.
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe[0], '/');
}

TEST(FixedFolders, DocumentsAndDesktopFollowTheUserDirsFile)
{
    filestest::TempDir t;
    const std::string home = t.dir();
    // The comment line is passed over, $HOME is replaced by its value, a full path is taken as it
    // is, and the slash at its end is dropped.
    t.write(".config/user-dirs.dirs", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                                      "XDG_DESKTOP_DIR=\"" + home + "/Schreibtisch/\"\nXDG_MUSIC_DIR=\"$HOME\"\n");
    t.write("other/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Texte\"\n");
    // The folders are made first because a place that does not exist is not returned.
    for (const char *f : {"Dokumente", "Schreibtisch", "Texte", "Documents", "Desktop", "mine"})
        t.sub(f);
    Env h("HOME", home.c_str());
    // The file in "other" names no desktop, so that row takes its documents from the file and its
    // desktop from the default below HOME.
    struct Case {
        std::string config, docs_env; // "" unsets
        std::string docs, desk;
    } cases[] = {
        {"", "", home + "/Dokumente", home + "/Schreibtisch"},                // the file
        {"", home + "/mine", home + "/mine", home + "/Schreibtisch"},        // the variable first
        {home + "/other", "", home + "/Texte", home + "/Desktop"},           // $XDG_CONFIG_HOME's file
        {home + "/none", "", home + "/Documents", home + "/Desktop"},        // no file
    };
    // The pointer refers to the string inside the table, which outlives the Env objects that use
    // it.
    auto v = [](const std::string &s) { return s.empty() ? nullptr : s.c_str(); };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.docs);
        // The desktop variable is unset in each row so that a value from the user's own session
        // cannot win over the file.
        Env cfg("XDG_CONFIG_HOME", v(c.config)), d("XDG_DOCUMENTS_DIR", v(c.docs_env)), k("XDG_DESKTOP_DIR", nullptr);
        EXPECT_EQ(kiv::plat::folder_user_documents(), c.docs);
        EXPECT_EQ(kiv::plat::folder_user_desktop(), c.desk);
    }
}

TEST(Packages, NothingInSafeMode)
{
    kivtest::ensure_kernel();
    filestest::TempDir t;
    t.write("pk/SafeOne/package-info.json", "{ \"version\": \"1.0.0\" }");
    packages_setsafemode(1);
    // Leaving the packages out is not an error: the call returns 0 and the table exists, only
    // without the entry.
    EXPECT_EQ(packages_init(t.id("pk")), 0);
    auto *table = static_cast<kiv_dictionary *>(packages_gettable());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(dictionary_hasentry(table, gensym("SafeOne")), 0);
    packages_setsafemode(0);
    packages_setnopackages(1);
    EXPECT_EQ(packages_init(t.id("pk")), 0);
    EXPECT_EQ(dictionary_hasentry(table, gensym("SafeOne")), 0);
    packages_setnopackages(0);
    // With both switches off the same call adds the package, which shows that the switches kept it
    // out before. The table fetched once above is still the one being filled.
    EXPECT_EQ(packages_init(t.id("pk")), 0);
    EXPECT_NE(dictionary_hasentry(table, gensym("SafeOne")), 0);
}
