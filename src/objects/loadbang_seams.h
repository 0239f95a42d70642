// Calls of the load notifications into parts not built yet: the general
// setting that keeps Control and Shift from suppressing loadbangs, and the
// environment's debugging switch. Both live in loadbang_seams.cpp.
#pragma once

// The general setting "noloadbangdisable".
bool noloadbangdisable_seam();
// The environment's debugging switch (the receiver's "debug").
bool loadbang_debugging_seam();
