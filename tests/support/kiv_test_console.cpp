#include "kiv_test_console.h"

#include <kiv/kiv_console.h>

namespace kivtest {

std::vector<ConsoleLine> console_lines()
{
    std::vector<ConsoleLine> out;
    for (kiv_atom_long i = 0; i < console_lines_count(); i++) {
        kiv_console_line rec{};
        char text[4096];
        if (console_lines_get(i, &rec, text, sizeof text) == 0)
            out.push_back({rec.kind, text});
    }
    return out;
}

bool console_has(const std::string &needle)
{
    for (const ConsoleLine &l : console_lines())
        if (l.text.find(needle) != std::string::npos)
            return true;
    return false;
}

} // namespace kivtest
