// The keys of a patcher view: the program-wide held-key list and its
// key-ups, focus and hiding, the key and reading-order predicates, and the
// one key handler of the editing surface (mapping Tab order, neighbour
// selection, cord walks, nudges, delete, help, text editing, key commands,
// the key delegate and the "key" and "keyup" notifications).
#include "patcherview/PatcherComponent.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_keyboard.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_receiver.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "graphics/input/jinput_shared.h"
#include "kernel/builtin.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcherview/BoxComponent.h"
#include "patcherview/ParameterMappingOverlay.h"
#include "patcherview/PatchlineComponent.h"
#include "patcherview/patcherview.h"
#include "patcherview/surface_seams.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cmath>
#include <vector>

namespace {

// A key that went down in a patcher view and has had no "keyup" yet.
struct ViewKey {
    // Identifies the record: lookups compare this alone, so a key pressed with and without Shift
    // counts as the same held key.
    kiv_int32 keyCode;
    kiv_int32 modifiers; // the toolkit's raw flags (with caps lock) at the press
    kiv_int32 platformCode;
    uint8_t repeat;
    // The character as typed, needed again at the release to translate the key the same way.
    kiv_uint32 text;
};
// Shared by all patcher views. It holds at most one record per key code, because handleKey()
// erases an older one before adding a new one.
std::vector<ViewKey> g_viewKeys;

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// Bits of the toolkit's raw modifier flags.
constexpr kiv_int32 kShift = 1, kCtrl = 2, kAlt = 4;

kiv_int32 key_modifiers(const juce::KeyPress &key)
{
    // the caps-lock state follows key events too, not only mouse events
    kiv::graphics::toolkit_input_seen();
    return kiv::graphics::toolkit_modifiers_with_capslock(key.getModifiers().getRawFlags());
}

ViewKey record_of(const juce::KeyPress &key, bool repeat)
{
    return {key.getKeyCode(), key_modifiers(key), 0, uint8_t(repeat ? 1 : 0), kiv_uint32(key.getTextCharacter())};
}

// Depends on the modifiers kept in the record, so a key-up reports the character of the press even
// if Shift was let go first.
kiv_int32 key_character(const ViewKey &k)
{
    return jkeyboard_translatekeypress(k.keyCode, k.modifiers, k.text);
}

// The key events "key" and "keyup" for a record.
void notify_key(bool up, const ViewKey &k)
{
    // Both directions use one translation, so a "keyup" carries the same values as its "key".
    const kiv_atom_long ch = key_character(k), mods = jkeyboard_translatemodifiers(k.modifiers, 0),
                        code = jkeyboard_translatekeycode(k.keyCode);
    if (up)
        eventnotifier_keyup(ch, k.platformCode, mods, code);
    else
        eventnotifier_key(ch, k.platformCode, mods, code);
}

// Gives memory back after many keys were held: with capacity 8 and 3 records, 3 is below 4 and the
// list moves to a vector reserved for 3. This invalidates references into g_viewKeys, so callers
// work on a copy of the record.
void shrink_keys()
{
    if (g_viewKeys.capacity() > 3 && g_viewKeys.size() < g_viewKeys.capacity() / 2) {
        std::vector<ViewKey> smaller;
        smaller.reserve(std::max<size_t>(3, g_viewKeys.size()));
        smaller.assign(g_viewKeys.begin(), g_viewKeys.end());
        g_viewKeys.swap(smaller);
    }
}

bool is_arrow(int code)
{
    return code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey || code == juce::KeyPress::upKey ||
           code == juce::KeyPress::downKey;
}

// Both cases are listed because the typed character changes with Shift and caps lock.
bool is_zoom_key(juce::juce_wchar c)
{
    return c == 'H' || c == 'Z' || c == 'h' || c == 'z';
}

// Measures the box in the mode the view shows. A null view means the patching rectangle, and r
// starts as zeros in case the attribute does not fill it.
kiv_rect box_rect(void *view, void *box)
{
    kiv_rect r{0, 0, 0, 0};
    const bool presentation = view && object_attr_getlong(view, S("presentation")) != 0;
    object_attr_get_rect(box, S(presentation ? "presentation_rect" : "patching_rect"), &r);
    return r;
}

// The strict reading order: top, then left.
bool reads_before(const kiv_rect &a, const kiv_rect &b)
{
    // Equal corners answer false both ways, which the standard sorts require of a comparison. A
    // box at x 50, y 10 reads before one at x 0, y 20.
    if (a.y != b.y)
        return a.y < b.y;
    return a.x < b.x;
}

// The attribute is looked up before it is read, so an object without parameter_enable simply
// counts as having no parameter.
bool has_parameter(void *box)
{
    void *o = jbox_get_object(box);
    return o && object_attr_get(o, S("parameter_enable")) && object_attr_getlong(o, S("parameter_enable")) != 0;
}

// A typed message with a result atom (methods with a result need one), to
// an object that understands it (the views of every kind do not answer
// all of these messages).
void send_typed(void *o, const char *selector, kiv_atom_long ac, kiv_atom *av)
{
    if (!o || !zgetfn(o, S(selector)))
        return;
    kiv_atom r;
    atom_setlong(&r, 0);
    object_method_typed(o, S(selector), ac, av, &r);
}

kiv_atom obj_atom(void *o)
{
    kiv_atom a;
    atom_setobj(&a, o);
    return a;
}

// The cords of the patcher in its order that pass the test.
template <typename F>
std::vector<void *> cords_where(void *patcher, F keep)
{
    // The result is a snapshot in patcher order; callers rely on that order for the first cord and
    // for stepping sideways.
    std::vector<void *> r;
    for (void *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
        if (keep(l))
            r.push_back(l);
    return r;
}

// The nearest box whose middle lies in the direction (0 left, 1 right, 2 up,
// 3 down) from the box's middle; null when none.
void *neighbour_of(void *view, void *patcher, void *from, int direction)
{
    const kiv_rect f = box_rect(view, from);
    const double fx = f.x + f.width / 2, fy = f.y + f.height / 2;
    void *best = nullptr;
    double bestDistance = 0;
    for (void *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b)) {
        if (b == from)
            continue;
        const kiv_rect r = box_rect(view, b);
        const double dx = r.x + r.width / 2 - fx, dy = r.y + r.height / 2 - fy;
        // A box counts as ahead when its offset along the direction is at least as large as the
        // offset across it. From a middle at (100, 100), one at (160, 130) has dx 60 and dy 30 and
        // is to the right, not below. On an exact diagonal it counts for both directions.
        const bool ahead = direction == 0 ? dx < 0 && std::fabs(dx) >= std::fabs(dy)
                           : direction == 1 ? dx > 0 && std::fabs(dx) >= std::fabs(dy)
                           : direction == 2 ? dy < 0 && std::fabs(dy) >= std::fabs(dx)
                                            : dy > 0 && std::fabs(dy) >= std::fabs(dx);
        if (!ahead)
            continue;
        // Squared distances are enough for comparing. With equal ones the box that comes first in
        // the patcher stays.
        const double d = dx * dx + dy * dy;
        if (!best || d < bestDistance) {
            best = b;
            bestDistance = d;
        }
    }
    return best;
}

// The application's receiver, or null.
void *receiver()
{
    void *r = S("kiv")->thing;
    return r && !object_isnogood(r) ? r : nullptr;
}

} // namespace

