// Test support shared by every test program.
#pragma once

#include <string>

namespace kivtest {
// Starts the kernel once per test process (idempotent).
void ensure_kernel();
// Sets LC_NUMERIC to a locale with a decimal comma, making one with localedef
// (into a temporary folder named by LOCPATH) when the system has none; the
// previous LC_NUMERIC, or empty when no such locale could be had.
std::string use_decimal_comma_locale();
} // namespace kivtest
