// The class-inits of the list room's kernel classes.
#pragma once

#include <kiv/kiv_types.h>

kiv_err draglist_classinit();
kiv_err obc_classinit();
