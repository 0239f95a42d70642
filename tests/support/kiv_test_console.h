// Reading back what the code under test posted to the console store.
#pragma once

#include <string>
#include <vector>

namespace kivtest {

struct ConsoleLine {
    int kind;
    std::string text;
};

// Every line in the store, oldest first.
std::vector<ConsoleLine> console_lines();

// Whether any line in the store contains needle.
bool console_has(const std::string &needle);

} // namespace kivtest
