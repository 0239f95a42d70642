// The MIDI event list "jmidifile": timed MIDI messages in the toolkit's
// sequence, read event by event, shifted and stretched, and assembled from a
// live byte stream.
//
// The byte parser collects one message at a time in buf. A status byte (or
// running status) fixes the message's length; a system-exclusive message
// runs from F0 to F7. Bytes that cannot start a message (data bytes before
// any status, or still pending when a new status arrives) are dropped, so
// they never hold up the messages after them.
#include "audio/audio_classes.h"
#include "audio/jmidifile_private.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"

#include <mutex>

namespace {

kiv_class *g_class = nullptr;
std::once_flag g_once;

// A message longer than this is dropped rather than grown further.
constexpr kiv_uint32 kMaxMessage = 16u << 20;

void *result(kiv_atom_long v)
{
    return reinterpret_cast<void *>(intptr_t(v));
}

juce::MidiMessageSequence &events_of(t_jmidifile *x)
{
    if (!x->events)
        x->events = new juce::MidiMessageSequence;
    return *x->events;
}

void *jmidifile_new()
{
    return object_alloc(g_class);
}

void jmidifile_free(t_jmidifile *x)
{
    delete x->events;
    delete x->recorded;
    delete x->kept;
    x->events = x->recorded = nullptr;
    x->kept = nullptr;
    if (x->buf)
        sysmem_freeptr(x->buf);
    x->buf = nullptr;
}

void *jmidifile_getnumevents(t_jmidifile *x)
{
    return result(x->events ? x->events->getNumEvents() : 0);
}

void *jmidifile_getevent(t_jmidifile *x, kiv_atom_long index, kiv_midievent *ev)
{
    if (!x->events || !ev || index < 0 || index >= x->events->getNumEvents())
        return result(-1);
    const juce::MidiMessage &m = x->events->getEventPointer(int(index))->message;
    ev->time = m.getTimeStamp() * 1000.0;
    ev->size = m.getRawDataSize();
    ev->data = const_cast<unsigned char *>(m.getRawData());
    return result(0);
}

void *jmidifile_delayevents(t_jmidifile *x, double ms)
{
    if (!x->events || ms == 0)
        return result(-1);
    const double first = x->events->getNumEvents() ? x->events->getStartTime() : 0.0;
    if (first + ms / 1000.0 < 0)
        return result(-1);
    x->events->addTimeToMessages(ms / 1000.0);
    return result(0);
}

void *jmidifile_setinitialdelay(t_jmidifile *x, double ms)
{
    if (!x->events || ms < 0)
        return result(-1);
    if (x->events->getNumEvents())
        x->events->getEventPointer(0)->message.setTimeStamp(ms / 1000.0);
    return result(0);
}

void *jmidifile_scaleevents(t_jmidifile *x, double factor)
{
    if (x->events)
        for (auto *e : *x->events)
            e->message.setTimeStamp(e->message.getTimeStamp() * factor);
    return nullptr;
}

void *jmidifile_clear(t_jmidifile *x)
{
    if (x->events)
        x->events->clear();
    if (x->recorded)
        x->recorded->clear();
    delete x->kept;
    x->kept = nullptr;
    return nullptr;
}

// Room for one more byte in buf: false when memory fails or the message is
// too long (its bytes are then dropped).
bool room_for_byte(t_jmidifile *x)
{
    if (x->used + 1 < x->capacity)
        return true;
    if (!x->buf) {
        x->buf = static_cast<unsigned char *>(sysmem_newptr(64));
        if (!x->buf)
            return false;
        x->capacity = 64;
        x->used = 0;
        x->runstatus = 0;
        return true;
    }
    if (x->capacity >= kMaxMessage) {
        cpost("jmidifile_addbytes: message longer than %u bytes dropped", unsigned(kMaxMessage));
        x->used = 0;
        x->insysex = 0;
        return true;
    }
    auto *grown = static_cast<unsigned char *>(sysmem_resizeptr(x->buf, kiv_atom_long(x->capacity) * 2));
    if (!grown)
        return false;
    x->buf = grown;
    x->capacity *= 2;
    return true;
}

// The bytes a message of the running status needs, or 0 for a system status
// (decoded as the bytes stand).
kiv_uint32 needed_bytes(unsigned char status)
{
    switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
        return 2;
    case 0xF0:
        return 0;
    default:
        return 3;
    }
}

void *jmidifile_addbyte(t_jmidifile *x, kiv_midibyte *rec)
{
    if (!rec || !room_for_byte(x))
        return result(0);
    const unsigned char b = rec->byte;
    const bool status = b & 0x80;
    if (status && !x->insysex && x->used > 0) {
        cpost("jmidifile_addbytes: status byte should be first");
        x->used = 0;
    }
    if (b == 0xF0) {
        x->runstatus = 0xF0;
        x->insysex = 1;
    } else if (status && !x->insysex) {
        x->runstatus = b;
    }
    if (b == 0xF7) {
        if (x->insysex)
            x->insysex = 0;
        else
            cpost("jmidifile_addbytes: end sysex without start");
    }
    x->buf[x->used++] = b;
    if (x->insysex)
        return result(0);
    if (x->runstatus < 0x80) {
        cpost("unknown status byte %d\n", int(x->runstatus));
        x->used = 0;
        return result(0);
    }
    const bool system = (x->runstatus & 0xF0) == 0xF0;
    if (!system) {
        kiv_uint32 need = needed_bytes(x->runstatus);
        if (x->buf[0] < 0x80)
            need--;
        if (x->used != need)
            return result(0);
    }
    int consumed = 0;
    juce::MidiMessage m(x->buf, int(x->used), consumed, system ? 0 : x->runstatus, rec->time / 1000.0, false);
    if (consumed <= 0 || m.getRawDataSize() <= 0)
        return result(kiv_atom_long(0xFFFFFFFFu)); // nothing decoded: the bytes stay pending
    if (kiv_uint32(consumed) < x->used)
        cpost("jmidifile_addbytes: only used %d bytes from %d. MIDI stream probably corrupt.\n", consumed,
              int(x->used));
    x->used = 0;
    events_of(x).addEvent(m);
    if (!x->recorded)
        x->recorded = new juce::MidiMessageSequence;
    x->recorded->addEvent(m);
    return result(consumed);
}

void jmidifile_class_make()
{
    kiv_class *c = class_new("jmidifile", kmeth(jmidifile_new), kmeth(jmidifile_free), sizeof(t_jmidifile),
                             nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, kmeth(jmidifile_read), "read", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(jmidifile_write), "write", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(jmidifile_getnumevents), "getnumevents", 0);
    class_addmethod(c, kmeth(jmidifile_getevent), "getevent", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(jmidifile_delayevents), "delayevents", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(jmidifile_scaleevents), "scaleevents", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(jmidifile_clear), "clear", 0);
    class_addmethod(c, kmeth(jmidifile_setinitialdelay), "setinitialdelay", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(jmidifile_addbyte), "addbyte", KIV_A_CANT, 0);
    if (class_register(nullptr, c) == 0)
        g_class = c;
}

} // namespace

extern "C" KIV_EXPORT kiv_err jmidifile_initclass(void)
{
    std::call_once(g_once, jmidifile_class_make);
    return g_class ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}
