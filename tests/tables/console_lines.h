// Console lines posted since the last clear, for the tables tests.
#pragma once

#include <kiv/kiv_console.h>

#include "kiv_test_console.h"

#include <string>
#include <vector>

namespace tablestest {

inline std::vector<std::string> posted()
{
    return kivtest::console_texts();
}

inline bool was_posted(const std::string &needle)
{
    return kivtest::console_has(needle);
}

} // namespace tablestest
