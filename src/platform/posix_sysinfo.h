// Machine and process facts from the POSIX system, and the language table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kivplatform {
struct KernelRelease {
    int major = 0, minor = 0, patch = 0;
    std::string sysname, release, machine;
};
bool kernel_release(KernelRelease &out);
// This system's name as patchers are told it: "linux".
const char *system_name();
// The machine's architecture: "x64" on x86-64, "arm64" on 64-bit ARM, else
// the kernel's machine name ("unknown" when it cannot be read).
std::string machine_arch();
std::string host_name();
uint64_t physical_memory();
std::string executable_path();
// The process's arguments without the program path.
std::vector<std::string> process_arguments();
// A copy of every entry of the process's environment, in its order.
std::vector<std::string> environment_entries();
// Two-letter code of the user's language from the locale variables.
std::string user_language();
// The language's name in itself for an ISO 639-1 code, or null.
const char *language_name(const char *code);
} // namespace kivplatform
