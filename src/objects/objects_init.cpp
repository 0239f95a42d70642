// Start-up list of the built-in object classes, run once by kernel start-up
// after the kernel's own classes.
#include "objects/objects_init.h"

#include "kernel/buffers_classes.h"
#include "objects/error_internal.h"
#include "objects/midi/midi_private.h"
#include "objects/proxy_internal.h"

extern "C" KIV_EXPORT void objects_init(void)
{
    proxy_initclass();
    toolfile_initclass();
    error_initclass();
    midiin_objects_initclasses();
    midiout_objects_initclasses();
    midiparse_initclass();
    midiformat_initclass();
}
