// A fresh folder under the temporary folder for one test, removed with its
// contents; files and sub-folders written into it, and its path ids.
#pragma once

#include <kiv/kiv_path.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace kivtest {

class TempDir {
public:
    explicit TempDir(const char *prefix = "kivtest")
    {
        const char *t = std::getenv("TMPDIR");
        std::string tmpl = std::string(t && *t ? t : "/tmp") + "/" + prefix + ".XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        m_dir = mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
    }
    ~TempDir()
    {
        if (!m_dir.empty())
            std::system(("rm -rf '" + m_dir + "'").c_str());
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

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
    // The path id of the folder (or a sub-folder of it).
    short id(const std::string &sub = "") const
    {
        kiv_pathrecord rec{};
        std::snprintf(rec.name, sizeof rec.name, "%s", sub.empty() ? m_dir.c_str() : (m_dir + "/" + sub).c_str());
        return path_addrecord(&rec);
    }

private:
    std::string m_dir;
};

} // namespace kivtest
