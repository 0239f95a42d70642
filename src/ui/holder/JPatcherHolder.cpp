// The patcher holder: a frameless window that floats over everything and
// shows an existing patcher view as a picker, with its click screen; its
// options and size limits come from the target, and it hides when the
// keyboard focus leaves it. Last the "jpatcherholder" class.
#include "ui/holder/PatcherHolder.h"

#include "graphics/input/jinput_shared.h"
#include "kernel/builtin.h"
#include "patcherview/PatcherComponent.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include <algorithm>
#include <cmath>

namespace {

// Puts a patcher view's component into a rounded window with a click screen over it, and offers
// that window to the object system through messages. holder_new takes a view, an owner and a
// target; the window asks the target for its options and size limits once, while it is built, and
// later reaches all three through references checked for life at each use. vis() brings the window
// to the desktop and makes it modal; invis(), a lost focus and a close request take it off again
// and set the view's "visible" to 0. jpatcherholder_classinit must succeed before a holder can be
// made.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// A null object, or one without a method for the selector, is skipped, so the result of live() can
// be passed straight in.
void send_plain(void *x, const char *selector)
{
    if (x && zgetfn(x, S(selector)))
        object_method(x, S(selector));
}

// Rounds halves away from zero, so 10.5 gives 11, and limits the result to 0x3fffffff either way.
// Two such values still add up within an int (2147483646), which keeps position plus size from
// overflowing.
int whole(double v)
{
    return int(std::clamp<kiv_atom_long>(kiv_double_to_long_sat(std::round(v)), -0x3fffffff, 0x3fffffff));
}

} // namespace

JPatcherHolderComponent::JPatcherHolderComponent(void *view, void *owner, void *target)
    : RoundedResizableWindow("PatcherHolder", false)
{
    setBackgroundColour(juce::Colours::white.withAlpha(0.4f));
    view_.set(view);
    owner_.set(owner);
    target_.set(target);
    void *pc = nullptr;
    // The view writes its component into pc; without one the window stays empty and has no click
    // screen.
    object_method(view, S("patchercomponent"), &pc);
    auto *covered = static_cast<PatcherComponent *>(pc);
    if (covered) {
        clickScreen_ = std::make_unique<PatcherClickScreen>(this, covered, owner, target, view);
        // The component is not the window's to delete, and false keeps the window from taking its
        // size.
        setContentNonOwned(covered, false);
    }
    setAlwaysOnTop(true);
    setWantsKeyboardFocus(true);

    kiv_atom_long options = 0;
    if (target && zgetfn(target, S("holderoptions")))
        object_method(target, S("holderoptions"), &options);
    if (options & 1)
        setResizable(true, true);
    // With bit 4 the window gets a constrainer of its own, which setRect() also uses to hold the
    // aspect ratio. It starts with practically open limits in case the target gives none.
    if (options & 4) {
        constrainer_ = std::make_unique<juce::ComponentBoundsConstrainer>();
        constrainer_->setSizeLimits(0, 0, 0x3fffffff, 0x3fffffff);
        setConstrainer(constrainer_.get());
    }
    // -1 in the first place means no limits; it also stays there when the target has no
    // "resizelimits" method.
    double limits[4] = {-1, 0, 0, 0};
    if (target && zgetfn(target, S("resizelimits")))
        object_method(target, S("resizelimits"), &limits[0], &limits[1], &limits[2], &limits[3]);
    if (limits[0] != -1) {
        const int minW = std::max(0, whole(limits[0])), minH = std::max(0, whole(limits[1]));
        // A maximum below the minimum is raised to it: 200, 100, 150, 0 gives a fixed 200 by 100.
        const int maxW = std::max(minW, whole(limits[2])), maxH = std::max(minH, whole(limits[3]));
        // setResizeLimits() writes to the window's built-in constrainer, so with an own one the
        // limits must go there directly.
        if (constrainer_)
            constrainer_->setSizeLimits(minW, minH, maxW, maxH);
        else
            setResizeLimits(minW, minH, maxW, maxH);
    }
}

JPatcherHolderComponent::~JPatcherHolderComponent()
{
    // Set first, because ending the modal state and removing the content can move the focus, and
    // focusMoved() must not message the target from here.
    closing_ = true;
    if (isCurrentlyModal(false))
        exitModalState(0);
    // The click screen is a child of the covered component and listens to it, so it goes before
    // the content is released.
    clickScreen_.reset();
    clearContentComponent();
    // The base class keeps a plain pointer to the constrainer; it is cleared before the object is
    // deleted.
    setConstrainer(nullptr);
    constrainer_.reset();
}

// The focus is normally on this window, not on the click screen, so keys are handed on to it.
bool JPatcherHolderComponent::keyPressed(const juce::KeyPress &key)
{
    return clickScreen_ ? clickScreen_->keyPressed(key) : false;
}

