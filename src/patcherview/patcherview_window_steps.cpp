// The view's steps around its window: the temporary windows shown and hidden
// with the program's activation, the object recorded in a native peer for
// the events from it, the frame's click screen and toolbar items, the
// console attachment, the owner's icon, the focus chosen on showing, the
// drawer width the display leaves, the unpinned toolbars stored on hiding,
// the activation's extras, and bringing a view's tab to front.
#include "patcherview/patcherview_window.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_jmouse.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "console/kivwindow.h"
#include "graphics/context/jsurface_shared.h"
#include "kernel/builtin.h"
#include "patcher/patcher_shared.h"
#include "patcherframe/PatcherFrameComponent.h"
#include "patcherframe/frame_bars.h"
#include "patcherframe/frame_tabs.h"
#include "patcherview/BoxComponent.h"
#include "patcherview/PatcherComponent.h"
#include "patcherview/TextfieldComponent.h"
#include "patcherview/patcherview.h"

#include <cmath>

namespace kiv::patcherview {

namespace {

// Returns the interned symbol for a string, so two calls with equal text give the same pointer and
// symbols can be compared with ==.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// The names under which a peer's component keeps its recorded object.
const juce::Identifier &event_object_id()
{
    // A function-local static is built on the first call, not during static initialisation;
    // record_event_object and event_object must use the same two identifiers or a recorded object
    // is not found again.
    static const juce::Identifier id("kiv_event_object");
    return id;
}

const juce::Identifier &event_serial_id()
{
    static const juce::Identifier id("kiv_event_serial");
    return id;
}

// Takes the frame that frame_of reports and checks its type, so a view shown in some other kind of
// component gives null. Callers treat null as "nothing to do".
kiv::patcherframe::PatcherFrameComponent *showing_frame(t_patcherview *v)
{
    return dynamic_cast<kiv::patcherframe::PatcherFrameComponent *>(frame_of(v));
}

// Takes the frame kept in the view's own field instead of asking frame_of. The cast is unchecked,
// so framecomponent must hold a PatcherFrameComponent or null; null stays null.
kiv::patcherframe::PatcherFrameComponent *own_frame(t_patcherview *v)
{
    return static_cast<kiv::patcherframe::PatcherFrameComponent *>(v->framecomponent);
}

void *m_addtempwindow(t_patcherview *v, void *w)
{
    // (only a live object: the list is messaged later)
    if (!w || object_isnogood(w) || w == v)
        return nullptr;
    // The list is made on the first window added, so the other steps have to read a null list as
    // an empty one.
    if (!v->tempwindows) {
        v->tempwindows = linklist_new();
        if (!v->tempwindows)
            return nullptr;
        linklist_flags(v->tempwindows, 0);
    }
    linklist_append(v->tempwindows, w);
    object_attach_byptr_register(v, w, S("nobox")); // its "free" takes it off the list
    return nullptr;
}

void *m_removetempwindow(t_patcherview *v, void *w)
{
    // Takes off one entry and leaves the view's attachment to the window as it is.
    // forget_tempwindow is the variant that clears repeated entries too.
    if (v->tempwindows && w)
        linklist_chuckobject(v->tempwindows, w);
    return nullptr;
}

void *m_processactive(t_patcherview *v, kiv_atom_long on)
{
    if (!v->tempwindows)
        return nullptr;
    // The windows are copied before the first message goes out, because a window's handler may add
    // or remove temporary windows and shift the indices of the list.
    std::vector<void *> windows;
    for (kiv_int32 i = 0, n = linklist_getsize(v->tempwindows); i < n; i++)
        windows.push_back(linklist_getindex(v->tempwindows, i));
    kiv_symbol *sel = S(on ? "vis" : "invis");
    // The copy may be out of date by now, so membership is tested again before the pointer is
    // used. With windows A, B and C, if A's handler takes B off the list, B is skipped and C still
    // gets its message. A window without the method is passed over.
    for (void *w : windows)
        if (linklist_objptr2index(v->tempwindows, w) >= 0 && zgetfn(w, sel))
            object_method(w, sel, v);
    return nullptr;
}

void *m_seteventcontextparam(t_patcherview *, void *o)
{
    record_event_object(o);
    return nullptr;
}

// "addclickscreen" caller, top, left, bottom, right: the frame's click screen.
void *m_addclickscreen(t_patcherview *v, void *caller, kiv_atom_long top, kiv_atom_long left, kiv_atom_long bottom,
                       kiv_atom_long right)
{
    // Nonzero flags become exactly 1 before they reach the frame, and the order stays top, left,
    // bottom, right.
    if (auto *f = showing_frame(v))
        f->showClickScreen(caller, int(top != 0), int(left != 0), int(bottom != 0), int(right != 0));
    return nullptr;
}

void *m_removeclickscreen(t_patcherview *v)
{
    if (auto *f = showing_frame(v))
        f->removeClickScreen();
    return nullptr;
}

// The toolbar item named by the command: its screen rectangle and the side
// of its toolbar; zero and side 0 when no toolbar holds it.
bool toolbar_item(t_patcherview *v, kiv_symbol *key, juce::Rectangle<int> &bounds, int &side)
{
    // Both results are reset first, so each failing return leaves an empty rectangle and side 0.
    // Side 0 is also a real toolbar, hence the separate bool for telling the two apart.
    bounds = {};
    side = 0;
    auto *f = showing_frame(v);
    if (!f || !key)
        return false;
    const juce::String name = juce::String::fromUTF8(key->name);
    for (int s = 0; s < 4; s++) {
        juce::Component *t = f->getToolbar(s);
        if (!t)
            continue;
        // The match is on the component ID among the toolbar's direct children. Sides are searched
        // from 0 to 3, so the first side that holds the name wins.
        for (juce::Component *item : t->getChildren())
            if (item->getComponentID() == name) {
                bounds = item->getScreenBounds();
                side = s;
                return true;
            }
    }
    return false;
}

void *m_itemscreenboundsandbar(t_patcherview *v, kiv_symbol *key, kiv_rect *out, kiv_atom_long *bar)
{
    juce::Rectangle<int> b;
    int side = 0;
    // The returned bool can be ignored here: when nothing is found, b and side already hold the
    // zeros that are to be reported.
    toolbar_item(v, key, b, side);
    if (out)
        *out = {double(b.getX()), double(b.getY()), double(b.getWidth()), double(b.getHeight())};
    if (bar)
        *bar = side;
    return nullptr;
}

void *m_itemscreenbounds(t_patcherview *v, kiv_symbol *key, kiv_rect *out)
{
    return m_itemscreenboundsandbar(v, key, out, nullptr);
}

// The same in canvas coordinates: both corners through "screentocanvas".
void *m_itemcanvasboundsandbar(t_patcherview *v, kiv_symbol *key, kiv_rect *out, kiv_atom_long *bar)
{
    juce::Rectangle<int> b;
    int side = 0;
    const bool found = toolbar_item(v, key, b, side);
    // The side is written before the checks on out and the view's component, so a caller can ask
    // for the bar alone by passing a null rectangle.
    if (bar)
        *bar = side;
    if (!out)
        return nullptr;
    *out = {0, 0, 0, 0};
    if (!found || !v->component)
        return nullptr;
    // Converting both corners, not a corner and a size, lets the width and height follow the
    // canvas scale. A 40 by 20 item at 100, 50 has corners 100, 50 and 140, 70; if these map to
    // 10, 5 and 30, 15, the result is 10, 5 with size 20 by 10.
    kiv_pt a{}, z{};
    object_method(v, S("screentocanvas"), reinterpret_cast<void *>(kiv_ptr_int(b.getX())),
                  reinterpret_cast<void *>(kiv_ptr_int(b.getY())), &a);
    object_method(v, S("screentocanvas"), reinterpret_cast<void *>(kiv_ptr_int(b.getRight())),
                  reinterpret_cast<void *>(kiv_ptr_int(b.getBottom())), &z);
    *out = {a.x, a.y, z.x - a.x, z.y - a.y};
    return nullptr;
}

void *m_itemcanvasbounds(t_patcherview *v, kiv_symbol *key, kiv_rect *out)
{
    return m_itemcanvasboundsandbar(v, key, out, nullptr);
}

// An edited abstraction whose abstraction count is below zero.
void *m_refcountoverride(t_patcherview *v)
{
    kiv_patcher *p = patcher_cast(v->patcher);
    // The patcher is tested first, so a view without one answers 0. An edited abstraction with a
    // count of -1 answers 1, with a count of 0 it answers 0.
    const bool yes = p && p->editedabstraction && p->abstraction < 0;
    return reinterpret_cast<void *>(kiv_ptr_int(yes ? 1 : 0));
}

// The component a box gives the focus to: the one it holds, else itself.
juce::Component *box_focus_component(PatcherComponent *c, kiv_symbol *name)
{
    if (!name || name == S(""))
        return nullptr;
    // The variable name is tried before the id, so a box named like another box's id takes
    // precedence.
    void *box = jpatcher_getboxbyvarname(c->patcher, name);
    if (!box)
        box = jpatcher_getboxbyid(c->patcher, name);
    // A box can exist without a component on this surface; null then makes choose_focus fall back
    // to the surface itself.
    BoxComponent *bc = box ? c->getBoxComponent(static_cast<kiv_jbox *>(box)) : nullptr;
    if (!bc)
        return nullptr;
    if (juce::Component *held = bc->containedComponent())
        return held;
    return bc;
}

} // namespace

void record_event_object(void *o)
{
    // An object that is dead or has no "getcomponentpeer" method is ignored, and whatever the peer
    // had recorded before stays in place.
    if (!o || object_isnogood(o) || !zgetfn(o, S("getcomponentpeer")))
        return;
    juce::ComponentPeer *peer = nullptr;
    object_method(o, S("getcomponentpeer"), &peer);
    if (!peer)
        return;
    auto &props = peer->getComponent().getProperties();
    // The address alone is not enough, since a later object may be allocated at the same place.
    // The serial stored beside it lets event_object tell the recorded object from its successor.
    // Both are set together for that reason.
    props.set(event_object_id(), juce::int64(reinterpret_cast<juce::pointer_sized_int>(o)));
    props.set(event_serial_id(), juce::int64(object_serial(o)));
}

void *event_object(juce::ComponentPeer *peer)
{
    if (!peer)
        return nullptr;
    const auto &props = peer->getComponent().getProperties();
    if (!props.contains(event_object_id()))
        return nullptr;
    void *o = reinterpret_cast<void *>(juce::pointer_sized_int(juce::int64(props[event_object_id()])));
    const auto serial = uint64_t(juce::int64(props[event_serial_id()]));
    // The pointer is handed out after address and serial have been checked together; until then it
    // is not dereferenced here, as the object may have been freed since it was recorded.
    return object_islive(o, serial) ? o : nullptr;
}

void forget_tempwindow(t_patcherview *v, void *w)
{
    // A window added twice has two entries, so the removal repeats until the list reports a
    // nonzero result, meaning that no entry is left.
    if (v->tempwindows && w)
        while (linklist_chuckobject(v->tempwindows, w) == 0) {
        }
}

void drop_tempwindows(t_patcherview *v)
{
    kiv_linklist *l = v->tempwindows;
    // The field is cleared before the list goes, so a step that runs during the disposal finds no
    // list and returns at once.
    v->tempwindows = nullptr;
    // (the view stays attached: a window freed later only finds no entry)
    if (l)
        linklist_chuck(l);
}

void attach_console(t_patcherview *v)
{
    void *k = kivwindow_getobject();
    // With the same console already recorded there is nothing to do, which keeps repeated calls
    // from registering the view again.
    if (!k || k == v->console)
        return;
    // The former console is let go first, so the view records one console at a time.
    detach_console(v);
    v->console = k;
    v->console_serial = object_serial(k);
    object_attach_byptr_register(v, k, S("nobox"));
}

void detach_console(t_patcherview *v)
{
    void *k = v->console;
    // The field is cleared before the detach, while the serial is kept until after it: the
    // liveness test still needs the serial. A console that has been freed is not touched, just
    // forgotten.
    v->console = nullptr;
    if (k && object_islive(k, v->console_serial))
        object_detach_byptr(v, k);
    v->console_serial = 0;
}

void apply_owner_icon(t_patcherview *v)
{
    // The owner can be freed before the view, so its serial is checked before it is asked for an
    // icon.
    if (!v->owner || !object_islive(v->owner, v->owner_serial) || !zgetfn(v->owner, S("geticon")))
        return;
    kiv_jsurface *icon = nullptr;
    object_method(v->owner, S("geticon"), &icon);
    if (!icon || !icon->image.isValid())
        return;
    // The native peer belongs to the top-level component. The search starts at the frame when
    // there is one, else at the editing surface, and ends quietly when neither is on a window yet.
    juce::Component *outer = v->framecomponent ? v->framecomponent : static_cast<juce::Component *>(v->component);
    juce::Component *top = outer ? outer->getTopLevelComponent() : nullptr;
    if (juce::ComponentPeer *peer = top ? top->getPeer() : nullptr)
        peer->setIcon(icon->image); // the one icon serves both sizes
}

// Returns false just when the window refuses the focus. True therefore does not promise that a
// component took it: there may be no surface, or the target may not be showing.
bool choose_focus(t_patcherview *v, void *w, juce::Component *given)
{
    PatcherComponent *c = v->component;
    juce::Component *target = given;
    if (!target) {
        // A component passed by the caller skips this question. A window without "focusonvis"
        // counts as willing; one whose method returns zero stops the whole step.
        if (w && zgetfn(w, S("focusonvis")) && !object_method(w, S("focusonvis")))
            return false;
        if (!c)
            return true;
        if (BoxComponent *edited = c->editBox) {
            // editing restarts in that box: the selections go and its open
            // editor takes the focus
            c->selectBoxes(0, nullptr);
            c->selectLines(0, nullptr);
            TextfieldComponent *field = edited->textfieldComponent();
            // A field that is already open is told to start again, while a box whose field is
            // missing or closed goes through the surface, which opens the editor.
            if (field && field->isEditing())
                field->startEditing(nullptr);
            else
                c->startEditingBox(edited->box(), nullptr);
            return true;
        }
        kiv_patcher *p = patcher_cast(v->patcher);
        // The patcher's default focus box comes first; when it is unset, not found or without a
        // component, the surface takes the focus.
        target = p ? box_focus_component(c, p->defaultfocusbox) : nullptr;
        if (!target)
            target = c;
    }
    // A component that is not on screen cannot take the keyboard focus, so the call is skipped for
    // it.
    if (target->isShowing())
        target->grabKeyboardFocus();
    return true;
}

// Returns -1 where no width applies: no live window, a window whose "hasgrow" is set, no surface,
// or no usable display. Zero is a real answer and means that no room is left.
long display_drawer_width(t_patcherview *v)
{
    void *w = live_window(v);
    if (!w || (object_attr_get(w, S("hasgrow")) && object_attr_getlong(w, S("hasgrow")) != 0))
        return -1;
    if (!v->component)
        return -1;
    // the view's top-right corner on screen, and its display
    const juce::Rectangle<int> b = v->component->getScreenBounds();
    const kiv_pt corner{double(b.getRight()), double(b.getY())};
    kiv_rect d{0, 0, 0, 0};
    jmonitor_getdisplayrect_forpoint(0, &corner, &d);
    // Written as a negated comparison so that a NaN width is turned down along with zero and
    // negative ones.
    if (!(d.width > 0) || !std::isfinite(d.x + d.width))
        return -1;
    // On a display from 0 to 1920, a view whose right edge is at 1500 leaves 1920 - 1540 = 380. At
    // 1900 the sum is -20, which the clamp turns into 0; the upper bound keeps the conversion to
    // long in range.
    const double room = d.x + d.width - (corner.x + 40);
    return long(std::clamp(room, 0.0, 1e9)); // none left: 0
}

void store_unpinned_toolbars(t_patcherview *v)
{
    auto *f = own_frame(v);
    if (!f)
        return;
    static const long bits[4] = {8, 2, 1, 4}; // bottom, top, left, right
    long mask = 0;
    // Unpinned top and left toolbars give 2 | 1 = 3. A side without a toolbar leaves its bit
    // clear, just like a pinned one.
    for (int side = 0; side < 4; side++)
        if (const auto *t = f->getToolbar(side); t && !t->isPinned())
            mask |= bits[side];
    // The mask is stored even when it is 0, so a value from an earlier save does not survive after
    // the toolbars have been pinned.
    object_attr_setlong(v->patcher, S("toolbars_unpinned_last_save"), mask);
}

void refresh_frame_toolbars(t_patcherview *v)
{
    if (auto *f = showing_frame(v))
        f->refreshToolbars();
}

void update_frame_toolbar_items(t_patcherview *v)
{
    if (auto *f = own_frame(v))
        f->updateToolbarItems();
}

void invalidate_frame_toolbars(t_patcherview *v)
{
    if (auto *f = own_frame(v))
        for (int side = 0; side < 4; side++)
            if (auto *t = f->getToolbar(side))
                t->repaint();
}

void activation_extras(t_patcherview *v, bool active)
{
    // The find step is for activation alone; the toolbar part further down runs on deactivation as
    // well.
    if (active) {
        auto *f = showing_frame(v);
        if (auto *bar = f ? f->findBarContainer() : nullptr; bar && bar->isShown())
            schedule_find(v);
    }
    // the window's view, when another, refreshes this view's toolbars
    void *w = live_window(v);
    void *a = w && object_attr_get(w, S("assoc")) ? object_attr_getobj(w, S("assoc")) : nullptr;
    // The associated object is used when it is live, is a view and differs from this one. It must
    // also have its own frame before a refresh of this view is scheduled.
    t_patcherview *assoc = a && a != v && !object_isnogood(a) ? view_cast(a) : nullptr;
    if (assoc && own_frame(assoc))
        schedule_refresh(v);
}

void add_window_step_methods(kiv_class *c)
{
    // The table binds message names to functions. Arguments travel untyped through object_method,
    // so a function's parameters have to agree in number and size with what its callers pass.
    struct Method {
        const char *name;
        kiv_method fn;
    } methods[] = {
        {"addtempwindow", kmeth(m_addtempwindow)},
        {"removetempwindow", kmeth(m_removetempwindow)},
        {"processactive", kmeth(m_processactive)},
        {"seteventcontextparam", kmeth(m_seteventcontextparam)},
        {"addclickscreen", kmeth(m_addclickscreen)},
        {"removeclickscreen", kmeth(m_removeclickscreen)},
        {"gettoolbaritemscreenboundsandbar", kmeth(m_itemscreenboundsandbar)},
        {"gettoolbaritemscreenbounds", kmeth(m_itemscreenbounds)},
        {"gettoolbaritemcanvasboundsandbar", kmeth(m_itemcanvasboundsandbar)},
        {"gettoolbaritemcanvasbounds", kmeth(m_itemcanvasbounds)},
        {"refcountoverride", kmeth(m_refcountoverride)},
    };
    for (const Method &m : methods)
        class_addmethod(c, m.fn, m.name, KIV_A_CANT, 0);
}

} // namespace kiv::patcherview

