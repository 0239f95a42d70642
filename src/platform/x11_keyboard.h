// The keyboard's lock state read from the X server over a connection of our
// own (the toolkit keeps its copy private).
#pragma once

namespace kiv::plat {

// Whether caps lock is on. The first call opens the connection to the named
// display (null: the DISPLAY variable); false when it cannot be opened.
bool x11_capslock_on(const char *display);
// Closes the connection; the next read opens it again.
void x11_keyboard_close();

} // namespace kiv::plat
