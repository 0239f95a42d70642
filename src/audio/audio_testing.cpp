// The toolkit's audio-file writers and readers, for the tests and benchmarks
// of the sound-file headers.
#include "audio/audio_testing.h"
#include "audio/jaudiowrapper.h"
#include "audio/oslraw.h"

#include <kiv/kiv_object.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>
#include <memory>
#include <vector>

extern "C" {

// Wraps the toolkit's file writers and readers, the raw format and the device callback interfaces
// in plain C functions, so that a test needs no toolkit types. The file and raw functions build
// their toolkit objects for one call, except that open, readmono and close share a heap-allocated
// reader handle. A fake device stands in for hardware: attached to a wrapper by setdevice, it is
// opened, started and stopped by the wrapper's own methods, while its run function drives one
// audio block on the calling thread and its counters show what the wrapper did.
KIV_EXPORT kiv_err kiv_audio_test_toolkit_write(const char *fullname, int format, int channels, int bits, double rate,
                                                const kiv_int32 *samples, kiv_int32 frames)
{
    // A null sample pointer is accepted only with zero frames, which still produces a file. The 8
    // to 32 range for bits also keeps the shift by 32 - bits below within 0 to 24.
    if (!fullname || channels < 1 || bits < 8 || bits > 32 || frames < 0 || (frames > 0 && !samples))
        return KIV_ERR_GENERIC;
    const juce::File file(juce::String::fromUTF8(fullname));
    // The toolkit's file stream opens an existing file at its end, so without the delete the new
    // data would follow the old contents.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    if (!stream->openedOk())
        return KIV_ERR_GENERIC;
    std::unique_ptr<juce::AudioFormat> kind;
    // Any format value other than AIFF selects WAV.
    if (format == KIV_AUDIO_TEST_AIFF)
        kind = std::make_unique<juce::AiffAudioFormat>();
    else
        kind = std::make_unique<juce::WavAudioFormat>();
    // The stream stays in its unique_ptr until a writer exists, so a refused combination of rate,
    // channels and bits still closes and frees it.
    std::unique_ptr<juce::AudioFormatWriter> writer(
        kind->createWriterFor(stream.get(), rate, unsigned(channels), bits, {}, 0));
    if (!writer)
        return KIV_ERR_GENERIC;
    stream.release(); // the writer owns it now
    // the writer takes samples left-justified in 32 bits, one array per channel
    std::vector<std::vector<int>> planes(static_cast<size_t>(channels));
    for (auto &p : planes)
        p.resize(size_t(frames));
    // Splits the interleaved input into channels: with 2 channels, frame 3 of channel 1 is
    // samples[7]. The shift is done unsigned so that negative samples keep their bit pattern: at
    // 16 bits, -1 becomes 0xFFFF0000.
    for (kiv_int32 i = 0; i < frames; i++)
        for (int c = 0; c < channels; c++)
            planes[size_t(c)][size_t(i)] = int(uint32_t(samples[size_t(i) * size_t(channels) + size_t(c)])
                                               << (32 - bits));
    std::vector<const int *> heads;
    for (auto &p : planes)
        heads.push_back(p.data());
    // The toolkit's writer takes a channel list that ends in a null pointer.
    heads.push_back(nullptr);
    const bool ok = writer->write(heads.data(), frames);
    // Destroying the writer completes the file and closes its stream, so the file is ready to read
    // when this returns.
    writer.reset();
    return ok ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

KIV_EXPORT kiv_err kiv_audio_test_toolkit_read(const char *fullname, kiv_audio_test_reading *out)
{
    // Built on the first call and never destroyed; later calls reuse the registered formats.
    static juce::AudioFormatManager *manager = [] {
        auto *m = new juce::AudioFormatManager;
        m->registerBasicFormats();
        return m;
    }();
    if (!fullname || !out)
        return KIV_ERR_GENERIC;
    std::unique_ptr<juce::AudioFormatReader> reader(
        manager->createReaderFor(juce::File(juce::String::fromUTF8(fullname))));
    if (!reader)
        return KIV_ERR_GENERIC;
    out->frames = reader->lengthInSamples;
    out->rate = reader->sampleRate;
    out->channels = int(reader->numChannels);
    out->bits = int(reader->bitsPerSample);
    out->floating = reader->usesFloatingPointData ? 1 : 0;
    return KIV_ERR_NONE;
}

// Returns the full encoded size even when it exceeds cap, so a caller can detect truncation: 12
// bytes with a cap of 8 copies 8 and returns 12. A negative cap counts as 0, and then out is not
// touched.
KIV_EXPORT kiv_atom_long kiv_audio_test_raw_write(int bits, int floatdata, int channels, const kiv_int32 *const *arrays,
                                                  kiv_int32 frames, unsigned char *out, kiv_atom_long cap)
{
    juce::MemoryBlock block;
    auto *stream = new juce::MemoryOutputStream(block, false);
    std::unique_ptr<juce::AudioFormatWriter> writer;
    if (floatdata) {
        // The float case constructs the writer directly, while whole-number data goes through the
        // format's createWriterFor, which may refuse.
        writer.reset(new OSLRawAudioFormatWriter(stream, 44100, unsigned(channels), unsigned(bits), true));
    } else {
        OSLRawAudioFormat format;
        writer.reset(format.createWriterFor(stream, 44100, unsigned(channels), bits, {}, 0));
    }
    // Without a writer nobody has taken over the stream, so it is deleted here.
    if (!writer) {
        delete stream;
        return -1;
    }
    const bool ok = writer->write(const_cast<const int **>(reinterpret_cast<const int *const *>(arrays)), frames);
    // The writer owns the stream, and the memory stream trims the block to the bytes written when
    // it is destroyed. This must come before block.getSize(), which could otherwise include spare
    // capacity.
    writer.reset();
    if (!ok)
        return -1;
    const size_t n = std::min<size_t>(block.getSize(), size_t(std::max<kiv_atom_long>(cap, 0)));
    if (n)
        std::memcpy(out, block.getData(), n);
    return kiv_atom_long(block.getSize());
}

KIV_EXPORT kiv_err kiv_audio_test_raw_read(const unsigned char *bytes, kiv_atom_long size, kiv_atom_long length,
                                           kiv_atom_long start, int n, int offset, kiv_int32 *const *dest,
                                           kiv_audio_test_reading *fresh)
{
    OSLRawAudioFormat format;
    // The memory stream does not copy the bytes, so they must stay valid until this function
    // returns. The final true lets the format delete the stream if it cannot make a reader.
    std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(new juce::MemoryInputStream(bytes, size_t(size), false), true));
    if (!reader)
        return KIV_ERR_GENERIC;
    if (fresh) {
        fresh->frames = reader->lengthInSamples;
        fresh->rate = reader->sampleRate;
        fresh->channels = int(reader->numChannels);
        fresh->bits = int(reader->bitsPerSample);
        fresh->floating = reader->usesFloatingPointData ? 1 : 0;
    }
    // Overriding the length after the facts are taken lets a test place the end of the data
    // wherever it wants.
    if (length >= 0)
        reader->lengthInSamples = length;
    // Calls readSamples directly rather than the reader's general read. The channel count is fixed
    // at 2, so dest needs two entries whatever the data holds.
    return reader->readSamples(reinterpret_cast<int *const *>(dest), 2, offset, start, n) ? KIV_ERR_NONE
                                                                                         : KIV_ERR_GENERIC;
}

namespace {
// The handle behind the open, readmono and close functions. The buffer lives with the reader so
// that repeated reads need not allocate.
struct OpenReader {
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> buffer;
};
} // namespace

KIV_EXPORT void *kiv_audio_test_toolkit_open(const char *fullname)
{
    // A local manager is enough, because a reader does not depend on the manager once it is
    // created.
    juce::AudioFormatManager manager;
    manager.registerBasicFormats();
    if (!fullname)
        return nullptr;
    auto r = std::make_unique<OpenReader>();
    r->reader.reset(manager.createReaderFor(juce::File(juce::String::fromUTF8(fullname))));
    return r->reader ? r.release() : nullptr;
}

// Accepts null; otherwise the handle must come from the open function and is invalid afterwards.
KIV_EXPORT void kiv_audio_test_toolkit_close(void *reader) { delete static_cast<OpenReader *>(reader); }

KIV_EXPORT kiv_err kiv_audio_test_toolkit_readmono(void *reader, float *dest, int64_t start, int frames)
{
    auto *r = static_cast<OpenReader *>(reader);
    if (!r || !dest || frames <= 0 || start < 0)
        return KIV_ERR_GENERIC;
    const int channels = int(r->reader->numChannels);
    // The buffer only grows in length, so after a read of 1024 frames a read of 512 reuses it.
    if (r->buffer.getNumChannels() != channels || r->buffer.getNumSamples() < frames)
        r->buffer.setSize(channels, frames);
    if (!r->reader->read(&r->buffer, 0, frames, start, true, true))
        return KIV_ERR_GENERIC;
    const float *const *planes = r->buffer.getArrayOfReadPointers();
    for (int i = 0; i < frames; i++) {
        double sum = 0;
        // Summed in double and rounded to float once: channels of 0.5 and 0.25 give 0.375.
        for (int c = 0; c < channels; c++)
            sum += planes[c][i];
        dest[i] = float(sum / channels);
    }
    return KIV_ERR_NONE;
}

} // extern "C"

