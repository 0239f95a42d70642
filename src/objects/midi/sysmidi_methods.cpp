// The messages of the sysmidi object: port settings by index and by name,
// dynamic ports, messages to the drivers, port information, the automatic
// set-up, and the direct calls of the set-up code.
#include "objects/midi/midi_private.h"
#include "objects/midi/midi_seams.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"

#include <algorithm>
#include <vector>

namespace {

// 1 for "innum", 0 for "outnum", -1 for anything else.
int direction(const kiv_atom &a)
{
    if (a.type != KIV_A_SYM)
        return -1;
    if (a.w.s == gensym("innum"))
        return 1;
    if (a.w.s == gensym("outnum"))
        return 0;
    return -1;
}

bool is_number(const kiv_atom &a)
{
    return a.type == KIV_A_LONG || a.type == KIV_A_FLOAT;
}

int16_t clamp16(kiv_atom_long v)
{
    // Saturates rather than wraps: 40000 becomes 32767, where a bare cast would give -25536.
    // Abbreviations and offsets both go through here before they are stored in a port.
    return int16_t(std::clamp<kiv_atom_long>(v, -32768, 32767));
}

bool have_drivers()
{
    return sysmidi_hasdrivers() != 0;
}

// The port named by atom a (index or name) in the direction; null when absent.
kiv_midiport *port_of(const kiv_atom &a, int isinput, bool byname)
{
    // An atom of the wrong kind (a number where a name is wanted, or a symbol where an index is)
    // gives null, just like an absent port, so callers need only the one test.
    if (byname)
        return a.type == KIV_A_SYM ? sysmidi_nametoport(a.w.s, isinput) : nullptr;
    return is_number(a) ? sysmidi_indextoport(kiv_int32(atom_getlong(&a)), isinput) : nullptr;
}

void set_abbrev(kiv_midiport *p, int isinput, kiv_atom_long letter)
{
    int16_t l = clamp16(letter);
    // The test uses the clamped value, so 40000 and 32767 compete for the same abbreviation.
    // Inputs and outputs are checked apart, so one of each may share a value. Zero skips the test,
    // and several ports may hold it at once.
    if (l != 0 && sysmidi_abbrevtoport(l, isinput))
        return; // already taken (the same port included)
    p->abbrev = l;
    sysmidi_notifyobjects(p, isinput, 0);
}

// Bits that the message table combines into the last argument of setting: "portabbrev" passes 3
// (by name, abbreviation), "offset" passes 0 (by index, offset).
enum { kByName = 1, kAbbrev = 2 };

// "abbrev"/"offset" (by index) and "portabbrev"/"portoffset" (by name).
void setting(kiv_sysmidi *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, int how)
{
    const bool byname = how & kByName, abbrev = how & kAbbrev;
    // The atoms are direction, port and value. The count is tested before av[2] is read, and a bad
    // message is dropped without a post.
    if (!have_drivers() || ac < 3 || !is_number(av[2]))
        return;
    int isinput = direction(av[0]);
    if (isinput < 0)
        return;
    kiv_midiport *p = port_of(av[1], isinput, byname);
    if (!p)
        return;
    if (abbrev) {
        set_abbrev(p, isinput, atom_getlong(&av[2]));
    } else {
        // Unlike an abbreviation, an offset need not be unique, so it is stored with no search of
        // the other ports.
        p->offset = clamp16(atom_getlong(&av[2]));
        sysmidi_notifyobjects(p, isinput, 0);
    }
}

// "portenable" and "mappingenable": port name, on/off, optional 0 (input) or 1 (output).
void named_switch(kiv_sysmidi *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, int mapping)
{
    if (!have_drivers() || ac < 2 || av[0].type != KIV_A_SYM || !is_number(av[1]))
        return;
    // The sense is reversed here: the message's 1 means output, while isinput is 1 for input. A
    // third atom of 1 gives isinput 0; a missing atom, a symbol or another number such as 0 or 2
    // gives 1.
    int isinput = (ac >= 3 && is_number(av[2]) && atom_getlong(&av[2]) == 1) ? 0 : 1;
    kiv_midiport *p = sysmidi_nametoport(av[0].w.s, isinput);
    if (!p)
        return;
    bool on = atom_getlong(&av[1]) != 0;
    // Mapping is a plain field of the port, but enabling has to go through sysmidi_setportenable.
    // Either way the notice below is sent, even when the value has not changed.
    if (mapping)
        p->mapping = on ? 1 : 0;
    else
        sysmidi_setportenable(p, on);
    sysmidi_notifyobjects(p, isinput, 0);
}

// "enable"/"outenable": index, on/off; no notice.
void index_enable(kiv_sysmidi *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, int isinput)
{
    if (!have_drivers() || ac < 2 || !is_number(av[0]) || !is_number(av[1]))
        return;
    if (kiv_midiport *p = port_of(av[0], isinput, false))
        sysmidi_setportenable(p, atom_getlong(&av[1]) != 0);
}

// The port name argument of the dynamic-port messages; posts and gives null on an error.
kiv_symbol *port_name_arg(kiv_symbol *s, kiv_atom_long ac, const kiv_atom *av)
{
    if (ac <= 0) {
        error("sysmidi: %s: missing arguments", s->name);
        return nullptr;
    }
    if (av[0].type != KIV_A_SYM) {
        error("sysmidi: %s: bad arguments", s->name);
        return nullptr;
    }
    return av[0].w.s;
}

// Makes no port itself: it checks the name, finds the driver and hands it the message. The driver
// must therefore have a method under the same selector, "createinport" or "createoutport".
void create_port(kiv_sysmidi *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av, int isinput)
{
    kiv_symbol *name = port_name_arg(s, ac, av);
    if (!name)
        return;
    // The search covers one direction, so an input and an output may carry the same name.
    if (sysmidi_nametoport(name, isinput)) {
        if (!x->reading) // a settings file re-creating a port that exists: quietly skipped
            error("sysmidi: %s: port %s already exists", s->name, name->name);
        return;
    }
    // The driver name is optional. A second atom that is not a symbol is not an error: it selects
    // the default driver too.
    kiv_symbol *dname = (ac >= 2 && av[1].type == KIV_A_SYM) ? av[1].w.s : gensym("midi_mme");
    kiv_mididriver *d = sysmidi_finddriver(dname);
    if (!d) {
        error("sysmidi: %s: no driver %s", s->name, dname->name);
        return;
    }
    if (!zgetfn(d, s)) {
        error("sysmidi: %s: %s does not support dynamic port creation", s->name, dname->name);
        return;
    }
    // The driver gets the atoms unchanged, its own name included when that was given.
    typedmess(d, s, ac, av);
}

// An old settings line "createport innum|outnum name": that port, made by the
// driver whose file is being read.
void *m_createport(kiv_sysmidi *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    auto *d = reinterpret_cast<kiv_mididriver *>(gensym("#MD")->thing);
    // With fewer than two atoms the direction becomes -1, so the next test stops before it reads
    // av[1].
    int isinput = ac >= 2 ? direction(av[0]) : -1;
    if (isinput < 0 || av[1].type != KIV_A_SYM) {
        error("sysmidi: %s: bad arguments", s->name);
        return nullptr;
    }
    // The order matters: the bound object is checked for null and validity before its name field
    // is read.
    if (!d || object_isnogood(d) || !d->name) {
        error("sysmidi: %s: no driver", s->name);
        return nullptr;
    }
    // Turns the old form into the new one: "createport innum A" becomes "createinport" with the
    // atoms A and the driver's name. The direction moves into the selector, because create_port
    // looks up the driver's method by it.
    kiv_atom a[2];
    a[0] = av[1];
    atom_setsym(&a[1], d->name);
    create_port(x, gensym(isinput ? "createinport" : "createoutport"), 2, a, isinput);
    return nullptr;
}

// Deletion needs the driver's consent. A port without a driver, or whose driver lacks a method for
// this selector, stays in place and an error is posted.
void delete_port(kiv_sysmidi *, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av, int isinput)
{
    kiv_symbol *name = port_name_arg(s, ac, av);
    if (!name)
        return;
    kiv_midiport *p = sysmidi_nametoport(name, isinput);
    if (!p) {
        error("sysmidi: %s: no port %s", s->name, name->name);
        return;
    }
    kiv_method m = p->driver ? zgetfn(p->driver, s) : nullptr;
    if (!m) {
        error("sysmidi: %s: driver doesn't delete ports", s->name);
        return;
    }
    // Starts at 0, so a driver that never writes its answer counts as refusing.
    kiv_atom_long agreed = 0;
    // The method is called through a typed pointer rather than with atoms, since it takes the port
    // itself and an address for the answer. The driver's method must have exactly this signature.
    fn_as<void *(*)(void *, kiv_midiport *, kiv_atom_long, kiv_atom_long *)>(m)(p->driver, p, isinput, &agreed);
    if (!agreed) {
        error("sysmidi: %s: port %s cannot be deleted", s->name, name->name);
        return;
    }
    // The port is marked first and the sweep is then run for the same direction. Don't use p after
    // the sweep.
    p->marked = 1;
    sysmidi_deletemarked(isinput);
}

// Adapts typedmess to the function type that m_driver passes to defer.
void driver_call(void *ob, kiv_symbol *s, short ac, kiv_atom *av)
{
    typedmess(ob, s, ac, av);
}

void *m_driver(kiv_sysmidi *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac <= 0 || av[0].type != KIV_A_SYM) {
        error("sysmidi_driver: bad message");
        return nullptr;
    }
    // The ports are opened before any driver is handed the message.
    sysmidi_openports(nullptr);
    kiv_symbol *sel = av[0].w.s;
    // The selector is not counted, and the count is limited to what a short holds: 40000 atoms
    // leave 39999, cut to 32767.
    short n = short(std::min<kiv_atom_long>(ac - 1, 32767));
    // The loop walks a copy, so a change to the driver list on the way does not upset it. Drivers
    // without a method for the selector are passed over.
    for (kiv_mididriver *d : midi_listcopy<kiv_mididriver>(x->drivers))
        if (zgetfn(d, sel))
            defer(d, driver_call, sel, n, av + 1);
    return nullptr;
}