// Shows the window's view (else this one) in front and selects the view's
// tab; -1 without a window, tabs or a tab of the view.
kiv_err jpatcher_bringtabtofront(void *view)
{
    using namespace kiv::patcherview;
    t_patcherview *v = view_cast(view);
    void *w = v ? live_window(v) : nullptr;
    auto *f = w ? dynamic_cast<kiv::patcherframe::PatcherFrameComponent *>(frame_of(v)) : nullptr;
    kiv::patcherframe::PatcherTabbedComponent *tabs = f ? f->getTabs() : nullptr;
    if (!tabs)
        return KIV_ERR_GENERIC;
    // The tab is looked up before anything is shown, so a view without a tab returns the error and
    // leaves window and tabs unchanged.
    int index = -1;
    for (int i = 0; i < tabs->getNumTabs(); i++)
        if (tabs->getViewForTab(i) == v) {
            index = i;
            break;
        }
    if (index < 0)
        return KIV_ERR_GENERIC;
    void *a = object_attr_get(w, gensym("assoc")) ? object_attr_getobj(w, gensym("assoc")) : nullptr;
    t_patcherview *shown = a && !object_isnogood(a) && view_cast(a) ? view_cast(a) : v;
    // Showing comes first and the tab is chosen after it. The message goes to the view the window
    // is associated with, which may belong to another tab than the one being selected.
    object_method(shown, gensym("vis"));
    tabs->setCurrentTabIndex(index);
    return 0;
}
