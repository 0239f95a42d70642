// Machine and process facts read from uname, sysconf and /proc, the locale
// variables, and the names of languages in themselves.
#include "platform/posix_sysinfo.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/utsname.h>
#include <unistd.h>

namespace kivplatform {

bool kernel_release(KernelRelease &out)
{
    struct utsname u;
    if (uname(&u) != 0)
        return false;
    out.sysname = u.sysname;
    out.release = u.release;
    out.machine = u.machine;
    int parts[3] = {0, 0, 0};
    const char *p = u.release;
    for (int i = 0; i < 3 && *p; i++) {
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            break;
        parts[i] = int(std::strtol(p, const_cast<char **>(&p), 10));
        if (*p != '.')
            break;
        p++;
    }
    out.major = parts[0];
    out.minor = parts[1];
    out.patch = parts[2];
    return true;
}

const char *system_name()
{
    return "linux";
}

std::string machine_arch()
{
    KernelRelease r;
    if (!kernel_release(r) || r.machine.empty())
        return "unknown";
    if (r.machine == "x86_64" || r.machine == "amd64")
        return "x64";
    if (r.machine == "aarch64" || r.machine == "arm64")
        return "arm64";
    return r.machine;
}

std::string host_name()
{
    char buf[256] = "";
    if (gethostname(buf, sizeof buf - 1) != 0)
        return {};
    buf[sizeof buf - 1] = '\0';
    return buf;
}

uint64_t physical_memory()
{
    long pages = sysconf(_SC_PHYS_PAGES);
    long size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || size <= 0)
        return 0;
    return uint64_t(pages) * uint64_t(size);
}

std::string executable_path()
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    return std::string(buf, size_t(n));
}

std::vector<std::string> process_arguments()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\0', start);
        if (end == std::string::npos)
            end = all.size();
        args.emplace_back(all, start, end - start);
        start = end + 1;
    }
    if (!args.empty())
        args.erase(args.begin());
    return args;
}

std::vector<std::string> environment_entries()
{
    // glibc gives readers of environ no lock against a setenv on another
    // thread: the entries are copied at once and parsed from the copies.
    std::vector<std::string> entries;
    if (environ)
        for (char **e = environ; *e; e++)
            entries.emplace_back(*e);
    return entries;
}

std::string user_language()
{
    for (const char *var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *v = std::getenv(var);
        if (!v || !*v)
            continue;
        if (!std::strcmp(v, "C") || !std::strcmp(v, "POSIX") || !std::strncmp(v, "C.", 2))
            return "en";
        std::string code;
        for (const char *p = v; *p && std::isalpha(static_cast<unsigned char>(*p)) && code.size() < 3; p++)
            code += char(std::tolower(static_cast<unsigned char>(*p)));
        if (code.size() == 2)
            return code;
    }
    return "en";
}

namespace {
struct Language {
    const char *code;
    const char *name;
};
// ISO 639-1 codes with each language's name in itself.
const Language kLanguages[] = {
    {"ar", "العربية"}, {"bg", "Български"}, {"ca", "Català"}, {"cs", "Čeština"}, {"da", "Dansk"},
    {"de", "Deutsch"}, {"el", "Ελληνικά"}, {"en", "English"}, {"es", "Español"}, {"et", "Eesti"},
    {"eu", "Euskara"}, {"fa", "فارسی"}, {"fi", "Suomi"}, {"fr", "Français"}, {"ga", "Gaeilge"},
    {"he", "עברית"}, {"hi", "हिन्दी"}, {"hr", "Hrvatski"}, {"hu", "Magyar"}, {"id", "Bahasa Indonesia"},
    {"is", "Íslenska"}, {"it", "Italiano"}, {"ja", "日本語"}, {"ko", "한국어"}, {"lt", "Lietuvių"},
    {"lv", "Latviešu"}, {"nb", "Norsk bokmål"}, {"nl", "Nederlands"}, {"no", "Norsk"}, {"pl", "Polski"},
    {"pt", "Português"}, {"ro", "Română"}, {"ru", "Русский"}, {"sk", "Slovenčina"}, {"sl", "Slovenščina"},
    {"sr", "Српски"}, {"sv", "Svenska"}, {"th", "ไทย"}, {"tr", "Türkçe"}, {"uk", "Українська"},
    {"vi", "Tiếng Việt"}, {"zh", "中文"},
};
} // namespace

const char *language_name(const char *code)
{
    if (!code)
        return nullptr;
    for (const Language &l : kLanguages)
        if (!std::strcmp(l.code, code))
            return l.name;
    return nullptr;
}

} // namespace kivplatform
