// midiparse and midiformat: raw MIDI bytes to channel messages on separate
// outlets, and numbers on separate inlets to the bytes of channel messages,
// both also in the compact "midievent" form; "hires" chooses how pitch bend
// is expressed.
#include "objects/midi/midi_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_inlet.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_proxy.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

namespace {

// Indexed by the "hires" value: 0, 1 or 2.
const char *const kBendText[3] = {"Pitch Bend (0-127)", "Pitch Bend (-1 to 1)", "Pitch Bend (-8192 to 8191)"};

int hires_index(kiv_atom_long h)
{
    return h >= 0 && h <= 2 ? int(h) : 0;
}

// type and offset must describe the class's own field: midiparse holds hires as a 32-bit integer
// ("long"), midiformat as a char ("char"). A mismatch would write over neighbouring members.
void add_hires(kiv_class *c, kiv_symbol *type, kiv_uint32 offset)
{
    void *a = attr_offset_new("hires", type, 0, nullptr, nullptr, offset);
    // Clips values to 0-2, the three modes the code below distinguishes.
    attr_addfilter_clip(a, 0, 2, 1, 1);
    class_addattr(c, a);
    const struct {
        const char *key, *type, *value;
    } attrs[] = {
        {"default", "symbol", "0"},
        {"basic", "long", "1"},
        {"category", "symbol", "Behavior"},
        {"style", "symbol", "enumindex"},
        {"enumvals", "atom", "\"Off (0-127)\" \"Float (-1 to 1)\" \"14-bit Fixed (-8192 to 8191)\""},
        {"label", "symbol", "\"High-resolution Pitch Bend\""},
        {"introduced", "symbol", "7.2.0"},
    };
    for (const auto &e : attrs)
        class_attr_addattr_parse(c, "hires", e.key, gensym(e.type), 0, e.value);
}

// d2 is a pointer so that a second data byte of 0 can be told from none: null gives a two-number
// message, otherwise three.
void send_event(void *out, kiv_atom_long status, kiv_atom_long d1, const kiv_atom_long *d2)
{
    kiv_atom a[3];
    atom_setlong(&a[0], status);
    atom_setlong(&a[1], d1);
    if (d2)
        atom_setlong(&a[2], *d2);
    outlet_anything(out, gensym("midievent"), d2 ? 3 : 2, a);
}

// ---- midiparse ----

struct t_midiparse {
    // The parser's state between bytes is just the current status and one waiting data byte; the
    // bytes themselves are not buffered.
    kiv_object ob;
    void *out[8];
    kiv_int32 status; // -1 none
    kiv_int32 first;  // -1 none waiting
    kiv_int32 hires;
};

kiv_class *g_parse = nullptr;

void *parse_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    auto *x = static_cast<t_midiparse *>(object_alloc(g_parse));
    if (!x)
        return nullptr;
    // Created from right to left, so that out[0] is the leftmost outlet and the index matches the
    // one in parse_assist.
    for (int i = 7; i >= 0; i--)
        x->out[i] = outlet_new(x, nullptr);
    x->status = -1;
    // Must be -1 and not 0, because 0 is a valid data byte.
    x->first = -1;
    attr_args_process(x, short(std::min<kiv_atom_long>(ac, 32767)), av);
    return x;
}

void send_pair(void *out, kiv_atom_long a, kiv_atom_long b)
{
    kiv_atom l[2];
    atom_setlong(&l[0], a);
    atom_setlong(&l[1], b);
    outlet_list(out, nullptr, 2, l);
}