// ---- the view's key delegate ----

namespace kiv::patcherview {

// The delegate is held by pointer and serial number, so both are checked before it is handed out
// and both are cleared once the object has gone.
void *key_delegate(t_patcherview *v)
{
    if (!v || !v->keydelegate)
        return nullptr;
    if (!object_islive(v->keydelegate, v->keydelegate_serial)) {
        v->keydelegate = nullptr; // freed since it was set
        v->keydelegate_serial = 0;
    }
    return v->keydelegate;
}

} // namespace kiv::patcherview

namespace {

// The view's "keydelegate" (its getter answers only a live object).
void *delegate_of(void *view)
{
    return view && object_attr_get(view, S("keydelegate")) ? object_attr_getobj(view, S("keydelegate")) : nullptr;
}

// A view without the attribute reads as false.
bool view_flag(void *view, const char *attr)
{
    return view && object_attr_get(view, S(attr)) && object_attr_getlong(view, S(attr)) != 0;
}

} // namespace

// Sends the key to an object under the given selector and tells whether the object took it. A
// missing method or the method_false stub means not taken, and nothing is sent.
bool jbox_sendkey(PatcherComponent *pc, void *object, const juce::KeyPress &key, kiv_symbol *selector)
{
    if (!pc || !object || !selector)
        return false;
    kiv_method m = zgetfn(object, selector);
    if (!m || m == kiv_method(method_false))
        return false;
    const ViewKey k = record_of(key, false);
    // Repeat is worked out from the held list, since the record is made with false. handleKey()
    // adds the key to the list after its delegate call, so a first press is not mistaken for a
    // repeat.
    const bool repeat = std::any_of(g_viewKeys.begin(), g_viewKeys.end(),
                                    [&](const ViewKey &h) { return h.keyCode == k.keyCode; });
    // The arguments are the view, key code, modifiers and character; the numbers are widened to
    // pointer size to travel through the untyped call.
    void *r = object_method(object, selector, pc->view,
                            reinterpret_cast<void *>(kiv_ptr_int(jkeyboard_translatekeycode(k.keyCode))),
                            reinterpret_cast<void *>(kiv_ptr_int(jkeyboard_translatemodifiers(k.modifiers, repeat ? 1 : 0))),
                            reinterpret_cast<void *>(kiv_ptr_int(key_character(k))));
    return r != nullptr;
}

