// Playback of the sound-file object: reader source, transport and resampler
// rendering into a buffer the audio thread copies out with "playsamples".
//
// The audio thread never waits: it only tries the chain's guard, which
// "open", "close" and "setcallback" hold while they change the chain, and
// renders silence for a block it cannot take.
#include "audio/jsoundfile_private.h"

#include <kiv/kiv_class.h>

#include "kernel/builtin.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

void zeros(int outputs, int n, double **arrays)
{
    if (!arrays || n <= 0)
        return;
    for (int c = 0; c < outputs; c++)
        if (arrays[c])
            std::fill(arrays[c], arrays[c] + n, 0.0);
}

// Gives the resampler buffers for the larger of the engine's block and the
// playback buffer, so that a piece never makes it grow them on the audio
// thread at speeds up to 1. Before this it has none and must not render.
void prepare(t_jsoundfile *x, double rate)
{
    if (!x->resampler || !x->buffer)
        return;
    const int block = std::max({x->blocksize, x->buffer->getNumSamples(), 1});
    x->resampler->prepareToPlay(block, rate);
    x->prepared = true;
}

void *jsoundfile_preparetoplay(t_jsoundfile *x, int blocksize, const double *rate)
{
    const double r = rate ? *rate : 0.0;
    jsoundfile_lockchain(x);
    x->blocksize = int(blocksize);
    x->samplerate = jsoundfile_int_sat(r);
    prepare(x, r);
    jsoundfile_unlockchain(x);
    return nullptr;
}

void *jsoundfile_start(t_jsoundfile *x)
{
    jsoundfile_lockchain(x);
    if (x->transport) {
        x->transport->setPosition(0); // moves only once the transport has a rate
        x->transport->start();
        x->playing = 1;
    }
    jsoundfile_unlockchain(x);
    return nullptr;
}

void *jsoundfile_stop(t_jsoundfile *x)
{
    // the transport waits for the audio thread to render its fade-out
    jsoundfile_lockcontrol(x);
    if (x->transport)
        x->transport->stop();
    jsoundfile_unlockcontrol(x);
    return nullptr;
}

void *jsoundfile_resume(t_jsoundfile *x)
{
    jsoundfile_lockchain(x);
    if (x->transport)
        x->transport->start();
    jsoundfile_unlockchain(x);
    return nullptr;
}

void *jsoundfile_loop(t_jsoundfile *x, int on)
{
    jsoundfile_lockchain(x);
    // a looping source takes positions modulo the length
    if (x->transport && x->reader->lengthInSamples > 0) {
        x->transport->setLooping(on != 0);
        x->source->setLooping(on != 0);
    }
    jsoundfile_unlockchain(x);
    return nullptr;
}

void *jsoundfile_speed(t_jsoundfile *x, const double *ratio)
{
    jsoundfile_lockchain(x);
    if (x->resampler && ratio && *ratio >= 0)
        x->resampler->setResamplingRatio(*ratio);
    jsoundfile_unlockchain(x);
    return nullptr;
}

void *jsoundfile_getposition(t_jsoundfile *x, double *out)
{
    if (!out)
        return nullptr;
    jsoundfile_lockchain(x);
    if (!x->transport) {
        *out = 0;
    } else {
        // each in seconds, 0 while the transport has no rate of its own (no
        // "preparetoplay" yet): 0 / 0 then
        const bool rated = x->blocksize != 0;
        const double pos = rated ? x->transport->getCurrentPosition() : 0.0;
        const double length = rated ? x->transport->getLengthInSeconds() : 0.0;
        *out = pos / length;
    }
    jsoundfile_unlockchain(x);
    return nullptr;
}

void *jsoundfile_setcallback(t_jsoundfile *x, void *arg, void (*fn)(void *))
{
    jsoundfile_lockchain(x);
    x->cbarg = arg;
    x->cbfn = fn;
    jsoundfile_unlockchain(x);
    return nullptr;
}

void *jsoundfile_playsamples(t_jsoundfile *x, int outputs, int n, double **arrays)
{
    if (n <= 0 || !arrays || outputs <= 0)
        return nullptr;
    if (!jsoundfile_trylockchain(x)) {
        zeros(outputs, n, arrays);
        return nullptr;
    }
    if (!x->resampler || !x->prepared || !x->buffer || x->buffer->getNumSamples() <= 0) {
        jsoundfile_unlockchain(x);
        zeros(outputs, n, arrays);
        return nullptr;
    }
    juce::AudioSourceChannelInfo &info = *x->info;
    const int length = x->buffer->getNumSamples();
    const int channels = x->buffer->getNumChannels();
    int done = 0;
    while (done < n) {
        // one piece ends at the buffer's end and wraps from there
        const int piece = int(std::min(n - done, length - info.startSample));
        info.numSamples = piece;
        x->resampler->getNextAudioBlock(info);
        for (int c = 0; c < channels && c < outputs; c++) {
            if (!arrays[c])
                continue;
            const float *from = x->buffer->getReadPointer(c, info.startSample);
            for (int i = 0; i < piece; i++)
                arrays[c][done + i] = from[i];
        }
        info.startSample += piece;
        if (info.startSample >= length)
            info.startSample -= length;
        done += piece;
    }
    void (*fn)(void *) = nullptr;
    void *arg = nullptr;
    if (!x->transport->isPlaying() && x->opened && x->playing.exchange(0) == 1) {
        fn = x->cbfn;
        arg = x->cbarg;
    }
    jsoundfile_unlockchain(x);
    if (fn)
        fn(arg);
    return nullptr;
}

} // namespace

void jsoundfile_buildchain(t_jsoundfile *x, int channels, int blocksize)
{
    x->source = new juce::AudioFormatReaderSource(x->reader, false);
    x->source->setLooping(false);
    x->transport = new juce::AudioTransportSource;
    // no read-ahead: the toolkit would need a thread of its own for it
    x->transport->setSource(x->source, 0, nullptr, 0.0, 2);
    x->resampler = new juce::ResamplingAudioSource(x->transport, false, 2);
    const int n = channels < 0 ? int(x->reader->numChannels) : channels;
    x->buffer = new juce::AudioBuffer<float>(std::max(n, 0), std::max(blocksize, 0));
    x->buffer->clear();
    x->info = new juce::AudioSourceChannelInfo(*x->buffer);
    x->info->startSample = 0;
    x->info->numSamples = 0;
    x->transport->setPosition(0);
    x->prepared = false;
    if (x->blocksize != 0)
        prepare(x, x->samplerate);
}

void jsoundfile_deletechain(t_jsoundfile *x)
{
    x->prepared = false;
    delete x->resampler;
    x->resampler = nullptr;
    if (x->transport)
        x->transport->setSource(nullptr);
    delete x->transport;
    x->transport = nullptr;
    delete x->source;
    x->source = nullptr;
    delete x->info;
    x->info = nullptr;
    delete x->buffer;
    x->buffer = nullptr;
}

void jsoundfile_addplaymethods(kiv_class *c)
{
    class_addmethod(c, kmeth(jsoundfile_start), "start", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(jsoundfile_stop), "stop", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(jsoundfile_stop), "pause", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(jsoundfile_resume), "resume", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(jsoundfile_loop), "loop", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(jsoundfile_speed), "speed", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(jsoundfile_getposition), "getposition", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(jsoundfile_preparetoplay), "preparetoplay", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(jsoundfile_playsamples), "playsamples", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(jsoundfile_setcallback), "setcallback", KIV_A_CANT, 0);
}
