// The patcher window's toolbars: the toolbar on each side of the frame, its
// item factory with the spacer and margin items, the item buttons, the pin,
// the hover reveal and the right-click customisation menu.
#pragma once

#include "patcherframe/frame_toolbar_rules.h"
#include "ui/floating/ToolbarCaption.h"
#include "ui/toolbarcontrols/toolbar_control.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_symbol.h>

#include <functional>
#include <memory>
#include <vector>

// Only pointers to these two types are used here, so declaring the names is enough. C++ accepts
// the same typedef twice, so this can sit beside another header that declares them the same way.
typedef struct kiv_toolbaritem kiv_toolbaritem;
typedef struct kiv_jcontrol kiv_jcontrol;

namespace kiv::patcherframe {

// Needed ahead of their definitions because the classes refer to each other: items and listeners
// point back to the toolbar, and the toolbar owns the pin and the listeners.
class PatcherFrameComponent;
class PatcherToolbarComponent;
class PatcherToolbarPinComponent;
class PatcherToolbarPatcherComponentMouseListener;
class PatcherToolbarEditorMouseListener;

// A definition's own name: a menu item's is its menu's, not the menu's
// default command's.
kiv_symbol *toolbar_definition_name(kiv_toolbaritem *definition);

// The milliseconds clock the toolbars read (tests may give their own).
int64_t toolbar_now();
// Takes no toolbar, so a replacement clock is not limited to one toolbar. Times handed to the
// hover listener must come from the same clock, or the intervals between them mean nothing.
void toolbar_set_clock(std::function<int64_t()> clock);

// Turns the toolbar's item definitions into components for juce::Toolbar, which knows an item only
// by its integer id: it asks for the ids, then calls createItem() with each one to be added.
class PatcherToolbarItemFactory : public juce::ToolbarItemFactory {
public:
    // A quarter of the thickness, painting nothing.
    class Spacer : public juce::ToolbarItemComponent {
    public:
        Spacer();
        // The sizes run along the toolbar's length, while thickness is its depth. With a thickness
        // of 32 the quarter is 8, whether the toolbar is horizontal or vertical. JUCE leaves an
        // item out of the layout when this returns false.
        bool getToolbarItemSizes(int thickness, bool vertical, int &preferred, int &minimum, int &maximum) override;
        void paintButtonArea(juce::Graphics &, int, int, bool, bool) override {}
        void contentAreaChanged(const juce::Rectangle<int> &) override {}
    };
    // At both ends of a vertical toolbar, as long as the toolbar is wide.
    class MarginComponent : public juce::ToolbarItemComponent {
    public:
        explicit MarginComponent(PatcherToolbarComponent *toolbar);
        bool getToolbarItemSizes(int thickness, bool vertical, int &preferred, int &minimum, int &maximum) override;
        void paintButtonArea(juce::Graphics &, int, int, bool, bool) override {}
        void contentAreaChanged(const juce::Rectangle<int> &) override {}

    private:
        PatcherToolbarComponent *toolbar_;
    };

    PatcherToolbarItemFactory(PatcherToolbarComponent *toolbar, kiv_symbol *toolbarSetName, int side);
    ~PatcherToolbarItemFactory() override;

    void getAllToolbarItemIds(juce::Array<int> &ids) override;
    void getDefaultItemSet(juce::Array<int> &ids) override;
    // The caller takes ownership: juce::Toolbar keeps the returned component and deletes it when
    // the item is removed.
    juce::ToolbarItemComponent *createItem(int itemId) override;

    // Every item's enabled, checked and caption state.
    void refreshItemStates();
    kiv_symbol *getToolbarName() const { return toolbarName_; }
    const std::vector<kiv_toolbaritem *> &definitions() const { return definitions_; }

private:
    // JUCE expects a factory's own ids to be positive, since negative values are kept for its
    // separator and spacers, and 0 is not valid either. The first index, 0, therefore cannot serve
    // as an id unchanged.
    int idOf(size_t index) const;

