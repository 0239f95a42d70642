// A critical section held for a scope (the global one by default).
#pragma once

#include <kiv/kiv_systhread.h>

namespace kiv {

class CriticalGuard {
public:
    explicit CriticalGuard(kiv_critical c = nullptr) : m_c(c) { critical_enter(m_c); }
    ~CriticalGuard() { critical_exit(m_c); }
    CriticalGuard(const CriticalGuard &) = delete;
    CriticalGuard &operator=(const CriticalGuard &) = delete;

private:
    kiv_critical m_c;
};

} // namespace kiv

// Leaves the global section as many times as this thread holds it and
// returns that count; critical_global_reenter(count) takes it back. For a
// wait on another thread that may need the section.
int critical_global_leaveall();
void critical_global_reenter(int depth);
