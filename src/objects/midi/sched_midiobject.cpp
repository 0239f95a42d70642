// The port handling shared by every MIDI port object: choosing its port and
// channel when it is made, following port notices by abbreviation letter,
// the port menus, the "name" attribute, joining and leaving the input relay.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jmouse.h>
#include <kiv/kiv_jpopupmenu.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_translation.h>

#include "kernel/builtin.h"
#include "objects/midi/sched_midiobject.h"
#include "objects/midi/midi_seams.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// These classes get the "midiin_" prefix from sysmidi_notifiername. gensym returns one symbol per
// spelling, so comparing pointers is enough.
bool raw_class(void *x)
{
    kiv_symbol *c = object_classname(x);
    return c == gensym("midiin") || c == gensym("sysexin") || c == gensym("rtin");
}

// Objects of these classes have no "All Devices" item in their menus, so their port items start
// two places earlier. The code that builds a menu and the code that reads a choice must both ask
// this, or a choice lands on the wrong port.
bool ports_only(void *x)
{
    kiv_symbol *c = object_classname(x);
    return c == gensym("midiin") || c == gensym("midiout");
}

kiv_symbol *all_devices()
{
    return gensym_tr("All Devices by Channel");
}

// The global scheduler is passed to the relay as null. Joining and leaving both go through here,
// so through_remove gets the same scheduler value that through_add was given.
kiv_scheduler *own_scheduler(void *x)
{
    kiv_scheduler *s = scheduler_fromobject(x);
    return s == scheduler_getglobal() ? nullptr : s;
}

// portid holds the port's id plus one, which leaves 0 to mean "no port": id 4 is stored as 5. With
// letter false the abbreviation is left as it was, for callers that keep it or set it themselves.
void take_port(kiv_midiobject *x, kiv_midiport *p, bool letter)
{
    x->port = p;
    x->portid = p ? kiv_uint32(p->id + 1) : 0;
    if (letter)
        x->abbrev = p ? uint16_t(p->abbrev) : 0;
}

// The text of a port in the menus: its name, " (disabled)" when disabled,
// cut at 511 bytes on a whole character.
std::string port_item(const kiv_midiport *p)
{
    std::string t = p->name && p->name->name ? p->name->name : "";
    if (!p->enabled)
        t += " (disabled)";
    if (t.size() > 511) {
        size_t n = 511;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to a lead
        // byte. If a two-byte character sits at 510 and 511, n goes from 511 to 510 and the whole
        // character is dropped.
        while (n > 0 && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80)
            --n;
        t.resize(n);
    }
    return t;
}

// current is a position in the finished menu, lead items included; it stays -1 when the object has
// no port or its port is not listed.
struct PortItems {
    std::vector<kiv_symbol *> items;
    kiv_int32 current = -1;
};

// The ports of the object's direction as menu items after `lead` items.
PortItems sysmidi_portmenuitems(kiv_midiobject *x, size_t lead, bool mark)
{
    PortItems r;
    // sysmidi_indextoport passes over ports marked for deletion, so an item's place after the lead
    // items is the index that the choice methods hand back to it.
    for (kiv_int32 i = 0;; i++) {
        kiv_midiport *p = sysmidi_indextoport(i, x->isinput);
        if (!p)
            break;
        std::string t = port_item(p);
        if (p == x->port) {
            // Taken before the item is pushed: with 2 lead items and 3 ports already listed, the
            // current port is item 5.
            r.current = kiv_int32(lead + r.items.size());
            if (mark)
                t = "!" + t;
        }
        r.items.push_back(gensym(t.c_str()));
    }
    return r;
}

kiv_err name_get(kiv_midiobject *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    char alloc = 0;
    kiv_err e = atom_alloc(ac, av, &alloc);
    if (e == 0)
        atom_setsym(*av, x->port && x->port->name ? x->port->name : gensym(""));
    return e;
}

