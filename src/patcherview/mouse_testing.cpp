// Test entry points of editing by mouse (patcherview_testing.h): synthetic
// mouse events on the main mouse source sent to the surface's handlers, a
// fake of the keys held, and readers of what the press did.
#include "patcherview/patcherview_testing.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_jmouse.h>
#include <kiv/kiv_object.h>

#include "patcher/cords/cord_paint.h"
#include "patcherview/BoxComponent.h"
#include "patcherview/PatcherComponent.h"
#include "patcherview/testing_modifiers.h"
#include "patcherview/PatchlineHandleComponent.h"
#include "patcherview/surface_seams.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

namespace {


// The input the surface sees: keys held by the test, and each event's
// source told by the index the test gave (kept beside the event's time).
class FakeInput final : public kiv::patcherview::InputState {
public:
    // The surface's own questions about the pointer get a fixed answer: position 0, 0 with no
    // button down. Where a synthetic event happened is told by the event alone.
    void pointer(int *x, int *y) override { *x = *y = 0; }
    bool buttonDown() override { return false; }
    juce::ModifierKeys modifiers() override { return mods; }
    // Codes are compared as given, so a key counts as held only when kiv_surface_test_input listed
    // exactly this code.
    bool keyDown(int code) override { return keys.count(code) != 0; }
    void eventSource(const juce::MouseEvent &e, int *type, int *index) override
    {
        // The low byte of the event's time is the source index that make_event put there. Index 0
        // is reported as type 1, any other as type 2: a time ending in 0x03 gives type 2, index 3.
        const int s = int(e.eventTime.toMilliseconds() & 0xff);
        *type = s == 0 ? 1 : 2;
        *index = s;
    }
    // A fake clock stands still between calls, so time passes for the surface only when the test
    // sets a new value. Without it the base class's counter is used.
    juce::uint32 milliseconds() override { return fakeClock ? clock : InputState::milliseconds(); }
    juce::ModifierKeys mods;
    std::set<int> keys;
    bool fakeClock = false;
    juce::uint32 clock = 0;
};

// One input state for all surfaces of the process. It is static, so the address handed to
// set_input_state stays valid between calls, and held keys and clock carry over from one test to
// the next until the reset.
FakeInput g_input;

// Repeating this is harmless: it registers the same object again and changes neither keys nor
// clock. Entry points that depend on the fake input call it themselves, so they work without a
// prior set-up call.
void install()
{
    kiv::patcherview::set_input_state(&g_input);
}

PatcherComponent *surface_of(kiv_surface_test *t)
{
    return PatcherComponent::forView(kiv_surface_test_view(t));
}

// Where and when the last press happened. make_event fills it for a press and copies it into the
// drags and releases that follow, which need it to tell their distance and time from the press.
struct Press {
    juce::Point<float> down;
    juce::Time time;
};
// There is one record for all targets, and its point is in the coordinates of the component that
// was pressed. A drag or release therefore belongs to the same component as the press before it;
// with no press yet, the point is 0, 0.
Press g_press;

// An event at a patcher point for a target component; the source index
// rides in the low byte of the event's time.
juce::MouseEvent make_event(PatcherComponent *pc, juce::Component *target, double x, double y, int mods,
                            int clicks, int source, bool down, bool dragged)
{
    // The patcher point goes through the surface's own conversion to whole canvas pixels, then
    // into the target's coordinates. The target can thus be a box or the content component with
    // the same x and y.
    const juce::Point<int> c = pc->patcherToCanvas(x, y);
    const juce::Point<float> at = target->getLocalPoint(pc->canvas(), c).toFloat();
    // The time is cut down to a multiple of 256 ms and the source index put in the freed low byte:
    // time 1000 with source 2 gives 768 + 2 = 770. Indexes from 0 to 255 fit. An event's time can
    // lie up to 255 ms before the real one, and events close together may have equal times.
    const juce::Time when((juce::Time::currentTimeMillis() & ~juce::int64(0xff)) | (source & 0xff));
    if (down)
        g_press = {at, when};
    // A press is its own down position and time; every other event takes them from g_press. A
    // click count below 1 is raised to 1.
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, kiv::patcherview::test_modifiers(mods), 0.0f, 0.0f,
                            0.0f, 0.0f, 0.0f, target, target, when, down ? at : g_press.down,
                            down ? when : g_press.time, std::max(1, clicks), dragged);
}

