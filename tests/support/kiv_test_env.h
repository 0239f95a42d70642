// Test support shared by every test program.
#pragma once

namespace kivtest {
// Starts the kernel once per test process (idempotent).
void ensure_kernel();
} // namespace kivtest
