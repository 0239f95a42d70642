// The system's MIDI devices through JUCE's MIDI classes (ALSA sequencer on
// Linux), as plain C calls for the driver modules, which must not carry a
// copy of JUCE of their own.
#include <kiv/kiv_midiio.h>

#include <kiv/kiv_post.h>

#include <juce_audio_devices/juce_audio_devices.h>

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/toolkit_text.h"

// A handle holds one JUCE input or one JUCE output and stays the caller's until midiio_close.
// Bytes from an open input reach the two callbacks below, which pass them to the caller's function
// on a thread of JUCE's, while midiio_send carries bytes out through an output handle. Devices are
// listed by position but opened by identifier, since positions can shift as devices come and go.
struct kiv_midiio final : juce::MidiInputCallback {
    std::unique_ptr<juce::MidiInput> input;
    std::unique_ptr<juce::MidiOutput> output;
    kiv_midiio_inputfn fn = nullptr;
    void *arg = nullptr;

    // The bytes belong to JUCE's message, so the receiver must copy what it wants to keep before
    // it returns.
    void handleIncomingMidiMessage(juce::MidiInput *, const juce::MidiMessage &m) override
    {
        fn(arg, m.getRawData(), kiv_int32(m.getRawDataSize()));
    }
    // Pieces of a long SysEx go through the same function as whole messages, so the receiver has
    // to join them itself.
    void handlePartialSysexMessage(juce::MidiInput *, const juce::uint8 *bytes, int n, double) override
    {
        fn(arg, bytes, kiv_int32(n));
    }
};

namespace {

// The sequencer library's own messages are not shown (they would reach
// standard error raw): the drivers report what they could not open.
void alsa_message(const char *, int, const char *, int, const char *, ...)
{
}

void quiet_alsa()
{
    // The handler holds for the whole process, so it is set once however many threads get here.
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(alsa_message); });
}

juce::Array<juce::MidiDeviceInfo> devices(bool input)
{
    quiet_alsa();
    return input ? juce::MidiInput::getAvailableDevices() : juce::MidiOutput::getAvailableDevices();
}

// Cuts to size bytes with the ending zero. For "abé" (4 bytes) and size 4, n becomes 3, which lies
// inside the é, so it steps back to 2 and "ab" is written.
void copy_cut(char *out, kiv_int32 size, const juce::String &s)
{
    if (!out || size <= 0)
        return;
    const char *utf8 = s.toRawUTF8();
    size_t n = std::strlen(utf8);
    if (n >= size_t(size))
        n = size_t(size) - 1;
    // never end inside a UTF-8 sequence
    while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(out, utf8, n);
    out[n] = 0;
}

} // namespace

extern "C" KIV_EXPORT kiv_int32 midiio_available(void)
{
    quiet_alsa();
    snd_seq_t *seq = nullptr;
    // A probe: opened without waiting and closed at once.
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0 || !seq)
        return 0;
    snd_seq_close(seq);
    return 1;
}

extern "C" KIV_EXPORT kiv_int32 midiio_devicecount(kiv_int32 isinput)
{
    return kiv_int32(devices(isinput != 0).size());
}

extern "C" KIV_EXPORT kiv_err midiio_deviceinfo(kiv_int32 isinput, kiv_int32 index, char *name, kiv_int32 namesize,
                                                char *identifier, kiv_int32 idsize)
{
    // Listed afresh, so an index from an earlier count may be out of range by now; that fails with
    // both buffers untouched.
    auto list = devices(isinput != 0);
    if (index < 0 || index >= list.size())
        return KIV_ERR_GENERIC;
    copy_cut(name, namesize, list[index].name);
    copy_cut(identifier, idsize, list[index].identifier);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_midiio *midiio_openinput(const char *identifier, kiv_midiio_inputfn fn, void *arg)
{
    if (!identifier || !fn)
        return nullptr;
    auto d = std::make_unique<kiv_midiio>();
    // Both are set before the device opens, as the callbacks use them unchecked.
    d->fn = fn;
    d->arg = arg;
    d->input = juce::MidiInput::openDevice(kiv::platform::toolkit_text(identifier), d.get());
    if (!d->input)
        return nullptr;
    d->input->start();
    return d.release();
}

extern "C" KIV_EXPORT kiv_midiio *midiio_openoutput(const char *identifier)
{
    if (!identifier)
        return nullptr;
    auto d = std::make_unique<kiv_midiio>();
    d->output = juce::MidiOutput::openDevice(kiv::platform::toolkit_text(identifier));
    return d->output ? d.release() : nullptr;
}

extern "C" KIV_EXPORT kiv_err midiio_send(kiv_midiio *device, const unsigned char *bytes, kiv_int32 length)
{
    // A handle from midiio_openinput has no output and is refused here.
    if (!device || !device->output || !bytes || length <= 0)
        return KIV_ERR_GENERIC;
    device->output->sendMessageNow(juce::MidiMessage(bytes, int(length)));
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT void midiio_close(kiv_midiio *device)
{
    if (!device)
        return;
    // Stopped while the handle is still whole, because the callbacks run on it.
    if (device->input)
        device->input->stop();
    delete device;
}
