// Start-up steps whose parts are not built yet. Each is called by kernel_init
// in its place in the fixed order and does nothing until its part replaces it.
#pragma once

#include <kiv/kiv_types.h>

void kernel_random_seed_pending();                  // the kernel random generator
bool registered_object_tables_pending();            // registered objects and the 3499-slot table
kiv_err attr_classinit_pending();                   // the attribute value classes
kiv_err reg_object_classinit_pending();             // "reg_object" and its three companions
kiv_err outlet_lock_init_pending();                 // the outlet-message lock
kiv_err obex_tester_classinit_pending();            // "obex_tester" and "obex_tester_subclass"
kiv_err obfile_classinit_pending();                 // "obfile"
kiv_err video_docs_init_pending();                  // documentation records of the video objects
kiv_err symobject_classinit_pending();              // "symobject"
kiv_err param_object_classinit_pending();           // "param_object"
kiv_err dict_classinit_pending();                   // "dict"
kiv_err project_classinit_pending();                // "project"