void *parse_int(t_midiparse *x, kiv_atom_long n)
{
    // A status byte begins a new message and discards a half-read one. Nothing is sent until its
    // data bytes arrive.
    if (n > 127) {
        x->status = kiv_int32(n & 0xFF);
        x->first = -1;
        return nullptr;
    }
    kiv_int32 d = kiv_int32(n & 127);
    // Data is dropped before the first status byte and after a system status (0xF0 and up), so the
    // contents of system exclusive messages produce no output.
    if (x->status < 0x80 || x->status >= 0xF0)
        return nullptr;
    kiv_int32 hi = x->status & 0xF0;
    // The low four bits hold the channel counted from 0, so 0x92 is channel 3.
    kiv_atom_long channel = (x->status & 15) + 1;
    // Program change and channel pressure have a single data byte and are complete at once. The
    // channel goes out before the value, so it is known when the value arrives.
    if (hi == 0xC0 || hi == 0xD0) {
        outlet_int(x->out[6], channel);
        outlet_int(x->out[hi == 0xC0 ? 3 : 4], d);
        send_event(x->out[7], x->status, d, nullptr);
        return nullptr;
    }
    // The other messages need two data bytes; the first waits here for the second.
    if (x->first == -1) {
        x->first = d;
        return nullptr;
    }
    kiv_int32 first = x->first;
    outlet_int(x->out[6], channel);
    switch (hi) {
    // A note-off leaves the note outlet with velocity 0, the same form as a note-on of velocity 0.
    // Its release velocity appears only in the midievent message.
    case 0x80: send_pair(x->out[0], first, 0); break;
    case 0x90: send_pair(x->out[0], first, d); break;
    case 0xA0: send_pair(x->out[1], first, d); break;
    case 0xB0: send_pair(x->out[2], first, d); break;
    default: {
        // The low seven bits come first, then the high seven. Bytes 0 and 64 give 64 * 128 + 0 -
        // 8192 = 0, the centre; 127 and 127 give 8191.
        kiv_int32 v = d * 128 + first - 8192;
        if (x->hires == 2)
            outlet_int(x->out[5], v);
        else if (x->hires == 1)
            outlet_float(x->out[5], v * (1.0 / 8192.0));
        else
            outlet_int(x->out[5], d);
        break;
    }
    }
    kiv_atom_long second = d;
    send_event(x->out[7], x->status, first, &second);
    // Only the data byte is cleared; the status stays for running status. The bytes 144 60 100 62
    // 100 therefore give two notes.
    x->first = -1;
    return nullptr;
}

void *parse_float(t_midiparse *x, double f)
{
    return parse_int(x, flow_trunc(f));
}

// Forgets the status and the waiting byte, so further data is ignored until a new status byte.
void *parse_bang(t_midiparse *x)
{
    x->status = -1;
    x->first = -1;
    return nullptr;
}

void *parse_assist(t_midiparse *x, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    static const char *const outs[8] = {"Note-on and Note-off (list: Pitch, Velocity)",
                                        "Poly Key Pressure (list: Key, Value)",
                                        "Control Change (list: Controller Number, Value)",
                                        "Program Change",
                                        "Aftertouch",
                                        nullptr,
                                        "MIDI Channel",
                                        "midievent Message"};
    if (!s)
        return nullptr;
    const char *t = " MIDI Message Input";
    if (m == 2)
        t = a == 5 ? kBendText[hires_index(x->hires)] : (a >= 0 && a < 8 ? outs[a] : "");
    std::snprintf(s, 512, "%s", t);
    return nullptr;
}

// ---- midiformat ----

enum { kNoteOff, kPoly, kNoteOn, kCtl, kPgm, kTouch, kBend, kStatuses };
// Must keep the order of the enum above, in which poly pressure comes before note-on.
const kiv_uint32 kStatusBase[kStatuses] = {0x80, 0xA0, 0x90, 0xB0, 0xC0, 0xD0, 0xE0};

struct t_midiformat {
    kiv_object ob;
    void *bytes;
    void *event;
    // The status bytes are kept with the current channel already in their low four bits, ready to
    // send.
    kiv_uint32 status[kStatuses];
    char hires;
    void *proxy;
    kiv_int32 inletnum;
};

kiv_class *g_format = nullptr;

// Replaces the channel bits in all the status bytes. Channels wrap instead of being limited: 17
// becomes 1, and 0 becomes 16.
void set_format_channel(t_midiformat *x, kiv_atom_long c)
{
    for (kiv_uint32 &s : x->status)
        s = (s & 0xF0) | kiv_uint32((c - 1) & 15);
}

