// The toolbars' test entry points (toolbar_testing.h).
#include "patcherframe/toolbar_testing.h"

#include <kiv/kiv_symbol.h>

#include "graphics/graphics_testing.h"
#include "patcherframe/PatcherFrameComponent.h"
#include "patcherframe/frame_toolbar.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace kiv::patcherframe;

// Lets a test build a patcher frame and drive its four toolbars through plain C calls. Small
// helpers resolve a side and an index to a component or null, and the entry points then read its
// state or call its handlers directly with made-up mouse events. A test sets the clock if it needs
// exact times, creates the handle, acts on it, and frees it, which destroys the frame. Handlers
// run inside the call, while real timers and window messages need the message loop to be run.
struct kiv_ptoolbar_test {
    std::unique_ptr<PatcherFrameComponent> frame;
};

namespace {

// Accepts a null handle and answers null for it, so entry points that go through here need to test
// the toolbar alone.
PatcherToolbarComponent *toolbar(kiv_ptoolbar_test *t, int side)
{
    return t && t->frame ? t->frame->getToolbar(side) : nullptr;
}

juce::ToolbarItemComponent *item_at(kiv_ptoolbar_test *t, int side, int index)
{
    PatcherToolbarComponent *tb = toolbar(t, side);
    return tb && index >= 0 && index < tb->getNumItems() ? tb->getItemComponent(index) : nullptr;
}

// An item of another class gives null as well as a bad index, so callers treat both as no button.
PatcherToolbarItemComponent *button_at(kiv_ptoolbar_test *t, int side, int index)
{
    return dynamic_cast<PatcherToolbarItemComponent *>(item_at(t, side, index));
}

// The press position equals the current one and the drag flag is false, so these events describe a
// single click or a hover, not a drag. Their times come from the real clock, not from the one a
// test sets.
juce::MouseEvent event(juce::Component &c, juce::Point<int> p, juce::ModifierKeys mods)
{
    juce::MouseInputSource src = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> f = p.toFloat();
    return juce::MouseEvent(src, f, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, f, now, 1, false);
}

void copy_out(const juce::String &s, char *out, int size)
{
    if (!out || size <= 0)
        return;
    std::strncpy(out, s.toRawUTF8(), size_t(size) - 1);
    // strncpy writes no terminator when the text fills the space, so the last byte is set by hand.
    // With a size of 4, "label" comes out as "lab".
    out[size - 1] = 0;
}

void rect_out(juce::Rectangle<int> r, int *out)
{
    out[0] = r.getX();
    out[1] = r.getY();
    out[2] = r.getWidth();
    out[3] = r.getHeight();
}

} // namespace

// Returns the full number of ids even when it exceeds max, so a caller can tell that the list was
// cut and ask again with more room. A null set name is taken as the empty one.
extern "C" KIV_EXPORT int kiv_ptoolbar_test_factory_ids(const char *setname, int side, int all, int *ids, int max)
{
    PatcherToolbarItemFactory f(nullptr, gensym(setname ? setname : ""), side);
    juce::Array<int> a;
    if (all)
        f.getAllToolbarItemIds(a);
    else
        f.getDefaultItemSet(a);
    for (int i = 0; i < a.size() && i < max; i++)
        ids[i] = a[i];
    return a.size();
}

extern "C" KIV_EXPORT void kiv_ptoolbar_test_clock(long long now)
{
    if (now < 0)
        toolbar_set_clock(nullptr);
    else
        toolbar_set_clock([now] { return int64_t(now); });
}

// The caller owns the handle and ends it with kiv_ptoolbar_test_free. The toolbars are told that
// the window is active before the frame is sized and refreshed, so the first layout already works
// with that state.
extern "C" KIV_EXPORT kiv_ptoolbar_test *kiv_ptoolbar_test_new(void *view, int w, int h)
{
    auto *t = new kiv_ptoolbar_test;
    t->frame = std::make_unique<PatcherFrameComponent>(view);
    for (int side = 0; side < 4; side++)
        if (PatcherToolbarComponent *tb = t->frame->getToolbar(side))
            tb->setWindowActiveForTesting(1);
    t->frame->setBounds(0, 0, w, h);
    t->frame->refreshToolbars();
    return t;
}

