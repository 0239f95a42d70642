// The class-init of the event-context reporter (its patcher and project
// queries go through kernel/hooks.h).
#pragma once

#include <kiv/kiv_types.h>

kiv_err eventreporter_classinit();
