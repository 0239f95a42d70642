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
KIV_END_DECLS
