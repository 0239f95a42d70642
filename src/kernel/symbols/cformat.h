// Number text in the "C" locale: in kernel/builtin.h.
#pragma once

#include "kernel/builtin.h"