void JPatcherHolderComponent::focusMoved()
{
    if (closing_ || !isVisible())
        return;
    juce::Component *f = juce::Component::getCurrentlyFocusedComponent();
    // A focus held by nobody counts as having left, since isParentOf(nullptr) is false.
    if (f == this || isParentOf(f))
        return;
    // Ends the modal state before the target hears of it, so that whatever the target opens is not
    // blocked by this window.
    if (isCurrentlyModal(false))
        exitModalState(0);
    if (void *t = target_.live()) {
        kiv_atom av[2], rv{};
        // An owner or view that is gone is passed as a null object.
        atom_setobj(&av[0], owner_.live());
        atom_setobj(&av[1], view_.live());
        object_method_typed(t, S("invisaction"), 2, av, &rv);
    }
    invis();
    send_plain(owner_.live(), "showtarget");
}

void JPatcherHolderComponent::focusOfChildComponentChanged(FocusChangeType)
{
    focusMoved();
}

void JPatcherHolderComponent::focusLost(FocusChangeType)
{
    focusMoved();
}

// Without a native title bar the flags are 0, which gives the frameless window. vis() compares
// them with the peer's flags to see whether the peer has to be made again.
int JPatcherHolderComponent::getDesktopWindowStyleFlags() const
{
    int flags = 0;
    if (isUsingNativeTitleBar()) {
        flags |= juce::ComponentPeer::windowHasTitleBar;
        if (isResizable())
            flags |= juce::ComponentPeer::windowIsResizable;
    }
    return flags;
}

juce::Colour JPatcherHolderComponent::fillColour() const
{
    void *v = view_.live();
    void *p = v ? object_attr_get(v, S("patcher")) : nullptr;
    double c[4];
    // The fallback covers a view that is gone, a missing patcher, and a colour that does not have
    // exactly four parts.
    if (!p || object_isnogood(p) || object_attr_getdouble_array(p, S("locked_bgcolor"), 4, c) != 4)
        return juce::Colours::black.withAlpha(0.5f);
    // NaN fails x == x and becomes 0; 0.5 gives 128.
    auto byte = [](double x) { return juce::uint8(std::clamp(x == x ? x : 0.0, 0.0, 1.0) * 255.0 + 0.5); };
    return juce::Colour(byte(c[0]), byte(c[1]), byte(c[2]), byte(c[3]));
}

void JPatcherHolderComponent::paint(juce::Graphics &g)
{
    g.setColour(fillColour());
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 15.0f);
}

void JPatcherHolderComponent::userTriedToCloseWindow()
{
    // Held during the whole close so that the focus change it causes does not run focusMoved(). It
    // is reset at the end because the window can be shown again.
    closing_ = true;
    if (isCurrentlyModal(false))
        exitModalState(0);
    if (void *v = view_.live())
        object_attr_setlong(v, S("visible"), 0);
    setVisible(false);
    if (isOnDesktop())
        removeFromDesktop();
    send_plain(owner_.live(), "showtarget");
    closing_ = false;
}

void JPatcherHolderComponent::vis()
{
    // Removes what was highlighted when the window was last open.
    if (clickScreen_)
        clickScreen_->clearHighlight();
    if (kiv::graphics::toolkit_has_display()) {
        const int flags = getDesktopWindowStyleFlags();
        // Adding the window again with other flags replaces its peer.
        if (!isOnDesktop() || (getPeer() && getPeer()->getStyleFlags() != flags))
            addToDesktop(flags);
        grabKeyboardFocus();
        // Entered once per showing; the last argument keeps the window from being deleted when the
        // modal state ends.
        if (!isCurrentlyModal(false))
            enterModalState(false, nullptr, false);
    }
    setVisible(true);
    if (kiv::graphics::toolkit_has_display()) {
        toFront(true);
        // Only a component that is showing can take the focus, so the grab is repeated once the
        // window is visible.
        grabKeyboardFocus();
    }
}

// Leaves "showtarget" to the caller; focusMoved() sends it after this returns.
void JPatcherHolderComponent::invis()
{
    if (void *v = view_.live())
        object_attr_setlong(v, S("visible"), 0);
    setVisible(false);
    if (isOnDesktop())
        removeFromDesktop();
}

// Gives the content's rectangle, without the border: bounds of 300 by 200 at 100, 100 with a
// border of 4 read as 292 by 192 at 104, 104. setRect() adds the border back, so the two agree.
void JPatcherHolderComponent::getRect(double *x, double *y, double *w, double *h)
{
    const juce::BorderSize<int> b = getBorderThickness();
    const juce::Rectangle<int> r = getBounds();
    *x = r.getX() + b.getLeft();
    *y = r.getY() + b.getTop();
    *w = r.getWidth() - b.getLeftAndRight();
    *h = r.getHeight() - b.getTopAndBottom();
}

