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

// One keymap query a pass: the queue tests it each time it runs.
extern "C" KIV_EXPORT int stopkey_isdown(void)
{
    static const unsigned long keys[3] = {0xffe3, 0xffe4, 0x2e}; // Control_L, Control_R, period
    bool down[3] = {false, false, false};
    if (kiv::plat::x11_keysyms_down(keys, 3, down) < 2)
        return 0;
    return (down[0] || down[1]) && down[2] ? 1 : 0;
}