namespace {

// "keyup" to the delegate for a held record.
void send_keyup(PatcherComponent *pc, const ViewKey &k)
{
    // Read at the release, so the "keyup" goes to whichever delegate the view has now.
    void *d = delegate_of(pc->view);
    if (!d)
        return;
    kiv_method m = zgetfn(d, S("keyup"));
    if (!m || m == kiv_method(method_false))
        return;
    object_method(d, S("keyup"), pc->view, reinterpret_cast<void *>(kiv_ptr_int(jkeyboard_translatekeycode(k.keyCode))),
                  reinterpret_cast<void *>(kiv_ptr_int(jkeyboard_translatemodifiers(k.modifiers, 0))),
                  reinterpret_cast<void *>(kiv_ptr_int(key_character(k))));
}

} // namespace

// ---- focus, looks and hiding ----

void PatcherComponent::focusGained(FocusChangeType)
{
    // The toolkit wants a component to be showing before it takes the keyboard focus, hence the
    // test.
    if (content && content->isShowing())
        content->grabKeyboardFocus();
}

void PatcherComponent::lookAndFeelChanged()
{
    if (view && zgetfn(view, S("updatelookandfeel")))
        object_method(view, S("updatelookandfeel"));
}

void PatcherComponent::hiddenStateChanged()
{
    // Acts on becoming hidden; while the component is showing there is nothing to undo.
    if (isShowing())
        return;
    setHoverTarget(nullptr, kHoverNone, 0);
    updateImageBuffering();
}

// ---- held keys ----

bool PatcherComponent::releaseHeldKeys(bool)
{
    // The notifications run other code that may delete this component. The loop itself needs just
    // the shared key list and the input state, so it can go on afterwards, and self is tested
    // before the delegate is reached through this.
    juce::Component::SafePointer<PatcherComponent> self(this);
    kiv::patcherview::InputState &in = kiv::patcherview::input_state();
    // Runs from the end so that erasing a record does not move those still to be visited. The
    // check below covers a list that became shorter during a notification.
    for (size_t i = g_viewKeys.size(); i-- > 0;) {
        if (i >= g_viewKeys.size())
            continue;
        // A copy, because the record is erased before the delegate hears of it.
        const ViewKey k = g_viewKeys[i];
        // Still physically down: the record waits for a later call.
        if (in.keyDown(k.keyCode))
            continue;
        eventnotifier_keyup(key_character(k), kiv_int32(k.text), jkeyboard_translatemodifiers(k.modifiers, 0),
                            jkeyboard_translatekeycode(k.keyCode));
        g_viewKeys.erase(g_viewKeys.begin() + long(i));
        shrink_keys();
        if (self)
            send_keyup(this, k);
    }
    // The release is not claimed, so other components can still react to it.
    return false;
}