// Writes down the name of each notification in the order it arrives, so a test can compare the
// whole sequence as one string.
class RecordingListener final : public PatcherComponentListener {
public:
    const char *listenerName() const override { return "RecordingListener"; }
// The operation's name is both the method overridden and, through #op, the text recorded. The
// override keyword makes a name that the listener interface lacks fail to compile.
#define KIV_HEAR(op)                                                                                                \
    void op(PatcherComponent &) override { add(#op); }
    KIV_HEAR(boxHoverBegan)
    KIV_HEAR(boxHoverEnded)
    KIV_HEAR(inletHoverBegan)
    KIV_HEAR(inletHoverEnded)
    KIV_HEAR(outletHoverBegan)
    KIV_HEAR(outletHoverEnded)
    KIV_HEAR(cordHoverBegan)
    KIV_HEAR(cordHoverEnded)
    KIV_HEAR(lockedCordHoverBegan)
    KIV_HEAR(lockedCordHoverEnded)
    KIV_HEAR(cordPressed)
    KIV_HEAR(cordHoveredAfterRelease)
    KIV_HEAR(windowGuideDragBegan)
    KIV_HEAR(windowGuideDragStep)
    KIV_HEAR(windowGuideDragEnded)
    KIV_HEAR(moveStep)
    KIV_HEAR(moveEnded)
    KIV_HEAR(resizeStep)
    KIV_HEAR(resizeEnded)
    KIV_HEAR(mouseReleased)
#undef KIV_HEAR
    void moveBegan(PatcherComponent &, bool byMouse) override { add(byMouse ? "moveBegan(mouse)" : "moveBegan"); }
    // The flag is dropped here, so a resize is recorded the same way however it began, unlike
    // moveBegan above.
    void resizeBegan(PatcherComponent &, bool) override { add("resizeBegan"); }
    // Names are joined by commas without one at the start or end: two calls give
    // "moveBegan,moveStep".
    void add(const char *name)
    {
        if (!heard.empty())
            heard += ",";
        heard += name;
    }
    std::string heard;
};

// A box's own component that writes down what reaches it.
class HeardComponent final : public juce::Component {
public:
    void mouseDown(const juce::MouseEvent &) override { add("down"); }
    void mouseDrag(const juce::MouseEvent &) override { add("drag"); }
    void mouseUp(const juce::MouseEvent &) override { add("up"); }
    void add(const char *n)
    {
        if (!heard.empty())
            heard += ",";
        heard += n;
    }
    std::string heard;
};

} // namespace

// The given state replaces the earlier one whole: keys left out of the list are no longer held,
// and a null list releases them all. The clock is not touched.
extern "C" KIV_EXPORT void kiv_surface_test_input(int modifiers, int count, const int *keys)
{
    g_input.mods = kiv::patcherview::test_modifiers(modifiers);
    g_input.keys.clear();
    for (int i = 0; keys && i < count; i++)
        g_input.keys.insert(keys[i]);
    install();
}

extern "C" KIV_EXPORT void kiv_surface_test_clock(long ms)
{
    // Zero is a valid fake time; only a negative value goes back to the real counter.
    g_input.fakeClock = ms >= 0;
    g_input.clock = ms >= 0 ? juce::uint32(ms) : 0;
    install();
}

extern "C" KIV_EXPORT void kiv_surface_test_input_reset(void)
{
    // The fields are cleared as well as the registration, because the next call of install brings
    // the same object back and would otherwise revive old keys and an old clock.
    g_input.fakeClock = false;
    g_input.mods = {};
    g_input.keys.clear();
    kiv::patcherview::set_input_state(nullptr);
}

// Sends one event straight to a handler of the box's component, or of the content component when
// box is null. The kinds in what are 0 down, 1 drag, 2 up, 3 move, 4 enter, 5 exit and 6 double
// click. The answer 1 means that the handler was called, not that it did something; an unknown
// kind or a missing component gives 0.
extern "C" KIV_EXPORT int kiv_surface_test_mouse(kiv_surface_test *t, void *box, int what, double x, double y,
                                                 int modifiers, int clicks, int source)
{
    install();
    PatcherComponent *pc = surface_of(t);
    if (!pc)
        return 0;
    juce::Component *target = box ? static_cast<juce::Component *>(pc->getBoxComponent(box)) : pc->content.get();
    if (!target)
        return 0;
    juce::Component::SafePointer<juce::Component> alive(target);
    const bool down = what == 0;
    // Press, drag and release get the left button unless the caller asked for the right one, so
    // tests need not name it. The other kinds keep the modifiers as given.
    const int mods = (what == 0 || what == 1 || what == 2) && !(modifiers & KIV_MOD_RIGHTBUTTON)
                         ? modifiers | KIV_MOD_LEFTBUTTON
                         : modifiers;
    // Drags and releases are both marked as moved since the press, even when the point is the
    // same. A release that must count as a plain click is made by kiv_surface_test_view_click.
    const juce::MouseEvent e = make_event(pc, target, x, y, mods, clicks, source, down, what == 1 || what == 2);
    switch (what) {
    case 0: target->mouseDown(e); break;
    case 1: target->mouseDrag(e); break;
    case 2: target->mouseUp(e); break;
    case 3: target->mouseMove(e); break;
    case 4: target->mouseEnter(e); break;
    case 5: target->mouseExit(e); break;
    case 6: target->mouseDoubleClick(e); break;
    default: return 0;
    }
    return 1;
}

// Goes to the surface's press handler directly, with the hit kind and index named by the caller,
// so the box's own handler and hit finding play no part. -1 means that the box has no component
// here, 0 that the handler returned false.
extern "C" KIV_EXPORT int kiv_surface_test_box_down(kiv_surface_test *t, void *box, int hit, int index, double x,
                                                    double y, int modifiers, int clicks)
{
    install();
    PatcherComponent *pc = surface_of(t);
    BoxComponent *c = pc ? pc->getBoxComponent(box) : nullptr;
    if (!c)
        return -1;
    const juce::MouseEvent e = make_event(pc, c, x, y, modifiers | KIV_MOD_LEFTBUTTON, clicks, 0, true, false);
    return pc->boxMouseDown(e, c, hit, index, false) ? 1 : 0;
}

extern "C" KIV_EXPORT int kiv_surface_test_box_up(kiv_surface_test *t, void *box, double x, double y,
                                                  int modifiers)
{
    PatcherComponent *pc = surface_of(t);
    BoxComponent *c = pc ? pc->getBoxComponent(box) : nullptr;
    if (!c)
        return -1;
    // This release is marked as dragged and takes its down position from g_press, so the press on
    // the same box has to come first.
    const juce::MouseEvent e = make_event(pc, c, x, y, modifiers | KIV_MOD_LEFTBUTTON, 1, 0, false, true);
    return pc->boxMouseUp(e, c) ? 1 : 0;
}

// A whole click on a box of a view: press and release at one point, with the same click count.
extern "C" KIV_EXPORT int kiv_surface_test_view_click(void *view, void *box, int hit, double x, double y,
                                                      int modifiers, int clicks)
{
    install();
    PatcherComponent *pc = PatcherComponent::forView(view);
    BoxComponent *c = pc ? pc->getBoxComponent(box) : nullptr;
    if (!c)
        return -1;
    const juce::MouseEvent down = make_event(pc, c, x, y, modifiers | KIV_MOD_LEFTBUTTON, clicks, 0, true, false);
    // The answer is the press's; what the release returns is not passed on.
    const int r = pc->boxMouseDown(down, c, hit, 0, false) ? 1 : 0;
    // Made after the press was handled, so the point is converted afresh should the press have
    // moved the box or the view. It is marked as not dragged, which keeps the pair a click.
    const juce::MouseEvent up = make_event(pc, c, x, y, modifiers | KIV_MOD_LEFTBUTTON, clicks, 0, false, true);
    pc->boxMouseUp(up, c);
    return r;
}

extern "C" KIV_EXPORT int kiv_surface_test_content_cursor(kiv_surface_test *t)
{
    PatcherComponent *pc = surface_of(t);
    if (!pc)
        return 7;
    using C = juce::MouseCursor;
    // A toolkit cursor does not tell its kind, but two cursors of the same standard kind compare
    // equal, so it is held against each candidate in turn.
    const C c = pc->content->getMouseCursor();
    // The position in this list is the answer, 0 being the normal cursor and 6 the bottom right
    // corner. The 7 returned for anything else is the list's length, so a new entry would take
    // that number over.
    const C::StandardCursorType kinds[] = {C::NormalCursor, C::LeftRightResizeCursor, C::UpDownResizeCursor,
                                           C::UpDownLeftRightResizeCursor, C::RightEdgeResizeCursor,
                                           C::BottomEdgeResizeCursor, C::BottomRightCornerResizeCursor};
    for (int i = 0; i < int(std::size(kinds)); i++)
        if (c == C(kinds[i]))
            return i;
    return 7;
}

extern "C" KIV_EXPORT void kiv_surface_test_contain(kiv_surface_test *t, void *box)
{
    PatcherComponent *pc = surface_of(t);
    if (BoxComponent *c = pc ? pc->getBoxComponent(box) : nullptr)
        c->setContainedComponent(new HeardComponent); // (the box component owns it)
}

extern "C" KIV_EXPORT int kiv_surface_test_contained_heard(kiv_surface_test *t, void *box, char *out, int size)
{
    PatcherComponent *pc = surface_of(t);
    BoxComponent *c = pc ? pc->getBoxComponent(box) : nullptr;
    HeardComponent *h = nullptr;
    // Looks among the direct children only and stops at the first recorder found, so a second one
    // in the same box would stay unread.
    for (int i = 0; c && !h && i < c->getNumChildComponents(); i++)
        h = dynamic_cast<HeardComponent *>(c->getChildComponent(i));
    if (!h || !out || size < 1)
        return 0;
    // strncpy writes no end mark when the text fills the space, hence the explicit zero: size 5
    // turns "down,up" into "down".
    std::strncpy(out, h->heard.c_str(), size_t(size - 1));
    out[size - 1] = 0;
    // Each read starts a new record. Text that did not fit is dropped with the rest, so the buffer
    // should hold the longest sequence expected.
    h->heard.clear();
    return 1;
}

extern "C" KIV_EXPORT int kiv_surface_test_box_hit(kiv_surface_test *t, void *box, double x, double y)
{
    PatcherComponent *pc = surface_of(t);
    BoxComponent *c = pc ? pc->getBoxComponent(box) : nullptr;
    if (!c)
        return 0;
    // hitTest wants the box component's own coordinates. It is asked directly, so a point outside
    // the component's bounds reaches it too, and other components lying above do not matter.
    const juce::Point<int> p = c->getLocalPoint(pc->canvas(), pc->patcherToCanvas(x, y));
    return c->hitTest(p.x, p.y) ? 1 : 0;
}

extern "C" KIV_EXPORT void kiv_surface_test_mouse_state(kiv_surface_test *t, int *out, int count)
{
    PatcherComponent *pc = surface_of(t);
    if (!pc || !out)
        return;
    // The order is what callers index by, such as 6 for what is hovered (1 box, 2 cord, 0 neither)
    // and 15 for a running viewport animation. New values belong at the end.
    const int v[] = {pc->pressActive,
                     pc->transactionOpen,
                     pc->moving,
                     pc->sizing,
                     pc->hoverKind,
                     pc->hoverIndex,
                     pc->hoveredBoxComponent() ? 1 : pc->hoveredCordComponent() ? 2 : 0,
                     pc->lassoActive,
                     int(pc->newObjectsMade),
                     int(pc->editsStarted),
                     int(pc->endDragSent),
                     int(pc->extractAsked),
                     int(pc->groupRuleAsked),
                     pc->duplicated,
                     pc->connectionMode,
                     pc->viewport->animating() ? 1 : 0};
    // Copies at most the 16 values above. With a larger count the rest of out keeps its old
    // contents, and with a smaller one the later values are left off.
    for (int i = 0; i < count && i < int(std::size(v)); i++)
        out[i] = v[i];
}

extern "C" KIV_EXPORT int kiv_surface_test_cord_selected(kiv_surface_test *t, void *cord)
{
    PatcherComponent *pc = surface_of(t);
    PatchlineComponent *c = pc ? pc->getPatchlineComponent(cord) : nullptr;
    return c && pc->selectedCords.isSelected(c) ? 1 : 0;
}

// All five result pointers are written without a check, so each must be valid. When the box has no
// component they keep their old values, and nothing is returned to tell so.
extern "C" KIV_EXPORT void kiv_surface_test_box_marks(kiv_surface_test *t, void *box, int *inlet, int *outlet,
                                                      int *hoverio, int *over, int *sources)
{
    PatcherComponent *pc = surface_of(t);
    BoxComponent *c = pc ? pc->getBoxComponent(box) : nullptr;
    if (!c)
        return;
    *inlet = c->paintState().highlightedInlet;
    *outlet = c->paintState().highlightedOutlet;
    *hoverio = c->hoverIO;
    *over = c->mouseOver;
    *sources = int(c->activeSources.size());
}

extern "C" KIV_EXPORT void kiv_surface_test_listen(kiv_surface_test *t)
{
    // No pointer to the recorder is kept here; kiv_surface_test_heard finds it again as the last
    // of the surface's listeners.
    if (PatcherComponent *pc = surface_of(t))
        pc->addListener(new RecordingListener);
}

extern "C" KIV_EXPORT int kiv_surface_test_heard(kiv_surface_test *t, char *out, int size)
{
    PatcherComponent *pc = surface_of(t);
    // Only the last listener is looked at. If one of another kind follows the recorder, the cast
    // gives null and the answer is 0. With two recorders, the later one is read.
    auto *r = pc && !pc->getListeners().empty()
                  ? dynamic_cast<RecordingListener *>(pc->getListeners().back().get())
                  : nullptr;
    if (!r || !out || size < 1)
        return 0;
    std::strncpy(out, r->heard.c_str(), size_t(size - 1));
    out[size - 1] = 0;
    r->heard.clear();
    return 1;
}

// The key goes to the box component's own handler, past the content component that
// kiv_surface_test_view_key uses. The box need not have the keyboard focus.
extern "C" KIV_EXPORT int kiv_surface_test_key(kiv_surface_test *t, void *box, int code, int modifiers,
                                               int character)
{
    PatcherComponent *pc = surface_of(t);
    BoxComponent *c = pc ? pc->getBoxComponent(box) : nullptr;
    if (!c)
        return -1;
    return c->keyPressed(juce::KeyPress(code, kiv::patcherview::test_modifiers(modifiers), juce::juce_wchar(character))) ? 1 : 0;
}

extern "C" KIV_EXPORT void kiv_surface_test_key_state(kiv_surface_test *t, void *box)
{
    PatcherComponent *pc = surface_of(t);
    // False reports a key going up. Which keys still count as held comes from the input state, so
    // a test releases them there first.
    if (BoxComponent *c = pc ? pc->getBoxComponent(box) : nullptr)
        c->keyStateChanged(false);
}

extern "C" KIV_EXPORT void kiv_surface_test_focus_lost(kiv_surface_test *t, void *box)
{
    PatcherComponent *pc = surface_of(t);
    // Calls the toolkit's callback by hand: the box reacts as if it lost the focus, while the real
    // keyboard focus stays where it is.
    if (BoxComponent *c = pc ? pc->getBoxComponent(box) : nullptr)
        c->focusLost(juce::Component::focusChangedDirectly);
}

extern "C" KIV_EXPORT void kiv_surface_test_box_focus(kiv_surface_test *t, void *box, int gained)
{
    PatcherComponent *pc = surface_of(t);
    if (BoxComponent *c = pc ? pc->getBoxComponent(box) : nullptr) {
        // These are the component's own focus handlers, called without any focus change in the
        // toolkit.
        if (gained)
            c->handleFocusGained();
        else
            c->handleFocusLost();
    }
}

namespace {

// Finds the cord's grip number index, counting from 0. It can change the selection on the way, so
// even the entry points that seem only to read a handle may leave the cord selected.
PatchlineHandleComponent *grip(kiv_surface_test *t, void *cord, int index)
{
    PatcherComponent *pc = surface_of(t);
    PatchlineComponent *c = pc ? pc->getPatchlineComponent(cord) : nullptr;
    if (!c)
        return nullptr;
    // The handles are looked for on a selected cord, so an unselected one becomes the only
    // selected cord first. If it is selected already, the selection stays as it is, other cords
    // included.
    if (!c->isSelected()) {
        std::vector<SelectableComponent *> only{c};
        pc->selectedCords.replaceSelection(only);
    }
    int seen = 0;
    for (const auto &h : c->handles())
        if (auto *g = dynamic_cast<PatchlineHandleComponent *>(h.get()))
            if (seen++ == index)
                return g;
    return nullptr;
}

} // namespace

extern "C" KIV_EXPORT int kiv_surface_test_handle(kiv_surface_test *t, void *cord, int index, double *out)
{
    PatchlineHandleComponent *g = grip(t, cord, index);
    if (!g)
        return 0;
    // The cord may have no path yet, as nothing need have painted it. It is built before the
    // handle is asked for its geometry.
    if (!static_cast<kiv_jpatchline *>(cord)->path)
        jpatchline_updatepath(cord);
    double x, y, w, h;
    // The rectangle itself is not used. The call comes before the validity flag and the six values
    // are read, and that order should be kept.
    g->getRectInView(&x, &y, &w, &h);
    if (g->invalid)
        return 0;
    // out must have room for six numbers: the centre, then the start and the end of the segment,
    // each as x and y. It is left unchanged when the answer is 0.
    const double v[] = {g->centreX,    g->centreY,      g->segmentStartX,
                        g->segmentStartY, g->segmentEndX, g->segmentEndY};
    std::copy(std::begin(v), std::end(v), out);
    return 1;
}

extern "C" KIV_EXPORT int kiv_surface_test_handle_hit(kiv_surface_test *t, void *cord, int index, double x,
                                                      double y)
{
    PatchlineHandleComponent *g = grip(t, cord, index);
    return g && g->containsPatcherPoint(x, y) ? 1 : 0;
}

extern "C" KIV_EXPORT int kiv_surface_test_handle_cursor(kiv_surface_test *t, void *cord, int index)
{
    PatchlineHandleComponent *g = grip(t, cord, index);
    if (!g)
        return -1;
    // The cursor is brought up to date first, since no mouse movement has done so here; reading it
    // alone could give the one from an earlier state.
    g->updateCursor();
    return g->getMouseCursor() == juce::MouseCursor(juce::MouseCursor::CopyingCursor) ? 1 : 0;
}

extern "C" KIV_EXPORT void kiv_surface_test_wheel(kiv_surface_test *t, void *box, double x, double y, double dx,
                                                  double dy)
{
    install();
    PatcherComponent *pc = surface_of(t);
    BoxComponent *c = pc ? pc->getBoxComponent(box) : nullptr;
    if (!c)
        return;
    // The event carries no buttons or modifiers. Keys that the wheel should see as held have to
    // come from kiv_surface_test_input.
    const juce::MouseEvent e = make_event(pc, c, x, y, 0, 1, 0, false, false);
    juce::MouseWheelDetails w{};
    w.deltaX = float(dx);
    w.deltaY = float(dy);
    // The three flags describe a plain notched wheel, so the deltas arrive without smooth
    // scrolling or momentum.
    w.isReversed = false;
    w.isSmooth = false;
    w.isInertial = false;
    c->mouseWheelMove(e, w);
}

extern "C" KIV_EXPORT void kiv_surface_test_lasso(kiv_surface_test *t, int x, int y, int w, int h, int toggle,
                                                  int cords, int start)
{
    PatcherComponent *pc = surface_of(t);
    if (!pc)
        return;
    // Notes on every box and cord whether it is selected now. Later calls with start 0 leave these
    // marks alone, so a lasso growing over several calls keeps the selection from its first step
    // to refer to.
    if (start) {
        for (const auto &b : pc->boxComponents)
            b->getProperties().set("selected_at_drag_start", pc->selectedBoxes.isSelected(b.get()));
        for (const auto &l : pc->cordComponents)
            l->getProperties().set("selected_at_drag_start", pc->selectedCords.isSelected(l.get()));
    }
    pc->selectInRect(cords != 0, {x, y, w, h}, toggle != 0);
}

extern "C" KIV_EXPORT void kiv_surface_test_move(kiv_surface_test *t, int what, double dx, double dy)
{
    PatcherComponent *pc = surface_of(t);
    if (!pc)
        return;
    install();
    // One move is a sequence over several calls: what 0 begins it, 1 shifts by dx and dy as often
    // as wanted, and any other value ends it. The deltas matter for the middle step only.
    if (what == 0)
        pc->beginMoveSelection(true);
    else if (what == 1)
        pc->moveSelectionBy(dx, dy);
    else
        pc->endMove();
}

extern "C" KIV_EXPORT void kiv_surface_test_size(kiv_surface_test *t, int what, int handle, double dx, double dy)
{
    PatcherComponent *pc = surface_of(t);
    if (!pc)
        return;
    install();
    // Runs like kiv_surface_test_move: 0 begins, 1 sizes by dx and dy, anything else ends. The
    // handle is read at the beginning only, so later calls may pass any value for it.
    if (what == 0)
        pc->beginSizingSelection(handle);
    else if (what == 1)
        pc->sizeBoxesBy(dx, dy);
    else
        pc->endSizing();
}

extern "C" KIV_EXPORT int kiv_surface_test_selection_colour(kiv_surface_test *t, double *rgba)
{
    PatcherComponent *pc = surface_of(t);
    // The four numbers are input as well as output: the colour passed in is handed to the surface,
    // which may change it. They are read before the surface is checked, so rgba must always point
    // to four values; it is written only when the answer is 1.
    kiv_jrgba c{rgba[0], rgba[1], rgba[2], rgba[3]};
    if (!pc || !pc->getSelectionColour(&c))
        return 0;
    rgba[0] = c.red;
    rgba[1] = c.green;
    rgba[2] = c.blue;
    rgba[3] = c.alpha;
    return 1;
}

extern "C" KIV_EXPORT void kiv_surface_test_constrain(int handle, double *c, double x, double y, double w,
                                                      double h)
{
    // c holds four values that are adjusted in place, while x, y, w and h form the rectangle they
    // are held against. No surface is needed.
    PatcherComponent::constrainAspect(handle, c, c + 1, c + 2, c + 3, kiv_rect{x, y, w, h});
}

// A baseline for finding components by the toolkit alone, without the surface's own hover code.
// points holds x and y in turn, in the content component's coordinates, so a count of 3 reads six
// numbers.
extern "C" KIV_EXPORT long kiv_surface_test_plain_find(kiv_surface_test *t, const int *points, int count)
{
    PatcherComponent *pc = surface_of(t);
    if (!pc)
        return 0;
    long found = 0;
    // The content component answers with itself where no child lies under the point, and with null
    // outside its bounds; neither counts as found.
    for (int i = 0; i < count; i++)
        if (juce::Component *c = pc->content->getComponentAt(points[2 * i], points[2 * i + 1]);
            c && c != pc->content.get())
            found++;
    return found;
}

extern "C" KIV_EXPORT int kiv_surface_test_plain_lasso(kiv_surface_test *t, int x, int y, int w, int h)
{
    PatcherComponent *pc = surface_of(t);
    if (!pc)
        return 0;
    // The set outlives the call, so it is emptied before the new items go in and the number
    // returned is this rectangle's alone.
    static juce::SelectedItemSet<juce::Component *> set;
    const juce::Rectangle<int> r(x, y, w, h);
    juce::Array<juce::Component *> items;
    // The toolkit's plain way to a lasso: each box's bounds are tested in turn, and touching the
    // rectangle is enough. Cords are not looked at, and the surface's real selection does not
    // change.
    for (const auto &b : pc->boxComponents)
        if (b->getBounds().intersects(r))
            items.add(b.get());
    set.deselectAll();
    for (juce::Component *c : items)
        set.addToSelection(c);
    return set.getNumSelected();
}
