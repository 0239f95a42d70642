// X protocol errors of the toolkit's requests, answered without ending the
// program (Xlib's own handler exits on the first one).
#pragma once

namespace kiv::plat {

// Installs the handler once per process; later calls do nothing.
void x11_survive_protocol_errors();

} // namespace kiv::plat
