// Snapshot files: the input's bytes as a ".kivsnap" file through the reader
// (both kinds of type fit, the payload and the list, following references),
// and its dictionary through a writer of it and a build. Nothing is written
// or deleted: the scratch folder holds only the input afterwards.
#include "fuzz_support.h"

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_snapshot.h>
#include <kiv/kiv_symbol.h>

#include <filesystem>

namespace {

const char kName[] = "input.kivsnap";

size_t entries()
{
    std::error_code ec;
    size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(kivfuzz::scratch().folder, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        n++;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!kivfuzz::take(size))
        return 0;
    kivfuzz::write_file(kName, data, size);
    kiv_symbol *types[] = {gensym("patcher"), gensym("list")};
    if (kiv_snapshotreader *r = snapshotreader_from_file(kName, kivfuzz::scratch().path)) {
        for (kiv_atom_long recurse : {0, 1})
            for (kiv_atom_long count : {0, 1, 2})
                snapshotreader_fitstype(r, count, types, recurse);
        kiv_dictionary *p = nullptr;
        if (snapshotreader_getpayload(r, &p) == 0)
            object_free(p);
        kiv_dictionary *l = nullptr;
        if (snapshotreader_getlist(r, &l) == 0)
            object_free(l);
        snapshotreader_getname(r);
        snapshotreader_getorigin(r);
        object_free(r);
    }
    kiv_dictionary *d = dictionary_new();
    // size 0 would read a NUL-terminated text
    if (size > 0 && dictionary_parsejson(d, kiv_atom_long(size), reinterpret_cast<const char *>(data)) == 0) {
        if (kiv_snapshotwriter *w = snapshotwriter_from_snapshot(d)) {
            if (snapshotwriter_build(w) != 0)
                kivfuzz::fail("snapshot_file", "build answered other than 0");
            object_free(w);
        }
    }
    object_free(d);
    if (entries() != 1)
        kivfuzz::fail("snapshot_file", "the scratch folder changed");
    return 0;
}