extern "C" KIV_EXPORT void kiv_ptoolbar_test_free(kiv_ptoolbar_test *t)
{
    delete t;
}

extern "C" KIV_EXPORT int kiv_ptoolbar_test_mode(kiv_ptoolbar_test *t, int mode)
{
    t->frame->setToolbarMode(mode, false);
    // Reports the mode the frame holds afterwards, read back rather than echoed from the argument.
    return t->frame->getToolbarMode();
}

extern "C" KIV_EXPORT void kiv_ptoolbar_test_active(kiv_ptoolbar_test *t, int active)
{
    for (int side = 0; side < 4; side++)
        if (PatcherToolbarComponent *tb = toolbar(t, side))
            tb->setWindowActiveForTesting(active);
}

// Returns -1 and leaves s untouched when the side has no toolbar. Without a pin its bounds are
// written as zeros. bounds and pinbounds take four ints: x, y, width, height.
extern "C" KIV_EXPORT int kiv_ptoolbar_test_get(kiv_ptoolbar_test *t, int side, kiv_ptoolbar_test_state *s)
{
    PatcherToolbarComponent *tb = toolbar(t, side);
    if (!tb)
        return -1;
    s->pinned = tb->isPinned();
    s->shown = tb->isShown();
    s->visible = tb->isVisible();
    s->items = tb->getNumItems();
    s->pin = tb->getPin() != nullptr;
    s->animating = tb->isAnimating();
    rect_out(tb->getBounds(), s->bounds);
    rect_out(tb->getPin() ? tb->getPin()->getBounds() : juce::Rectangle<int>(), s->pinbounds);
    return 0;
}

// Either pointer may be null to skip that part; frame_wh takes two ints and content four.
extern "C" KIV_EXPORT void kiv_ptoolbar_test_content(kiv_ptoolbar_test *t, int *frame_wh, int *content)
{
    if (frame_wh) {
        frame_wh[0] = t->frame->getWidth();
        frame_wh[1] = t->frame->getHeight();
    }
    if (content)
        rect_out(t->frame->getContentRect(), content);
}

extern "C" KIV_EXPORT void kiv_ptoolbar_test_settle(kiv_ptoolbar_test *t)
{
    auto &animator = juce::Desktop::getInstance().getAnimator();
    for (int side = 0; side < 4; side++)
        if (PatcherToolbarComponent *tb = toolbar(t, side))
            animator.cancelAnimation(tb, true);
}

// Returns 0 when there is no such item. Separators and spacers have negative ids, so a test for a
// positive result would miss them.
extern "C" KIV_EXPORT int kiv_ptoolbar_test_item(kiv_ptoolbar_test *t, int side, int index, char *name, int size)
{
    juce::ToolbarItemComponent *c = item_at(t, side, index);
    if (!c)
        return 0;
    copy_out(c->getComponentID(), name, size);
    return c->getItemId();
}

extern "C" KIV_EXPORT int kiv_ptoolbar_test_item_sizes(kiv_ptoolbar_test *t, int side, int index, int *sizes)
{
    juce::ToolbarItemComponent *c = item_at(t, side, index);
    if (!c)
        return -1;
    PatcherToolbarComponent *tb = toolbar(t, side);
    // Gives 1 for an item to be shown and 0 for one the view hides; sizes takes preferred, minimum
    // and maximum in that order. The toolbar cannot be null here, since the item was found through
    // it.
    return c->getToolbarItemSizes(kToolbarThickness, tb->isVertical(), sizes[0], sizes[1], sizes[2]) ? 1 : 0;
}

extern "C" KIV_EXPORT int kiv_ptoolbar_test_caption_text(kiv_ptoolbar_test *t, int side, int index, char *out, int size)
{
    PatcherToolbarItemComponent *b = button_at(t, side, index);
    if (!b)
        return -1;
    copy_out(b->getCaptionText(), out, size);
    return 0;
}

