/* Popups: a short text in a bubble pointing at a box of a patcher view, shown
   at once, going after a moment (hovering holds it) and going with the box's
   component. A popup handle holds at most one bubble at a time and forgets
   it by itself when the bubble goes; the next show makes a new one. Main
   thread only. */
#ifndef KIV_POPUP_H
#define KIV_POPUP_H

#include "kiv_export.h"

KIV_BEGIN_DECLS

typedef struct kiv_popup kiv_popup;

/* A new, empty popup handle. */
KIV_EXPORT kiv_popup *popup_new(void);
/* Shows the text (UTF-8) in the handle's bubble, pointing at the box's
   component in the view (made on first use from the view's
   "patchercomponent" and "boxcomponent" answers; nothing without them). */
KIV_EXPORT void popup_show(kiv_popup *popup, void *box, void *view, const char *text);
/* Deletes the handle's bubble when it still exists, then the handle; a null
   handle does nothing. */
KIV_EXPORT void popup_free(kiv_popup *popup);

KIV_END_DECLS

#endif