kiv_err name_set(kiv_midiobject *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return 0;
    // A symbol or a string object supplies the text. Any other atom leaves it null and the set is
    // ignored without an error.
    const char *text = nullptr;
    if (av[0].type == KIV_A_SYM && av[0].w.s)
        text = av[0].w.s->name;
    else if (av[0].type == KIV_A_OBJ && av[0].w.o)
        text = object_classname(av[0].w.o) == gensym("string")
                   ? string_getptr(reinterpret_cast<kiv_string *>(av[0].w.o))
                   : nullptr;
    // An empty text must stop here, because strstr finds it in every name and the first port would
    // be taken.
    if (!text || !*text)
        return 0;
    // When no port name contains the text, the object keeps its present port.
    if (kiv_midiport *p = sysmidi_textinport(text, x->isinput))
        take_port(x, p, true);
    return 0;
}

// The port pop-up menu at the mouse (items numbered from 1, the current one
// checked), opened 50 pixels left of the mouse and raised by `raise`
// pixels: the chosen item, or -1.
kiv_int32 sysmidi_portpopup(const std::vector<kiv_symbol *> &items, kiv_int32 checked, kiv_int32 raise)
{
    kiv_jpopupmenu *menu = jpopupmenu_create();
    for (size_t i = 0; i < items.size(); i++) {
        // A separator uses up its number too, so an item's id stays its position plus one and
        // needs no table to be turned back.
        if (items[i] == gensym("-"))
            jpopupmenu_addseparator(menu);
        else
            jpopupmenu_additem(menu, kiv_atom_long(i + 1), items[i]->name, nullptr, kiv_int32(i) == checked, 0,
                               nullptr);
    }
    kiv_int32 mx = 0, my = 0;
    jmouse_getposition_global(&mx, &my);
    const kiv_atom_long id = jpopupmenu_popup(menu, kiv_pt{double(mx) - 50, double(my) - raise}, checked + 1);
    jpopupmenu_destroy(menu);
    // Ids start at 1, so 0 or less means nothing was chosen. Id 3 comes back as position 2.
    return id > 0 && size_t(id) <= items.size() ? kiv_int32(id - 1) : -1;
}

} // namespace

// The result is also the key under which an input object finds its relay in through_get, so
// objects of one class share a name: an rtin gives "##midiin_rtin##", a midiout
// "##stdin_midiout##".
extern "C" KIV_EXPORT kiv_symbol *sysmidi_notifiername(void *x)
{
    std::string n = "##";
    n += raw_class(x) ? "midiin_" : "stdin_";
    n += object_classname(x)->name;
    n += "##";
    return gensym(n.c_str());
}

extern "C" KIV_EXPORT void sysmidi_updateports(kiv_midiobject *x)
{
    // Does nothing while a port is set, so it can be called repeatedly. sysmidi_objectportchanged
    // clears the port of an object with an interface, and the next call here asks the interface
    // again.
    if (!x || !x->plug || x->port)
        return;
    if (x->isinput && object_attr_getlong(x->plug, gensym("plugcontext")) == 2)
        return;
    x->port = static_cast<kiv_midiport *>(object_method(x->plug, gensym(x->isinput ? "midiinport" : "midioutport")));
}