void port_info(kiv_sysmidi *, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av, int isinput)
{
    if (ac < 2 || av[0].type != KIV_A_SYM || av[1].type != KIV_A_SYM)
        return;
    kiv_midiport *p = sysmidi_nametoport(av[0].w.s, isinput);
    if (!p) {
        error("sysmidi: %s: no port %s", s->name, av[0].w.s->name);
        return;
    }
    // The answer is not a return value: it goes as an "infolist" message to the object bound to
    // the second symbol. If nothing valid is bound there, or it has no such method, the request
    // ends quietly.
    kiv_object *r = av[1].w.s->thing;
    if (!r || object_isnogood(r) || !zgetfn(r, gensym("infolist")))
        return;
    kiv_atom a[8];
    atom_setsym(&a[0], p->name);
    // A port without a named driver still gets a symbol here, so the list keeps its eight atoms
    // and receivers can read them by position.
    atom_setsym(&a[1], p->driver && p->driver->name ? p->driver->name : gensym(""));
    atom_setlong(&a[2], p->id);
    atom_setlong(&a[3], p->abbrev);
    atom_setlong(&a[4], p->offset);
    atom_setlong(&a[5], p->enabled);
    atom_setlong(&a[6], p->dynamic);
    atom_setlong(&a[7], p->mapping);
    typedmess(r, gensym("infolist"), 8, a);
}

