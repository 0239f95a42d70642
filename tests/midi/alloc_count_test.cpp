// The test program's operator new and delete: plain malloc and free, with a
// per-thread count of the allocations, for the tests of paths that must not
// allocate. Every plain and nothrow form is replaced, so each allocation is
// freed by its own family.
#include "midi_test_util.h"

#include <cstdlib>
#include <new>

namespace {
thread_local long t_allocations = 0;

void *allocate(size_t n)
{
    ++t_allocations;
    return std::malloc(n ? n : 1);
}
} // namespace

long miditest::allocations()
{
    return t_allocations;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void *operator new(size_t n)
{
    if (void *p = allocate(n))
        return p;
    throw std::bad_alloc();
}

void *operator new[](size_t n)
{
    if (void *p = allocate(n))
        return p;
    throw std::bad_alloc();
}

void *operator new(size_t n, const std::nothrow_t &) noexcept
{
    return allocate(n);
}

void *operator new[](size_t n, const std::nothrow_t &) noexcept
{
    return allocate(n);
}

void operator delete(void *p) noexcept
{
    std::free(p);
}

void operator delete[](void *p) noexcept
{
    std::free(p);
}

void operator delete(void *p, size_t) noexcept
{
    std::free(p);
}

void operator delete[](void *p, size_t) noexcept
{
    std::free(p);
}

void operator delete(void *p, const std::nothrow_t &) noexcept
{
    std::free(p);
}

void operator delete[](void *p, const std::nothrow_t &) noexcept
{
    std::free(p);
}

#pragma GCC diagnostic pop
