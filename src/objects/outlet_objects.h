// Class-inits of the message-ordering boxes built on the outlets (run in the
// outlets' start-up step).
#pragma once

#include <kiv/kiv_types.h>

kiv_err trigger_classinit();
kiv_err unpack_classinit();
