// A locale whose numbers use a decimal comma, for the tests that check that
// numbers in text never follow the process locale.
#include "kiv_test_env.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <unistd.h>

namespace kivtest {

namespace {

const char *const kNames[] = {"de_DE.UTF-8", "fr_FR.UTF-8"};

// Builds de_DE.UTF-8 with localedef into a folder of its own (removed at exit)
// and names that folder in LOCPATH, where setlocale then looks.
bool make_locale()
{
    static std::string folder;
    char tmpl[] = "/tmp/kivlocale.XXXXXX";
    if (!mkdtemp(tmpl))
        return false;
    folder = tmpl;
    std::atexit([] { std::filesystem::remove_all(folder); });
    const std::string cmd = "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0)
        return false;
    return setenv("LOCPATH", folder.c_str(), 1) == 0;
}

} // namespace

std::string use_decimal_comma_locale()
{
    const char *old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    for (const char *n : kNames)
        if (std::setlocale(LC_NUMERIC, n))
            return saved;
    static std::once_flag once;
    static bool made = false;
    std::call_once(once, [] { made = make_locale(); });
    if (made && std::setlocale(LC_NUMERIC, kNames[0]))
        return saved;
    return {};
}

} // namespace kivtest
