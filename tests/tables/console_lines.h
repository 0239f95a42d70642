// Console lines posted since the last clear, for the tables tests.
#pragma once

#include <kiv/kiv_console.h>

#include <string>
#include <vector>

namespace tablestest {

inline std::vector<std::string> posted()
{
    std::vector<std::string> out;
    char text[4096];
    for (kiv_atom_long i = 0; i < console_lines_count(); i++)
        if (console_lines_get(i, nullptr, text, sizeof text) == 0)
            out.emplace_back(text);
    return out;
}

inline bool was_posted(const std::string &needle)
{
    for (const std::string &s : posted())
        if (s.find(needle) != std::string::npos)
            return true;
    return false;
}

} // namespace tablestest
