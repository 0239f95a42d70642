// The MIDI input objects: notein, polyin, ctlin, pgmin, touchin and bendin
// (channel messages, by port and channel), and midiin, sysexin and rtin
// (raw bytes of their port).
#include "objects/midi/midi_object.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"

#include <cstdint>
#include <cstdio>

namespace {

// ---- channel-message inputs ----

enum class Chan { Note, Poly, Ctl, Pgm, Touch, Bend };

// The shared port methods cast the object pointer straight to kiv_midiobject, so m has to stay the
// first member.
struct t_chanin {
    kiv_midiobject m;
    void *out1;
    void *out2;     // null for the one-value kinds and a fixed filter
    void *chanout;  // null when the channel is fixed
    char swap;      // the second outlet gets the first data byte
    kiv_int32 filter; // -1: any controller or key
    Chan kind;
};

struct ChanClass {
    const char *name;
    Chan kind;
    const char *out1, *out2;
};

// info_of() uses the kind as an index here, so the rows must keep the order of the Chan
// enumerators.
const ChanClass kChanClasss[] = {
    {"notein", Chan::Note, " Pitch", " Velocity"},
    {"polyin", Chan::Poly, " Key Pressure", " Key Number"},
    {"ctlin", Chan::Ctl, " Controller Value", " Controller Number"},
    {"pgmin", Chan::Pgm, " Program Change", nullptr},
    {"touchin", Chan::Touch, " After Touch", nullptr},
    {"bendin", Chan::Bend, " Pitch Bend Amount", nullptr},
};

const char *kPortInlet = " port Message Sets MIDI Input Port/Device";

const ChanClass &info_of(const t_chanin *x)
{
    return kChanClasss[int(x->kind)];
}

bool two_values(Chan k)
{
    return k == Chan::Note || k == Chan::Poly || k == Chan::Ctl;
}

// Filter of ctlin and polyin: 128 means 0; nothing given or a number outside
// 0-127 means any.
kiv_int32 filter_of(kiv_atom_long n, bool given)
{
    // For example 7 stays 7, 128 becomes 0, and 200 or -5 becomes -1.
    if (!given)
        return -1;
    if (n == 128)
        return 0;
    return n >= 0 && n <= 127 ? kiv_int32(n) : -1;
}

// Builds an object whose outlets depend on its arguments. Outlets that are not created must read
// as null later, which relies on object_alloc returning cleared memory.
void *chanin_make(const MidiClass &c, const MidiArgs &a)
{
    auto *x = static_cast<t_chanin *>(object_alloc(c.cls));
    if (!x)
        return nullptr;
    const ChanClass *info = nullptr;
    // info is used without a null test, so a class built by this constructor needs a row of the
    // same name in kChanClasss.
    for (const ChanClass &s : kChanClasss)
        if (gensym(s.name) == gensym(c.name))
            info = &s;
    x->kind = info->kind;
    x->filter = -1;
    kiv_int32 channel = a.count >= 1 ? a.n1 : 0;
    bool channelgiven = a.count >= 1;
    // ctlin, and polyin without a port argument, read a filter and then a channel: "ctlin 7 2"
    // passes controller 7 on channel 2. With a port argument polyin reads only a channel, so
    // "polyin a 3" listens to channel 3 with no filter.
    if (x->kind == Chan::Ctl || (x->kind == Chan::Poly && !a.hasport)) {
        x->swap = 1;
        x->filter = filter_of(a.n1, a.count >= 1);
        channel = a.n2;
        channelgiven = a.count >= 2;
    } else if (x->kind == Chan::Poly) {
        x->swap = 1;
    }
    kiv_int32 max = sysmidi_channelcount(1);
    // A channel outside 1 to the channel count is treated like none given, and the object then
    // reports the channel on an outlet of its own.
    bool fixed = channelgiven && channel >= 1 && channel <= max;
    // Outlets are created from right to left: channel, second value, then the main value, which
    // ends up leftmost.
    if (!fixed)
        x->chanout = intout(x);
    if (two_values(x->kind) && x->filter == -1)
        x->out2 = intout(x);
    x->out1 = intout(x);
    sysmidi_plugcontext_ports(&x->m, a.id, channel, a.letter, a.found, 1);
    return x;
}

// The channel test of an object without a channel outlet.
bool channel_matches(const t_chanin *x, kiv_atom_long ch)
{
    // With a port, ch is already relative to it, so the object's channel is folded into 1-16 as
    // well: 18 becomes (17 % 16) + 1 = 2. Adding 16 before the second modulo keeps the result
    // positive when the channel is 0 or less.
    if (x->m.port)
        return ch == ((x->m.channel - 1) % 16 + 16) % 16 + 1;
    return ch == x->m.channel;
}

void *chanin_input(t_chanin *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x->m.enabled)
        return nullptr;
    // A plug object can still be without its port when input arrives, so the lookup is repeated
    // before the port is compared.
    if (x->m.plug && !x->m.port)
        sysmidi_updateports(&x->m);
    bool two = two_values(x->kind);
    // The atoms are the port object, one or two data values and, last, the channel, which makes
    // three or four in all.
    if (ac < (two ? 4 : 3) || av[0].type != KIV_A_OBJ)
        return nullptr;
    auto *port = reinterpret_cast<kiv_midiport *>(av[0].w.o);
    kiv_atom_long ch = atom_getlong(&av[ac - 1]);
    if (x->m.port) {
        if (port != x->m.port)
            return nullptr;
        // From here the channel is relative to the port: with an offset of 16, channel 18 becomes
        // 2. Without a port it stays absolute.
        ch -= x->m.port->offset;
    }
    // The event context opened here closes on each return below, so it spans all the outlet calls.
    MidiDelivery d(x);
    kiv_atom_long first = atom_getlong(&av[1]);
    if (!two) {
        if (x->chanout)
            outlet_int(x->chanout, ch);
        else if (!channel_matches(x, ch))
            return nullptr;
        // Program numbers go out counted from 1, so data byte 0 is sent as 1.
        outlet_int(x->out1, x->kind == Chan::Pgm ? first + 1 : first);
        return nullptr;
    }
    kiv_atom_long second = atom_getlong(&av[2]);
    // The filter is compared with the first data byte, before anything is sent, so a rejected
    // message leaves no trace on the channel outlet.
    if (x->filter != -1 && first != x->filter)
        return nullptr;
    if (x->chanout)
        outlet_int(x->chanout, ch);
    else if (!channel_matches(x, ch))
        return nullptr;
    // The outlets stay as they were made while "set" can change the filter. A ctlin made with a
    // filter and later set to any has no second outlet and sends just the value; one made without
    // a filter keeps that outlet, but it is silent while a filter is set.
    if (x->filter != -1 || !x->out2) {
        outlet_int(x->out1, x->swap || x->filter != -1 ? second : first);
        return nullptr;
    }
    // The right outlet fires before the left. Note 60 with velocity 100 sends 100, then 60;
    // controller 7 with value 100 sends 7, then 100.
    outlet_int(x->out2, x->swap ? first : second);
    outlet_int(x->out1, x->swap ? second : first);
    return nullptr;
}

