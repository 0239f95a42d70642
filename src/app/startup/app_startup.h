// The application's start, run and quit inside the program: the three
// start-up lists, the receiver "kivapplication" with its nested loops, the
// quit request, and the process's identity.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS

// The lists whose steps are recorded as they run.
enum { APP_LIST_EARLY = 0, APP_LIST_SYSINIT = 1, APP_LIST_SHUTDOWN = 2, APP_LIST_APPLICATION = 3 };
// The name of the index-th step that ran in a list, or null.
KIV_EXPORT const char *app_startup_step(int list, int index);
// Records a step of the application object's own life cycle.
void app_record_step(const char *name);

// 1 when the program has a display to show windows on (DISPLAY names one).
// Without one, alerts are answered on the console, and kivrt runs as a batch
// tool: it neither hands its documents to a running instance nor listens for
// later starts.
KIV_EXPORT int app_has_display(void);

KIV_EXPORT void app_earlystartup(void);
KIV_EXPORT int app_sysinit(void);
// The application menus: the interface file and the themes of the
// "interfaces" folder (none: a console error and no menus).
KIV_EXPORT void app_initmenus(void);
KIV_EXPORT void app_sysshutdown(void);

// The receiver "kivapplication": made once, freed at the end of shutdown.
KIV_EXPORT void app_startreceiver(void);
KIV_EXPORT void app_freereceiver(void);
KIV_EXPORT void *app_kivapplication(void);
// 1 when the receiver was freed while the timer or a worker still ran.
KIV_EXPORT int app_receiver_freedlive(void);
// The receiver's hidden event window: made (when there is none), made when
// missing after the pump's interval is read again, and destroyed. A message
// posted to it (1035: choose a font) is handled from the message loop; -1
// when there is no window.
KIV_EXPORT void eventwindow_make(void *receiver);
KIV_EXPORT void eventwindow_update(void *receiver);
KIV_EXPORT void eventwindow_destroy(void *receiver);
KIV_EXPORT kiv_err eventwindow_postmessage(kiv_int32 number);

// The application's own loop: runs until the toolkit is asked to quit
// ("quit" with a force at depth 0); app_quitasked tells whether it was.
KIV_EXPORT void app_runloop(void);
// Posts fn(arg) to the toolkit's message loop (any thread); it runs on the
// main thread from the loop or a nested "run".
KIV_EXPORT void app_postmessage(void (*fn)(void *), void *arg);
KIV_EXPORT int app_quitasked(void);

// The quit request: asks about every changed document, then tells
// "kivapplication" to quit. 1 when the quit was committed.
KIV_EXPORT int app_tryquit(void);
// Committed quits so far, and whether the last request was refused.
KIV_EXPORT int app_quitcommitted(void);
KIV_EXPORT int app_quitrefused(void);
// A quit that asks nothing (a second signal after a refused quit).
KIV_EXPORT void app_forcequit(void);

// The command line as given: every argument joined with single blanks
// (null without arguments), kept for the process.
KIV_EXPORT void app_setcommandline(int argc, char **argv);
KIV_EXPORT const char *app_savedcommandline(void);

KIV_END_DECLS

// Fills the containers' hook for the debug object's statistics (start-up).
void kivdebug_fill_hooks();

#include <functional>
// The same with any callable; what is still queued when the toolkit ends is
// dropped with it.
KIV_EXPORT void app_postmessage_call(std::function<void()> fn);
