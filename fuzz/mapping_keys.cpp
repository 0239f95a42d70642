// The key grammar of the "midi" and "key" mapping sources: the bytes as a
// source key and as a readable name through both sources' readable names,
// the 14-bit equality and the feedback status. Whatever reads back as a key
// must read as the same readable name again.
#include "fuzz_support.h"

#include <kiv/kiv_parametermap.h>

#include "params/param_map.h"
#include "params/param_map_keys.h"

#include <cstdlib>
#include <string>

using namespace kiv::params;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > kivfuzz::kMaxInput)
        return 0;
    kivfuzz::start_kernel();
    parameter_map_classinit();
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    midi_readablename(bytes);
    key_readablename(bytes);
    midikey_feedbackstatus(bytes);
    if (auto k = midi_keyfromreadable(bytes)) {
        auto again = midi_readablename(*k);
        if (!again || midi_keyfromreadable(*again) != k)
            std::abort();
    }
    if (auto k = key_keyfromreadable(bytes))
        key_readablename(*k);
    // through the source objects, as symbols (text up to the first zero byte)
    kiv_symbol *s = gensym(bytes.c_str());
    for (const char *type : {"midi", "key"}) {
        kiv_parameter_map_source *src = parameter_map_findsourcetype(gensym(type));
        if (!src)
            std::abort();
        src->getreadablename(src->object, s);
        src->setreadablename(src->object, s);
    }
    midi_keysequal(s, gensym("7.ctrl.0.chan.midi"));
    midi_keysequal(gensym("7.ctrl14.0.chan.midi"), s);
    midi_keysequal(s, s);
    return 0;
}
