// The alert dialog inside the program: its record and the answerer tests
// put in place of a person.
#pragma once

#include <kiv/kiv_export.h>

#include <stddef.h>

// Texts are UTF-8, each cut on a character boundary to fit its field.
struct kiv_alert_record {
    char button[3][128]; // empty: hidden
    char message[512];
    char explanation[512]; // empty: none
    char enabled[3];
};

// What the answerer may return besides 1, 2 and 3: the dialog's close box.
enum { KIV_ALERT_CLOSEBOX = 0 };

typedef int (*kiv_alert_answerer)(const kiv_alert_record *record, void *arg);

KIV_BEGIN_DECLS
// Answers every alert instead of a person (null: a person, or Cancel without
// a display).
KIV_EXPORT void alert_setanswerer(kiv_alert_answerer fn, void *arg);
// The dialog itself (main thread).
KIV_EXPORT short advise_dialog(const char *message, const char *explanation, const char *button1,
                               const char *button2, const char *button3, char button1enabled);
// Copies text into a field of size bytes, cut on a UTF-8 character boundary.
KIV_EXPORT void alert_copyfield(char *field, size_t size, const char *text);
// The key of a button: the letter after its "&" in lower case, 0 without one.
KIV_EXPORT int alert_buttonkey(const char *text);
// The kernel's hooks of the alerts and the quit request (start-up).
void alerts_fill_hooks(void);
KIV_END_DECLS
