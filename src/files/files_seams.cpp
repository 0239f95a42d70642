// Stand-ins for the collectives, projects, the name table and the kind icons
// of the files layer; see files_seams.h.
#include "files/files_seams.h"

#include <kiv/kiv_symbol.h>
#include <kiv/kiv_fileformat.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>

kiv_err files_xpcoll_locatefile_seam(char *, short *, kiv_uint32 *, const kiv_uint32 *, kiv_int32)
{
    return -1;
}

bool files_project_current_seam()
{
    return false;
}

kiv_err files_project_locatefile_seam(char *, short *, kiv_uint32 *, const kiv_uint32 *, kiv_int32)
{
    return -1;
}

kiv_err files_xpcoll_copyfile_seam(short, const char *, const char *)
{
    return -1;
}

kiv_err files_xpcoll_loadexternal_seam(const char *, short, char *)
{
    return -1;
}

void files_nametab_filename_seam(const char *classname, char *filename, size_t size)
{
    std::snprintf(filename, size, "%s.kve64", classname);
}

void files_nametab_classforfile_seam(const char *filename, char *classname, size_t size)
{
    std::snprintf(classname, size, "%s", filename);
    size_t n = std::strlen(classname);
    if (n > 6 && std::strcmp(classname + n - 6, ".kve64") == 0)
        classname[n - 6] = '\0';
}

namespace {

struct NametabEntry {
    kiv_symbol *file;
    kiv_symbol *help;
    kiv_symbol *extra;
};

struct Nametab {
    std::mutex lock;
    std::unordered_map<kiv_symbol *, NametabEntry> classes;
};

Nametab &nametab()
{
    static Nametab *t = new Nametab; // lives for the process
    return *t;
}

} // namespace

void nametab_add(kiv_symbol *classname, kiv_symbol *filename, kiv_symbol *help, kiv_symbol *extra)
{
    if (!classname || !filename)
        return;
    if (!help || !help->name || !help->name[0])
        help = filename;
    Nametab &t = nametab();
    std::lock_guard<std::mutex> guard(t.lock);
    t.classes[classname] = NametabEntry{filename, help, extra};
}

bool files_nametab_entry_seam(kiv_symbol *classname, kiv_symbol **filename, kiv_symbol **help)
{
    Nametab &t = nametab();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.classes.find(classname);
    if (it == t.classes.end())
        return false;
    if (filename)
        *filename = it->second.file;
    if (help)
        *help = it->second.help;
    return true;
}

extern "C" KIV_EXPORT void *filekind_nametoicon(kiv_symbol *kind)
{
    // no image surfaces until the 2-D graphics interface exists
    (void)kind;
    return nullptr;
}