    PatcherToolbarComponent *toolbar_;
    kiv_symbol *toolbarName_ = nullptr;
    int side_;
    // Bare pointers: destroying the factory frees the vector but not the definitions it lists.
    std::vector<kiv_toolbaritem *> definitions_;
};

// One button on a toolbar, for a command, a menu or an embedded control. It is a juce::Button by
// way of ToolbarItemComponent. Its juce::Timer base gives it a single timer, so starting that
// timer again for another purpose replaces the interval already running.
class PatcherToolbarItemComponent : public juce::ToolbarItemComponent,
                                    public juce::Timer,
                                    public kiv::floating::ToolbarCaptionContainer,
                                    public kiv::toolbar::ToolbarControlHost {
public:
    PatcherToolbarItemComponent(PatcherToolbarComponent *toolbar, int id, kiv_toolbaritem *definition);
    ~PatcherToolbarItemComponent() override;

    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    // juce::Button tracks its pressed state and produces clicked() from these mouse handlers. An
    // override that does not pass the event to the base class therefore also holds back the click.
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void visibilityChanged() override;
    void enablementChanged() override;
    void resized() override;
    void clicked() override;
    bool getToolbarItemSizes(int thickness, bool vertical, int &preferred, int &minimum, int &maximum) override;
    void paintButtonArea(juce::Graphics &g, int width, int height, bool over, bool down) override;
    void contentAreaChanged(const juce::Rectangle<int> &) override {}
    // Empty on purpose of the hover text: a juce::TooltipWindow shows nothing for an empty string,
    // so it cannot appear on top of the item's own caption from getCaptionText().
    juce::String getTooltip() override { return {}; }
    void timerCallback() override;

    juce::String getCaptionText();
    // Builds the whole caption text on each call, so code that needs the text as well should call
    // getCaptionText() once and test the result.
    bool hasCaptionText() { return getCaptionText().isNotEmpty(); }
    void showCaption();
    void refreshCaption(void *view);
    // A 16 x 16 square centred in width x height (0: the item's own size).
    juce::Rectangle<int> getIconBounds(int width, int height) override;
    std::unique_ptr<juce::Drawable> loadToolbarImage(kiv_symbol *name);
    void showItemMenu(void *view);

    kiv_toolbaritem *getDefinition() const { return definition_; }
    kiv_jcommand *getCommand() const { return command_; }
    PatcherToolbarComponent *getPatcherToolbar() const { return toolbar_; }
    // Null while the item has no control component. The item keeps ownership, so the pointer must
    // not be deleted or kept longer than the item.
    juce::Component *getControlComponent() const { return controlComponent_.get(); }
    bool isLongPressPending() const { return longPressPending_; }
    bool isLongPressFired() const { return longPressFired_; }
    bool isMenuShowing() const { return menuShowing_; }
    bool toggles() const { return toggles_; }
    uint32_t commandFlags() const;
    juce::Colour stateColour(bool onShown);

    // ToolbarControlHost
    juce::Component *itemComponent() override { return this; }
    void *currentPatcherView() override;
    void *framePatcherView() override;
    bool isWindowActive() override;
    std::unique_ptr<juce::Drawable> loadImage(const char *name) override;

private:
    // This pointer and toolbar_ have no default value, so each constructor has to set them.
    // command_ and menu_ start as null, and getCommand() passes that null on to its caller.
    kiv_toolbaritem *definition_;
    PatcherToolbarComponent *toolbar_;
    kiv_jcommand *command_ = nullptr;
    kiv_jmenu *menu_ = nullptr;
    std::unique_ptr<juce::Drawable> normalImage_, downImage_;
    bool toggles_ = false;
    // juce::Component stores only a bare pointer to its effect, so the glow has to stay alive for
    // as long as it is set on a component.
    std::unique_ptr<juce::GlowEffect> glow_;
    kiv_jcontrol *controlDefinition_ = nullptr;
    // Untyped and not released by the item's member clean-up, unlike controlComponent_ below,
    // which is deleted with the item.
    void *controlObject_ = nullptr;
    std::unique_ptr<juce::Component> controlComponent_;
    // A screen point stays valid if the toolbar slides under the mouse during a press, while a
    // position local to the item shifts with it. The two cannot be swapped in a distance test.
    juce::Point<int> mouseDownScreen_;
    juce::Point<int> mouseDownPos_;
    bool longPressPending_ = false, longPressFired_ = false, menuShowing_ = false;
    float iconSize_ = 16.0f;
};

// The toolbar on one side of a patcher frame. It joins the parts: the factory supplies items, the
// hover listener watches the mouse, and the pin shows and changes whether the toolbar stays. These
// parts hold bare pointers back to it, so none may be used after it is gone.
class PatcherToolbarComponent : public juce::Toolbar {
public:
    PatcherToolbarComponent(PatcherFrameComponent *frame, int side);
    // Has to be defined where WindowWatcher and the other owned classes are complete, because
    // unique_ptr needs the full type to delete. The juce::Toolbar base deletes any remaining items
    // after this class's members are gone, so an item's destructor cannot count on the factory,
    // pin or listeners by then.
    ~PatcherToolbarComponent() override;