void *m_autosetup(kiv_sysmidi *)
{
    // Inputs are numbered first, then outputs, and the count starts again at 0 for the second
    // pass.
    for (int isinput = 1; isinput >= 0; isinput--) {
        kiv_atom_long i = 0;
        sysmidi_iterate(
            [](kiv_midiport *p, void *arg) {
                auto *n = static_cast<kiv_atom_long *>(arg);
                // A marked port takes no number and leaves no gap. With A, a marked B, and C, port
                // A gets abbreviation 1 and offset 0, and C gets 2 and 16. From the 2049th port
                // on, 16 * 2048 = 32768 is held at 32767.
                if (p->marked)
                    return;
                p->abbrev = clamp16(*n + 1);
                p->offset = clamp16(16 * *n);
                ++*n;
            },
            &i, isinput);
    }
    midisetup_redraw_seam();
    return nullptr;
}

void *m_systemsetup(kiv_sysmidi *x)
{
    for (kiv_mididriver *d : midi_listcopy<kiv_mididriver>(x->drivers))
        if (zgetfn(d, gensym("setupdialog")))
            object_method(d, gensym("setupdialog"));
    return nullptr;
}

void *m_revert(kiv_sysmidi *)
{
    post("sysmidi: revert");
    return nullptr;
}

void open_setup(void *, kiv_symbol *, short, kiv_atom *)
{
    midisetup_open_seam();
}

void *m_open(kiv_sysmidi *x)
{
    // The window call is put off through defer_low instead of being made inside the message.
    // open_setup needs none of the arguments.
    defer_low(x, open_setup, nullptr, 0, nullptr);
    return nullptr;
}

