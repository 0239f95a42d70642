// The MIDI event list object: its record, shared by its list and file code.
#pragma once

#include <kiv/kiv_midifile.h>
#include <kiv/kiv_object.h>

#include <juce_audio_basics/juce_audio_basics.h>

struct t_jmidifile {
    kiv_object ob;
    juce::MidiMessageSequence *events;   // time stamps in seconds; made on first need
    juce::MidiFile *kept;                // the last file read, when it had two or more tracks
    juce::MidiMessageSequence *recorded; // a second copy of every event added byte by byte
    unsigned char *buf;                  // the message being assembled
    kiv_uint32 capacity;
    kiv_uint32 used;
    unsigned char runstatus;
    unsigned char insysex;
};

// "read" and "write" (the file half of the class).
void *jmidifile_read(t_jmidifile *x, const char *name, kiv_atom_long path);
void *jmidifile_write(t_jmidifile *x, const char *name, kiv_atom_long path, kiv_atom_long layout);
