// The view's side of its window and frame: the window and frame it makes,
// the drawer controller it keeps and the drawer messages.
#pragma once

#include <kiv/kiv_class.h>
#include <kiv/kiv_export.h>
#include <kiv/kiv_geometry.h>
#include <kiv/kiv_types.h>

struct t_patcherview;
namespace juce {
class Component;
}

namespace kiv::patcherview {

void add_window_methods(kiv_class *c);
// Frees what the window side made for the view.
void free_window_parts(t_patcherview *v);
// The window and, for "jwind" without a given window or for "livewind", the
// drawer controller and the frame around the surface. Nothing for the empty
// class; a window that cannot be made leaves the view without one.
void make_window_parts(t_patcherview *v, kiv_symbol *winclass, kiv_atom_long ac, kiv_atom *av, void *given);
// Frees the window when the view made it.
void free_window(t_patcherview *v);
// Deletes the frame (after the surface).
void delete_frame(t_patcherview *v);
// The window while it lives, or null.
void *live_window(t_patcherview *v);
// The view's frame, else the frame of its window's view.
juce::Component *frame_of(t_patcherview *v);
// The patcher's views shown in windows.
long window_views(void *patcher);
// The frame that shows the view syncs its tabs with the patcher's, or shows
// the patcher's pending error in its message bar.
void frame_tabs_changed(t_patcherview *v);
void frame_show_error(t_patcherview *v);

} // namespace kiv::patcherview

// The view's saved rectangle (see "getsaverect").
extern "C" KIV_EXPORT kiv_err jpatcher_get_windowrect(void *view, kiv_rect *out);
