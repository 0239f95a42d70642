// The patcher view object "patcherview": its record and what its files share.
// A view shows one patcher through one PatcherComponent; it joins the
// patcher's list of views when made and leaves it when freed (unless the
// patcher itself is being freed and drops the list). `visible` changes only
// in "vis" and "invis", each change mirrored in the patcher's atomic count
// of visible views.
#pragma once

#include <kiv/kiv_class.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_types.h>

#include <cstdint>
#include <vector>

class PatcherComponent;
namespace juce {
class Component;
}
namespace kiv::patcherview {
struct MouseListeners;
struct FindState;
}

struct t_patcherview {
    kiv_object ob;
    void *obex;
    void *patcher;
    void *owner;
    uint64_t owner_serial;
    void *window;
    kiv_int32 ownswindow;
    PatcherComponent *component;
    kiv_jgraphics *drawingcontext;
    kiv_symbol *title;
    char visible;
    char locked;
    char autolockunselected;
    char operateselected;
    char unlockedinteraction;
    char presentation;
    char ismappingenabled;
    char enablehscroll, enablevscroll;
    char listwindow;
    char grid, gridsnap, snaptoobjects;
    char toolbarvisible;
    char active;
    char freeing;
    char showcpuusage;
    char fitinwindow;
    char overridelockedcommandenable;
    kiv_symbol *toolbarid;
    kiv_atom_long drawerwidth;
    double minimumviewspan[4];
    void *keydelegate, *captionowner, *findmaster, *drawercontroller, *mapping_ctx_box;
    uint64_t mapping_ctx_box_serial; // the mapping menu's box's live-object serial
    uint64_t findmaster_serial; // the find master's live-object serial
    kiv::patcherview::FindState *find; // the find results (owned), or null
    uint64_t keydelegate_serial; // the key delegate's live-object serial
    // the box the object explorer highlights, and its serial (0: none)
    void *explorertarget;
    uint64_t explorertarget_serial;
    // "addmouselistener"'s objects (owned records), or null
    kiv::patcherview::MouseListeners *mouselisteners;
    // the find results' qelem and the toolbar and menu-bar refresh (a
    // "sysqelem"); the refresh's running flag (atomic)
    void *findqelem, *refreshqelem;
    char refreshing;
    // the console holds messages; one of them is an error
    char consolemessages, consoleerror;
    // the frame around the surface in a window (or null), the window's
    // serial, and the rebuild mark of "window" "exec"
    juce::Component *framecomponent;
    uint64_t window_serial;
    char rebuilding;
    // the rebuild mark kept for the next "activate"; the temporary windows
    // shown and hidden with the program's activation (made on first use);
    // the console object the view is attached to while shown, and its serial
    char rebuilt;
    kiv_linklist *tempwindows;
    void *console;
    uint64_t console_serial;
};

namespace kiv::patcherview {

// The items of a list, copied.
std::vector<void *> list_items(kiv_linklist *l);
// A live view of the class, or null.
t_patcherview *view_cast(void *x);
// The view's key delegate while it lives (cleared once it is freed).
void *key_delegate(t_patcherview *v);
// Patcher attributes read with a default.
long patcher_long(void *p, const char *attr, long deflt);
// The switch of the lock (the accessor's path; the attribute ignores sets).
kiv_err set_locked(t_patcherview *v, char locked);
kiv_err set_presentation(t_patcherview *v, char on);
// Showing and hiding (bring to front for "vis").
void show(t_patcherview *v, bool front);
void hide(t_patcherview *v);
// The patcher's count of visible views (atomic).
long visible_count(void *patcher);
void visible_add(void *patcher, long delta);
// Installs the box room's view seam (redraws and the visible count).
void install_box_views();
// Installs the controller's selection of what it makes in a view.
void install_controller_select();
// Installs the box groups' frames on the views' surfaces.
void install_group_frames();
// The one tinge path of the boxes named by the receiver and the box layer,
// and of the frame's message-bar click.
void install_tinge_paths();
// The name completion window on every box's open text editor.
void install_textfield_completion();
// Every view of the patcher (the list's order).
std::vector<t_patcherview *> views_of(void *patcher);
// The view's forwarding of a notice to its surface, counted per selector
// for the tests.
long surface_forwards(const char *selector);

// Attribute table, methods and commands of the class (class-init's parts).
void add_attributes(kiv_class *c);
void add_show_methods(kiv_class *c);
void add_notify_methods(kiv_class *c);
void add_other_methods(kiv_class *c);
void add_image_methods(kiv_class *c);
void add_contained_methods(kiv_class *c);
// The small forwarding methods (patcherview_forwards.cpp).
void add_forward_methods(kiv_class *c);
// The commands table and the queued refreshes (patcherview_commands.cpp).
void add_commands(kiv_class *c);
void make_queues(t_patcherview *v);
void free_queues(t_patcherview *v);
void schedule_refresh(t_patcherview *v);
void schedule_find(t_patcherview *v);
// Find in the patcher (patcherview_find.cpp): the search the queue runs, the
// state's release, the find master's setter, the bar's messages.
void run_find(t_patcherview *v);
void free_find(t_patcherview *v);
kiv_err findmaster_set(t_patcherview *v, void *attr, kiv_atom_long ac, kiv_atom *av);
void add_find_methods(kiv_class *c);
// The commands that go to the view the window's frame shows.
bool command_goes_to_frame(kiv_symbol *name);
// The owner's questions, progress, drags and menus (patcherview_owner.cpp).
void add_owner_methods(kiv_class *c);
// Attached object freed: forgets it as explorer target or mouse listener.
void forget_object(t_patcherview *v, void *sender);
void free_mouse_listeners(t_patcherview *v);

} // namespace kiv::patcherview