void *format_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    auto *x = static_cast<t_midiformat *>(object_alloc(g_format));
    if (!x)
        return nullptr;
    // The event outlet is created first and so lies to the right of the byte outlet.
    x->event = outlet_new(x, nullptr);
    x->bytes = outlet_new(x, nullptr);
    // Seven inlets are added from right to left. The sixth, index 5, is a proxy, so its numbers
    // reach the plain "int" and "float" methods and keep their fraction; the others call a method
    // of their own.
    inlet4(x, x, "int", "in7");
    x->proxy = proxy_new(x, 5, &x->inletnum);
    inlet4(x, x, "int", "in5");
    inlet4(x, x, "int", "in4");
    inlet4(x, x, "list", "in3");
    inlet4(x, x, "list", "in2");
    inlet4(x, x, "list", "in1");
    short n = attr_args_offset(short(std::min<kiv_atom_long>(ac, 32767)), av);
    kiv_atom_long channel = n > 0 && av[0].type == KIV_A_LONG ? av[0].w.l : 0;
    for (int i = 0; i < kStatuses; i++)
        x->status[i] = kStatusBase[i];
    // The base values must be in place first, since the channel is merged into them. A missing or
    // zero argument means channel 1.
    set_format_channel(x, channel ? channel : 1);
    attr_args_process(x, short(std::min<kiv_atom_long>(ac, 32767)), av);
    return x;
}

// The proxy belongs to this object and has to be deleted with it.
void format_free(t_midiformat *x)
{
    if (x->proxy)
        proxy_delete(x->proxy);
    x->proxy = nullptr;
}

// The midievent message goes out before the bytes, and the bytes follow in the order they have in
// a MIDI stream. Data is masked to seven bits, not clamped, so 200 is sent as 72.
void send_message(t_midiformat *x, kiv_uint32 status, kiv_atom_long d1, const kiv_atom_long *d2)
{
    kiv_atom_long b2 = d2 ? (*d2 & 127) : 0;
    send_event(x->event, status, d1 & 127, d2 ? &b2 : nullptr);
    outlet_int(x->bytes, status);
    outlet_int(x->bytes, d1 & 127);
    if (d2)
        outlet_int(x->bytes, b2);
}

void *format_in1(t_midiformat *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 2)
        return nullptr;
    kiv_atom_long pitch = atom_getlong(&av[0]), vel = atom_getlong(&av[1]);
    // A third number is a release velocity and counts only when the velocity is 0: "60 0 40" sends
    // 80 3C 28. "60 0" sends a note-on with velocity 0, and in "60 100 40" the 40 is ignored.
    if (ac == 3 && vel == 0 && atom_getlong(&av[2]) > 0) {
        kiv_atom_long release = atom_getlong(&av[2]);
        send_message(x, x->status[kNoteOff], pitch, &release);
    } else {
        send_message(x, x->status[kNoteOn], pitch, &vel);
    }
    return nullptr;
}

void format_pair(t_midiformat *x, int which, kiv_atom_long ac, kiv_atom *av)
{
    // A list with fewer than two numbers sends nothing; extra numbers are ignored.
    if (ac < 2)
        return;
    kiv_atom_long second = atom_getlong(&av[1]);
    send_message(x, x->status[which], atom_getlong(&av[0]), &second);
}

void *format_in2(t_midiformat *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    format_pair(x, kPoly, ac, av);
    return nullptr;
}

void *format_in3(t_midiformat *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    format_pair(x, kCtl, ac, av);
    return nullptr;
}

void *format_in4(t_midiformat *x, kiv_atom_long n)
{
    // The program number is sent as given, without the step from 1-based to 0-based that pgmout
    // makes.
    send_message(x, x->status[kPgm], n, nullptr);
    return nullptr;
}

void *format_in5(t_midiformat *x, kiv_atom_long n)
{
    send_message(x, x->status[kTouch], n, nullptr);
    return nullptr;
}

void *format_in7(t_midiformat *x, kiv_atom_long n)
{
    set_format_channel(x, n);
    return nullptr;
}

// The low seven bits are sent first, the order in which parse_int reads them back.
void send_bend(t_midiformat *x, kiv_atom_long lsb, kiv_atom_long msb)
{
    send_message(x, x->status[kBend], lsb, &msb);
}

void bend_whole(t_midiformat *x, kiv_atom_long n)
{
    if (x->hires == 2) {
        // 0 becomes 8192, sent as 0 and 64; 8191 becomes 16383, sent as 127 and 127.
        kiv_atom_long v = std::clamp<kiv_atom_long>(n, -8192, 8191) + 8192;
        send_bend(x, v & 127, v >> 7);
        return;
    }
    kiv_atom_long msb = std::clamp<kiv_atom_long>(n, 0, 127);
    // The input is the high byte. Above 65 a low byte is added so that the top gets close to full
    // range: 100 sends 72 and 100, 127 sends 126 and 127. 64 sends 0 and 64, the exact centre.
    send_bend(x, msb > 65 ? 2 * msb - 128 : 0, msb);
}

