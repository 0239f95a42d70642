// The small components the patcher frame places its bars and side drawer
// with: a positioner gluing one component to an edge of another, the bar
// containers that slide a bar in and out, the side drawer and its divider.
#pragma once

#include <kiv/kiv_export.h>

#include "patcherframe/frame_layout.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Placement of a target by a positioner: 0 left of the reference, 1 right
// of it, 2 above, 3 below; other values leave the target alone.
KIV_EXPORT FrameRect frame_position(const FrameRect &reference, const FrameRect &target, int placement,
                                    bool keepSize, int offset);

// Slides of the bar containers, in milliseconds.
inline constexpr int kFindBarSlideMs = 150;
inline constexpr int kMessageBarSlideMs = 250;

namespace kiv::patcherframe {

// What a bar container and the drawer ask of their frame.
class PatcherFrameParts {
public:
    virtual ~PatcherFrameParts() = default;
    // The toolbar component of a side (0 bottom, 1 top, 2 left, 3 right), or null.
    virtual juce::Component *getToolbarComponent(int side) = 0;
    // The patcher view the frame shows.
    virtual void *getFrameView() = 0;
};

class ComponentPositioner : public juce::ComponentListener {
public:
    ComponentPositioner(juce::Component *reference, juce::Component *target, int placement, bool keepSize,
                        int offset);
    ~ComponentPositioner() override;
    void place();
    void setOffset(int offset) { offset_ = offset; }
    void componentMovedOrResized(juce::Component &, bool, bool) override { place(); }

private:
    juce::Component::SafePointer<juce::Component> reference_, target_;
    int placement_;
    bool keepSize_;
    int offset_;
};

class PatcherFrameBarContainerComponent : public juce::Component {
public:
    PatcherFrameBarContainerComponent(PatcherFrameParts *frame, juce::Component *above, juce::Component *bar);
    ~PatcherFrameBarContainerComponent() override;
    void setBar(juce::Component *bar);
    void setShown(bool show, int durationMs);
    bool isShown() const { return shown_; }
    juce::Component *getBar() const { return bar_; }
    bool hasSnapshot() const { return snapshot_.isValid(); }
    int lastSlideMs() const { return lastSlideMs_; }
    void resized() override;
    void paint(juce::Graphics &g) override;

private:
    void placeAll();
    PatcherFrameParts *frame_;
    bool shown_ = false;
    juce::Component *bar_ = nullptr;
    std::unique_ptr<ComponentPositioner> left_, below_, right_;
    juce::Image snapshot_;
    int lastSlideMs_ = 0;
};

class DrawerComponent : public juce::Component {
public:
    explicit DrawerComponent(PatcherFrameParts *frame);
    void setContentComponent(juce::Component *c);
    juce::Component *getContentComponent() const { return content_.getComponent(); }
    void storeDrawerWidth();
    int getSavedWidth() const { return savedWidth_; }
    void resized() override;

private:
    PatcherFrameParts *frame_;
    juce::Component::SafePointer<juce::Component> content_;
    void *controller_ = nullptr;
    int savedWidth_ = 0;
};

class DividerComponentListener {
public:
    virtual ~DividerComponentListener() = default;
    virtual void dividerDragStarted() = 0;
    virtual void dividerDragMoved(int drawerWidth) = 0;
    virtual void dividerDragEnded() = 0;
};

class DividerComponent : public juce::Component {
public:
    explicit DividerComponent(DrawerComponent *drawer);
    void setListener(DividerComponentListener *l) { listener_ = l; }
    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &) override;
    void paint(juce::Graphics &g) override;
    // The drag as the mouse gives it: the width for a distance since the press.
    int widthForDrag(int distance) const;

private:
    juce::Rectangle<int> startBounds_;
    DrawerComponent *drawer_;
    DividerComponentListener *listener_ = nullptr;
};

// Whether the component's window is the active one.
bool isComponentInActiveWindow(juce::Component *c);

} // namespace kiv::patcherframe
