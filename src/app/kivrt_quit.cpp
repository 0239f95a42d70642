// kivrt's quit signals: taken by a waiting thread, which hands each to the
// main thread as the system's quit request.
#include "app/kivrt_quit.h"

#include <kiv/kiv_defer.h>

#include "app/startup/app_startup.h"
#include "platform/posix_signals.h"

namespace {

// On the main thread: the normal quit, or, after one was refused (a
// changed document kept), the quit that asks nothing.
void quit_on_main(void *, kiv_symbol *, short, kiv_atom *)
{
    if (app_quitrefused())
        app_forcequit();
    else
        app_tryquit();
}

void on_signal(void *)
{
    defer_low(nullptr, quit_on_main, nullptr, 0, nullptr);
}

} // namespace

void kivrt_quit_prepare()
{
    kiv::plat::quitsignals_block();
}

void kivrt_watch_signals()
{
    kiv::plat::quitsignals_watch(on_signal, nullptr);
}
