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

// The document's bytes as binbuf_write makes them; false when the writer
// refuses the document (a symbol text longer than a reader takes).
bool write(kiv_binbuf *b, const char *name, std::string &bytes)
{
    return kivfuzz::written_bytes(binbuf_write(b, name, kivfuzz::scratch().path, 1) == 0, name, bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!kivfuzz::take(size))
        return 0;
    kivfuzz::write_file("in.kivb", data, size);
    kiv_binbuf *b = read("in.kivb");
    if (!b)
        return 0;
    std::string first, second;
    const bool written = write(b, "first.kivb", first);
    freeobject(b);
    if (!written)
        return 0; // refused with its error: nothing unreadable is saved
    kiv_binbuf *b2 = read("first.kivb");
    if (!b2)
        kivfuzz::fail("kivb", "a written document does not read back");
    if (!write(b2, "second.kivb", second))
        kivfuzz::fail("kivb", "a document read back cannot be written again");
    freeobject(b2);
    kivfuzz::check_fixpoint("kivb", first, second);
    return 0;
}