extern "C" KIV_EXPORT void sysmidi_plugcontext_ports(kiv_midiobject *x, kiv_int32 id, kiv_int32 channel,
                                                     kiv_int32 letter, kiv_int32 found, kiv_int32 isinput)
{
    // The fields are reset first because the steps below fill them only when an interface or a
    // port is found.
    x->plug = nullptr;
    x->port = nullptr;
    x->portid = 0;
    x->isinput = isinput ? 1 : 0;
    x->savedabbrev = uint16_t(reinterpret_cast<kiv_ptr_int>(gensym("##sysmidi_savedportabbrev##")->thing));
    // the object's patcher: its own "#P", else the patcher being built
    void *patcher = nullptr;
    void *plug = nullptr;
    if (object_obex_lookup(x, gensym("#P"), &patcher) != 0 || !patcher)
        patcher = gensym("#P")->thing;
    // An interface whose plugcontext is 2 is not kept, so such an object picks its port from the
    // system lists like one without an interface.
    if (patcher && !object_isnogood(patcher) &&
        object_obex_lookup(patcher, gensym("##pluginterface##"), &plug) == 0 && plug && !object_isnogood(plug) &&
        object_attr_getlong(plug, gensym("plugcontext")) != 2) {
        x->plug = plug;
        object_method(plug, gensym(isinput ? "announcemidiin" : "announcemidiout"));
    }
    // Must come before the lookups below, since ports that drivers create while opening would
    // otherwise be missed. With an interface kept in x->plug this call opens nothing.
    sysmidi_openports(x->plug);
    if (!x->plug) {
        // Id 0 stands for no particular port and selects the one at offset 0. When found is 0 the
        // port stays null and the channel argument is kept as given, apart from the clamp below.
        kiv_midiport *p = id ? sysmidi_idtoport(id, x->isinput) : sysmidi_offsettoport(0, x->isinput);
        if (p && found) {
            x->port = p;
            x->portid = kiv_uint32(p->id + 1);
            kiv_int32 max = sysmidi_channelcount(x->isinput);
            // The channel is folded into 1 to 16 and moved to the port's range: channel 18 on a
            // port with offset 32 becomes 2 + 32 = 34. Outside 1 to max it becomes 0.
            channel = channel >= 1 && channel <= max ? (channel - 1) % 16 + 1 + p->offset : 0;
        }
    } else {
        sysmidi_updateports(x);
    }
    x->abbrev = uint16_t(letter);
    // The field has 16 bits, so 40000 is stored as 32767 instead of wrapping to a negative number.
    x->channel = int16_t(channel < -32768 ? -32768 : channel > 32767 ? 32767 : channel);
    if (x->isinput) {
        x->through = through_get(sysmidi_notifiername(x));
        if (x->through)
            through_add(x->through, own_scheduler(x), x);
    }
    // Registered after port, letter and saved letter are set, because a port notice reads all of
    // them.
    sysmidi_watch(x);
    x->enabled = 1;
}

extern "C" KIV_EXPORT void sysmidi_objectfree(kiv_midiobject *x)
{
    // Leaves the notice registry first, so that notices begun later no longer pick this object.
    sysmidi_unwatch(x);
    if (!x->through)
        return;
    // The relay is left before its reference is released, as it may not outlast the release.
    // Output objects have no relay and returned above.
    through_remove(x->through, own_scheduler(x), x);
    through_release(x->through);
    x->through = nullptr;
}

extern "C" KIV_EXPORT void sysmidi_objectenable(kiv_midiobject *x, kiv_atom_long on)
{
    x->enabled = on != 0;
}

extern "C" KIV_EXPORT void sysmidi_objectport(kiv_midiobject *x, kiv_symbol *name)
{
    if (x->plug || !name)
        return;
    int16_t letter = 0;
    kiv_int32 found = 0;
    kiv_int32 id = sysmidi_nametoid(name, x->isinput, &letter, &found);
    // For an unknown word sysmidi_nametoid still returns the first port's id, so found decides
    // here, not the id.
    if (!found)
        return;
    if (kiv_midiport *p = sysmidi_idtoport(id, x->isinput)) {
        take_port(x, p, false);
        x->abbrev = uint16_t(letter);
    }
}

extern "C" KIV_EXPORT void sysmidi_objectportchanged(kiv_midiobject *x, kiv_midiport *port)
{
    if (!port)
        return;
    // The notice concerns this object if it is about its own port, a port with its letter, or,
    // when it has neither letter nor port id, a port with the saved letter.
    bool own = port == x->port;
    bool byletter = x->abbrev && port->abbrev == x->abbrev;
    bool bytyped = !x->abbrev && !x->portid && x->savedabbrev && port->abbrev == x->savedabbrev;
    if (!own && !byletter && !bytyped)
        return;
    // Dropped before any lookup, because after a deletion notice the record may be freed. If no
    // other port has the letter, port stays null but abbrev is kept, so a later port given that
    // letter is picked up.
    x->port = nullptr;
    if (x->plug)
        return;
    uint16_t letter = x->abbrev ? x->abbrev : x->savedabbrev;
    if (kiv_midiport *p = sysmidi_abbrevtoport(letter, x->isinput)) {
        x->port = p;
        x->portid = kiv_uint32(p->id + 1);
        x->abbrev = letter;
    }
}

