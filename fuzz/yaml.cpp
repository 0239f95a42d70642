// The YAML hook: dictionary_yaml_read of a file, with dictionary_yaml_write's
// bytes as a fixpoint.
#include "fuzz_support.h"

#include <kiv/kiv_dictobj.h>
#include <kiv/kiv_object.h>

namespace {

// Null for any failed read; otherwise the caller owns the dictionary and frees it.
kiv_dictionary *read(const char *name)
{
    kiv_dictionary *d = nullptr;
    if (dictionary_yaml_read(name, kivfuzz::scratch().path, &d) != 0)
        return nullptr;
    return d;
}

bool write(kiv_dictionary *d, const char *name, std::string &out)
{
    return kivfuzz::written_bytes(dictionary_yaml_write(d, name, kivfuzz::scratch().path) == 0, name, out);
}

} // namespace

// Compares the first writing with the second, not with the input, whose layout may differ from the
// writer's.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!kivfuzz::take(size))
        return 0;
    kivfuzz::write_file("in.yaml", data, size);
    kiv_dictionary *d = read("in.yaml");
    // Arbitrary bytes may be refused; only text the writer itself produced has to read back.
    if (!d)
        return 0;
    std::string first;
    // Kept in a variable so that d is freed whether or not the write succeeded.
    const bool written = write(d, "first.yaml", first);
    object_free(d);
    if (!written)
        return 0;
    kiv_dictionary *d2 = read("first.yaml");
    if (!d2)
        kivfuzz::fail("yaml", ("a written file does not read back:\n" + first).c_str());
    std::string second;
    if (!write(d2, "second.yaml", second))
        kivfuzz::fail("yaml", "a read-back dictionary cannot be written");
    object_free(d2);
    kivfuzz::check_fixpoint("yaml", first, second);
    return 0;
}
