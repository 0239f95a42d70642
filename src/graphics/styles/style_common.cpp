// What every style source shares: its symbols and the tables' lock.
#include "graphics/styles/style_private.h"

#include <kiv/kiv_systhread.h>

#include <atomic>
#include <shared_mutex>

namespace kiv::styles {

const Syms &sy()
{
    static const Syms s;
    return s;
}

namespace {
std::atomic<std::uint64_t> g_changes{1};
std::shared_mutex g_lock;
thread_local int t_reads = 0;
thread_local int t_writes = 0;
} // namespace

std::uint64_t changes()
{
    return g_changes.load(std::memory_order_acquire);
}

void changed()
{
    g_changes.fetch_add(1, std::memory_order_acq_rel);
}

ReadGuard::ReadGuard() : locked_(t_reads == 0 && t_writes == 0)
{
    if (locked_)
        g_lock.lock_shared();
    ++t_reads;
}

ReadGuard::~ReadGuard()
{
    --t_reads;
    if (locked_)
        g_lock.unlock_shared();
}

// Writers free styles and tables, which enters the global critical section,
// and objects freed inside it drop their tables here: the global section is
// entered before the write lock, never after it.
WriteGuard::WriteGuard(bool counted) : locked_(t_reads == 0 && t_writes == 0)
{
    if (locked_) {
        critical_enter(nullptr);
        g_lock.lock();
    }
    ++t_writes;
    if (counted)
        changed();
}

WriteGuard::~WriteGuard()
{
    --t_writes;
    if (locked_) {
        g_lock.unlock();
        critical_exit(nullptr);
    }
}

} // namespace kiv::styles
