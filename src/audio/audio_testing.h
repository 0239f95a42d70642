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

KIV_END_DECLS
