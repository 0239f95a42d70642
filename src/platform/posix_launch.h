// Opening a web address or a document with the desktop's own opener
// (xdg-open), started directly with the text as its one argument, and
// starting a program by its full name with its arguments: no shell ever
// reads the words.
#pragma once

#include <kiv/kiv_export.h>

#include <functional>
#include <string>
#include <vector>

namespace kivplatform {

// Starts the opener on the text and returns at once: 0, or the error number
// when it cannot be started. done (optional) runs on a thread of its own
// when the opener has ended, with its exit status (128 + the signal number
// when a signal ended it).
KIV_EXPORT int desktop_open(const std::string &text, std::function<void(int)> done);
// The same, waiting for the opener: its exit status, or -1 with *spawnerr set
// when it could not be started.
KIV_EXPORT int desktop_open_wait(const std::string &text, int *spawnerr);
// Starts the program (a full name) with the arguments, the standard handles
// inherited, and returns at once: 0, or the error number when it cannot be
// started; done (optional) as for desktop_open.
KIV_EXPORT int program_start(const std::string &program, const std::vector<std::string> &args,
                             std::function<void(int)> done);

} // namespace kivplatform
