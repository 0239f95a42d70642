// Entry points for the audio tests and benchmarks: the toolkit's WAV and
// AIFF writers and its format manager's readers, reached with plain values
// only, since the toolkit is private to the library.
#pragma once

#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS
enum { KIV_AUDIO_TEST_WAV = 0, KIV_AUDIO_TEST_AIFF = 1 };
// Writes frames x channels whole-number samples (interleaved, each within
// the bit depth) to a new file with the toolkit's writer of the format: 0,
// or -1 when the toolkit refuses.
KIV_EXPORT kiv_err kiv_audio_test_toolkit_write(const char *fullname, int format, int channels, int bits, double rate,
                                                const kiv_int32 *samples, kiv_int32 frames);

// A file as the toolkit's reader sees it.
typedef struct kiv_audio_test_reading {
    int64_t frames;
    double rate;
    int channels;
    int bits;
    int floating;
} kiv_audio_test_reading;
// The toolkit's reader for a file (createReaderFor of a format manager with
// the basic formats, made once): 0 and what it read, -1 when none takes it.
KIV_EXPORT kiv_err kiv_audio_test_toolkit_read(const char *fullname, kiv_audio_test_reading *out);

// The raw format's writer over a memory stream: frames of the channel
// arrays (a null array ends the list) at the bit depth, the float flag as
// given. The bytes written (at most cap into out), or -1 when refused.
KIV_EXPORT kiv_atom_long kiv_audio_test_raw_write(int bits, int floatdata, int channels, const kiv_int32 *const *arrays,
                                                  kiv_int32 frames, unsigned char *out, kiv_atom_long cap);
// The raw format's reader over size bytes, its length set to length when
// not negative: readSamples of n into channel arrays dest[0..2) from offset,
// starting at sample start. The reader's facts into *fresh (before length).
KIV_EXPORT kiv_err kiv_audio_test_raw_read(const unsigned char *bytes, kiv_atom_long size, kiv_atom_long length,
                                           kiv_atom_long start, int n, int offset, kiv_int32 *const *dest,
                                           kiv_audio_test_reading *fresh);

// The toolkit's reader for a file kept open for reads (null when none takes
// it), and closed.
KIV_EXPORT void *kiv_audio_test_toolkit_open(const char *fullname);
KIV_EXPORT void kiv_audio_test_toolkit_close(void *reader);
// frames from start through the reader's float read, each frame mixed to
// mono (the double sum / channels) into dest: 0, or -1 when the read fails.
KIV_EXPORT kiv_err kiv_audio_test_toolkit_readmono(void *reader, float *dest, int64_t start, int frames);
// The audio device bridge driven by hand, as a device and its type would:
// one audio callback with those buffers, then one device-list change.
KIV_EXPORT void kiv_audio_test_wrapper_callback(void (*audio)(void *user, const float *const *in, int nin,
                                                              float *const *out, int nout, int nsamples),
                                                void (*devicelistchanged)(void *user), void *user,
                                                const float *const *in, int nin, float *const *out, int nout,
                                                int nsamples);

// A device of the toolkit's kind made here for the wrapper tests: nin and nout
// channels, closed; it counts its opens, starts and stops and runs its
// callback only when asked.
KIV_EXPORT void *kiv_audio_test_fakedevice_new(int nin, int nout, int open);
KIV_EXPORT void kiv_audio_test_fakedevice_free(void *device);
typedef struct kiv_audio_test_fakecounts {
    int opens, starts, stops;
    int openedins, openedouts; // the channels the last open asked for
    int playing;
} kiv_audio_test_fakecounts;
KIV_EXPORT void kiv_audio_test_fakedevice_counts(void *device, kiv_audio_test_fakecounts *out);
// One block of n samples through the callback the device was started with;
// its output channels (nout arrays of n) start as 1.0: 0, or -1 when it
// runs no callback.
KIV_EXPORT kiv_err kiv_audio_test_fakedevice_run(void *device, int n, float *const *out);
// Gives a "jaudiowrapper" the device (null takes it away).
KIV_EXPORT void kiv_audio_test_wrapper_setdevice(void *wrapper, void *device);
KIV_END_DECLS
