// JSON text to a dictionary, with the written text as a fixpoint.
#include "fuzz_support.h"

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_sysmem.h>

#include <cstring>

namespace {

// Parses the text into a new dictionary: null when it does not read.
kiv_dictionary *parse(const std::string &text)
{
    kiv_dictionary *d = dictionary_new();
    if (!d)
        kivfuzz::fail("json", "dictionary_new failed");
    if (dictionary_parsejson(d, kiv_atom_long(text.size()), text.c_str()) != 0) {
        object_free(d);
        return nullptr;
    }
    return d;
}

// The JSON text of the dictionary, or false when it cannot be written.
bool write(kiv_dictionary *d, std::string &out)
{
    kiv_handle h = nullptr;
    if (dictionary_tojson(d, &h) != 0 || !h)
        return false;
    out.assign(h->data, std::strlen(h->data));
    sysmem_freehandle(h);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!kivfuzz::take(size))
        return 0;
    const std::string text = kivfuzz::as_text(data, size);
    kiv_dictionary *d = parse(text);
    if (!d)
        return 0;
    std::string first;
    const bool written = write(d, first);
    object_free(d);
    if (!written)
        return 0;
    kiv_dictionary *d2 = parse(first);
    if (!d2)
        kivfuzz::fail("json", ("written text does not read back: " + first).c_str());
    std::string second;
    if (!write(d2, second))
        kivfuzz::fail("json", "a read-back dictionary cannot be written");
    object_free(d2);
    if (first != second) {
        // an infinite or NaN float is written as "0." and reads back as 0.0,
        // written "0.0": one more trip must settle
        kiv_dictionary *d3 = parse(second);
        std::string third;
        if (!d3 || !write(d3, third))
            kivfuzz::fail("json", "a read-back text does not read again");
        object_free(d3);
        kivfuzz::check_fixpoint("json (second trip)", second, third);
    }
    return 0;
}