void *chanin_set(t_chanin *x, kiv_atom_long n)
{
    if (x->kind == Chan::Ctl)
        x->filter = filter_of(n, true);
    return nullptr;
}

void *chanin_assist(t_chanin *x, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    if (!s)
        return nullptr;
    const char *text = kPortInlet;
    if (m == 2) {
        void *o = outlet_nth(x, a);
        // The outlet is recognised by its pointer, because its index depends on which outlets this
        // object was given.
        text = o == x->chanout ? " MIDI Channel" : o == x->out2 ? info_of(x).out2 : info_of(x).out1;
    }
    std::snprintf(s, 512, "%s", text ? text : "");
    return nullptr;
}

// ---- raw inputs ----

struct t_rawin {
    kiv_midiobject m;
    void *out;
};

const char *raw_outlet(kiv_symbol *c)
{
    if (c == gensym("midiin"))
        return " Raw MIDI Messages";
    if (c == gensym("sysexin"))
        return " System-Exclusive Messages";
    return " Incoming MIDI Clock Messages";
}

void *rawin_make(const MidiClass &c, const MidiArgs &a)
{
    auto *x = static_cast<t_rawin *>(object_alloc(c.cls));
    if (!x)
        return nullptr;
    x->out = intout(x);
    sysmidi_plugcontext_ports(&x->m, a.id, 0, a.letter, a.found, 1);
    // midiin n without a port: the port with offset 16 n
    kiv_atom_long offset = 16 * kiv_atom_long(a.n1);
    // "midiin 2" looks for the port at offset 32. A negative number, or one above 2047 (16 * 2048
    // is past INT16_MAX), leaves the port unset.
    if (gensym(c.name) == gensym("midiin") && !x->m.port && !x->m.plug && offset >= 0 && offset <= INT16_MAX)
        x->m.port = sysmidi_offsettoport(kiv_int32(offset), 1);
    return x;
}