void JPatcherHolderComponent::setRect(double x, double y, double w, double h)
{
    const juce::BorderSize<int> b = getBorderThickness();
    const int nw = whole(w + b.getLeftAndRight()), nh = whole(h + b.getTopAndBottom());
    setBounds(whole(x - b.getLeft()), whole(y - b.getTop()), nw, nh);
    // The ratio follows the size just set, so a later resize keeps that shape. 0 switches the
    // ratio off and avoids a division by an empty height.
    if (constrainer_)
        constrainer_->setFixedAspectRatio(getWidth() > 0 && getHeight() > 0 ? double(getWidth()) / getHeight() : 0.0);
}

// ---- the "jpatcherholder" class ----

namespace {

// The object header has to come first, as the object system uses the same pointer. The window
// belongs to this object and is deleted in holder_free.
struct t_jpatcherholder {
    kiv_object ob;
    void *view;
    void *owner;
    JPatcherHolderComponent *window;
};

kiv_class *g_class = nullptr;

// The type is tested before the atom is read as an object.
bool live_object(const kiv_atom &a)
{
    return a.type == KIV_A_OBJ && atom_getobj(&a) && !object_isnogood(atom_getobj(&a));
}

void *holder_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // only live objects, the first a patcher view
    if (ac < 3 || !av || !live_object(av[0]) || !live_object(av[1]) || !live_object(av[2]) ||
        !object_classname_compare(atom_getobj(&av[0]), S("patcherview")))
        return nullptr;
    auto *x = static_cast<t_jpatcherholder *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->view = atom_getobj(&av[0]);
    x->owner = atom_getobj(&av[1]);
    // the view's rectangle before its component becomes the window's content
    double r[4];
    // True only for a full set of four numbers; otherwise the window keeps the bounds it was built
    // with.
    const bool hasRect = object_attr_getdouble_array(x->view, S("rect"), 4, r) == 4;
    x->window = new JPatcherHolderComponent(x->view, x->owner, atom_getobj(&av[2]));
    if (hasRect)
        x->window->setRect(r[0], r[1], r[2], r[3]);
    return x;
}

void holder_free(t_jpatcherholder *x)
{
    delete x->window;
    x->window = nullptr;
}

void *m_vis(t_jpatcherholder *x)
{
    x->window->vis();
    return nullptr;
}

void *m_invis(t_jpatcherholder *x)
{
    x->window->invis();
    return nullptr;
}

// Accepts the message and ignores it.
void *m_settitle(t_jpatcherholder *)
{
    return nullptr;
}

void *m_getrect(t_jpatcherholder *x, double *l, double *t, double *w, double *h)
{
    if (l && t && w && h)
        x->window->getRect(l, t, w, h);
    return nullptr;
}

void *m_setrect(t_jpatcherholder *x, double *l, double *t, double *w, double *h)
{
    if (l && t && w && h)
        x->window->setRect(*l, *t, *w, *h);
    return nullptr;
}

// The window itself takes the focus and passes keys on to the click screen.
void *m_getdefaultfocuscomponent(t_jpatcherholder *x, void **out)
{
    if (out)
        *out = x->window;
    return nullptr;
}

// The number 1 travels as a pointer value; it must not be dereferenced.
void *m_paintsbackground(t_jpatcherholder *)
{
    return reinterpret_cast<void *>(kiv_ptr_int(1));
}

void *m_getcomponentpeer(t_jpatcherholder *x, void **out)
{
    if (!out)
        return nullptr;
    juce::ComponentPeer *peer = x->window->isOnDesktop() ? x->window->getPeer() : nullptr;
    // When the window is not on the desktop itself but sits inside another component, the peer of
    // the topmost parent is given; with neither, null.
    if (!peer)
        if (juce::Component *top = x->window->getTopLevelComponent(); top && top != x->window)
            peer = top->getPeer();
    *out = peer;
    return nullptr;
}

} // namespace

extern "C" KIV_EXPORT JPatcherHolderComponent *jpatcherholder_window(void *holder)
{
    // The class is compared before the cast, so any other object, or a call before registration,
    // gives null.
    if (!g_class || !holder || object_isnogood(holder) || object_class(holder) != g_class)
        return nullptr;
    return static_cast<t_jpatcherholder *>(holder)->window;
}

extern "C" KIV_EXPORT kiv_err jpatcherholder_classinit(void)
{
    // A second call changes nothing and reports success.
    if (g_class)
        return 0;
    kiv_class *c = class_new("jpatcherholder", kmeth(holder_new), kmeth(holder_free), sizeof(t_jpatcherholder),
                             nullptr, KIV_A_GIMME, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    class_addmethod(c, kmeth(m_vis), "vis", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_invis), "invis", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_settitle), "settitle", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_getrect), "getrect", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_setrect), "setrect", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_getdefaultfocuscomponent), "getdefaultfocuscomponent", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_paintsbackground), "paintsbackground", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_getcomponentpeer), "getcomponentpeer", KIV_A_CANT, 0);
    // g_class is set only after registration succeeds; after a failure it stays null and a later
    // call can try again.
    if (kiv_err e = class_register(S("nobox"), c); e != 0) {
        class_free(c);
        return e;
    }
    g_class = c;
    return 0;
}
