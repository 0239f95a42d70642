// The MIDI output objects: noteout, polyout, ctlout, pgmout, touchout and
// bendout build channel messages from numbers; midiout sends raw bytes.
// Output runs in the caller's thread, through the port's driver.
#include "objects/midi/midi_object.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_inlet.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"

#include <algorithm>
#include <cstdio>

namespace {

struct OutClass {
    const char *name;
    unsigned char base;
    unsigned char count;
    unsigned char order;   // 1: the stored byte goes first
    bool stored;           // has a stored-byte inlet
    const char *inlets[3]; // left to right
};

// Each row fixes the byte layout. ctlout with stored controller 7 and value 100 writes B0 07 64 on
// channel 1. bendout has no inlet for its stored byte, which stays 0 and goes first, so 64 writes
// E0 00 40, the centre.
const OutClass kOutClasss[] = {
    {"noteout", 0x90, 3, 0, true, {" Pitch", " Velocity (0 for Note-off)", " MIDI Channel"}},
    {"polyout", 0xA0, 3, 1, true, {" Key Pressure", " Key Number", " MIDI Channel"}},
    {"ctlout", 0xB0, 3, 1, true, {" Controller Value", " Controller Number", " MIDI Channel"}},
    {"pgmout", 0xC0, 2, 0, false, {" Program Change", " MIDI Channel", nullptr}},
    {"touchout", 0xD0, 2, 0, false, {" After Touch", " MIDI Channel", nullptr}},
    {"bendout", 0xE0, 3, 1, false, {" Pitch Bend Amount", " MIDI Channel", nullptr}},
};

// The members base, count and order are copied from the table row that info points to; status is
// base plus the channel nibble. m must come first for the shared port methods.
struct t_chanout {
    kiv_midiobject m;
    uint16_t status;
    int16_t second;
    unsigned char base;
    unsigned char count;
    unsigned char order;
    const OutClass *info;
};

kiv_int32 clamp_byte(kiv_atom_long v)
{
    return kiv_int32(std::clamp<kiv_atom_long>(v, 0, 127));
}

// The output port covering an absolute channel (offset = channel - 1 with
// the low four bits cleared).
kiv_midiport *port_for_channel(kiv_int32 channel)
{
    // Channels 1-16 give offset 0, and 17-32 give 16.
    return sysmidi_offsettoport((channel - 1) & ~15, 0);
}

// Keeps channel, status and port in step, so a channel change should go through here and not write
// m.channel directly.
void set_channel(t_chanout *x, kiv_atom_long c)
{
    kiv_int32 max = sysmidi_channelcount(0);
    // The channel is limited to 1 up to the output channel count; it does not wrap.
    if (c < 2)
        c = 1;
    else if (c >= max)
        c = max;
    x->m.channel = midi_clamp16(c);
    // Only the position within a block of 16 goes into the status byte: noteout on channel 18 uses
    // 0x90 + 1 = 0x91. The block itself selects the port below.
    x->status = uint16_t(x->base + ((x->m.channel - 1) % 16 + 16) % 16);
    // A port chosen by id or through a plug stays put; otherwise the channel decides, and a change
    // from 16 to 17 moves to the port at offset 16.
    if (!x->m.portid && !x->m.plug)
        x->m.port = port_for_channel(x->m.channel);
}

void *chanout_make(const MidiClass &c, const MidiArgs &a)
{
    auto *x = static_cast<t_chanout *>(object_alloc(c.cls));
    if (!x)
        return nullptr;
    // As info is read right after the loop, a class using this constructor needs a row of its name
    // in kOutClasss.
    for (const OutClass &s : kOutClasss)
        if (gensym(s.name) == gensym(c.name))
            x->info = &s;
    x->base = x->info->base;
    x->count = x->info->count;
    x->order = x->info->order;
    // Inlets are added from right to left. With a stored byte the channel is inlet 2 and the byte
    // inlet 1; without one the channel is inlet 1, which is why chanout_in1 has two meanings.
    intin(x, x->info->stored ? 2 : 1);
    if (x->info->stored)
        intin(x, 1);
    kiv_int32 channel = a.n1;
    // noteout is the exception: it has a stored velocity, but its first number is the channel.
    // "noteout 2" means channel 2, while "ctlout 7 2" means controller 7 on channel 2.
    if (x->info->stored && x->base != 0x90) {
        // ctlout and polyout: the stored byte first, then the channel
        x->second = int16_t(clamp_byte(a.n1));
        // ctlout without numbers starts at controller 1, polyout without numbers at key 0.
        if (x->base == 0xB0 && a.count == 0)
            x->second = 1;
        channel = a.n2;
    }
    sysmidi_plugcontext_ports(&x->m, a.id, channel, a.letter, a.found, 0);
    // Has to follow the port setup, because it reads the object's channel, port id and plug; base
    // must be set by then too.
    set_channel(x, x->m.channel);
    return x;
}

void *chanout_int(t_chanout *x, kiv_atom_long v)
{
    if (!x->m.enabled)
        return nullptr;
    if (x->m.plug && !x->m.port)
        sysmidi_updateports(&x->m);
    // Programs are counted from 1 here and from 0 in the message: 1 sends 0, 128 sends 127, and 0
    // is clamped to 0 as well.
    if (x->base == 0xC0)
        v -= 1;
    kiv_int32 value = clamp_byte(v);
    // Tried again on output because no port may have covered the channel when it was set.
    if (!x->m.port && !x->m.plug)
        x->m.port = port_for_channel(x->m.channel);
    if (!x->m.port)
        return nullptr;
    // order decides which data byte comes first. For two-byte messages the second data value is
    // passed along too, but count is 2.
    if (x->order)
        midi_write(x->m.port, x->count, x->status, x->second, value);
    else
        midi_write(x->m.port, x->count, x->status, value, x->second);
    return nullptr;
}

void *chanout_float(t_chanout *x, double f)
{
    return chanout_int(x, flow_trunc(f));
}

// The stored byte (velocity, key, controller number): sends nothing.
void *chanout_in1(t_chanout *x, kiv_atom_long v)
{
    // For pgmout, touchout and bendout this inlet is the channel, which is limited and may switch
    // the port.
    if (x->info->stored)
        x->second = int16_t(clamp_byte(v));
    else
        set_channel(x, v);
    return nullptr;
}

void *chanout_in2(t_chanout *x, kiv_atom_long v)
{
    set_channel(x, v);
    return nullptr;
}

void *chanout_assist(t_chanout *x, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    if (s && m == 1 && a >= 0 && a < 3)
        std::snprintf(s, 512, "%s", x->info->inlets[a] ? x->info->inlets[a] : "");
    return nullptr;
}

// ---- midiout ----

struct t_midiout {
    kiv_midiobject m;
};

void *midiout_make(const MidiClass &c, const MidiArgs &a)
{
    auto *x = static_cast<t_midiout *>(object_alloc(c.cls));
    if (x)
        sysmidi_plugcontext_ports(&x->m, a.id, 0, a.letter, a.found, 0);
    return x;
}

// Finds the port for one send. An object with no port argument and no plug uses the port at offset
// 0, looked up each time and not stored, so a later change of ports is noticed.
kiv_midiport *midiout_port(t_midiout *x)
{
    if (x->m.plug && !x->m.port)
        sysmidi_updateports(&x->m);
    if (!x->m.port && !x->m.plug && !x->m.portid)
        return sysmidi_offsettoport(0, 0);
    return x->m.port;
}

void *midiout_int(t_midiout *x, kiv_atom_long n)
{
    if (!x->m.enabled)
        return nullptr;
    // Each number is one byte and only its low eight bits count, so 256 sends 0. Nothing is
    // assembled or checked as a message here.
    if (kiv_midiport *p = midiout_port(x))
        midi_write(p, 1, kiv_int32(n & 0xFF), 0, 0);
    return nullptr;
}

void *midiout_float(t_midiout *x, double f)
{
    return midiout_int(x, flow_trunc(f));
}

void *midiout_list(t_midiout *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x->m.enabled)
        return nullptr;
    // The port is looked up once, so the whole list goes to the same one. Atoms that are not
    // integers are skipped without stopping the rest.
    kiv_midiport *p = midiout_port(x);
    for (kiv_atom_long i = 0; p && i < ac; i++)
        if (av[i].type == KIV_A_LONG)
            midi_write(p, 1, kiv_int32(av[i].w.l & 0xFF), 0, 0);
    return nullptr;
}