// Returns 0 for no caption, 1 for one that is waiting and 2 for a visible one. An enter 100 ms
// after a dismissal, on an item that may show captions, gives 2 and an interval of 250; one after
// a longer gap leaves a timer of 500.
extern "C" KIV_EXPORT int kiv_ptoolbar_test_item_hover(kiv_ptoolbar_test *t, int side, int index, int enter, int *ms)
{
    PatcherToolbarItemComponent *b = button_at(t, side, index);
    if (!b)
        return -1;
    const juce::MouseEvent e = event(*b, {2, 2}, {});
    if (enter)
        b->mouseEnter(e);
    else
        b->mouseExit(e);
    kiv::floating::ToolbarCaptionComponent *c = b->caption();
    if (ms)
        *ms = c ? c->getTimerInterval() : 0;
    return !c ? 0 : c->isVisible() ? 2 : 1;
}

// kind 0 presses, 1 lets the long-press timer fire and anything else releases. The result has bit
// 1 for pending and bit 2 for fired. For an enabled long-press menu the three steps in order give
// 1, 3 and 2, and ms reads 600 after the press and 0 once the timer is stopped.
extern "C" KIV_EXPORT int kiv_ptoolbar_test_item_press(kiv_ptoolbar_test *t, int side, int index, int kind, int *ms)
{
    PatcherToolbarItemComponent *b = button_at(t, side, index);
    if (!b)
        return -1;
    // A handler may run a menu or a command that closes the frame, so the button is checked again
    // before its state is read.
    juce::Component::SafePointer<PatcherToolbarItemComponent> safe(b);
    const juce::MouseEvent e = event(*b, {2, 2}, juce::ModifierKeys::leftButtonModifier);
    if (kind == 0)
        b->mouseDown(e);
    else if (kind == 1)
        b->timerCallback();
    else
        b->mouseUp(event(*b, {2, 2}, {}));
    if (!safe)
        return -1;
    if (ms)
        *ms = b->getTimerInterval();
    return (b->isLongPressPending() ? 1 : 0) | (b->isLongPressFired() ? 2 : 0);
}

// Calls the click handler without a press or release, so the long-press state plays no part.
extern "C" KIV_EXPORT void kiv_ptoolbar_test_item_click(kiv_ptoolbar_test *t, int side, int index)
{
    if (PatcherToolbarItemComponent *b = button_at(t, side, index))
        b->clicked();
}

extern "C" KIV_EXPORT void kiv_ptoolbar_test_pin_press(kiv_ptoolbar_test *t, int side, int alt)
{
    PatcherToolbarComponent *tb = toolbar(t, side);
    if (!tb || !tb->getPin())
        return;
    juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier;
    if (alt)
        mods = mods.withFlags(juce::ModifierKeys::altModifier);
    tb->getPin()->mouseDown(event(*tb->getPin(), {1, 1}, mods));
}

extern "C" KIV_EXPORT int kiv_ptoolbar_test_pin_caption(kiv_ptoolbar_test *t, int side, char *out, int size)
{
    PatcherToolbarComponent *tb = toolbar(t, side);
    if (!tb || !tb->getPin())
        return -1;
    PatcherToolbarPinComponent *pin = tb->getPin();
    pin->mouseEnter(event(*pin, {1, 1}, {}));
    kiv::floating::ToolbarCaptionComponent *c = pin->caption();
    // The text is copied, and its presence noted, before the exit event below, after which the
    // caption may be gone and c must not be used.
    copy_out(c ? c->text() : juce::String(), out, size);
    const int shown = c ? 1 : 0;
    pin->mouseExit(event(*pin, {1, 1}, {}));
    return shown;
}

// Takes x and y relative to the frame and returns the time left on the reveal timer, or 0 if none
// runs. The clock is read once for the check and again for the result, so an exact 150 for a show
// or 400 for a hide needs a fixed clock.
extern "C" KIV_EXPORT int kiv_ptoolbar_test_hover(kiv_ptoolbar_test *t, int side, int x, int y, int button)
{
    PatcherToolbarComponent *tb = toolbar(t, side);
    if (!tb)
        return -1;
    PatcherToolbarPatcherComponentMouseListener *h = tb->getHoverListener();
    h->hoverCheck(t->frame->localPointToGlobal(juce::Point<int>(x, y)), button != 0, toolbar_now());
    const ToolbarRevealTimeline &tl = h->timeline();
    return tl.running() ? int(tl.due - toolbar_now()) : 0;
}

