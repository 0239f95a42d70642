// Class inits of the files layer, called by kernel_init.
#pragma once

#include <kiv/kiv_types.h>

extern "C" KIV_EXPORT kiv_err obfile_initclass(void);
extern "C" KIV_EXPORT kiv_err filewatcher_initclass(void);
extern "C" KIV_EXPORT kiv_err onecopy_initclass(void);
extern "C" KIV_EXPORT kiv_err fpviewer_initclass(void);
