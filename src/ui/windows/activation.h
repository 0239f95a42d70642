// The application's activation as the windows see it: a monitor that, a
// moment after a window's active state changes, checks whether one of our
// windows is active while the process has the focus, and on a change
// resumes or suspends the scheduler and restacks the floating windows.
#pragma once

namespace kiv::windows {

// A window's active state changed: the check runs 50-100 ms later.
void activation_changed();
// A window went away.
void activation_window_gone();
// Runs the check now (the monitor's timer calls it).
void activation_check();
// The stored state: -1 before the first check, then 0 or 1.
int activation_state();
// True while the program is in front: the stored state while the monitor
// runs (windows of ours exist and it has checked), else the check's own rule
// asked now (the focus lies in one of our windows).
bool program_in_front();

} // namespace kiv::windows
