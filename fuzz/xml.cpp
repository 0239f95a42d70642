// The XML reader: "readbuffer" on the bytes, then the written file read back
// through the file reader (a file name and a path id); the writer's bytes
// reach a fixpoint.
#include "fuzz_support.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_xmltree.h>

#include "containers/xmltree_internal.h"

namespace {

// The document written to the scratch file, as bytes; false when it cannot be written.
bool write(kiv_xmltree_document *x, const char *name, std::string &out)
{
    kiv_atom a;
    atom_setsym(&a, gensym(kivfuzz::full_name(name).c_str()));
    return kivfuzz::written_bytes(xmltree_document_write(x, gensym("write"), 1, &a) == 0, name, out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!kivfuzz::take(size))
        return 0;
    kiv_xmltree_document *x = xmltree_document_new();
    if (!x)
        kivfuzz::fail("xml", "xmltree_document_new failed");
    const kiv_atom_long r = xmltree_document_readbuffer(x, reinterpret_cast<const char *>(data), kiv_atom_long(size));
    std::string first;
    const bool written = r == 0 && write(x, "first.xml", first);
    object_free(x);
    if (!written)
        return 0;

    kiv_xmltree_document *y = nullptr;
    if (xmltree_document_readfile("first.xml", kivfuzz::scratch().path, &y) != 0) {
        if (y)
            object_free(y);
        kivfuzz::fail("xml", ("a written document does not read back:\n" + first).c_str());
    }
    std::string second;
    if (!write(y, "second.xml", second))
        kivfuzz::fail("xml", "a read-back document cannot be written");
    object_free(y);
    kivfuzz::check_fixpoint("xml", first, second);
    return 0;
}
