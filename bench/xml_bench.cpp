// XML reading and writing speed: a 1 MB document of nested elements with
// attributes and text, parsed into a tree and written back.
#include <benchmark/benchmark.h>

#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysfile.h>
#include <kiv/kiv_xmltree.h>

#include "containers/xmltree_internal.h"
#include "kiv_test_env.h"

#include <string>

namespace {

// Times the XML parser and the writer apart, on one generated text that both share. The text is
// built on the first call and kept in a static, so building it falls outside both timed loops. The
// read loop makes and frees a tree on each pass, while the write loop reuses one tree and one
// memory handle.
const std::string &document_text()
{
    static const std::string text = [] {
        std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<library>\n";
        // The size is tested before a book is added, so the text ends slightly above 1048576
        // bytes, by at most one book plus the closing tag.
        for (int i = 0; s.size() < (1u << 20); i++) {
            s += "  <book id=\"" + std::to_string(i) + "\" lang=\"en\" price=\"12.5\">\n";
            s += "    <title>A title &amp; a subtitle number " + std::to_string(i) + "</title>\n";
            s += "    <!-- shelf " + std::to_string(i % 40) + " -->\n";
            s += "    <summary>Some longer text that runs on for a while, as summaries do,\n"
                 "      over two lines.</summary>\n  </book>\n";
        }
        return s + "</library>\n";
    }();
    return text;
}

void BM_XmlRead(benchmark::State &state)
{
    kivtest::ensure_kernel();
    const std::string &text = document_text();
    for (auto _ : state) {
        kiv_xmltree_document *doc = xmltree_document_new();
        benchmark::DoNotOptimize(xmltree_document_readbuffer(doc, text.data(), kiv_atom_long(text.size())));
        // Freeing the tree is timed too, and it keeps memory from growing with the iteration
        // count.
        object_free(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_XmlRead)->Unit(benchmark::kMillisecond);

void BM_XmlWrite(benchmark::State &state)
{
    kivtest::ensure_kernel();
    const std::string &text = document_text();
    kiv_xmltree_document *doc = xmltree_document_new();
    xmltree_document_readbuffer(doc, text.data(), kiv_atom_long(text.size()));
    kiv_handle h = sysmem_newhandle(0);
    int64_t bytes = 0;
    for (auto _ : state) {
        // Emptying the handle makes each pass write from position 0, so the position read
        // afterwards is the byte count of that pass alone.
        sysmem_resizehandle(h, 0);
        kiv_filehandle f = nullptr;
        // The handle must outlive sysfile_close, since the next pass resizes it and the end of the
        // function frees it.
        sysfile_openhandle(h, KIV_SYSFILE_KEEPMEMORY, &f);
        benchmark::DoNotOptimize(xmltree_node_write(&doc->node, f, 0));
        kiv_ptr_int pos = 0;
        sysfile_getpos(f, &pos);
        bytes += pos;
        sysfile_close(f);
    }
    state.SetBytesProcessed(bytes);
    sysmem_freehandle(h);
    object_free(doc);
}
BENCHMARK(BM_XmlWrite)->Unit(benchmark::kMillisecond);

} // namespace
