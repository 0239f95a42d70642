// Standard MIDI files: any bytes read by the MIDI event list; what was read
// is written in both layouts, and every file written reads back.
#include "fuzz_support.h"

#include <kiv/kiv_midifile.h>
#include <kiv/kiv_object.h>

#include "audio/audio_classes.h"

namespace {

// The tempo conversion of the reader takes time in the number of events
// times the number of tempo events; real files are far smaller than this.
constexpr size_t kMaxMidiInput = 64 * 1024;

intptr_t call(void *x, const char *sel, const std::string &name, intptr_t a = 0)
{
    return intptr_t(object_method(x, gensym(sel), const_cast<char *>(name.c_str()), nullptr,
                                  reinterpret_cast<void *>(a)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > kMaxMidiInput || !kivfuzz::take(size))
        return 0;
    static bool ready = jmidifile_initclass() == 0;
    if (!ready)
        kivfuzz::fail("midifile", "no jmidifile class");
    void *x = object_new(nullptr, gensym("jmidifile"));
    kivfuzz::write_file("in.mid", data, size);
    if (call(x, "read", kivfuzz::full_name("in.mid")) == 0) {
        const intptr_t n = intptr_t(object_method(x, gensym("getnumevents")));
        kiv_midievent ev;
        for (intptr_t i = 0; i < n; i++)
            if (intptr_t(object_method(x, gensym("getevent"), reinterpret_cast<void *>(i), &ev)) != 0)
                kivfuzz::fail("midifile", "an event below the count cannot be read");
        for (intptr_t layout : {0, 1}) {
            if (call(x, "write", kivfuzz::full_name("out.mid"), layout) != 0)
                continue; // times that no file can hold
            void *y = object_new(nullptr, gensym("jmidifile"));
            if (call(y, "read", kivfuzz::full_name("out.mid")) != 0)
                kivfuzz::fail("midifile", "a written file does not read back");
            freeobject(y);
        }
    }
    freeobject(x);
    kivfuzz::remove_file("in.mid");
    kivfuzz::remove_file("out.mid");
    return 0;
}
