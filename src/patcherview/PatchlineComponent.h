// PatchlineComponent: the on-screen object of one patch cord in one patcher
// view. It paints by asking the cord to paint, hit-tests through the cord,
// and keeps the companions that decorate a cord: the badge, the info badge,
// the watchpoint bubble, the message animation and the two end handles.
#pragma once

#include "patcherview/ZoomableComponent.h"

#include <memory>
#include <vector>

struct kiv_cordpaintrecord;
struct kiv_jpathelem;

// Adds one element of a drawing path to a toolkit path.
void add_pathelem(juce::Path &out, const kiv_jpathelem &x);

// What the cord component asks of the view that owns it.
class PatchlineView {
public:
    virtual ~PatchlineView() = default;
    virtual PatcherZoomState *zoomState() = 0;
    // The canvas cords and boxes are laid out on, and the topmost layer
    // companions are added to.
    virtual juce::Component *canvas() = 0;
    virtual juce::Component *badgeLayer() = 0;
    // While set, selected cords are drawn without their highlight.
    virtual bool highlightSuppressed() = 0;
    // The end handle being dragged now, or null.
    virtual juce::Component *draggedHandle() = 0;
    // The view's drawing record, the box component of a box (null when the
    // box has none in this view), and marking a pin of it highlighted (-1: none).
    virtual kiv_cordpaintrecord *drawRecord() = 0;
    virtual juce::Component *boxComponent(void *box) = 0;
    virtual void highlightPin(juce::Component *boxComponent, bool outlet, int index) = 0;
};

class PatchlineComponent;

// The makers of the companions (CordCompanions.cpp has the view's own).
class PatchlineCompanions {
public:
    virtual ~PatchlineCompanions() = default;
    // An end handle at point index (0 or the last).
    virtual std::unique_ptr<juce::Component> makeHandle(PatchlineComponent &cord, int point) = 0;
    virtual std::unique_ptr<juce::Component> makeBadge(PatchlineComponent &cord) = 0;
    virtual std::unique_ptr<juce::Component> makeInfoBadge(PatchlineComponent &cord) = 0;
    virtual juce::Component *makeWatchpointBubble(PatchlineComponent &cord) = 0; // owned by the view
    virtual std::unique_ptr<juce::Component> makeMessageAnimation(PatchlineComponent &cord, juce::Component *badge) = 0;
    virtual void startAnimation(juce::Component &animation) = 0;
    virtual void stopAnimation(juce::Component &animation) = 0;
    virtual void showBubble(juce::Component &bubble) = 0;
    // A companion is placed again (the cord moved or its state changed).
    virtual void place(juce::Component &companion) = 0;
    // The time a watchpoint message arrived, for the badge.
    virtual void badgeGotMessage(juce::Component &badge, double ms) = 0;
};

KIV_EXPORT PatchlineCompanions &patchline_companions();
// Null restores the view's own.
KIV_EXPORT void set_patchline_companions(PatchlineCompanions *c);

class PatchlineComponent : public SelectableComponent, public juce::ChangeBroadcaster {
public:
    PatchlineComponent(PatchlineView *view, void *cord);
    ~PatchlineComponent() override;

    bool hitTest(int x, int y) override;
    void resized() override;
    void paintInView(juce::Graphics &g, const juce::AffineTransform &t) override;
    void getRectInView(double *x, double *y, double *width, double *height) override;
    void *getObject() override { return cord_; }
    kiv_symbol *getKindSymbol() override;
    void selectionChanged(bool selected) override;

    void setMouseOver(bool flag);
    void updateInfoBadge(bool force);
    void showInfoBadge();
    void updateBadge();
    void refresh();
    void updateMessageAnimation();
    // The dot is done (it deletes itself through this).
    void dropMessageAnimation() { animation_.reset(); }
    void showWatchpointMessage();
    void highlightEndpoints(bool flag);
    void longestSegment(double *x1, double *y1, double *x2, double *y2);
    // A rectangle in the canvas's pixels: whether it reaches the cord, and
    // the segment it touches (left unset when it holds the whole cord).
    bool hitTestRect(juce::Rectangle<int> rect, long *index);
    // The handle list takes a handle (back) that the view drags.
    void attachHandle(std::unique_ptr<juce::Component> handle);
    // Gives up one of its grips (null when it is not one of them).
    std::unique_ptr<juce::Component> detachHandle(juce::Component *handle);

    // The names the rest of the view uses for the same questions.
    bool hitTestPoint(int x, int y, long *index);
    bool intersectsRect(juce::Rectangle<int> rect) { return hitTestRect(rect, nullptr); }
    void getLongestSegment(double *x1, double *y1, double *x2, double *y2) { longestSegment(x1, y1, x2, y2); }

    // The side of the hit square at a zoom: zoom × 3.5 rounded, halves to
    // even, at least 1.
    static int hitSide(double zoom);

    bool mouseOver() const { return mouseOver_; }
    PatchlineView *view() const { return view_; }
    const std::vector<std::unique_ptr<juce::Component>> &handles() const { return handles_; }
    juce::Component *badge() const { return badge_.get(); }
    juce::Component *infoBadge() const { return infoBadge_.get(); }
    juce::Component *messageAnimation() const { return animation_.get(); }

private:
    bool cordLive() const;
    bool paintsAsMultichannel() const;
    void addToBadgeLayer(juce::Component &c);

    PatchlineView *view_;
    void *cord_;
    uint64_t serial_;
    bool mouseOver_ = false;
    std::vector<std::unique_ptr<juce::Component>> handles_;
    std::unique_ptr<juce::Component> badge_;
    std::unique_ptr<juce::Component> infoBadge_;
    juce::Component::SafePointer<juce::Component> bubble_;
    std::unique_ptr<juce::Component> animation_;

    JUCE_DECLARE_NON_COPYABLE(PatchlineComponent)
};
