// An object made at the address of one just freed, for tests of answers
// that must not take a new object there for the freed one.
#pragma once

#include <kiv/kiv_object.h>

#include <vector>

namespace kivtest {

// The first object make() gives at where (objects of one size take freed
// places again, some builds only after many more were freed), or null when
// none comes there; the others made meanwhile are freed.
template <class Make>
auto made_at(void *where, Make make) -> decltype(make())
{
    std::vector<decltype(make())> missed;
    decltype(make()) hit = nullptr;
    for (int i = 0; i < 40000 && !hit; i++) {
        auto *x = make();
        if (static_cast<void *>(x) == where)
            hit = x;
        else
            missed.push_back(x);
        if (missed.size() == 4096 || hit) {
            for (auto *m : missed)
                freeobject(m);
            missed.clear();
        }
    }
    return hit;
}

} // namespace kivtest
