// Start-up steps of the legacy interface.
#pragma once

#include <kiv/kiv_types.h>

// "symobject", registered in "nobox".
kiv_err symobject_classinit();
// The "##global_eventnotifier##" class and its one object bound to "##eventnotifier##".
kiv_err global_eventnotifier_init();

// While a class definition is open and a class other than its own is being
// registered: the definition's file name without "kv64" and its path id.
bool classdef_current_file(kiv_symbol **filename, short *pathid);