// Runs the listener's tick by hand with the current toolbar time, so a test can step past a due
// time without waiting for it.
extern "C" KIV_EXPORT int kiv_ptoolbar_test_tick(kiv_ptoolbar_test *t, int side, int x, int y)
{
    PatcherToolbarComponent *tb = toolbar(t, side);
    if (!tb)
        return -1;
    tb->getHoverListener()->tick(t->frame->localPointToGlobal(juce::Point<int>(x, y)), toolbar_now());
    return tb->isShown() ? 1 : 0;
}

extern "C" KIV_EXPORT int kiv_ptoolbar_test_in_zone(kiv_ptoolbar_test *t, int side, int x, int y)
{
    PatcherToolbarComponent *tb = toolbar(t, side);
    // A side without a toolbar reads as 0, the same as a point outside the zone.
    return tb && tb->isInHotZone(t->frame->localPointToGlobal(juce::Point<int>(x, y))) ? 1 : 0;
}

extern "C" KIV_EXPORT void kiv_ptoolbar_test_right_press(kiv_ptoolbar_test *t, int side, int index)
{
    PatcherToolbarComponent *tb = toolbar(t, side);
    if (!tb)
        return;
    // A negative index aims at the bar itself instead of an item.
    juce::Component *target = index < 0 ? static_cast<juce::Component *>(tb) : item_at(t, side, index);
    if (!target)
        return;
    // This listener lives for the one call and is not attached to the toolbar, so a test is
    // independent of whichever listeners are installed.
    PatcherToolbarEditorMouseListener listener(tb);
    listener.mouseDown(event(*target, {2, 2}, juce::ModifierKeys::rightButtonModifier));
}

extern "C" KIV_EXPORT int kiv_ptoolbar_test_item_control(kiv_ptoolbar_test *t, int side, int index, int on, int *bounds)
{
    PatcherToolbarItemComponent *b = button_at(t, side, index);
    juce::Component *c = b ? b->getControlComponent() : nullptr;
    if (!c)
        return -1;
    // The button is switched and the control's own component is read back below, which shows
    // whether enablementChanged() passed the state on. A negative value leaves the state alone and
    // just reads it.
    if (on >= 0)
        b->setEnabled(on != 0);
    if (bounds)
        rect_out(c->getBounds(), bounds);
    return c->isEnabled() ? 1 : 0;
}

extern "C" KIV_EXPORT void kiv_ptoolbar_test_right_press_control(kiv_ptoolbar_test *t, int side, int index)
{
    PatcherToolbarItemComponent *b = button_at(t, side, index);
    juce::Component *c = b ? b->getControlComponent() : nullptr;
    if (!c)
        return;
    // The toolbar exists, because the button was found through it. The event names the inner
    // control as its source, as a press on the control itself would.
    PatcherToolbarEditorMouseListener listener(toolbar(t, side));
    listener.mouseDown(event(*c, {2, 2}, juce::ModifierKeys::rightButtonModifier));
}

extern "C" KIV_EXPORT void kiv_ptoolbar_test_update(kiv_ptoolbar_test *t)
{
    t->frame->updateToolbarItems();
}

extern "C" KIV_EXPORT void kiv_ptoolbar_test_divider_drag(kiv_ptoolbar_test *t)
{
    t->frame->dividerDragStarted();
}

extern "C" KIV_EXPORT int kiv_ptoolbar_test_rebuild(kiv_ptoolbar_test *t, int side, int times)
{
    PatcherToolbarComponent *tb = toolbar(t, side);
    if (!tb)
        return 0;
    for (int i = 0; i < times; i++) {
        // The layout is run after each rebuild so that the new items get their bounds within the
        // same round.
        tb->rebuildItems();
        tb->resized();
    }
    return tb->getNumItems();
}

