// The port handling shared by the MIDI port objects (their common fields are
// kiv_midiobject): used by their constructors and methods.
#pragma once

#include "objects/midi/midi_private.h"

KIV_BEGIN_DECLS
// "##midiin_<class>##" for midiin, sysexin and rtin, "##stdin_<class>##" for the others.
KIV_EXPORT kiv_symbol *sysmidi_notifiername(void *x);
// Chooses the object's port and channel as it is made (port id, channel
// argument, the port's letter, whether the port argument named a port), joins
// an input object to its relay, registers it for port notices, enables it.
KIV_EXPORT void sysmidi_plugcontext_ports(kiv_midiobject *x, kiv_int32 id, kiv_int32 channel, kiv_int32 letter,
                                          kiv_int32 found, kiv_int32 isinput);
// With a plug interface and no port: the interface's port.
KIV_EXPORT void sysmidi_updateports(kiv_midiobject *x);
// Leaves the relay and the notice registry.
KIV_EXPORT void sysmidi_objectfree(kiv_midiobject *x);
KIV_EXPORT void sysmidi_objectenable(kiv_midiobject *x, kiv_atom_long on);
// "port" and unknown words: the port of that name or letter.
KIV_EXPORT void sysmidi_objectport(kiv_midiobject *x, kiv_symbol *name);
// A port changed or went away: follow the abbreviation letter.
KIV_EXPORT void sysmidi_objectportchanged(kiv_midiobject *x, kiv_midiport *port);
// The context-menu items (a sysmem block of symbols, "-" a separator, "!"
// marking the current one) and the choice of one of them.
KIV_EXPORT void sysmidi_objectenumerate(kiv_midiobject *x, kiv_atom_long *count, kiv_symbol ***items);
KIV_EXPORT void sysmidi_objectitemchosen(kiv_midiobject *x, kiv_atom_long index);
// The port pop-up menu of a double-click.
KIV_EXPORT void sysmidi_objectdblclick(kiv_midiobject *x);
// The attribute "name" (the port's name; set: the first port containing the text).
KIV_EXPORT void sysmidi_class_addportattrs(kiv_class *c);
KIV_END_DECLS
