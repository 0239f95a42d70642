// The binary document format: binbuf_read of a "kivb" file, with
// binbuf_write's bytes as a fixpoint.
#include "fuzz_support.h"

#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_object.h>

namespace {

// Reads the file into a new binbuf: null when it does not read.
kiv_binbuf *read(const char *name)
{
    kiv_binbuf *b = binbuf_new();
    if (!b)
        kivfuzz::fail("kivb", "binbuf_new failed");
    if (binbuf_read(b, name, kivfuzz::scratch().path, 1) != 0) {
        freeobject(b);
        return nullptr;
    }
    return b;
}

// The document's bytes as binbuf_write makes them.
std::string write(kiv_binbuf *b, const char *name)
{
    if (binbuf_write(b, name, kivfuzz::scratch().path, 1) != 0)
        kivfuzz::fail("kivb", "binbuf_write failed");
    return kivfuzz::read_file(name);
}

// True when the document stores a symbol text of more than 4095 bytes.
bool long_symbol(const std::string &doc)
{
    size_t run = 0;
    for (char c : doc) {
        run = c ? run + 1 : 0;
        if (run > 4095)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > kivfuzz::kMaxInput)
        return 0;
    kivfuzz::start_kernel();
    kivfuzz::write_file("in.kivb", data, size);
    kiv_binbuf *b = read("in.kivb");
    if (!b)
        return 0;
    const std::string first = write(b, "first.kivb");
    freeobject(b);
    kiv_binbuf *b2 = read("first.kivb");
    if (!b2) {
        // Known fault, left open: symbol texts past 4095 bytes (Mac Roman
        // text grows when read as UTF-8) are written but refused on reading
        // (fuzz/findings/kivb/).
        if (long_symbol(first))
            return 0;
        kivfuzz::fail("kivb", "a written document does not read back");
    }
    const std::string second = write(b2, "second.kivb");
    freeobject(b2);
    kivfuzz::check_fixpoint("kivb", first, second);
    return 0;
}
