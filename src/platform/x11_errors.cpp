// An X error handler that lets the program go on: the toolkit makes requests
// a bare server refuses (properties of window-manager atoms that do not
// exist), and it installs a handler of its own only in programs it starts.
#include "platform/x11_errors.h"

#include <X11/Xlib.h>

namespace kiv::plat {

namespace {
int ignore_error(Display *, XErrorEvent *)
{
    return 0;
}
} // namespace

void x11_survive_protocol_errors()
{
    static const bool installed = [] {
        XSetErrorHandler(ignore_error);
        return true;
    }();
    (void)installed;
}

} // namespace kiv::plat