void *m_ignore(kiv_sysmidi *)
{
    // Bound to both "driverselect" and "pclose", which are accepted and have no effect.
    return nullptr;
}

void *m_notify(kiv_sysmidi *x, kiv_symbol *, kiv_symbol *msg, void *, void *)
{
    // Only "driverchanged" is passed on, renamed for those who listen to x; other notices stop
    // here.
    if (msg == gensym("driverchanged"))
        object_notify(x, gensym("sysmidi_changed"), nullptr);
    return nullptr;
}

void *m_getinports(kiv_sysmidi *x)
{
    // This is the object's own list, not a copy, so the caller must not free it.
    return x->inports;
}

void *m_getoutports(kiv_sysmidi *x)
{
    return x->outports;
}

void *m_adddriver(kiv_sysmidi *x, kiv_symbol *name, kiv_mididriver *driver)
{
    sysmidi_adddriver(x, name, driver);
    return nullptr;
}

// A message method made of a helper and the argument that picks its form.
template <void (*F)(kiv_sysmidi *, kiv_symbol *, kiv_atom_long, kiv_atom *, int), int A>
void *gimme(kiv_sysmidi *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    F(x, s, ac, av, A);
    return nullptr;
}

} // namespace

void sysmidi_adddriver(kiv_sysmidi *x, kiv_symbol *, kiv_mididriver *driver)
{
    if (!x || !driver || object_isnogood(driver))
        return;
    // Set-up comes before the driver joins the list, so a walk of the list does not meet it
    // earlier. A driver without a "setup" method is added all the same.
    if (zgetfn(driver, gensym("setup")))
        object_method(driver, gensym("setup"), x);
    linklist_append(x->drivers, driver);
    // Channels are counted again only if a count was already made; otherwise the new driver waits
    // for the first one.
    if (x->counted)
        sysmidi_countchannels(x);
    sysmidi_readprefs(driver);
}

void sysmidi_addmethods(kiv_class *c)
{
    struct Entry {
        const char *name;
        kiv_method m;
    };
    // Each row pairs a selector with one instance of gimme. The template's number is a set of
    // flags for setting, a mapping switch for named_switch, and the direction (1 for input) for
    // the others.
    const Entry messages[] = {
        {"abbrev", kmeth(gimme<setting, kAbbrev>)},
        {"offset", kmeth(gimme<setting, 0>)},
        {"portabbrev", kmeth(gimme<setting, kByName | kAbbrev>)},
        {"portoffset", kmeth(gimme<setting, kByName>)},
        {"portenable", kmeth(gimme<named_switch, 0>)},
        {"mappingenable", kmeth(gimme<named_switch, 1>)},
        {"enable", kmeth(gimme<index_enable, 1>)},
        {"outenable", kmeth(gimme<index_enable, 0>)},
        {"createinport", kmeth(gimme<create_port, 1>)},
        {"createoutport", kmeth(gimme<create_port, 0>)},
        {"createport", kmeth(m_createport)},
        {"deleteinport", kmeth(gimme<delete_port, 1>)},
        {"deleteoutport", kmeth(gimme<delete_port, 0>)},
        {"driver", kmeth(m_driver)},
        {"inportinfo", kmeth(gimme<port_info, 1>)},
        {"outportinfo", kmeth(gimme<port_info, 0>)},
        {"driverselect", kmeth(m_ignore)},
    };
    for (const Entry &e : messages)
        class_addmethod(c, e.m, e.name, KIV_A_GIMME, 0);
    const Entry plain[] = {
        {"autosetup", kmeth(m_autosetup)},
        {"systemsetup", kmeth(m_systemsetup)},
        {"revert", kmeth(m_revert)},
        {"open", kmeth(m_open)},
    };
    for (const Entry &e : plain)
        class_addmethod(c, e.m, e.name, 0);
    const Entry direct[] = {
        {"notify", kmeth(m_notify)},
        {"getinports", kmeth(m_getinports)},
        {"getoutports", kmeth(m_getoutports)},
        {"adddriver", kmeth(m_adddriver)},
        {"pclose", kmeth(m_ignore)},
    };
    // These take C arguments such as pointers rather than atoms, so they are registered with
    // KIV_A_CANT and are meant for calls from code.
    for (const Entry &e : direct)
        class_addmethod(c, e.m, e.name, KIV_A_CANT, 0);
}
