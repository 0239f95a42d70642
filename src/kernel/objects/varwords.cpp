// Reading the variable part of the kernel's variadic calls.
//
// A variadic call passes "up to eight" pointer-size words and cannot say how
// many: the callee always takes eight. On the x86-64 calling convention a
// word the caller did not pass reads a spare register or the caller's own
// stack, which stays mapped; the method that receives the words ignores the
// ones it does not take. That read lies outside any object, so the address
// checker is told not to check this function.
#include "kernel/objects/varwords.h"

namespace kiv {

__attribute__((noinline, no_sanitize("address"))) void read_varwords(va_list ap, void **w, int n)
{
    for (int i = 0; i < n && i < kVarWords; i++)
        w[i] = va_arg(ap, void *);
}

} // namespace kiv