    // Does nothing with a press on the bare toolbar. JUCE does not hand such a press on to the
    // parent component.
    void mouseDown(const juce::MouseEvent &) override {}
    void paint(juce::Graphics &g) override;
    void resized() override;
    void moved() override;
    void parentHierarchyChanged() override;
    // Measures the horizontal width even on a vertical toolbar. A width of 200 gives 184, and
    // anything under 16 gives a negative result, so callers must allow for that.
    virtual int getUsableWidth() { return getWidth() - 16; }

    // juce::Toolbar deletes the item components it drops, so an item pointer, such as one from
    // findItemByName(), must not be kept across a change of items.
    void rebuildItems();
    void refreshItemStates();
    void setPinned(bool pinned, bool relayout = false);
    void setAllToolbarsPinned(bool pinned);
    void showToolbar();
    void hideToolbar();
    bool isPermanentlyShown() const;
    bool isAnimating() const;
    bool isWindowActive() const;
    // The window in a move or resize by the user: it moved or changed size
    // while a mouse button was held, and the button is still held.
    bool isWindowInUserMoveOrResize() const;
    PatcherToolbarItemComponent *findItemByName(kiv_symbol *name) const;
    void setMouseOverToolbar(bool over);
    bool isMouseOverToolbar() const { return mouseOver_; }
    // Each release must match one earlier raiseHold(), as the count has no lower limit. One
    // release too many leaves -1, and the next raise then brings it to 0, which looks like no hold
    // at all.
    void releaseHold() { holdCount_--; }
    void raiseHold() { holdCount_++; }
    bool hasTabBarAbove() const;
    void showCustomiseMenu(juce::Point<int> screenPoint, PatcherToolbarItemComponent *item);
    void checkHideOnDeactivation();
    void slideToTarget(int ms);
    juce::Rectangle<int> getTargetBounds() const;
    bool isInHotZone(juce::Point<int> screenPoint) const;
    // The pin is a plain component and not a toolbar item, so JUCE's item layout does not position
    // it and this has to.
    void placePin();
    int getPinCentre();

    PatcherFrameComponent *getFrame() const { return frame_; }
    int getSide() const { return side_; }
    bool isPinned() const { return pinned_; }
    bool isShown() const { return shown_; }
    int getHotZoneMargin() const { return hotZoneMargin_; }
    kiv_symbol *getToolbarSetName() const { return setName_; }
    PatcherToolbarItemFactory *getFactory() const { return factory_.get(); }
    PatcherToolbarPinComponent *getPin() const { return pin_.get(); }
    PatcherToolbarPatcherComponentMouseListener *getHoverListener() const { return hover_.get(); }
    // Kept per toolbar and public, so the toolbar's items and its pin can share one value. It has
    // the type of toolbar_now() and starts at 0.
    int64_t lastCaptionDismissal = 0;