extern "C" KIV_EXPORT void sysmidi_objectenumerate(kiv_midiobject *x, kiv_atom_long *count, kiv_symbol ***items)
{
    if (!count || !items)
        return;
    *count = 0;
    *items = nullptr;
    if (x->plug)
        return;
    std::vector<kiv_symbol *> lead{gensym("-")};
    // Gives "-", All Devices, "-", then the ports, so the first port is item 3; for midiin and
    // midiout it is item 1. sysmidi_objectitemchosen subtracts these same numbers.
    if (!ports_only(x)) {
        lead.push_back(all_devices());
        lead.push_back(gensym("-"));
    }
    PortItems ports = sysmidi_portmenuitems(x, lead.size(), true);
    if (!ports_only(x) && !x->port)
        lead[1] = gensym((std::string("!") + all_devices()->name).c_str());
    lead.insert(lead.end(), ports.items.begin(), ports.items.end());
    // The caller receives this block and its count. If the allocation fails, both outputs keep the
    // null and 0 set above.
    auto *out = static_cast<kiv_symbol **>(sysmem_newptr(kiv_atom_long(lead.size() * sizeof(kiv_symbol *))));
    if (!out)
        return;
    std::memcpy(out, lead.data(), lead.size() * sizeof(kiv_symbol *));
    *items = out;
    *count = kiv_atom_long(lead.size());
}

extern "C" KIV_EXPORT void sysmidi_objectitemchosen(kiv_midiobject *x, kiv_atom_long index)
{
    kiv_midiport *p = nullptr;
    if (ports_only(x)) {
        p = sysmidi_indextoport(kiv_int32(index - 1), x->isinput);
    } else if (index != 1) {
        // Item 1 leaves p null, which means all devices. Item 4 is port index 1; an index outside
        // the list also gives null.
        p = sysmidi_indextoport(kiv_int32(index - 3), x->isinput);
    }
    take_port(x, p, false);
}

extern "C" KIV_EXPORT void sysmidi_objectdblclick(kiv_midiobject *x)
{
    if (x->plug)
        return;
    std::vector<kiv_symbol *> items;
    if (!ports_only(x)) {
        items.push_back(all_devices());
        items.push_back(gensym("-"));
    }
    PortItems ports = sysmidi_portmenuitems(x, items.size(), false);
    items.insert(items.end(), ports.items.begin(), ports.items.end());
    kiv_int32 checked = ports.current >= 0 ? ports.current : 0;
    // the current item comes up under the mouse: 12 pixels an item before it
    const kiv_int32 lead = ports_only(x) ? 0 : 2;
    // The separator is not counted but the All Devices item is: with current 4 and lead 2 the menu
    // rises 12 * 2 + 12 = 36 pixels. For midiin with current 2 it rises 24.
    const kiv_int32 raise = ports.current >= 0 ? 12 * (ports.current - lead) + (lead ? 12 : 0) : 0;
    kiv_int32 chosen = sysmidi_portpopup(items, checked, raise);
    if (chosen < 0 || size_t(chosen) >= items.size() || items[size_t(chosen)] == gensym("-"))
        return;
    if (!ports_only(x) && chosen == 0) {
        take_port(x, nullptr, true);
        return;
    }
    // The port is looked up again after the menu closes, so the result can be null if the list
    // became shorter meanwhile; the object then keeps its port.
    kiv_midiport *p = sysmidi_indextoport(chosen - kiv_int32(ports_only(x) ? 0 : 2), x->isinput);
    if (p)
        take_port(x, p, true);
}

extern "C" KIV_EXPORT void sysmidi_class_addportattrs(kiv_class *c)
{
    // The attribute has to exist before the calls below, which find it by its name to attach
    // label, style and category.
    class_addattr(c, attribute_new("name", gensym("symbol"), 0, kmeth(name_get), kmeth(name_set)));
    class_attr_addattr_parse(c, "name", "label", gensym("symbol"), 0, "\"Port Name\"");
    class_attr_addattr_parse(c, "name", "style", gensym("symbol"), 0, "text_onesymbol");
    class_attr_addattr_parse(c, "name", "basic", gensym("long"), 0, "1");
    class_attr_addattr_parse(c, "name", "category", gensym("symbol"), 0, "Behavior");
}
