/*
 * Copies lines out of the console store by index so that tests can search them as strings. A mark
 * holds just a starting index. Each query reads the store again, so it also sees lines posted
 * since the last one.
 */
#include "kiv_test_console.h"

#include <kiv/kiv_console.h>

#include <utility>

namespace kivtest {

std::vector<ConsoleLine> console_lines()
{
    std::vector<ConsoleLine> out;
    for (kiv_atom_long i = 0; i < console_lines_count(); i++) {
        kiv_console_line rec{};
        char text[4096];
        // A line that fails to read is skipped, so positions in out can differ from store indexes.
        if (console_lines_get(i, &rec, text, sizeof text) == 0)
            out.push_back({rec.kind, text});
    }
    return out;
}

std::vector<std::string> console_texts()
{
    std::vector<std::string> out;
    for (ConsoleLine &l : console_lines())
        out.push_back(std::move(l.text));
    return out;
}

bool console_has(const std::string &needle)
{
    for (const ConsoleLine &l : console_lines())
        if (l.text.find(needle) != std::string::npos)
            return true;
    return false;
}

// With 5 lines stored the mark is 5, the index the next line gets.
ConsoleMark::ConsoleMark() : m_mark(console_lines_count()) {}

std::vector<std::string> ConsoleMark::lines() const
{
    std::vector<std::string> r;
    std::vector<char> buf(8192);
    for (kiv_atom_long i = m_mark; i < console_lines_count(); i++) {
        console_lines_get(i, nullptr, buf.data(), buf.size());
        r.push_back(buf.data());
    }
    return r;
}

bool ConsoleMark::has(const std::string &text) const
{
    return count(text) > 0;
}

int ConsoleMark::count(const std::string &text) const
{
    int n = 0;
    // A line holding text twice counts once.
    for (const auto &l : lines())
        if (l.find(text) != std::string::npos)
            n++;
    return n;
}

} // namespace kivtest
