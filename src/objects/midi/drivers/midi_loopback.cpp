// The loopback MIDI driver: what goes out of one of its output ports comes
// back in at its input port of the same name, stamped with the reader's
// time. It publishes the pair "Loopback 1" and makes and deletes further
// ports on request; its own setting, "thru", is saved as a "#MD" line.
#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_midi.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "midi_driver.h"

namespace {

// Output written to a port is matched by name to an input port and queued there, so two ports
// sharing a name form a loop. ext_main registers a class whose objects begin with the driver
// record; "mididriverinfo" puts loop_write in that record, "setup" publishes the first pair, and
// later messages add ports or change thru. The thru field links the settings methods to
// loop_write, which tests it on each call.
struct t_loopback {
    kiv_mididriver d;
    kiv_int32 thru; // 0: output goes nowhere
};

kiv_class *s_class = nullptr;

const kiv_int32 kPortFlags = KIV_MIDIPORT_ENABLED | KIV_MIDIPORT_SAVED;

void loop_write(kiv_mididriver *d, kiv_midiport *p, kiv_int32 count, kiv_int32 b1, kiv_int32 b2, kiv_int32 b3)
{
    // The driver record is the first member of t_loopback, so a pointer to it is also a pointer to
    // the whole object.
    auto *x = reinterpret_cast<t_loopback *>(d);
    if (!x->thru || !p || count < 1 || count > 3)
        return;
    kiv_midiport *in = sysmidi_nametoport(p->name, 1);
    // The name may belong to another driver's input port, or to no input at all; in both cases the
    // bytes are dropped.
    if (!in || in->driver != d)
        return;
    const unsigned char bytes[3] = {static_cast<unsigned char>(b1), static_cast<unsigned char>(b2),
                                    static_cast<unsigned char>(b3)};
    sysmidi_enqbigpacket(in, bytes, 0.0, count, 1);
}

void *loop_new()
{
    auto *x = static_cast<t_loopback *>(object_alloc(s_class));
    if (x)
        x->thru = 1;
    return x;
}

void *loop_info(t_loopback *x)
{
    driver_announce(&x->d, "midi_loopback", loop_write);
    return nullptr;
}

// Both ports must carry the same name, because loop_write finds the input through the output's
// name.
void make_pair(t_loopback *x, kiv_symbol *name, kiv_int32 flags)
{
    sysmidi_createport(sysmidi_uniqueid(), 0, name, &x->d, 1, flags);
    sysmidi_createport(sysmidi_uniqueid(), 0, name, &x->d, 0, flags);
}

void *loop_setup(t_loopback *x, void *)
{
    make_pair(x, gensym("Loopback 1"), kPortFlags);
    return nullptr;
}

// "createinport"/"createoutport" name [driver]: a dynamic port.
void create(t_loopback *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || av[0].type != KIV_A_SYM)
        return;
    // One handler serves both messages, so the selector picks the direction: "createinport" gives
    // 1, "createoutport" gives 0.
    kiv_int32 isinput = s == gensym("createinport") ? 1 : 0;
    sysmidi_createport(sysmidi_uniqueid(), 0, av[0].w.s, &x->d, isinput, kPortFlags | KIV_MIDIPORT_DYNAMIC);
}

void *loop_createport(t_loopback *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    create(x, s, ac, av);
    return nullptr;
}

// Only ports made on request may be deleted.
void *loop_deleteport(t_loopback *, kiv_midiport *p, kiv_atom_long, kiv_atom_long *agreed)
{
    // A null port, or one made by make_pair without the dynamic flag, is answered with 0.
    if (agreed)
        *agreed = p && p->dynamic ? 1 : 0;
    return nullptr;
}

void *loop_saveprefs(t_loopback *x, kiv_symbol *md, kiv_binbuf *b)
{
    binbuf_vinsert(b, "ssl", md, gensym("thru"), kiv_int32(x->thru));
    return nullptr;
}

void *loop_thru(t_loopback *x, kiv_atom_long on)
{
    // Any nonzero number becomes 1, so "thru 5" is kept and saved as 1.
    x->thru = on != 0;
    return nullptr;
}

void *loop_nothing(t_loopback *)
{
    return nullptr;
}

void *loop_portenable(t_loopback *, kiv_midiport *, kiv_atom_long)
{
    return nullptr;
}

} // namespace

extern "C" KIV_EXT_EXPORT void ext_main(void *)
{
    // A repeated call stops here and the class is registered once.
    if (s_class)
        return;
    kiv_class *c = class_new("midi_loopback", driver_method(loop_new), nullptr, sizeof(t_loopback), nullptr, 0);
    class_addmethod(c, driver_method(loop_info), "mididriverinfo", KIV_A_CANT, 0);
    class_addmethod(c, driver_method(loop_setup), "setup", KIV_A_CANT, 0);
    class_addmethod(c, driver_method(loop_nothing), "openports", KIV_A_CANT, 0);
    class_addmethod(c, driver_method(loop_nothing), "stop", KIV_A_CANT, 0);
    class_addmethod(c, driver_method(loop_portenable), "portenable", KIV_A_CANT, 0);
    class_addmethod(c, driver_method(loop_createport), "createinport", KIV_A_GIMME, 0);
    class_addmethod(c, driver_method(loop_createport), "createoutport", KIV_A_GIMME, 0);
    class_addmethod(c, driver_method(loop_deleteport), "deleteinport", KIV_A_CANT, 0);
    class_addmethod(c, driver_method(loop_deleteport), "deleteoutport", KIV_A_CANT, 0);
    class_addmethod(c, driver_method(loop_saveprefs), "saveprefs", KIV_A_CANT, 0);
    class_addmethod(c, driver_method(loop_thru), "thru", KIV_A_LONG, 0);
    class_register(gensym("nobox"), c);
    s_class = c;
}
