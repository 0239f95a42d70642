// Sound files through the sound-file object: any bytes opened whole from a
// full name and by name in a folder under each extension, then the header
// getters, frames read at the start and the end, markers and playback.
#include "fuzz_support.h"

#include <kiv/kiv_object.h>

#include "audio/audio_classes.h"

#include <vector>

namespace {

// Decoding takes time in the frames a header claims; real test files are
// small, and the whole file is held in memory for a path-id open.
constexpr size_t kMaxSoundInput = 64 * 1024;

// Reads past this many frames are cut: a header may claim billions.
constexpr int kMaxFrames = 4096;

template <class... A> intptr_t call(void *x, const char *sel, A... a)
{
    auto m = reinterpret_cast<void *(*)(void *, A...)>(object_method_direct_getmethod(x, gensym(sel)));
    if (!m)
        kivfuzz::fail("jsoundfile", sel);
    return intptr_t(m(x, a...));
}

void exercise(void *x)
{
    static const char *const getters[] = {
        "getsr",           "getformat",         "getchannelcount",    "getlength",
        "getbitspersample", "getisfloatdata",   "getsustainloopmode", "getsustainloopstart",
        "getsustainloopend", "getreleaseloopmode", "getreleaseloopstart", "getreleaseloopend",
        "getbasepitch",    "getdetune",         "getlowpitch",        "gethighpitch",
        "getlowvelocity",  "gethighvelocity",   "getgain"};
    for (const char *g : getters)
        call(x, g);
    const intptr_t length = call(x, "getlength");
    const int frames = int(std::min<intptr_t>(std::max<intptr_t>(length, 0), kMaxFrames));
    static std::vector<float> dest(2 * kMaxFrames + 2);
    for (int channels : {1, 2}) {
        call(x, "readfloats", dest.data(), 0, frames, channels);
        const int end = int(std::min<intptr_t>(std::max<intptr_t>(length, 0), 0x7FFFFFFF));
        call(x, "readfloats", dest.data(), std::max(end - 16, 0), 16, channels);
        call(x, "readfloats", dest.data(), end, 1, channels);
    }
    for (int id : {0, 1, 2, 3, 0x7FFF, -1})
        call(x, "searchmarkers", id);
    const double rate = 44100;
    call(x, "preparetoplay", 64, &rate);
    call(x, "start");
    double a[100], b[100];
    double *outs[2] = {a, b};
    for (int k = 0; k < 4; k++)
        call(x, "playsamples", 2, 100, outs);
    double pos = 0;
    call(x, "getposition", &pos);
    call(x, "loop", 1);
    call(x, "playsamples", 2, 100, outs);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > kMaxSoundInput || !kivfuzz::take(size))
        return 0;
    static bool ready = jsoundfile_initclass() == 0;
    if (!ready)
        kivfuzz::fail("jsoundfile", "no jsoundfile class");
    void *x = object_new(nullptr, gensym("jsoundfile"));
    kivfuzz::write_file("in.bin", data, size);
    if (call(x, "open", short(0), kivfuzz::full_name("in.bin").c_str(), -1, 512) == 0)
        exercise(x);
    static const char *const names[] = {"in.wav", "in.aif", "in.flac", "in.ogg", "in.raw"};
    for (const char *name : names) {
        kivfuzz::write_file(name, data, size);
        if (call(x, "open", kivfuzz::scratch().path, name, 2, 256) == 0)
            exercise(x);
        call(x, "close");
        kivfuzz::remove_file(name);
    }
    freeobject(static_cast<kiv_object *>(x));
    kivfuzz::remove_file("in.bin");
    return 0;
}
