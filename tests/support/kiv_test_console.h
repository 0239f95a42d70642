// Reading back what the code under test posted to the console store.
#pragma once

#include <kiv/kiv_types.h>

#include <string>
#include <vector>

namespace kivtest {

struct ConsoleLine {
    int kind;
    std::string text;
};

// Every line in the store, oldest first.
std::vector<ConsoleLine> console_lines();

// The text of every line in the store, oldest first.
std::vector<std::string> console_texts();

// Whether any line in the store contains needle.
bool console_has(const std::string &needle);

// The lines posted since the mark (made when the object is).
class ConsoleMark {
public:
    ConsoleMark();
    // The mark at line `mark` of the store.
    explicit ConsoleMark(kiv_atom_long mark) : m_mark(mark) {}
    std::vector<std::string> lines() const;
    // Whether any line since the mark contains text.
    bool has(const std::string &text) const;
    // How many lines since the mark contain text.
    int count(const std::string &text) const;

private:
    kiv_atom_long m_mark;
};

} // namespace kivtest
