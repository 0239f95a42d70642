/* Alert dialogs: a message, an optional explanation and up to three buttons.
   Each call answers 1, 2 or 3 for its first, second and third button; the
   third is the cancel button. Without a display an alert prints its text and
   answers 3, which writes or discards nothing. */
#ifndef KIV_ALERT_H
#define KIV_ALERT_H

#include <kiv/kiv_export.h>

KIV_BEGIN_DECLS

/* "Yes", "No", "Cancel". */
KIV_EXPORT short advise(const char *fmt, ...) KIV_PRINTF(1, 2);
/* "Save", "Don't Save", "Cancel"; the window is not used. */
KIV_EXPORT short wind_advise(void *window, const char *fmt, ...) KIV_PRINTF(2, 3);
/* The next alert shows no third button (and no close box). */
KIV_EXPORT void wind_nocancel(void);
/* A null or empty button text hides that button. */
KIV_EXPORT short advise_explain(const char *message, const char *explanation, const char *button1,
                                const char *button2, const char *button3);
KIV_EXPORT short wind_advise_explain(void *window, const char *message, const char *explanation,
                                     const char *button1, const char *button2, const char *button3);
/* A notice with the one button "OK". From any thread: off the main thread the
   text is shown later on the main thread, and while one such notice waits,
   further ones are dropped. */
KIV_EXPORT void ouchstring(const char *fmt, ...) KIV_PRINTF(1, 2);

KIV_END_DECLS

#endif
