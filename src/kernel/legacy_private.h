// Start-up steps of the legacy interface.
#pragma once

#include <kiv/kiv_types.h>

// "symobject", registered in "nobox".
kiv_err symobject_classinit();
// The "##global_eventnotifier##" class and its one object bound to "##eventnotifier##".
kiv_err global_eventnotifier_init();
