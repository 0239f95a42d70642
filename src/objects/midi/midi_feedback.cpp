// Parameter mappings' feedback to the MIDI output ports.
#include "objects/midi/midi_object.h"
#include "objects/midi/midi_private.h"

#include <kiv/kiv_midi.h>
#include <kiv/kiv_symbol.h>

namespace {

// The host-driver-only mode, in which only the host's own driver gets
// feedback: not built, so off.
bool hostdriveronly()
{
    return false;
}

} // namespace

void midi_sendfeedback(int count, const unsigned char *bytes, long channel)
{
    if (!bytes || count < 1 || count > 3 || hostdriveronly())
        return;
    for (kiv_int32 i = 0, n = sysmidi_numoutports(); i < n; i++) {
        kiv_midiport *p = sysmidi_indextoport(i, 0);
        if (!p || !p->enabled || !p->driver || p->driver->name == gensym("midi_loopback"))
            continue;
        const long ch = channel - p->offset;
        if (ch < 0 || ch > 15)
            continue;
        midi_write(p, count, (bytes[0] & 0xF0) | kiv_int32(ch), count > 1 ? bytes[1] : 0, count > 2 ? bytes[2] : 0);
    }
}