void *midiout_info(t_midiout *)
{
    if (sysmidi_hasdrivers())
        sysmidi_postports();
    return nullptr;
}

void *midiout_assist(t_midiout *, void *, kiv_atom_long m, kiv_atom_long, char *s)
{
    if (s && m == 1)
        std::snprintf(s, 512, "%s", " Raw MIDI Messages");
    return nullptr;
}

void chanout_methods(kiv_class *k)
{
    class_addmethod(k, kmeth(chanout_int), "int", KIV_A_LONG, 0);
    class_addmethod(k, kmeth(chanout_float), "float", KIV_A_FLOAT, 0);
    class_addmethod(k, kmeth(chanout_in1), "in1", KIV_A_LONG, 0);
    class_addmethod(k, kmeth(chanout_in2), "in2", KIV_A_LONG, 0);
    class_addmethod(k, kmeth(chanout_assist), "assist", KIV_A_CANT, 0);
}

void midiout_methods(kiv_class *k)
{
    class_addmethod(k, kmeth(midiout_int), "int", KIV_A_LONG, 0);
    class_addmethod(k, kmeth(midiout_float), "float", KIV_A_FLOAT, 0);
    class_addmethod(k, kmeth(midiout_list), "list", KIV_A_GIMME, 0);
    class_addmethod(k, kmeth(midiout_info), "info", 0);
    class_addmethod(k, kmeth(midiout_assist), "assist", KIV_A_CANT, 0);
}

// The names of the chanout_make rows must match kOutClasss, which supplies their message layout.
MidiClass g_classes[] = {
    {"noteout", false, chanout_make, sizeof(t_chanout), chanout_methods, nullptr},
    {"polyout", false, chanout_make, sizeof(t_chanout), chanout_methods, nullptr},
    {"ctlout", false, chanout_make, sizeof(t_chanout), chanout_methods, nullptr},
    {"pgmout", false, chanout_make, sizeof(t_chanout), chanout_methods, nullptr},
    {"touchout", false, chanout_make, sizeof(t_chanout), chanout_methods, nullptr},
    {"bendout", false, chanout_make, sizeof(t_chanout), chanout_methods, nullptr},
    {"midiout", false, midiout_make, sizeof(t_midiout), midiout_methods, nullptr},
};

} // namespace

// Registers the MIDI output classes in "box" (once).
void midiout_objects_initclasses(void)
{
    midi_register_classes(g_classes, sizeof g_classes / sizeof g_classes[0]);
}
