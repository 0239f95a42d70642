// Address-space reservations over mmap and mprotect.
#include "platform/kiv_platform.h"

#include <sys/mman.h>

namespace kiv::plat {

void *vm_reserve(size_t size)
{
    void *p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

bool vm_commit(void *p, size_t size)
{
    return mprotect(p, size, PROT_READ | PROT_WRITE) == 0;
}

bool vm_populate(void *p, size_t size)
{
#ifdef MADV_POPULATE_WRITE
    return madvise(p, size, MADV_POPULATE_WRITE) == 0;
#else
    (void)p;
    (void)size;
    return false;
#endif
}

}  // namespace kiv::plat