void *rawin_input(t_rawin *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x->m.enabled)
        return nullptr;
    if (x->m.plug && !x->m.port)
        sysmidi_updateports(&x->m);
    // The atoms are the port object, a pointer to the bytes and their count.
    if (ac < 3 || av[0].type != KIV_A_OBJ || av[1].type != KIV_A_OBJ || av[2].type != KIV_A_LONG)
        return nullptr;
    // Unlike the channel objects, a raw input without a port receives nothing.
    if (!x->m.port || reinterpret_cast<kiv_midiport *>(av[0].w.o) != x->m.port)
        return nullptr;
    const auto *bytes = reinterpret_cast<const unsigned char *>(av[1].w.o);
    kiv_atom_long n = av[2].w.l; // the whole length: system exclusive may pass 65535 bytes
    if (!bytes || n <= 0)
        return nullptr;
    MidiDelivery d(x);
    // The bytes are unsigned, so each goes out as a number from 0 to 255.
    for (kiv_atom_long i = 0; i < n; i++)
        outlet_int(x->out, bytes[i]);
    return nullptr;
}

void *rawin_assist(t_rawin *x, void *, kiv_atom_long m, kiv_atom_long, char *s)
{
    if (s)
        std::snprintf(s, 512, "%s", m == 2 ? raw_outlet(object_classname(x)) : kPortInlet);
    return nullptr;
}

void chanin_methods(kiv_class *k)
{
    class_addmethod(k, kmeth(chanin_input), "input", KIV_A_GIMME, 0);
    class_addmethod(k, kmeth(chanin_assist), "assist", KIV_A_CANT, 0);
    if (k->c_sym == gensym("ctlin"))
        class_addmethod(k, kmeth(chanin_set), "set", KIV_A_LONG, 0);
}

void rawin_methods(kiv_class *k)
{
    class_addmethod(k, kmeth(rawin_input), "input", KIV_A_GIMME, 0);
    class_addmethod(k, kmeth(rawin_assist), "assist", KIV_A_CANT, 0);
}

MidiClass g_classes[] = {
    {"notein", true, chanin_make, sizeof(t_chanin), chanin_methods, nullptr},
    {"polyin", true, chanin_make, sizeof(t_chanin), chanin_methods, nullptr},
    {"ctlin", true, chanin_make, sizeof(t_chanin), chanin_methods, nullptr},
    {"pgmin", true, chanin_make, sizeof(t_chanin), chanin_methods, nullptr},
    {"touchin", true, chanin_make, sizeof(t_chanin), chanin_methods, nullptr},
    {"bendin", true, chanin_make, sizeof(t_chanin), chanin_methods, nullptr},
    {"midiin", true, rawin_make, sizeof(t_rawin), rawin_methods, nullptr},
    {"sysexin", true, rawin_make, sizeof(t_rawin), rawin_methods, nullptr},
    {"rtin", true, rawin_make, sizeof(t_rawin), rawin_methods, nullptr},
};

} // namespace

// Registers the MIDI input classes in "box" (once), with the relays they join.
void midiin_objects_initclasses(void)
{
    midi_through_init();
    midi_register_classes(g_classes, sizeof g_classes / sizeof g_classes[0]);
}