#include "audio/audio_device_bridge.h"

extern "C" KIV_EXPORT void kiv_audio_test_wrapper_callback(void (*audio)(void *user, const float *const *in, int nin,
                                                                         float *const *out, int nout, int nsamples),
                                                           void (*devicelistchanged)(void *user), void *user,
                                                           const float *const *in, int nin, float *const *out,
                                                           int nout, int nsamples)
{
    // The bridge keeps a reference to owner, so owner must outlive it. Either function may be
    // null, and the bridge then skips that call.
    kiv::audio::AudioCallbackOwner owner;
    owner.audio = audio;
    owner.devicelistchanged = devicelistchanged;
    owner.user = user;
    kiv::audio::WrapperCallback bridge(owner);
    // Calling through the base references takes the same virtual path as a real device and device
    // type.
    juce::AudioIODeviceCallback &device_side = bridge;
    device_side.audioDeviceAboutToStart(nullptr);
    device_side.audioDeviceIOCallbackWithContext(in, nin, out, nout, nsamples, {});
    device_side.audioDeviceStopped();
    juce::AudioIODeviceType::Listener &type_side = bridge;
    type_side.audioDeviceListChanged();
}

namespace {

// Keeps its state in plain fields with no thread of its own. Starting it only records the
// callback; audio flows when the run function asks for it.
class FakeDevice final : public juce::AudioIODevice {
public:
    FakeDevice(int nin, int nout, bool open) : juce::AudioIODevice("fake", "fake"), nin_(nin), nout_(nout), open_(open) {}
    // The wrapper's start sizes its channel masks from these name lists, so nin = 2 sets bits 0
    // and 1 and openedins becomes 2.
    juce::StringArray getOutputChannelNames() override { return names(nout_); }
    juce::StringArray getInputChannelNames() override { return names(nin_); }
    juce::Array<double> getAvailableSampleRates() override { return {44100.0}; }
    juce::Array<int> getAvailableBufferSizes() override { return {512}; }
    int getDefaultBufferSize() override { return 512; }
    juce::String open(const juce::BigInteger &ins, const juce::BigInteger &outs, double, int) override
    {
        counts.opens++;
        counts.openedins = ins.countNumberOfSetBits();
        counts.openedouts = outs.countNumberOfSetBits();
        open_ = true;
        return {};
    }
    void close() override { open_ = false; }
    bool isOpen() override { return open_; }
    void start(juce::AudioIODeviceCallback *cb) override
    {
        counts.starts++;
        // Not owned, and left in place by stop. The playing flag is what keeps a stopped device
        // from calling a callback that its wrapper may have deleted.
        callback = cb;
        counts.playing = 1;
    }
    void stop() override
    {
        counts.stops++;
        counts.playing = 0;
    }
    bool isPlaying() override { return counts.playing != 0; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 512; }
    double getCurrentSampleRate() override { return 44100.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return {}; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    kiv_audio_test_fakecounts counts{};
    juce::AudioIODeviceCallback *callback = nullptr;
    int nin_, nout_;

private:
    static juce::StringArray names(int n)
    {
        juce::StringArray s;
        for (int i = 0; i < n; i++)
            s.add("ch " + juce::String(i + 1));
        return s;
    }
    bool open_;
};

} // namespace

extern "C" KIV_EXPORT void *kiv_audio_test_fakedevice_new(int nin, int nout, int open)
{
    return new FakeDevice(nin, nout, open != 0);
}

// A wrapper that still holds this device would use it when stopped or freed, so detach it or free
// the wrapper first.
extern "C" KIV_EXPORT void kiv_audio_test_fakedevice_free(void *device)
{
    delete static_cast<FakeDevice *>(device);
}

extern "C" KIV_EXPORT void kiv_audio_test_fakedevice_counts(void *device, kiv_audio_test_fakecounts *out)
{
    if (device && out)
        *out = static_cast<FakeDevice *>(device)->counts;
}

extern "C" KIV_EXPORT kiv_err kiv_audio_test_fakedevice_run(void *device, int n, float *const *out)
{
    auto *d = static_cast<FakeDevice *>(device);
    if (!d || !d->callback || !d->counts.playing)
        return -1;
    // Filling the outputs with 1.0 makes silence written by the callback distinguishable from
    // outputs it never touched.
    for (int c = 0; c < d->nout_; c++)
        for (int i = 0; i < n; i++)
            out[c][i] = 1.0f;
    std::vector<float> silence(size_t(n), 0.0f);
    // All the input channels point at the same array of zeros.
    std::vector<const float *> in(size_t(d->nin_), silence.data());
    d->callback->audioDeviceIOCallbackWithContext(in.data(), d->nin_, out, d->nout_, n, {});
    return 0;
}

extern "C" KIV_EXPORT void kiv_audio_test_wrapper_setdevice(void *wrapper, void *device)
{
    // Objects of another class are ignored. The wrapper only borrows the device, and replacing one
    // neither stops nor deletes the previous device.
    if (wrapper && object_class(wrapper) == jaudiowrapper_class())
        static_cast<t_jaudiowrapper *>(wrapper)->device = static_cast<FakeDevice *>(device);
}
