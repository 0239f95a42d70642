// The application receiver: the object bound to the symbol "kiv", to which
// start-up files, text preferences, patchers and menus send their messages.
#pragma once

#include <kiv/kiv_receiver.h>

KIV_BEGIN_DECLS
/* The receiver, or null before kiv_setup. */
KIV_EXPORT void *app_receiver_get(void);
/* The class "kiv" (preferences are added to it as attributes), or null
   before kiv_setup. */
KIV_EXPORT struct kiv_class *app_receiver_class(void);
KIV_END_DECLS
