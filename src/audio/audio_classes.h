// Class-inits of the audio and service classes, called by start-up.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS
// The MIDI event list "jmidifile" (name space "nobox"); once.
KIV_EXPORT kiv_err jmidifile_initclass(void);
// The sound-file object "jsoundfile" (name space "nobox"); once.
KIV_EXPORT kiv_err jsoundfile_initclass(void);
// The audio device wrapper "jaudiowrapper" (name space "nobox") with its
// start, stop and callback methods; once.
KIV_EXPORT kiv_err jaudiowrapper_initclass(void);
KIV_END_DECLS
