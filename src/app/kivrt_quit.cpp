// kivrt's quit: the signals that ask for it, the main loop that waits for it,
// and the steps of quitting without a display.
#include "app/kivrt_quit.h"

#include <kiv/kiv_defer.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_sched.h>

#include "app/kivrt_documents.h"
#include "platform/posix_signals.h"

#include <atomic>

namespace {

std::atomic<bool> g_quit{false};

// On the main thread: the loop ends after the current event.
void stop_loop(void *, kiv_symbol *, short, kiv_atom *)
{
    g_quit.store(true);
    mainthread_toolkit_stop();
}

void on_signal(void *)
{
    kivrt_quit_request();
}

} // namespace

void kivrt_quit_prepare()
{
    kiv::plat::quitsignals_block();
}

void kivrt_quit_request()
{
    // queued, so a loop that has not started yet still sees it when it runs
    defer_low(nullptr, stop_loop, nullptr, 0, nullptr);
}

void kivrt_run_until_quit()
{
    kiv::plat::quitsignals_watch(on_signal, nullptr);
    sched_initialenable();
    while (!g_quit.load())
        mainthread_toolkit_run(1.0e9);
}

void kivrt_quit()
{
    kivrt_close_documents();
    systimer_stop();
    quittask_runall();
}
