// The test mode of test builds: settings that make the editor's runs
// repeatable, and a control channel over which a test program asks the
// running editor what it shows.
#pragma once

#include <string>

// Starts the test mode when this build has it and KIV_TESTMODE names a
// socket path; true when the channel listens. Call on the main thread.
bool testmode_start();
// Closes the channel (nothing when it never started).
void testmode_stop();
// The answer to one request line (without its newline), as the channel
// gives it; the "idle" request answers "idle" here.
std::string testmode_answer(const std::string &request);
