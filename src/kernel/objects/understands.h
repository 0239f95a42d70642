// The "understands" question: in kernel/builtin.h.
#pragma once

#include "kernel/builtin.h"
