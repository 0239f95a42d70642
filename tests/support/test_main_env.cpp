// Shared test support: starts the kernel and the toolkit once per test
// process. The toolkit is never ended: the process's exit ends it (ending it
// from an exit handler would meet toolkit statics already destroyed).
#include "kiv_test_env.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_receiver.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_systhread.h>

#include <mutex>

namespace kivtest {
void ensure_kernel()
{
    static std::once_flag once;
    std::call_once(once, [] {
        systhread_init();
        mainthread_toolkit_start();
        symboltable_init();
        kernel_init();
        kiv_setup(); // the application receiver "kiv"
        jpatcher_initclasses();
    });
}
} // namespace kivtest
