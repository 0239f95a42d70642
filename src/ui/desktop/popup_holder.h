// JPopupHolderComponent: the temporary desktop window that shows an owner
// object's patcher component beside a toolbar item of a patcher view, in a
// rounded frame with an optional arrow, an optional grow and shrink
// animation and dismissal by a click outside. Its placement rules are plain
// functions of rectangles, below.
#pragma once

#include <kiv/kiv_symbol.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "graphics/input/jinput_shared.h"

#include <cstdint>
#include <memory>
#include <span>

namespace kiv::desktop {

// Arrow sides: the popup's edge that carries the arrow.
enum ArrowSide { kArrowTop = 0, kArrowLeft = 1, kArrowBottom = 2, kArrowRight = 3 };

struct PopupPlacement {
    juce::Rectangle<int> bounds;
    juce::Point<int> tip;
    int arrowSide = kArrowTop;
};

// Where a popup of the given bounds goes for a toolbar item (screen
// coordinates). toolbarSide names the toolbar that holds the item (0 bottom,
// 1 top, 2 left, 3 right); owner is the owner view's rectangle; arrow the
// arrow size, used when drawArrow is set.
PopupPlacement place_at_item(juce::Rectangle<int> popup, juce::Rectangle<int> item, int toolbarSide,
                             juce::Rectangle<int> owner, bool inside, int offset, bool drawArrow, int arrow);
// The popup's bounds kept on a display: unchanged while its rectangle less
// 20 on every side still meets the usable area of the display that holds its
// centre (the nearest one when none does); otherwise pulled inside it and
// moved sideways off the item it would cover. No display: unchanged.
juce::Rectangle<int> keep_on_screen(juce::Rectangle<int> popup, juce::Rectangle<int> item,
                                    std::span<const kiv::graphics::DisplayArea> displays);
// The one-pixel strip an animation grows from: 0 the left column, 1 the top
// row, 2 the right column, 3 the bottom row.
juce::Rectangle<int> grow_strip(juce::Rectangle<int> bounds, int growPos);

class JPopupHolderComponent : public juce::Component {
public:
    explicit JPopupHolderComponent(void *owner);
    ~JPopupHolderComponent() override;

    // The settings the holder object's attributes copy in.
    void *owner = nullptr;
    kiv_symbol *toolbarCommand = nullptr;
    bool drawArrow = false;
    bool followOwnerViewFlag = false;
    bool ignoreKeyPresses = false;
    bool positionInsideToolbar = false;
    bool canDragBackground = false;
    bool clickScreenBlocksMouse = false;
    juce::Colour borderColour{0xFF555555};
    float cornerSize = 10.0f;
    int toolbarOffset = 0;
    int animationTime = 0;
    int animationGrowPos = 0;
    int followEdges = 5;
    static constexpr int kArrowSize = 16;

    // Accepts only a live patcher view (one that answers its patcher); any
    // other object, or null, leaves no owner view.
    void setOwnerView(void *view);
    // The owner view while it lives, else null.
    void *ownerView() const;

    void setContent(juce::Component *content);
    void setContentBounds(juce::Rectangle<int> r);
    void setBorderThickness(float t);
    float borderThickness() const { return border_; }
    void updateClickScreen();
    void placeAtToolbarItem();
    void followOwnerView();
    void show(bool dismissOnOutsideClick);
    void hide();
    // The content component's bounds, zeros without one.
    juce::Rectangle<int> rectOfContent() const;

    juce::Point<int> arrowTip() const { return tip_; }
    int arrowSide() const { return arrowSide_; }
    bool dismissActive() const { return dismiss_; }
    juce::Component *content() const { return content_.getComponent(); }
    juce::Component *clickScreen() const { return clickScreen_.get(); }
    // The colour behind the content: the owner view's patcher's
    // "locked_bgcolor", black at half alpha without a live view.
    juce::Colour backgroundColour() const;

    // Test hook: keeps popups off the desktop.
    static void keepOffDesktop(bool off);

    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    void resized() override;
    void inputAttemptWhenModal() override;

private:
    juce::BorderSize<int> insets() const;
    // The toolbar item's screen rectangle and toolbar side; false without one.
    bool toolbarItem(juce::Rectangle<int> &item, int &side) const;
    juce::Path arrowPath() const;

    void *ownerView_ = nullptr;
    uint64_t ownerViewSerial_ = 0;
    juce::Component::SafePointer<juce::Component> content_;
    juce::Component::SafePointer<juce::Component> contentArea_;
    juce::Component::SafePointer<juce::Component> followed_;
    std::unique_ptr<juce::Component> clickScreen_;
    juce::Point<int> dragOrigin_;
    juce::Point<int> tip_;
    int arrowSide_ = kArrowTop;
    bool dismiss_ = false;
    float border_ = 3.0f;
};

} // namespace kiv::desktop
