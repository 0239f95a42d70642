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
class ComponentPeer;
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

// ---- the window steps (patcherview_window_steps.cpp) ----
void add_window_step_methods(kiv_class *c);
// The object that a native peer's events belong to ("seteventcontextparam"):
// the object answers "getcomponentpeer", the peer's component keeps it with
// its serial, and the reader answers it only while it lives.
void record_event_object(void *o);
KIV_EXPORT void *event_object(juce::ComponentPeer *peer);
// The temporary windows: one freed leaves the list; hiding drops the list
// (the windows stay).
void forget_tempwindow(t_patcherview *v, void *w);
void drop_tempwindows(t_patcherview *v);
// Attached to the console object while shown (its notices reach the frame).
void attach_console(t_patcherview *v);
void detach_console(t_patcherview *v);
// The owner's "geticon" on the native window.
void apply_owner_icon(t_patcherview *v);
// Showing's focus: the given component, else (unless the window answers
// "focusonvis" with 0: false) the edited box again, the patcher's
// "defaultfocusbox", or the surface.
bool choose_focus(t_patcherview *v, void *window, juce::Component *given);
// The drawer width the display leaves right of the view, for a window that
// does not grow; -1 when the stored width stands.
long display_drawer_width(t_patcherview *v);
// The frame's unpinned toolbars into the patcher's saved mask.
void store_unpinned_toolbars(t_patcherview *v);
// The frame that shows the view refreshes its toolbars; the view's own
// frame repaints them.
void refresh_frame_toolbars(t_patcherview *v);
// The own frame's toolbars rebuilt from the view's toolbar set.
void update_frame_toolbar_items(t_patcherview *v);
void invalidate_frame_toolbars(t_patcherview *v);
// Activation's steps after the state: the find results, the toolbars.
void activation_extras(t_patcherview *v, bool active);

} // namespace kiv::patcherview

// The view's saved rectangle (see "getsaverect").
extern "C" KIV_EXPORT kiv_err jpatcher_get_windowrect(void *view, kiv_rect *out);
// Shows the window's view in front and selects this view's tab: -1 without a
// window, a tabbed frame or a tab of the view.
extern "C" KIV_EXPORT kiv_err jpatcher_bringtabtofront(void *view);
