// The symbols the class and dispatch code compares against: in kernel/builtin.h.
#pragma once

#include "kernel/builtin.h"
