// The shared constructor and methods of the MIDI port object classes: the
// port argument and numbers, and the messages every one of them answers.
#include "objects/midi/midi_object.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

// True for a symbol such as "#1": a hash sign followed by a digit. The cast matters because
// isdigit is undefined for negative char values.
bool is_placeholder(const kiv_atom &a)
{
    return a.type == KIV_A_SYM && a.w.s && a.w.s->name[0] == '#' &&
           std::isdigit(static_cast<unsigned char>(a.w.s->name[1]));
}

// Valid only while each class registered here keeps kiv_midiobject as its first member.
kiv_midiobject *mo(void *x)
{
    return static_cast<kiv_midiobject *>(x);
}

void *m_port(void *x, kiv_symbol *name)
{
    sysmidi_objectport(mo(x), name);
    return nullptr;
}

// The message name itself is taken as the port name, so "b" acts like "port b"; its arguments are
// ignored.
void *m_anything(void *x, kiv_symbol *s, kiv_atom_long, kiv_atom *)
{
    sysmidi_objectport(mo(x), s);
    return nullptr;
}

void *m_enable(void *x, kiv_atom_long on)
{
    sysmidi_objectenable(mo(x), on);
    return nullptr;
}

void *m_dblclick(void *x)
{
    sysmidi_objectdblclick(mo(x));
    return nullptr;
}

void *m_portupdate(void *x, kiv_midiport *p)
{
    sysmidi_objectportchanged(mo(x), p);
    return nullptr;
}

} // namespace

int16_t midi_clamp16(kiv_atom_long v)
{
    return int16_t(std::clamp<kiv_atom_long>(v, -32768, 32767));
}

void *sysmidi_newobject(MidiClass &c, kiv_atom_long ac, kiv_atom *av)
{
    // n counts the arguments before the first attribute. The cap keeps the count within the short
    // that the attribute functions are given.
    short n = attr_args_offset(short(std::min<kiv_atom_long>(ac, 32767)), av);
    MidiArgs a;
    kiv_symbol *portsym = nullptr;
    short i = 0;
    if (n > 0 && av[0].type == KIV_A_SYM) {
        if (!is_placeholder(av[0])) {
            portsym = av[0].w.s;
            a.hasport = true;
            // With three or more arguments a leading placeholder stands for the port: "#1 #2 #3"
            // gives a port and two numbers. In "#1 #2" both are numbers, each read as 1.
            i = 1;
        } else if (n >= 3) {
            a.hasport = true; // an abstraction's argument: no particular port
            i = 1;
        }
    }
    kiv_int32 numbers[2] = {0, 0};
    for (; i < n; i++) {
        kiv_int32 v;
        if (av[i].type == KIV_A_LONG)
            v = kiv_int32(std::clamp<kiv_atom_long>(av[i].w.l, INT32_MIN, INT32_MAX));
        else if (is_placeholder(av[i]))
            v = 1;
        else {
            object_error(gensym("#B")->thing, "%s: bad argument", c.name);
            return nullptr;
        }
        // Numbers after the second are still checked for type but then dropped.
        if (a.count < 2)
            numbers[a.count++] = v;
    }
    a.n1 = numbers[0];
    a.n2 = numbers[1];
    int16_t letter = 0;
    if (portsym) {
        // An unknown port name does not fail: the id and letter become 0, while hasport stays
        // true.
        a.id = sysmidi_nametoid(portsym, c.isinput, &letter, &a.found);
        if (!a.found)
            a.id = 0;
    }
    a.letter = a.found ? letter : 0;
    const char *t = portsym ? portsym->name : "";
    // A single lowercase letter gives its place in the alphabet, so "c" is 3; a longer name gives
    // 0.
    kiv_ptr_int typed = (t[0] >= 'a' && t[0] <= 'z' && !t[1]) ? t[0] - 'a' + 1 : 0;
    kiv_symbol *savedname = gensym("##sysmidi_savedportname##");
    kiv_symbol *savedabbrev = gensym("##sysmidi_savedportabbrev##");
    kiv_object *oldname = savedname->thing, *oldabbrev = savedabbrev->thing;
    // These two slots carry a symbol and a small integer disguised as object pointers. They are
    // valid only during the make call, and the earlier values are put back so that nested
    // construction works.
    savedname->thing = reinterpret_cast<kiv_object *>(portsym);
    savedabbrev->thing = reinterpret_cast<kiv_object *>(typed);
    void *x = c.make(c, a);
    savedname->thing = oldname;
    savedabbrev->thing = oldabbrev;
    // Attributes are applied last, so they act on a fully built object and override what the
    // constructor set.
    if (x && n < ac)
        attr_args_process(x, short(std::min<kiv_atom_long>(ac, 32767)), av);
    return x;
}

namespace {

std::vector<MidiClass *> &registered()
{
    // Allocated once and never deleted, so the list remains usable during program exit.
    static auto *v = new std::vector<MidiClass *>;
    return *v;
}

// One constructor serves all the classes: the name it is called with selects the table entry.
void *midi_new(kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    for (MidiClass *c : registered())
        if (c->cls && c->cls->c_sym == s)
            return sysmidi_newobject(*c, ac, av);
    return nullptr;
}

void midi_free(void *x)
{
    sysmidi_objectfree(static_cast<kiv_midiobject *>(x));
}

} // namespace

void midi_register_classes(MidiClass *table, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        MidiClass &c = table[i];
        // A filled cls marks an entry as registered. An entry whose class_new failed keeps it null
        // and is tried again on the next call.
        if (c.cls)
            continue;
        kiv_class *k = class_new(c.name, kmeth(midi_new), kmeth(midi_free), c.size, nullptr, KIV_A_GIMME, 0);
        if (!k)
            continue;
        class_addmethod(k, kmeth(m_port), "port", KIV_A_SYM, 0);
        class_addmethod(k, kmeth(m_anything), "anything", KIV_A_GIMME, 0);
        class_addmethod(k, kmeth(m_enable), "enable", KIV_A_LONG, 0);
        class_addmethod(k, kmeth(m_dblclick), "dblclick", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(m_portupdate), c.isinput ? "inportupdate" : "outportupdate", KIV_A_CANT, 0);
        // The update and deletion notices go to the same handler, which receives the port
        // concerned.
        class_addmethod(k, kmeth(m_portupdate), c.isinput ? "inportdeleted" : "outportdeleted", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(stdinletinfo), "inletinfo", KIV_A_CANT, 0);
        sysmidi_class_addportattrs(k);
        c.methods(k);
        // Set before class_register, since midi_new finds entries through cls.
        c.cls = k;
        registered().push_back(&c);
        class_register(gensym("box"), k);
    }
}

MidiDelivery::MidiDelivery(void *x)
{
    eventcontext_begin(KIV_EVENTCONTEXT_MIDI, 0, 0, x);
}

MidiDelivery::~MidiDelivery()
{
    eventcontext_end();
}

void midi_write(kiv_midiport *p, kiv_int32 count, kiv_int32 b1, kiv_int32 b2, kiv_int32 b3)
{
    // A null port, a port without a driver and a driver without a write function are all ignored,
    // so callers need not test for them.
    kiv_mididriver *d = p ? p->driver : nullptr;
    if (d && d->write)
        d->write(d, p, count, b1, b2, b3);
}
