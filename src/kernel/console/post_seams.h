// What posting needs of subsystems that come later; each is one function in
// post_seams.cpp, to be replaced by the real service.
#pragma once

#include <kiv/kiv_types.h>

// Runs fn(x, s) later on the main thread.
void post_defer_low(void (*fn)(void *x, kiv_symbol *s), void *x, kiv_symbol *s);
// Delivers a posted text to the objects subscribed to errors, with the
// selector "error" or "postname" (the message is built by post_relaymessage).
void post_errorrelay_deliver(void *x, kiv_symbol *selector, const char *text);
// Shows the text in the error display of the patcher that shows x; false when
// there is no such patcher.
bool post_error_obtrusive_display(void *x, const char *text);
// The console text of a dictionary as a new sysmem block (caller frees), or null.
char *post_dictionary_text(void *d);