    // Items: the toolkit's, or at least the count tests give.
    int getItemCount() const { return std::max(getNumItems(), forcedItems_); }
    // Sets a floor and creates no items. With 3 given, 1 real item counts as 3 and 5 real items
    // still count as 5; 0 removes the floor. The count can thus exceed the real items, so it is no
    // safe limit for indexing them.
    void setItemCount(int n) { forcedItems_ = n; }
    int getRefreshCount() const { return refreshes_; }
    // -1: the window's own state; else active (1) or not (0).
    void setWindowActiveForTesting(int active) { activeForTesting_ = active; }
    // -1: the mouse's own buttons; else a button held (1) or none (0).
    void setButtonDownForTesting(int down) { buttonForTesting_ = down; }

private:
    PatcherFrameComponent *frame_;
    kiv_symbol *setName_ = nullptr;
    int side_;
    std::unique_ptr<PatcherToolbarItemFactory> factory_;
    int hotZoneMargin_ = kToolbarHotZoneMargin;
    bool pinned_ = true, shown_ = true;
    int holdCount_ = 0;
    std::unique_ptr<PatcherToolbarPatcherComponentMouseListener> hover_;
    bool lastActive_ = false;
    std::unique_ptr<PatcherToolbarPinComponent> pin_;
    bool mouseOver_ = false;
    std::unique_ptr<PatcherToolbarEditorMouseListener> editor_;
    int forcedItems_ = 0;
    int refreshes_ = 0;
    int activeForTesting_ = -1;
    bool rebuilding_ = false;
    // the window's moves and resizes, watched on its top-level component
    class WindowWatcher;
    std::unique_ptr<WindowWatcher> windowWatcher_;
    // Mutable so that a const member such as isWindowInUserMoveOrResize() may change it; const
    // does not promise a pure read here.
    mutable bool movedWithButton_ = false;
    int buttonForTesting_ = -1;
    bool buttonDown() const;
};

// Owned by the toolbar through pin_. As a plain component and not a juce::Button it has no
// clicked(), so it acts on the mouse handlers directly.
class PatcherToolbarPinComponent : public juce::Component, public kiv::floating::ToolbarCaptionContainer {
public:
    explicit PatcherToolbarPinComponent(PatcherToolbarComponent *toolbar);
    ~PatcherToolbarPinComponent() override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    bool isPinMode() const;

private:
    PatcherToolbarComponent *toolbar_;
};

// Drives the reveal of one toolbar from two sources: mouse events, and a timer that keeps time
// moving when the mouse is still and sends no events.
class PatcherToolbarPatcherComponentMouseListener : public juce::MouseListener,
                                                    public juce::ComponentListener,
                                                    public juce::Timer {
public:
    explicit PatcherToolbarPatcherComponentMouseListener(PatcherToolbarComponent *toolbar);
    // JUCE components keep bare pointers to their mouse and component listeners, so this object
    // must be removed from every component it was added to before it goes. The timer stops by
    // itself in its base destructor.
    ~PatcherToolbarPatcherComponentMouseListener() override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void componentMovedOrResized(juce::Component &c, bool moved, bool resized) override;
    void timerCallback() override;

    // The hover check at a screen point and time; the timer's tick at a time
    // with the mouse at a screen point.
    void hoverCheck(juce::Point<int> screen, bool buttonDown, int64_t now);
    // Mouse position and time are arguments, so the reveal can be stepped without waiting for real
    // time. The point is in screen coordinates, as in hoverCheck(), not local to the toolbar.
    void tick(juce::Point<int> mouse, int64_t now);
    const ToolbarRevealTimeline &timeline() const { return timeline_; }

private:
    void overToolbar(const juce::MouseEvent &e);

    PatcherToolbarComponent *toolbar_;
    // Held by value, so each toolbar's reveal runs on its own timing. timeline() lends a read-only
    // reference that lasts only as long as this listener.
    ToolbarRevealTimeline timeline_;
};

// Constructing it stores the toolbar and registers nothing. It hears presses only once added to a
// component with addMouseListener(), and must be removed from there before it is deleted.
class PatcherToolbarEditorMouseListener : public juce::MouseListener {
public:
    explicit PatcherToolbarEditorMouseListener(PatcherToolbarComponent *toolbar) : toolbar_(toolbar) {}
    void mouseDown(const juce::MouseEvent &e) override;

private:
    PatcherToolbarComponent *toolbar_;
};

} // namespace kiv::patcherframe
