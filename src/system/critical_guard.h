// A critical section held for a scope (the global one by default).
#pragma once

#include <kiv/kiv_systhread.h>

#include "system/quick_lock.h"

namespace kiv {

namespace crit {
// The global section (and the fallback mutex, the same lock): a quick lock,
// so that the many short holds of the kernel cost one compare-and-swap.
extern constinit QuickLock g_global_section;
// How many times this thread entered the global section (as a section).
extern constinit __attribute__((tls_model("initial-exec"))) thread_local int t_global_depth;

// critical_enter(nullptr) and critical_exit(nullptr), inline.
inline void global_enter()
{
    if (t_global_depth > 0) // (held: only the holder changes its depth)
        g_global_section.depth++;
    else
        quick_lock(&g_global_section);
    t_global_depth++;
}
inline void global_exit()
{
    t_global_depth--;
    quick_unlock(&g_global_section);
}
} // namespace crit

class CriticalGuard {
public:
    explicit CriticalGuard(kiv_critical c = nullptr) : m_c(c)
    {
        if (global())
            crit::global_enter();
        else
            critical_enter(m_c);
    }
    ~CriticalGuard()
    {
        if (global())
            crit::global_exit();
        else
            critical_exit(m_c);
    }
    CriticalGuard(const CriticalGuard &) = delete;
    CriticalGuard &operator=(const CriticalGuard &) = delete;

private:
    bool global() const { return m_c == nullptr || m_c == KIV_CRITICAL_GLOBAL; }
    kiv_critical m_c;
};

} // namespace kiv

// Leaves the global section as many times as this thread holds it and
// returns that count; critical_global_reenter(count) takes it back. For a
// wait on another thread that may need the section.
int critical_global_leaveall();
void critical_global_reenter(int depth);
