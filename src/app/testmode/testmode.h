// The test mode of test builds: settings that make the editor's runs
// repeatable, and a control channel over which a test program asks the
// running editor what it shows.
#pragma once

#include <string>

// Starts the test mode when this build has it and KIV_TESTMODE names a
// socket path; true when the channel listens. Call on the main thread,
// before the documents open: it also fixes what the pictures depend on
// (scale 1, every face DejaVu Sans, carets that do not blink, no fades and
// no box animation unless KIV_TESTMODE_ANIMATE is set, each patcher window
// at (0, 0) at 1024 x 768).
bool testmode_start();
// Closes the channel (nothing when it never started).
void testmode_stop();
// The answer to one request line (without its newline), as the channel
// gives it; the "idle" request answers "idle" here.
std::string testmode_answer(const std::string &request);