// "hires" 1: -1 to 1 around the centre 8192.
void bend_float(t_midiformat *x, double f)
{
    // NaN would pass through the limits below, and converting it to an integer is undefined, so it
    // is treated as the centre.
    if (std::isnan(f))
        f = 0;
    // The two sides have different factors because there are 8192 steps below the centre but 8191
    // above it: -1 gives 0 and 1 gives 16383.
    double scaled = f < 0 ? std::max(f, -1.0) * 8192.0 : std::min(f, 1.0) * 8191.0;
    // The sum is never negative, so adding 0.5 and cutting off the fraction rounds to the nearest
    // step. 0.5 gives 12288, sent as 0 and 96.
    auto v = kiv_atom_long(scaled + 8192.0 + 0.5);
    send_bend(x, v & 127, (v >> 7) & 127);
}

// Only numbers arriving at the pitch bend inlet count.
void *format_int(t_midiformat *x, kiv_atom_long n)
{
    if (proxy_getinlet(x) != 5)
        return nullptr;
    // In float mode whole numbers are on the -1 to 1 scale as well, so 1 is full bend up and
    // anything larger is limited to it.
    if (x->hires == 1)
        bend_float(x, double(n));
    else
        bend_whole(x, n);
    return nullptr;
}

void *format_float(t_midiformat *x, double f)
{
    if (proxy_getinlet(x) != 5)
        return nullptr;
    // Outside float mode the fraction is dropped before the range is applied.
    if (x->hires == 1)
        bend_float(x, f);
    else
        bend_whole(x, flow_trunc(f));
    return nullptr;
}

void *format_assist(t_midiformat *x, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    static const char *const ins[7] = {" Note-on or Note-off (list: Pitch, Velocity)",
                                       " Poly Key Pressure (list: Key, Value)",
                                       " Control Change (list: Controller Number, Value)",
                                       " Program Change",
                                       " After Touch",
                                       nullptr,
                                       " Set MIDI Channel"};
    if (!s)
        return nullptr;
    const char *t = "";
    if (m == 2)
        t = a == 0 ? " MIDI Message Output" : "midievent Message Output";
    else if (a == 5)
        t = kBendText[hires_index(x->hires)];
    else if (a >= 0 && a < 7)
        t = ins[a];
    std::snprintf(s, 512, "%s", t);
    return nullptr;
}

void *format_inletinfo(t_midiformat *, void *, kiv_atom_long index, char *type)
{
    // Marks the channel inlet, index 6, the one inlet that sends nothing when it receives a
    // number.
    if (type && index == 6)
        *type = 1;
    return nullptr;
}

} // namespace

// Registers midiparse in "box" (once).
void midiparse_initclass(void)
{
    if (g_parse)
        return;
    kiv_class *c = class_new("midiparse", kmeth(parse_new), nullptr, sizeof(t_midiparse), nullptr, KIV_A_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, kmeth(parse_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(parse_float), "float", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(parse_bang), "bang", 0);
    class_addmethod(c, kmeth(parse_assist), "assist", KIV_A_CANT, 0);
    add_hires(c, gensym("long"), kiv_uint32(offsetof(t_midiparse, hires)));
    // Set before the class is registered, because parse_new allocates from it. When class_new
    // fails it stays null, and a later call tries again.
    g_parse = c;
    class_register(gensym("box"), c);
}

// Registers midiformat in "box" (once).
void midiformat_initclass(void)
{
    if (g_format)
        return;
    kiv_class *c = class_new("midiformat", kmeth(format_new), kmeth(format_free), sizeof(t_midiformat), nullptr,
                             KIV_A_GIMME, 0);
    if (!c)
        return;
    // Turns off the default inlet, since format_new creates all seven itself.
    c->c_noinlet = 1;
    class_addmethod(c, kmeth(format_in1), "in1", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(format_in2), "in2", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(format_in3), "in3", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(format_in4), "in4", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(format_in5), "in5", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(format_in7), "in7", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(format_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(format_float), "float", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(format_assist), "assist", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(format_inletinfo), "inletinfo", KIV_A_CANT, 0);
    add_hires(c, gensym("char"), kiv_uint32(offsetof(t_midiformat, hires)));
    g_format = c;
    class_register(gensym("box"), c);
}
