// The patcher frame: its children, their layout through the pure layout
// function, the drawer's opening and closing, the find and message bars.
#include "patcherframe/PatcherFrameComponent.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_jmouse.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "patcherframe/frame_messagebar.h"

namespace kiv::patcherframe {

namespace {

kiv_symbol *S(const char *s) { return gensym(s); }

FrameRect rect_of(juce::Rectangle<int> r) { return {r.getX(), r.getY(), r.getWidth(), r.getHeight()}; }
juce::Rectangle<int> juce_rect(const FrameRect &r) { return {r.x, r.y, r.w, r.h}; }

// A null view gives a null patcher, which callers pass straight on to the tab list and message bar
// functions.
void *view_patcher(void *view)
{
    return view ? object_attr_getobj(view, S("patcher")) : nullptr;
}

} // namespace

// The container lets clicks on its own bare area fall through to the frame while its children
// still receive theirs. It listens for focus changes on the whole desktop, because a move from one
// descendant to another does not call its own focusGained.
PatcherFrameComponentFocusContainer::PatcherFrameComponentFocusContainer(PatcherFrameComponent *frame)
    : frame_(frame)
{
    setInterceptsMouseClicks(false, true);
    setWantsKeyboardFocus(true);
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

PatcherFrameComponentFocusContainer::~PatcherFrameComponentFocusContainer()
{
    // The desktop holds a plain pointer to the listener, so it has to be withdrawn before this
    // object goes.
    juce::Desktop::getInstance().removeFocusChangeListener(this);
}

// Runs when the container itself receives the focus, for instance when the window becomes active.
// It passes the focus on to the remembered descendant; if that was deleted (the SafePointer then
// reads null) or is hidden, the current view's surface gets it.
void PatcherFrameComponentFocusContainer::focusGained(FocusChangeType)
{
    if (juce::Component *c = last_.getComponent(); c && c != this && c->isShowing()) {
        c->grabKeyboardFocus();
        return;
    }
    void *view = frame_->getCurrentPatcherView();
    void *pc = nullptr;
    // The surface comes back through the out parameter, so pc stays null for a missing or dead
    // view and the focus then remains on the container.
    if (view && !object_isnogood(view))
        object_method(view, S("patchercomponent"), &pc);
    if (auto *c = static_cast<juce::Component *>(pc); c && c->isShowing())
        c->grabKeyboardFocus();
}

// Called for focus changes anywhere in the application. Null, the container itself and components
// outside it are ignored, so last_ keeps its value while another window has the focus and
// focusGained can return to it.
void PatcherFrameComponentFocusContainer::globalFocusChanged(juce::Component *focused)
{
    if (!focused || focused == this || !isParentOf(focused))
        return;
    last_ = focused;
    void *view = frame_->getCurrentPatcherView();
    // The view is told to activate just when it reports itself inactive, so moving between fields
    // of the same view does not repeat the message. The 1 is widened to pointer size because the
    // argument travels as a pointer.
    if (view && !object_isnogood(view) && object_attr_getchar(view, S("active")) == 0)
        object_method(view, S("activate"), reinterpret_cast<void *>(intptr_t(1)));
}

PatcherFrameClickScreenComponent::PatcherFrameClickScreenComponent(PatcherFrameComponent *frame, void *caller)
    : frame_(frame), caller_(caller)
{
    setInterceptsMouseClicks(true, false);
}

// Builds the children from the back forward: the surface, the toolbars, then the bar containers,
// whose constructors take pointers to earlier parts. Both listeners are registered last, so their
// callbacks find every part in place. The drawer, divider, tabs and click screen are made on
// demand elsewhere.
PatcherFrameComponent::PatcherFrameComponent(void *view) : view_(view)
{
    setWantsKeyboardFocus(false);
    focus_ = std::make_unique<PatcherFrameComponentFocusContainer>(this);
    addAndMakeVisible(focus_.get());
    void *pc = nullptr;
    if (view)
        object_method(view, S("patchercomponent"), &pc);
    // The surface is held through a SafePointer and not owned, so it may disappear before the
    // frame does; each use has to fetch it and test for null.
    patcherComponent_ = static_cast<juce::Component *>(pc);
    if (juce::Component *c = patcherComponent_.getComponent())
        focus_->addAndMakeVisible(c);
    toolbarMode_ = view && object_attr_getchar(view, S("toolbarvisible")) ? 2 : 0;
    // The toolbars do not exist yet, so this call settles the mode and returns before any layout.
    // A starting mode of 2 becomes 1 here if the view's toolbarid is neither of the two accepted
    // names.
    setToolbarMode(toolbarMode_, false);
    for (int side = 0; side < 4; side++) {
        toolbars_[side] = std::make_unique<PatcherToolbarComponent>(this, side);
        focus_->addChildComponent(toolbars_[side].get());
        // A toolbar without items stays hidden; updateToolbarItems applies the same rule after a
        // rebuild.
        toolbars_[side]->setVisible(toolbars_[side]->getItemCount() > 0);
    }
    favoriteSave_ = std::make_unique<FavoriteSaveComponent>(this);
    focus_->addChildComponent(favoriteSave_.get());
    // The containers form a chain: A is given the top toolbar, B is given A, and C is given B. B
    // carries the find bar and C the message bar, while A has no bar of its own.
    containerA_ = std::make_unique<PatcherFrameBarContainerComponent>(this, toolbars_[kFrameTop].get(), nullptr);
    findBar_ = std::make_unique<kiv::graphics::FindComponent>(false);
    findBar_->setOwner(view);
    findBar_->setSize(400, 28);
    containerB_ = std::make_unique<PatcherFrameBarContainerComponent>(this, containerA_.get(), findBar_.get());
    messageBar_ = std::make_unique<kiv::graphics::MessageBarComponent>();
    messageBar_->setSize(400, 24);
    messageBar_->addListener(this);
    containerC_ = std::make_unique<PatcherFrameBarContainerComponent>(this, containerB_.get(), messageBar_.get());
    for (auto *c : {containerC_.get(), containerB_.get(), containerA_.get()})
        focus_->addAndMakeVisible(c);
    for (int side : {kFrameLeft, kFrameRight, kFrameBottom})
        toolbars_[side]->toBehind(toolbars_[kFrameTop].get());
    // toBehind puts a component directly behind its target, so the last one moved lies closest to
    // it. Front to back the order becomes top toolbar, C, B, A, bottom, right, left. A bar sliding
    // upwards therefore passes beneath the top toolbar.
    for (auto *c : {containerA_.get(), containerB_.get(), containerC_.get()})
        c->toBehind(toolbars_[kFrameTop].get());
    if (juce::Component *c = patcherComponent_.getComponent())
        c->addComponentListener(this);
    // The animator's change message is what ends an animated reveal; see changeListenerCallback.
    juce::Desktop::getInstance().getAnimator().addChangeListener(this);
}

// Teardown runs in a fixed order: the attached object is closed while the frame is still whole,
// then callbacks are cut off, then the parts go.
PatcherFrameComponent::~PatcherFrameComponent()
{
    if (attached_ && !object_isnogood(attached_))
        object_method(attached_, S("close"));
    attached_ = nullptr;
    auto &animator = juce::Desktop::getInstance().getAnimator();
    // Withdrawn before the cancelling below, so that no change message from it can reach
    // finishReveal during destruction.
    animator.removeChangeListener(this);
    for (juce::Component *c : {static_cast<juce::Component *>(containerA_.get()),
                               static_cast<juce::Component *>(containerB_.get()),
                               static_cast<juce::Component *>(containerC_.get()), patcherComponent_.getComponent(),
                               static_cast<juce::Component *>(this)})
        if (c)
            animator.cancelAnimation(c, false);
    // The surface is detached, not deleted. The parent test matters because syncTabs takes it out
    // of the focus container while there are tabs.
    if (juce::Component *c = patcherComponent_.getComponent()) {
        c->removeComponentListener(this);
        if (c->getParentComponent() == focus_.get())
            focus_->removeChildComponent(c);
    }
    if (tabs_) {
        tabs_->removeComponentListener(this);
        tabs_.reset();
    }
    // The containers were given raw pointers to the toolbars and bars, so they go before them. The
    // focus container follows its children, and the find and message bars go last.
    containerA_.reset();
    containerB_.reset();
    containerC_.reset();
    favoriteSave_.reset();
    clickScreen_.reset();
    drawer_.reset();
    divider_.reset();
    for (auto &t : toolbars_)
        t.reset();
    focus_.reset();
    findBar_.reset();
    messageBar_.reset();
}

// The tab set stands in for the surface as long as it exists. The result may be null, when there
// are no tabs and the surface is gone.
juce::Component *PatcherFrameComponent::getContentComponent() const
{
    return tabs_ ? static_cast<juce::Component *>(tabs_.get()) : patcherComponent_.getComponent();
}

// Falls back to the frame's own view when there are no tabs or the current tab yields no view.
void *PatcherFrameComponent::getCurrentPatcherView() const
{
    void *v = tabs_ ? tabs_->getViewForTab(tabs_->getCurrentTabIndex()) : nullptr;
    return v ? v : view_;
}

// Swaps the surface and the tab set when the patcher gains its first tab or loses its last;
// otherwise it just lays out and refreshes. The newcomer takes the child index of the one it
// replaces, so it stays behind the toolbars and bars. The index has to be read before the removal.
void PatcherFrameComponent::syncTabs()
{
    const bool hasTabs = !frame_tablist(view_patcher(view_)).empty();
    juce::Component *pc = patcherComponent_.getComponent();
    if (hasTabs && !tabs_) {
        tabs_ = std::make_unique<PatcherTabbedComponent>(view_);
        tabs_->setTabBarDepth(26);
        tabs_->addComponentListener(this);
        const int index = pc ? focus_->getIndexOfChildComponent(pc) : -1;
        if (pc)
            focus_->removeChildComponent(pc);
        focus_->addAndMakeVisible(tabs_.get(), index);
    } else if (!hasTabs && tabs_) {
        const int index = focus_->getIndexOfChildComponent(tabs_.get());
        // The listener is withdrawn first so that removing and destroying the tab set cannot start
        // a layout through it.
        tabs_->removeComponentListener(this);
        focus_->removeChildComponent(tabs_.get());
        tabs_.reset();
        if (pc) {
            focus_->addAndMakeVisible(pc, index);
            pc->setVisible(true);
        }
    }
    layout();
    // Refreshed after the layout, so a newly made tab set already has its bounds.
    if (tabs_)
        tabs_->refreshTabs();
}

PatcherToolbarComponent *PatcherFrameComponent::getToolbar(int side) const
{
    return side >= 0 && side < 4 ? toolbars_[side].get() : nullptr;
}

PatcherToolbarItemComponent *PatcherFrameComponent::findToolbarItem(kiv_symbol *key) const
{
    for (const auto &toolbar : toolbars_)
        if (PatcherToolbarItemComponent *item = toolbar ? toolbar->findItemByName(key) : nullptr)
            return item;
    return nullptr;
}

juce::Rectangle<int> PatcherFrameComponent::getContentRect() const
{
    // Works out the rectangle from the present state without moving anything. The 0 means that no
    // drawer width is imposed.
    return juce_rect(frame_layout(layoutInput(0)).content);
}

int PatcherFrameComponent::upperBarHeight() const
{
    const PatcherFrameBarContainerComponent *b = containerB_.get();
    return b && b->getBar() && b->isShown() ? b->getHeight() : 0;
}

int PatcherFrameComponent::upperBarsHeight() const
{
    return frame_barstack_height(layoutInput(0));
}

void PatcherFrameComponent::refreshToolbars()
{
    for (int side = 0; side < 4; side++)
        if (PatcherToolbarComponent *t = getToolbar(side))
            t->refreshItemStates();
}

void PatcherFrameComponent::updateToolbarItems()
{
    for (auto &t : toolbars_)
        if (t) {
            t->rebuildItems();
            t->setVisible(t->getItemCount() > 0);
        }
    // One layout after all four rebuilds, since a toolbar that has just become empty or filled
    // changes the room left for the content.
    layout();
}

// Gathers the frame's state into a plain struct, so the layout functions need no component. It
// changes nothing, which lets the const queries call it at any time, but the result is a snapshot
// that goes stale once a part is resized.
FrameLayoutInput PatcherFrameComponent::layoutInput(int drawerWidth) const
{
    FrameLayoutInput in;
    in.frameW = getWidth();
    in.frameH = getHeight();
    for (int side = 0; side < 4; side++) {
        FrameToolbarState &t = in.toolbars[side];
        PatcherToolbarComponent *tb = toolbars_[side].get();
        t.exists = tb != nullptr;
        if (!tb)
            continue;
        t.visible = tb->isVisible();
        t.pinned = tb->isPinned();
        // An unpinned toolbar counts as shown by hovering just in mode 2.
        t.hoverShown = toolbarMode_ == 2 && !tb->isPinned() && tb->isShown();
        // Bottom and top are the two lowest sides, so this test picks the height as their
        // thickness; left and right use their width.
        t.size = side <= kFrameTop ? tb->getHeight() : tb->getWidth();
    }
    in.toolbarMode = toolbarMode_;
    const PatcherFrameBarContainerComponent *bars[3] = {containerA_.get(), containerB_.get(), containerC_.get()};
    for (int i = 0; i < 3; i++) {
        in.barHeights[i] = bars[i] ? bars[i]->getHeight() : 0;
        in.barShown[i] = bars[i] && bars[i]->getBar() && bars[i]->isShown();
    }
    in.drawerOpen = drawerOpen_;
    in.drawerWidth = drawer_ ? drawer_->getWidth() : 0;
    in.givenDrawerWidth = drawerWidth;
    // Until the first opening of the drawer there is no divider to measure, and 3 stands for its
    // width.
    in.dividerWidth = divider_ ? divider_->getWidth() : 3;
    if (juce::Component *c = getContentComponent()) {
        in.contentW = c->getWidth();
        in.contentH = c->getHeight();
    }
    in.resizeContent = resizeContent_;
    in.peerTakesDrawerRoom = drawerOpen_ && peerMaximisedWithTitleBar();
    in.kiosk = inKiosk_;
    in.revealAll = revealAll_;
    in.animating = animating_;
    // The null test is needed: without it a drawer that has not been made would compare equal to a
    // null revealed_ and be reported as the part being revealed.
    if (revealed_) {
        if (revealed_ == drawer_.get())
            in.revealed = FrameRevealed::drawer;
        for (int side = 0; side < 4; side++)
            if (revealed_ == toolbars_[side].get())
                in.revealed = side == kFrameBottom ? FrameRevealed::bottom
                              : side == kFrameTop  ? FrameRevealed::top
                              : side == kFrameLeft ? FrameRevealed::left
                                                   : FrameRevealed::right;
        if (juce::Component *c = getContentComponent(); c && c->isShowing()) {
            // where the layout would put the content on the screen, against
            // where it was when the reveal began
            const juce::Point<int> now =
                getScreenPosition() + juce::Point<int>(frame_toolbar_size(in, kFrameLeft),
                                                       frame_barstack_height(in) + frame_toolbar_size(in, kFrameTop));
            // With the frame at (100, 100) on the screen, a left toolbar of 40, no bars and a top
            // toolbar of 30, now is (140, 130). If the content began at (100, 130), the shift is
            // 40 across and 0 down.
            in.revealShiftX = now.x - revealStart_.x;
            in.revealShiftY = now.y - revealStart_.y;
        }
    }
    return in;
}

void PatcherFrameComponent::layout(int drawerWidth)
{
    // Setting the content's bounds below calls componentMovedOrResized, which would lay out again
    // without end. The setter restores the previous value on leaving, so a nested layout does not
    // lift the guard of the outer one.
    const juce::ScopedValueSetter<bool> guard(inLayout_, true);
    // Refreshed before layoutInput reads it.
    inKiosk_ = juce::Desktop::getInstance().getKioskModeComponent() &&
               juce::Desktop::getInstance().getKioskModeComponent()->isParentOf(this);
    const FrameLayoutResult r = frame_layout(layoutInput(drawerWidth));
    focus_->setBounds(juce_rect(r.focusContainer));
    if (juce::Component *c = getContentComponent())
        c->setBounds(juce_rect(r.content));
    if (divider_) {
        divider_->setBounds(juce_rect(r.divider));
        divider_->setVisible(r.dividerVisible);
    }
    if (drawer_) {
        drawer_->setBounds(juce_rect(r.drawer));
        drawer_->setVisible(r.drawerVisible);
        if (r.saveDrawerWidth)
            drawer_->storeDrawerWidth();
    }
    // A toolbar whose place flag is off keeps the bounds it has.
    for (int side = 0; side < 4; side++)
        if (r.placeToolbar[side] && toolbars_[side])
            toolbars_[side]->setBounds(juce_rect(r.toolbars[side]));
}

// The insets follow the toolbars, bars and drawer as they are now, so window bounds derived from
// them hold until one of these changes.
FrameInsets PatcherFrameComponent::getEdgeInsets() const
{
    return frame_edge_insets(layoutInput(0));
}

juce::Rectangle<int> PatcherFrameComponent::getContentBoundsForWindow(juce::Rectangle<int> frame) const
{
    return juce_rect(frame_content_for_window(rect_of(frame), getEdgeInsets()));
}

juce::Rectangle<int> PatcherFrameComponent::getWindowBoundsForContent(juce::Rectangle<int> content) const
{
    return juce_rect(frame_window_for_content(rect_of(content), getEdgeInsets()));
}

void PatcherFrameComponent::setToolbarMode(int mode, bool animate_)
{
    // A running animation is brought to its end first, so that the new mode is laid out from final
    // bounds and not from a step in between.
    settleAnimations();
    if (mode == 2) {
        kiv_symbol *id = view_ ? object_attr_getsym(view_, S("toolbarid")) : nullptr;
        if (!id || (id != S("patchereditor") && id != S("liveeditor9")))
            mode = 1;
    }
    toolbarMode_ = mode;
    if (!toolbars_[0])
        return;
    if (peerFullScreen()) {
        layout();
    } else if (animate_) {
        // layoutInput reports this flag to the layout function until finishReveal clears it.
        animating_ = true;
        animate();
    } else {
        layout();
    }
}

// Records where the content is on the screen before anything moves; layoutInput measures the shift
// from that point. Content that is not showing leaves the old start in place, which layoutInput
// then does not read either.
void PatcherFrameComponent::setRevealed(juce::Component *c)
{
    revealed_ = c;
    if (juce::Component *content = getContentComponent(); content && content->isShowing())
        revealStart_ = content->getScreenPosition();
    if (peerFullScreen())
        layout();
    else
        animate();
}

bool PatcherFrameComponent::peerFullScreen() const
{
    if (fullScreenForTesting_ >= 0)
        return fullScreenForTesting_ != 0;
    const juce::ComponentPeer *peer = getTopLevelComponent()->getPeer();
    return peer && peer->isFullScreen();
}

bool PatcherFrameComponent::peerMaximisedWithTitleBar() const
{
    if (maximisedForTesting_ >= 0)
        return maximisedForTesting_ != 0;
    // maximised: the window covers its display's user area, short of full screen
    const juce::Component *top = getTopLevelComponent();
    const juce::ComponentPeer *peer = top->getPeer();
    if (!peer || peer->isFullScreen() || !(peer->getStyleFlags() & juce::ComponentPeer::windowHasTitleBar))
        return false;
    const juce::Displays::Display *d =
        juce::Desktop::getInstance().getDisplays().getDisplayForRect(top->getScreenBounds());
    // With a user area of 1920 by 1040 at (0, 0), a window at (-8, -8) of 1936 by 1056 contains it
    // and counts as maximised; one of 1900 by 1040 does not.
    return d && top->getScreenBounds().contains(d->userArea);
}

// The drawer and divider are made at the first opening and kept afterwards; closing just hides
// them. If the drawer is already open, its content is exchanged and nothing moves.
void PatcherFrameComponent::openDrawer(juce::Component *c)
{
    if (!drawer_) {
        drawer_ = std::make_unique<DrawerComponent>(this);
        divider_ = std::make_unique<DividerComponent>(drawer_.get());
        divider_->setListener(this);
        addChildComponent(divider_.get());
        addChildComponent(drawer_.get());
    }
    // The plan in animate starts from the window's present bounds, so an unfinished closing has to
    // reach its end first.
    settleAnimations();
    drawer_->setContentComponent(c);
    if (!drawerOpen_) {
        drawerOpen_ = true;
        layoutPending_ = false;
        divider_->setVisible(true);
        drawer_->setVisible(true);
        revealed_ = drawer_.get();
        // Given its saved width before the animation starts; animate may then replace it with the
        // width the plan allows.
        drawer_->setSize(drawer_->getSavedWidth(), drawer_->getHeight());
        animate();
    }
}

void PatcherFrameComponent::closeDrawer()
{
    if (!drawerOpen_)
        return;
    settleAnimations();
    // Marks the move as the drawer's, so animate takes the drawer path. With drawerOpen_ false it
    // plans a closing, and finishReveal hides the drawer when the movement is over.
    revealed_ = drawer_.get();
    drawerOpen_ = false;
    animate();
}

juce::Rectangle<int> PatcherFrameComponent::usableArea() const
{
    if (!usableForTesting_.isEmpty())
        return usableForTesting_;
    // The display is chosen by the centre of the frame, so a window lying across two screens uses
    // the one that holds its middle.
    const juce::Point<int> centre = localPointToGlobal(getLocalBounds().getCentre());
    kiv_rect r{};
    kiv_pt pt{double(centre.x), double(centre.y)};
    jmonitor_getdisplayrect_forpoint(1, &pt, &r);
    const FrameRect user{int(r.x), int(r.y), int(r.width), int(r.height)};
    // a patcher window's native frame takes its part of it; the toolkit's
    // menu bar lies inside the window's bounds, so it takes nothing more
    const auto *window = dynamic_cast<const juce::DocumentWindow *>(getTopLevelComponent());
    if (!window)
        return juce_rect(user);
    // Stays zero on all sides when the window has no peer or the peer does not know its frame
    // size.
    juce::BorderSize<int> border;
    if (const juce::ComponentPeer *peer = window->getPeer())
        if (auto f = peer->getFrameSizeIfPresent())
            border = *f;
    return juce_rect(frame_usable_area(user, border.getLeft(), border.getTop(), border.getRight(), border.getBottom(),
                                       0, window->isUsingNativeTitleBar()));
}

// Chooses how a change is carried out. Toolbar changes go to animateToolbarReveal, or are laid out
// and finished at once if that declines. A drawer move follows a plan that either resizes the
// window or keeps it and changes the content's width.
void PatcherFrameComponent::animate()
{
    juce::Component *top = getTopLevelComponent();
    const bool opening = drawerOpen_ && revealed_ && revealed_ == drawer_.get();
    const bool drawerMove = revealed_ && revealed_ == drawer_.get();
    if (!drawerMove) {
        if (!animateToolbarReveal()) {
            layout();
            finishReveal();
        }
        return;
    }
    FrameDrawerPlanInput in;
    in.window = rect_of(top->getScreenBounds());
    in.usable = rect_of(usableArea());
    in.opening = opening;
    in.peerAtOnce = resizeContent_ || peerFullScreen();
    // Opening asks for the saved width, closing gives back the width the drawer has at the moment.
    in.drawerWidth = drawer_ ? (opening ? drawer_->getSavedWidth() : drawer_->getWidth()) : 0;
    in.dividerWidth = divider_ ? divider_->getWidth() : 3;
    juce::Component *content = getContentComponent();
    in.contentW = content ? content->getWidth() : 0;
    const FrameDrawerPlan p = frame_plan_drawer(in);
    if (drawer_ && opening)
        drawer_->setSize(p.drawerWidth, drawer_->getHeight());
    // Kept as a member because layoutInput hands it to the layout during the movement and
    // changeListenerCallback uses it to recognise one in progress.
    resizeContent_ = p.resizeContent;
    const bool onScreen = top->isOnDesktop();
    auto &animator = juce::Desktop::getInstance().getAnimator();
    if (!p.resizeContent) {
        // Stays set until the window's new size reaches resized, so the toolbars can tell that a
        // layout is still to come.
        layoutPending_ = true;
        juce::Rectangle<int> target = juce_rect(p.window);
        if (top->getParentComponent())
            target = top->getParentComponent()->getLocalArea(nullptr, target);
        // No proxy image is used, so the real window changes size at each step and resized lays
        // out its parts along the way. The end arrives later through changeListenerCallback.
        if (onScreen)
            animator.animateComponent(top, target, 1.0f, 200, false, 0.0, 0.0);
        else {
            // A component off the desktop keeps its position and takes just the size from the
            // target. No animation runs, so the move is finished directly.
            top->setBounds(top->isOnDesktop() ? target : target.withPosition(top->getPosition()));
            finishReveal();
        }
    } else if (content) {
        // The content is a listened component: each step of its width reaches
        // componentMovedOrResized, whose layout places the parts around it.
        const juce::Rectangle<int> target = content->getBounds().withWidth(p.contentW);
        if (onScreen)
            animator.animateComponent(content, target, 1.0f, 200, false, 0.0, 0.0);
        else {
            content->setBounds(target);
            finishReveal();
        }
    }
}

// A toolbar's reveal on a window on the screen: the window grows or shrinks
// by what the toolbars' room changes, over 200 ms, while the content stays
// where it is on the screen; false when there is nothing to animate.
bool PatcherFrameComponent::animateToolbarReveal()
{
    juce::Component *top = getTopLevelComponent();
    juce::Component *content = getContentComponent();
    if (!revealed_ || !content || !top->isOnDesktop() || !content->isShowing() || peerFullScreen() || inKiosk_)
        return false;
    // The content's rectangle in the frame's own coordinates, so the window wanted around it is
    // comparable with the frame's present edges.
    const juce::Rectangle<int> c = getLocalArea(content, content->getLocalBounds());
    const FrameRect want = frame_window_for_content(rect_of(c), getEdgeInsets());
    // How far each edge has to move outwards; negative values move it inwards. For a frame of 800
    // by 600, a wanted rectangle at (-40, 0) of 840 by 600 gives left 40 and 0 for the other
    // three.
    const int left = -want.x, up = -want.y, right = want.right() - getWidth(), down = want.bottom() - getHeight();
    if (left == 0 && up == 0 && right == 0 && down == 0)
        return false;
    // at the usable area's edge the window takes the room on the other side,
    // and the content moves by that much at once, then stays
    const FrameRevealPlan plan =
        frame_plan_toolbar_reveal(rect_of(top->getScreenBounds()), {left, up, right, down}, rect_of(usableArea()));
    // The starting point moves along with the content's permitted jump. This has to come before
    // the layout below, which measures its shift from it.
    revealStart_ += juce::Point<int>(plan.contentDX, plan.contentDY);
    juce::Rectangle<int> target = juce_rect(plan.window);
    if (top->getParentComponent())
        target = top->getParentComponent()->getLocalArea(nullptr, target);
    layoutPending_ = true;
    juce::Desktop::getInstance().getAnimator().animateComponent(top, target, 1.0f, 200, false, 0.0, 0.0);
    layout();
    return true;
}

void PatcherFrameComponent::finishReveal()
{
    // The flags are cleared before the layout, because layoutInput reads them and would otherwise
    // describe a movement that is over.
    revealAll_ = resizeContent_ = animating_ = false;
    revealed_ = nullptr;
    if (!drawerOpen_ && drawer_) {
        divider_->setVisible(false);
        drawer_->setVisible(false);
    }
    layout();
}

// Jumps the window and the content to the end of their animations. The reveal flags are left as
// they are: finishReveal clears them, or the caller sets them anew.
void PatcherFrameComponent::settleAnimations()
{
    auto &animator = juce::Desktop::getInstance().getAnimator();
    for (juce::Component *c : {getTopLevelComponent(), getContentComponent()})
        if (c && animator.isAnimating(c))
            animator.cancelAnimation(c, true);
}

// The animator is shared by the whole desktop, so this is also called for animations that have
// nothing to do with the frame. It acts when a reveal is under way and both the content and the
// window have come to rest.
void PatcherFrameComponent::changeListenerCallback(juce::ChangeBroadcaster *)
{
    if (!revealed_ && !revealAll_ && !resizeContent_)
        return;
    auto &animator = juce::Desktop::getInstance().getAnimator();
    if (juce::Component *c = getContentComponent(); c && animator.isAnimating(c))
        return;
    if (animator.isAnimating(getTopLevelComponent()))
        return;
    finishReveal();
}

void PatcherFrameComponent::showFindBar(bool show, const juce::String &text)
{
    // The text is set without notifying the field's listeners, on hiding as well as on showing.
    if (juce::TextEditor *e = findBar_->searchField().getTextEditor())
        e->setText(text, false);
    findBar_->setVisible(true);
    // Read before the bar is hidden, since hiding it may take the focus away. The content receives
    // the focus just when the find bar had it, so hiding does not pull it from elsewhere.
    const bool hadFocus = findBar_->hasKeyboardFocus(true);
    containerB_->setShown(show, kFindBarSlideMs);
    if (!show && hadFocus)
        if (juce::Component *c = getContentComponent(); c && c->isShowing())
            c->grabKeyboardFocus();
    layout();
}

void PatcherFrameComponent::updateMessageBar()
{
    const FrameMessageBarText t = frame_messagebar_text(view_patcher(view_));
    bool empty = t.message.empty();
    // A true result from setMessage counts as nothing to show. With no message at all it is not
    // called, so the bar keeps its former text while it slides away.
    if (!empty)
        empty = messageBar_->setMessage(juce::String::fromUTF8(t.id.c_str()), juce::String::fromUTF8(t.message.c_str()),
                                        juce::String::fromUTF8(t.linktext.c_str()),
                                        juce::String::fromUTF8(t.hyperlink.c_str()), t.dontshowid, {});
    messageBar_->repaint();
    if (messageBar_->getHeight() > 0)
        containerC_->setShown(!empty, kMessageBarSlideMs);
    layout();
}

void PatcherFrameComponent::messageBarClicked(kiv::graphics::MessageBarComponent *)
{
    frame_messagebar_click(view_, view_patcher(view_));
}

void PatcherFrameComponent::messageBarCloseClicked(kiv::graphics::MessageBarComponent *)
{
    jpatcher_dismisserror(view_patcher(view_));
}

void PatcherFrameComponent::messageBarLinkClicked(kiv::graphics::MessageBarComponent *, juce::Button *button)
{
    // Buttons of another type are ignored. The address string lives until the end of the
    // statement, long enough for the call that reads its characters.
    if (auto *link = dynamic_cast<kiv::graphics::KivHyperlinkButton *>(button))
        frame_messagebar_link(link->address().toRawUTF8());
}

// In mode 2 the toolbars that are showing are hidden before the divider moves; in the other modes
// they stay.
void PatcherFrameComponent::dividerDragStarted()
{
    if (toolbarMode_ != 2)
        return;
    for (auto &t : toolbars_)
        if (t && t->isShown())
            t->hideToolbar();
}

void PatcherFrameComponent::dividerDragMoved(int drawerWidth)
{
    // a width of 0 is a width here, not "keep the drawer's own"
    if (drawer_)
        drawer_->setSize(std::max(drawerWidth, 0), drawer_->getHeight());
    layout();
}

void PatcherFrameComponent::dividerDragEnded()
{
    if (!drawer_)
        return;
    // Below the limit the drawer closes and the narrow width is not stored here, so a drag to
    // nothing does not become the width of the next opening.
    if (drawer_->getWidth() >= kFrameDrawerKeepWidth)
        drawer_->storeDrawerWidth();
    else
        closeDrawer();
}

void PatcherFrameComponent::paint(juce::Graphics &g)
{
    g.fillAll(juce::Colours::white);
}

void PatcherFrameComponent::resized()
{
    // The size that animate was waiting for has arrived. The click screen is placed after the
    // layout, because it is measured from the toolbars and bars.
    layoutPending_ = false;
    layout();
    if (clickScreen_)
        placeClickScreen();
}

void PatcherFrameComponent::showClickScreen(void *caller, int top, int left, int bottom, int right)
{
    clickFlags_ = {top != 0, left != 0, bottom != 0, right != 0};
    // Assigning the new screen deletes the previous one, so pointers from getClickScreen do not
    // outlive this call.
    clickScreen_ = std::make_unique<PatcherFrameClickScreenComponent>(this, caller);
    placeClickScreen();
    addAndMakeVisible(clickScreen_.get());
    toFront(false);
}

// Needs an existing click screen; both callers make sure of that. The sizes are thicknesses:
// height for bottom and top, width for left and right, 0 for a missing toolbar.
void PatcherFrameComponent::placeClickScreen()
{
    std::array<int, 4> sizes{};
    for (int side = 0; side < 4; side++)
        if (const PatcherToolbarComponent *t = getToolbar(side))
            sizes[size_t(side)] = side == kFrameBottom || side == kFrameTop ? t->getHeight() : t->getWidth();
    const FrameRect r =
        frame_clickscreen_rect(getWidth(), getHeight(), sizes, frame_barstack_height(layoutInput(0)), clickFlags_);
    clickScreen_->setBounds(juce_rect(r));
}

// Puts the content back into the layout when something else moves or resizes it. Changes made by
// layout itself are ignored through inLayout_.
void PatcherFrameComponent::componentMovedOrResized(juce::Component &, bool, bool)
{
    if (inLayout_)
        return;
    layout();
}

} // namespace kiv::patcherframe
