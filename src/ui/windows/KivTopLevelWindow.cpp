// The top-level window: construction, the owner's operations, the menu bar
// and shortcuts, activation, recreation and full screen; its constrainer;
// the device component.
#include "ui/windows/KivTopLevelWindow.h"
#include "ui/windows/livewind.h"

#include "graphics/context/jgraphics_shared.h"
#include "graphics/input/jinput_shared.h"
#include "platform/x11_windows.h"
#include "ui/windows/KivMenuModel.h"
#include "ui/windows/activation.h"
#include "ui/windows/menubar.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

namespace kiv::windows {

namespace {

// Lets other code tell, through window_renaming(), that a name change comes from
// KivTopLevelWindow::setName.
bool g_renaming = false;
// Shared by all windows: the first one shown reports the high-dpi setting as applied, later ones
// don't.
bool g_firstShown = false;

juce::Array<KivTopLevelWindow *> &windows()
{
    // Allocated once and not deleted, so the list can still be used while static objects are being
    // destroyed.
    static auto *list = new juce::Array<KivTopLevelWindow *>;
    return *list;
}

kiv_symbol *sym(const char *s)
{
    return gensym(s);
}

bool live(void *x)
{
    return x && !object_isnogood(x);
}

// An attribute of an object as a whole number; the default when it has none.
long attr_long(void *x, const char *name, long deflt)
{
    // Asking for the attribute first tells a missing one from one that is 0: an owner without
    // "hastitlebar" gets the default 1, an owner that sets it to 0 gets 0.
    if (!live(x) || !object_attr_get(x, sym(name)))
        return deflt;
    return long(object_attr_getlong(x, sym(name)));
}

void *app()
{
    kiv_object *a = sym("kiv")->thing;
    return live(a) ? a : nullptr;
}

void clear_active(void *owner)
{
    // Cleared just when this owner is the active one, so closing a background window leaves
    // another window's activation alone.
    if (void *a = app(); a && kiv_getactivewindow() == owner)
        object_attr_setobj(a, sym("activewindow"), nullptr);
}

// The component an object answers to a "get..." message through a pointer.
juce::Component *component_of(void *x, const char *selector)
{
    if (!live(x) || !object_getmethod(x, sym(selector)))
        return nullptr;
    // The object writes its answer through this pointer; it stays null when nothing is written.
    juce::Component *c = nullptr;
    object_method(x, sym(selector), &c);
    return c;
}

void *commandtarget_of(void *owner)
{
    if (!live(owner) || !object_attr_get(owner, sym("commandtarget")))
        return nullptr;
    void *t = object_attr_getobj(owner, sym("commandtarget"));
    return live(t) ? t : nullptr;
}

} // namespace

bool window_renaming()
{
    return g_renaming;
}

// ---- the shortcuts ----

// The model's key mappings on a window: modifiers read afresh, the window
// named as the key's origin.
class KivTopLevelWindow::Keys final : public juce::KeyListener {
public:
    explicit Keys(KivTopLevelWindow &w) : window(w) {}
    bool keyPressed(const juce::KeyPress &key, juce::Component *origin) override
    {
        kiv::graphics::toolkit_input_seen();
        KivMenuModel *model = KivMenuModel::get();
        juce::KeyPressMappingSet *keys = model ? model->keyMappings() : nullptr;
        // False lets the key travel on to other listeners when there is no model or no mappings
        // yet.
        if (!keys)
            return false;
        // The mapping set performs the command during keyPressed, and KivMenuModel::perform reads
        // the key window then, so it has to be set before and cleared after. The command may close
        // this very window, so from there on just the locals are used.
        model->setKeyWindow(window.owner());
        const bool used = keys->keyPressed(key, origin);
        model->setKeyWindow(nullptr);
        return used;
    }
    KivTopLevelWindow &window;
};

// Presses on the menu bar: the bar's choices go to this window.
class KivTopLevelWindow::BarPresses final : public juce::MouseListener {
public:
    explicit BarPresses(KivTopLevelWindow &w) : window(w) {}
    void mouseDown(const juce::MouseEvent &) override
    {
        // Uses existing() so that a press does not create a model.
        if (KivMenuModel *model = KivMenuModel::existing())
            model->setBarWindow(window.owner());
    }
    KivTopLevelWindow &window;
};

// ---- construction ----

KivTopLevelWindow::KivTopLevelWindow(void *owner, void *assoc)
    : juce::DocumentWindow("", juce::Colour(0xFFFFFFFF), juce::DocumentWindow::allButtons, false),
      owner_(owner),
      assoc_(assoc),
      constrainer_(assoc)
{
    // Made before anything else is set up, since addNativeMenuBar hands barPresses_ to the bar.
    keys_ = std::make_unique<Keys>(*this);
    barPresses_ = std::make_unique<BarPresses>(*this);
    constrainer_.setWindow(this);
    // The style must be known before putOnDesktop and addNativeMenuBar, which decide by floating_
    // and noTitleBar_.
    readStyle();
    setWantsKeyboardFocus(false);
    setUsingNativeTitleBar(true);
    setDropShadowEnabled(false);
    setResizable(true, false);
    setConstrainer(&constrainer_);
    constrainer_.setSizeLimits(kMinContent, kMinContent, kMaxContent, kMaxContent);
    addKeyListener(keys_.get());
    // placing_ marks bounds the window sets itself; moved() takes other moves as a reason to give
    // up the cascade slot.
    placing_ = true;
    setBounds(0, 0, 800, 600);
    placing_ = false;
    putOnDesktop();
    addNativeMenuBar();
    // Comes after the window is on the desktop, because the native frame's size, when known, goes
    // into the position.
    placeInCascade();
    windows().add(this);
    // The title is set first, so that the dirty mark is then applied to the real name.
    updateTitle();
    updateDirtyMark();
    applyBackground();
}

// Takes the window out of everything that points to it: the application's active window, the
// model, the bar and the list. The key listener and the constrainer are members and die before the
// base class, so they are unhooked here. activation_window_gone comes last, when all() no longer
// holds this window.
KivTopLevelWindow::~KivTopLevelWindow()
{
    cancelPendingUpdate();
    setVisible(false);
    clear_active(owner_);
    if (KivMenuModel *model = KivMenuModel::existing())
        model->forgetWindow(owner_);
    clearContentComponent();
    releaseSlot();
    removeNativeMenuBar();
    removeKeyListener(keys_.get());
    if (isOnDesktop())
        removeFromDesktop();
    setConstrainer(nullptr);
    windows().removeFirstMatchingValue(this);
    activation_window_gone();
}

const juce::Array<KivTopLevelWindow *> &KivTopLevelWindow::all()
{
    return windows();
}

KivTopLevelWindow *KivTopLevelWindow::of(void *owner)
{
    for (KivTopLevelWindow *w : windows())
        if (w->owner_ == owner)
            return w;
    return nullptr;
}

void KivTopLevelWindow::readStyle()
{
    // A missing attribute gives an ordinary window: not floating, with a title bar and its
    // buttons. The values are read at construction and again in recreateDesktopWindow, so a
    // changed attribute shows after a recreation.
    floating_ = attr_long(owner_, "floating", 0) != 0;
    noTitleBar_ = attr_long(owner_, "hastitlebar", 1) == 0;
    hasZoom_ = attr_long(owner_, "haszoom", 1) != 0;
    hasClose_ = attr_long(owner_, "hasclose", 1) != 0;
    hasMinimise_ = attr_long(owner_, "hasminimize", 1) != 0;
    hud_ = attr_long(owner_, "ishud", 0) != 0;
}

int KivTopLevelWindow::styleBits() const
{
    return (floating_ ? kFloatingBit : 0) | (noTitleBar_ ? kNoTitleBarBit : 0) | (hud_ ? kHudBit : 0);
}

int KivTopLevelWindow::getDesktopWindowStyleFlags() const
{
    return juce::DocumentWindow::getDesktopWindowStyleFlags();
}

void KivTopLevelWindow::putOnDesktop()
{
    // Without a display there is no peer; the code that needs one checks getPeer() or
    // isOnDesktop().
    if (!kiv::graphics::toolkit_has_display())
        return;
    addToDesktop(getDesktopWindowStyleFlags());
    ++peersMade_;
    if (floating_)
        if (juce::ComponentPeer *peer = getPeer()) {
            // The native handle of the active non-floating window, which the utility window is
            // tied to; it stays 0 when there is none or it has no peer.
            unsigned long over = 0;
            if (KivTopLevelWindow *main = of(kiv_getactivenonfloatingwindow()); main && main->getPeer())
                over = reinterpret_cast<unsigned long>(main->getPeer()->getNativeHandle());
            kiv::plat::x11_make_utility(reinterpret_cast<unsigned long>(peer->getNativeHandle()), over);
        }
}

void KivTopLevelWindow::placeInCascade()
{
    // The slot is held until releaseSlot, which runs when the window is moved by others than
    // itself, closed or destroyed.
    slot_ = cascade_take();
    // These stay 0 without a display or a known frame, so the cascade then starts at the origin.
    int x = 0, y = 0, left = 0, top = 0;
    if (juce::Desktop::getInstance().getDisplays().displays.size() > 0) {
        const auto area = juce::Desktop::getInstance().getDisplays().displays.getReference(0).userArea;
        x = area.getX();
        y = area.getY();
    }
    if (isOnDesktop())
        if (juce::ComponentPeer *peer = getPeer())
            if (auto frame = peer->getFrameSizeIfPresent()) {
                left = frame->getLeft();
                top = frame->getTop();
            }
    int px = 0, py = 0;
    cascade_position(slot_, x, y, left, top, px, py);
    setBoundsQuietly(getBounds().withPosition(px, py));
}

void KivTopLevelWindow::setBoundsQuietly(juce::Rectangle<int> r)
{
    // The old value is restored rather than set to false: inside recreateDesktopWindow the flag is
    // already true, and must stay so after the menu bar has adjusted the bounds.
    const bool was = placing_;
    placing_ = true;
    setBounds(r);
    placing_ = was;
}

// ---- title, dirty mark, background ----

void KivTopLevelWindow::setName(const juce::String &name)
{
    // Saved and restored, so a rename nested in another does not end the outer one's mark early.
    const bool was = g_renaming;
    g_renaming = true;
    juce::DocumentWindow::setName(name);
    g_renaming = was;
}

void KivTopLevelWindow::updateDirtyMark()
{
    const bool dirty = attr_long(assoc_, "dirty", 0) != 0;
    // The name is touched on a change of state alone, so the mark is not worked into it twice.
    if (dirty == dirtyShown_)
        return;
    dirtyShown_ = dirty;
    setName(juce::String::fromUTF8(title_with_dirty_mark(getName().toStdString(), dirty).c_str()));
}

void KivTopLevelWindow::updateTitle()
{
    kiv_symbol *t = live(assoc_) && object_attr_get(assoc_, sym("title")) ? object_attr_getsym(assoc_, sym("title"))
                                                                          : nullptr;
    juce::String name = juce::String::fromUTF8(t && t->name ? t->name : "");
    // The new title replaces the whole name, mark included, so a mark being shown is added again:
    // "Song" becomes "Song*".
    if (dirtyShown_)
        name << "*";
    setName(name);
}

bool KivTopLevelWindow::hasFilePath() const
{
    if (!live(assoc_) || !object_attr_get(assoc_, sym("filepath")))
        return false;
    kiv_symbol *p = object_attr_getsym(assoc_, sym("filepath"));
    return p && p->name && p->name[0];
}

juce::Colour KivTopLevelWindow::backgroundColour() const
{
    void *t = commandtarget_of(owner_);
    double c[4] = {1, 1, 1, 1};
    // No command target, no "bgcolor" or fewer than four components all give white, so a partly
    // filled array is not used.
    if (!t || !object_attr_get(t, sym("bgcolor")) || object_attr_getdouble_array(t, sym("bgcolor"), 4, c) < 4)
        return juce::Colours::white;
    return juce::Colour::fromFloatRGBA(float(c[0]), float(c[1]), float(c[2]), float(c[3]));
}

// Brings the colour and the opaque flag in line with the style. A titled window outside full
// screen is made opaque whatever its alpha: with 0.5 it is still filled at 255, whereas an
// untitled window with 0.5 becomes non-opaque.
void KivTopLevelWindow::applyBackground()
{
    juce::Colour c = backgroundColour();
    const bool titled = !noTitleBar_ && !isFullScreen();
    if (titled)
        c = c.withAlpha(uint8_t(255));
    const bool wantOpaque = c.getAlpha() == 255;
    bool reenter = false;
    // For a window on the desktop, the toolkit makes a new native window when its opacity changes,
    // so full screen is left first and entered again at the end.
    if (isFullScreen() && isOpaque() != wantOpaque) {
        setFullScreen(false);
        reenter = true;
    }
    setBackgroundColour(c);
    setOpaque(wantOpaque);
    repaint();
    if (reenter)
        setFullScreen(true);
}

void KivTopLevelWindow::paint(juce::Graphics &g)
{
    // Read afresh at each paint, so the fill follows the current "bgcolor" even before
    // applyBackground has run.
    const juce::Colour c = backgroundColour();
    if (!noTitleBar_ && !isFullScreen()) {
        g.fillAll(c.withAlpha(uint8_t(255)));
        return;
    }
    // The opaque flag must not change in the middle of a paint, since that can replace the native
    // window. handleAsyncUpdate does it later.
    if (isOpaque() != (c.getAlpha() == 255))
        triggerAsyncUpdate();
    g.fillAll(c);
}

void KivTopLevelWindow::handleAsyncUpdate()
{
    applyBackground();
}

// ---- layout, limits, menu bar ----

bool KivTopLevelWindow::wantsMenuBar() const
{
    return !floating_ && !noTitleBar_ && !isFullScreen() && attr_long(owner_, "hasmenu", 1) != 0;
}

void KivTopLevelWindow::addNativeMenuBar()
{
    // An old bar is taken off first, so its height is not counted twice.
    if (hasMenuBar_)
        removeNativeMenuBar();
    if (!wantsMenuBar())
        return;
    KivMenuModel *model = KivMenuModel::get();
    if (!model)
        return;
    const auto r = getBounds();
    // A height of 0 asks the toolkit for its default bar height.
    setMenuBar(model, 0);
    hasMenuBar_ = true;
    // true includes the bar's child components, where the presses may land.
    if (juce::Component *bar = getMenuBarComponent())
        bar->addMouseListener(barPresses_.get(), true);
    updateLimits();
    // the content keeps its size
    setBoundsQuietly(r.withHeight(r.getHeight() + getMenuBarComponent()->getHeight()));
}

void KivTopLevelWindow::removeNativeMenuBar()
{
    if (!hasMenuBar_)
        return;
    const auto r = getBounds();
    // Height and listener are dealt with while the bar still exists: setMenuBar(nullptr) deletes
    // it.
    const int h = getMenuBarComponent() ? getMenuBarComponent()->getHeight() : 0;
    if (juce::Component *bar = getMenuBarComponent())
        bar->removeMouseListener(barPresses_.get());
    setMenuBar(nullptr);
    hasMenuBar_ = false;
    updateLimits();
    setBoundsQuietly(r.withHeight(std::max(0, r.getHeight() - h)));
}

// Works out how small and large the whole window may be from what surrounds the content: the
// window's own border, menu bar included, plus the patcher frame's edge insets when there is a
// frame. It must run again whenever one of these changes, as after adding a bar or setting the
// content.
void KivTopLevelWindow::updateLimits()
{
    Border chrome;
    const juce::BorderSize<int> b = getContentComponentBorder();
    chrome.top = b.getTop();
    chrome.left = b.getLeft();
    chrome.bottom = b.getBottom();
    chrome.right = b.getRight();
    if (auto *frame = dynamic_cast<kiv::patcherframe::PatcherFrameComponent *>(
            component_of(assoc_, "getframecomponent"))) {
        const FrameInsets in = frame->getEdgeInsets();
        chrome.top += in.top;
        chrome.left += in.left;
        chrome.bottom += in.bottom;
        chrome.right += in.right;
    }
    int minw = 0, minh = 0, maxw = 0, maxh = 0;
    window_limits(chrome, minw, minh, maxw, maxh);
    // The owner's limits replace the computed ones as a whole; the chrome is not added to them.
    if (ownerLimits_) {
        minw = limits_[0];
        minh = limits_[1];
        maxw = limits_[2];
        maxh = limits_[3];
    }
    constrainer_.setSizeLimits(minw, minh, maxw, maxh);
    // A recreated native window starts without the constrainer, so the peer is given it here as
    // well.
    if (juce::ComponentPeer *peer = getPeer())
        peer->setConstrainer(&constrainer_);
}

// Takes four values in the order minimum width, minimum height, maximum width, maximum height, the
// order limits() writes. They are copied and stay in force for later updateLimits calls.
void KivTopLevelWindow::setOwnerLimits(const int *limits)
{
    ownerLimits_ = true;
    std::copy(limits, limits + 4, limits_);
    updateLimits();
}

void KivTopLevelWindow::limits(int *out) const
{
    out[0] = constrainer_.getMinimumWidth();
    out[1] = constrainer_.getMinimumHeight();
    out[2] = constrainer_.getMaximumWidth();
    out[3] = constrainer_.getMaximumHeight();
}

void KivTopLevelWindow::resized()
{
    juce::DocumentWindow::resized();
    // Places the content in what the border leaves free, after the base class has laid out title
    // bar and menu bar.
    if (juce::Component *c = getContentComponent())
        c->setBounds(getContentComponentBorder().subtractedFrom(getLocalBounds()));
}

juce::Rectangle<int> KivTopLevelWindow::contentScreenBounds() const
{
    // The cast is needed because getContentComponentBorder is not const in the toolkit.
    return const_cast<KivTopLevelWindow *>(this)->getContentComponentBorder().subtractedFrom(getScreenBounds());
}

void KivTopLevelWindow::setContentScreenBounds(juce::Rectangle<int> r)
{
    // The reverse of contentScreenBounds: the border is added, so the content itself ends up at r.
    setBounds(getContentComponentBorder().addedTo(r));
}

void KivTopLevelWindow::moved()
{
    juce::DocumentWindow::moved();
    // A move from elsewhere, such as a drag by the user, frees the cascade slot for another
    // window.
    if (!placing_)
        releaseSlot();
}

// ---- showing, closing ----

void KivTopLevelWindow::showContent()
{
    juce::Component *c = component_of(assoc_, "getcomponent");
    // Checked after the message, as answering "getcomponent" may have ended the object; the window
    // then stays as it is.
    if (!live(assoc_))
        return;
    // Setting the content and the limits may change the window's size, so the bounds are kept and
    // put back before it is shown.
    const auto r = getBounds();
    if (c)
        setContentNonOwned(c, false);
    updateLimits();
    setBoundsQuietly(r);
    setVisible(true);
    if (!g_firstShown) {
        g_firstShown = true;
        jgraphics_highdpi_set_applied();
    }
    toFront(true);
    setBroughtToFrontOnMouseClick(true);
    // Focus can be taken by a component that is on screen, hence the test after the window is
    // visible and in front.
    if (c && isShowing())
        c->grabKeyboardFocus();
    activation_changed();
}

// Hides the window and lets go of its content, activation and slot, but keeps the object and its
// place in the list; the destructor does the rest.
void KivTopLevelWindow::close()
{
    setVisible(false);
    clear_active(owner_);
    clearContentComponent();
    releaseSlot();
}

void KivTopLevelWindow::closeButtonPressed()
{
    if (!hasClose_ || !live(owner_))
        return;
    // the owner's close normally deletes this window: nothing of it is
    // touched afterwards unless it is still there
    juce::Component::SafePointer<KivTopLevelWindow> self(this);
    // While the owner closes, broughtToFront returns at once, so the dying window is not made
    // active again.
    closing_ = true;
    object_method(owner_, sym("close"));
    if (self)
        self->closing_ = false;
}

void KivTopLevelWindow::setMinimised(bool on)
{
    juce::DocumentWindow::setMinimised(on);
}

// ---- activation ----

void KivTopLevelWindow::broughtToFront()
{
    if (closing_)
        return;
    // An owner that is already active needs no second round of attributes and "activate" messages.
    if (kiv_getactivewindow() != owner_)
        activeWindowStatusChanged();
}

// Tells the owner, the application and the command target of the change, with -1 for active and 0
// for inactive. Losing activity does not clear the application's "activewindow": that happens in
// clear_active, on closing.
void KivTopLevelWindow::activeWindowStatusChanged()
{
    juce::DocumentWindow::activeWindowStatusChanged();
    void *target = commandtarget_of(owner_);
    const bool active = isActiveWindow();
    if (active) {
        if (live(owner_) && object_attr_get(owner_, sym("active")))
            object_attr_setlong(owner_, sym("active"), 1);
        if (void *a = app()) {
            object_attr_setobj(a, sym("activewindow"), owner_);
            // A floating window leaves this attribute alone, so it still names the ordinary window
            // that putOnDesktop ties floating windows to.
            if (!floating_)
                object_attr_setobj(a, sym("activenonfloatingwindow"), owner_);
        }
        if (target)
            object_method(target, sym("activate"), reinterpret_cast<void *>(kiv_atom_long(-1)));
        if (KivMenuModel *model = KivMenuModel::existing(); model && !model->building())
            model->refresh();
    } else {
        if (live(owner_) && object_attr_get(owner_, sym("active")))
            object_attr_setlong(owner_, sym("active"), 0);
        if (target)
            object_method(target, sym("activate"), nullptr);
    }
    repaint();
    activation_changed();
}

// ---- full screen ----

bool KivTopLevelWindow::isFullScreen() const
{
    // True as soon as full screen is asked for, before the window manager has acted. Otherwise the
    // peer decides, which also covers a change made from outside.
    if (fullScreen_)
        return true;
    if (juce::ComponentPeer *peer = getPeer())
        return peer->isFullScreen() || peer->isKioskMode();
    return false;
}

void KivTopLevelWindow::setFullScreen(bool on)
{
    // A repeated request is dropped, so one change makes one hold of the menu bar and one message.
    if (on == fullScreen_)
        return;
    fullScreen_ = on;
    menubar_holdupdates(1); // until the change is told
    if (juce::ComponentPeer *peer = getPeer())
        kiv::plat::x11_request_fullscreen(reinterpret_cast<unsigned long>(peer->getNativeHandle()), on);
    // Delivered later from the message loop, so handleCommandMessage notifies after the caller has
    // finished. It also ends the hold on menu bar updates.
    postCommandMessage(on ? 1 : 0);
}

// The id is what setFullScreen posted: 1 for entering, 0 for leaving.
void KivTopLevelWindow::handleCommandMessage(int id)
{
    menubar_holdupdates(0);
    if (live(assoc_))
        object_notify(assoc_, sym(id ? "fullscreen_entered" : "fullscreen_exited"), nullptr);
    if (live(owner_) && object_attr_get(owner_, sym("fullscreen"))) {
        object_attr_setlong(owner_, sym("fullscreen"), (id ? 1 : 0) | 0x20000000);
        object_notify(owner_, sym("attr_modified"), object_attr_get(owner_, sym("fullscreen")));
    }
}

void KivTopLevelWindow::moveIfOffDisplay()
{
    juce::ComponentPeer *peer = getPeer();
    // Without a peer there is no frame to measure, and a full-screen window is not to be moved.
    if (!peer || isFullScreen())
        return;
    std::vector<Box> areas;
    for (const auto &d : juce::Desktop::getInstance().getDisplays().displays)
        areas.push_back({d.userArea.getX(), d.userArea.getY(), d.userArea.getWidth(), d.userArea.getHeight()});
    Border frame;
    if (auto f = peer->getFrameSizeIfPresent()) {
        frame.top = f->getTop();
        frame.left = f->getLeft();
        frame.bottom = f->getBottom();
        frame.right = f->getRight();
    }
    // The height of the title strip: the frame's top when the peer reports one, else 20 for a
    // titled window and 0 for one without a title bar.
    const int title = frame.top ? frame.top : (noTitleBar_ ? 0 : 20);
    int dx = 0, dy = 0;
    shift_onto_displays({getX(), getY(), getWidth(), getHeight()}, frame, title, areas, dx, dy);
    if (dx || dy)
        setTopLeftPosition(getX() + dx, getY() + dy);
}

// ---- recreation ----

void KivTopLevelWindow::holdRecreate(bool hold)
{
    // Any number of requests made while held end in a single recreation on release. The pending
    // mark is cleared before the call, so a new request during it is not lost.
    recreateHeld_ = hold;
    if (!hold && recreatePending_) {
        recreatePending_ = false;
        recreateDesktopWindow();
    }
}

// Replaces the native window so that a changed style takes effect. Order matters: the bar goes
// while the old window exists, the style is applied between the two native windows, and the bar,
// full screen and visibility follow once the new one is there. The associated object hears
// "recreate_invis" before and "recreate_vis" after, if it has those methods.
void KivTopLevelWindow::recreateDesktopWindow()
{
    if (!isOnDesktop())
        return;
    if (recreateHeld_) {
        recreatePending_ = true;
        return;
    }
    readStyle();
    const auto r = getBounds();
    const bool wasVisible = isVisible();
    if (live(assoc_) && object_getmethod(assoc_, sym("recreate_invis")))
        object_method(assoc_, sym("recreate_invis"));
    setVisible(false);
    removeNativeMenuBar();
    const bool wasFull = isFullScreen();
    if (wasFull) {
        // Reset directly rather than through setFullScreen(false), so no exit is announced for a
        // window that returns to full screen below.
        fullScreen_ = false;
        removeNativeMenuBar();
    }
    // Covers all the moves up to the end, so the recreation does not cost the window its cascade
    // slot.
    placing_ = true;
    removeFromDesktop();
    applyBackground();
    if (!noTitleBar_ && !fullScreen_) {
        setUsingNativeTitleBar(true);
        int buttons = 0;
        if (hasClose_)
            buttons |= closeButton;
        if (hasMinimise_)
            buttons |= minimiseButton;
        // The zoom button needs both the style and a resizable window.
        if (hasZoom_ && isResizable())
            buttons |= maximiseButton;
        setTitleBarButtonsRequired(buttons, false);
    } else {
        setUsingNativeTitleBar(false);
        setTitleBarHeight(0);
        setTitleBarButtonsRequired(0, false);
    }
    // Makes the toolkit rebuild the title bar's buttons for the settings just made.
    lookAndFeelChanged();
    putOnDesktop();
    addNativeMenuBar();
    // Must follow putOnDesktop, as the request is sent to the new peer.
    if (wasFull)
        setFullScreen(true);
    setVisible(wasVisible);
    if (isOnDesktop() && wasVisible)
        toFront(true);
    if (live(assoc_) && object_getmethod(assoc_, sym("recreate_vis")))
        object_method(assoc_, sym("recreate_vis"));
    // The old position with the present size, because the new style may have gained or lost a menu
    // bar's height.
    const auto now = getBounds().withPosition(r.getPosition());
    // Setting unchanged bounds does nothing in the toolkit, so they are first made different: 100,
    // 100, 800, 600 goes to 101, 101, 801, 601 and back, which makes the new native window take
    // them.
    setBounds(now.getX() + 1, now.getY() + 1, now.getWidth() + 1, now.getHeight() + 1);
    setBounds(now);
    placing_ = false;
}

// ---- the constrainer ----

PatcherBoundsConstrainer::PatcherBoundsConstrainer(void *owner)
{
    frame_ = component_of(owner, "getframecomponent");
}

PatcherBoundsConstrainer::~PatcherBoundsConstrainer() = default;

// Limits the content's size rather than the window's: the window bounds are turned into content
// bounds, clamped along the dragged edges, and turned back. With no edge dragged, as in a plain
// move, no size is clamped.
void PatcherBoundsConstrainer::checkBounds(juce::Rectangle<int> &bounds, const juce::Rectangle<int> &previous,
                                           const juce::Rectangle<int> &limits, bool top, bool left, bool bottom,
                                           bool right)
{
    auto *frame = dynamic_cast<kiv::patcherframe::PatcherFrameComponent *>(frame_.getComponent());
    // Without a patcher frame the toolkit's own check applies, with the limits given by
    // updateLimits.
    if (!frame) {
        juce::ComponentBoundsConstrainer::checkBounds(bounds, previous, limits, top, left, bottom, right);
        return;
    }
    // the window's chrome (the menu bar) lies outside the frame
    const juce::BorderSize<int> chrome = window_ ? window_->getContentComponentBorder() : juce::BorderSize<int>();
    juce::Rectangle<int> area = frame->getContentBoundsForWindow(chrome.subtractedFrom(bounds));
    const int minw = kMinContent, minh = kMinContent, maxw = kMaxContent, maxh = kMaxContent;
    // the edges that stay, as they were (the content's own size stops at 0)
    const FrameInsets in = frame->getEdgeInsets();
    // Taken from the window bounds, not from area, whose size cannot go below 0 and would lose how
    // far an edge was dragged past the other.
    const int keptRight = bounds.getRight() - chrome.getRight() - in.right;
    const int keptBottom = bounds.getBottom() - chrome.getBottom() - in.bottom;
    if (left || right) {
        // With no chrome, insets of 10 and a right edge at 500, keptRight is 490. Dragging the
        // left edge to 480 gives 490 - 490 = 0, raised to minw, so the left content edge stops at
        // 490 - minw and the right one stays put.
        const int w = std::clamp(keptRight - (bounds.getX() + chrome.getLeft() + in.left), minw, maxw);
        area = left ? area.withLeft(keptRight - w).withWidth(w) : area.withWidth(w);
    }
    if (top || bottom) {
        const int h = std::clamp(keptBottom - (bounds.getY() + chrome.getTop() + in.top), minh, maxh);
        area = top ? area.withTop(keptBottom - h).withHeight(h) : area.withHeight(h);
    }
    bounds = chrome.addedTo(frame->getWindowBoundsForContent(area));
}

// ---- the device component ----

LiveDeviceComponent::LiveDeviceComponent(void *device, void *assoc) : device_(device), assoc_(assoc)
{
    setBroughtToFrontOnMouseClick(true);
    setOpaque(true);
}

LiveDeviceComponent::~LiveDeviceComponent()
{
    // Takes the content out again without deleting it.
    detach();
}

void LiveDeviceComponent::attachToHost(void *nativeParent)
{
    nativeParent_ = nativeParent;
    content_ = component_of(assoc_, "getcomponent");
    // Being visible means an earlier attachment is still in force. detach() undoes it and clears
    // content_, so the component has to be asked for again.
    if (content_ && isVisible()) {
        detach();
        content_ = component_of(assoc_, "getcomponent");
    }
    if (content_) {
        content_->setBounds(0, 0, getWidth(), getHeight());
        addAndMakeVisible(content_);
        layout();
    }
    if (kiv::graphics::toolkit_has_display())
        addToDesktop(0, nativeParent);
    // Laid out a second time because the platform scale is known once there is a peer; before
    // that, layout() counts with 1.0.
    layout();
    // Without a parent window the component is not shown here.
    if (nativeParent)
        setVisible(true);
    if (live(assoc_))
        object_method(assoc_, sym("seteventcontextparam"), device_);
}

void LiveDeviceComponent::layout()
{
    if (!live(assoc_))
        return;
    // Stays 0 when the device has no "scalefactor"; device_layout then decides whether there is a
    // zoom to set.
    double scalefactor = 0;
    if (live(device_) && object_attr_get(device_, sym("scalefactor")))
        object_attr_getdouble_array(device_, sym("scalefactor"), 1, &scalefactor);
    juce::ComponentPeer *peer = getPeer();
    const double s = peer ? peer->getPlatformScaleFactor() : 1.0;
    kiv_atom_long a[8] = {};
    // All eight numbers must be there; a shorter answer counts as no rectangles.
    const bool rects = live(device_) && object_attr_get(device_, sym("devicerects")) &&
                       object_attr_getlong_array(device_, sym("devicerects"), 8, a) == 8;
    kiv_int32 r[8] = {};
    for (int i = 0; i < 8; i++)
        r[i] = kiv_int32(std::clamp<kiv_atom_long>(a[i], INT32_MIN, INT32_MAX));
    const DeviceLayout l = device_layout(r, scalefactor, s);
    // the view refuses a zoom that is not positive and finite: none until the host gives one
    if (l.zoom && object_attr_get(assoc_, sym("zoomfactor")))
        object_attr_setfloat(assoc_, sym("zoomfactor"), float(*l.zoom));
    // The zoom above is applied in either case, but without rectangles the current bounds stay.
    if (!rects)
        return;
    setBounds(l.component);
    if (content_)
        content_->setBounds(l.view);
}

// Can be called repeatedly: each step checks its own state or does no harm when already done.
// content_ ends up null, so layout() no longer moves the old content.
void LiveDeviceComponent::detach()
{
    setVisible(false);
    if (isOnDesktop())
        removeFromDesktop();
    if (content_)
        removeChildComponent(content_);
    content_ = nullptr;
}

void LiveDeviceComponent::giveFocusBackToHost()
{
    // the host's window takes the focus back, as the host asks
    if (!hasKeyboardFocus(true))
        return;
    // When the host's window cannot be given the focus, the component at least drops its own.
    if (!kiv::plat::x11_set_focus(reinterpret_cast<unsigned long>(nativeParent_)))
        giveAwayKeyboardFocus();
}

void LiveDeviceComponent::paint(juce::Graphics &g)
{
    double c[4] = {1, 1, 1, 1};
    if (live(assoc_) && object_attr_get(assoc_, sym("bgcolor")))
        object_attr_getdouble_array(assoc_, sym("bgcolor"), 4, c);
    // Alpha is fixed at 1 because the constructor declares the component opaque, so it must cover
    // its whole area.
    g.fillAll(juce::Colour::fromFloatRGBA(float(c[0]), float(c[1]), float(c[2]), 1.0f));
}

void LiveDeviceComponent::focusOfChildComponentChanged(FocusChangeType)
{
    if (!live(assoc_))
        return;
    // Focus moving between two children still counts as inside, so "activate" may be sent again
    // with the same -1; 0 goes out once the focus has left the component.
    const bool mine = hasKeyboardFocus(true);
    object_method(assoc_, sym("activate"), reinterpret_cast<void *>(kiv_atom_long(mine ? -1 : 0)));
}

} // namespace kiv::windows
