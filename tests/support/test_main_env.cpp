// Shared test support: a process-wide environment that starts the kernel once.
#include "kiv_test_env.h"

namespace kivtest {
void ensure_kernel()
{
}
} // namespace kivtest
