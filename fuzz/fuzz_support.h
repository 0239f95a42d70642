// Shared by the fuzz targets: the kernel started once, a scratch folder
// registered as a path id, file helpers and the round-trip check.
#pragma once

#include <kiv/kiv_class.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_systhread.h>

#include "files/path_files_min.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace kivfuzz {

// Inputs past this size are not read.
constexpr size_t kMaxInput = 1024 * 1024;

inline void start_kernel()
{
    static bool started = [] {
        systhread_init();
        symboltable_init();
        kernel_init();
        return true;
    }();
    (void)started;
    // the console keeps every posted line until cleared: clear it now and
    // then, so that the errors of bad inputs do not fill the memory
    static unsigned calls = 0;
    if (++calls % 1024 == 0)
        console_lines_clear();
}

// Starts the kernel for one input; false when the input is too big to take.
inline bool take(size_t size)
{
    if (size > kMaxInput)
        return false;
    start_kernel();
    return true;
}

// The input bytes as a string (the text readers take its c_str()).
inline std::string as_text(const uint8_t *data, size_t size)
{
    return std::string(reinterpret_cast<const char *>(data), size);
}

// A folder of this process, registered once: its full name and its path id.
struct Scratch {
    std::string folder;
    short path = -1;
};

inline const Scratch &scratch()
{
    // kept for the whole run: the exit handler below still needs the name
    static const Scratch &s = *new Scratch([] {
        Scratch r;
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kivfuzz_XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::fprintf(stderr, "kivfuzz: cannot make a scratch folder\n");
            std::abort();
        }
        r.folder = pattern;
        std::atexit([] { std::error_code ec; std::filesystem::remove_all(scratch().folder, ec); });
        r.path = path_new_from_folder_min(r.folder.c_str());
        if (r.path == -1 || r.path == 0) { // folders have negative ids; -1 is the failure
            std::fprintf(stderr, "kivfuzz: cannot register %s\n", r.folder.c_str());
            std::abort();
        }
        return r;
    }());
    return s;
}

inline std::string full_name(const char *name)
{
    return scratch().folder + "/" + name;
}

inline void write_file(const char *name, const void *data, size_t size)
{
    std::ofstream f(full_name(name), std::ios::binary | std::ios::trunc);
    f.write(static_cast<const char *>(data), std::streamsize(size));
}

inline std::string read_file(const char *name)
{
    std::ifstream f(full_name(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// After a writer to the scratch file `name` has answered: its bytes into
// `out`, or false when it refused.
inline bool written_bytes(bool wrote, const char *name, std::string &out)
{
    if (!wrote)
        return false;
    out = read_file(name);
    return true;
}

inline void remove_file(const char *name)
{
    std::remove(full_name(name).c_str());
}

// Stops the run when a second write differs from the first.
inline void check_fixpoint(const char *what, const std::string &first, const std::string &second)
{
    if (first == second)
        return;
    std::fprintf(stderr, "kivfuzz: %s: the round trip changed the text\n--- first (%zu bytes)\n%s\n--- second (%zu bytes)\n%s\n",
                 what, first.size(), first.c_str(), second.size(), second.c_str());
    std::abort();
}

[[noreturn]] inline void fail(const char *what, const char *why)
{
    std::fprintf(stderr, "kivfuzz: %s: %s\n", what, why);
    std::abort();
}

} // namespace kivfuzz
