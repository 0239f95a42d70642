// The attribute generation: in kernel/builtin.h.
#pragma once

#include "kernel/builtin.h"
