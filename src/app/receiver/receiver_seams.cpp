// Stand-ins for the parts the application receiver calls before they are
// built; see receiver_seams.h.
#include "app/receiver/receiver_seams.h"

#include "app/receiver/receiver_internal.h"
#include "boxes/box_seams.h"
#include "kernel/hooks.h"


void receiver_blockpool_counters_seam(int, kiv_uint32 *got, kiv_uint32 *freed)
{
    *got = 0;
    *freed = 0;
}

void receiver_blockpool_reset_seam(void)
{
}

void receiver_document_open_seam(const char *, short)
{
}

void receiver_openakvd_seam(const char *, short)
{
}

void receiver_tinge_seam(void *, kiv_atom_long, void **, int)
{
}

void receiver_showdoc_seam(kiv_symbol *)
{
}

void receiver_recent_add_seam(kiv_symbol *, kiv_symbol *, kiv_atom_long)
{
}

kiv_atom_long receiver_recent_getlist_seam(kiv_atom_long, kiv_symbol ***names)
{
    *names = nullptr;
    return 0;
}

void receiver_tour_start_seam(kiv_symbol *)
{
}

void receiver_lesson_open_seam(kiv_symbol *)
{
}

namespace {

// The boxes highlight through the receiver's stand-in until the overlays land.
class ReceiverTinge final : public kiv::boxes::BoxTinge {
public:
    void tinge(void *patcher, kiv_atom_long count, void **boxes, int front) override
    {
        receiver_tinge_seam(patcher, count, boxes, front);
    }
};

} // namespace

void receiver_fill_hooks(void)
{
    static ReceiverTinge tinge;
    kiv::boxes::set_box_tinge(&tinge);
    kiv::kernel_hooks.category_badge = receiver_category_badge; // the palette's badges
}
