// The audio device wrapper "jaudiowrapper": starting and stopping its device
// and the two callbacks the device calls. Its device comes from the
// wrapper's device creation; the callbacks may change while the device runs,
// so the audio thread reads them atomically, and with no I/O callback the
// device gets silence.
#include "audio/jaudiowrapper.h"
#include "audio/audio_classes.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"

#include <cstring>
#include <new>

namespace kiv::audio {

// What the device calls: the wrapper's I/O callback, else silence.
class WrapperDeviceCallback final : public juce::AudioIODeviceCallback {
public:
    explicit WrapperDeviceCallback(t_jaudiowrapper *w) : w_(w) {}
    void audioDeviceIOCallbackWithContext(const float *const *in, int nin, float *const *out, int nout, int nsamples,
                                          const juce::AudioIODeviceCallbackContext &) override
    {
        if (kiv_jaw_iocallback io = w_->iocallback.load(std::memory_order_acquire)) {
            io(w_, in, nin, out, nout, nsamples);
            return;
        }
        for (int c = 0; c < nout; c++)
            if (out && out[c] && nsamples > 0)
                std::memset(out[c], 0, sizeof(float) * size_t(nsamples));
    }
    void audioDeviceAboutToStart(juce::AudioIODevice *) override {}
    void audioDeviceStopped() override {}

private:
    t_jaudiowrapper *w_;
};

} // namespace kiv::audio

namespace {

kiv_class *g_class = nullptr;

void *jaw_new()
{
    auto *x = static_cast<t_jaudiowrapper *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->device = nullptr;
    new (&x->iocallback) std::atomic<kiv_jaw_iocallback>(nullptr);
    new (&x->hardwarecallback) std::atomic<kiv_jaw_hardwarecallback>(nullptr);
    x->callback = new (std::nothrow) kiv::audio::WrapperDeviceCallback(x);
    x->samplerate = 44100.0;
    x->vectorsize = 512;
    return x;
}

void jaw_free(t_jaudiowrapper *x)
{
    if (x->device && x->device->isPlaying())
        x->device->stop();
    delete x->callback;
    x->callback = nullptr;
}

// Opens the device when it is not open yet (every input and output channel,
// at the wrapper's rate and vector size), then starts it.
void *jaw_start(t_jaudiowrapper *x)
{
    juce::AudioIODevice *d = x->device;
    if (!d || !x->callback)
        return nullptr;
    if (!d->isOpen()) {
        juce::BigInteger ins, outs;
        ins.setRange(0, d->getInputChannelNames().size(), true);
        outs.setRange(0, d->getOutputChannelNames().size(), true);
        d->open(ins, outs, x->samplerate, x->vectorsize);
    }
    d->start(x->callback);
    return nullptr;
}

void *jaw_stop(t_jaudiowrapper *x)
{
    if (x->device)
        x->device->stop();
    return nullptr;
}

void *jaw_setiocallback(t_jaudiowrapper *x, kiv_jaw_iocallback fn)
{
    x->iocallback.store(fn, std::memory_order_release);
    return nullptr;
}

void *jaw_sethardwarecallback(t_jaudiowrapper *x, kiv_jaw_hardwarecallback fn)
{
    x->hardwarecallback.store(fn, std::memory_order_release);
    return nullptr;
}

} // namespace

kiv_class *jaudiowrapper_class()
{
    return g_class;
}

extern "C" KIV_EXPORT kiv_err jaudiowrapper_initclass(void)
{
    if (g_class)
        return 0;
    kiv_class *c = class_new("jaudiowrapper", kmeth(jaw_new), kmeth(jaw_free), sizeof(t_jaudiowrapper), nullptr, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    class_addmethod(c, kmeth(jaw_start), "start", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(jaw_stop), "stop", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(jaw_setiocallback), "setiocallback", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(jaw_sethardwarecallback), "sethardwarecallback", KIV_A_CANT, 0);
    if (kiv_err e = class_register(gensym("nobox"), c); e != 0) {
        class_free(c);
        return e;
    }
    g_class = c;
    return 0;
}
