// Helpers of the files tests: temporary folders and the console lines posted
// since a mark.
#pragma once

#include <kiv/kiv_console.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_path.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "kiv_test_console.h"
#include "kiv_test_env.h"

namespace filestest {

// A fresh folder under the temporary folder, removed with its contents.
class TempDir {
public:
    TempDir()
    {
        const char *t = std::getenv("TMPDIR");
        std::string tmpl = std::string(t && *t ? t : "/tmp") + "/kivfiles.XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        m_dir = mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
    }
    ~TempDir()
    {
        if (!m_dir.empty())
            std::system(("rm -rf '" + m_dir + "'").c_str());
    }
    const std::string &dir() const { return m_dir; }
    // Makes a sub-folder (with parents) and returns its full name.
    std::string sub(const std::string &name) const
    {
        std::string p = m_dir + "/" + name;
        std::system(("mkdir -p '" + p + "'").c_str());
        return p;
    }
    // Writes a file (folders made as needed) and returns its full name.
    std::string write(const std::string &name, const std::string &content) const
    {
        std::string p = m_dir + "/" + name;
        std::string folder = p.substr(0, p.rfind('/'));
        std::system(("mkdir -p '" + folder + "'").c_str());
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    short id(const std::string &sub = "") const
    {
        kiv_pathrecord rec{};
        std::snprintf(rec.name, sizeof rec.name, "%s", sub.empty() ? m_dir.c_str() : (m_dir + "/" + sub).c_str());
        return path_addrecord(&rec);
    }

private:
    std::string m_dir;
};

// Console lines posted since the mark.
using Console = kivtest::ConsoleMark;

// The path ids a list of path ids holds, in order.
inline std::vector<short> path_ids(kiv_linklist *l)
{
    std::vector<short> r;
    for (kiv_int32 i = 0; i < linklist_getsize(l); i++)
        r.push_back(short(reinterpret_cast<kiv_ptr_int>(linklist_getindex(l, i))));
    return r;
}

}  // namespace filestest
