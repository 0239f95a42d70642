// The shared constructor and methods of the MIDI port object classes.
#pragma once

#include "objects/midi/sched_midiobject.h"

#include <kiv/kiv_class.h>

// What the shared constructor read from the arguments.
struct MidiArgs {
    kiv_int32 id = 0;        // the port argument's id (0 none)
    kiv_int32 n1 = 0;        // first number (0 when absent)
    kiv_int32 n2 = 0;        // second number
    kiv_int32 count = 0;     // numbers after the port
    kiv_int32 letter = 0;    // the port's letter
    kiv_int32 found = 0;     // the port argument named a port
    bool hasport = false;    // a port argument was given
};

// One MIDI port object class: its name, direction, constructor, instance
// size and the methods of its own.
struct MidiClass {
    const char *name;
    bool isinput;
    void *(*make)(const MidiClass &c, const MidiArgs &a);
    kiv_atom_long size;
    void (*methods)(kiv_class *c);
    kiv_class *cls;
};

// Reads the port argument and up to two numbers, binds the saved port name
// and letter while the class's constructor runs, then applies the
// attribute arguments. Null (after "%s: bad argument") on a bad argument.
void *sysmidi_newobject(MidiClass &c, kiv_atom_long ac, kiv_atom *av);
// Registers each class of the table in "box" (once), with the methods every
// MIDI port object has ("port", "anything", "enable", "dblclick", the port
// notices of its direction, "inletinfo", the attribute "name") and its own.
// The table stays in use: the shared constructor finds its entries there.
void midi_register_classes(MidiClass *table, size_t n);
// Delivery of "input" runs inside an event context naming the object.
struct MidiDelivery {
    explicit MidiDelivery(void *x);
    ~MidiDelivery();
};
// Writes a short message on the port through its driver.
void midi_write(kiv_midiport *p, kiv_int32 count, kiv_int32 b1, kiv_int32 b2, kiv_int32 b3);
// A parameter mapping's feedback to every enabled output port whose channel
// range holds the channel (loopback ports aside).
void midi_sendfeedback(int count, const unsigned char *bytes, long channel);
// Clamps to a 16-bit number.
int16_t midi_clamp16(kiv_atom_long v);
