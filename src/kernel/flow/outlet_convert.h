// The message-flow layer's float to whole-number conversion: in kernel/builtin.h.
#pragma once

#include "kernel/builtin.h"
