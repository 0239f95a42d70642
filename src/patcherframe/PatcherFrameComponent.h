// The component a patcher window puts around one patcher view: the view's
// editing surface, four toolbars, the find bar and message bar in their
// sliding containers, and on demand the side drawer with its divider and a
// click screen.
#pragma once

#include "graphics/widgets/find_bar.h"
#include "graphics/widgets/message_bar.h"
#include "patcherframe/frame_bars.h"
#include "patcherframe/frame_favoritesave.h"
#include "patcherframe/frame_layout.h"
#include "patcherframe/frame_tabs.h"
#include "patcherframe/frame_toolbar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace kiv::patcherframe {

class PatcherFrameComponent;

// Covers the frame and holds the content and the bars. It remembers the
// component inside it that last had the keyboard focus and gives the focus
// back to it (else to the current view's surface); the focus moving inside
// it activates the current view.
class PatcherFrameComponentFocusContainer : public juce::Component, public juce::FocusChangeListener {
public:
    explicit PatcherFrameComponentFocusContainer(PatcherFrameComponent *frame);
    ~PatcherFrameComponentFocusContainer() override;
    void focusGained(FocusChangeType) override;
    void globalFocusChanged(juce::Component *focused) override;
    juce::Component *getLastFocused() const { return last_.getComponent(); }

private:
    PatcherFrameComponent *frame_;
    juce::Component::SafePointer<juce::Component> last_;
};

// An empty child that takes the clicks over the area it covers, so that they
// reach nothing below it.
class PatcherFrameClickScreenComponent : public juce::Component {
public:
    PatcherFrameClickScreenComponent(PatcherFrameComponent *frame, void *caller);
    void *getCaller() const { return caller_; }

private:
    PatcherFrameComponent *frame_;
    void *caller_;
};

