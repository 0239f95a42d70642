// What every style source shares: its symbols and the tables' lock.
#include "graphics/styles/style_private.h"

#include <shared_mutex>

namespace kiv::styles {

const Syms &sy()
{
    static const Syms s;
    return s;
}

namespace {
std::shared_mutex g_lock;
thread_local int t_reads = 0;
thread_local int t_writes = 0;
} // namespace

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

WriteGuard::WriteGuard() : locked_(t_reads == 0 && t_writes == 0)
{
    if (locked_)
        g_lock.lock();
    ++t_writes;
}

WriteGuard::~WriteGuard()
{
    --t_writes;
    if (locked_)
        g_lock.unlock();
}

} // namespace kiv::styles
