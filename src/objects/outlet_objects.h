// Class-inits of the message-ordering boxes built on the outlets.
#pragma once

#include <kiv/kiv_types.h>

kiv_err trigger_classinit();
kiv_err unpack_classinit();
