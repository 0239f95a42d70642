// The application receiver: the object bound to the symbol "kiv", to which
// start-up files and text preference files send their "kiv ..." lines.
#pragma once

#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS
/* Makes the receiver and binds it to "kiv" (once), after making the font
   tables it answers for. Kernel start-up calls it. */
KIV_EXPORT kiv_err app_receiver_init(void);
/* The receiver, or null before app_receiver_init. */
KIV_EXPORT void *app_receiver_get(void);
KIV_END_DECLS
