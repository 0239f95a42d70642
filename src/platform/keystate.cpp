// Key state without a window toolkit: no key is down.
#include "platform/keystate.h"

namespace kiv::plat {

bool key_down(Key)
{
    return false;
}

bool key_pressed_since_last(Key)
{
    return false;
}

bool any_key_down()
{
    return false;
}

} // namespace kiv::plat
