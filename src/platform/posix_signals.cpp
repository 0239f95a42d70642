// The quit signals (SIGINT, SIGTERM): blocked everywhere, taken with sigwait
// by one detached thread.
#include "platform/posix_signals.h"

#include <pthread.h>
#include <signal.h>

namespace kiv::plat {

namespace {

sigset_t quit_set()
{
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGINT);
    sigaddset(&s, SIGTERM);
    return s;
}

struct Watch {
    void (*fn)(void *);
    void *arg;
};

Watch g_watch{nullptr, nullptr};

void *wait_for_signal(void *)
{
    sigset_t s = quit_set();
    for (;;) {
        int sig = 0;
        if (sigwait(&s, &sig) == 0 && g_watch.fn)
            g_watch.fn(g_watch.arg);
    }
    return nullptr;
}

} // namespace

void quitsignals_block()
{
    sigset_t s = quit_set();
    pthread_sigmask(SIG_BLOCK, &s, nullptr);
}

bool quitsignals_watch(void (*fn)(void *), void *arg)
{
    g_watch = {fn, arg};
    pthread_t t;
    if (pthread_create(&t, nullptr, wait_for_signal, nullptr) != 0)
        return false;
    pthread_detach(t);
    return true;
}

} // namespace kiv::plat
