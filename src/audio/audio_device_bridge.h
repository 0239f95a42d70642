// The bridge from the toolkit's audio device callbacks to the plain
// functions of the audio device object.
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <kiv/kiv_export.h>

namespace kiv::audio {

// What the device object gives the bridge: its functions (either may be
// null) and the one argument they get first.
struct AudioCallbackOwner {
    void (*audio)(void *user, const float *const *in, int nin, float *const *out, int nout, int nsamples) = nullptr;
    void (*devicelistchanged)(void *user) = nullptr;
    void *user = nullptr;
};

// Passes the audio callback and device-list changes on to the owner's
// functions, with its argument in place of the callback object.
class WrapperCallback : public juce::AudioIODeviceCallback, public juce::AudioIODeviceType::Listener {
public:
    explicit WrapperCallback(AudioCallbackOwner &owner) : owner_(owner) {}

    void audioDeviceIOCallbackWithContext(const float *const *inputChannelData, int numInputChannels,
                                          float *const *outputChannelData, int numOutputChannels, int numSamples,
                                          const juce::AudioIODeviceCallbackContext &context) override;
    void audioDeviceAboutToStart(juce::AudioIODevice *) override {}
    void audioDeviceStopped() override {}
    void audioDeviceListChanged() override;

private:
    AudioCallbackOwner &owner_;
};

} // namespace kiv::audio
