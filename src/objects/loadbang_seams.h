// Calls of the "loadbang" box into parts not built yet: the general setting
// that keeps Control and Shift from suppressing loadbangs. It lives in
// loadbang_seams.cpp.
#pragma once

// The general setting "noloadbangdisable".
bool noloadbangdisable_seam();
