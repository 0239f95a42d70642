// kivrt's run and quit without a display: the main loop runs until an
// interrupt or terminate signal asks to quit, then the program quits as the
// application does (documents closed, quit tasks run).
#pragma once

// Blocks the quit signals; call first, before any thread starts.
void kivrt_quit_prepare();
// Runs the main thread's loop until a quit is asked.
void kivrt_run_until_quit();
// Asks the running loop to end (from any thread).
void kivrt_quit_request();
// The quit itself: the documents are closed, the timer stops and the quit
// tasks run.
void kivrt_quit();
