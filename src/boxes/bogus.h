// The placeholder classes: "jbogus" (the object of an object box whose object
// could not be made) and "juibogus" (a whole box for a missing UI class).
#pragma once

#include <kiv/kiv_types.h>

// A new "jbogus" object (the creator's "jbogus" message).
void *jbogus_new();
// Registers both classes.
kiv_err bogus_classinit();
