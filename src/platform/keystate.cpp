// Key state read from the X server's keymap over the platform's own
// connection; with no display no key is ever down.
#include "platform/keystate.h"

#include "platform/x11_windows.h"

namespace kiv::plat {

namespace {

// Left and right keysyms of each modifier key.
bool either(unsigned long left, unsigned long right)
{
    return x11_keysym_down(left) || x11_keysym_down(right);
}

} // namespace

bool key_down(Key k)
{
    switch (k) {
    case Key::Ctrl: return either(0xffe3, 0xffe4);  // Control_L, Control_R
    case Key::Shift: return either(0xffe1, 0xffe2); // Shift_L, Shift_R
    case Key::Alt: return either(0xffe9, 0xffea);   // Alt_L, Alt_R
    case Key::CapsLock: return x11_keysym_down(0xffe5);
    case Key::RightButton: return x11_right_button_down();
    case Key::Period: return x11_keysym_down(0x2e);
    }
    return false;
}

bool key_pressed_since_last(Key)
{
    return false;
}

bool any_key_down()
{
    return x11_any_key_down();
}

} // namespace kiv::plat

extern "C" KIV_EXPORT int stopkey_isdown(void)
{
    using kiv::plat::Key;
    return kiv::plat::key_down(Key::Ctrl) && kiv::plat::key_down(Key::Period) ? 1 : 0;
}
