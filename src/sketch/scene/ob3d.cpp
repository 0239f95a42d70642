// Where each 3-D class keeps its record, the record's accessors, and the
// view set-up stand-ins until the 3-D object's drawing lands.
#include "ob3d.h"

#include <kiv/kiv_object.h>

#include <atomic>

namespace {

// Maps a class to the byte offset of the record pointer inside its instances. ob3d_get() matches
// the class by address and reads the slot at that offset, so a wrong offset would make it take
// unrelated instance memory for a pointer.
struct Ob3dClass {
    kiv_class *c;
    kiv_atom_long offset;
    kiv_int32 flags;
};

constexpr int kMaxClasses = 64;
Ob3dClass g_classes[kMaxClasses];
// The number of filled rows, published after the row itself. ob3d_setup() writes the row, then
// stores the count with release order; ob3d_get() loads it with acquire order, so a reader that
// sees 3 also sees rows 0 to 2 complete.
std::atomic<int> g_count{0};

} // namespace

trq_err ob3d_setup(kiv_class *c, kiv_atom_long offset, kiv_int32 flags)
{
    if (!c || offset < 0)
        return TRQ_ERR_INVALID_PTR;
    const int n = g_count.load(std::memory_order_acquire);
    // A second set-up of the same class rewrites its row in place, so a class takes a single row
    // and can still be updated when the table is full.
    for (int i = 0; i < n; i++)
        if (g_classes[i].c == c) {
            g_classes[i].offset = offset;
            g_classes[i].flags = flags;
            return 0;
        }
    if (n == kMaxClasses)
        return TRQ_ERR_GENERIC;
    g_classes[n] = {c, offset, flags};
    g_count.store(n + 1, std::memory_order_release);
    return 0;
}

trq_ob3d *ob3d_get(void *x)
{
    if (!x)
        return nullptr;
    kiv_class *c = object_class(x);
    const int n = g_count.load(std::memory_order_acquire);
    // The slot's content comes back as it is, so an instance whose slot is still zero answers null
    // like an unknown class.
    for (int i = 0; i < n; i++)
        if (g_classes[i].c == c)
            return *reinterpret_cast<trq_ob3d **>(static_cast<char *>(x) + g_classes[i].offset);
    return nullptr;
}

void *trq_ob3d_owner(trq_ob3d *ob3d)
{
    return ob3d ? ob3d->owner : nullptr;
}

kiv_int32 trq_ob3d_is_capturing(trq_ob3d *ob3d)
{
    return ob3d && ob3d->capture_name && ob3d->capture_name->name[0] && ob3d->capture_count > 0 ? 1 : 0;
}

void trq_ob3d_set_dest_dim(trq_ob3d *ob3d, kiv_int32 width, kiv_int32 height)
{
    if (ob3d) {
        ob3d->dest_width = width;
        ob3d->dest_height = height;
    }
}

void trq_ob3d_set_render_ptr(trq_ob3d *ob3d, void *render)
{
    if (ob3d)
        ob3d->render_ptr = render;
}

kiv_int32 trq_ob3d_get_dest_changed(trq_ob3d *ob3d)
{
    return ob3d ? ob3d->dest_changed : 0;
}

void trq_ob3d_set_dest_changed(trq_ob3d *ob3d, kiv_int32 value)
{
    if (ob3d)
        ob3d->dest_changed = value;
}

trq_err trq_ob3d_draw_preamble_camera(trq_ob3d *, kiv_int32, trq_gl_matrixstate *, void *)
{
    return 0;
}

trq_err trq_ob3d_draw_preamble_render(trq_ob3d *, kiv_int32, void *, void *, void *, void *)
{
    return 0;
}

trq_err trq_ob3d_draw_preamble(trq_ob3d *)
{
    return 0;
}

trq_err trq_ob3d_update_transform(trq_ob3d *, void *, kiv_int32)
{
    return 0;
}

trq_err trq_ob3d_apply_transform(trq_ob3d *, kiv_int32, void *, void *)
{
    return 0;
}

trq_err trq_ob3d_axes_draw(trq_ob3d *)
{
    return 0;
}

kiv_int32 trq_gl_implicit_resolve()
{
    return 0;
}
