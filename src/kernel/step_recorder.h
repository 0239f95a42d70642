// A start-up list's recorder: in kernel/builtin.h.
#pragma once

#include "kernel/builtin.h"
