// Atom arrays made and read inside the program: in kernel/builtin.h.
#pragma once

#include "kernel/builtin.h"
