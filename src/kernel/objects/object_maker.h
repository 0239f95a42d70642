// Making many instances in a row: in kernel/builtin.h.
#pragma once

#include "kernel/builtin.h"
