// The owner of the completion window's description text, which answers its
// link clicks: the "autocompletion_actant" class and its one object.
#pragma once

#include <kiv/kiv_types.h>

extern "C" {

// Its "action": the link text parsed into atoms; with two or more, the
// second as a symbol when the first is "object", else the first as a
// symbol; null with fewer than two.
KIV_EXPORT kiv_symbol *autocompletion_actant_action(void *actant, const char *text);
// The one object, made with its class on first use.
KIV_EXPORT void *autocompletion_actant_get(void);
KIV_EXPORT kiv_err autocompletion_actant_initclass(void);
}
