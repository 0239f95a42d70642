// One running instance per program file: a later start hands its arguments
// to the running one over a Unix-domain socket in the user's runtime folder
// (owner-only; each side checks that the other runs as the same user) and
// ends only once they were taken.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kiv::plat {

// The socket's name for a program file: in $XDG_RUNTIME_DIR when that is a
// folder of ours that only we can enter, else in a folder of ours made
// 0700 in the temporary folder; empty when neither can be had.
std::string instance_socket_path(const std::string &program);

// Hands the arguments to the instance listening at path: true only when it
// acknowledged them. False (nothing taken) when none listens, it runs as
// another user, or it does not answer within timeout_ms.
bool instance_handover(const std::string &path, const std::vector<std::string> &args, int timeout_ms);

// Listens at path on a thread of its own: each hand-over from a process of
// the same user, whole and within the limits, is given to take (on that
// thread) before it is acknowledged. False when the socket cannot be made
// (another instance holds it).
bool instance_listen(const std::string &path, std::function<void(std::vector<std::string>)> take);
// Stops listening and removes the socket.
void instance_stop();

// The limits of one hand-over.
constexpr unsigned kInstanceMaxArgs = 1024;
constexpr unsigned kInstanceMaxArgBytes = 4096;

} // namespace kiv::plat
