// The box hit test's stand-in (nothing is hit) and its setter.
#include "boxes/box_hittest.h"

namespace kiv::boxes {

namespace {

class NoHit final : public BoxHitTest {
public:
    kiv_int32 hittest(kiv_jbox *, void *, kiv_pt *, kiv_int32, kiv_int32 *index) override
    {
        *index = 0;
        return 0;
    }
};

NoHit g_nohit;
BoxHitTest *g_hittest = &g_nohit;

} // namespace

BoxHitTest &box_hittest()
{
    return *g_hittest;
}

void set_box_hittest(BoxHitTest *h)
{
    g_hittest = h ? h : &g_nohit;
}

} // namespace kiv::boxes

extern "C" KIV_EXPORT kiv_atom_long jbox_hittest(kiv_jbox *b, void *view, kiv_pt *pt, kiv_int32 flags,
                                                 kiv_int32 *result, kiv_int32 *index)
{
    kiv_int32 idx = 0;
    kiv_pt p = pt ? *pt : kiv_pt{0, 0};
    kiv_int32 r = b ? kiv::boxes::box_hittest().hittest(b, view, &p, flags, &idx) : 0;
    if (pt)
        *pt = p;
    if (result)
        *result = r;
    if (index)
        *index = idx;
    return r;
}
