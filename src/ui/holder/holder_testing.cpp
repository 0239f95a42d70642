// Test entry points of the patcher holder (holder_testing.h).
#include "ui/holder/holder_testing.h"
#include "ui/holder/PatcherHolder.h"

#include "graphics/graphics_testing.h"
#include "patcherview/BoxComponent.h"
#include "patcherview/PatcherComponent.h"

#include <algorithm>

namespace {

// First step of the entry points that drive or read the click screen: from the holder object to
// its window, then to the window's screen. It gives null when either is absent, and the callers
// turn that into 0, null, -1 or no action. A screen that is not null also proves that the window
// exists, which some callers rely on.
PatcherClickScreen *screen_of(void *holder)
{
    JPatcherHolderComponent *w = jpatcherholder_window(holder);
    return w ? w->clickScreen() : nullptr;
}

// Builds a left button event that is handed straight to a handler. The component is both receiver
// and originator, so the point must already be in its own coordinates. The press position and time
// equal the event's, so distance and duration read as 0 and only the dragged flag tells a drag
// from a click.
juce::MouseEvent event_at(juce::Component *c, juce::Point<int> local, int clicks, bool dragged)
{
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), local.toFloat(),
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, c,
                            c, now, local.toFloat(), now, clicks, dragged);
}

kiv_graphics_test_image *paint_into_image(juce::Component &c, int *width, int *height)
{
    // A component without a size still gets a 1 by 1 image. Width and height are written only when
    // an image is returned.
    const int w = std::max(1, c.getWidth()), h = std::max(1, c.getHeight());
    kiv_graphics_test_image *img = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, w, h);
    if (!img)
        return nullptr;
    auto *g = static_cast<juce::Graphics *>(kiv_graphics_test_image_graphics(img));
    g->saveState();
    g->fillAll(juce::Colours::white);
    // The component is painted with its children; true leaves out the component's own alpha level.
    c.paintEntireComponent(*g, true);
    g->restoreState();
    *width = w;
    *height = h;
    return img;
}

} // namespace

// Finds the box through the window's content, which must be a PatcherComponent; on a result of 0 x
// and y are left untouched.
extern "C" KIV_EXPORT int kiv_holder_test_box_point(void *holder, void *box, int *x, int *y)
{
    JPatcherHolderComponent *w = jpatcherholder_window(holder);
    auto *pc = w ? dynamic_cast<PatcherComponent *>(w->getContentComponent()) : nullptr;
    BoxComponent *c = pc ? pc->getBoxComponent(box) : nullptr;
    if (!c)
        return 0;
    const juce::Point<int> p = w->getLocalPoint(c, c->getLocalBounds().getCentre());
    *x = p.x;
    *y = p.y;
    return 1;
}

extern "C" KIV_EXPORT void kiv_holder_test_mouse(void *holder, int kind, int x, int y)
{
    JPatcherHolderComponent *w = jpatcherholder_window(holder);
    PatcherClickScreen *s = screen_of(holder);
    if (!s)
        return;
    // The caller's point is in window coordinates, while the handlers expect the click screen's
    // own.
    const juce::Point<int> local = s->getLocalPoint(w, juce::Point<int>(x, y));
    switch (kind) {
    case 0:
        s->mouseMove(event_at(s, local, 0, false));
        break;
    case 1:
        s->mouseDown(event_at(s, local, 1, false));
        break;
    case 2:
        s->mouseDrag(event_at(s, local, 1, true));
        break;
    // The release is always marked as not dragged, even after a kind 2 event.
    case 3:
        s->mouseUp(event_at(s, local, 1, false));
        break;
    // Kind 4 comes here, and so does any other number.
    default:
        s->mouseDoubleClick(event_at(s, local, 2, false));
        break;
    }
}

// The key goes to the window's keyPressed, so the window's own handling is exercised as well as
// the screen's.
extern "C" KIV_EXPORT int kiv_holder_test_key(void *holder, int keycode)
{
    JPatcherHolderComponent *w = jpatcherholder_window(holder);
    return w && w->keyPressed(juce::KeyPress(keycode)) ? 1 : 0;
}