bool PatcherComponent::isPassThroughKey(const juce::KeyPress &key)
{
    return is_zoom_key(key.getTextCharacter());
}

// True when box1 reads at or before box2, each measured in its own view. Tops of 10 and 20 give
// true, swapped they give false. Two boxes at the same corner give true both ways, which a sort
// cannot work with.
bool PatcherComponent::boxReadingOrder(void *view1, void *box1, void *view2, void *box2)
{
    const kiv_rect a = box_rect(view1, box1), b = box_rect(view2, box2);
    return !reads_before(b, a); // at or after: not for sorting
}

long PatcherComponent::heldKeyCount()
{
    return long(g_viewKeys.size());
}

// A null box clears the focus. The viewport and its overlay are repainted in either case, so the
// old mark goes as well.
void PatcherComponent::setLearningFocus(BoxComponent *box, bool reveal)
{
    learningFocus = box;
    if (box && reveal && view) {
        kiv_atom a = obj_atom(box->box());
        send_typed(view, "reveal", 1, &a);
    }
    if (viewport) {
        viewport->repaint();
        if (viewport->overlay)
            viewport->overlay->repaint();
    }
}

// ---- the key handler ----

bool PatcherComponent::handleKey(const juce::KeyPress &key)
{
    // Many steps below run commands or object code that can delete this component, so self is
    // tested after them before any member is touched. The steps run in order of priority: each one
    // either returns or sets consumed, which keeps the later ones from acting on the same key.
    juce::Component::SafePointer<PatcherComponent> self(this);
    if (!view)
        return false;
    const bool gridsnap = view_flag(view, "gridsnap");
    const int code = key.getKeyCode();
    const kiv_int32 raw = key_modifiers(key);
    const bool shift = raw & kShift, ctrl = raw & kCtrl, alt = raw & kAlt;
    const juce::juce_wchar text = key.getTextCharacter();
    const bool zoomKey = is_zoom_key(text);
    const bool escape = code == juce::KeyPress::escapeKey, tab = code == juce::KeyPress::tabKey;
    // Taken before any step runs, because the steps may change the held list. Step 13 compares
    // this early answer with the list as it is then.
    const bool repeat = std::any_of(g_viewKeys.begin(), g_viewKeys.end(),
                                    [&](const ViewKey &h) { return h.keyCode == code; });
    ViewKey rec = record_of(key, repeat);
    // Read once, so all steps agree about the debugger even if one of them changes its state.
    const bool paused = kernel_debuggerpaused() != 0;

    // 1. mapping mode
    if (view_flag(view, "ismappingenabled")) {
        // Control combinations are left for others to handle while mapping.
        if (ctrl)
            return false;
        if (escape) {
            void *top = jpatcher_get_toppatcher(patcher);
            // Goes through the views of the top patcher, not just this one; without a top patcher
            // this patcher stands in. Views that do not know the message are passed over.
            for (void *w = jpatcher_get_firstview(top ? top : patcher); w; w = patcherview_get_nextview(w))
                if (zgetfn(w, S("mappingenabled")))
                    object_method(w, S("mappingenabled"), nullptr, nullptr, nullptr);
            return true;
        }
        if (!tab) {
            // the caller's flag keeps the key boxes out
            eventnotifier_key(key_character(rec), rec.platformCode, jkeyboard_translatemodifiers(raw, 1),
                              jkeyboard_translatekeycode(code));
            return true;
        }
        // The rectangles are measured once and kept beside the boxes, so sorting asks no
        // attributes. Boxes at equal corners stay in the order of boxComponents.
        std::vector<std::pair<kiv_rect, BoxComponent *>> boxes;
        for (const auto &c : boxComponents)
            if (has_parameter(c->box()))
                boxes.emplace_back(box_rect(view, c->box()), c.get());
        std::stable_sort(boxes.begin(), boxes.end(),
                         [](const auto &a, const auto &b) { return reads_before(a.first, b.first); });
        if (boxes.empty())
            return true;
        BoxComponent *focus = learningFocus.getComponent();
        long at = -1;
        for (size_t i = 0; i < boxes.size(); i++)
            if (boxes[i].second == focus)
                at = long(i);
        // The focus is on a box that is not in the list: Tab is taken but does not move it.
        if (focus && at < 0)
            return true;
        const long n = long(boxes.size());
        // With three boxes and no focus, Tab starts at 0 and Shift-Tab at 2. From 2, Tab gives 3
        // and wraps to 0; from 0, Shift-Tab gives -1 and wraps to 2.
        long next = at < 0 ? (shift ? n - 1 : 0) : at + (shift ? -1 : 1);
        if (next < 0 || next >= n)
            next = shift ? n - 1 : 0;
        setLearningFocus(boxes[size_t(next)].second);
        kiv_atom a = obj_atom(boxes[size_t(next)].second->box());
        send_typed(view, "reveal", 1, &a);
        return true;
    }

    // 2. cords laid by clicks
    if (connectionMode > 0) {
        // While a cord is being laid, Escape ends it and the remaining keys are swallowed, except
        // the zoom keys, which carry on to the steps below.
        if (escape) {
            endCordDrag(true);
            connectionMode = 0;
            return true;
        }
        if (!zoomKey)
            return true;
    }

    bool consumed = false;
    // A locked view, or a mouse press in progress, skips the editing steps 4 to 12 and goes
    // straight to the delegate. Zoom keys still get through to the key commands during a press,
    // but not in a locked view.
    bool toDelegate = isLocked() || (pressActive && !zoomKey);

    if (!toDelegate) {
        // 4. select a neighbour
        if (ctrl) {
            // Returns at once, so neither the delegate nor the held list sees other Control keys
            // in an unlocked view.
            if (!is_arrow(code))
                return false;
            const int direction = code == juce::KeyPress::leftKey ? 0 : code == juce::KeyPress::rightKey ? 1
                                  : code == juce::KeyPress::upKey ? 2 : 3;
            // The search starts from the first selected item that is a box; with none selected,
            // the arrow picks the patcher's first object.
            void *first = nullptr;
            for (int i = 0; i < selectedBoxes.getNumSelected() && !first; i++)
                if (auto *b = dynamic_cast<BoxComponent *>(selectedBoxes.getSelectedItem(i)))
                    first = b->box();
            void *n = first ? neighbour_of(view, patcher, first, direction) : jpatcher_get_firstobject(patcher);
            // A box without a component in this view cannot be selected here, so the key is left
            // untaken.
            if (!n || !getBoxComponent(n))
                return false;
            kiv_atom a = obj_atom(n);
            selectBoxes(1, &a);
            kiv_rect r = box_rect(view, n);
            // Leaves 20 units free on each side: a box at x 100 and 60 wide asks for 80 to 180.
            r = {r.x - 20, r.y - 20, r.width + 40, r.height + 40};
            scrollRectToVisible(r, false);
            return true;
        }
        // 5. walk cords
        if (alt && !isPresentation() && is_arrow(code)) {
            const bool up = code == juce::KeyPress::upKey, down = code == juce::KeyPress::downKey;
            if (selectedBoxes.getNumSelected() == 1) {
                auto *b = dynamic_cast<BoxComponent *>(selectedBoxes.getSelectedItem(0));
                void *box = b ? b->box() : nullptr;
                std::vector<void *> cords;
                // Up looks for cords that end at the box, Down for cords that start there. Left
                // and Right find none, so they just clear the selection.
                if (box && (up || down))
                    cords = cords_where(patcher, [&](void *l) {
                        return up ? jpatchline_get_box2(l) == box : jpatchline_get_box1(l) == box;
                    });
                selectBoxes(0, nullptr);
                doubleClickedBox = nullptr;
                // Where several cords fit, the first in patcher order is selected; Left and Right
                // then reach the others.
                if (!cords.empty()) {
                    kiv_atom a = obj_atom(cords.front());
                    selectLines(1, &a);
                }
                return true;
            }
            if (selectedCords.getNumSelected() == 1) {
                auto *c = dynamic_cast<PatchlineComponent *>(selectedCords.getSelectedItem(0));
                void *cord = c ? c->getObject() : nullptr;
                if (!cord)
                    return true;
                void *from = jpatchline_get_box1(cord), *to = jpatchline_get_box2(cord);
                // From a cord, Up selects the box it comes from and Down the box it goes to, so
                // repeated presses climb along a chain, box and cord in turn.
                if (up || down) {
                    selectLines(0, nullptr);
                    kiv_atom a = obj_atom(up ? from : to);
                    selectBoxes(1, &a);
                    return true;
                }
                // Left and Right step among the cords that share this cord's source box or its
                // destination box.
                const std::vector<void *> ring = cords_where(
                    patcher, [&](void *l) { return jpatchline_get_box1(l) == from || jpatchline_get_box2(l) == to; });
                const auto it = std::find(ring.begin(), ring.end(), cord);
                if (it == ring.end())
                    return true;
                long i = long(it - ring.begin()) + (code == juce::KeyPress::leftKey ? -1 : 1);
                // Stops at the ends instead of wrapping: Left on the first cord selects it again.
                i = std::clamp(i, 0L, long(ring.size()) - 1);
                kiv_atom a = obj_atom(ring[size_t(i)]);
                selectLines(1, &a);
                return true;
            }
        }
        // 6. Tab gives the view the keys
        if (tab) {
            selectBoxes(0, nullptr);
            selectLines(0, nullptr);
            doubleClickedBox = nullptr;
            grabFocus();
            return true;
        }
        // 7. nudge
        if (is_arrow(code) && selectedBoxes.getNumSelected() > 0 && !moving) {
            double gx = 1.0, gy = 1.0;
            if (gridsnap && jpatcher_get_gridsize(patcher, &gx, &gy) != 0)
                gx = gy = 1.0;
            // Shift swaps the step. On a grid of 15, an arrow moves 1 without grid snap and 15
            // with Shift; with grid snap it moves 15, and 1 with Shift. If the grid size cannot be
            // read, the step stays 1.
            if (!gridsnap || shift) {
                double sx = 1.0, sy = 1.0;
                if (shift && !gridsnap && jpatcher_get_gridsize(patcher, &sx, &sy) == 0) {
                    gx = sx;
                    gy = sy;
                } else if (shift && gridsnap) {
                    gx = gy = 1.0;
                }
            }
            const double dx = code == juce::KeyPress::leftKey ? -gx : code == juce::KeyPress::rightKey ? gx : 0;
            const double dy = code == juce::KeyPress::upKey ? -gy : code == juce::KeyPress::downKey ? gy : 0;
            // The nudge goes through the move functions in their full order, begin, shift, end, so
            // the move is finished when the key returns.
            beginMoveSelection(false);
            moveSelectionBy(dx, dy);
            endMove();
            consumed = true;
        }
        // 8. delete
        if (!consumed && (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey) &&
            (selectedBoxes.getNumSelected() > 0 || selectedCords.getNumSelected() > 0)) {
            // taken, but nothing is removed while the debugger holds execution;
            // otherwise as the delete command (Shift extracts a box of a chain)
            if (!paused)
                deleteSelection();
            consumed = true;
        }
        // Moving or deleting may have ended this component. The key was used, so the answer is
        // true.
        if (!self)
            return true;
        // 9. help
        if (!consumed && code == juce::KeyPress::F1Key) {
            if (selectedBoxes.getNumSelected() == 1) {
                auto *b = dynamic_cast<BoxComponent *>(selectedBoxes.getSelectedItem(0));
                // If the selected item is not a box, the message goes out with no arguments and
                // this atom is not used.
                kiv_atom a = obj_atom(b ? b->box() : nullptr);
                send_typed(view, "help", b ? 1 : 0, &a);
            } else if (void *r = receiver()) {
                send_typed(r, "docintro", 0, nullptr);
            }
            consumed = true;
        }
        // 10. text editing from the keyboard
        if (!consumed && selectedBoxes.getNumSelected() == 1 && selectedCords.getNumSelected() == 0 && !ctrl &&
            !alt && !escape && !paused &&
            (preferences_getlong(S("autoboxedit_patching")) != 0 || code == juce::KeyPress::returnKey)) {
            auto *b = dynamic_cast<BoxComponent *>(selectedBoxes.getSelectedItem(0));
            if (b && jbox_get_textfield(b->box())) {
                // startEditingBox() is not asked for a result; a change in this counter tells
                // whether an editor really opened. If not, the key stays available for the steps
                // below.
                const long before = editsStarted;
                // Zeroed and large enough for one UTF-8 character, which takes at most four bytes,
                // so the text is terminated.
                char typed[8] = {0};
                // Return and control characters open the editor without typing anything into it.
                if (code != juce::KeyPress::returnKey && text >= 32)
                    juce::CharPointer_UTF8(typed).write(text);
                startEditingBox(static_cast<kiv_jbox *>(b->box()), typed[0] ? typed : nullptr);
                if (!self)
                    return true;
                if (editsStarted != before) {
                    selectBoxes(0, nullptr);
                    doubleClickedBox = nullptr;
                    consumed = true;
                }
            }
        }
        // 11. Escape takes the inspector button away
        if (!consumed && escape && inspectorButtonShown()) {
            removeInspectorButton();
            consumed = true;
        }
        // 12. key commands
        if (!consumed && !repeat)
            consumed = runKeyCommand(key);
        if (!self)
            return true;
    }
    // 12.5 the key delegate
    if (!consumed)
        if (void *d = delegate_of(view))
            consumed = jbox_sendkey(this, d, key, S("key"));
    if (!self)
        return true;

    // 13. held keys and the notifications (none while the debugger holds execution)
    auto found = std::find_if(g_viewKeys.rbegin(), g_viewKeys.rend(), [&](const ViewKey &h) { return h.keyCode == code; });
    // An auto-repeat of a key still in the list sends nothing and leaves its record alone. A key
    // that was consumed above is notified all the same.
    if (!paused && !(found != g_viewKeys.rend() && rec.repeat)) {
        // The key was not held at the start but is in the list now, so one of the steps added it.
        // That press gets its "keyup" before the new "key", which keeps the two in pairs.
        if (found != g_viewKeys.rend()) {
            const ViewKey old = *found;
            // A reverse iterator's base() lies one element further on, so the next one's base() is
            // the found record itself.
            g_viewKeys.erase(std::next(found).base());
            notify_key(true, old);
        }
        // A view inside another PatcherComponent neither notifies nor records the key.
        bool nested = false;
        for (juce::Component *p = getParentComponent(); p && !nested; p = p->getParentComponent())
            nested = dynamic_cast<PatcherComponent *>(p) != nullptr;
        if (!nested) {
            rec.repeat = 0;
            notify_key(false, rec);
            // Added after the notification, so code run by it does not see the key as held yet.
            g_viewKeys.push_back(rec);
        }
    }
    if (!self)
        return true;
    // 14. Escape closes the find bar
    if (escape && !consumed)
        send_typed(view, "finddoneclicked", 0, nullptr);
    // 15. show the change at once
    if (consumed && self)
        if (juce::ComponentPeer *peer = getPeer())
            peer->performAnyPendingRepaintsNow();
    return consumed;
}

