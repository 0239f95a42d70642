/* The system's MIDI devices (ALSA sequencer ports through the toolkit), for
   the MIDI driver modules. The toolkit lives once in the kernel library; a
   driver module reaches the devices only through these calls. */
#ifndef KIV_MIDIIO_H
#define KIV_MIDIIO_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

typedef struct kiv_midiio kiv_midiio;

/* Called on the device's own thread with one complete message (or a piece
   of a long system-exclusive message). */
typedef void (*kiv_midiio_inputfn)(void *arg, const unsigned char *bytes, kiv_int32 length);

/* 1 when the system has a MIDI sequencer to open, else 0. The sequencer
   library's own error messages go to the debug output, not to the terminal. */
KIV_EXPORT kiv_int32 midiio_available(void);
/* The number of input (isinput non-zero) or output devices now; 0 when the
   system has no MIDI sequencer. */
KIV_EXPORT kiv_int32 midiio_devicecount(kiv_int32 isinput);
/* The device's name and identifier, NUL-terminated and cut to size: 0, or
   -1 for an index out of range. */
KIV_EXPORT kiv_err midiio_deviceinfo(kiv_int32 isinput, kiv_int32 index, char *name, kiv_int32 namesize,
                                     char *identifier, kiv_int32 idsize);
/* Opens the input device of that identifier and starts it: fn(arg, ...) is
   called for each message until midiio_close. Null when it cannot be opened. */
KIV_EXPORT kiv_midiio *midiio_openinput(const char *identifier, kiv_midiio_inputfn fn, void *arg);
/* Opens the output device of that identifier; null when it cannot be opened. */
KIV_EXPORT kiv_midiio *midiio_openoutput(const char *identifier);
/* Sends bytes on an output device at once: 0, or -1. */
KIV_EXPORT kiv_err midiio_send(kiv_midiio *device, const unsigned char *bytes, kiv_int32 length);
/* Stops and closes a device; no callback runs after it returns. */
KIV_EXPORT void midiio_close(kiv_midiio *device);

KIV_END_DECLS

#endif