extern "C" KIV_EXPORT void kiv_holder_test_age_key(void *holder, int ms)
{
    // The subtraction wraps as unsigned: 500 less 2000 gives 4294965796, and at time 600 an
    // unsigned difference from that is still 2100.
    if (PatcherClickScreen *s = screen_of(holder))
        s->lastKeyTime -= juce::uint32(ms);
}

extern "C" KIV_EXPORT void *kiv_holder_test_special(void *holder)
{
    PatcherClickScreen *s = screen_of(holder);
    return s ? s->specialBox() : nullptr;
}

extern "C" KIV_EXPORT kiv_symbol *kiv_holder_test_caption(void *holder)
{
    PatcherClickScreen *s = screen_of(holder);
    return s ? s->caption() : nullptr;
}

extern "C" KIV_EXPORT int kiv_holder_test_tracked(void *holder)
{
    PatcherClickScreen *s = screen_of(holder);
    return s && s->trackedComponent() ? 1 : 0;
}

extern "C" KIV_EXPORT int kiv_holder_test_pressed(void *holder)
{
    PatcherClickScreen *s = screen_of(holder);
    return s && s->pressedComponent() ? 1 : 0;
}

extern "C" KIV_EXPORT int kiv_holder_test_button(void *holder, int *count, int *x, int *y, int *w, int *h)
{
    PatcherClickScreen *s = screen_of(holder);
    PrototypeButtonComponent *b = s ? s->prototypeButton() : nullptr;
    if (!b)
        return 0;
    // The button's bounds are relative to its parent, so they are converted from there to the
    // window, whichever component the parent is.
    const juce::Rectangle<int> r = jpatcherholder_window(holder)->getLocalArea(b->getParentComponent(), b->getBounds());
    *count = b->count();
    *x = r.getX();
    *y = r.getY();
    *w = r.getWidth();
    *h = r.getHeight();
    return 1;
}

extern "C" KIV_EXPORT void kiv_holder_test_button_click(void *holder, int dragged)
{
    PatcherClickScreen *s = screen_of(holder);
    PrototypeButtonComponent *b = s ? s->prototypeButton() : nullptr;
    if (!b)
        return;
    // The centre is taken before the events, since the release may delete the button; nothing may
    // use b after mouseUp.
    const juce::Point<int> c = b->getLocalBounds().getCentre();
    b->mouseDown(event_at(b, c, 1, false));
    b->mouseUp(event_at(b, c, 1, dragged != 0));
}

extern "C" KIV_EXPORT void kiv_holder_test_limits(void *holder, int *corner, int *constrainer, int *minw, int *minh,
                                                  int *maxw, int *maxh, double *aspect)
{
    JPatcherHolderComponent *w = jpatcherholder_window(holder);
    *corner = w && w->cornerResizer() ? 1 : 0;
    *constrainer = w && w->holderConstrainer() ? 1 : 0;
    // This is the constrainer the window really uses, asked for apart from the holder's own one
    // above. Without one the limits are -1; an aspect of 0.0 can mean no constrainer or no fixed
    // ratio.
    juce::ComponentBoundsConstrainer *c = w ? w->getConstrainer() : nullptr;
    *minw = c ? c->getMinimumWidth() : -1;
    *minh = c ? c->getMinimumHeight() : -1;
    *maxw = c ? c->getMaximumWidth() : -1;
    *maxh = c ? c->getMaximumHeight() : -1;
    *aspect = c ? c->getFixedAspectRatio() : 0.0;
}

extern "C" KIV_EXPORT int kiv_holder_test_styleflags(void *holder)
{
    JPatcherHolderComponent *w = jpatcherholder_window(holder);
    return w ? w->getDesktopWindowStyleFlags() : -1;
}

// Reads the window's own visible flag, which does not tell whether it is covered or minimised on
// the desktop.
extern "C" KIV_EXPORT int kiv_holder_test_visible(void *holder)
{
    JPatcherHolderComponent *w = jpatcherholder_window(holder);
    return w && w->isVisible() ? 1 : 0;
}