// Looks the typed character up in the receiver's command table and sends the command to the view.
// The command is an atom array: a number first, the selector at index 2 and the arguments from
// index 3 on. The answer is true once the message has been sent, whatever the view makes of it.
bool PatcherComponent::runKeyCommand(const juce::KeyPress &key)
{
    const ViewKey rec = record_of(key, false);
    const kiv_int32 ch = key_character(rec);
    auto lookup = [&](kiv_int32 c) -> kiv_atomarray * {
        void *r = receiver();
        if (!r) {
            error("method %s called on invalid object", "lookupcommand");
            return nullptr;
        }
        if (!zgetfn(r, S("lookupcommand")))
            return nullptr; // a receiver without a command table
        char name[8] = {0};
        // The table is keyed by symbol, so the character is written as a one-character UTF-8 name.
        juce::CharPointer_UTF8(name).write(juce::juce_wchar(c));
        kiv_atom args[2], result;
        atom_setsym(args, S("patcher"));
        atom_setsym(args + 1, S(name));
        atom_setobj(&result, nullptr);
        // The result counts when it is a live atomarray; anything else is treated as no command.
        if (object_method_typed(r, S("lookupcommand"), 2, args, &result) != 0 || result.type != KIV_A_OBJ)
            return nullptr;
        void *o = atom_getobj(&result);
        return o && !object_isnogood(o) && object_classname(o) == S("atomarray") ? static_cast<kiv_atomarray *>(o)
                                                                                 : nullptr;
    };
    auto usable = [](kiv_atomarray *a) {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        // The selector is read from index 2, so fewer than three atoms cannot be a command. A
        // selector of "nothing" marks an entry that does nothing.
        if (!a || atomarray_getatoms(a, &ac, &av) != 0 || ac < 3)
            return false;
        return !(av[2].type == KIV_A_SYM && atom_getsym(av + 2) == S("nothing"));
    };
    // Keys that translate to no character have no entry to look for.
    if (ch <= 0)
        return false;
    kiv_atomarray *cmd = lookup(ch);
    // The exact case comes first, so "n" and "N" can have commands of their own; the other case is
    // tried if that one has none or says "nothing". This is limited to ASCII, where isalpha and
    // the case functions are defined for the value.
    if (!usable(cmd) && ch < 128 && std::isalpha(ch)) {
        const kiv_int32 flipped = std::isupper(ch) ? std::tolower(ch) : std::toupper(ch);
        cmd = lookup(flipped);
    }
    if (!usable(cmd))
        return false;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    atomarray_getatoms(cmd, &ac, &av);
    kiv_symbol *sel = av[2].type == KIV_A_SYM ? atom_getsym(av + 2) : nullptr;
    if (!sel)
        return false;
    // the mouse on the canvas, in patcher coordinates
    int mx = 0, my = 0;
    // The pointer is in screen coordinates; a null source in getLocalPoint means the screen.
    kiv::patcherview::input_state().pointer(&mx, &my);
    const juce::Point<int> onCanvas = canvas()->getLocalPoint(nullptr, juce::Point<int>(mx, my));
    kiv_pt at = canvasToPatcher(onCanvas);
    if (view_flag(view, "gridsnap")) {
        double gx = 0, gy = 0;
        // Rounds to the nearest grid point: on a grid of 15, x 52 is 3.47 steps and becomes 45. An
        // axis with size zero is left as it is, which also avoids dividing by zero.
        if (jpatcher_get_gridsize(patcher, &gx, &gy) == 0) {
            if (gx > 0)
                at.x = std::round(at.x / gx) * gx;
            if (gy > 0)
                at.y = std::round(at.y / gy) * gy;
        }
    }
    // A patcher without a class namespace, or with an empty one, is treated as "box".
    kiv_symbol *space = patcher ? object_attr_getsym(patcher, S("classnamespace")) : nullptr;
    if (!space || space == S(""))
        space = S("box");
    if (!keycommand_applies(cmd, space))
        return false;
    // insertobj takes the arguments and a rectangle, here of zero size at the mouse. Other
    // commands are also given the leading number, and a point in place of the rectangle. Both are
    // locals passed by address, valid during the call alone.
    if (sel == S("insertobj")) {
        kiv_rect r{at.x, at.y, 0, 0};
        object_method(view, sel, reinterpret_cast<void *>(kiv_ptr_int(ac - 3)), av + 3, &r);
    } else {
        object_method(view, sel, reinterpret_cast<void *>(kiv_ptr_int(atom_getlong(av))),
                      reinterpret_cast<void *>(kiv_ptr_int(ac - 3)), av + 3, &at);
    }
    return true;
}

