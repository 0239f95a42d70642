// The audio device callback bridge: the toolkit's calls passed on to plain
// functions.
#include "audio/audio_device_bridge.h"

namespace kiv::audio {

void WrapperCallback::audioDeviceIOCallbackWithContext(const float *const *inputChannelData, int numInputChannels,
                                                       float *const *outputChannelData, int numOutputChannels,
                                                       int numSamples, const juce::AudioIODeviceCallbackContext &)
{
    if (owner_.audio)
        owner_.audio(owner_.user, inputChannelData, numInputChannels, outputChannelData, numOutputChannels,
                     numSamples);
}

void WrapperCallback::audioDeviceListChanged()
{
    if (owner_.devicelistchanged)
        owner_.devicelistchanged(owner_.user);
}

} // namespace kiv::audio
