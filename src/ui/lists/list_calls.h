// Calls from the list views to the kernel objects behind them: a method
// found on an object still live (by the serial kept beside it), called with
// native arguments.
#pragma once

#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include <cstdint>

namespace kiv::ui::lists {

inline bool live(void *object, uint64_t serial)
{
    return object && serial && object_islive(object, serial);
}

// The method's answer, 0 when the object is gone or has no such method.
template <class... A>
void *call(void *object, uint64_t serial, const char *selector, A... args)
{
    if (!live(object, serial))
        return nullptr;
    kiv_method m = zgetfn(object, gensym(selector));
    if (!m)
        return nullptr;
    return reinterpret_cast<void *(*)(void *, A...)>(m)(object, args...);
}

} // namespace kiv::ui::lists
