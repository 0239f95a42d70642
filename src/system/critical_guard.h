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
