// kivrt's quit signals: interrupt and terminate ask for the normal quit on
// the main thread; a signal after a refused quit forces it.
#pragma once

// Blocks the quit signals; call first, before any thread starts.
void kivrt_quit_prepare();
// Starts watching for the signals.
void kivrt_watch_signals();
