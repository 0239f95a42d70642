// The sound-file object: its record, shared by its file and playback code.
#pragma once

#include <kiv/kiv_object.h>
#include <kiv/kiv_types.h>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>

struct t_jsoundfile {
    kiv_object ob;
    void *cbarg;
    void (*cbfn)(void *);
    juce::File *file;                   // the target of "writefloats" (opens by full name)
    juce::MemoryInputStream *memstream; // owned by the reader once one exists
    char *filebytes;                    // the whole file (opens from a path id)
    kiv_ptr_int filesize;
    juce::AudioFormatReader *reader;
    juce::AudioFormatReaderSource *source;
    juce::AudioTransportSource *transport;
    juce::ResamplingAudioSource *resampler;
    juce::AudioBuffer<float> *buffer;
    juce::AudioSourceChannelInfo *info;
    int samplerate;
    int blocksize;
    kiv_uint32 format;
    int inst[13];
    std::atomic<int> playing;
    std::atomic<int> opened;
    std::atomic<bool> chainbusy; // held while the chain is swapped or rendered
    std::atomic<int> chainwanted; // threads waiting for the guard: the audio thread yields to them
    std::atomic<bool> controlbusy; // orders the other threads' methods among themselves
    bool prepared;                // the resampler has buffers for a block (guarded by chainbusy)
    void *markers;               // the file's marker chunk copy, or null
    char forcefloat;
};

// The playback chain's guard: open, close and setcallback wait for it; the
// audio thread only tries it, and gives way while someone waits. Holding it
// also holds the control guard.
void jsoundfile_lockchain(t_jsoundfile *x);
void jsoundfile_unlockchain(t_jsoundfile *x);
bool jsoundfile_trylockchain(t_jsoundfile *x);

// The control guard alone keeps the chain from being deleted while the audio
// thread may still render it: for a transport stop, which waits for one more
// rendered block.
void jsoundfile_lockcontrol(t_jsoundfile *x);
void jsoundfile_unlockcontrol(t_jsoundfile *x);

// Playback (the chain built by "open", the transport methods).
void jsoundfile_buildchain(t_jsoundfile *x, int channels, int blocksize);
void jsoundfile_deletechain(t_jsoundfile *x);
void jsoundfile_addplaymethods(kiv_class *c);

// Whether a toolkit reader may be given these bytes: false for chunk sizes
// and counts past the data, channel masks of no speaker and FLAC frames that
// differ from the stream's header.
bool jsoundfile_guard_wav(juce::InputStream &in);
bool jsoundfile_guard_aiff(juce::InputStream &in);
bool jsoundfile_guard_flac(juce::InputStream &in);

// A double as a 32-bit whole number: toward zero, saturating, NaN 0.
int jsoundfile_int_sat(double v);
