// The periodic timer thread: calls tick(arg) every period on absolute-time
// sleeps, at real-time priority where the system allows it.
#pragma once

#include <cstdint>

namespace kiv::plat {
// Starts the thread unless it runs; false when it cannot be started.
bool timer_start(double period_ms, void (*tick)(void *), void *arg);
// Stops and joins the thread; nothing when it does not run. Not from the tick.
void timer_stop();
bool timer_running();
// Changes the period (ms, > 0); the running thread re-arms from now.
void timer_setperiod(double period_ms);
double timer_getperiod();
// When the running thread has fallen more than 1 ms behind its plan, it
// re-arms from now (instead of catching up); true when a resync was asked.
bool timer_resync();
// Raised by each start and stop.
uint32_t timer_generation();
// 1 when the running thread got real-time priority.
bool timer_realtime();
} // namespace kiv::plat
