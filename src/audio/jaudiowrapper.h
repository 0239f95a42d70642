// The audio device wrapper's record: the fields its start, stop and callback
// methods use (its device creation and queries come with the wrapper class's
// other methods).
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_types.h>

#include <atomic>

// The function the device callback calls with the audio buffers, and the one
// for device notifications; each gets the wrapper first.
typedef void (*kiv_jaw_iocallback)(void *wrapper, const float *const *in, int nin, float *const *out, int nout,
                                   int nsamples);
typedef void (*kiv_jaw_hardwarecallback)(void *wrapper, kiv_symbol *what);

namespace kiv::audio {
class WrapperDeviceCallback;
}

struct t_jaudiowrapper {
    kiv_object ob;
    juce::AudioIODevice *device; // made by the wrapper's device creation, or null
    std::atomic<kiv_jaw_iocallback> iocallback;             // read by the audio thread
    std::atomic<kiv_jaw_hardwarecallback> hardwarecallback; // read by the device's threads
    kiv::audio::WrapperDeviceCallback *callback;            // handed to the device when it starts
    double samplerate;
    int vectorsize;
};

kiv_class *jaudiowrapper_class();