class PatcherFrameComponent : public juce::Component,
                              public juce::ComponentListener,
                              public kiv::graphics::MessageBarComponentListener,
                              public juce::ChangeListener,
                              public DividerComponentListener,
                              public PatcherFrameParts {
public:
    explicit PatcherFrameComponent(void *view);
    ~PatcherFrameComponent() override;

    juce::Component *getContentComponent() const;
    void *getCurrentPatcherView() const;
    // The tab set while the patcher has tabs, made and removed as they come and go.
    void syncTabs();
    PatcherTabbedComponent *getTabs() const { return tabs_.get(); }
    PatcherToolbarComponent *getToolbar(int side) const;
    // The first item with the key (its definition's name), searching the
    // bottom, top, left and right toolbars in turn; null if none.
    PatcherToolbarItemComponent *findToolbarItem(kiv_symbol *key) const;
    void setToolbarMode(int mode, bool animate);
    int getToolbarMode() const { return toolbarMode_; }
    void setRevealed(juce::Component *c);
    void openDrawer(juce::Component *c);
    void closeDrawer();
    bool isDrawerOpen() const { return drawerOpen_; }
    DrawerComponent *getDrawer() const { return drawer_.get(); }
    DividerComponent *getDivider() const { return divider_.get(); }
    void showFindBar(bool show, const juce::String &text);
    void updateMessageBar();
    void settleAnimations();
    void layout(int drawerWidth = 0);
    // Each toolbar's own refresh of its items' states.
    void refreshToolbars();
    // Each toolbar's items built again from the current view's toolbar set.
    void updateToolbarItems();
    // A new click screen for the caller (the old one goes); the flags name
    // the toolbars it leaves uncovered.
    void showClickScreen(void *caller, int top, int left, int bottom, int right);
    PatcherFrameClickScreenComponent *getClickScreen() const { return clickScreen_.get(); }
    void removeClickScreen() { clickScreen_.reset(); }

    juce::Rectangle<int> getContentBoundsForWindow(juce::Rectangle<int> frame) const;
    juce::Rectangle<int> getWindowBoundsForContent(juce::Rectangle<int> content) const;
    FrameInsets getEdgeInsets() const;

    PatcherFrameComponentFocusContainer *getFocusContainer() const { return focus_.get(); }
    FavoriteSaveComponent *getFavoriteSaveComponent() const { return favoriteSave_.get(); }
    PatcherFrameBarContainerComponent *findBarContainer() const { return containerB_.get(); }
    kiv::graphics::FindComponent *getFindBar() const { return findBar_.get(); }
    PatcherFrameBarContainerComponent *messageBarContainer() const { return containerC_.get(); }
    kiv::graphics::MessageBarComponent *getMessageBar() const { return messageBar_.get(); }
    // The usable screen area the drawer's opening is limited to (tests may set it).
    void setUsableAreaForTesting(juce::Rectangle<int> r) { usableForTesting_ = r; }
    // The window's two peer states: full screen (layout changes at once, the
    // content gives the drawer its room) and maximised with a title bar (the
    // open drawer's room comes from the content). Tests may set them (-1:
    // the peer's own).
    bool peerFullScreen() const;
    bool peerMaximisedWithTitleBar() const;
    void setPeerStatesForTesting(int fullScreen, int maximised)
    {
        fullScreenForTesting_ = fullScreen;
        maximisedForTesting_ = maximised;
    }
    void attachObject(void *o) { attached_ = o; }
    // For the toolbars: the content's rectangle, the upper bar's height
    // while it shows, all showing bars' height, and the window's animation.
    juce::Rectangle<int> getContentRect() const;
    int upperBarHeight() const;
    int upperBarsHeight() const;
    bool isLayoutPending() const { return layoutPending_; }

    // PatcherFrameParts
    juce::Component *getToolbarComponent(int side) override { return getToolbar(side); }
    void *getFrameView() override { return view_; }

    void paint(juce::Graphics &g) override;
    void resized() override;
    void componentMovedOrResized(juce::Component &, bool, bool) override;
    void changeListenerCallback(juce::ChangeBroadcaster *) override;
    void messageBarClicked(kiv::graphics::MessageBarComponent *bar) override;
    void messageBarCloseClicked(kiv::graphics::MessageBarComponent *bar) override;
    void messageBarLinkClicked(kiv::graphics::MessageBarComponent *bar, juce::Button *button) override;
    void dividerDragStarted() override;
    void dividerDragMoved(int drawerWidth) override;
    void dividerDragEnded() override;

private:
    FrameLayoutInput layoutInput(int drawerWidth) const;
    void animate();
    bool animateToolbarReveal();
    void finishReveal();
    juce::Rectangle<int> usableArea() const;
    void placeClickScreen();

    void *view_;
    std::unique_ptr<PatcherTabbedComponent> tabs_;
    juce::Component::SafePointer<juce::Component> patcherComponent_;
    std::unique_ptr<kiv::graphics::MessageBarComponent> messageBar_;
    std::unique_ptr<kiv::graphics::FindComponent> findBar_;
    void *attached_ = nullptr;
    std::unique_ptr<PatcherFrameComponentFocusContainer> focus_;
    std::array<std::unique_ptr<PatcherToolbarComponent>, 4> toolbars_;
    int toolbarMode_ = 0;
    std::unique_ptr<DrawerComponent> drawer_;
    std::unique_ptr<DividerComponent> divider_;
    bool revealAll_ = false, resizeContent_ = false;
    juce::Component *revealed_ = nullptr;
    juce::Point<int> revealStart_;
    bool drawerOpen_ = false, inKiosk_ = false, animating_ = false, layoutPending_ = false, inLayout_ = false;
    std::unique_ptr<FavoriteSaveComponent> favoriteSave_;
    std::unique_ptr<PatcherFrameBarContainerComponent> containerA_, containerB_, containerC_;
    std::unique_ptr<PatcherFrameClickScreenComponent> clickScreen_;
    FrameClickScreenFlags clickFlags_;
    juce::Rectangle<int> usableForTesting_;
    int fullScreenForTesting_ = -1, maximisedForTesting_ = -1;
};

} // namespace kiv::patcherframe
