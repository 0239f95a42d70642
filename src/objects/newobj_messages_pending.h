// The legacy creator's messages for the classes of this folder that are made
// through it ("f", "float", "swap", "fswap", "stripnote"). The creator is not
// built yet: its class-init adds these to its own class when it lands.
#pragma once

#include <kiv/kiv_class.h>

KIV_BEGIN_DECLS
// Adds the creator's message for selector s (a constructor: the new object
// is its result) to class c, or to the class definition in progress when c
// is null: 0, or -1 when s is not one of these names.
KIV_EXPORT kiv_err objects_newobj_messages_pending(kiv_class *c, kiv_symbol *s);
KIV_END_DECLS
