// The words of the kernel's variadic calls: in kernel/builtin.h.
#pragma once

#include "kernel/builtin.h"