// The two sizes are read separately, so a test can see whether the screen has followed the covered
// component; -1 stands for a component that is absent.
extern "C" KIV_EXPORT void kiv_holder_test_sizes(void *holder, int *sw, int *sh, int *cw, int *ch)
{
    JPatcherHolderComponent *w = jpatcherholder_window(holder);
    PatcherClickScreen *s = screen_of(holder);
    juce::Component *c = w ? w->getContentComponent() : nullptr;
    *sw = s ? s->getWidth() : -1;
    *sh = s ? s->getHeight() : -1;
    *cw = c ? c->getWidth() : -1;
    *ch = c ? c->getHeight() : -1;
}

extern "C" KIV_EXPORT void kiv_holder_test_resize_covered(void *holder, int w, int h)
{
    JPatcherHolderComponent *win = jpatcherholder_window(holder);
    // JUCE tells the component's listeners within setSize, so their work is done on return;
    // setting the present size again tells them nothing.
    if (juce::Component *c = win ? win->getContentComponent() : nullptr)
        c->setSize(w, h);
}

extern "C" KIV_EXPORT void kiv_holder_test_close(void *holder)
{
    if (JPatcherHolderComponent *w = jpatcherholder_window(holder))
        w->userTriedToCloseWindow();
}

extern "C" KIV_EXPORT void kiv_holder_test_focus_away(void *holder)
{
    if (JPatcherHolderComponent *w = jpatcherholder_window(holder))
        w->focusMoved(); // nothing of the window has the focus headless
}

// Paints the content component and its children only, without the window's own background.
extern "C" KIV_EXPORT kiv_graphics_test_image *kiv_holder_test_paint(void *holder, int *width, int *height)
{
    JPatcherHolderComponent *w = jpatcherholder_window(holder);
    juce::Component *c = w ? w->getContentComponent() : nullptr;
    return c ? paint_into_image(*c, width, height) : nullptr;
}

extern "C" KIV_EXPORT kiv_graphics_test_image *kiv_holder_test_paint_button(void *holder, void *box, int count,
                                                                           int *width, int *height)
{
    JPatcherHolderComponent *w = jpatcherholder_window(holder);
    auto *pc = w ? dynamic_cast<PatcherComponent *>(w->getContentComponent()) : nullptr;
    BoxComponent *c = pc ? pc->getBoxComponent(box) : nullptr;
    if (!c)
        return nullptr;
    // The badge lives on the stack: its constructor adds it as a listener to the box's component
    // and its destructor removes it, so the box is left as before. The image is finished before
    // the badge goes.
    PrototypeButtonComponent b(c, count, w->clickScreen());
    // It has no parent and nothing has placed it, so its size is set by hand; a text width of 16
    // gives an image of 30 by 20.
    b.setBounds(0, 0, b.buttonWidth(), b.buttonHeight());
    return paint_into_image(b, width, height);
}

extern "C" KIV_EXPORT int kiv_holder_test_box_screen(void *holder, void *box, int *x, int *y)
{
    JPatcherHolderComponent *w = jpatcherholder_window(holder);
    auto *pc = w ? dynamic_cast<PatcherComponent *>(w->getContentComponent()) : nullptr;
    BoxComponent *c = pc ? pc->getBoxComponent(box) : nullptr;
    if (!c)
        return 0;
    // Screen coordinates, for callers that work with the real pointer instead of the window's own
    // points.
    const juce::Point<int> p = c->localPointToGlobal(c->getLocalBounds().getCentre());
    *x = p.x;
    *y = p.y;
    return 1;
}

extern "C" KIV_EXPORT unsigned long kiv_holder_test_window(void *holder)
{
    JPatcherHolderComponent *w = jpatcherholder_window(holder);
    // There is a peer only while the window is on the desktop, so the result is 0 before that.
    juce::ComponentPeer *p = w ? w->getPeer() : nullptr;
    return p ? static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p->getNativeHandle())) : 0;
}
