// Shared between the multigraph's files: its class-inits.
#pragma once

#include <kiv/kiv_multigraph.h>

kiv_err multigraph_scheduler_classinit();
