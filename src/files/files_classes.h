// Class inits of the files layer and its answers to the lower rooms' hooks,
// called by start-up.
#pragma once

#include <kiv/kiv_types.h>

extern "C" KIV_EXPORT kiv_err obfile_initclass(void);
extern "C" KIV_EXPORT kiv_err filewatcher_initclass(void);
extern "C" KIV_EXPORT kiv_err onecopy_initclass(void);
extern "C" KIV_EXPORT kiv_err fpviewer_initclass(void);

// Fills the kernel's and the containers' hooks that the files layer answers
// (start-up).
void files_fill_hooks();
