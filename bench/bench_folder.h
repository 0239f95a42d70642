// A temporary folder on the search path for the benchmarks' files, made once
// per program.
#pragma once

#include <kiv/kiv_path.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace benchutil {

struct Folder {
    std::string dir;
    short id = 0;
    Folder()
    {
        char tmpl[] = "/tmp/kivbench.XXXXXX";
        dir = mkdtemp(tmpl) ? tmpl : "/tmp";
        kiv_pathrecord rec{};
        std::snprintf(rec.name, sizeof rec.name, "%s", dir.c_str());
        id = path_addrecord(&rec);
    }
    std::string file(const char *name) const { return dir + "/" + name; }
    // Writes the text as the file's whole content.
    void write(const char *name, const std::string &text) const
    {
        if (FILE *f = std::fopen(file(name).c_str(), "wb")) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
    }
};

inline const Folder &folder()
{
    static const Folder f;
    return f;
}

} // namespace benchutil