// Does comparable work with ordinary toolkit buttons: creating, adding, placing and removing n of
// them, the given number of times.
extern "C" KIV_EXPORT void kiv_ptoolbar_test_plain_buttons(int n, int w, int h, int times)
{
    for (int i = 0; i < times; i++) {
        juce::Component row;
        row.setSize(w, h);
        std::vector<std::unique_ptr<juce::TextButton>> buttons;
        for (int k = 0; k < n; k++) {
            buttons.push_back(std::make_unique<juce::TextButton>());
            row.addAndMakeVisible(buttons.back().get());
        }
        // Guards the division when n is 0. Whole pixels are used, so a width of 100 over 3 buttons
        // gives 33 each and leaves one over.
        const int each = n > 0 ? w / n : 0;
        for (int k = 0; k < n; k++)
            buttons[size_t(k)]->setBounds(k * each, 0, each, h);
        // Detaches the buttons together; otherwise each would remove itself from row while the
        // vector destroys them.
        row.removeAllChildren();
    }
}

extern "C" KIV_EXPORT void kiv_ptoolbar_test_button(kiv_ptoolbar_test *t, int down)
{
    for (int side = 0; side < 4; side++)
        if (PatcherToolbarComponent *tb = toolbar(t, side))
            tb->setButtonDownForTesting(down);
}

extern "C" KIV_EXPORT void kiv_ptoolbar_test_move_window(kiv_ptoolbar_test *t, int x, int y, int w, int h)
{
    juce::Component *top = t->frame->getTopLevelComponent();
    // A width of 0 or less means move only, and h is then ignored too.
    top->setBounds(x, y, w > 0 ? w : top->getWidth(), w > 0 ? h : top->getHeight());
}

// rect takes four ints in screen coordinates and stays untouched when there is no such item.
extern "C" KIV_EXPORT int kiv_ptoolbar_test_item_screen(kiv_ptoolbar_test *t, int side, int index, int *rect)
{
    juce::ToolbarItemComponent *c = item_at(t, side, index);
    if (!c)
        return -1;
    const juce::Rectangle<int> r = c->getScreenBounds();
    const int v[4] = {r.getX(), r.getY(), r.getWidth(), r.getHeight()};
    std::copy(v, v + 4, rect);
    return 0;
}

extern "C" KIV_EXPORT int kiv_ptoolbar_test_drag(kiv_ptoolbar_test *t, int side, char *out, int size)
{
    PatcherToolbarComponent *tb = toolbar(t, side);
    if (!tb)
        return -1;
    // With no drag under way the description is empty, so out receives an empty string and the
    // result is 0.
    const std::string d = tb->getCurrentDragDescription().toString().toStdString();
    if (out && size > 0) {
        std::strncpy(out, d.c_str(), size_t(size - 1));
        out[size - 1] = 0;
    }
    return tb->isDragAndDropActive() ? 1 : 0;
}

extern "C" KIV_EXPORT void kiv_ptoolbar_test_onscreen(kiv_ptoolbar_test *t, int x, int y)
{
    t->frame->setTopLeftPosition(x, y);
    t->frame->addToDesktop(juce::ComponentPeer::windowIsTemporary);
    t->frame->setVisible(true);
    // Gives the message loop 100 ms to deal with the messages that opening the window brings
    // before the test goes on.
    kiv_ptoolbar_test_run(100);
}

extern "C" KIV_EXPORT void kiv_ptoolbar_test_run(int ms)
{
    // Blocks the caller for the given time while messages and timers are handled, so captions,
    // slides and long presses can go ahead by themselves. It has to be called on the message
    // thread, and JUCE offers it only when built with modal loops permitted.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

extern "C" KIV_EXPORT int kiv_ptoolbar_test_item_paint(kiv_ptoolbar_test *t, int side, int index, int on,
                                                      kiv_graphics_test_image *img, int *wh)
{
    PatcherToolbarItemComponent *b = button_at(t, side, index);
    if (!b)
        return -1;
    // Sets the state without a notification, so that painting the on look does not run the item's
    // action. The state stays set after the call.
    b->setToggleState(on != 0, juce::dontSendNotification);
    if (wh) {
        wh[0] = b->getWidth();
        wh[1] = b->getHeight();
    }
    auto &g = *static_cast<juce::Graphics *>(kiv_graphics_test_image_graphics(img));
    b->paintButtonArea(g, b->getWidth(), b->getHeight(), false, false);
    return 0;
}
