// The signals that ask a program to quit (interrupt and terminate): blocked
// in every thread and taken by one waiting thread, so no handler runs in the
// middle of other code.
#pragma once

namespace kiv::plat {
// Blocks both signals in the calling thread and in every thread it starts
// later; call before any thread is started.
void quitsignals_block();
// Starts the waiting thread: fn(arg) is called on it for every one of the
// two signals that arrives. False when the thread cannot be started.
bool quitsignals_watch(void (*fn)(void *), void *arg);
} // namespace kiv::plat
