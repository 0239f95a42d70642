// Start-up steps whose parts are not built yet. Each is called by kernel_init
// in its place in the fixed order and does nothing until its part replaces it.
#pragma once

#include <kiv/kiv_types.h>

kiv_err video_docs_init_pending();                  // documentation records of the video objects
kiv_err dict_classinit_pending();                   // "dict"

