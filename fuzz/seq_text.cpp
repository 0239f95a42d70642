// Text sequences of "seq": any bytes as a text file read into a seq, then
// written as text and as a MIDI file and read back from both.
#include "fuzz_support.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_object.h>

#include "audio/audio_classes.h"

namespace {

void *the_seq()
{
    static void *x = [] {
        jmidifile_initclass();
        void *s = object_new_typed_byname(gensym("box"), gensym("seq"), 0, nullptr, 0);
        if (!s)
            kivfuzz::fail("seq_text", "no seq");
        return s;
    }();
    return x;
}

void send_name(void *x, const char *sel, const char *name)
{
    kiv_atom a;
    atom_setsym(&a, gensym(kivfuzz::full_name(name).c_str()));
    typedmess(x, gensym(sel), 1, &a);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!kivfuzz::take(size))
        return 0;
    void *x = the_seq();
    kivfuzz::write_file("in.txt", data, size);
    send_name(x, "read", "in.txt");
    send_name(x, "write", "out.txt");
    send_name(x, "read", "out.txt");
    send_name(x, "write", "out.mid");
    send_name(x, "read", "out.mid");
    typedmess(x, gensym("print"), 0, nullptr);
    kivfuzz::remove_file("in.txt");
    kivfuzz::remove_file("out.txt");
    kivfuzz::remove_file("out.mid");
    return 0;
}
