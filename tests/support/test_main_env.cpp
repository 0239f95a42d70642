// Shared test support: starts the kernel once per test process.
#include "kiv_test_env.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_systhread.h>

#include <mutex>

namespace kivtest {
void ensure_kernel()
{
    static std::once_flag once;
    std::call_once(once, [] {
        systhread_init();
        symboltable_init();
        kernel_init();
        jpatcher_initclasses();
    });
}
} // namespace kivtest
